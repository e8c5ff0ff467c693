// The source selection, interface selection and test signal windows of a real
// main window: opened from their menu items, picked with the mouse and the
// keys, checked in the frames sent, the model and the main window's labels.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <vector>

#include "FInOutSelect.h"
#include "FMain.h"
#include "FRs232Cmd.h"
#include "FRs232CmdEnglish.h"
#include "FSourceSelect.h"
#include "FTest.h"
#include "LCmd.h"
#include "LSignalDialogs.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "NetLoopbackOnly.h"
#include "SignalWidgets.h"

namespace signal_dialogs_test {

using namespace signaltest;

namespace {

struct SignalDialogs : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    void SetUp() override {
        fmMain = &w;
        ostrel::CreateSignalDialogs();
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
        // The medium never answers: the first frame stays in flight for the
        // whole test, never resent, and the rest wait in the queue.
    }
    void TearDown() override {
        ostrel::DestroySignalDialogs();
        fmMain = nullptr;
    }
    std::vector<BSTM> Sent(std::uint8_t code) { return medium.Sent(code); }
    // Their payloads.
    std::vector<BSTM> Payloads(std::uint8_t code) {
        std::vector<BSTM> out;
        for (const BSTM& f : Sent(code)) out.emplace_back(f.begin() + 6, f.end() - 3);
        return out;
    }
    // Writes image bytes as the processor's dump would, then refreshes.
    void Refresh(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
        for (auto [at, value] : bytes) w.unitControl->image[at] = value;
        w.UpdateAllFromModel(*w.unitControl);
    }
    QLabel* MainLabel(const char* name) { return w.Find<QLabel>(name); }
};

}  // namespace

TEST_F(SignalDialogs, SourcePicksSetTheChannelsBitAndSendIt) {
    // The mask as read from the processor: InA and Out6 take their pair's sum.
    w.loading = true;
    w.unitControl->SetSourceMask(0, 1);
    w.unitControl->SetSourceMask(9, 1);
    w.loading = false;
    WithModal(w, "SourceSelect", [&](QDialog* d) {
        EXPECT_EQ(d, fmSourceSelect);
        EXPECT_EQ(d->windowTitle(), "Source Select");
        EXPECT_EQ(fmSourceSelect->bnExit->text(), "Exit");
        // Opening fills the lists from the mask and sends nothing.
        EXPECT_TRUE(medium.Frames().empty());
        auto* out5 = d->findChild<QComboBox*>("cbOut5");
        auto* out6 = d->findChild<QComboBox*>("cbOut6");
        ASSERT_TRUE(out5 && out6);
        EXPECT_EQ(d->findChild<QComboBox*>("cbInA")->currentIndex(), 1);
        EXPECT_EQ(d->findChild<QComboBox*>("cbInB")->currentIndex(), 0);
        EXPECT_EQ(out6->currentIndex(), 1);
        EXPECT_EQ(out5->itemText(1).trimmed(), "Out5 + Out6");
        EXPECT_EQ(d->findChild<QComboBox*>("cbInD")->itemText(1).trimmed(), "InC + InD");

        Pick(out5, 1);
        EXPECT_EQ(medium.Frames(), (std::vector<BSTM>{{0x10, 0x02, 0x00, 0x01, 0x03, 0x5D, 0x08,
                                                       0x01, 0x10, 0x03, 0x57}}));
        EXPECT_EQ(w.unitControl->GetSourceMask(), 0x0301);
        // Only the channel itself: Out6 keeps its choice and its bit.
        Pick(out6, 0);
        out5->setFocus();
        Key(out5, Qt::Key_Up);
        EXPECT_EQ(out5->currentIndex(), 0);
        EXPECT_EQ(Payloads(0x5D), (std::vector<BSTM>{{8, 1}, {9, 0}, {8, 0}}));
        EXPECT_EQ(w.unitControl->GetSourceMask(), 0x0001);

        // While the main window loads, the model changes and nothing is sent.
        w.loading = true;
        Pick(d->findChild<QComboBox*>("cbInC"), 1);
        w.loading = false;
        EXPECT_EQ(w.unitControl->GetSourceMask(), 0x0005);
        EXPECT_EQ(Sent(0x5D).size(), 3u);
        Click(fmSourceSelect->bnExit);
    });
    // Opening again sends nothing, whatever the mask holds.
    const std::size_t before = medium.Frames().size();
    WithModal(w, "SourceSelect", [&](QDialog* d) {
        EXPECT_EQ(d->findChild<QComboBox*>("cbInC")->currentIndex(), 1);
        d->close();
    });
    EXPECT_EQ(medium.Frames().size(), before);
}

TEST_F(SignalDialogs, InterfacePicksSendAndShowBesideThePairs) {
    QLabel* in2 = MainLabel("lbSelDigitalIn2");
    QLabel* out4 = MainLabel("lbSelDigitalOut4");
    ASSERT_TRUE(in2 && out4);
    WithModal(w, "InOutSelect", [&](QDialog* d) {
        EXPECT_EQ(d, fmInOutSelect);
        EXPECT_EQ(d->windowTitle(), "In/Out Select");
        EXPECT_EQ(fmInOutSelect->bnExit->text(), "Exit");
        EXPECT_EQ(d->height(), TfmInOutSelect::kHeightDante);
        EXPECT_FALSE(fmInOutSelect->gbDanteOutSelect->isHidden());
        QComboBox* cd = fmInOutSelect->cbInCDSel;
        EXPECT_EQ(cd->count(), 3);

        Pick(cd, "AES/EBU");
        EXPECT_EQ(Sent(0x5E).back(),
                  (BSTM{0x10, 0x02, 0x00, 0x01, 0x04, 0x5E, 0x00, 0x01, 0x01, 0x10, 0x03, 0x5A}));
        EXPECT_FALSE(in2->isHidden());
        EXPECT_FALSE(in2->parentWidget()->isHidden());
        EXPECT_EQ(in2->text(), "AES/EBU");
        cd->setFocus();
        Key(cd, Qt::Key_Down);  // Dante
        EXPECT_EQ(Payloads(0x5E).back(), (BSTM{0, 1, 2}));
        EXPECT_EQ(in2->text(), "Dante");
        Pick(cd, "Analog");
        EXPECT_EQ(Payloads(0x5E).back(), (BSTM{0, 1, 0}));
        EXPECT_TRUE(in2->isHidden());
        EXPECT_EQ(in2->text(), "Dante");  // hiding leaves the text

        Pick(fmInOutSelect->cbOut78Sel, "AES/EBU");
        EXPECT_EQ(Payloads(0x5E).back(), (BSTM{1, 3, 1}));
        EXPECT_FALSE(out4->isHidden());
        EXPECT_EQ(out4->text(), "AES/EBU");

        // The Dante outputs have no label; sent even while loading.
        w.loading = true;
        Pick(fmInOutSelect->cbDanteOut34, "Output7/8");
        w.loading = false;
        EXPECT_EQ(Payloads(0x5E).back(), (BSTM{2, 1, 1}));
        EXPECT_EQ(Payloads(0x5E).size(), 5u);
        for (const char* n :
             {"lbSelDigitalIn1", "lbSelDigitalOut1", "lbSelDigitalOut2", "lbSelDigitalOut3"})
            EXPECT_TRUE(MainLabel(n)->isHidden() || MainLabel(n)->parentWidget()->isHidden()) << n;
        Click(fmInOutSelect->bnExit);
    });
    // The model keeps what the processor said: a refresh puts lists and
    // labels back, and sends nothing.
    const std::size_t before = medium.Frames().size();
    Refresh({{unit::kInputPairTypeCD, 1}, {unit::kOutputPairTypes, 0x02}});
    EXPECT_EQ(medium.Frames().size(), before);
    EXPECT_EQ(fmInOutSelect->cbInCDSel->currentIndex(), 1);
    EXPECT_EQ(fmInOutSelect->cbOut78Sel->currentIndex(), 0);
    EXPECT_EQ(fmInOutSelect->cbOut34Sel->currentIndex(), 1);
    EXPECT_EQ(fmInOutSelect->cbDanteOut34->currentIndex(), 0);
    EXPECT_FALSE(in2->isHidden());
    EXPECT_EQ(in2->text(), "AES/EBU");
    EXPECT_TRUE(out4->isHidden());
    EXPECT_FALSE(MainLabel("lbSelDigitalOut2")->isHidden());
}

TEST_F(SignalDialogs, WithoutDanteTheWindowIsShorterFromItsNextShowing) {
    Refresh({{unit::kIoSelectMode, 0}, {unit::kInputPairTypeAB, 1}});
    WithModal(w, "InOutSelect", [&](QDialog* d) {
        EXPECT_EQ(d->height(), TfmInOutSelect::kHeightNoDante);
        EXPECT_EQ(fmInOutSelect->bnExit->y(), TfmInOutSelect::kExitTopNoDante);
        EXPECT_TRUE(fmInOutSelect->gbDanteOutSelect->isHidden());
        EXPECT_EQ(fmInOutSelect->cbInABSel->count(), 2);
        EXPECT_EQ(fmInOutSelect->cbInCDSel->count(), 2);
        EXPECT_EQ(fmInOutSelect->cbInABSel->currentText(), "AES/EBU");
        // Not in the open window.
        fmInOutSelect->SetDanteAvailable(1);
        EXPECT_EQ(fmInOutSelect->cbInABSel->count(), 2);
        d->close();
    });
    WithModal(w, "InOutSelect", [&](QDialog* d) {
        EXPECT_EQ(d->height(), TfmInOutSelect::kHeightDante);
        EXPECT_EQ(fmInOutSelect->bnExit->y(), TfmInOutSelect::kExitTopDante);
        EXPECT_FALSE(fmInOutSelect->gbDanteOutSelect->isHidden());
        EXPECT_EQ(fmInOutSelect->cbInABSel->count(), 3);
        d->close();
    });
    // Offline again (not at start) the option is taken as present.
    Refresh({{unit::kIoSelectMode, 0}});
    EXPECT_EQ(fmInOutSelect->DanteAvailable(), 0);
    w.ResetMeters();
    EXPECT_EQ(fmInOutSelect->DanteAvailable(), 1);
}

TEST_F(SignalDialogs, PickingAFrequencySelectsTheSineFirst) {
    WithModal(w, "TestTone", [&](QDialog* d) {
        EXPECT_EQ(d, fmTest);
        EXPECT_EQ(d->windowTitle(), "Input Signal Select");
        EXPECT_EQ(fmTest->rbAnalogIn->text(), "Analog Input");
        EXPECT_EQ(fmTest->rbPinkNoise->text(), "Pink Noise");
        EXPECT_EQ(fmTest->rbWhiteNoise->text(), "White Noise");
        EXPECT_EQ(fmTest->rbSineWave->text(), "Sine Wave");
        EXPECT_EQ(fmTest->bnExit->text(), "Exit");
        EXPECT_EQ(fmTest->cbSineFreq->count(), 31);
        EXPECT_EQ(fmTest->cbSineFreq->itemText(2), "31.5Hz");
        EXPECT_EQ(fmTest->cbSineFreq->itemText(30), "20KHz");
        EXPECT_TRUE(fmTest->rbAnalogIn->isChecked());
        EXPECT_EQ(fmTest->lbLevel->text(), "Level : ");
        // Level at -20.0 dB: level byte 40.
        Pick(fmTest->cbSineFreq, "1KHz");
        EXPECT_TRUE(fmTest->rbSineWave->isChecked());
        EXPECT_EQ(Sent(0x39),
                  (std::vector<BSTM>{
                      {0x10, 0x02, 0x00, 0x01, 0x04, 0x39, 0x03, 0x11, 0x28, 0x10, 0x03, 0x07},
                      {0x10, 0x02, 0x00, 0x01, 0x04, 0x39, 0x03, 0x11, 0x28, 0x10, 0x03, 0x07}}));
        // The sine already chosen: one frame.
        fmTest->cbSineFreq->setFocus();
        Key(fmTest->cbSineFreq, Qt::Key_Down);
        EXPECT_EQ(Payloads(0x39).size(), 3u);
        EXPECT_EQ(Payloads(0x39).back(), (BSTM{3, 18, 40}));
        EXPECT_EQ(fmTest->SignalWord(), 3);

        Click(fmTest->rbPinkNoise);
        EXPECT_EQ(Payloads(0x39).back(), (BSTM{1, 18, 40}));
        EXPECT_EQ(fmTest->SignalWord(), 1);
        Click(fmTest->bnExit);
    });
}

TEST_F(SignalDialogs, OnlyAClickThatChangesTheSignalSendsIt) {
    WithModal(w, "TestTone", [&](QDialog*) {
        struct Step {
            QRadioButton* button;
            std::size_t frames;  // 0x39 frames handed to the link so far
        };
        const Step steps[] = {{fmTest->rbAnalogIn, 0},  // the signal already chosen
                              {fmTest->rbPinkNoise, 1}, {fmTest->rbPinkNoise, 1},
                              {fmTest->rbSineWave, 2},  {fmTest->rbSineWave, 2},
                              {fmTest->rbAnalogIn, 3},  {fmTest->rbAnalogIn, 3}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.button->objectName().toStdString());
            Click(s.button);
            EXPECT_TRUE(s.button->isChecked());
            EXPECT_EQ(fmTest->SignalWord(), ostrel::GetTag(s.button));
            EXPECT_EQ(Payloads(0x39).size(), s.frames);
        }
        EXPECT_EQ(Payloads(0x39), (std::vector<BSTM>{{1, 0, 40}, {3, 0, 40}, {0, 0, 40}}));
        Click(fmTest->bnExit);
    });
}

TEST_F(SignalDialogs, TheLevelSliderSendsWhateverTheSignal) {
    struct Step {
        int key;
        int position;
        const char* text;
        int level;
    };
    const Step steps[] = {{Qt::Key_Home, -80, "-40.0 dB", 0x50},
                          {Qt::Key_End, 0, " 0.0 dB", 0},
                          {Qt::Key_Left, -1, "-0.5 dB", 1},
                          {Qt::Key_PageDown, -7, "-3.5 dB", 7}};
    WithModal(w, "TestTone", [&](QDialog*) {
        // Pink noise, then the analog input again: the first frame stays in
        // flight, the rest wait.
        Click(fmTest->rbPinkNoise);
        Click(fmTest->rbAnalogIn);
        fmTest->isToneGain->setFocus();
        for (const Step& s : steps) {
            Key(fmTest->isToneGain, s.key);
            EXPECT_EQ(fmTest->isToneGain->Position(), s.position);
            EXPECT_EQ(fmTest->lbToneGain->text(), s.text);
            // The analog input goes with the level; a newer level replaces
            // the one still waiting.
            const auto p = Payloads(0x39);
            ASSERT_EQ(p.size(), 3u);
            EXPECT_EQ(p.back(), (BSTM{0, 0, static_cast<std::uint8_t>(s.level)}));
        }
        // A choice is urgent: it queues behind the level, replacing nothing.
        Click(fmTest->rbWhiteNoise);
        EXPECT_EQ(Payloads(0x39),
                  (std::vector<BSTM>{{1, 0, 40}, {0, 0, 40}, {0, 0, 7}, {2, 0, 7}}));
        Click(fmTest->bnExit);
    });
}

TEST_F(SignalDialogs, RefreshSetsTheTestWindowAndSendsNothing) {
    WithModal(w, "TestTone", [&](QDialog* d) { d->close(); });
    EXPECT_TRUE(medium.Frames().empty());  // opening and closing sends nothing
    Refresh({{unit::kTestSignalWord, 2}, {unit::kTestSineIndex, 5}, {unit::kTestLevel, 12}});
    EXPECT_TRUE(medium.Frames().empty());
    EXPECT_TRUE(fmTest->rbWhiteNoise->isChecked());
    EXPECT_EQ(fmTest->SignalWord(), 2);
    EXPECT_EQ(fmTest->cbSineFreq->currentText(), "63Hz");
    EXPECT_EQ(fmTest->isToneGain->Position(), -12);
    EXPECT_EQ(fmTest->lbToneGain->text(), "-6.0 dB");
    // A word without a button checks none.
    Refresh({{unit::kTestSignalWord, 7}});
    for (QRadioButton* b :
         {fmTest->rbAnalogIn, fmTest->rbPinkNoise, fmTest->rbWhiteNoise, fmTest->rbSineWave})
        EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(fmTest->SignalWord(), 7);
    EXPECT_TRUE(medium.Frames().empty());
}

TEST_F(SignalDialogs, CaptionsFollowTheLanguage) {
    MenuBarItem(w, "ChineseSimplified")->trigger();
    const std::pair<const char*, const char*> items[] = {{"SourceSelect", "信号源选择"},
                                                         {"InOutSelect", "输入/输出选择"},
                                                         {"TestTone", "测试信号"},
                                                         {"Rs232Code", "RS232代码表"}};
    for (auto [item, caption] : items)
        EXPECT_EQ(MenuBarItem(w, item)->text(), QString::fromUtf8(caption)) << item;
    WithModal(w, "TestTone", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("输入信号选择"));
        EXPECT_EQ(fmTest->rbAnalogIn->text(), QString::fromUtf8("模拟输入"));
        EXPECT_EQ(fmTest->rbPinkNoise->text(), QString::fromUtf8("粉红噪声"));
        EXPECT_EQ(fmTest->rbWhiteNoise->text(), QString::fromUtf8("白噪声"));
        EXPECT_EQ(fmTest->rbSineWave->text(), QString::fromUtf8("正弦波"));
        EXPECT_EQ(fmTest->bnExit->text(), QString::fromUtf8("退出"));
        d->close();
    });
    WithModal(w, "SourceSelect", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("信号源选择"));
        EXPECT_EQ(fmSourceSelect->bnExit->text(), QString::fromUtf8("退出"));
        d->close();
    });
    WithModal(w, "InOutSelect", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("输入/输出选择"));
        // The group boxes keep their texts in every language.
        EXPECT_EQ(fmInOutSelect->gbInSelect->title(), "In Select");
        d->close();
    });
    MenuBarItem(w, "English")->trigger();
    EXPECT_EQ(MenuBarItem(w, "Rs232Code")->text(), "RS232 Code Table");
    EXPECT_EQ(MenuBarItem(w, "SourceSelect")->text(), "Source Select");
    WithModal(w, "InOutSelect", [&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), "In/Out Select");
        d->close();
    });
}

// OSTREL_RENDER_DIR=dir: the windows as they show, one picture each; the
// main window's matrix page with the interface labels.
TEST_F(SignalDialogs, RenderWindows) {
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    if (dir == nullptr) GTEST_SKIP() << "OSTREL_RENDER_DIR not set";
    Refresh(
        {{unit::kInputPairTypeAB, 1}, {unit::kInputPairTypeCD, 2}, {unit::kOutputPairTypes, 5}});
    auto shoot = [&](QWidget* window, const char* name) {
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(name)));
        window->hide();
    };
    // The code references and the source selection are made when their
    // menu item first shows them.
    WithModal(w, "SourceSelect", [](QDialog* d) { d->close(); });
    WithModal(w, "Rs232Code", [](QDialog* d) { d->close(); });
    MenuBarItem(w, "ChineseSimplified")->trigger();
    WithModal(w, "Rs232Code", [](QDialog* d) { d->close(); });
    MenuBarItem(w, "English")->trigger();
    shoot(fmSourceSelect, "source-select.png");
    shoot(fmInOutSelect, "in-out-select.png");
    shoot(fmTest, "test-tone.png");
    shoot(fmRs232CmdEnglish, "rs232-code-english.png");
    fmRs232Cmd->cbType->setCurrentIndex(3);
    fmRs232Cmd->cbTypeChange();
    shoot(fmRs232Cmd, "rs232-code-chinese.png");
    if (auto* matrix = w.Find<QWidget>("rzbMenuMatrix")) Click(matrix);
    w.resize(1125, 727);
    shoot(&w, "matrix-interfaces.png");
}

}  // namespace signal_dialogs_test
