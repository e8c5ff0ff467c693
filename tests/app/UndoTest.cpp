// Undo, redo and A/B of the whole program against the simulated device: the
// gestures made on the real controls, Undo and Redo from the Edit menu of the
// menu bar and their keys, A, B and Keep from their buttons and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FLinkSel.h"
#include "FTest.h"
#include "JourneyDevice.h"
#include "LConvert.h"
#include "LEditHistory.h"
#include "LMainUndo.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LPeqChildren.h"
#include "LQuietServices.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MainTestFakes.h"
#include "MyPEQType10.h"
#include "ProgramActions.h"
#include "RequestJournal.h"
#include "SignalWidgets.h"

namespace undo_test {

using apptest::ProgramRig;
using apptest::RunFor;
using apptest::RunUntil;
using apptest::TypeInto;
using apptest::UserClick;
using apptest::WhenModal;

namespace {

// What the window sends for a list of changes, as the settings table's
// setters send it: a model on the settings `from` that records its frames.
class Recorder : public ostrel::LQuietServices {
  public:
    void SendCmd(const LCmd& packet, bool, std::uint8_t mode) override {
        frames.push_back(LCmd::BuildFrame(packet, mode));
    }
    std::vector<BSTM> frames;
};

// The settings of the window and of the device at a moment: the images,
// the window's coefficients and the device's FIR memory, the values shown.
struct State {
    unit::Image model{}, device{};
    ostrel::settings::Snapshot held{};
    devsim::DeviceSim::FirImage fir{};
    std::vector<std::string> controls;
};

std::vector<BSTM> FramesBetween(const State& from, const State& to) {
    ostrel::LQuietServices quiet;
    LUnitControl target(quiet);
    ostrel::settings::PutSnapshot(to.held, target);
    Recorder recorder;
    LUnitControl model(recorder);
    ostrel::settings::PutSnapshot(from.held, model);
    const ostrel::edits::Changes changes = ostrel::edits::Differences(model, target);
    ostrel::edits::Apply(changes, ostrel::edits::Side::After, model);
    return recorder.frames;
}

class Undo : public testing::Test {
  protected:
    void SetUp() override {
        rig.Device([](devsim::DeviceSim& d) {
            // Input A away from input B, so that a copy moves several settings.
            unit::WriteU16(d.image, LUnitControl::FieldOffset(0, unit::kInGain, unit::kOutGain),
                           200);
            unit::WriteU16(d.image, LUnitControl::FieldOffset(0, unit::kInDelay, unit::kOutDelay),
                           960);
        });
        ASSERT_TRUE(rig.ConnectWithTheLinkButton());
        ASSERT_TRUE(Idle());
        rig.ClearRequests();
    }

    TfmMain& W() { return *rig.w; }
    template <class T = QWidget>
    T* C(const char* base, int channel) {
        T* c = W().Control<T>(base, channel);
        EXPECT_NE(c, nullptr) << base << channel;
        return c;
    }

    // Nothing left to send and no read under way.
    bool Idle() {
        return RunUntil([&] {
            const auto& s = *W().sequences;
            return W().netLink() && !W().netLink()->IsBusy() && W().netLink()->QueuedCount() == 0 &&
                   s.sequenceState == SequenceState::Idle && !s.readingParameters &&
                   !s.readFollowsChange && W().tmInLevelDet.isActive();
        });
    }

    State Now() {
        EXPECT_TRUE(Idle());
        RunFor(5);
        State s;
        s.model = W().unitControl->image;
        s.held = ostrel::settings::SnapshotOf(*W().unitControl);
        s.device = rig.Device([](devsim::DeviceSim& d) { return d.image; });
        s.fir = rig.Device([](devsim::DeviceSim& d) { return d.fir[0]; });
        for (auto [base, channel] :
             std::initializer_list<std::pair<const char*, int>>{{"cvdGain", 6},
                                                                {"cvdGain", 0},
                                                                {"cvdGain", 1},
                                                                {"cvdCompRatio", 0},
                                                                {"cvdCompRatio", 1},
                                                                {"cvdDelay", 1}})
            s.controls.push_back(C<TCurvyEdit>(base, channel)->text().toStdString());
        auto* peq = C<TMyPEQType10>("peqPeq", 6);
        s.controls.push_back(std::to_string(peq->GetFreqValue(1)) + " " +
                             std::to_string(peq->GetGainValue(1)));
        return s;
    }

    std::vector<BSTM> Journal() { return journal::Normalise(rig.Requests()); }

    // The device received the table's requests for the values, in order; an
    // edit still waiting in the send queue is replaced by a later edit of the
    // same target (a band, a compressor), so such a one may be missing, but
    // never the last of its target.
    void ExpectSent(const std::vector<BSTM>& expected) {
        const std::vector<BSTM> sent = Journal();
        std::size_t at = 0;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (at < sent.size() && sent[at] == expected[k]) {
                ++at;
                continue;
            }
            const bool replaced =
                std::any_of(expected.begin() + long(k) + 1, expected.end(), [&](const BSTM& later) {
                    return later.size() > 7 && expected[k].size() > 7 &&
                           later[5] == expected[k][5] && later[6] == expected[k][6];
                });
            EXPECT_TRUE(replaced) << "request " << k << " of " << expected.size() << " missing";
        }
        EXPECT_EQ(at, sent.size()) << "requests beyond the values'";
        EXPECT_FALSE(sent.empty() && !expected.empty());
    }

    void ExpectState(const State& expected, const char* where) {
        const State now = Now();
        EXPECT_TRUE(now.model == expected.model) << where;
        EXPECT_TRUE(now.held == expected.held) << where << ": the window's coefficients";
        EXPECT_TRUE(now.device == expected.device) << where;
        EXPECT_TRUE(now.fir == expected.fir) << where << ": the device's FIR memory";
        EXPECT_EQ(now.controls, expected.controls) << where;
    }

    // The drag of band 2 of Out 3 on its plot: `moves` positions, then the release.
    void DragBand(int moves) {
        UserClick(W().Find<QWidget>("rzbMenuOut3"));
        UserClick(C("rzbEq2", 6));
        auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 6);
        const QPoint marker = plot->GetBlockPos(1);
        // The band's dot, at 0 dB.
        const QPoint at(
            marker.x() + plot->PlotOrigin().x(),
            plot->PlotOrigin().y() + static_cast<int>(plot->YMax() / (plot->YMax() - plot->YMin()) *
                                                      plot->GetPlotHeight()));
        QTest::mousePress(plot, Qt::LeftButton, {}, at);
        for (int k = 1; k < moves; ++k)
            QTest::mouseMove(plot, at + QPoint((k % 7) * 9 + k % 3, -(k % 5) * 6));
        QTest::mouseMove(plot, at + QPoint(40, -30));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, at + QPoint(40, -30));
    }

    void CopyInputAToB() {
        WhenModal answer([&](QWidget* top) {
            if (top->objectName() != "fmCopy") return false;
            UserClick(top->findChild<QPushButton*>("bnInChCopy"));
            UserClick(top->findChild<QPushButton*>("bnExit"));
            return true;
        });
        rig.Trigger("Copy");
        EXPECT_TRUE(RunUntil([&] { return answer.Done(); }));
    }

    QAction* Item(const char* name) { return rig.MenuItem(name); }

    // The processor refuses the request of this frame, at its occurrence
    // among `frames` (the requests the next walk sends).
    void RefuseNext(const std::vector<BSTM>& frames, std::size_t k) {
        ASSERT_LT(k, frames.size());
        const std::uint8_t code = frames[k][5];
        int occurrence = 0;
        for (std::size_t i = 0; i <= k; ++i) occurrence += frames[i][5] == code;
        rig.Device([&](devsim::DeviceSim& d) {
            devsim::OddAnswer odd;
            odd.request = code;
            odd.occurrence = occurrence;
            odd.twist = devsim::Twist::Refused;
            d.AnswerOddlyFromNow(odd);
        });
    }

    // Undo by the menu item: the state before the last step comes back.
    void ExpectUndoneTo(const State& before, const State& after) {
        rig.ClearRequests();
        rig.Trigger("Undo");
        ExpectState(before, "after the undo");
        ExpectSent(FramesBetween(after, before));
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers mods) {
        QApplication::setActiveWindow(&W());
        QTest::keyClick(&W(), key, mods);
    }

    maintest::FakeFileDialogs files;  // outlives the window
    ProgramRig rig;
};

}  // namespace

TEST_F(Undo, ThreeUndosAndTwoRedosReturnTheStatesRecordedAlongTheWay) {
    std::vector<State> states{Now()};
    DragBand(3);
    states.push_back(Now());
    TypeInto(C("cvdGain", 6), "-6");
    states.push_back(Now());
    UserClick(W().Find<QWidget>("rzbMenuComp"));
    auto* ratio = C("udCompRatio", 0);
    QTest::mouseClick(ratio, Qt::LeftButton, {}, QPoint(ratio->width() / 2, 3));  // one step up
    states.push_back(Now());
    CopyInputAToB();
    states.push_back(Now());
    for (std::size_t k = 1; k < states.size(); ++k)
        EXPECT_FALSE(states[k].model == states[k - 1].model) << "gesture " << k;

    EXPECT_TRUE(Item("Undo")->isEnabled());
    EXPECT_EQ(Item("Undo")->text(), "Undo In B");  // the copy onto it
    EXPECT_FALSE(Item("Redo")->isEnabled());
    // Undo by the menu item, by Ctrl+Z, by the item again.
    const std::function<void()> undos[] = {[&] { rig.Trigger("Undo"); },
                                           [&] { Keys(Qt::Key_Z, Qt::ControlModifier); },
                                           [&] { rig.Trigger("Undo"); }};
    const char* texts[] = {"Undo In A compressor ratio", "Undo Out 3 gain", "Undo Out 3 PEQ 2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("undo " + std::to_string(k + 1));
        rig.ClearRequests();
        undos[k]();
        ExpectState(states[std::size_t(3 - k)], "after the undo");
        ExpectSent(FramesBetween(states[std::size_t(4 - k)], states[std::size_t(3 - k)]));
        EXPECT_EQ(Item("Undo")->text().toStdString(), texts[k]);
    }
    EXPECT_EQ(Item("Redo")->text(), "Redo Out 3 gain");
    // Redo by Ctrl+Y, then Ctrl+Shift+Z.
    const std::function<void()> redos[] = {
        [&] { Keys(Qt::Key_Y, Qt::ControlModifier); },
        [&] { Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE("redo " + std::to_string(k + 1));
        rig.ClearRequests();
        redos[k]();
        ExpectState(states[std::size_t(2 + k)], "after the redo");
        ExpectSent(FramesBetween(states[std::size_t(1 + k)], states[std::size_t(2 + k)]));
    }
    EXPECT_EQ(Item("Redo")->text(), "Redo In B");
    // A new gesture drops what was undone.
    TypeInto(C("cvdGain", 6), "-9");
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Item("Redo")->isEnabled());
    EXPECT_EQ(W().undo->History().Size(), 4u);
}

TEST_F(Undo, ADragOfTwoHundredStepsUndoesWithOneRequestForTheBand) {
    const State start = Now();
    DragBand(200);
    const State dragged = Now();
    EXPECT_EQ(W().undo->History().Size(), 1u);
    rig.ClearRequests();
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ExpectState(start, "after the undo");
    EXPECT_EQ(W().currentPage, 6) << "Ctrl+Z keeps the page shown";
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq2", 6)->Down()) << "and the band selected";
    // The band's frequency and gain: in the band's one request.
    const std::vector<BSTM> expected = FramesBetween(dragged, start);
    EXPECT_EQ(expected.size(), 1u);
    ExpectSent(expected);
}

TEST_F(Undo, AReadStartsTheHistoryAfresh) {
    TypeInto(C("cvdGain", 6), "-6");
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Item("Undo")->isEnabled());
    apptest::PresetThroughLists(rig, "bRecall", "fmRecallPreset", 0, QString());
    ASSERT_TRUE(RunUntil([&] { return W().unitControl->GetGain(6) != 280 - 60; }, 20000));
    const State read = Now();
    EXPECT_FALSE(Item("Undo")->isEnabled());
    EXPECT_EQ(Item("Undo")->text(), "Undo");
    rig.ClearRequests();
    rig.Trigger("Undo");
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ExpectState(read, "after the undo");
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Undo, AnUndoThePanelLockHoldsIsToldAndLeavesTheHistory) {
    TypeInto(C("cvdGain", 6), "-6");
    const State typed = Now();
    // The processor's panel lock comes into force, holding the output gains,
    // as a read of its status reports it.
    ASSERT_NE(W().lockDialogs, nullptr);
    const std::uint8_t outGains[3] = {0, lockbits::OutGain, 0};
    W().lockDialogs->SetPanelLockFlags(outGains);
    W().sequences->lockMask |= lockbits::PanelInForce;
    QString told;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() != "fmInformation") return false;
        told = top->findChild<QLabel*>("lbMessage")->text();
        UserClick(top->findChild<QPushButton*>("btnOK"));
        return true;
    });
    rig.ClearRequests();
    rig.Trigger("Undo");
    EXPECT_TRUE(RunUntil([&] { return answer.Done(); }, 5000));
    EXPECT_TRUE(told.startsWith("Cannot Undo !!")) << told.toStdString();
    EXPECT_TRUE(told.contains("out.3.gain")) << told.toStdString();
    ExpectState(typed, "after the refused undo");
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(Item("Undo")->text(), "Undo Out 3 gain");
    EXPECT_FALSE(Item("Redo")->isEnabled());

    // Without the lock the same step goes back.
    W().sequences->lockMask &= std::uint8_t(~lockbits::PanelInForce);
    rig.Trigger("Undo");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(W().unitControl->GetGain(6), 280);
    EXPECT_EQ(Item("Redo")->text(), "Redo Out 3 gain");
}

// Every message the information box shows, answered with OK.
class Told {
  public:
    Told()
        : modal_([this](QWidget* top) {
              if (top->objectName() != "fmInformation") return false;
              texts.push_back(top->findChild<QLabel*>("lbMessage")->text());
              UserClick(top->findChild<QPushButton*>("btnOK"));
              return false;
          }) {}
    std::vector<QString> texts;

  private:
    WhenModal modal_;
};

// A step the processor refuses part of is held whole or not at all: what it
// took of the undo (or redo) goes back, the window shows the step as it was,
// the history keeps it, and the message says so, once.
TEST_F(Undo, AnUndoOrRedoTheProcessorRefusesPartOfIsTakenBackWhole) {
    const State before = Now();
    CopyInputAToB();  // In B's gain and delay
    const State copied = Now();
    const std::vector<BSTM> back = FramesBetween(copied, before);
    const std::vector<BSTM> forth = FramesBetween(before, copied);
    ASSERT_EQ(back.size(), 2u);
    ASSERT_EQ(forth.size(), 2u);
    ASSERT_NE(back[0][5], back[1][5]);
    Told told;

    // The processor takes the gain and refuses the delay: the gain goes back.
    RefuseNext(back, 1);
    rig.ClearRequests();
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(RunUntil([&] { return !told.texts.empty(); }, 10000));
    ExpectState(copied, "after the refused undo");
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(told.texts[0].startsWith("Cannot Undo !!")) << told.texts[0].toStdString();
    EXPECT_TRUE(told.texts[0].contains(mcs::RequestName(back[1][5])))
        << told.texts[0].toStdString();
    EXPECT_TRUE(told.texts[0].contains("taken back")) << told.texts[0].toStdString();
    EXPECT_EQ(Journal(), (std::vector<BSTM>{back[0], back[1], forth[0]}));
    EXPECT_EQ(Item("Undo")->text(), "Undo In B");
    EXPECT_FALSE(Item("Redo")->isEnabled());
    EXPECT_EQ(W().undo->History().Done(), W().undo->History().Size());

    // Undone again, the step goes whole.
    rig.ClearRequests();
    rig.Trigger("Undo");
    ExpectState(before, "after the second undo");
    EXPECT_EQ(Journal(), back);
    EXPECT_EQ(Item("Redo")->text(), "Redo In B");

    // A redo refused at its first request: the delay it took goes back.
    RefuseNext(forth, 0);
    rig.ClearRequests();
    rig.Trigger("Redo");
    ASSERT_TRUE(RunUntil([&] { return told.texts.size() > 1; }, 10000));
    ExpectState(before, "after the refused redo");
    ASSERT_EQ(told.texts.size(), 2u);
    EXPECT_TRUE(told.texts[1].startsWith("Cannot Redo !!")) << told.texts[1].toStdString();
    EXPECT_EQ(Journal(), (std::vector<BSTM>{forth[0], forth[1], back[1]}));
    EXPECT_EQ(Item("Redo")->text(), "Redo In B");
    EXPECT_FALSE(Item("Undo")->isEnabled());
    rig.Trigger("Redo");
    ExpectState(copied, "after the second redo");
    RunFor(50);
    EXPECT_EQ(told.texts.size(), 2u);
}

// A redo chosen as soon as the processor has answered the undo before it is
// a walk of its own: its refusal is told as a redo's and takes back the redo
// alone, never the undo the processor took.
TEST_F(Undo, ARedoRightAfterAnAnsweredUndoIsRefusedAlone) {
    const State before = Now();
    CopyInputAToB();
    const State copied = Now();
    const std::vector<BSTM> forth = FramesBetween(before, copied);
    ASSERT_EQ(forth.size(), 2u);
    Told told;

    rig.Trigger("Undo");
    // Every request of the undo answered, and nothing else let run.
    ASSERT_TRUE(RunUntil([&] {
        return W().links.LinkSettled() && !W().netLink()->IsBusy() &&
               W().netLink()->QueuedCount() == 0;
    }));
    RefuseNext(forth, 0);
    rig.Trigger("Redo");
    ASSERT_TRUE(RunUntil([&] { return !told.texts.empty(); }, 10000));
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(told.texts[0].startsWith("Cannot Redo !!")) << told.texts[0].toStdString();
    EXPECT_EQ(Item("Redo")->text(), "Redo In B");
    EXPECT_FALSE(Item("Undo")->isEnabled());
    ExpectState(before, "after the refused redo");
    // The redo again brings the copy back.
    rig.Trigger("Redo");
    ExpectState(copied, "after the second redo");
    EXPECT_EQ(told.texts.size(), 1u);
}

TEST_F(Undo, ASwitchTheProcessorRefusesStaysOnTheSideShown) {
    const State a = Now();
    UserClick(W().Find<QWidget>("sbCompareA"));
    UserClick(W().Find<QWidget>("rzbMenuGain"));
    for (int ch = 4; ch < 7; ++ch) TypeInto(C("cvdGainBackup", ch), QString::number(-2 - ch));
    const State b = Now();
    const std::vector<BSTM> toA = FramesBetween(b, a);
    const std::vector<BSTM> toB = FramesBetween(a, b);
    ASSERT_EQ(toA.size(), 3u);
    Told told;
    RefuseNext(toA, 1);
    rig.ClearRequests();
    UserClick(W().Find<QWidget>("sbCompareA"));
    ASSERT_TRUE(RunUntil([&] { return !told.texts.empty(); }, 10000));
    // The switch is taken back whole: B shown, as the processor holds it.
    ExpectState(b, "after the refused switch");
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(told.texts[0].startsWith("Cannot Switch between A and B !!"))
        << told.texts[0].toStdString();
    EXPECT_EQ(Journal(), (std::vector<BSTM>{toA[0], toA[1], toA[2], toB[0], toB[2]}));
    EXPECT_TRUE(W().Find<QToolButton>("sbCompareB")->isChecked());
    EXPECT_FALSE(W().Find<QToolButton>("sbCompareA")->isChecked());
    EXPECT_EQ(W().undo->ShownSide(), ostrel::edits::Comparison::Shown::B);
    // The switch goes through when asked again.
    UserClick(W().Find<QWidget>("sbCompareA"));
    ExpectState(a, "A shown");
    EXPECT_TRUE(W().Find<QToolButton>("sbCompareA")->isChecked());
}

// What the window's owner of edits announces.
class Heard : public ostrel::settings::LSettingListener {
  public:
    explicit Heard(ostrel::settings::LSettingEditor& editor) : editor_(editor) {
        editor_.AddListener(*this);
    }
    ~Heard() override { editor_.RemoveListener(*this); }
    void OnSettingChanged(const ostrel::settings::Change& c) override {
        changes.push_back({c.setting->name, c.before, c.after, std::string(c.source)});
    }
    struct Heardof {
        std::string name, before, after, source;
    };
    std::vector<Heardof> changes;
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Heardof& c : changes) names.push_back(c.name);
        return names;
    }

  private:
    ostrel::settings::LSettingEditor& editor_;
};

TEST_F(Undo, TheTestToneWindowsEditsAreAnnouncedAndUndone) {
    const State start = Now();
    Heard heard(*W().editor);
    std::vector<State> states;
    signaltest::WithModal(W(), "TestTone", [&](QDialog*) {
        signaltest::Click(fmTest->rbPinkNoise);
        states.push_back(Now());
        signaltest::Pick(fmTest->cbSineFreq, 17);  // 1KHz: the sine with it
        states.push_back(Now());
        fmTest->isToneGain->setFocus();
        QTest::keyClick(fmTest->isToneGain, Qt::Key_Left);  // half a dB down
        states.push_back(Now());
        signaltest::Click(fmTest->bnExit);
    });
    ASSERT_EQ(states.size(), 3u);
    const std::vector<std::string> names = {"test.signal", "test.signal", "test.freq",
                                            "test.level"};
    ASSERT_EQ(heard.Names(), names);
    EXPECT_EQ(heard.changes[0].after, "Pink Noise");
    EXPECT_EQ(heard.changes[1].before, "Pink Noise");
    EXPECT_EQ(heard.changes[1].after, "Sine Wave");
    EXPECT_EQ(heard.changes[2].after, "1KHz");
    EXPECT_EQ(heard.changes[3].after, "-20.5dB");
    for (const auto& c : heard.changes) EXPECT_EQ(c.source, "window") << c.name;
    // The processor took each; each pick is a step of its own.
    EXPECT_TRUE(states[2].device == states[2].model);
    EXPECT_EQ(W().undo->History().Size(), 3u);
    for (int k = 2; k >= 0; --k) {
        SCOPED_TRACE("undo " + std::to_string(3 - k));
        rig.ClearRequests();
        rig.Trigger("Undo");
        const State& before = k == 0 ? start : states[std::size_t(k - 1)];
        ExpectState(before, "after the undo");
        ExpectSent(FramesBetween(states[std::size_t(k)], before));
    }
    EXPECT_EQ(fmTest->rbAnalogIn->isChecked(), true);
}

// A drag announces each value it sends, a copy what it moved onto its
// destination: from the window, in order, each from the value before it.
TEST_F(Undo, ADragAndACopyAreAnnouncedValueByValue) {
    const State start = Now();
    Heard heard(*W().editor);
    DragBand(12);
    const State dragged = Now();
    ASSERT_FALSE(heard.changes.empty());
    EXPECT_LE(heard.changes.size(), 2u * 12u) << "an announcement per pixel";
    std::map<std::string, std::string> last;
    for (const auto& c : heard.changes) {
        EXPECT_TRUE(c.name == "out.3.peq.2.freq" || c.name == "out.3.peq.2.gain") << c.name;
        EXPECT_EQ(c.source, "window");
        EXPECT_NE(c.before, c.after) << c.name;
        if (last.count(c.name)) {
            EXPECT_EQ(c.before, last[c.name]) << c.name;
        }
        last[c.name] = c.after;
    }
    EXPECT_EQ(last.size(), 2u);
    heard.changes.clear();
    CopyInputAToB();
    const State copied = Now();
    const std::vector<std::string> moved = {"in.B.gain", "in.B.delay"};
    EXPECT_EQ(heard.Names(), moved);
    for (const auto& c : heard.changes) EXPECT_NE(c.before, c.after) << c.name;
    EXPECT_EQ(W().undo->History().Size(), 2u);
    rig.Trigger("Undo");
    ExpectState(dragged, "after the copy's undo");
    rig.Trigger("Undo");
    ExpectState(start, "after the drag's undo");
    (void)copied;
}

// The File button loads as `out.N.fir.file`, and the FIR designer's OK sends
// what it shows in one frame (after the name a designed filter takes): each
// through the window's owner of edits, announced setting by setting and
// undone as one step that puts every field back.
TEST_F(Undo, TheFileButtonAndTheFirDesignersOkAreOneStepEach) {
    apptest::Watchdog dog(60000);
    UserClick(W().Find<QWidget>("rzbMenuOut3"));
    signaltest::Pick(C<QComboBox>("rzcMode", 6), FIR_PARAM::kModeFir);
    const State fir = Now();
    ASSERT_EQ(W().unitControl->GetFirParam(6).firType, FIR_PARAM::kTypeBypass);
    const std::size_t steps = W().undo->History().Size();
    Heard heard(*W().editor);

    // A coefficient file of 300 taps through the File button of the column.
    QTemporaryDir dir;
    const QString csv = dir.filePath("ramp.csv");
    std::string text;
    for (int k = 0; k < 300; ++k) text += k == 0 ? "1.0\r\n" : "0.001\r\n";
    ASSERT_TRUE(apptest::WriteFile(csv, BSTM(text.begin(), text.end())));
    W().chooseFirFile = [path = csv.toStdString()] { return std::optional<std::string>(path); };
    rig.ClearRequests();
    UserClick(W().Find<QWidget>("sbOpenFirFileOut3"));
    const State loaded = Now();
    const FIR_PARAM file = W().unitControl->GetFirParam(6);
    EXPECT_EQ(file.firType, FIR_PARAM::kTypeFile);
    EXPECT_EQ(file.taps, 300);
    EXPECT_EQ(W().outputFirCoeffs[2][0], 1.0f);
    EXPECT_EQ(W().outputFirCoeffs[2][299], 0.001f);
    // The name, then the coefficients, 12 to a frame.
    const std::vector<BSTM> sent = Journal();
    ASSERT_EQ(sent.size(), 1u + 25u);
    EXPECT_EQ(sent[0][5], mcs::FirName);
    for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_EQ(sent[k][5], mcs::ExtFir) << k;
    const std::vector<std::string> fileMoved = {"out.3.fir.file", "out.3.fir.type",
                                                "out.3.fir.taps", "out.3.fir.name"};
    ASSERT_EQ(heard.Names(), fileMoved);
    EXPECT_EQ(heard.changes[0].before, "512 taps, unit impulse");
    EXPECT_EQ(heard.changes[0].after, "300 taps");
    EXPECT_EQ(heard.changes[1].after, "FILE");
    EXPECT_EQ(heard.changes[2].after, "300");
    EXPECT_EQ(heard.changes[3].after, "ramp");
    for (const auto& c : heard.changes) EXPECT_EQ(c.source, "window") << c.name;
    EXPECT_EQ(W().undo->History().Size(), steps + 1);

    // The file column's bypass, then a design in its place.
    UserClick(C("rzbFirBypass", 6));
    const State bypassed = Now();
    const FIR_PARAM rec = W().unitControl->GetFirParam(6);
    ASSERT_EQ(rec.firType, FIR_PARAM::kTypeBypass);
    heard.changes.clear();
    rig.ClearRequests();
    const int window = rec.window == 3 ? 4 : 3;
    signaltest::Pick(C<QComboBox>("rzcFirType", 6), FIR_PARAM::kTypeLowPass);
    signaltest::Pick(C<QComboBox>("rzcFirWin", 6), window);
    signaltest::Pick(C<QComboBox>("rzcFirTaps", 6), ostrel::kFirTapsItems - 1);  // 1024
    const int highCut = C<TAdvTrackBar>("isFirHighCut", 6)->Position();
    TypeInto(C("cvdFirHighCut", 6), "5k");
    ASSERT_NE(C<TAdvTrackBar>("isFirHighCut", 6)->Position(), highCut) << "the cut moved";
    EXPECT_TRUE(Journal().empty()) << "the designer sends on OK alone";
    UserClick(C("bnFirOK", 6));
    const State designed = Now();

    // The name, then every field in one 0x4B, as the processor took them.
    FIR_PARAM want = rec;
    want.firType = FIR_PARAM::kTypeLowPass;
    want.window = static_cast<std::uint8_t>(window);
    want.lowCut = static_cast<std::uint16_t>(C<TAdvTrackBar>("isFirLowCut", 6)->Position());
    want.highCut = static_cast<std::uint16_t>(C<TAdvTrackBar>("isFirHighCut", 6)->Position());
    want.taps = ostrel::kFirTapsItems - 1;
    Recorder recorder;
    LUnitControl expected(recorder);
    expected.image = bypassed.model;
    expected.SetFirName(6, ostrel::NameField("Out3File"));
    expected.SetFirSettings(6, want);
    EXPECT_EQ(Journal(), recorder.frames);
    EXPECT_TRUE(designed.model == expected.image);
    EXPECT_TRUE(designed.device == designed.model);
    const std::vector<std::string> moved = {"out.3.fir.type", "out.3.fir.window",
                                            "out.3.fir.highcut", "out.3.fir.taps",
                                            "out.3.fir.name"};
    ASSERT_EQ(heard.Names(), moved);
    for (const auto& c : heard.changes) {
        EXPECT_EQ(c.source, "window") << c.name;
        EXPECT_NE(c.before, c.after) << c.name;
    }
    EXPECT_EQ(heard.changes[0].after, "LOW PASS");
    EXPECT_EQ(heard.changes[3].after, "1024");
    EXPECT_EQ(heard.changes[4].before, "ramp");
    EXPECT_EQ(heard.changes[4].after, "Out3File");
    ASSERT_EQ(W().undo->History().Size(), steps + 3);
    EXPECT_EQ(W().undo->History().NextUndo()->changes.size(), moved.size());

    ExpectUndoneTo(bypassed, designed);
    EXPECT_EQ(C<QComboBox>("rzcFirType", 6)->currentIndex(), FIR_PARAM::kTypeBypass);
    rig.Trigger("Redo");
    ExpectState(designed, "after the redo");
    rig.Trigger("Undo");
    ExpectState(bypassed, "after the second undo");
    rig.Trigger("Undo");  // the bypass
    // Its requests all answered (Now waits for that) before the journal of
    // the next undo starts.
    EXPECT_TRUE(Now().model == loaded.model);
    ExpectUndoneTo(fir, loaded);
    EXPECT_FALSE(W().undo->History().CanUndo() && W().undo->History().Done() > steps);
}

// A coefficient file of 64 values on Out 3's file column: its undo puts the
// processor's FIR memory back (emptied, as it was) with the settings, BYPASS
// first; its redo sends the coefficients again; a redo the processor
// refuses a coefficient packet of is taken back whole.
TEST_F(Undo, AFileLoadsUndoAndRedoPutTheCoefficientMemoryBackAndForth) {
    apptest::Watchdog dog(60000);
    UserClick(W().Find<QWidget>("rzbMenuOut3"));
    signaltest::Pick(C<QComboBox>("rzcMode", 6), FIR_PARAM::kModeFir);
    const State before = Now();
    QTemporaryDir dir;
    const QString csv = dir.filePath("tilt.csv");
    std::string text;
    for (int k = 0; k < 64; ++k) text += ostrel::FormatC("%g\n", k == 0 ? 0.75 : 0.5 / (k + 1));
    ASSERT_TRUE(apptest::WriteFile(csv, BSTM(text.begin(), text.end())));
    W().chooseFirFile = [path = csv.toStdString()] { return std::optional<std::string>(path); };
    rig.ClearRequests();
    UserClick(W().Find<QWidget>("sbOpenFirFileOut3"));
    const State loaded = Now();
    std::vector<int> codes;
    for (const BSTM& f : Journal()) codes.push_back(f[5]);
    EXPECT_EQ(codes, (std::vector<int>{mcs::FirName, mcs::ExtFir, mcs::ExtFir, mcs::ExtFir,
                                       mcs::ExtFir, mcs::ExtFir, mcs::ExtFir}));
    ASSERT_FALSE(loaded.fir == before.fir) << "the memory holds the file";
    EXPECT_TRUE(loaded.model == loaded.device) << "the processor runs the file as the window shows";

    rig.ClearRequests();
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ExpectState(before, "after the undo");
    const std::vector<BSTM> back = FramesBetween(loaded, before);
    EXPECT_EQ(Journal(), back);
    // BYPASS first, then the memory emptied, then the name.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0][5], mcs::Fir);
    EXPECT_EQ(back[1][5], mcs::FirBlockReset);
    EXPECT_EQ(back[2][5], mcs::FirName);
    EXPECT_EQ(W().currentPage, 6) << "Ctrl+Z keeps the page shown";

    rig.ClearRequests();
    Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectState(loaded, "after the redo");
    const std::vector<BSTM> forth = FramesBetween(before, loaded);
    EXPECT_EQ(Journal(), forth);
    EXPECT_EQ(std::count_if(forth.begin(), forth.end(),
                            [](const BSTM& f) { return f[5] == mcs::ExtFir; }),
              6);

    // Undone again, then a redo whose third coefficient packet is refused.
    Keys(Qt::Key_Z, Qt::ControlModifier);
    ExpectState(before, "after the second undo");
    RefuseNext(forth, 3);
    Told told;
    rig.ClearRequests();
    Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(RunUntil([&] { return !told.texts.empty(); }, 10000));
    ExpectState(before, "after the refused redo");
    ASSERT_EQ(told.texts.size(), 1u);
    EXPECT_TRUE(told.texts[0].startsWith("Cannot Redo !!")) << told.texts[0].toStdString();
    EXPECT_TRUE(told.texts[0].contains("taken back")) << told.texts[0].toStdString();
    EXPECT_TRUE(Item("Redo")->isEnabled());
}

// A band type picked in the editor goes once; a crossover marker dragged
// sends each position it reaches once; the drag's undo its filter once.
TEST_F(Undo, ATypePickAndACrossoverDragSendEachStepOnce) {
    UserClick(W().Find<QWidget>("rzbMenuOut3"));
    auto* peq = C<TMyPEQType10>("peqPeq", 6);
    auto* list = peq->TypeList(2);
    ASSERT_NE(list, nullptr);
    rig.ClearRequests();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);  // Peak -> Low Shelf, with the Q a shelf takes
    const State typed = Now();
    ASSERT_EQ(W().unitControl->GetPeqBand(6, 2).type, 1);
    EXPECT_EQ(Journal().size(), 1u) << "the band once";

    // The high-pass block (at its lowest) dragged to the right, step by step.
    C<TRzBmpButton>("rzbLowCutBypass", 6)->click();
    ASSERT_TRUE(Idle());
    const State cut = Now();
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 6);
    const QPoint block = plot->PlotOrigin() + plot->GetBlockPos(31);
    rig.ClearRequests();
    QTest::mousePress(plot, Qt::LeftButton, {}, block);
    ASSERT_EQ(W().peqDragBand, 31);
    std::set<int> positions;
    for (int k = 1; k <= 12; ++k) {
        QTest::mouseMove(plot, block + QPoint(6 * k, 0));
        positions.insert(C<TAdvTrackBar>("isLowCutFreq", 6)->Position());
        QTest::mouseMove(plot, block + QPoint(6 * k, 4));  // the same position again
    }
    QTest::mouseRelease(plot, Qt::LeftButton, {}, block + QPoint(72, 4));
    const State dragged = Now();
    std::vector<BSTM> cuts;
    for (const BSTM& f : Journal())
        if (f[5] == mcs::HighPass) cuts.push_back(f);
    ASSERT_FALSE(cuts.empty());
    for (std::size_t k = 1; k < cuts.size(); ++k) EXPECT_NE(cuts[k], cuts[k - 1]) << k;
    EXPECT_LE(cuts.size(), positions.size());
    EXPECT_EQ(Journal().size(), cuts.size());
    ExpectUndoneTo(cut, dragged);
    EXPECT_EQ(Journal().size(), 1u) << "the filter once, straight back";
    (void)typed;
}

// Undo and redo of designer OKs that moved a cut: the designer's fields go
// back and forth in the one frame the FIR settings travel in, straight to
// the record's values (the taps as the list's length or as BYPASS's count),
// the name only where it changes, the coefficient memory emptied where the
// filter goes back to BYPASS; announced as the undo's; two undos more lead
// back to the start.
TEST_F(Undo, DesignsWithAMovedCutUndoAndRedoInTheFrameOfAnOk) {
    apptest::Watchdog dog(60000);
    UserClick(W().Find<QWidget>("rzbMenuOut3"));
    signaltest::Pick(C<QComboBox>("rzcMode", 6), FIR_PARAM::kModeFir);
    const State start = Now();
    const FIR_PARAM rec0 = W().unitControl->GetFirParam(6);
    ASSERT_EQ(rec0.firType, FIR_PARAM::kTypeBypass);

    struct Design {
        int type, tapsItem;
        const char* cutBox;
        const char* cut;
        const char* slider;
    };
    const Design designs[] = {
        {FIR_PARAM::kTypeLowPass, 3, "cvdFirHighCut", "2.5k", "isFirHighCut"},
        {FIR_PARAM::kTypeBandPass, 20, "cvdFirLowCut", "150", "isFirLowCut"},
    };
    std::vector<State> states{start};
    std::vector<FIR_PARAM> recs{rec0};
    for (const Design& d : designs) {
        signaltest::Pick(C<QComboBox>("rzcFirType", 6), d.type);
        signaltest::Pick(C<QComboBox>("rzcFirTaps", 6), d.tapsItem);
        const int cut = C<TAdvTrackBar>(d.slider, 6)->Position();
        TypeInto(C(d.cutBox, 6), d.cut);
        ASSERT_NE(C<TAdvTrackBar>(d.slider, 6)->Position(), cut) << d.cut;
        UserClick(C("bnFirOK", 6));
        states.push_back(Now());
        recs.push_back(W().unitControl->GetFirParam(6));
        EXPECT_EQ(recs.back().firType, d.type);
        EXPECT_EQ(recs.back().taps, d.tapsItem);
    }
    EXPECT_NE(recs[1].highCut, rec0.highCut);
    EXPECT_NE(recs[2].lowCut, recs[1].lowCut);

    Heard heard(*W().editor);
    const auto walk = [&](bool back, std::size_t to, std::size_t from, const char* where) {
        SCOPED_TRACE(where);
        heard.changes.clear();
        rig.ClearRequests();
        if (back)
            rig.Trigger("Undo");
        else
            Keys(Qt::Key_Y, Qt::ControlModifier);
        ExpectState(states[to], where);
        const std::vector<BSTM> sent = Journal();
        EXPECT_EQ(sent, FramesBetween(states[from], states[to]));
        // The FIR settings once, with the record's values.
        FIR_PARAM record = recs[to];
        std::vector<BSTM> settings;
        for (const BSTM& f : sent)
            if (f[5] == mcs::Fir) settings.push_back(f);
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_EQ(settings[0], LCmd::BuildFrame(CM_MCS_FIR(1, 6, record), kFrameFull));
        ASSERT_FALSE(heard.changes.empty());
        for (const auto& c : heard.changes) {
            EXPECT_EQ(c.source, "undo") << c.name;
            EXPECT_NE(c.before, c.after) << c.name;
        }
    };
    walk(true, 1, 2, "the band pass undone");
    const std::vector<std::string> moved = {"out.3.fir.type", "out.3.fir.lowcut", "out.3.fir.taps"};
    EXPECT_EQ(heard.Names(), moved);
    EXPECT_EQ(heard.changes[0].before, "BAND PASS");
    EXPECT_EQ(heard.changes[0].after, "LOW PASS");
    EXPECT_EQ(heard.changes[2].after, std::to_string(ostrel::FirTapsOfItem(3)));
    walk(false, 2, 1, "the band pass redone");
    EXPECT_EQ(heard.changes[0].after, "BAND PASS");
    walk(true, 1, 2, "the band pass undone again");
    walk(true, 0, 1, "the low pass undone");
    // The coefficients a design kept no count of are BYPASS's identity again:
    // the settings' one frame is all the processor needs (its memory, which
    // the design never touched, is empty still).
    const std::vector<std::string> bypassed = {"out.3.fir.file", "out.3.fir.type",
                                               "out.3.fir.highcut", "out.3.fir.taps"};
    EXPECT_EQ(heard.Names(), bypassed);
    EXPECT_EQ(heard.changes[0].after, "512 taps, unit impulse");
    EXPECT_EQ(heard.changes[1].after, "BYPASS");
    EXPECT_EQ(Journal().size(), 1u);
    EXPECT_EQ(W().unitControl->GetFirParam(6).taps, rec0.taps) << "BYPASS's count back";
    EXPECT_EQ(C<QComboBox>("rzcFirType", 6)->currentIndex(), FIR_PARAM::kTypeBypass);
}

TEST_F(Undo, APresetFileSentToTheProcessorIsOneStep) {
    QTemporaryDir dir;
    const QString prs = dir.filePath("try.prs");
    const BSTM file = rig.Device([](devsim::DeviceSim& d) {
        unit::Image image = d.image;
        unit::WriteU16(image, LUnitControl::FieldOffset(1, unit::kInGain, unit::kOutGain), 150);
        unit::WriteU16(image, LUnitControl::FieldOffset(2, unit::kInGain, unit::kOutGain), 160);
        unit::WriteU16(image, LUnitControl::FieldOffset(5, unit::kInGain, unit::kOutGain), 170);
        return journey::PresetFileOf(image, d.fir[0]);
    });
    ASSERT_TRUE(apptest::WriteFile(prs, file));
    const State before = Now();
    W().fileDialogs = &files;
    files.path = prs.toStdString();
    apptest::Watchdog dog(60000);
    rig.Trigger("Open");  // returns when the progress window has closed
    ASSERT_TRUE(
        RunUntil([&] { return W().sequences->progressMode == ostrel::ProgressMode::None; }));
    const State after = Now();
    EXPECT_EQ(W().unitControl->GetGain(1), 150);
    EXPECT_EQ(W().undo->History().Size(), 1u);
    EXPECT_EQ(Item("Undo")->text(), "Undo Open");
    ExpectUndoneTo(before, after);
    EXPECT_EQ(Item("Redo")->text(), "Redo Open");
}

TEST_F(Undo, ALinkGroupChangeIsOneStepAndItsUndoIsNoStepOfItsOwn) {
    TypeInto(C("cvdGain", 0), "-3");
    const State before = Now();
    // In B joins In A in the link selection window: the device copies, the
    // window reads everything again.
    WhenModal answer([&](QWidget* top) {
        auto* grid = qobject_cast<TfmLinkSel*>(top);
        if (grid == nullptr) return false;
        UserClick(grid->GridButton(1, 0));
        UserClick(grid->bnSet);
        if (grid->isVisible()) grid->close();
        return true;
    });
    rig.Trigger("Link");
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }));
    const State after = Now();
    EXPECT_EQ(W().unitControl->GetGain(1), W().unitControl->GetGain(0));
    EXPECT_EQ(W().undo->History().Size(), 2u);
    EXPECT_EQ(Item("Undo")->text(), "Undo In B");
    // The requests up to the re-read that follows a link change.
    const auto upToTheRead = [&] {
        std::vector<BSTM> sent;
        for (const BSTM& f : Journal()) {
            if (f[5] == mcs::ReadPresetFlags || f[5] == mcs::ReadFirBlock || f[5] == mcs::NextChunk)
                break;
            sent.push_back(f);
        }
        return sent;
    };
    rig.ClearRequests();
    rig.Trigger("Undo");
    ASSERT_TRUE(Idle());  // the re-read after the masks went back
    ExpectState(before, "after the undo");
    // The masks first (a member's value goes to it alone only once it has
    // left the group), each once.
    EXPECT_EQ(upToTheRead(), FramesBetween(after, before));
    EXPECT_EQ(W().undo->History().Size(), 2u);
    EXPECT_EQ(Item("Undo")->text(), "Undo In A gain");
    rig.ClearRequests();
    rig.Trigger("Redo");
    ASSERT_TRUE(Idle());
    ExpectState(after, "after the redo");
    const std::vector<BSTM> forth = upToTheRead();
    ASSERT_FALSE(forth.empty());
    EXPECT_EQ(forth.front()[5], mcs::CopyChannel) << "the new member takes its master's settings";
}

TEST_F(Undo, TheEditMenuAndTheButtonsSpeakTheWindowsLanguage) {
    TypeInto(C("cvdGain", 6), "-6");
    ASSERT_TRUE(Idle());
    rig.Trigger("ChineseSimplified");
    EXPECT_EQ(rig.Widget<QMenu>("EditMenu")->title(), QString::fromUtf8("编辑"));
    EXPECT_EQ(Item("Undo")->text(), QString::fromUtf8("撤销 输出3 增益"));
    EXPECT_EQ(Item("Redo")->text(), QString::fromUtf8("重做"));
    EXPECT_EQ(rig.Widget<QToolButton>("sbCompareKeep")->text(), QString::fromUtf8("保留"));
    rig.Trigger("English");
    EXPECT_EQ(rig.Widget<QMenu>("EditMenu")->title(), "Edit");
    EXPECT_EQ(Item("Undo")->text(), "Undo Out 3 gain");
    EXPECT_EQ(rig.Widget<QToolButton>("sbCompareKeep")->text(), "Keep");
}

TEST_F(Undo, ABWithTwentySettingsApartSendsTwentyAndTenRoundsLeaveTheStart) {
    UserClick(W().Find<QWidget>("sbCompareA"));
    EXPECT_FALSE(W().Find<QToolButton>("sbCompareA")->isChecked());
    EXPECT_TRUE(W().Find<QToolButton>("sbCompareB")->isChecked());
    const State a = Now();
    // Twenty settings of B: the gains of the twelve channels, eight delays.
    UserClick(W().Find<QWidget>("rzbMenuGain"));
    for (int ch = 0; ch < 12; ++ch) TypeInto(C("cvdGainBackup", ch), QString::number(-1 - ch));
    UserClick(W().Find<QWidget>("rzbMenuDelay"));
    for (int ch = 0; ch < 8; ++ch) TypeInto(C("cvdDelay", ch), "1.5");
    const State b = Now();

    rig.ClearRequests();
    UserClick(W().Find<QWidget>("sbCompareA"));
    ExpectState(a, "A shown");
    EXPECT_TRUE(W().Find<QToolButton>("sbCompareA")->isChecked());
    EXPECT_FALSE(W().Find<QToolButton>("sbCompareB")->isChecked());
    EXPECT_EQ(Journal().size(), 20u);
    EXPECT_EQ(Journal(), FramesBetween(b, a));
    for (int round = 0; round < 10; ++round) {
        Keys(Qt::Key_2, Qt::ControlModifier);  // B
        ASSERT_TRUE(Idle());
        Keys(Qt::Key_1, Qt::ControlModifier);  // A
        ASSERT_TRUE(Idle());
    }
    ExpectState(a, "after ten rounds");
    // Edits go to the side shown; Keep ends the comparison on it.
    UserClick(W().Find<QWidget>("sbCompareB"));
    ExpectState(b, "B shown");
    UserClick(W().Find<QWidget>("sbCompareKeep"));
    EXPECT_FALSE(W().Find<QWidget>("sbCompareB")->isEnabled());
    EXPECT_FALSE(W().Find<QToolButton>("sbCompareB")->isChecked());
    rig.ClearRequests();
    UserClick(W().Find<QWidget>("sbCompareB"));
    EXPECT_TRUE(Journal().empty());
    // Nothing of the preset slots.
    rig.Device([](devsim::DeviceSim& d) {
        for (const auto& r : d.requests)
            if (r.size() > 5) {
                EXPECT_TRUE(r[5] != mcs::StorePreset && r[5] != mcs::RecallPreset);
            }
    });
}

}  // namespace undo_test
