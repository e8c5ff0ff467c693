// The exit, information, progress, factory-default and about dialogs, driven
// through their buttons with a main window that records what it is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <vector>

#include "FAbout.h"
#include "FExit.h"
#include "FFactory.h"
#include "FInformation.h"
#include "FMain.h"
#include "FProcess.h"
#include "LCmd.h"
#include "LSimpleDialogs.h"
#include "TestPump.h"

namespace simple_dialogs_test {

namespace {

// Records every packet instead of handing it to a link.
class RecordingMain : public TfmMain {
  public:
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        sent.push_back({LCmd::BuildFrame(packet, frameMode), urgent});
    }
    struct Sent {
        BSTM frame;
        bool urgent;
    };
    std::vector<Sent> sent;
};

class SimpleDialogs : public ::testing::Test {
  protected:
    SimpleDialogs() {
        main_ = &main;
        fmMain = &main;
        ostrel::CreateSimpleDialogs();
    }
    ~SimpleDialogs() override {
        ostrel::DestroySimpleDialogs();
        fmMain = nullptr;
    }

    // A stuck dialog is closed (-5) after this long, enough for a loaded
    // machine; the guard ends with the call, so it never closes a later one.
    static constexpr int kStuck = 30000;  // ms

    // Runs the dialog modally; `answer` runs inside its loop and must close
    // it. A stuck dialog is closed after a while so that the test fails
    // instead of hanging.
    static int RunModal(QDialog* dialog, const std::function<void()>& answer) {
        testsupport::Soon(dialog, answer);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog, [dialog] { dialog->done(-5); });
        guard.start(kStuck);
        return dialog->exec();
    }

    // As RunModal, for a dialog that `call` shows modally.
    static int RunModalCall(QDialog* dialog, const std::function<void()>& call,
                            const std::function<void()>& answer) {
        testsupport::Soon(dialog, answer);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog, [dialog] { dialog->done(-5); });
        guard.start(kStuck);
        call();
        return dialog->result();
    }

    static void Press(QWidget* widget, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    RecordingMain main;
    static inline RecordingMain* main_ = nullptr;
};

}  // namespace

TEST_F(SimpleDialogs, ExitOkSendsTheEndCommandAndClosesTheMainWindow) {
    main.SetDeviceId(7);
    main.show();
    fmExit->ShowNonModal();  // as the main window's close request shows it
    fmExit->ShowNonModal();  // a second request only brings it forward
    EXPECT_TRUE(fmExit->isVisible());
    EXPECT_FALSE(fmExit->isModal());
    EXPECT_EQ(fmExit->windowTitle(), "Information");
    EXPECT_EQ(fmExit->lbExit->text(), "Are you sure to quit ?");
    EXPECT_EQ(fmExit->btnOK->text(), "OK");
    EXPECT_EQ(fmExit->btnCancel->text(), "Cancel");

    fmExit->btnOK->click();
    ASSERT_EQ(main.sent.size(), 1u);
    // 10 02 00 ID LEN=1 0x11 10 03 XOR
    EXPECT_EQ(main.sent[0].frame, (BSTM{0x10, 0x02, 0x00, 0x07, 0x01, 0x11, 0x10, 0x03, 0x16}));
    EXPECT_TRUE(main.sent[0].urgent);
    EXPECT_TRUE(main.exitConfirmed);
    EXPECT_FALSE(main.isVisible());
}

TEST_F(SimpleDialogs, ExitOkWithoutALinkSendsNothingAndStillCloses) {
    TfmMain plain;  // the real send routine, no link
    fmMain = &plain;
    plain.show();
    fmExit->show();
    fmExit->btnOK->click();
    EXPECT_TRUE(plain.exitConfirmed);
    EXPECT_FALSE(plain.isVisible());
    fmMain = &main;
}

TEST_F(SimpleDialogs, ExitCancelAndEscapeLeaveTheProgramRunning) {
    main.show();
    main.SetExitConfirmed(true);
    EXPECT_EQ(RunModal(fmExit, [] { fmExit->btnCancel->click(); }), QDialog::Rejected);
    EXPECT_FALSE(main.exitConfirmed);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(fmExit->isVisible());

    // The Exit menu item shows it modally.
    main.SetExitConfirmed(true);
    bool modal = false;
    testsupport::Soon(fmExit, [&] {
        modal = fmExit->isModal();
        fmExit->btnCancel->click();
    });
    QTimer::singleShot(3000, fmExit, [] { fmExit->done(-5); });
    fmExit->ShowExit(true);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(main.exitConfirmed);

    main.SetExitConfirmed(true);
    fmExit->ShowExit(false);
    Press(fmExit, Qt::Key_Escape);  // counts as Cancel
    EXPECT_FALSE(fmExit->isVisible());
    EXPECT_FALSE(main.exitConfirmed);
    EXPECT_TRUE(main.sent.empty());
}

TEST_F(SimpleDialogs, DialogsFetchTheirTextsWhenShown) {
    main.languageName = "ChineseGB";
    fmExit->show();
    EXPECT_EQ(fmExit->windowTitle(), "信息");
    EXPECT_EQ(fmExit->lbExit->text(), "确定要退出吗？");
    EXPECT_EQ(fmExit->btnOK->text(), "确定");
    EXPECT_EQ(fmExit->btnCancel->text(), "取消");
    fmExit->hide();
    fmProcess->show();
    EXPECT_EQ(fmProcess->windowTitle(), "进度");
    fmProcess->close();
    fmAbout->show();
    EXPECT_EQ(fmAbout->windowTitle(), "关于");
    EXPECT_EQ(fmAbout->ProductName->text(), "Product Name : Ostrel FIR DSP Processor Editor");
    fmAbout->hide();

    // Texts already shown stay until the next showing.
    main.languageName = "English";
    fmExit->show();
    EXPECT_EQ(fmExit->btnOK->text(), "OK");
    fmExit->hide();
}

TEST_F(SimpleDialogs, InformationShowsTheTextModally) {
    QString shown, caption, button;
    bool modal = false;
    testsupport::Soon(fmInformation, [&] {
        shown = fmInformation->lbMessage->text();
        caption = fmInformation->windowTitle();
        button = fmInformation->btnOK->text();
        modal = fmInformation->isModal();
        fmInformation->btnOK->click();
    });
    QTimer::singleShot(3000, fmInformation, [] { fmInformation->done(-5); });
    ostrel::LInformation* box = main.information;  // handed over at creation
    ASSERT_EQ(box, fmInformation);
    box->ShowInformation("SID_INFO_ERROR_FIR_TAPS");
    EXPECT_EQ(shown, "Run Out of FIR Resource!!");
    EXPECT_EQ(caption, "Information");
    EXPECT_EQ(button, "OK");
    EXPECT_TRUE(modal);
    EXPECT_FALSE(fmInformation->isVisible());

    // A detail goes on a line of its own; the Chinese table gives the text.
    main.languageName = "ChineseGB";
    EXPECT_EQ(RunModal(fmInformation,
                       [&] {
                           shown = fmInformation->lbMessage->text();
                           fmInformation->btnOK->click();
                       }),
              QDialog::Accepted);
    testsupport::Soon(fmInformation, [&] {
        shown = fmInformation->lbMessage->text();
        fmInformation->btnOK->click();
    });
    fmInformation->ShowInformation("SID_INFO_ERROR_SAVE_FILE", "/tmp/x.prs");
    EXPECT_EQ(shown, "保存文件错误 !!\n/tmp/x.prs");
}

TEST_F(SimpleDialogs, InformationWhileOpenLosesNeitherMessage) {
    QStringList seen;
    testsupport::Soon(fmInformation, [&] {
        seen << fmInformation->lbMessage->text();
        // A second failure reported from a handler running in the box's loop.
        testsupport::Soon([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* other = qobject_cast<TfmInformation*>(w);
                if (other && other != fmInformation && other->isVisible()) {
                    seen << other->lbMessage->text();
                    other->btnOK->click();
                }
            }
        });
        fmInformation->ShowInformation("SID_INFO_ERROR_FIR_COEFF");
        seen << fmInformation->lbMessage->text();
        fmInformation->btnOK->click();
    });
    fmInformation->ShowInformation("SID_INFO_ERROR_FILE");
    EXPECT_EQ(seen,
              (QStringList{"Open File Error !!", "FIR Coefficient Error!!", "Open File Error !!"}));
}

TEST_F(SimpleDialogs, ProgressPositionIgnoresOutOfRangeValues) {
    TfmProcess& p = *fmProcess;
    p.SetMaximum(10);
    struct Step {
        std::function<void()> act;
        int position;
    };
    const Step steps[] = {
        {[&] { p.SetPosition(0); }, 0},   {[&] { p.SetPosition(5); }, 5},
        {[&] { p.SetPosition(11); }, 5},  // beyond the maximum: ignored
        {[&] { p.SetPosition(-1); }, 5},  // below 0: ignored
        {[&] { p.SetPosition(10); }, 10}, {[&] { p.Advance(1); }, 10},
        {[&] { p.SetMaximum(4); }, 4},  // a smaller maximum pulls the position down
        {[&] { p.SetMaximum(30); }, 4},   {[&] { p.Advance(3); }, 7},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        EXPECT_EQ(p.Position(), steps[i].position) << "step " << i;
        EXPECT_EQ(p.ProgressBar->value(), steps[i].position) << "step " << i;
    }
    EXPECT_EQ(p.ProgressBar->maximum(), 30);

    // Through the interface the FIR senders use.
    ostrel::LProgress* bar = main.progress;
    ASSERT_EQ(bar, fmProcess);
    bar->Advance(20);
    EXPECT_EQ(p.Position(), 27);

    // Colour levels at 70 % and 90 %.
    p.SetMaximum(10);
    for (auto [position, level] : {std::pair{6, 0}, {7, 1}, {8, 1}, {9, 2}, {10, 2}}) {
        p.SetPosition(position);
        EXPECT_EQ(p.ColourLevel(), level) << position;
    }
    // A maximum of 0 is no busy indicator.
    p.SetMaximum(0);
    EXPECT_EQ(p.Position(), 0);
    EXPECT_GT(p.ProgressBar->maximum(), p.ProgressBar->minimum());
}

TEST_F(SimpleDialogs, ProgressStatusLineAndOnlyItsDriverClosesIt) {
    EXPECT_EQ(fmProcess->SimpleText(), "download now");
    fmProcess->SetText("SID_UPLOAD_PARAMETER");
    EXPECT_EQ(fmProcess->StatusBar->currentMessage(),
              "Upload preset's parameters now , please wait...");
    EXPECT_TRUE(fmProcess->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(fmProcess->windowFlags() & Qt::WindowCloseButtonHint);

    bool stillUpAfterEscape = false;
    const int result = RunModal(fmProcess, [&] {
        Press(fmProcess, Qt::Key_Escape);
        stillUpAfterEscape = fmProcess->isVisible();
        fmProcess->close();  // the driver ends the transfer
    });
    EXPECT_TRUE(stillUpAfterEscape);
    EXPECT_EQ(result, QDialog::Rejected);  // not the stuck-dialog timeout
    EXPECT_FALSE(fmProcess->isVisible());

    // Hiding also ends the modal showing.
    EXPECT_NE(RunModal(fmProcess, [] { fmProcess->hide(); }), -5);
}

TEST_F(SimpleDialogs, FactoryOkStartsTheSequenceOnceCancelDoesNothing) {
    int started = 0;
    fmFactory->startFactoryDefault = [&] { ++started; };
    QString message;
    EXPECT_EQ(RunModal(fmFactory,
                       [&] {
                           message = fmFactory->lbMessage->text();
                           fmFactory->btnOK->click();
                       }),
              QDialog::Accepted);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(message, "Are you Sure to Return Factory Default?");
    EXPECT_EQ(fmFactory->bnCancel->text(), "Cancel");

    EXPECT_EQ(RunModal(fmFactory, [] { fmFactory->bnCancel->click(); }), QDialog::Rejected);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(main.sent.empty());
}

// Their buttons take no focus: the keys press them. Return or Space (no
// control holds the focus) confirms, Escape withdraws.
TEST_F(SimpleDialogs, ReturnOrSpaceConfirmsAndEscapeWithdraws) {
    int started = 0;
    fmFactory->startFactoryDefault = [&] { ++started; };
    struct Case {
        QDialog* dialog;
        int key;
        int result;
        int started;  // factory-default sequences started so far
    };
    for (const Case& c : {
             Case{fmFactory, Qt::Key_Escape, QDialog::Rejected, 0},
             Case{fmFactory, Qt::Key_Return, QDialog::Accepted, 1},
             Case{fmFactory, Qt::Key_Space, QDialog::Accepted, 2},
             Case{fmInformation, Qt::Key_Space, QDialog::Accepted, 2},
             Case{fmInformation, Qt::Key_Enter, QDialog::Accepted, 2},
             Case{fmAbout, Qt::Key_Return, QDialog::Accepted, 2},
         }) {
        EXPECT_EQ(RunModal(c.dialog, [&] { Press(c.dialog, c.key); }), c.result)
            << c.dialog->objectName().toStdString() << " " << c.key;
        EXPECT_EQ(started, c.started);
    }
    EXPECT_TRUE(main.sent.empty());

    // Return in "Are you sure to quit ?" quits: the end command goes out.
    main.SetDeviceId(7);
    main.show();
    fmExit->ShowNonModal();  // as the main window's close request shows it
    Press(fmExit, Qt::Key_Return);
    EXPECT_TRUE(main.exitConfirmed);
    EXPECT_FALSE(main.isVisible());
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0].frame, (BSTM{0x10, 0x02, 0x00, 0x07, 0x01, 0x11, 0x10, 0x03, 0x16}));
}

TEST_F(SimpleDialogs, FactoryDefaultMenuAsksFirstAndStartsOnce) {
    // Offline: the information box says so and the dialog stays hidden.
    QString shown;
    bool factoryShown = false;
    testsupport::Soon(fmInformation, [&] {
        shown = fmInformation->lbMessage->text();
        factoryShown = fmFactory->isVisible();
        fmInformation->btnOK->click();
    });
    QTimer::singleShot(3000, fmInformation, [] { fmInformation->done(-5); });
    main.FactoryDefaultClick();
    EXPECT_EQ(shown, "You Must Connect First !!");
    EXPECT_FALSE(factoryShown);
    EXPECT_TRUE(main.sent.empty());

    // Connected: OK sends the factory-default start (0x23) exactly once.
    main.sequences->connected = true;
    EXPECT_EQ(
        RunModalCall(
            fmFactory, [] { main_->FactoryDefaultClick(); }, [] { fmFactory->btnOK->click(); }),
        QDialog::Accepted);
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0].frame[5], 0x23);
    // Cancel sends nothing.
    RunModalCall(
        fmFactory, [] { main_->FactoryDefaultClick(); }, [] { fmFactory->bnCancel->click(); });
    EXPECT_EQ(main.sent.size(), 1u);
    main.sequences->connected = false;
}

TEST_F(SimpleDialogs, AboutBoxClosesOnOkAndHasACloseBox) {
    EXPECT_EQ(RunModal(fmAbout, [] { fmAbout->btnOK->click(); }), QDialog::Accepted);
    EXPECT_EQ(fmAbout->windowTitle(), "About");
    EXPECT_EQ(fmAbout->Version->text(), "Version : V1.0");
    EXPECT_EQ(fmAbout->Version->font().pixelSize(), 16);
    EXPECT_TRUE(fmAbout->Version->font().bold());
    EXPECT_TRUE(fmAbout->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(fmExit->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(fmInformation->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(fmFactory->windowFlags() & Qt::WindowCloseButtonHint);
}

// Renders every dialog in both languages into one picture (written where
// OSTREL_RENDER_DIR points, for a look by eye).
TEST_F(SimpleDialogs, RenderBothLanguages) {
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no font for Simplified Chinese (fonts-wqy-microhei)";
    std::vector<std::vector<QImage>> columns;
    for (const char* language : {"English", "ChineseGB"}) {
        main.languageName = language;
        fmInformation->lbMessage->setText(main.GetLangString("SID_INFO_ERROR_FIR_TAPS"));
        fmProcess->SetSimpleText(main.GetLangString("SID_UPLOAD_FIR_COEFFICIENT"));
        fmProcess->SetMaximum(100);
        fmProcess->SetPosition(75);
        std::vector<QImage> shots;
        for (QDialog* d : std::initializer_list<QDialog*>{fmExit, fmInformation, fmProcess,
                                                          fmFactory, fmAbout}) {
            d->show();
            QApplication::processEvents();
            shots.push_back(d->grab().toImage());
            d->hide();
        }
        columns.push_back(shots);
    }
    int width = 0, height = 0;
    for (const auto& column : columns) {
        int w = 0, h = 0;
        for (const QImage& shot : column) {
            EXPECT_FALSE(shot.isNull());
            w = std::max(w, shot.width());
            h += shot.height() + 10;
        }
        width += w + 10;
        height = std::max(height, h);
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const auto& column : columns) {
        int y = 0, w = 0;
        for (const QImage& shot : column) {
            painter.drawImage(x, y, shot);
            y += shot.height() + 10;
            w = std::max(w, shot.width());
        }
        x += w + 10;
    }
    painter.end();
    if (const char* dir = std::getenv("OSTREL_RENDER_DIR")) {
        EXPECT_TRUE(sheet.save(QDir(dir).filePath("simple-dialogs.png")));
    }
}

}  // namespace simple_dialogs_test
