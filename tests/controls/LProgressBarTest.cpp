// The segmented level meter: lit segments, zone colours, zone changes.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "LColor.h"
#include "LProgressBar.h"
#include "LShape.h"

namespace l_progress_bar_test {

using namespace ostrel;

namespace {

// Fill of every segment, top to bottom, as 0x00BBGGRR values.
std::vector<std::uint32_t> Fills(const LProgressBar& meter) {
    // Segments are numbered from 1, top first. Each fill is packed red-low so it compares with the
    // 0x00BBGGRR constants below.
    std::vector<std::uint32_t> fills;
    for (int k = 1; k <= meter.SegmentCount(); ++k) {
        const QColor c = meter.Segment(k)->BrushColor();
        // Packs red into the low byte, then green, then blue, into a value like the constants.
        fills.push_back(static_cast<std::uint32_t>(c.red() | c.green() << 8 | c.blue() << 16));
    }
    return fills;
}

// A segment is lit when its fill equals one of the three lit colours. It is counted whatever zone
// it is in.
int LitCount(const LProgressBar& meter) {
    int lit = 0;
    for (int k = 1; k <= meter.SegmentCount(); ++k) {
        const QColor c = meter.Segment(k)->BrushColor();
        if (c == meter.GetLFirstColor() || c == meter.GetLSecondColor() ||
            c == meter.GetLThirdColor())
            ++lit;
    }
    return lit;
}

// Lit colours of the three zones, top to bottom: red, yellow and green.
constexpr std::uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00;
// The same zones unlit: darker fills of the three colours.
constexpr std::uint32_t kDarkRed = 0x000080, kDarkYellow = 0x008080, kDarkGreen = 0x008000;

}  // namespace

TEST(LProgressBar, FreshMeterLightsFromTheBottom) {
    LProgressBar meter;
    // The default meter has one red, one yellow and three green segments.
    ASSERT_EQ(meter.SegmentCount(), 5);
    EXPECT_EQ(Fills(meter), (std::vector<std::uint32_t>{kDarkRed, kDarkYellow, kDarkGreen,
                                                        kDarkGreen, kDarkGreen}));
    // Tops -1, 25, 51, 78, 104, each 28 pixels high, full width.
    const int tops[] = {-1, 25, 51, 78, 104};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(meter.Segment(k)->geometry(), QRect(0, tops[k - 1], 14, 28)) << k;
        EXPECT_EQ(meter.Segment(k)->objectName(), QString("shape%1").arg(k));
    }
    // The default scale is 0 to 100 over five segments, 20 per segment, and segments light from
    // the bottom.
    meter.SetPosition(100);
    EXPECT_EQ(Fills(meter), (std::vector<std::uint32_t>{kRed, kYellow, kGreen, kGreen, kGreen}));
    meter.SetPosition(50);  // 50 / 20 = 2.5, truncated
    EXPECT_EQ(Fills(meter),
              (std::vector<std::uint32_t>{kDarkRed, kDarkYellow, kDarkGreen, kGreen, kGreen}));
    meter.SetPosition(0);
    EXPECT_EQ(LitCount(meter), 0);
}

TEST(LProgressBar, MainWindowMeters) {
    LProgressBar level;
    // The channel level meter has eight segments: one red, three yellow and four green. Its scale
    // runs to 8, so each step lights one segment.
    level.Configure(kChannelLevelMeter);
    ASSERT_EQ(level.SegmentCount(), 8);
    level.SetPosition(3);
    EXPECT_EQ(Fills(level),
              (std::vector<std::uint32_t>{kDarkRed, kDarkYellow, kDarkYellow, kDarkYellow,
                                          kDarkGreen, kGreen, kGreen, kGreen}));
    level.SetPosition(8);
    EXPECT_EQ(Fills(level), (std::vector<std::uint32_t>{kRed, kYellow, kYellow, kYellow, kGreen,
                                                        kGreen, kGreen, kGreen}));
    // Values above the scale are stored clamped to 8.
    level.SetPosition(20);
    EXPECT_EQ(level.GetPosition(), 8);
    EXPECT_EQ(LitCount(level), 8);
    // One step per segment across the scale.
    for (int p = 0; p <= 8; ++p) {
        level.SetPosition(p);
        EXPECT_EQ(LitCount(level), p) << p;
    }

    LProgressBar gate;
    // The gate meter has nine segments. Position 7 leaves only the top two dark.
    gate.Configure(kGateLevelMeter);
    gate.SetPosition(7);
    EXPECT_EQ(Fills(gate), (std::vector<std::uint32_t>{kDarkRed, kDarkYellow, kYellow, kGreen,
                                                       kGreen, kGreen, kGreen, kGreen, kGreen}));

    LProgressBar limit;
    // The limit indicator is a single segment that switches between its own unlit and lit fills.
    limit.Configure(kLimitIndicator);
    ASSERT_EQ(limit.SegmentCount(), 1);
    EXPECT_EQ(Fills(limit), std::vector<std::uint32_t>{0x004E9B});
    limit.SetPosition(1);
    EXPECT_EQ(Fills(limit), std::vector<std::uint32_t>{0x46A3FF});
    limit.SetPosition(0);
    EXPECT_EQ(Fills(limit), std::vector<std::uint32_t>{0x004E9B});
}

TEST(LProgressBar, SinglePrecisionStepAndRepeatedValues) {
    LProgressBar meter;
    // Three zones of one segment each on a scale of 2, so one segment is 2/3 wide.
    meter.SetFirstNum(1);
    meter.SetSecondNum(1);
    meter.SetThirdNum(1);
    meter.SetMax(2);
    meter.SetPosition(2);  // 2 / 0.6666667f truncates to 2; the maximum lights the third
    EXPECT_EQ(LitCount(meter), 3);
    meter.SetPosition(1);
    EXPECT_EQ(LitCount(meter), 1);

    // The same in-range value again changes nothing, even after the colours moved.
    meter.SetFirstColor(ToQColor(0x101010));
    meter.SetPosition(1);
    EXPECT_EQ(LitCount(meter), 1);
    // An out-of-range value stores the clamped one and applies again.
    meter.SetPosition(9);
    EXPECT_EQ(meter.GetPosition(), 2);
    meter.SetThirdColor(ToQColor(0x202020));  // the lit bottom segment shows unlit
    EXPECT_EQ(LitCount(meter), 2);
    meter.SetPosition(9);
    EXPECT_EQ(LitCount(meter), 3);
}

TEST(LProgressBar, ZoneCountsRenumberAndRelay) {
    LProgressBar meter;
    // Dropping the red and green zones leaves one yellow segment. It spans the full height, −1 to
    // 133, and the removed segments are deleted, not hidden.
    meter.SetPosition(100);
    meter.SetFirstNum(0);
    meter.SetThirdNum(0);
    ASSERT_EQ(meter.SegmentCount(), 1);
    EXPECT_EQ(meter.Segment(1)->objectName(), "shape1");
    EXPECT_EQ(meter.Segment(1)->geometry(), QRect(0, -1, 14, 134));
    // The fill is dark even though the stored position is 100, because changing zones clears the
    // lit state.
    EXPECT_EQ(Fills(meter), std::vector<std::uint32_t>{kDarkYellow});
    EXPECT_EQ(meter.findChildren<LShape*>().size(), 1);

    LProgressBar grown;
    // The yellow zone grows from one segment to four, so the meter has eight segments and the
    // green ones move below them.
    grown.SetSecondNum(4);  // segments 3..6 yellow, the green ones renumbered below them
    grown.SetPosition(100);
    EXPECT_EQ(Fills(grown), (std::vector<std::uint32_t>{kRed, kYellow, kYellow, kYellow, kYellow,
                                                        kGreen, kGreen, kGreen}));
    // Shrinking back to one yellow segment leaves five. Names stay shape1 to shape5 with no gaps,
    // and no extra children are left behind.
    grown.SetSecondNum(1);  // shrink by three: no gaps in the names
    ASSERT_EQ(grown.SegmentCount(), 5);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(grown.Segment(k)->objectName(), QString("shape%1").arg(k));
        EXPECT_NE(grown.findChild<LShape*>(QString("shape%1").arg(k)), nullptr);
    }
    EXPECT_EQ(grown.findChildren<LShape*>().size(), 5);
    // The lit state is gone until the position changes.
    EXPECT_EQ(LitCount(grown), 0);
    // 100 is the stored value, so setting it again changes nothing. Only a different value, here
    // 99, relights the meter.
    grown.SetPosition(100);
    EXPECT_EQ(LitCount(grown), 0);
    grown.SetPosition(99);  // 99 / 20 = 4.95
    EXPECT_EQ(LitCount(grown), 4);
}

TEST(LProgressBar, AMeterMadeConfiguredIsTheDefaultOneConfigured) {
    // Neighbouring segments overlap: the order of the children, their names,
    // places and fills must be those of a default meter resized and set.
    struct Case {
        LMeterZones zones;
        QSize size;
    };
    // Covers the three main-window meters at their sizes and one with no yellow zone, each checked
    // against a default meter that was resized and then configured.
    const Case cases[] = {{kChannelLevelMeter, {14, 132}},
                          {kGateLevelMeter, {14, 180}},
                          {kLimitIndicator, {14, 22}},
                          {{3, 0, 2, 5}, {20, 60}}};
    for (const Case& c : cases) {
        // The trace labels the case by its three zone counts packed into one number.
        SCOPED_TRACE(c.zones.firstNum * 100 + c.zones.secondNum * 10 + c.zones.thirdNum);
        LProgressBar before;
        before.resize(c.size);
        before.Configure(c.zones);
        // This constructor takes the zones and the size at once.
        LProgressBar made(nullptr, c.zones, c.size);
        ASSERT_EQ(made.SegmentCount(), before.SegmentCount());
        EXPECT_EQ(made.GetFirstNum(), before.GetFirstNum());
        EXPECT_EQ(made.GetSecondNum(), before.GetSecondNum());
        EXPECT_EQ(made.GetThirdNum(), before.GetThirdNum());
        EXPECT_EQ(made.GetMax(), before.GetMax());
        EXPECT_EQ(made.size(), before.size());
        EXPECT_EQ(Fills(made), Fills(before));
        const auto madeChildren = made.findChildren<LShape*>(Qt::FindDirectChildrenOnly);
        const auto beforeChildren = before.findChildren<LShape*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(madeChildren.size(), beforeChildren.size());
        for (qsizetype i = 0; i < madeChildren.size(); ++i) {
            EXPECT_EQ(madeChildren[i]->objectName(), beforeChildren[i]->objectName()) << i;
            EXPECT_EQ(madeChildren[i]->geometry(), beforeChildren[i]->geometry()) << i;
            EXPECT_EQ(madeChildren[i]->isHidden(), beforeChildren[i]->isHidden()) << i;
        }
        // Both meters are lit fully at the scale maximum, and their fills must match as well.
        made.SetPosition(c.zones.max);
        before.SetPosition(c.zones.max);
        EXPECT_EQ(Fills(made), Fills(before));
    }
}

TEST(LProgressBar, ResizeRelaysAndKeepsTheLitState) {
    QWidget window;
    auto* meter = new LProgressBar(&window);
    // The window is shown so the resize reaches the meter through the event loop, which
    // processEvents runs.
    window.show();
    meter->SetPosition(60);
    meter->resize(14, 264);
    QApplication::processEvents();
    // At 264 pixels high the five segments are spread again: the last starts at 210 and is 54
    // high.
    EXPECT_EQ(meter->Segment(5)->geometry(), QRect(0, 210, 14, 54));
    // Position 60 of 100 still lights three segments after the layout change.
    EXPECT_EQ(LitCount(*meter), 3);
}

TEST(LProgressBar, LitColourChangeFollowsLitSegments) {
    LProgressBar meter;
    meter.SetPosition(100);
    // Changing the lit colour of the bottom zone repaints the already-lit green segments at once.
    meter.SetLThirdColor(ToQColor(0x00AA00));
    EXPECT_EQ(Fills(meter),
              (std::vector<std::uint32_t>{kRed, kYellow, 0x00AA00, 0x00AA00, 0x00AA00}));
    meter.SetPosition(0);
    EXPECT_EQ(LitCount(meter), 0);
}

TEST(LProgressBar, NoSegmentsOrNoScaleLightNothing) {
    // With all zones at zero the meter has no segments. The position is still stored, since 50
    // lies within 0 to 100.
    LProgressBar empty;
    empty.SetFirstNum(0);
    empty.SetSecondNum(0);
    empty.SetThirdNum(0);
    EXPECT_EQ(empty.SegmentCount(), 0);
    empty.SetPosition(50);
    EXPECT_EQ(empty.GetPosition(), 50);

    LProgressBar zero;
    // A maximum of 0 clamps any position to 0, and a negative one lights nothing.
    zero.SetMax(0);
    zero.SetPosition(5);
    EXPECT_EQ(zero.GetPosition(), 0);
    zero.SetPosition(-3);
    EXPECT_EQ(LitCount(zero), 0);

    LProgressBar negative;
    negative.SetMin(-50);
    // A minimum of −50 does not move the lit range: −30 lights nothing.
    negative.SetPosition(-30);  // the scale starts at zero
    EXPECT_EQ(LitCount(negative), 0);
    // A negative zone count is stored as 0. Only the yellow and three green segments remain.
    negative.SetFirstNum(-2);  // no negative zone
    EXPECT_EQ(negative.GetFirstNum(), 0);
    EXPECT_EQ(negative.SegmentCount(), 4);
}

}  // namespace l_progress_bar_test
