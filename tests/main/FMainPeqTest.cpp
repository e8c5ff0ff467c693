// PEQ band editing, crossover editing, plot dragging, EQ reset and bypass,
// driven through the real controls of a main window with a recording link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "LColor.h"
#include "LColours.h"
#include "LControlBuilder.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPeqChildren.h"
#include "LPlot.h"
#include "LUnitPackets.h"
#include "LVclControls.h"
#include "LookSupport.h"
#include "MainTestLinks.h"
#include "MyPEQType10.h"
#include "TestPump.h"

namespace f_main_peq_test {

using namespace testsupport;

using maintest::RecordingMedium;
using Kind = RecordingMedium::Kind;

namespace {

BSTM Frame(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}

BSTM PeqFrame(int ch, int band, int gain, int freq, int q, int type, bool bypass = false) {
    PEQ_PARAM p;
    p.gain = static_cast<std::uint16_t>(gain);
    p.freq = static_cast<std::uint16_t>(freq);
    p.q = static_cast<std::uint8_t>(q);
    p.type = static_cast<std::uint8_t>(type);
    return Frame(
        CM_MCS_PEQ(1, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(band), p, bypass));
}

void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
}

void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->setText(text);
    Key(box, Qt::Key_Return);
}

void Mouse(QWidget* target, QEvent::Type type, int x, int y,
           Qt::MouseButton button = Qt::LeftButton) {
    const QPointF p(x, y);
    QMouseEvent e(type, p, target->mapToGlobal(p), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

class Peq : public ::testing::Test {
  protected:
    void SetUp() override {
        w.show();
        Pump(5ms);
        net.Attach(w, Kind::Net);
    }
    template <class T>
    T* C(const char* base, int ch) {
        auto* c = w.Control<T>(base, ch);
        EXPECT_NE(c, nullptr) << base << ch;
        return c;
    }
    TMyPEQType10* Editor(int ch) { return C<TMyPEQType10>("peqPeq", ch); }
    std::vector<BSTM> Sent() { return net.Frames(); }
    // The window hands a slider's value to the band editor, redraws a moved
    // cut-off and a dragged band at ticks of its own; a loaded machine gives
    // them late. Ends as soon as none is left to come.
    void AwaitTicks() {
        EXPECT_TRUE(PumpUntil([&] {
            return !w.tmEqCurve.isActive() && !w.tmHpLpCurve.isActive() &&
                   !w.tmMouseEqCurve.isActive();
        })) << "a tick of the window did not come";
    }

    RecordingMedium net;  // outlives the window and its link
    TfmMain w;
};

}  // namespace

TEST_F(Peq, BandButtonSelectsTheBandShowsItAndFocusesTheNudgeBox) {
    auto* peq = Editor(5);
    peq->SetEqParamValue(2, 1000, 16, -3.4, 0, false);  // Out2 band 3, loading-free but sent
    const auto before = Sent().size();
    C<TRzBmpButton>("rzbEq3", 5)->click();
    EXPECT_EQ(peq->GetNowIndex(), 2);
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq3", 5)->Down());
    EXPECT_FALSE(C<TRzBmpButton>("rzbEq1", 5)->Down());
    EXPECT_EQ(C<TAdvTrackBar>("isEqFreq", 5)->Position(), 170);
    EXPECT_EQ(C<TCurvyEdit>("cvdEqFreq", 5)->text(), "1.00KHz");
    EXPECT_EQ(C<TAdvTrackBar>("isEqGain", 5)->Position(), 86);
    EXPECT_EQ(C<TCurvyEdit>("cvdEqGain", 5)->text(), "-3.4dB");
    EXPECT_EQ(C<TCurvyEdit>("cvdEqBw", 5)->text(), "1.00");
    EXPECT_EQ(w.focusWidget(), C<TCurvyEdit>("cvdEqParam", 5));
    EXPECT_EQ(Sent().size(), before);  // selecting sends nothing
    // Clicking the pressed button keeps it pressed.
    C<TRzBmpButton>("rzbEq3", 5)->click();
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq3", 5)->Down());
}

TEST_F(Peq, TypedGainInTheEditorStoresAndSendsExactlyOnePeqPacket) {
    auto* peq = Editor(0);
    Type(peq->GainEdit(1), "3");
    EXPECT_EQ(Sent(), std::vector<BSTM>{PeqFrame(0, 1, 150, 48, 35, 0)});
    EXPECT_EQ(w.unitControl->GetPeqBand(0, 1).gain, 150);
    EXPECT_EQ(peq->GetNowIndex(), 1);
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq2", 0)->Down());
    EXPECT_EQ(C<TCurvyEdit>("cvdEqGain", 0)->text(), "+3.0dB");
}

TEST_F(Peq, TypeChangeAppliesTheQRules) {
    auto* peq = Editor(4);
    auto* list = peq->TypeList(0);
    list->setFocus();
    // Peak -> Low Shelf: Q becomes 0.71, the band sent once with it (the
    // handler's nested pass sends, the outer one finds nothing moved).
    Key(list, Qt::Key_Down);
    EXPECT_EQ(peq->GetTypeValue(0), 1);
    EXPECT_DOUBLE_EQ(peq->GetQValue(0), 0.71);
    EXPECT_EQ(Sent(), (std::vector<BSTM>{PeqFrame(4, 0, 120, 31, 10, 1)}));
    EXPECT_EQ(w.unitControl->GetPeqBand(4, 0).q, 10);

    Key(list, Qt::Key_Down);  // Low Shelf -> High Shelf: also group B, Q already 0.71
    EXPECT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent().back(), PeqFrame(4, 0, 120, 31, 10, 2));
    // The Q slider of a group-B band stops at 3.0.
    C<TAdvTrackBar>("isEqBw", 4)->SetPosition(60);
    EXPECT_EQ(C<TAdvTrackBar>("isEqBw", 4)->Position(), 35);
    EXPECT_EQ(C<TCurvyEdit>("cvdEqBw", 4)->text(), "3.00");
    PumpUntil([&] { return Sent().back() == PeqFrame(4, 0, 120, 31, 35, 2); });
    EXPECT_EQ(Sent().back(), PeqFrame(4, 0, 120, 31, 35, 2));

    Key(list, Qt::Key_Up);
    Key(list, Qt::Key_Up);  // back to Peak: the default band's Q 3.0 (index 35)
    EXPECT_EQ(peq->GetTypeValue(0), 0);
    EXPECT_EQ(Sent().back(), PeqFrame(4, 0, 120, 31, 35, 0));
}

TEST_F(Peq, SlidersHandTheirLatestValueToTheEditorAtTheTick) {
    auto* peq = Editor(1);
    C<TRzBmpButton>("rzbEq4", 1)->click();
    auto* freq = C<TAdvTrackBar>("isEqFreq", 1);
    auto* gain = C<TAdvTrackBar>("isEqGain", 1);
    freq->SetPosition(169);
    EXPECT_EQ(C<TCurvyEdit>("cvdEqFreq", 1)->text(), "977.2Hz");
    gain->SetPosition(240);
    EXPECT_EQ(C<TCurvyEdit>("cvdEqGain", 1)->text(), "+12.0dB");
    EXPECT_TRUE(Sent().empty());  // nothing before the tick
    EXPECT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
    Pump(15ms);
    // Only the gain reached the editor; the frequency slider returns to the band.
    EXPECT_EQ(Sent(), std::vector<BSTM>{PeqFrame(1, 3, 240, 131, 35, 0)});
    EXPECT_EQ(freq->Position(), 131);
    EXPECT_DOUBLE_EQ(peq->GetGainValue(3), 12.0);
}

TEST_F(Peq, NudgeKeysStepTheSelectedBand) {
    C<TRzBmpButton>("rzbEq2", 6)->click();  // Out3 band 2: index 63, Q 35, gain 120
    auto* nudge = C<TCurvyEdit>("cvdEqParam", 6);
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        BSTM expected;
    };
    const Step steps[] = {{Qt::Key_Up, Qt::NoModifier, PeqFrame(6, 1, 121, 63, 35, 0)},
                          {Qt::Key_Up, Qt::ShiftModifier, PeqFrame(6, 1, 122, 63, 35, 0)},
                          {Qt::Key_Down, Qt::NoModifier, PeqFrame(6, 1, 121, 63, 35, 0)},
                          {Qt::Key_Right, Qt::NoModifier, PeqFrame(6, 1, 121, 64, 35, 0)},
                          {Qt::Key_Left, Qt::NoModifier, PeqFrame(6, 1, 121, 63, 35, 0)},
                          {Qt::Key_Plus, Qt::KeypadModifier, PeqFrame(6, 1, 121, 63, 36, 0)},
                          {Qt::Key_Minus, Qt::NoModifier, PeqFrame(6, 1, 121, 63, 35, 0)},
                          {Qt::Key_Equal, Qt::NoModifier, PeqFrame(6, 1, 121, 63, 36, 0)}};
    for (const Step& s : steps) {
        Key(nudge, s.key, s.mods);
        // Each step differs from the one before, so the last frame shows it.
        PumpUntil([&] {
            const auto sent = Sent();
            return !sent.empty() && sent.back() == s.expected;
        });
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().back(), s.expected) << s.key;
    }
    // At the end of a range nothing moves and nothing more is sent.
    C<TAdvTrackBar>("isEqGain", 6)->SetPosition(240);
    EXPECT_TRUE(PumpUntil([&] { return Sent().back() == PeqFrame(6, 1, 240, 63, 36, 0); }));
    const auto count = Sent().size();
    Key(nudge, Qt::Key_Up);
    Key(nudge, Qt::Key_Shift);
    Key(nudge, Qt::Key_A);
    Pump(15ms);
    EXPECT_EQ(Sent().size(), count);
}

TEST_F(Peq, BypassedBandIsSentWithItsRealValues) {
    auto* peq = Editor(2);
    peq->SetNowIndex(3);
    peq->BypassButton(3)->click();
    EXPECT_EQ(Sent(), std::vector<BSTM>{PeqFrame(2, 3, 120, 131, 35, 0, true)});
    EXPECT_TRUE(w.unitControl->GetPeqBandBypass(2, 3));
}

TEST_F(Peq, LinkedChannelsFollowInTheModelOnly) {
    w.loading = true;
    w.unitControl->SetLinkMask(4, 0x3);  // Out1 and Out2
    w.unitControl->SetLinkMask(5, 0x3);
    w.loading = false;
    auto* member = Editor(5);  // its page made before the edit
    Type(Editor(4)->GainEdit(2), "-6");
    EXPECT_EQ(Sent(), std::vector<BSTM>{PeqFrame(4, 2, 60, 95, 35, 0)});
    EXPECT_EQ(w.unitControl->GetPeqBand(5, 2).gain, 60);
    EXPECT_DOUBLE_EQ(member->GetGainValue(2), 0.0);  // its editor keeps the old row
}

TEST_F(Peq, NothingIsSentWhileLoadingOrDragging) {
    w.loading = true;
    Editor(0)->SetGainValue(0, 5);
    C<TAdvTrackBar>("isEqGain", 0)->SetPosition(200);
    C<TAdvTrackBar>("isLowCutFreq", 4)->SetPosition(100);
    AwaitTicks();
    w.loading = false;
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(w.unitControl->GetPeqBand(0, 0).gain, 120);
    EXPECT_EQ(w.unitControl->GetFirParam(4).hpFreq, 0);

    w.peqDragBand = 3;
    Type(Editor(0)->GainEdit(0), "4");
    w.peqDragBand = -1;
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Peq, CrossoverSliderSlopeAndBypass) {
    // The default settings hold both filters bypassed (slope code 0).
    auto* bypass = C<TRzBmpButton>("rzbLowCutBypass", 6);
    ASSERT_TRUE(bypass->Down());
    bypass->click();
    EXPECT_EQ(Sent(), std::vector<BSTM>{Frame(CM_MCS_HIGH_PASS(1, 6, 0, 20))});
    C<TRzBmpButton>("rzbHighCutBypass", 6)->click();
    auto* hp = C<TAdvTrackBar>("isLowCutFreq", 6);
    hp->SetPosition(170);
    EXPECT_EQ(C<TCurvyEdit>("cvdLowCutFreq", 6)->text(), "1.00KHz");
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 6, 170, 20)));
    hp->SetPosition(0);
    EXPECT_EQ(C<TCurvyEdit>("cvdLowCutFreq", 6)->text(), "19.7Hz");
    auto sent = Sent();
    // A queued packet of the same command is replaced by the newer one.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2],
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x05, 0x32, 0x06, 0x00, 0x00, 0x14, 0x10, 0x03, 0x25}));
    auto* lp = C<TAdvTrackBar>("isHighCutFreq", 6);
    lp->SetPosition(0);
    EXPECT_EQ(C<TCurvyEdit>("cvdHighCutFreq", 6)->text(), " 19.7Hz");
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_LOW_PASS(1, 6, 0, 20)));

    auto* slope = C<TRzComboBox>("rzcLowCutSlop", 6);
    slope->setCurrentIndex(0);
    emit slope->activated(0);
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 6, 0, 1)));
    bypass->click();
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 6, 0, 0)));
    hp->SetPosition(30);  // bypassed: the new index with slope 0
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 6, 30, 0)));
    // Clicked before the slider's curve is drawn (as on a busy machine): the
    // click's curve stands, not the slider's, which still has slope 0.
    ASSERT_TRUE(w.tmHpLpCurve.isActive());
    bypass->click();
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 6, 30, 1)));
    EXPECT_EQ(w.unitControl->GetFirParam(6).hpSlope, 1);
    EXPECT_EQ(w.unitControl->GetFirParam(6).hpFreq, 30);
    EXPECT_FALSE(w.tmHpLpCurve.isActive());
    // The crossover's section follows the cut-off.
    // Point i of the curve grid is 10^(i log10(48000) / 4096) Hz: 20 Hz at 1138.
    const auto& hpCurve = w.plots[6]->sections[ostrel::kHighPassSection].resp;
    PumpUntil([&] { return hpCurve[1138] < -3.0 && hpCurve[2624] > -0.5; });
    EXPECT_LT(hpCurve[1138], -3.0);
    EXPECT_GT(hpCurve[2624], -0.5);

    // Inputs have no crossover: their hidden copies never act.
    const auto count = Sent().size();
    C<TAdvTrackBar>("isLowCutFreq", 0)->SetPosition(100);
    EXPECT_EQ(Sent().size(), count);
}

TEST_F(Peq, CrossoverEditOfALinkedOutputWritesTheGroup) {
    w.loading = true;
    w.unitControl->SetLinkMask(8, 0x30);  // Out5 and Out6
    w.unitControl->SetLinkMask(9, 0x30);
    w.loading = false;
    auto* memberSlider = C<TAdvTrackBar>("isHighCutFreq", 9);  // its page made before the edit
    C<TRzBmpButton>("rzbHighCutBypass", 8)->click();
    EXPECT_EQ(w.unitControl->GetFirParam(9).lpSlope, 20);
    C<TAdvTrackBar>("isHighCutFreq", 8)->SetPosition(200);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], Frame(CM_MCS_LOW_PASS(1, 8, 200, 20)));
    EXPECT_EQ(w.unitControl->GetFirParam(9).lpFreq, 200);
    EXPECT_EQ(memberSlider->Position(), 300);
}

namespace {
// Pointer position of a marker's x and a gain on a channel plot, in the
// control's coordinates.
QPoint PlotPoint(ostrel::LMyFFTDrawHpLp6dB* p, int markerX, double db) {
    const int y = p->PlotOrigin().y() +
                  static_cast<int>((p->YMax() - db) / (p->YMax() - p->YMin()) * p->GetPlotHeight());
    return {markerX + p->PlotOrigin().x(), y};
}

// Where the plot shows band `band`'s marker, found in its pixels: the centre
// of the points whose 3 x 3 neighbourhood is near the band's colour (the
// solid dot; curves and grid are thinner and the curve crossing the dot only
// tints it). (-1, -1) when not drawn.
QPoint DrawnMarker(ostrel::LMyFFTDrawHpLp6dB* plot, int band) {
    const QImage img = plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor c = ToQColor(ostrel::bandColours[static_cast<std::size_t>(band)]);
    auto near = [&](QRgb p) {
        return std::abs(qRed(p) - c.red()) + std::abs(qGreen(p) - c.green()) +
                   std::abs(qBlue(p) - c.blue()) <
               80;
    };
    long sx = 0, sy = 0, n = 0;
    for (int y = 1; y < img.height() - 1; ++y)
        for (int x = 1; x < img.width() - 1; ++x) {
            bool solid = true;
            for (int dy = -1; dy <= 1 && solid; ++dy)
                for (int dx = -1; dx <= 1 && solid; ++dx) solid = near(img.pixel(x + dx, y + dy));
            if (solid) sx += x, sy += y, ++n;
        }
    if (n == 0) return {-1, -1};
    return {static_cast<int>(sx / n), static_cast<int>(sy / n)};
}
}  // namespace

// The user aims at the dot on the screen: a press on it grabs the band, and
// while dragging the dot stays under the pointer.
TEST_F(Peq, APressOnTheDrawnMarkerGrabsItAndTheMarkerFollowsThePointer) {
    w.Find<TRzBmpButton>("rzbMenuInB")->click();
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 1);
    // The curves are redrawn by a deferred timer: wait for the dot, not a fixed time.
    PumpUntil([&] { return DrawnMarker(plot, 3).x() > 0; });
    const QPoint dot = DrawnMarker(plot, 3);
    ASSERT_GT(dot.x(), 0);
    // A press 10 pixels left of the dot is no hit (the tolerance is 4).
    Mouse(plot, QEvent::MouseButtonPress, dot.x() - 10, dot.y());
    EXPECT_EQ(w.peqDragBand, -1);
    Mouse(plot, QEvent::MouseButtonRelease, dot.x() - 10, dot.y());
    Mouse(plot, QEvent::MouseButtonPress, dot.x(), dot.y());
    ASSERT_EQ(w.peqDragBand, 3);
    const QPoint to(dot.x() + 120, dot.y() - 50);
    Mouse(plot, QEvent::MouseMove, to.x(), to.y());
    const auto near = [](QPoint a, QPoint b) {
        return std::abs(a.x() - b.x()) <= 3 && std::abs(a.y() - b.y()) <= 3;
    };
    PumpUntil([&] { return near(DrawnMarker(plot, 3), to); });
    const QPoint moved = DrawnMarker(plot, 3);
    // The band snaps to a 1/30-octave grid and 0.1 dB steps: within 3 pixels.
    EXPECT_LE(std::abs(moved.x() - to.x()), 3) << moved.x() << " " << to.x();
    EXPECT_LE(std::abs(moved.y() - to.y()), 3) << moved.y() << " " << to.y();
    Mouse(plot, QEvent::MouseButtonRelease, to.x(), to.y());

    // The high-pass block of an output likewise.
    auto* out = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 6);
    C<TRzBmpButton>("rzbLowCutBypass", 6)->click();
    C<TAdvTrackBar>("isLowCutFreq", 6)->SetPosition(100);
    AwaitTicks();
    const QPoint hp = out->PlotOrigin() + out->GetBlockPos(31);
    Mouse(out, QEvent::MouseButtonPress, hp.x() - 8, hp.y());
    EXPECT_EQ(w.peqDragBand, -1);
    Mouse(out, QEvent::MouseButtonRelease, hp.x() - 8, hp.y());
    Mouse(out, QEvent::MouseButtonPress, hp.x(), hp.y());
    EXPECT_EQ(w.peqDragBand, 31);
    Mouse(out, QEvent::MouseMove, hp.x() + 90, hp.y());
    PumpUntil([&] {
        return std::abs(out->PlotOrigin().x() + out->GetBlockPos(31).x() - (hp.x() + 90)) <= 3;
    });
    const QPoint hpMoved = out->PlotOrigin() + out->GetBlockPos(31);
    EXPECT_LE(std::abs(hpMoved.x() - (hp.x() + 90)), 3) << hpMoved.x();
    Mouse(out, QEvent::MouseButtonRelease, hp.x() + 90, hp.y());
}

TEST_F(Peq, DraggingABandMovesItAndSendsEveryPosition) {
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 4);
    auto* peq = Editor(4);
    C<TRzBmpButton>("rzbEq1", 4)->click();
    ASSERT_GT(plot->GetPlotWidth(), 100);
    const QPoint marker = plot->GetBlockPos(2);  // band 3 at 0 dB
    ASSERT_GT(marker.x(), 0);
    const QPoint at = PlotPoint(plot, marker.x(), 0.5);

    // Hovering: the cross over a marker, the arrow elsewhere.
    Mouse(plot, QEvent::MouseMove, at.x(), at.y(), Qt::NoButton);
    EXPECT_EQ(plot->cursor().shape(), Qt::CrossCursor);
    Mouse(plot, QEvent::MouseMove, at.x() + 40, at.y() + 60, Qt::NoButton);
    EXPECT_EQ(plot->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(Sent().empty());

    // A right press neither selects nor drags.
    Mouse(plot, QEvent::MouseButtonPress, at.x(), at.y(), Qt::RightButton);
    EXPECT_EQ(w.peqDragBand, -1);
    EXPECT_EQ(peq->GetNowIndex(), 0);

    Mouse(plot, QEvent::MouseButtonPress, at.x(), at.y());
    EXPECT_EQ(w.peqDragBand, 2);
    EXPECT_EQ(peq->GetNowIndex(), 2);
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq3", 4)->Down());

    // To the top: +12.0 dB; every move stores and sends the band.
    Mouse(plot, QEvent::MouseMove, at.x(), 2);
    EXPECT_EQ(w.unitControl->GetPeqBand(4, 2).gain, 240);
    EXPECT_EQ(Sent().back(), PeqFrame(4, 2, 240, 95, 35, 0));
    // To the far left and far right: the ends of the grid.
    Mouse(plot, QEvent::MouseMove, 0, 2);
    EXPECT_EQ(Sent().back(), PeqFrame(4, 2, 240, 0, 35, 0));
    Mouse(plot, QEvent::MouseMove, plot->width() - 1, 2);
    EXPECT_EQ(Sent().back(), PeqFrame(4, 2, 240, 300, 35, 0));
    // The band's boxes follow at the window's next turn, however late a
    // loaded machine gives it.
    PumpUntil([&] {
        return C<TCurvyEdit>("cvdEqFreq", 4)->text() == "20.16KHz" &&
               C<TCurvyEdit>("cvdEqGain", 4)->text() == "+12.0dB";
    });
    EXPECT_EQ(C<TCurvyEdit>("cvdEqFreq", 4)->text(), "20.16KHz");
    EXPECT_EQ(C<TCurvyEdit>("cvdEqGain", 4)->text(), "+12.0dB");
    EXPECT_DOUBLE_EQ(peq->GetGainValue(2), 12.0);
    Mouse(plot, QEvent::MouseButtonRelease, plot->width() - 1, 2);
    EXPECT_EQ(w.peqDragBand, -1);
    // After the drag, moves only hover.
    const auto count = Sent().size();
    Mouse(plot, QEvent::MouseMove, at.x(), at.y());
    EXPECT_EQ(Sent().size(), count);
}

TEST_F(Peq, TheVerticalHitWindowFollowsTheBandsGain) {
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 0);
    auto* peq = Editor(0);
    struct Case {
        double bandDb, pointerDb;
        bool hit;
    };
    for (const Case c :
         {Case{6, 5.5, true}, Case{6, 6.9, true}, Case{6, 3.5, false}, Case{6, 7.5, false},
          Case{-6, -6.5, true}, Case{-6, -4.5, true}, Case{-6, -7.5, false}, Case{0, 0.5, true},
          Case{0, -1.5, true}, Case{0, 1.5, false}}) {
        peq->SetNowIndex(4);
        Type(peq->GainEdit(4), QString::number(c.bandDb));
        AwaitTicks();
        const QPoint at = PlotPoint(plot, plot->GetBlockPos(4).x(), c.pointerDb);
        Mouse(plot, QEvent::MouseButtonPress, at.x(), at.y());
        EXPECT_EQ(w.peqDragBand == 4, c.hit) << c.bandDb << " " << c.pointerDb;
        Mouse(plot, QEvent::MouseButtonRelease, at.x(), at.y());
    }
}

TEST_F(Peq, DraggingTheHighPassBlockMovesTheCutOff) {
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 7);
    C<TRzBmpButton>("rzbLowCutBypass", 7)->click();
    C<TAdvTrackBar>("isLowCutFreq", 7)->SetPosition(100);
    AwaitTicks();
    const QPoint block = plot->GetBlockPos(31);
    ASSERT_GT(block.x(), 0);
    const QPoint at = PlotPoint(plot, block.x(), 0);
    Mouse(plot, QEvent::MouseButtonPress, at.x(), at.y());
    ASSERT_EQ(w.peqDragBand, 31);
    // Each step of the drag is handed to the link once (the link would fold
    // a second send of one target into the first, so the packets are seen
    // where the window hands them over); a move that stays on the step sends
    // nothing.
    std::vector<BSTM> handed;
    w.sendTap = [&handed](const LCmd& packet) {
        handed.push_back(Frame(packet));
        return true;
    };
    Mouse(plot, QEvent::MouseMove, 0, at.y());
    EXPECT_EQ(C<TAdvTrackBar>("isLowCutFreq", 7)->Position(), 0);
    EXPECT_EQ(C<TCurvyEdit>("cvdLowCutFreq", 7)->text(), "19.7Hz");
    EXPECT_EQ(w.unitControl->GetFirParam(7).hpFreq, 0);
    EXPECT_EQ(handed, (std::vector<BSTM>{Frame(CM_MCS_HIGH_PASS(1, 7, 0, 20))}));
    Mouse(plot, QEvent::MouseMove, 0, at.y());
    EXPECT_EQ(handed.size(), 1u);
    Mouse(plot, QEvent::MouseMove, at.x(), at.y());
    const int back = C<TAdvTrackBar>("isLowCutFreq", 7)->Position();
    EXPECT_GT(back, 0);
    EXPECT_EQ(handed, (std::vector<BSTM>{Frame(CM_MCS_HIGH_PASS(1, 7, 0, 20)),
                                         Frame(CM_MCS_HIGH_PASS(1, 7, back, 20))}));
    Mouse(plot, QEvent::MouseMove, 0, at.y());
    w.sendTap = nullptr;
    EXPECT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed.back(), Frame(CM_MCS_HIGH_PASS(1, 7, 0, 20)));
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 7, 0, 20)));
    auto* box = C<TCurvyEdit>("cvdLowCutFreq", 7);
    EXPECT_EQ(box->palette().color(QPalette::Text), ostrel::build::HighlightTextColour());
    EXPECT_GE(looktest::TextContrast(box), 4.5);
    Mouse(plot, QEvent::MouseButtonRelease, 0, at.y());
    EXPECT_EQ(box->palette().color(QPalette::Text), ostrel::build::ValueTextColour());
    EXPECT_GE(looktest::TextContrast(box), 4.5);  // not black on the dark box
}

TEST_F(Peq, EqBypassTogglesTheGroupAndSendsOnePacket) {
    auto* button = C<TRzBmpButton>("vrbEqBypass", 1);
    button->click();
    EXPECT_EQ(w.unitControl->GetEqBypassMask(1) & 0x2, 0x2);
    EXPECT_EQ(Sent(), std::vector<BSTM>{Frame(CM_MCS_CMD(1, 0x3C, 1, 1))});
    button->click();
    EXPECT_EQ(w.unitControl->GetEqBypassMask(1), 0);
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_CMD(1, 0x3C, 1, 0)));

    w.loading = true;
    w.unitControl->SetLinkMask(6, 0x0C);  // Out3 and Out4
    w.unitControl->SetLinkMask(7, 0x0C);
    w.loading = false;
    C<TRzBmpButton>("vrbEqBypass", 7)->click();
    EXPECT_EQ(w.unitControl->GetEqBypassMask(6), 0x0C);
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_CMD(1, 0x3C, 7, 1)));
}

TEST_F(Peq, EqResetRestoresTheDefaultBandsAfterConfirmation) {
    auto* peq = Editor(4);
    Type(peq->GainEdit(3), "5");
    peq->SetNowIndex(5);
    peq->BypassButton(5)->click();
    const auto before = Sent().size();

    w.confirmPeqReset = [](int) { return false; };
    C<TRzBmpButton>("vrbEqReset", 4)->click();
    EXPECT_EQ(Sent().size(), before);
    EXPECT_EQ(w.unitControl->GetPeqBand(4, 3).gain, 170);

    int asked = -1;
    w.confirmPeqReset = [&](int c) {
        asked = c;
        return true;
    };
    C<TRzBmpButton>("vrbEqReset", 4)->click();
    EXPECT_EQ(asked, 4);
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(w.unitControl->GetPeqBand(4, b), LUnitControl::GetDefaultPeqBand(4, b)) << b;
        EXPECT_FALSE(w.unitControl->GetPeqBandBypass(4, b)) << b;
        EXPECT_DOUBLE_EQ(peq->GetGainValue(b), 0.0);
    }
    EXPECT_EQ(peq->GetNowIndex(), 0);
    EXPECT_TRUE(C<TRzBmpButton>("rzbEq1", 4)->Down());
    // Every band went out urgent as well, band 9 first.
    const auto sent = Sent();
    std::vector<BSTM> urgent;
    for (int b = 8; b >= 0; --b) {
        const auto d = LUnitControl::GetDefaultPeqBand(4, b);
        urgent.push_back(PeqFrame(4, b, d.gain, d.freq, d.q, d.type));
    }
    std::size_t next = 0;
    for (const BSTM& f : sent)
        if (next < urgent.size() && f == urgent[next]) ++next;
    EXPECT_EQ(next, urgent.size());
}

TEST_F(Peq, ShowAllEqSwitchesTheParameterBoxesOfOnePlot) {
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 9);
    auto* other = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 10);
    const QImage off = plot->Snapshot(), otherOff = other->Snapshot();
    auto* button = C<TRzBmpButton>("vrbEqShowAll", 9);
    button->click();
    EXPECT_TRUE(button->Down());
    EXPECT_NE(plot->Snapshot(), off);  // a box beside every marker
    EXPECT_EQ(other->Snapshot(), otherOff);
    button->click();
    EXPECT_EQ(plot->Snapshot(), off);
    EXPECT_TRUE(Sent().empty());
}

// What the screen shows of a widget: the window's pixels as last flushed,
// not a fresh rendering, so a missing repaint shows.
QImage OnScreen(QWidget* widget) {
    Pump(30ms);
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage();
}

// A row that was selected and left, the selected row, a bypassed band and
// every band number all read on their grounds; selected and not stay apart.
TEST_F(Peq, EveryTextOfTheBandEditorReads) {
    w.Find<TRzBmpButton>("rzbMenuOut1")->click();
    auto* peq = Editor(4);
    peq->BypassButton(1)->click();  // band 2 bypassed
    C<TRzBmpButton>("rzbEq3", 4)->click();
    C<TRzBmpButton>("rzbEq5", 4)->click();  // bands 2 and 3 are left
    AwaitTicks();
    for (int r = 0; r < 9; ++r) {
        for (QWidget* box :
             {static_cast<QWidget*>(peq->FreqEdit(r)), static_cast<QWidget*>(peq->QEdit(r)),
              static_cast<QWidget*>(peq->GainEdit(r))})
            EXPECT_GE(looktest::TextContrast(box), 4.5) << "row " << r;
        EXPECT_GE(looktest::TextContrast(peq->BypassButton(r)), 4.5) << "row " << r;
        EXPECT_GE(looktest::TextContrast(peq->RowLabel(r), 0), 3.0) << "band " << r + 1;
    }
    // Band 2's bypass face differs from the others, and the selected row's
    // text from the rows left.
    EXPECT_NE(peq->BypassButton(1)->grab().toImage(), peq->BypassButton(0)->grab().toImage());
    EXPECT_NE(peq->GainEdit(4)->palette().color(QPalette::Text),
              peq->GainEdit(2)->palette().color(QPalette::Text));
    EXPECT_EQ(peq->GainEdit(2)->palette().color(QPalette::Text),
              peq->GainEdit(0)->palette().color(QPalette::Text));
}

TEST_F(Peq, ShowAllEqRepaintsThePlotOnTheToggle) {
    w.Find<TRzBmpButton>("rzbMenuOut2")->click();
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 5);
    const QImage off = OnScreen(plot);
    ASSERT_FALSE(off.isNull());
    auto* button = C<TRzBmpButton>("vrbEqShowAll", 5);
    button->click();
    EXPECT_NE(OnScreen(plot), off);  // the boxes of all bands show at once
    button->click();
    EXPECT_EQ(OnScreen(plot), off);  // and go at once
}

TEST_F(Peq, TypedBandAndCutOffValuesReachTheSlidersAndTheDevice) {
    C<TRzBmpButton>("rzbEq2", 1)->click();  // InB band 2
    auto* gainBox = w.Find<TCurvyEdit>("cvdEqGainInB");
    ASSERT_NE(gainBox, nullptr);
    Type(gainBox, "-3.45dB");
    EXPECT_EQ(gainBox->text(), "-3.4dB");
    EXPECT_EQ(C<TAdvTrackBar>("isEqGain", 1)->Position(), 86);
    EXPECT_TRUE(PumpUntil([&] { return !Sent().empty(); }));
    EXPECT_EQ(Sent(), std::vector<BSTM>{PeqFrame(1, 1, 86, 48, 35, 0)});
    // Leaving the box afterwards finds the value unchanged.
    C<TCurvyEdit>("cvdEqFreq", 1)->setFocus();
    Pump(15ms);
    EXPECT_EQ(Sent().size(), 1u);
    // A refused text is restored with the caret at its end.
    Type(gainBox, "--3");
    EXPECT_EQ(gainBox->text(), "-3.4dB");
    EXPECT_EQ(gainBox->cursorPosition(), gainBox->text().size());

    // Q 5 on a Low Shelf band: the slider brings it back to 3.0.
    auto* peq = Editor(4);
    peq->TypeList(0)->setFocus();
    Key(peq->TypeList(0), Qt::Key_Down);
    C<TRzBmpButton>("rzbEq1", 4)->click();
    auto* qBox = C<TCurvyEdit>("cvdEqBw", 4);
    Type(qBox, "5");
    EXPECT_EQ(qBox->text(), "3.00");
    EXPECT_EQ(C<TAdvTrackBar>("isEqBw", 4)->Position(), 35);

    // A typed cut-off: the slider's handler stores and sends it.
    C<TRzBmpButton>("rzbLowCutBypass", 9)->click();
    auto* cut = C<TCurvyEdit>("cvdLowCutFreq", 9);
    Type(cut, "1k");
    EXPECT_EQ(cut->text(), "1.00KHz");
    EXPECT_EQ(w.unitControl->GetFirParam(9).hpFreq, 170);
    EXPECT_EQ(Sent().back(), Frame(CM_MCS_HIGH_PASS(1, 9, 170, 20)));
    auto* lowPass = C<TCurvyEdit>("cvdHighCutFreq", 9);
    Type(lowPass, "440");
    EXPECT_EQ(lowPass->text(), "435.3Hz");  // no leading blank after a typed value
    EXPECT_EQ(w.unitControl->GetFirParam(9).lpFreq, 134);
}

// Renders an output page after a band and the high-pass block were dragged.
TEST_F(Peq, RenderedDrag) {
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "set OSTREL_RENDER_DIR to render";
    auto* plot = C<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 4);
    C<TRzBmpButton>("rzbLowCutBypass", 4)->click();
    C<TRzBmpButton>("rzbEq1", 4)->click();
    AwaitTicks();
    const QPoint at = PlotPoint(plot, plot->GetBlockPos(3).x(), 0);
    Mouse(plot, QEvent::MouseButtonPress, at.x(), at.y());
    Mouse(plot, QEvent::MouseMove, at.x() + 60, PlotPoint(plot, 0, 8).y());
    Mouse(plot, QEvent::MouseButtonRelease, at.x() + 60, PlotPoint(plot, 0, 8).y());
    AwaitTicks();
    const QPoint hp = PlotPoint(plot, plot->GetBlockPos(31).x(), 0);
    Mouse(plot, QEvent::MouseButtonPress, hp.x(), hp.y());
    Mouse(plot, QEvent::MouseMove, hp.x() + 80, hp.y());
    AwaitTicks();
    C<QWidget>("rzgFft", 4)->grab().save(QString(dir) + "/peq-drag-plot.png");
    C<QWidget>("rzgParam", 4)->grab().save(QString(dir) + "/peq-drag-params.png");
}

}  // namespace f_main_peq_test
