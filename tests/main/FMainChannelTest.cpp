// Gain, polarity, mute and delay of a real main window, driven as a user
// would: typing into value boxes, moving sliders, clicking buttons, dragging
// a delay marker; checked in the controls, the model and the frames sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "FMain.h"
#include "LChannelEntry.h"
#include "LCmd.h"
#include "LMainLayout.h"
#include "LUnitPackets.h"
#include "LVclControls.h"
#include "MainTestDialogs.h"
#include "MainTestFakes.h"
#include "MainTestLinks.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"
#include "WindowMouse.h"

namespace f_main_channel_test {

namespace {

void Type(TCurvyEdit* box, const char* text) {
    ASSERT_NE(box, nullptr);
    box->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

void Leave(TCurvyEdit* box) {
    ASSERT_NE(box, nullptr);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

void Mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
    const QPointF at(x, y);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

BSTM Frame(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}

struct ChannelEditing : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    void SetUp() override { medium.Attach(w, maintest::RecordingMedium::Kind::Net); }
    template <class T>
    T* C(const char* base, int channel) {
        T* c = w.Control<T>(base, channel);
        EXPECT_NE(c, nullptr) << base << channel;
        return c;
    }
    // Links a group in the model without sending anything.
    void Link(int first, unsigned mask) {
        w.loading = true;
        // The master holds the group; a member's own bit is clear.
        const int side = first < 4 ? 0 : 4;
        for (int k = 0; k < (first < 4 ? 4 : 8); ++k)
            if ((mask >> k) & 1u) w.unitControl->SetLinkMask(side + k, 0);
        w.unitControl->SetLinkMask(first, static_cast<LinkMask>(mask));
        w.loading = false;
    }
    void ExpectGainControls(int ch, int position, const char* text) {
        EXPECT_EQ(C<TAdvTrackBar>("isGain", ch)->Position(), position) << ch;
        EXPECT_EQ(C<TAdvTrackBar>("isGainBackup", ch)->Position(), position) << ch;
        EXPECT_EQ(C<TCurvyEdit>("cvdGain", ch)->text(), text) << ch;
        EXPECT_EQ(C<TCurvyEdit>("cvdGainBackup", ch)->text(), text) << ch;
    }
};

TEST_F(ChannelEditing, TypedGainMovesAllFourControlsAndSendsOnePacket) {
    Type(C<TCurvyEdit>("cvdGainBackup", 5), "3");  // the mirror box of output 2
    ExpectGainControls(5, 30, "+3.0dB");
    EXPECT_EQ(w.unitControl->GetGain(5), 310);
    const auto sent = medium.Sent(0x34);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_GAIN(1, 5, 310)));
    EXPECT_EQ(BSTM(sent[0].begin() + 4, sent[0].begin() + 9), (BSTM{0x04, 0x34, 0x05, 0x36, 0x01}));

    // Leaving the box after the accepted Enter finds the value unchanged.
    Leave(C<TCurvyEdit>("cvdGainBackup", 5));
    EXPECT_EQ(medium.Sent(0x34).size(), 1u);
    EXPECT_EQ(C<TCurvyEdit>("cvdGainBackup", 5)->text(), "+3.0dB");
}

TEST_F(ChannelEditing, LeavingAGainBoxAppliesItsText) {
    auto* box = C<TCurvyEdit>("cvdGain", 0);
    box->selectAll();
    QTest::keyClicks(box, "-25dB");
    Leave(box);
    ExpectGainControls(0, -210, "-25.0dB");
    EXPECT_EQ(w.unitControl->GetGain(0), 70);
    const auto sent = medium.Sent(0x34);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_GAIN(1, 0, 70)));

    // Beyond the limits: the limit.
    Type(box, "13");
    ExpectGainControls(0, 120, "+12.0dB");
    Type(box, "-60.7");
    ExpectGainControls(0, -280, "-60.0dB");
    EXPECT_EQ(w.unitControl->GetGain(0), 0);
}

TEST_F(ChannelEditing, RejectedOrUnchangedGainRestoresAndSendsNothing) {
    auto* box = C<TCurvyEdit>("cvdGain", 2);
    for (const char* text : {"4.", "", "-", "1dB2", "abc", "0", "+0.04"}) {
        Type(box, text);
        EXPECT_EQ(box->text(), "+0.0dB") << text;
        EXPECT_EQ(box->cursorPosition(), box->text().size()) << text;
    }
    EXPECT_TRUE(medium.Sent(0x34).empty());
    EXPECT_EQ(w.unitControl->GetGain(2), 280);
    ExpectGainControls(2, 0, "+0.0dB");
}

TEST_F(ChannelEditing, SliderMoveFollowsItsTwinAndSendsOnce) {
    C<TAdvTrackBar>("isGain", 3)->setValue(-201);  // as a drag does
    ExpectGainControls(3, -201, "-20.5dB");
    EXPECT_EQ(w.unitControl->GetGain(3), 79);
    C<TAdvTrackBar>("isGainBackup", 3)->setValue(120);
    ExpectGainControls(3, 120, "+12.0dB");
    const auto sent = medium.Sent(0x34);
    ASSERT_EQ(sent.size(), 2u);  // one per move
    EXPECT_EQ(sent[0], Frame(CM_MCS_GAIN(1, 3, 79)));
    EXPECT_EQ(sent[1], Frame(CM_MCS_GAIN(1, 3, 400)));
}

TEST_F(ChannelEditing, LinkedChannelsFollowTheGainAndOnlyTheEditedOneIsSent) {
    Link(4, 0x3);  // outputs 1 and 2
    C<TAdvTrackBar>("isGain", 5)->setValue(-100);
    ExpectGainControls(4, -100, "-10.0dB");
    ExpectGainControls(5, -100, "-10.0dB");
    ExpectGainControls(6, 0, "+0.0dB");  // not in the group
    EXPECT_EQ(w.unitControl->GetGain(4), 180);
    EXPECT_EQ(w.unitControl->GetGain(5), 180);
    const auto sent = medium.Sent(0x34);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_GAIN(1, 5, 180)));
    EXPECT_FALSE(w.loading);
}

TEST_F(ChannelEditing, NothingHappensWhileLoading) {
    w.loading = true;
    C<TAdvTrackBar>("isGain", 1)->SetPosition(50);
    C<TAdvTrackBar>("isDelay", 1)->SetPosition(960);
    w.Find<TRzBmpButton>("rzbUnit2")->click();
    w.loading = false;
    EXPECT_EQ(w.unitControl->GetGain(1), 280);
    EXPECT_EQ(C<TAdvTrackBar>("isGainBackup", 1)->Position(), 0);
    EXPECT_EQ(w.unitControl->GetDelay(1), 0);
    EXPECT_EQ(w.unitControl->GetDelayUnit(), 0);
    EXPECT_EQ(C<TCurvyEdit>("cvdDelay", 0)->text(), "0.000ft");  // relabelled all the same
    for (std::uint8_t code : {0x34, 0x38, 0x15})
        EXPECT_TRUE(medium.Sent(code).empty()) << int(code);
}

TEST_F(ChannelEditing, PolarityButtonsTheirTwinAndTheGroup) {
    auto* main = C<TRzBmpButton>("rzbPhase", 1);
    auto* mirror = C<TRzBmpButton>("rzbPhaseBackup", 1);
    main->click();
    EXPECT_TRUE(main->Down());
    EXPECT_TRUE(mirror->Down());
    EXPECT_EQ(main->Caption(), "Inverse");
    EXPECT_EQ(mirror->Caption(), "Inverse");
    EXPECT_TRUE(w.unitControl->GetPolarity(1));
    main->click();
    EXPECT_FALSE(mirror->Down());
    EXPECT_EQ(mirror->Caption(), "Normal");
    auto sent = medium.Sent(0x36);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_POLARITY(1, 1, 1)));
    EXPECT_EQ(sent[1], Frame(CM_MCS_POLARITY(1, 1, 0)));

    Link(0, 0x5);  // inputs A and C
    C<TRzBmpButton>("rzbPhaseBackup", 2)->click();
    for (int ch : {0, 2}) {
        EXPECT_TRUE(C<TRzBmpButton>("rzbPhase", ch)->Down()) << ch;
        EXPECT_TRUE(C<TRzBmpButton>("rzbPhaseBackup", ch)->Down()) << ch;
        EXPECT_EQ(C<TRzBmpButton>("rzbPhase", ch)->Caption(), "Inverse") << ch;
        EXPECT_TRUE(w.unitControl->GetPolarity(ch)) << ch;
    }
    EXPECT_FALSE(C<TRzBmpButton>("rzbPhase", 1)->Down());
    sent = medium.Sent(0x36);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], Frame(CM_MCS_POLARITY(1, 2, 1)));
}

TEST_F(ChannelEditing, MuteButtonsTheirTwinAndTheGroup) {
    auto* mirror = C<TRzBmpButton>("rzbMuteBackup", 6);  // output 3 on the gain page
    mirror->click();
    EXPECT_TRUE(C<TRzBmpButton>("rzbMute", 6)->Down());
    EXPECT_TRUE(w.unitControl->GetMute(6));
    EXPECT_EQ(mirror->Caption(), "Mute");
    auto sent = medium.Sent(0x35);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_MUTE(1, 6, 1)));

    Link(8, 0x30);  // outputs 5 and 6
    C<TRzBmpButton>("rzbMute", 9)->click();
    for (int ch : {8, 9}) {
        EXPECT_TRUE(C<TRzBmpButton>("rzbMute", ch)->Down()) << ch;
        EXPECT_TRUE(C<TRzBmpButton>("rzbMuteBackup", ch)->Down()) << ch;
        EXPECT_TRUE(w.unitControl->GetMute(ch)) << ch;
    }
    EXPECT_EQ(C<TRzBmpButton>("rzbMute", 9)->Caption(), "Mute");
    sent = medium.Sent(0x35);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], Frame(CM_MCS_MUTE(1, 9, 1)));
}

TEST_F(ChannelEditing, MainMuteNamesTheChannelOfThePageShown) {
    Link(0, 0x3);                            // input A masters inputs A and B
    C<TRzBmpButton>("rzbMenu", 1)->click();  // B's page shows A's controls
    ASSERT_EQ(w.currentPage, 1);
    C<TRzBmpButton>("rzbMute", 0)->click();
    auto sent = medium.Sent(0x35);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_MUTE(1, 1, 1)));
    for (int ch : {0, 1}) {
        EXPECT_TRUE(w.unitControl->GetMute(ch)) << ch;
        EXPECT_TRUE(C<TRzBmpButton>("rzbMuteBackup", ch)->Down()) << ch;
    }
}

TEST_F(ChannelEditing, TypedDelayInEachUnit) {
    auto* box = C<TCurvyEdit>("cvdDelay", 0);
    auto* slider = C<TAdvTrackBar>("isDelay", 0);
    auto* marker = C<QWidget>("imDelay", 0);
    auto* line = C<QLabel>("lbDelayLine", 0);
    auto* time = C<QLabel>("lbFftDelayTime", 0);

    Type(box, "10ms");
    EXPECT_EQ(slider->Position(), 960);
    EXPECT_EQ(box->text(), "10.000ms");
    EXPECT_EQ(box->cursorPosition(), box->text().size());
    EXPECT_EQ(time->text(), "10.000ms");
    const int left = ostrel::layout::DelayMarkerLeft(960, 40, line->width(), 65280);
    EXPECT_EQ(marker->x(), left);
    EXPECT_EQ(time->x(), left + marker->width());
    EXPECT_EQ(line->text(), QString((left - 40) / 6, QChar('-')));
    EXPECT_EQ(w.unitControl->GetDelay(0), 960);
    auto sent = medium.Sent(0x38);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_DELAY(1, 0, 960)));

    Leave(box);       // the same value again: nothing more
    Type(box, "5m");  // not a millisecond text
    EXPECT_EQ(box->text(), "10.000ms");
    Type(box, "-5");
    EXPECT_EQ(box->text(), "10.000ms");
    EXPECT_EQ(medium.Sent(0x38).size(), 1u);
    Type(box, "700");
    EXPECT_EQ(box->text(), "680.000ms");
    EXPECT_EQ(w.unitControl->GetDelay(0), 65280);

    w.Find<TRzBmpButton>("rzbUnit1")->click();
    EXPECT_EQ(w.unitControl->GetDelayUnit(), 1);
    EXPECT_EQ(box->text(), "233.580m");
    EXPECT_EQ(C<QLabel>("lbFftDelayTime", 11)->text(), "0.000m");
    ASSERT_EQ(medium.Sent(0x15).size(), 1u);
    EXPECT_EQ(medium.Sent(0x15)[0], Frame(CM_MCS_DELAYUNIT(1, 1)));
    Type(box, "1");
    EXPECT_EQ(slider->Position(), 279);
    EXPECT_EQ(box->text(), "0.998m");

    w.Find<TRzBmpButton>("rzbUnit2")->click();
    Type(box, "1ft");
    EXPECT_EQ(slider->Position(), 85);
    EXPECT_EQ(box->text(), "0.998ft");
    EXPECT_EQ(w.unitControl->GetDelay(0), 85);
}

TEST_F(ChannelEditing, LinkedDelaysMoveTogetherWithOnePacket) {
    Link(0, 0x5);  // inputs A and C
    Type(C<TCurvyEdit>("cvdDelay", 2), "20");
    for (int ch : {0, 2}) {
        EXPECT_EQ(C<TAdvTrackBar>("isDelay", ch)->Position(), 1920) << ch;
        EXPECT_EQ(C<TCurvyEdit>("cvdDelay", ch)->text(), "20.000ms") << ch;
        EXPECT_EQ(C<QLabel>("lbFftDelayTime", ch)->text(), "20.000ms") << ch;
        EXPECT_EQ(w.unitControl->GetDelay(ch), 1920) << ch;
    }
    EXPECT_EQ(C<QWidget>("imDelay", 0)->x(), C<QWidget>("imDelay", 2)->x());
    EXPECT_EQ(C<TAdvTrackBar>("isDelay", 1)->Position(), 0);
    const auto sent = medium.Sent(0x38);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_DELAY(1, 2, 1920)));
}

TEST_F(ChannelEditing, FocusingADelaySliderUndoesItsFirstJump) {
    auto* slider = C<TAdvTrackBar>("isDelay", 4);
    w.isDelayInAEnter();   // as the focus does
    slider->setValue(96);  // the page step of the click
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_TRUE(medium.Sent(0x38).empty());
    w.tmSlider.stop();  // its tick
    slider->setValue(96);
    EXPECT_EQ(w.unitControl->GetDelay(4), 96);
    EXPECT_EQ(medium.Sent(0x38).size(), 1u);
}

TEST_F(ChannelEditing, DraggingTheDelayMarker) {
    auto* line = C<QLabel>("lbDelayLine", 1);
    auto* marker = C<QWidget>("imDelay", 1);
    const int W = line->width(), H = line->height();
    // Hovering over the marker shows the hand; a press beside it starts nothing.
    Mouse(line, QEvent::MouseMove, 15, H / 2, Qt::NoButton);
    EXPECT_EQ(line->cursor().shape(), Qt::PointingHandCursor);
    Mouse(line, QEvent::MouseMove, 35, H / 2, Qt::NoButton);
    EXPECT_EQ(line->cursor().shape(), Qt::ArrowCursor);
    Mouse(line, QEvent::MouseButtonPress, 35, H / 2, Qt::LeftButton);
    EXPECT_EQ(w.delayDragging, 0);

    Mouse(line, QEvent::MouseButtonPress, 15, H / 2, Qt::LeftButton);
    EXPECT_EQ(w.delayDragging, 1);
    Mouse(line, QEvent::MouseMove, W + 100, H / 2, Qt::LeftButton);
    EXPECT_EQ(C<TAdvTrackBar>("isDelay", 1)->Position(), 65280);
    EXPECT_EQ(marker->x(), W - 50);
    EXPECT_EQ(w.unitControl->GetDelay(1), 65280);
    Mouse(line, QEvent::MouseMove, -40, H / 2, Qt::LeftButton);
    EXPECT_EQ(C<TAdvTrackBar>("isDelay", 1)->Position(), 0);
    Mouse(line, QEvent::MouseMove, -80, H / 2, Qt::LeftButton);  // still left: nothing new
    Mouse(line, QEvent::MouseButtonRelease, -80, H / 2, Qt::NoButton);
    EXPECT_EQ(w.delayDragging, 0);
    const auto sent = medium.Sent(0x38);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], Frame(CM_MCS_DELAY(1, 1, 65280)));
    EXPECT_EQ(sent[1], Frame(CM_MCS_DELAY(1, 1, 0)));
}

// ---- The delay lines in the shown window, driven with the mouse ----

struct ShownWindow : ChannelEditing {
    testsupport::WindowMouse mouse{w};
    void SetUp() override {
        ChannelEditing::SetUp();
        w.show();
        ASSERT_TRUE(testsupport::PumpUntil([this] { return w.isVisible(); }));
    }
    void ShowPage(const char* button) {
        w.Find<TRzBmpButton>(button)->click();
        testsupport::Pump(std::chrono::milliseconds(1));
    }
    // The middle of a control as drawn, in the window's coordinates.
    QPoint Middle(const char* base, int ch) {
        QWidget* c = C<QWidget>(base, ch);
        return c->mapTo(&w, c->rect().center());
    }
};

// A press on the drawn marker reaches its line, which drags it: the marker
// ends under the pointer, and each new position goes to the device. The
// output lines start 5 px further right than the input lines; their markers
// must follow the pointer (and take a press) all the same.
TEST_F(ShownWindow, DraggingTheDrawnMarkerOfAnInputAndAnOutput) {
    ShowPage("rzbMenuDelay");
    std::size_t frames = 0;
    const struct {
        int ch, by;
    } drags[] = {{2, 200}, {6, 200}, {0, 200}, {11, 260}, {6, -120}, {2, -150}};
    for (const auto& d : drags) {
        SCOPED_TRACE(testing::Message() << "channel " << d.ch << " by " << d.by);
        auto* line = C<QLabel>("lbDelayLine", d.ch);
        auto* marker = C<QWidget>("imDelay", d.ch);
        // The drawn marker takes a press from just inside its edges, and
        // none from just outside them.
        const QPoint left = marker->mapTo(&w, QPoint(0, marker->height() / 2));
        for (const auto& [dx, grips] :
             {std::pair{2, true}, {marker->width() - 3, true}, {marker->width() + 2, false}}) {
            mouse.Press(left + QPoint(dx, 0));
            EXPECT_EQ(w.delayDragging, grips ? 1 : 0) << "press at " << dx;
            mouse.Release(left + QPoint(dx, 0));
        }
        const QPoint from = Middle("imDelay", d.ch), to = from + QPoint(d.by, 0);
        EXPECT_EQ(mouse.At(from), line);
        mouse.Drag(from, QPoint(d.by, 0));
        EXPECT_EQ(w.delayDragging, 0);
        const int p = ostrel::DelayDragPosition(line->mapFrom(&w, to).x(), line->width(), 65280);
        if (d.by > 0) {
            EXPECT_GT(p, 30000);
        }
        EXPECT_EQ(C<TAdvTrackBar>("isDelay", d.ch)->Position(), p);
        EXPECT_EQ(w.unitControl->GetDelay(d.ch), p);
        const double middle = marker->mapTo(&w, QPointF(marker->width() / 2.0, 0)).x();
        EXPECT_LE(std::abs(middle - to.x()), 2.0)
            << "marker's middle at " << middle << ", pointer at " << to.x();
        // Each step of the hand is sent; a step still queued gives way to the next.
        const auto sent = medium.Sent(0x38);
        ASSERT_GT(sent.size(), frames);
        EXPECT_EQ(sent.back(), Frame(CM_MCS_DELAY(1, static_cast<std::uint8_t>(d.ch),
                                                  static_cast<std::uint16_t>(p))));
        frames = sent.size();
    }
    if (const char* dir = std::getenv("OSTREL_RENDER_DIR"))
        w.grab().save(QString("%1/delay-dragged.png").arg(dir));
}

// A control that may not be used takes no mouse: a locked delay line, and
// every control that acts on the mouse while the whole window is disabled
// (as during a transfer). Once usable again, the same hand acts.
TEST_F(ShownWindow, ALockedOrDisabledControlTakesNoMouse) {
    maintest::PanelLockFlags lock;
    maintest::ChannelNameDialogs names;
    w.lockDialogs = &lock;
    w.presetDialogs = &names;
    w.ConnectChannelNameLabels();  // as the program does with its name dialogs
    // What each hand would do: a delay sent, a channel's curve shown, a name dialog.
    const std::function<int()> delays = [this] { return int(medium.Sent(0x38).size()); },
                               curve = [this] { return w.compChannel; },
                               nameDialog = [&names] { return int(names.asked.size()); };
    const struct {
        const char* what;
        const char* page;
        const char* base;
        int ch;
        bool panelLock;  // else the window is disabled
        QPoint drag;     // (0, 0): a click
        std::function<int()> effect;
    } cases[] = {
        {"locked input delay", "rzbMenuDelay", "imDelay", 3, true, {200, 0}, delays},
        {"disabled window, output delay", "rzbMenuDelay", "imDelay", 7, false, {200, 0}, delays},
        {"disabled window, compressor label", "rzbMenuComp", "lbComp", 2, false, {}, curve},
        {"disabled window, name", "rzbMenuMatrix", "lbMatrixChName", 1, false, {}, nameDialog},
    };
    for (const auto& c : cases) {
        ShowPage(c.page);
        const int before = c.effect();
        if (c.panelLock) {
            lock.flags = {0x10, 0x00, 0x00};  // input delay
            w.sequences->lockMask = 0x02;
            w.ApplyLockRestrictions();
            ASSERT_FALSE(C<QWidget>("lbDelayLine", c.ch)->isEnabled()) << c.what;
        } else {
            w.setEnabled(false);
        }
        mouse.Drag(Middle(c.base, c.ch), c.drag);
        EXPECT_EQ(c.effect(), before) << c.what;
        EXPECT_EQ(w.delayDragging, 0) << c.what;

        lock.flags = {};
        w.ApplyLockRestrictions();
        w.setEnabled(true);
        mouse.Drag(Middle(c.base, c.ch), c.drag);
        EXPECT_NE(c.effect(), before) << c.what;
    }
}

// The dashed lines are drawn again to the markers when the window is resized.
TEST_F(ShownWindow, ResizeRedrawsTheDelayLines) {
    Type(C<TCurvyEdit>("cvdDelay", 1), "300");   // input B
    Type(C<TCurvyEdit>("cvdDelay", 11), "680");  // output 8, at the end
    for (const QSize size : {QSize(1425, 827), QSize(1125, 727), QSize(1725, 727)}) {
        w.resize(size);
        const int dw = size.width() - 1125;
        for (int ch : {1, 11}) {
            auto* line = C<QLabel>("lbDelayLine", ch);
            auto* marker = C<QWidget>("imDelay", ch);
            ASSERT_EQ(line->width(), dw / 2 + 475) << ch;
            // The lines start at 40 (inputs) and 45 (outputs); the dashes
            // run from there to the marker.
            const int start = ch < 4 ? 40 : 45;
            ASSERT_EQ(line->x(), start) << ch;
            const int left = ostrel::layout::DelayMarkerLeft(
                C<TAdvTrackBar>("isDelay", ch)->Position(), start, line->width(), 65280);
            EXPECT_EQ(marker->x(), left) << ch << " at " << size.width();
            EXPECT_EQ(line->text(), QString((left - start) / 6, QChar('-')))
                << ch << " at " << size.width();
            EXPECT_EQ(C<QLabel>("lbFftDelayTime", ch)->x(), left + marker->width()) << ch;
        }
    }
}

}  // namespace

}  // namespace f_main_channel_test
