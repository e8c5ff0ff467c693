// The response plot control: geometry, the curve list and pages, and the
// rendered control checked pixel by pixel where things belong.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "LColor.h"
#include "LMyFFTDrawPhase.h"
#include "LPlotGeometry.h"

namespace ostrel {
namespace l_my_fft_draw_test {
namespace {

using namespace plotgeo;

// Each curve holds kN points on a logarithmic frequency axis: index 0 is 1 Hz and index kN is
// 48000 Hz.
constexpr int kN = 4096;

// Maps a curve index to its frequency as 10^(i·log10(48000)/kN); for example, index 2048 (half of
// kN) gives √48000 ≈ 219 Hz.
double IndexFreq(int i) {
    return std::pow(10.0, i * std::log10(48000.0) / kN);
}
// Inverse of IndexFreq, giving a fractional index; for example, FreqIndex(1000) = 4096·3/4.681 ≈
// 2625. Zero hertz gives minus infinity through log10.
double FreqIndex(double hz) {
    return kN * std::log10(hz) / std::log10(48000.0);
}

// A peaking band's shape in dB, close enough for pictures and pixel checks.
std::vector<double> Bell(double hz, double gainDb, double q) {
    // The bell is sampled at every one of the kN indexes, so its result lines up point for point
    // with the curves passed to FFTDraw and DrawCurveFill.
    std::vector<double> y(kN);
    for (int i = 0; i < kN; ++i) {
        // o is the distance in octaves scaled by 2q, so it reaches 1 at 2^(1/(2q)) times the
        // centre; with q = 1 that is about 1.414 times the centre frequency.
        const double o = std::log2(IndexFreq(i) / hz) * q * 2.0;
        // At the centre o = 0 and the full gain is reached; at o = 1 the gain halves. A 9 dB band
        // at 1 kHz with q = 1 is therefore 4.5 dB at about 1414 Hz.
        y[i] = gainDb / (1.0 + o * o);
    }
    return y;
}

// Flat curve of kN equal values, used where only the height of the line matters.
std::vector<double> Constant(double db) {
    return std::vector<double>(kN, db);
}

// Full alpha is ORed in so the colour compares equal to QImage::pixel values read from an opaque
// snapshot.
QRgb Rgb(TColor c) {
    return ToQColor(c).rgb() | 0xFF000000u;
}

// Holds a control sized and set up as on the main window, 1070 by 255 unless other sizes are
// given.
struct Plot {
    LMyFFTDrawHpLp6dB plot;
    explicit Plot(int w = 1070, int h = 255) { ApplyMainWindowPlotSettings(plot, w, h); }
    QImage Shot() { return plot.Snapshot(); }
    // Control pixel of a main-page point.
    QPoint At(double sx, double sy) const {
        // Main-page coordinates are relative to the page, so the page's ControlRect top-left is
        // added to reach a pixel of the whole control's snapshot.
        const QRect r = plot.MainPage().ControlRect;
        // TruncPixel is applied to each coordinate before the offset, so the pixel matches the
        // control's own rounding of screen positions.
        return {r.left() + TruncPixel(sx), r.top() + TruncPixel(sy)};
    }
    // x is a curve index and y is a value in dB; both go through the control's own ScreenX and
    // ScreenY mappings, so the test follows any change of range.
    QPoint AtValue(double x, double y) const { return At(plot.ScreenX(x), plot.ScreenY(y)); }
};

// --- the curve list and the pages ---

std::vector<int> Ids(const TPlotList& l) {
    // Walks the singly linked list from Head through Next, so the result shows the list's stored
    // order.
    std::vector<int> ids;
    for (const TPlotListMember* m = l.Head; m; m = m->Next) ids.push_back(m->Id);
    return ids;
}

// Checks that new ids go to the front, that adding an existing id replaces its points but keeps
// its colour and style, that copies come out reversed and deep, and how appending and removal
// behave.
TEST(PlotList, OrderReplaceCopyAppendRemove) {
    const double x[10] = {}, y[10] = {1, 2, 3};
    TPlotList l;
    // The pointer is set to a non-null value only so the next check can prove that a failed
    // FindPlot resets it to nullptr. It is never dereferenced.
    TPlotListMember* m = reinterpret_cast<TPlotListMember*>(1);
    EXPECT_FALSE(l.FindPlot(1, m));
    EXPECT_EQ(m, nullptr);
    EXPECT_FALSE(l.RemovePlot(1));
    // AddPlot returns false for an id not yet in the list. Each id gets its own colour (0x10,
    // 0x20, 0x30) so the replacement below can show which colour survives.
    for (int id : {1, 2, 3}) EXPECT_FALSE(l.AddPlot(x, y, 3, id, 0x10 * id, 0));
    EXPECT_EQ(Ids(l), (std::vector<int>{3, 2, 1}));

    // An existing id returns true and stays where it is. It takes the new count of 10, but its
    // colour stays 0x20 and its style stays 0, not the 0xABCDEF and 4 passed in.
    EXPECT_TRUE(l.AddPlot(x, y, 10, 2, 0xABCDEF, 4));
    EXPECT_EQ(Ids(l), (std::vector<int>{3, 2, 1}));
    ASSERT_TRUE(l.FindPlot(2, m));
    EXPECT_EQ(m->Color, 0x20u);
    EXPECT_EQ(m->Style, 0);
    EXPECT_EQ(m->NumPoints, 10);

    // The copy constructor walks the source from its head and pushes each member to the front,
    // which reverses the order to 1, 2, 3.
    TPlotList copy(l);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3}));
    // Changing the copy's first point and reading the original's id 1 shows that the copy owns its
    // own point arrays.
    copy.Head->Y[0] = 99;
    ASSERT_TRUE(l.FindPlot(1, m));
    EXPECT_EQ(m->Y[0], 1);

    TPlotList a, b;
    a.AddPlot(x, y, 3, 5, 0, 0);
    a.AddPlot(x, y, 3, 2, 0, 0);  // 2, 5
    b.AddPlot(x, y, 1, 2, 7, 0);
    b.AddPlot(x, y, 3, 7, 7, 0);  // 7, 2
    // b's id 7 is new and goes to the front. Id 2 already exists in a, so it takes b's single
    // point but keeps a's colour 0, not b's 7.
    a.AppendList(b);
    EXPECT_EQ(Ids(a), (std::vector<int>{7, 2, 5}));
    ASSERT_TRUE(a.FindPlot(2, m));
    EXPECT_EQ(m->NumPoints, 1);
    EXPECT_EQ(m->Color, 0u);

    EXPECT_TRUE(a.RemovePlot(7));
    EXPECT_EQ(Ids(a), (std::vector<int>{2, 5}));
    // A second removal of the same id finds nothing and returns false.
    EXPECT_FALSE(a.RemovePlot(7));
    // A count of zero still creates a member; false again means the id was new.
    EXPECT_FALSE(a.AddPlot(x, y, 0, 9, 0, 0));
    EXPECT_FALSE(a.AddPlot(x, y, -4, 10, 0, 0));  // a negative count is no points
    ASSERT_TRUE(a.FindPlot(10, m));
    EXPECT_EQ(m->NumPoints, 0);
    EXPECT_TRUE(m->X.empty());
}

// SetPageRect takes left, top, right and bottom. The bitmap has width right − left and height
// bottom − top, and its rect starts at the origin while ControlRect keeps the page's place in the
// control.
TEST(PaintPage, RectAndClear) {
    TPaintPage pg;
    EXPECT_TRUE(pg.Bitmap.isNull());
    pg.SetPageRect(10, 20, 110, 70);
    EXPECT_EQ(pg.Bitmap.size(), QSize(100, 50));
    EXPECT_EQ(pg.BitmapRect, QRect(0, 0, 100, 50));
    EXPECT_EQ(pg.ControlRect, QRect(10, 20, 100, 50));
    pg.ClearPage(Qt::red);
    EXPECT_EQ(pg.Bitmap.pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(pg.Bitmap.pixel(99, 49), QColor(Qt::red).rgb());
    pg.SetPageRect(50, 50, 40, 10);  // reversed: empty, not negative
    EXPECT_EQ(pg.Bitmap.size(), QSize(0, 0));
    EXPECT_EQ(pg.ControlRect.size(), QSize(0, 0));
}

// --- the rendered control ---

TEST(PlotControl, GridRowsAndTheKiloHertzLine) {
    // Uses the main-window setup, with no curves added, so only the grid, axis and labels are
    // drawn.
    Plot p;
    const QImage img = p.Shot();
    const double x1k = FreqIndex(1000);
    // The 1 kHz line in the axis colour, away from the grid rows and 0 dB.
    EXPECT_EQ(img.pixel(p.AtValue(x1k, 4.5)), Rgb(0x008C00));
    // At 2 kHz the vertical line is in the grid colour, unlike the 1 kHz line.
    EXPECT_EQ(img.pixel(p.AtValue(FreqIndex(2000), 4.5)), Rgb(0x004800));
    // Grid rows every 3 dB in the grid colour; the 0 dB axis in the axis colour.
    const double between = FreqIndex(1400);
    for (double db : {-15.0, -9.0, 3.0, 15.0})
        EXPECT_EQ(img.pixel(p.AtValue(between, db)), Rgb(0x004800)) << db;
    EXPECT_EQ(img.pixel(p.AtValue(between, 0)), Rgb(0x008C00));
    // Between the rows and off the lines, the page background is black.
    EXPECT_EQ(img.pixel(p.AtValue(between, 4.5)), Rgb(0x000000));
    // The frequency labels of a wide plot.
    EXPECT_EQ(p.plot.XLabelTexts().size(), 10u);
    EXPECT_EQ(p.plot.XLabelTexts()[2], "1KHz");
    EXPECT_EQ(p.plot.YLabelTexts().front(), "+18dB");
}

TEST(PlotControl, LabelCountFollowsTheWidth) {
    // 800 pixels is the width at which the label set changes: 799 gives four labels, while 800 and
    // above give ten. Labels 0 and 3 are the same in both sets.
    for (int w : {799, 800}) {
        Plot p(w, 255);
        p.Shot();
        EXPECT_EQ(p.plot.XLabelTexts().size(), w < 800 ? 4u : 10u) << w;
        EXPECT_EQ(p.plot.XLabelTexts()[0], "20Hz");
        EXPECT_EQ(p.plot.XLabelTexts()[3], "10KHz");
    }
}

// Rows of column x (control pixels) that have colour c.
std::vector<int> RowsOf(const QImage& img, int x, QRgb c) {
    // Scans the whole height of column x and collects every row whose pixel matches c exactly.
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) == c) rows.push_back(y);
    return rows;
}

// A flat curve at 7.5 dB has to be drawn on that row, within two pixels for line thickness.
TEST(PlotControl, ConstantCurveLiesOnItsRow) {
    Plot p;
    const auto y = Constant(7.5);
    // Drawing through the base LPlotView reference checks that FFTDraw and UpdateCurvePage work
    // through that type. The call returns false because id 33 is new.
    LPlotView& view = p.plot;  // as a curve object draws
    EXPECT_FALSE(view.FFTDraw(y.data(), kN, 33, 0x0000FF, 0));
    view.UpdateCurvePage();
    const QImage img = p.Shot();
    // Here 2000 is a curve index, not a frequency; only its column is used.
    const QPoint at = p.AtValue(2000, 7.5);
    const auto rows = RowsOf(img, at.x(), Rgb(0x0000FF));
    ASSERT_FALSE(rows.empty());
    for (int r : rows) EXPECT_LE(std::abs(r - at.y()), 2) << r;

    // Redrawn in another colour: the curve keeps its first colour.
    EXPECT_TRUE(p.plot.FFTDraw(y.data(), kN, 33, 0x00FF00, 0));
    TColor c = 0;
    ASSERT_TRUE(p.plot.GetPlotColor(c, 33));
    EXPECT_EQ(c, 0x0000FFu);
}

TEST(PlotControl, WildValuesAreSkippedOrClipped) {
    Plot p;
    auto y = Constant(-6);
    // NaN values at indexes 1500 to 1599 break the line: the expected gap sits between the columns
    // of indexes 1400 and 2000, which are drawn.
    for (int i = 1500; i < 1600; ++i) y[i] = std::numeric_limits<double>::quiet_NaN();
    // An infinite value at one index must not prevent drawing elsewhere. The test makes no other
    // check on it.
    y[2500] = std::numeric_limits<double>::infinity();
    y[3000] = -1000;  // far below: reached by a move, left by a clipped line
    p.plot.FFTDraw(y.data(), kN, 1, 0xFFFF00, 0);
    const QImage img = p.Shot();
    const QRgb cyan = Rgb(0xFFFF00);
    EXPECT_FALSE(RowsOf(img, p.AtValue(1400, 0).x(), cyan).empty());
    EXPECT_TRUE(RowsOf(img, p.AtValue(1550, 0).x(), cyan).empty());  // the gap
    EXPECT_FALSE(RowsOf(img, p.AtValue(2000, 0).x(), cyan).empty());
    // The segment back up from -1000 dB crosses the bottom of the page.
    const QRect main = p.plot.MainPage().ControlRect;
    bool reachesBottom = false;
    // The columns of indexes 2995 to 3005 are scanned for a curve pixel on the row just above the
    // last row of the main page.
    for (int x = p.AtValue(2995, 0).x(); x <= p.AtValue(3005, 0).x(); ++x)
        reachesBottom |= img.pixel(x, main.bottom() - 1) == cyan;
    EXPECT_TRUE(reachesBottom);
}

TEST(PlotControl, BlockSitsAtItsPosition) {
    Plot p;
    // DrawBlock takes the gain, the curve index of the frequency, the colour, the slot, a hidden
    // flag and a final value. Slot 3's position comes from the first two arguments.
    p.plot.DrawBlock(4.0, FreqIndex(500), 0xFF0000, 3, false, 1);
    p.plot.SetBlockParameter(3, 500, 4.0, 2.0, 3);
    p.plot.DrawBlock(0.0, FreqIndex(80), 0x00FFFF, 8, false, 3);
    p.plot.UpdateCurvePage();
    QImage img = p.Shot();
    // The block position is in main-page coordinates: the truncated screen position of its index
    // and gain.
    const QPoint pos = p.plot.GetBlockPos(3);
    EXPECT_EQ(pos,
              QPoint(TruncPixel(p.plot.ScreenX(FreqIndex(500))), TruncPixel(p.plot.ScreenY(4))));
    // The block paints its own position and at least the pixel two down and two right of it.
    EXPECT_EQ(img.pixel(p.At(pos.x(), pos.y())), Rgb(0xFF0000));
    EXPECT_EQ(img.pixel(p.At(pos.x() + 2, pos.y() + 2)), Rgb(0xFF0000));
    const QPoint hpf = p.plot.GetBlockPos(8);
    // Slot 8, drawn with final value 3, paints a pixel four left and four below its position,
    // which is not the same placement as slot 3.
    EXPECT_EQ(img.pixel(p.At(hpf.x() - 4, hpf.y() + 4)), Rgb(0x00FFFF));

    // Slot indexes outside 0..49 touch nothing.
    p.plot.DrawBlock(1, 1, 0, 50, false, 0);
    p.plot.DrawBlock(1, 1, 0, -1, false, 0);
    p.plot.SetBlockParameter(1000, 1, 1, 1, 1);
    // An untouched or out-of-range slot reports a default QPoint, (0, 0).
    EXPECT_EQ(p.plot.GetBlockPos(50), QPoint());

    // Hidden blocks are not painted; a resize re-places the blocks.
    p.plot.DrawBlock(4.0, FreqIndex(500), 0xFF0000, 3, true, 1);
    p.plot.UpdateCurvePage();
    img = p.Shot();
    EXPECT_NE(img.pixel(p.At(pos.x(), pos.y())), Rgb(0xFF0000));
    // After the resize, the next snapshot places the block again for the new page. The y position
    // changes while x still follows ScreenX of the same index.
    p.plot.resize(600, 200);
    p.Shot();
    EXPECT_NE(p.plot.GetBlockPos(3), pos);
    EXPECT_EQ(p.plot.GetBlockPos(3).x(), TruncPixel(p.plot.ScreenX(FreqIndex(500))));
}

TEST(PlotControl, PeakFillsBetweenCurveAndZeroOnce) {
    Plot p;
    const double f0 = 1000, x0 = FreqIndex(f0);
    const auto bell = Bell(f0, 9.0, 1.0);
    // DrawParam takes the band type, gain, curve index, frequency in hertz, Q and colour. Type 0
    // with a 9 dB gain is a boost whose fill goes between the curve and 0 dB.
    p.plot.DrawParam(0, 9.0, x0, f0, 1.0, 0x00FFFF);
    p.plot.DrawCurveFill(0, bell.data(), kN);
    p.plot.SetCurveDisplay(true);
    p.plot.UpdateCurvePage();
    const QImage img = p.Shot();
    // 1100 Hz lies inside the band but off the 1 kHz axis line, so the fill is not covered by it.
    const int col = p.AtValue(FreqIndex(1100), 0).x();  // off the 1 kHz line
    // At 4.5 dB the bell is still above this row, so the pixel lies inside the fill. Its red
    // channel is faint (6 to 39) and equals its blue channel, which shows the fill is blended over
    // black.
    const QRgb inside = img.pixel(col, p.AtValue(0, 4.5).y());
    EXPECT_GT(qRed(inside), 5);
    EXPECT_LT(qRed(inside), 40);
    EXPECT_EQ(qRed(inside), qBlue(inside));
    // 10.5 dB is above the 9 dB peak, and −4.5 dB is below the 0 dB edge of a boost. Both stay
    // pure background.
    EXPECT_EQ(img.pixel(col, p.AtValue(0, 10.5).y()), Rgb(0));  // above the curve
    EXPECT_EQ(img.pixel(col, p.AtValue(0, -4.5).y()), Rgb(0));  // below 0 dB
    // Away from the band the curve meets 0 dB: nothing is filled.
    EXPECT_EQ(img.pixel(p.AtValue(FreqIndex(65), 1.5)), Rgb(0));
    // The selected band's box: all three lines, above the point for a boost.
    EXPECT_EQ(p.plot.BoxTexts(), (std::vector<QString>{"Q:1.00", "1.00KHz", " 9.0dB"}));

    // Repaints do not darken the fill: it is composited once per pass.
    for (int k = 0; k < 5; ++k) {
        p.plot.UpdateCurvePage();
        p.plot.Redraw();
        p.plot.BlockPaint();
    }
    EXPECT_EQ(p.Shot().pixel(col, p.AtValue(0, 4.5).y()), inside);

    // A cut fills down to the bottom of the range; off again: nothing.
    p.plot.DrawParam(5, 0, FreqIndex(80), 80, 0.7, 0x00FFFF);
    p.plot.UpdateCurvePage();
    const QImage cut = p.Shot();
    EXPECT_NE(cut.pixel(p.AtValue(FreqIndex(3500), -16.5)), Rgb(0));
    // With curve display off, the fill is gone on the next page update.
    p.plot.SetCurveDisplay(false);
    p.plot.UpdateCurvePage();
    EXPECT_EQ(p.Shot().pixel(p.AtValue(FreqIndex(3500), -16.5)), Rgb(0));
    // Fill curves longer than the stored 4096 points are cut to it.
    std::vector<double> longer(9000, 1.0);
    // No expectation follows these two calls; the test only needs them to return.
    p.plot.DrawCurveFill(0, longer.data(), 9000);
    p.plot.DrawCurveFill(0, nullptr, 5);
}

TEST(PlotControl, OtherBandsBoxesWithParameterDisplay) {
    Plot p;
    // Two blocks with parameters, design code 1 each, in slots 0 and 1. The selected band repeats
    // slot 1's values.
    p.plot.DrawBlock(-3, FreqIndex(200), 0x0000FF, 0, false, 1);
    p.plot.SetBlockParameter(0, 200, -3, 2, 1);  // a peak: design code 1 -> type 0
    p.plot.DrawBlock(6, FreqIndex(5000), 0x00FF00, 1, false, 1);
    p.plot.SetBlockParameter(1, 5000, 6, 1, 1);
    p.plot.DrawParam(0, 6, FreqIndex(5000), 5000, 1, 0x00FFFF);  // band 2 selected
    p.plot.UpdateCurvePage();
    // Neither curve display nor parameter display is on, so no box texts are produced.
    EXPECT_TRUE(p.plot.BoxTexts().empty());
    p.plot.SetParameterDisplay(true);
    p.plot.UpdateCurvePage();
    // With parameter display on, the box shown is the other band's, slot 0 at 200 Hz. The selected
    // band's box is not shown.
    EXPECT_EQ(p.plot.BoxTexts(), (std::vector<QString>{"Q:2.00", "200.0Hz", "-3.0dB"}));
}

TEST(PlotControl, PhaseVariantBoxLines) {
    struct Case {
        int type;
        // The expected box lines for each band type on the plain control and on the phase variant.
        std::vector<QString> hplp, phase;
    } cases[] = {
        {2, {"Q:0.71", "1.00KHz", "-3.0dB"}, {"Q:0.71", "1.00KHz", "-3.0dB"}},
        {3, {"1.00KHz"}, {"Q:0.71", "1.00KHz"}},
        {4, {"Q:0.71", "1.00KHz"}, {"Q:0.71", "1.00KHz"}},
        {10, {"Q:0.71", "1.00KHz"}, {"1.00KHz"}},
        {8, {"Q:0.71", "1.00KHz"}, {"Q:0.71", "1.00KHz"}},
    };
    LMyFFTDrawHpLp6dB hplp;
    LMyFFTDrawPhase phase;
    // Both controls are driven through the base pointer, so the same calls reach the phase
    // variant's own handling.
    for (LMyFFTDrawHpLp6dB* c : {&hplp, static_cast<LMyFFTDrawHpLp6dB*>(&phase)}) {
        ApplyMainWindowPlotSettings(*c);
        c->SetCurveDisplay(true);
    }
    for (const Case& k : cases) {
        for (LMyFFTDrawHpLp6dB* c : {&hplp, static_cast<LMyFFTDrawHpLp6dB*>(&phase)}) {
            // Each case redraws both controls with the same −3 dB, 1 kHz, Q 0.71 band. Only the
            // type changes which lines appear.
            c->DrawParam(k.type, -3, FreqIndex(1000), 1000, 0.71, 0x00FFFF);
            c->UpdateCurvePage();
        }
        EXPECT_EQ(hplp.BoxTexts(), k.hplp) << k.type;
        EXPECT_EQ(phase.BoxTexts(), k.phase) << k.type;
    }
    // A block's own box on the phase variant: type 8 (design code 9) shows nothing.
    phase.SetCurveDisplay(false);
    phase.SetParameterDisplay(true);
    phase.DrawBlock(-3, FreqIndex(300), 0xFF, 0, false, 1);
    // As in the other calls, the box type is one less than the design code passed here, so code 9
    // is type 8.
    phase.SetBlockParameter(0, 300, -3, 1, 9);
    phase.UpdateCurvePage();
    EXPECT_TRUE(phase.BoxTexts().empty());
    phase.SetBlockParameter(0, 300, -3, 1, 5);  // type 4
    phase.UpdateCurvePage();
    EXPECT_EQ(phase.BoxTexts(), (std::vector<QString>{"Q:1.00", "300.0Hz"}));
}

TEST(PlotControl, SettersClampAndRepair) {
    LMyFFTDrawHpLp6dB c;
    // The point size is kept between 1 and 10, and the horizontal grid count is never below zero.
    c.SetPointSize(0);
    EXPECT_EQ(c.PointSize(), 1);
    c.SetPointSize(11);
    EXPECT_EQ(c.PointSize(), 10);
    c.SetNumHorzGrid(-3);
    EXPECT_EQ(c.NumHorzGrid(), 0);
    // Tick lengths are capped at the control's width or height.
    c.SetHorzTickLength(c.width() + 50);
    EXPECT_EQ(c.HorzTickLength(), c.width());
    c.SetVertTickLength(c.height() + 50);
    EXPECT_EQ(c.VertTickLength(), c.height());
    // With autoscale and no plots, the y range falls back to −1 to 1.
    c.SetYAutoScale(true);  // no plots: -1 .. 1
    EXPECT_EQ(c.YMin(), -1);
    EXPECT_EQ(c.YMax(), 1);
    c.SetYAutoScale(false);
    // A maximum that is not above the minimum is put at minimum + 1.
    c.SetYMax(c.YMin());
    EXPECT_EQ(c.YMax(), c.YMin() + 1);
    c.SetXAutoScale(false);
    // A log x axis cannot keep a minimum of −1. With a maximum of 1 it becomes 0.1, and with a
    // maximum of 0 the range becomes 1 to 10.
    c.SetXYMinMax(-1, 1, -18, 18);
    c.SetXAxisFormat(afLog);
    EXPECT_DOUBLE_EQ(c.XMin(), 0.1);
    c.SetXAxisFormat(afLinear);
    c.SetXYMinMax(-1, 0, -18, 18);
    c.SetXAxisFormat(afLog);
    EXPECT_EQ(c.XMin(), 1);
    EXPECT_EQ(c.XMax(), 10);
    c.SetYAxisFormat(afLog);
    // On a log y axis a minimum of 0 becomes 1 while the maximum is 100. A NaN maximum leaves 100
    // in place.
    c.SetYMax(100);
    c.SetYMin(0);
    EXPECT_DOUBLE_EQ(c.YMin(), 1);
    c.SetYMax(std::numeric_limits<double>::quiet_NaN());  // ignored
    EXPECT_EQ(c.YMax(), 100);
    c.SetAxisStyle(asCentered);
    c.Snapshot();  // draws with log axes without trouble
}

TEST(PlotControl, TinyControlLaysOutAndPaints) {
    // Covers a 5-pixel-high, a 3-pixel-wide and a 1-by-1 control with the title shown. The
    // snapshot must keep the control's size and the plot sizes must not go negative.
    for (QSize s : {QSize(300, 5), QSize(3, 200), QSize(1, 1)}) {
        LMyFFTDrawHpLp6dB c;
        c.resize(s);
        c.SetShowPlotTitle(true);
        const QImage img = c.Snapshot();
        EXPECT_EQ(img.size(), s);
        EXPECT_GE(c.GetPlotWidth(), 0);
        EXPECT_GE(c.GetPlotHeight(), 0);
    }
}

TEST(PlotControl, CopiesReverseTheCurveOrder) {
    Plot a;
    const auto y = Constant(0);
    // a's list is stored 3, 2, 1 because new ids go to the front, so the copies below come out
    // reversed.
    for (int id : {1, 2, 3}) a.plot.FFTDraw(y.data(), 10, id, 0xFF, 0);
    LMyFFTDrawHpLp6dB b;
    b.AssignPlotData(a.plot);
    EXPECT_EQ(Ids(b.PlotList()), (std::vector<int>{1, 2, 3}));
    LMyFFTDrawPhase c;
    // AssignPlot also takes the source's axis range: XMin 966 is the value the main-window setup
    // gives a, as the mouse test below also shows.
    c.AssignPlot(a.plot);
    EXPECT_EQ(c.XMin(), 966);
    EXPECT_EQ(Ids(c.PlotList()), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(c.RemovePlot(2));
    EXPECT_FALSE(c.RemovePlot(2));
    double ys[10];
    // GetPlotY and SetPlotColor return true only for a stored id; id 9 was never added.
    EXPECT_TRUE(a.plot.GetPlotY(ys, 10, 1));
    EXPECT_FALSE(a.plot.GetPlotY(ys, 10, 9));
    EXPECT_TRUE(a.plot.SetPlotColor(0x00FF00, 2));
    EXPECT_FALSE(a.plot.SetPlotColor(0x00FF00, 9));
    TColor colour = 0;
    EXPECT_TRUE(a.plot.GetPlotColor(colour, 2));
    EXPECT_EQ(colour, 0x00FF00u);
}

TEST(PlotControl, FreeTextShowsAndClears) {
    Plot p;
    // Counts exact matches of c over the whole snapshot, so only the text in its own colour is
    // counted.
    auto count = [&](QRgb c) {
        const QImage img = p.Shot();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
        return n;
    };
    // DrawTextA takes the position, size, colour, font family and text. A 60-point word leaves
    // well over 500 pixels of its colour.
    p.plot.DrawTextA(p.plot.width() / 3, p.plot.height() / 4, 60, 0xF0F0F0, "Times New Roman",
                     "BYPASS");
    p.plot.UpdateCurvePage();
    EXPECT_GT(count(Rgb(0xF0F0F0)), 500);
    // Sending the same call with empty text removes the earlier text.
    p.plot.DrawTextA(p.plot.width() / 3, p.plot.height() / 4, 60, 0xF0F0F0, "Times New Roman", "");
    p.plot.UpdateCurvePage();
    EXPECT_EQ(count(Rgb(0xF0F0F0)), 0);
}

TEST(PlotControl, MouseEventsAndBandZoom) {
    Plot p;
    int downs = 0, ups = 0;
    // A press counts only if it is the left button at x = 300, which checks that the signal
    // carries the button and the position.
    QObject::connect(&p.plot, &LMyFFTDrawHpLp6dB::OnMouseDown,
                     [&](Qt::MouseButton b, Qt::KeyboardModifiers, Qt::MouseButtons, int x, int) {
                         downs += b == Qt::LeftButton && x == 300;
                     });
    QObject::connect(
        &p.plot, &LMyFFTDrawHpLp6dB::OnMouseUp,
        [&](Qt::MouseButton, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) { ++ups; });
    // The snapshot lays out the pages before any event is sent.
    p.Shot();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 100), QPointF(300, 100),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p.plot, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(300, 100), QPointF(300, 100),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&p.plot, &release);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(p.plot.XMin(), 966);  // the platform's events do not pan

    const QRect m = p.plot.MainPage().ControlRect;
    // PlotX maps a control pixel back to a curve index. Reading x0 and x1 before the zoom gives
    // the expected new range.
    const double x0 = p.plot.PlotX(m.left() + 100), x1 = p.plot.PlotX(m.left() + 300);
    // A Ctrl-drag from 100 to 300 pixels into the main page zooms x to exactly that span. The y
    // range changes too, but stays ordered.
    p.plot.MouseDown1(Qt::LeftButton, Qt::ControlModifier, Qt::LeftButton, m.left() + 100,
                      m.top() + 20);
    p.plot.MouseMove1(Qt::ControlModifier, Qt::LeftButton, m.left() + 300, m.top() + 120);
    p.plot.MouseUp1(Qt::LeftButton, Qt::ControlModifier, Qt::NoButton, m.left() + 300,
                    m.top() + 120);
    EXPECT_NEAR(p.plot.XMin(), x0, 1e-9);
    EXPECT_NEAR(p.plot.XMax(), x1, 1e-9);
    EXPECT_GT(p.plot.YMax(), p.plot.YMin());

    const double before = p.plot.XMin();
    // A plain 10-pixel drag to the right pans the range. MouseX then reports the plot x of the
    // last position under the new range.
    p.plot.MouseDown1(Qt::LeftButton, Qt::NoModifier, Qt::LeftButton, 400, 100);
    p.plot.MouseMove1(Qt::NoModifier, Qt::LeftButton, 410, 100);
    p.plot.MouseUp1(Qt::LeftButton, Qt::NoModifier, Qt::NoButton, 410, 100);
    EXPECT_LT(p.plot.XMin(), before);  // dragged right: the range moves left
    EXPECT_NEAR(p.plot.MouseX(), p.plot.PlotX(410), 1e-9);
}

}  // namespace
}  // namespace l_my_fft_draw_test
}  // namespace ostrel

namespace ostrel {
namespace l_my_fft_draw_test {
namespace {

// A channel page's plot with a few bands, a crossover and the selected
// band's box and fill; written to $OSTREL_PLOT_PNG when set, to look at.
TEST(PlotControl, ChannelPicture) {
    Plot p;
    // Band centres, gains and Qs, with one colour per band below.
    struct Band {
        double hz, db, q;
    } bands[] = {{120, -4.5, 1.4}, {900, 6.0, 1.0}, {3200, -3.0, 2.5}, {9000, 4.0, 0.8}};
    constexpr TColor kBandColours[] = {0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    std::vector<double> total(kN, 0.0);
    for (int i = 0; i < kN; ++i) {
        const double f = IndexFreq(i);
        // Two crossover roll-offs. At 80 Hz and at 16 kHz each term is −10·log10(2) ≈ −3.0 dB, and
        // the eighth power makes them fall steeply outside that range.
        total[i] =
            -10 * std::log10(1 + std::pow(80 / f, 8)) - 10 * std::log10(1 + std::pow(f / 16000, 8));
    }
    for (int b = 0; b < 4; ++b) {
        const auto y = Bell(bands[b].hz, bands[b].db, bands[b].q);
        for (int i = 0; i < kN; ++i) total[i] += y[i];
        // Each band gets a block in slot b and a design-code-1 parameter set. Its bell is added
        // into the total curve, so the total shows every band.
        p.plot.DrawBlock(bands[b].db, FreqIndex(bands[b].hz), kBandColours[b], b, false, 1);
        p.plot.SetBlockParameter(b, bands[b].hz, bands[b].db, bands[b].q, 1);
    }
    // Slots 9 and 10 mark the crossover frequencies, with final values 3 and 2.
    p.plot.DrawBlock(0, FreqIndex(80), 0x00FF00, 9, false, 3);
    p.plot.DrawBlock(0, FreqIndex(16000), 0xFF0000, 10, false, 2);
    const auto other = Bell(2000, -2, 0.7);
    // The overlay is drawn before the total, and each has its own id and colour.
    p.plot.FFTDraw(other.data(), kN, 40, 0x008080, 0);  // an overlay of another channel
    p.plot.FFTDraw(total.data(), kN, 33, 0x0000FF, 0);
    const auto sel = Bell(bands[1].hz, bands[1].db, bands[1].q);
    // The second band (900 Hz) is the selected one, and its bell supplies the fill.
    p.plot.DrawParam(0, bands[1].db, FreqIndex(bands[1].hz), bands[1].hz, bands[1].q, 0x00FFFF);
    p.plot.DrawCurveFill(0, sel.data(), kN);
    p.plot.SetCurveDisplay(true);
    p.plot.SetParameterDisplay(true);
    p.plot.UpdateCurvePage();
    const QImage img = p.Shot();
    // Checks that block 0's own pixel is in its colour, even with the curves, fill and boxes
    // around it.
    EXPECT_EQ(img.pixel(p.At(p.plot.GetBlockPos(0).x(), p.plot.GetBlockPos(0).y())), Rgb(0x0000FF));
    // The picture is written only when the variable is set, so the test itself needs no file.
    if (const char* path = std::getenv("OSTREL_PLOT_PNG")) img.save(path);
}

}  // namespace
}  // namespace l_my_fft_draw_test
}  // namespace ostrel
