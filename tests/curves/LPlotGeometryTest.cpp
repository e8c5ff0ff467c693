// The response plot's geometry: value-to-pixel mapping, the frequency scale
// and grid, label texts, layout, parameter boxes and fill outlines. Plain C++.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LPlotGeometry.h"

namespace ostrel::plotgeo {
namespace l_plot_geometry_test {
namespace {

// Index of frequency hz on the 4096-point, 48 kHz curve grid.
double GridIndex(double hz) {
    // Maps a frequency to its index on a log scale where 1 Hz is index 0 and 48000 Hz is index
    // 4096; 1000 Hz gives 4096 × 3 / 4.681 ≈ 2625.
    return 4096 * std::log10(hz) / std::log10(48000.0);
}

TEST(PlotGeometry, MapsValuesToPixelsAndBack) {
    Axes a;
    // A linear pair of axes: 2874 x units span 1000 pixels, and 36 dB span 200 pixels with y
    // flipped, so yMax is at pixel 0 and yMin at the bottom.
    a.xMin = 966, a.xMax = 3840, a.yMin = -18, a.yMax = 18, a.w = 1000, a.h = 200;
    EXPECT_DOUBLE_EQ(a.ScreenX(966), 0);
    EXPECT_DOUBLE_EQ(a.ScreenX(3840), 1000);
    EXPECT_DOUBLE_EQ(a.ScreenY(-18), 200);
    EXPECT_DOUBLE_EQ(a.ScreenY(18), 0);
    EXPECT_DOUBLE_EQ(a.ScreenY(0), 100);
    // PlotX and PlotY undo ScreenX and ScreenY, which is checked here by a round trip.
    EXPECT_NEAR(a.PlotX(a.ScreenX(2500)), 2500, 1e-9);
    EXPECT_NEAR(a.PlotY(a.ScreenY(-7.5)), -7.5, 1e-9);

    Axes l;
    // Both axes are log, and each spans two decades over 100 pixels, so one decade is 50 pixels.
    l.xLog = l.yLog = true, l.xMin = 10, l.xMax = 1000, l.yMin = 1, l.yMax = 100, l.w = l.h = 100;
    EXPECT_DOUBLE_EQ(l.ScreenX(100), 50);
    // Both values map to 1, a decade below xMin, so they land at pixel -50, left of the plot.
    EXPECT_DOUBLE_EQ(l.ScreenX(-5), l.ScreenX(1));  // non-positive: 0.1 x XMin
    EXPECT_DOUBLE_EQ(l.ScreenY(10), 50);
    EXPECT_NEAR(l.PlotX(l.ScreenX(300)), 300, 1e-9);
}

TEST(PlotGeometry, FrequencyScaleAndGrid) {
    // The main window's plots: 4096 points, 96 kHz.
    EXPECT_NEAR(FreqToX(1000, n4096, n96000), GridIndex(1000), 1e-9);
    // 24000 Hz is half of the 48 kHz rate, so it maps to the last index of a 1024-point curve.
    EXPECT_NEAR(FreqToX(24000, n1024, n48000), 1024, 1e-9);
    Axes a;
    a.xMin = 966, a.xMax = 3840, a.w = 1000, a.h = 200;
    const auto lines = VerticalGrid(a, 10, n4096, n96000);
    ASSERT_EQ(lines.size(), 140u);
    // Decade lines (10 Hz, 1 kHz) take the axis colour, and the lines between them do not.
    EXPECT_TRUE(lines[0].axisColour);   // 10 Hz
    EXPECT_FALSE(lines[1].axisColour);  // 20 Hz
    EXPECT_TRUE(lines[20].axisColour);  // 1 kHz
    EXPECT_NEAR(lines[20].sx, a.ScreenX(GridIndex(1000)), 1e-9);

    a.yMin = -18, a.yMax = 18;
    // The 36 dB span is cut into 12 steps of 3 dB, and the 11 inner rows run from -15 to +15; the
    // ends at ±18 are not rows.
    const auto rows = HorizontalGridValues(a, 11);
    ASSERT_EQ(rows.size(), 11u);
    for (int k = 0; k < 11; ++k) EXPECT_NEAR(rows[k], -15 + 3 * k, 1e-12);
    EXPECT_TRUE(HorizontalGridValues(a, 0).empty());
}

TEST(PlotGeometry, NumberAndLabelTexts) {
    struct Case {
        double v;
        int format, prec, digits;
        const char* text;
    } cases[] = {
        {20, sffGeneral, 4, 4, "20"},
        {0, sffGeneral, 5, 4, "0"},
        {-12, sffGeneral, 5, 4, "-12"},
        {3.14159265, sffGeneral, 5, 4, "3.1416"},
        {314159.0, sffGeneral, 5, 4, "3.1416E+0005"},
        {3.14159e-100, sffGeneral, 5, 4, "3.1416E-0100"},
        {1234.5, sffFixed, 6, 2, "1234.50"},
        {1234567.0, sffNumber, 9, 1, "1,234,567.0"},
        {1.5, sffExponent, 3, 2, "1.50E+00"},
    };
    // The value is streamed into the failure message, so a failing row shows which case it is.
    for (const Case& c : cases)
        EXPECT_EQ(FloatToText(c.v, c.format, c.prec, c.digits), c.text) << c.v;

    // From 1000 Hz up, XLabelText divides by 1000 and writes "KHz", so 20000 gives "20KHz".
    EXPECT_EQ(XLabelText(20, sffGeneral, 4, 4), "20Hz");
    EXPECT_EQ(XLabelText(1000, sffGeneral, 4, 4), "1KHz");
    EXPECT_EQ(XLabelText(20000, sffGeneral, 4, 4), "20KHz");
    EXPECT_EQ(FreqText(999.9), "999.9Hz");
    // FreqText keeps one decimal below 1000 Hz and switches to two decimals in kHz from 1000 Hz
    // on.
    EXPECT_EQ(FreqText(1000), "1.00KHz");

    EXPECT_EQ(XLabelCount(799), 4);
    // 800 is the threshold: below it 4 labels, from it on 10.
    EXPECT_EQ(XLabelCount(800), 10);

    Axes a;
    a.yMin = -18, a.yMax = 18, a.h = 240;
    std::vector<std::string> texts;
    for (const auto& l : YLabels(a, 11, 1.0, sffGeneral, 5, 4, 12)) texts.push_back(l.text);
    // The two ends come first, then every second grid row from the bottom; positive values carry a
    // plus sign and zero carries none.
    EXPECT_EQ(texts, (std::vector<std::string>{"+18", "-18", "-12", "-6", "0", "+6", "+12"}));
    // With no grid rows, only the two end labels remain.
    EXPECT_EQ(YLabels(a, 0, 1.0, sffGeneral, 5, 4, 12).size(), 2u);
}

TEST(PlotGeometry, NonFiniteValuesNeverBecomePixels) {
    EXPECT_EQ(TruncPixel(std::numeric_limits<double>::quiet_NaN()), 0);
    // Values beyond ±kPixelLimit are clamped to it rather than overflowing the int.
    EXPECT_EQ(TruncPixel(1e300), static_cast<int>(kPixelLimit));
    EXPECT_EQ(TruncPixel(-1e300), -static_cast<int>(kPixelLimit));
    // The cast truncates toward zero, so -2.7 becomes -2 and not -3.
    EXPECT_EQ(TruncPixel(-2.7), -2);
    Axes a;
    a.xMin = 0, a.xMax = 3, a.w = 3, a.h = 36;
    const double y[] = {0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN(), 0};
    // The infinite and NaN samples are dropped, leaving two points; the last one, 0 at x = 3,
    // lands at pixel (3, 18), the middle of the 36-pixel height.
    const auto pts = FillPoints(a, y, 4);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1], (PointD{3, 18}));
}

TEST(PlotGeometry, LayoutFitsAndAlwaysEnds) {
    LayoutIn in;
    in.width = 1070, in.height = 255, in.xLabelTh = 13, in.yLabelW = 70, in.coordW = 80;
    in.coordH = 13;
    LayoutOut o = Layout(in);
    EXPECT_TRUE(o.placed);
    EXPECT_EQ(o.T, 10);
    EXPECT_EQ(o.A, 239);  // trunc(255 - 1.2 * 13)
    // The left edge is the y-label width less 26, which gives 44; the y-label strip and the main
    // rect share that edge.
    EXPECT_EQ(o.L, 70 - 26);
    EXPECT_EQ(o.main, (Rect{44, 10, 1060, 239}));
    EXPECT_EQ(o.yLabel, (Rect{0, 10, 44, 255}));
    // The right margin is the last 10 pixels (1060..1070), and main ends where it starts.
    EXPECT_EQ(o.rightMargin, (Rect{1060, 0, 1070, 255}));

    // Too low for labels and titles: they go; too low for anything: it still ends.
    in.showPlotTitle = in.showXTitle = true, in.plotTitleTh = 13, in.xTitleTh = 13;
    for (int h : {30, 9, 3, 0}) {
        in.height = h;
        o = Layout(in);
        // Every height from 30 down to 0 drops the x labels and both titles, yet no rect gets a
        // negative size.
        EXPECT_FALSE(o.showXLabel || o.showXTitle || o.showPlotTitle) << h;
        for (const Rect& r :
             {o.main, o.xLabel, o.xTitle, o.yLabel, o.yTitle, o.plotTitle, o.rightMargin, o.coord})
            EXPECT_TRUE(r.Width() >= 0 && r.Height() >= 0) << h;
    }
    in.height = 255, in.width = 40;  // y labels wider than the control
    o = Layout(in);
    // The y labels and y title are hidden, but the layout still reports that it was placed.
    EXPECT_FALSE(o.showYLabel || o.showYTitle);
    EXPECT_TRUE(o.placed);
    in.width = 5;
    o = Layout(in);
    EXPECT_GE(o.main.Width(), 0);
    EXPECT_GE(o.coord.Width(), 0);
}

TEST(PlotGeometry, ParameterBoxLinesAndFillSegments) {
    const auto above = ParamBoxLines(bcFull, 100, 200, -3, 1000, 0.71);
    ASSERT_EQ(above.size(), 3u);
    EXPECT_EQ(above[0].text, "Q:0.71");
    EXPECT_EQ(above[1].text, "1.00KHz");
    EXPECT_EQ(above[2].text, "-3.0dB");
    // The box starts 20 pixels left of the marker's x of 100.
    EXPECT_EQ(above[0].x, 80);
    // With negative gain the three 13-pixel lines stack above the marker y of 200, starting at
    // 131.
    EXPECT_EQ(above[0].y, 131);
    EXPECT_EQ(ParamBoxLines(bcFull, 100, 200, 0, 1000, 1)[0].y, 131);  // 0 dB: above
    // Any positive gain moves the box below the marker, 20 pixels under it, at 220.
    EXPECT_EQ(ParamBoxLines(bcFull, 100, 200, 0.1, 1000, 1)[0].y, 220);
    // bcFreqOnly has one line instead of three, so above the marker it starts two lines (26
    // pixels) lower, at 157, and ends where the full box does.
    EXPECT_EQ(ParamBoxLines(bcFreqOnly, 100, 200, -1, 50, 1)[0].y, 157);
    EXPECT_EQ(ParamBoxLines(bcFreqOnly, 100, 200, 1, 50, 1)[0].y, 220);
    EXPECT_EQ(BlockBoxType(7), 5);
    EXPECT_EQ(BlockBoxType(17), 6);
    EXPECT_EQ(BlockBoxType(3), 2);

    // Mode 0 gives one segment along y = 10 from x0 to x1; the points come in pairs, one pair per
    // segment.
    EXPECT_EQ(FillSegments(0, 1, -5, 50, 10, 0, 20), (std::vector<PointD>{{-5, 10}, {50, 10}}));
    // Direction -1 runs the segment from x1 back to x0, and mode 1 then drops from 10 to the
    // bottom value 20 at x0.
    EXPECT_EQ(FillSegments(1, -1, -5, 50, 10, 0, 20),
              (std::vector<PointD>{{50, 10}, {-5, 10}, {-5, 10}, {-5, 20}}));
    // Mode 2 rises from the top value 0 to 10 at x1 before crossing, and mode 4 crosses at the
    // bottom value 20 instead.
    EXPECT_EQ(FillSegments(2, 1, -5, 50, 10, 0, 20),
              (std::vector<PointD>{{50, 0}, {50, 10}, {50, 10}, {-5, 10}}));
    EXPECT_EQ(FillSegments(4, 1, -5, 50, 10, 0, 20),
              (std::vector<PointD>{{50, 10}, {50, 20}, {50, 20}, {-5, 20}}));
    // A negative mode gives no segments.
    EXPECT_TRUE(FillSegments(-1, 1, -5, 50, 10, 0, 20).empty());
    // Cubic control points of a cardinal spline: straight data stays straight.
    const auto bez = CardinalToBezier({{0, 0}, {3, 3}, {6, 6}});
    // Three points give 1 + 2 × 3 = 7 points: each of the two curves adds two control points and
    // an end point.
    ASSERT_EQ(bez.size(), 7u);
    // The first control point is the start plus a sixth of the tangent (3,3) − (0,0), which is
    // (0.5, 0.5); at the middle point the tangent is (6,6) − (0,0), so (3,3) minus a sixth of it
    // is (2,2).
    EXPECT_EQ(bez[1], (PointD{0.5, 0.5}));
    EXPECT_EQ(bez[2], (PointD{2, 2}));
}

// The box lines of both controls, by band-type code.
TEST(PlotGeometry, BoxLineTableOfBothVariants) {
    struct Row {
        int type;
        BoxClass hplp, phaseShow, phaseSelected;
    } rows[] = {
        {-1, bcFull, bcFull, bcFull},          {0, bcFull, bcFull, bcFull},
        {2, bcFull, bcFull, bcFull},           {3, bcFreqOnly, bcQFreq, bcQFreq},
        {4, bcQFreq, bcQFreq, bcQFreq},        {5, bcFreqOnly, bcFreqOnly, bcFreqOnly},
        {6, bcQFreq, bcQFreq, bcQFreq},        {7, bcFreqOnly, bcNone, bcQFreq},
        {8, bcQFreq, bcNone, bcQFreq},         {9, bcQFreq, bcNone, bcQFreq},
        {10, bcQFreq, bcFreqOnly, bcFreqOnly}, {11, bcQFreq, bcFreqOnly, bcFreqOnly},
        {12, bcQFreq, bcNone, bcQFreq},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(BoxClassHpLp(r.type), r.hplp) << r.type;
        // In the phase variant, types 7, 8, 9 and 12 show no box unless selected, and type 3 shows
        // Q with frequency.
        EXPECT_EQ(BoxClassPhase(r.type, false), r.phaseShow) << r.type;
        EXPECT_EQ(BoxClassPhase(r.type, true), r.phaseSelected) << r.type;
    }
}

// A band's number as the plot sets it: an 11-point digit above the dot; a
// crossover's tag: 8-point "HPF" or "LPF" above the square.
BlockLabel Number(int x, int y) {
    // A 9 × 17 box whose left edge is 3 pixels left of the marker and whose top is 23 pixels above
    // it.
    return {x, y, {x - 3, y - 23, x - 3 + 9, y - 23 + 17}};
}
BlockLabel Tag(int x, int y) {
    // A 22 × 13 box, 8 pixels left of the marker and 20 pixels above it.
    return {x, y, {x - 8, y - 20, x - 8 + 22, y - 20 + 13}};
}

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rects that only share an edge do not count as overlapping.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Markers a few pixels apart, side by side or stacked, near the page's top
// and far apart: the first label of each case keeps its place, no two
// labels overlap, no moved label lies on a marker or leaves the page, and
// each stays near its own place; labels in nobody's way do not move.
TEST(PlotGeometry, BlockLabelsStepAsideFromEachOtherAndFromTheMarkers) {
    struct Case {
        const char* what;
        std::vector<BlockLabel> labels;
        int movedExpected;
    } cases[] = {
        // A band at 40.3 Hz and the high-pass at 42.2 Hz, 6 pixels apart.
        {"band and high-pass", {Number(300, 100), Tag(306, 100)}, 1},
        {"the high-pass first", {Tag(306, 100), Number(300, 100)}, 1},
        {"three on one point", {Number(300, 100), Number(300, 100), Tag(300, 100)}, 2},
        {"a row a pixel apart",
         {Number(300, 60), Number(301, 60), Number(302, 60), Tag(303, 60)},
         3},
        {"at the page's top", {Number(300, 8), Tag(304, 8)}, 1},
        {"far apart", {Number(100, 100), Tag(200, 100), Number(300, 100)}, 0},
        {"tags of both cuts", {Tag(500, 100), Tag(510, 100)}, 1},
    };
    constexpr int kW = 1000, kH = 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rect> placed = PlaceBlockLabels(c.labels, kW, kH);
        ASSERT_EQ(placed.size(), c.labels.size());
        // The first label is placed first and never moves; the ones after it make way.
        EXPECT_EQ(placed[0], c.labels[0].box);
        int moved = 0;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const Rect& r = placed[i];
            EXPECT_EQ(r.Width(), c.labels[i].box.Width());
            EXPECT_EQ(r.Height(), c.labels[i].box.Height());
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_FALSE(Overlap(r, placed[k])) << "labels " << k << " and " << i;
            // Labels that kept their box skip the marker, page and distance checks, and only moved
            // ones count.
            if (r == c.labels[i].box) continue;
            ++moved;
            for (const BlockLabel& l : c.labels)
                EXPECT_FALSE(Overlap(r, MarkerRect(l.markerX, l.markerY))) << "label " << i;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= kW && r.bottom <= kH);
            // The distance is measured as x plus y offset (city-block distance), so a moved label
            // stays within 60 pixels of its own place.
            EXPECT_LE(
                std::abs(r.left - c.labels[i].box.left) + std::abs(r.top - c.labels[i].box.top), 60)
                << "label " << i << " went far";
        }
        EXPECT_EQ(moved, c.movedExpected);
    }
}

}  // namespace
}  // namespace l_plot_geometry_test
}  // namespace ostrel::plotgeo
