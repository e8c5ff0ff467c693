// The dynamics pages of a real main window, driven as a user would: typing
// into value boxes, moving up-downs, pressing on labels; checked in the
// controls, the model, the frames sent and the transfer plots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <vector>

#include "FMain.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "LXYPlot.h"
#include "MainTestLinks.h"

namespace f_main_dynamics_test {

namespace {

// Sets the box's text directly, then sends Return so the box handles it as an entered value. It
// presses no other key, so only the Enter path is exercised here.
void Type(TCurvyEdit* box, const char* text) {
    ASSERT_NE(box, nullptr);
    box->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

// Sends only a left-button press at (2, 2) inside the widget, with no release, so whatever reacts
// must act on the press alone.
void Press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Lets the 1 ms curve timers fire (bounded, for a loaded machine).
void Settle(TfmMain& w) {
    // The wait is capped at 5 s so a timer that keeps firing cannot hang the test.
    QElapsedTimer t;
    t.start();
    // A timer that cannot be found by name counts as idle, just like an inactive one.
    auto pending = [&w] {
        for (const char* name : {"tmCompDisp", "tmLimitDisp"})
            if (auto* timer = w.findChild<QTimer*>(name); timer && timer->isActive()) return true;
        return false;
    };
    // Events are pumped in 5 ms slices until neither curve timer is active.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (pending() && t.elapsed() < 5000);
}

// Each test gets a fresh window with a Net recording medium attached in SetUp, so the frames
// counted in one test start from an empty record.
struct DynamicsPages : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    void SetUp() override { medium.Attach(w, maintest::RecordingMedium::Kind::Net); }
    // Looks up a control by its base object name and a channel index.
    template <class T>
    T* C(const char* base, int channel) {
        return w.Control<T>(base, channel);
    }
    // Returns the points of the first trace on the given dynamics plot. In these tests page 0
    // shows the compressor and page 1 the gate.
    std::vector<QPointF> Curve(int page) { return w.DynamicsPlot(page)->ChannelAt(0).points; }
};

TEST_F(DynamicsPages, TypedThresholdReachesLinkedChannelsTheDeviceAndTheCurve) {
    auto& u = *w.unitControl;
    // Channel 0's link mask holds bits 0 and 1, and channel 1's is cleared. The edit on channel 1
    // is still expected to reach channel 0.
    u.SetWord(LUnitControl::FieldOffset(0, unit::kInLinkMask, unit::kOutLinkMask), 0x3);
    u.SetWord(LUnitControl::FieldOffset(1, unit::kInLinkMask, unit::kOutLinkMask), 0x0);

    // Worked numbers: -20 dB puts the slider at -40 (half-dB steps) and stores 140 in the model,
    // that is 2·(-20) + 180.
    Type(C<TCurvyEdit>("cvdCompThreshold", 1), "-20dB");
    EXPECT_EQ(C<TAdvTrackBar>("isCompThreshold", 1)->Position(), -40);
    EXPECT_EQ(C<TAdvTrackBar>("isCompThreshold", 0)->Position(), -40);  // mirrored
    EXPECT_EQ(C<TCurvyEdit>("cvdCompThreshold", 0)->text(), "-20.0dB");
    EXPECT_EQ(C<TCurvyEdit>("cvdCompThreshold", 1)->text(), "-20.0dB");
    EXPECT_EQ(u.GetCompParam(0).threshold, 140);
    EXPECT_EQ(u.GetCompParam(1).threshold, 140);
    // Exactly one 0x30 frame goes out for both linked channels, and byte 6 names the channel that
    // was typed into.
    ASSERT_EQ(medium.Sent(0x30).size(), 1u);
    EXPECT_EQ(medium.Sent(0x30)[0][6], 1);  // the edited channel
    EXPECT_EQ(w.compChannel, 1);

    Settle(w);
    EXPECT_EQ(w.Find<QLabel>("lbCompName")->text(), "In B  RMS Compressor");
    // Ratio 1:1.0, knee 0: the corner sits at (-20, -20).
    EXPECT_EQ(Curve(0)[1], QPointF(-20, -20));

    // Enter again on the shown text changes and sends nothing.
    const std::vector<BSTM> before = medium.Frames();
    // The box now shows "-20.0dB". Retyping that text is a no-op, and the frame record is compared
    // whole to prove it.
    Type(C<TCurvyEdit>("cvdCompThreshold", 1), "-20.0dB");
    EXPECT_EQ(medium.Frames(), before);
}

TEST_F(DynamicsPages, RatioAndKneeUpDownsAndTheirBoxes) {
    // The comment says the limiter box reads "4,5" as 4. Ratio 1:4.0 is then up-down position 9
    // and model ratio 9.
    Type(C<TCurvyEdit>("cvdLimitRatio", 6), "4,5");  // the limiter box reads it as 4
    EXPECT_EQ(C<TUpDown>("udLimitRatio", 6)->Position(), 9);
    EXPECT_EQ(C<TCurvyEdit>("cvdLimitRatio", 6)->text(), "1:4.0");
    EXPECT_EQ(w.unitControl->GetLimitParam(6).ratio, 9);

    // Setting the up-down position stands in for an arrow click and must update both the box and
    // the model.
    C<TUpDown>("udCompKnee", 2)->SetPosition(6);  // an arrow click
    EXPECT_EQ(C<TCurvyEdit>("cvdCompKnee", 2)->text(), "6dB");
    EXPECT_EQ(w.unitControl->GetCompParam(2).knee, 6);
    // The fraction is dropped: 7.9 stores knee 7.
    Type(C<TCurvyEdit>("cvdCompKnee", 2), "7.9");
    EXPECT_EQ(w.unitControl->GetCompParam(2).knee, 7);

    Settle(w);
    EXPECT_EQ(w.Find<QLabel>("lbLimitName")->text(), "Out 3  Peak Limit");
    EXPECT_EQ(w.limitChannel, 6);
}

TEST_F(DynamicsPages, GateDrawsAtOnceAndRefusedTextsRestore) {
    // Both entries redraw the gate curve immediately. Traced: T = -40 and r = 2 give the last
    // point at -40 - (-40 + 100)/2 = -70 on the -100 floor.
    Type(C<TCurvyEdit>("cvdGateThreshold", 3), "-40");
    Type(C<TCurvyEdit>("cvdGateRatio", 3), "2");
    const std::vector<QPointF> gate = Curve(1);  // no timer for the gate
    ASSERT_EQ(gate.size(), 3u);
    EXPECT_EQ(gate[2], QPointF(-70, -100));
    EXPECT_EQ(w.Find<QLabel>("lbGateName")->text(), "In D  Gate");
    EXPECT_EQ(w.gateChannel, 3);

    // Leaving a box applies its text as Enter would.
    auto* attack = C<TCurvyEdit>("cvdGateAttack", 3);
    // Select all first so the typed keys replace the existing text instead of being appended to
    // it.
    attack->selectAll();
    QTest::keyClicks(attack, "12.7ms");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(attack, &out);
    EXPECT_EQ(attack->text(), "12ms");
    EXPECT_EQ(w.unitControl->GetGateParam(3).attack, 11);

    const std::vector<BSTM> before = medium.Frames();
    auto* box = C<TCurvyEdit>("cvdGateRatio", 3);
    // "Max" is refused. The last good text comes back with the cursor at its end, and no frame is
    // sent.
    Type(box, "Max");
    EXPECT_EQ(box->text(), "1:2.0");
    EXPECT_EQ(box->cursorPosition(), box->text().size());
    EXPECT_EQ(medium.Frames(), before);
}

TEST_F(DynamicsPages, SideChainBoxesAndTheMouseChooseTheChannel) {
    // The type is shown uppercased with padding, and "2k" reads as 2 kHz, which the model stores
    // as 200.
    Type(C<TCurvyEdit>("cvdCompEqType", 2), "hc-12");
    Type(C<TCurvyEdit>("cvdCompEqFreq", 2), "2k");
    EXPECT_EQ(C<TCurvyEdit>("cvdCompEqType", 2)->text(), "HC-12 ");
    EXPECT_EQ(C<TCurvyEdit>("cvdCompEqFreq", 2)->text(), "2.00KHz");
    EXPECT_EQ(w.unitControl->GetCompParam(2).scType, 4);
    EXPECT_EQ(w.unitControl->GetCompParam(2).scFreq, 200);
    Settle(w);
    EXPECT_EQ(w.plots[14]->sections[0].code, 5);

    const std::vector<BSTM> before = medium.Frames();
    // A press on a channel label or a value box only chooses which channel the page shows; the
    // frame record stays unchanged.
    Press(C<QLabel>("lbComp", 0));
    EXPECT_EQ(w.compChannel, 0);
    EXPECT_EQ(w.Find<QLabel>("lbCompName")->text(), "In A  RMS Compressor");
    EXPECT_EQ(w.Find<QLabel>("lbHeadCompIn")->text(), "In A");
    Press(C<TCurvyEdit>("cvdLimitKnee", 11));
    EXPECT_EQ(w.limitChannel, 11);
    EXPECT_EQ(medium.Frames(), before);  // choosing sends nothing
}

TEST_F(DynamicsPages, RefreshWritesTheModelIntoTheControls) {
    auto& u = *w.unitControl;
    COMP_PARAM comp = u.GetCompParam(2);
    // The model stores dB·2 + 180, so 100 is -40 dB and the slider lands on -80.
    comp.threshold = 100;  // -40 dB
    comp.ratio = 15;
    u.SetCompParam(2, comp);
    LIMIT_PARAM limit = u.GetLimitParam(7);
    limit.attack = 0;
    u.SetLimitParam(7, limit);
    w.UpdateAllFromModel(u);
    EXPECT_EQ(C<TAdvTrackBar>("isCompThreshold", 2)->Position(), -80);
    EXPECT_EQ(C<TCurvyEdit>("cvdCompThreshold", 2)->text(), "-40.0dB");
    EXPECT_EQ(C<TUpDown>("udCompRatio", 2)->Position(), 15);
    // Ratio position 15 is displayed as "Limit" rather than as a 1:n value.
    EXPECT_EQ(C<TCurvyEdit>("cvdCompRatio", 2)->text(), "Limit");
    EXPECT_EQ(C<TCurvyEdit>("cvdLimitAttack", 7)->text(), "  1ms");
}

TEST_F(DynamicsPages, RefreshShowsInputAAndOutput1Again) {
    // Moves the shown compressor and limiter to other channels, so the refresh has to bring them
    // back to input A and output 1.
    w.PlotCompCurve(2);
    w.PlotLimitCurve(9);
    w.UpdateAllFromModel(*w.unitControl);
    EXPECT_EQ(w.compChannel, 0);
    EXPECT_EQ(w.limitChannel, 4);
    // The default +20 dB threshold: the unity line.
    EXPECT_EQ(Curve(0)[0], QPointF(20, 20));
}

TEST_F(DynamicsPages, RefreshDrawsTheGateOfInputAInTheWindowsLanguage) {
    // Input D's gate on the page, then input A's gate changes in the model.
    Type(C<TCurvyEdit>("cvdGateThreshold", 3), "-40");
    ASSERT_EQ(w.gateChannel, 3);
    // Switching the language first means the names asserted below must come from the language
    // table, not from the English text.
    w.MenuItem("ChineseSimplified")->trigger();
    auto& u = *w.unitControl;
    // The gate of input A is changed in the model while the loading flag is set. Only the later
    // UpdateAllFromModel redraws it, and it moves the gate page from input D to A.
    w.SetLoading(true);
    GATE_PARAM g = u.GetGateParam(0);
    g.threshold = 140;  // -20 dB
    g.ratio = 5;        // 1:2.0
    u.SetGateParam(0, g);
    w.SetLoading(false);
    w.UpdateAllFromModel(u);
    const std::vector<QPointF> gate = Curve(1);
    ASSERT_EQ(gate.size(), 3u);
    EXPECT_EQ(gate[1], QPointF(-20, -20));
    EXPECT_EQ(gate[2], QPointF(-60, -100));  // T - (T + 100) / r
    EXPECT_EQ(w.gateChannel, 0);
    EXPECT_EQ(w.Find<QLabel>("lbGateName")->text(), "In A  " + w.GetLangString("SID_GATE"));
    EXPECT_EQ(w.Find<QLabel>("lbCompName")->text(), "In A  " + w.GetLangString("SID_COMP"));
    EXPECT_EQ(w.Find<QLabel>("lbLimitName")->text(), "Out 1  " + w.GetLangString("SID_LIMIT"));
    // Guards against the switch silently leaving the English strings in place.
    EXPECT_NE(w.GetLangString("SID_COMP"), "RMS Compressor");
}

TEST_F(DynamicsPages, RenderedPages) {
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    // The render is opt-in: without the environment variable the test is skipped before any window
    // is resized.
    if (dir == nullptr) GTEST_SKIP() << "OSTREL_RENDER_DIR not set";
    w.resize(1125, 727);
    Type(C<TCurvyEdit>("cvdCompThreshold", 0), "-30");
    Type(C<TCurvyEdit>("cvdCompRatio", 0), "4");
    C<TUpDown>("udCompKnee", 0)->SetPosition(6);
    Type(C<TCurvyEdit>("cvdCompEqType", 0), "LC-12");
    Type(C<TCurvyEdit>("cvdCompEqFreq", 0), "200");
    Settle(w);
    // The page button is pressed only if it is found, and its click handler is then called
    // directly, so the compressor page is shown either way.
    if (auto* page = w.findChild<QWidget*>("rzbMenuComp")) Press(page);
    w.rzbMenuInAClick(w.Find<TRzBmpButton>("rzbMenuComp"));
    Settle(w);
    EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(dir) + "/dynamics_comp.png"));
}

}  // namespace

// Every slider of the dynamics pages stands upright; the ratio and knee are
// arrows beside their value box, which shows the value.
TEST_F(DynamicsPages, SlidersAreVerticalAndUpDownsAreArrowsBesideTheirBox) {
    // Clicking this button is what creates the three parameter pages searched below.
    w.Find<TRzBmpButton>("rzbMenuComp")->click();  // makes the three pages
    int sliders = 0;
    for (const char* page : {"rzgParamComp", "rzgParamGate", "rzgParamLimit"})
        for (auto* s : w.Find<QWidget>(page)->findChildren<TAdvTrackBar*>()) {
            EXPECT_EQ(s->orientation(), Qt::Vertical) << s->objectName().toStdString();
            EXPECT_GT(s->height(), 2 * s->width()) << s->objectName().toStdString();
            ++sliders;
        }
    // Per-page slider counts: 4 channels × 5 on the compressor, 4 × 4 on the gate, 8 × 3 on the
    // limiter, 60 in total.
    EXPECT_EQ(sliders, 4 * 5 + 4 * 4 + 8 * 3);

    auto* ud = C<TUpDown>("udCompRatio", 1);
    auto* box = C<TCurvyEdit>("cvdCompRatio", 1);
    ASSERT_TRUE(ud && box);
    EXPECT_LE(ud->width(), 20);
    EXPECT_EQ(box->text(), "1:1.0");
    // Three pixels from the top at mid-width is the up arrow. Each press/release pair is one step,
    // and two steps take ratio 1:1.0 to 1:1.3 (model 2).
    const QPointF up(ud->width() / 2.0, 3);
    for (int k = 0; k < 2; ++k) {
        QMouseEvent press(QEvent::MouseButtonPress, up, ud->mapToGlobal(up), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ud, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, up, ud->mapToGlobal(up), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ud, &release);
    }
    EXPECT_EQ(box->text(), "1:1.3");
    EXPECT_EQ(w.unitControl->GetCompParam(1).ratio, 2);
    EXPECT_EQ(medium.Sent(0x30).size(), 2u);  // one packet per click
}

}  // namespace f_main_dynamics_test
