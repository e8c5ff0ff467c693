// Drawing core of the response plot: pages, grid, axes, curves, labels,
// titles and the layout. Overlays are in LMyFFTDrawOverlay.cpp, properties,
// copying and the mouse in LMyFFTDrawProps.cpp.

#include "LMyFFTDrawHpLp6dB.h"

#include <QFontMetrics>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "LColor.h"
#include "LMyFFTDrawPhase.h"
#include "LMyFFTDrawPrivate.h"

namespace ostrel {

using namespace plotgeo;

// The pages and fonts come from Initialize, and no page gets a bitmap here: paintEvent lays the
// pages out on its first pass, because lastWidth_ starts at 0 and the control is 500 pixels wide.
LMyFFTDrawHpLp6dB::LMyFFTDrawHpLp6dB(QWidget* owner) : QWidget(owner) {
    // paintEvent fills the whole rectangle with the background before it copies any page, so Qt
    // does not need to erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(500, 250);
    SetProperties();
    Initialize();
}

// QWidget cannot be copied, so the copy is a fresh widget under the same parent. It is built the
// same way as a new control and then takes the other's data and properties.
LMyFFTDrawHpLp6dB::LMyFFTDrawHpLp6dB(const LMyFFTDrawHpLp6dB& other)
    : QWidget(other.parentWidget()), LPlotView() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(other.size());
    SetProperties();
    Initialize();
    // AssignPlot comes last because it needs the plot list and the pages that Initialize has just
    // made.
    AssignPlot(other);
}

LMyFFTDrawHpLp6dB::~LMyFFTDrawHpLp6dB() {
    CleanUp();
}

// Resets the texts and the line to their starting values. Each constructor calls it once, before
// Initialize.
void LMyFFTDrawHpLp6dB::SetProperties() {
    xTitle_ = "Frequency ";
    yTitle_ = "dB";
    yLabel_ = "dB";
    plotTitle_ = "Frequency Response";
    line_ = Line{};
    CalculateLogMaxMin();
}

void LMyFFTDrawHpLp6dB::Initialize() {
    // The list and all nine pages are made fresh here. Every page pointer is non-null from now
    // until CleanUp, and the methods that dereference them without a check rely on that.
    list_ = std::make_unique<TPlotList>();
    for (auto* p : {&mainPage_, &xLabelPage_, &xTitlePage_, &yLabelPage_, &yTitlePage_,
                    &yTitleScratch_, &plotTitlePage_, &rightMarginPage_, &coordPage_})
        *p = std::make_unique<TPaintPage>();
    // All four fonts share one face at 11 pixels. Only the colours differ: lime for the titles and
    // the read-out, yellow for the axis labels.
    QFont f("Tahoma");
    f.setPixelSize(11);
    plotTitleFont_ = {f, ToQColor(kClLime)};
    axisTitleFont_ = {f, ToQColor(kClLime)};
    axisLabelFont_ = {f, ToQColor(kClYellow)};
    mouseCoordFont_ = {f, ToQColor(kClLime)};
    // There is no curve layer until the layout sizes it, and the drawing steps check isNull before
    // painting on it.
    curves_ = QImage();
    // Both flags are false, so the first update composites the overlays and builds the fill from
    // scratch.
    overlaysValid_ = false;
    fillValid_ = false;
}

void LMyFFTDrawHpLp6dB::CleanUp() {
    // Releases the list and the same nine pages; after this, no method that dereferences a page
    // may be called.
    list_.reset();
    for (auto* p : {&mainPage_, &xLabelPage_, &yLabelPage_, &plotTitlePage_, &xTitlePage_,
                    &yTitlePage_, &rightMarginPage_, &yTitleScratch_, &coordPage_})
        p->reset();
}

bool LMyFFTDrawHpLp6dB::Visible() const {
    // Qt sets WA_WState_ExplicitShowHide only once show() or hide() has been called. A control
    // never explicitly shown or hidden therefore counts as visible, even inside a hidden parent,
    // and only an explicit hide stops drawing.
    return !(testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden());
}

Axes LMyFFTDrawHpLp6dB::Geometry() const {
    // The axes are built anew on each call from the current range, the axis formats and the main
    // page's size, so there is no cached mapping to clear after any of them changes.
    Axes a;
    a.xMin = xMin_, a.xMax = xMax_, a.yMin = yMin_, a.yMax = yMax_;
    a.xLog = xAxisFormat_ == afLog, a.yLog = yAxisFormat_ == afLog;
    if (mainPage_) a.w = mainPage_->BitmapRect.width(), a.h = mainPage_->BitmapRect.height();
    return a;
}

int LMyFFTDrawHpLp6dB::GetPlotWidth() const {
    // Requires mainPage_ to exist. The width is that of the plot's bitmap rectangle, not of the
    // control.
    return mainPage_->BitmapRect.width();
}
int LMyFFTDrawHpLp6dB::GetPlotHeight() const {
    return mainPage_->BitmapRect.height();
}

// --- curves ---

bool LMyFFTDrawHpLp6dB::AddPlot(const double* x, const double* y, int n, int id, TColor colour,
                                int style) {
    // The list's answer is returned unchanged. Either way, the ranges are searched again and the
    // plot is drawn or marked dirty.
    const bool existed = list_->AddPlot(x, y, n, id, colour, style);
    AfterData();
    return existed;
}

void LMyFFTDrawHpLp6dB::AfterData() {
    FindXMaxMin();
    FindYMaxMin();
    // With AutoRedraw on and the layers in place, the curves and labels are drawn at once.
    // Otherwise dirty_ makes the next paintEvent run the full Redraw. The main page itself is not
    // queued for the screen here.
    if (autoRedraw_ && LayersAllocated())
        DrawPlotsAndLabelsNoUpdate();
    else
        dirty_ = true;
}

bool LMyFFTDrawHpLp6dB::FFTDraw(const double* y, int n, int id, TColor colour, int style) {
    // A null y or a negative count gives an empty plot under this id, without reading through the
    // pointer.
    n = y ? std::max(n, 0) : 0;
    std::vector<double> x(n);
    // x is the point index: n = 3 gives x = 0, 1, 2.
    for (int i = 0; i < n; ++i) x[i] = i;
    return AddPlot(x.data(), y, n, id, colour, style);
}

bool LMyFFTDrawHpLp6dB::FFTDraw(const double* x, const double* y, int n, int id, TColor colour,
                                int style) {
    // A null x or y likewise gives zero points.
    return AddPlot(x, y, (x && y) ? std::max(n, 0) : 0, id, colour, style);
}

bool LMyFFTDrawHpLp6dB::FFTDraw(const double* y, int n, double xFirst, double xLast, int id,
                                TColor colour, int style) {
    n = y ? std::max(n, 0) : 0;
    // Every entry starts at xFirst, so with n = 1 the loop does not run and nothing is divided by
    // n - 1 = 0.
    std::vector<double> x(n, xFirst);
    // With n = 5, xFirst = 0 and xLast = 100, this gives 0, 25, 50, 75, 100.
    for (int i = 1; i < n; ++i) x[i] = i * (xLast - xFirst) / (n - 1) + xFirst;
    return AddPlot(x.data(), y, n, id, colour, style);
}

bool LMyFFTDrawHpLp6dB::RemovePlot(int id) {
    // An unknown id returns false and leaves the ranges and the pixels as they were.
    if (!list_->RemovePlot(id)) return false;
    AfterData();
    return true;
}

// --- drawing core ---

void LMyFFTDrawHpLp6dB::Redraw() {
    // This is the full drawing pass: the curve layer and the labels, then the titles. Clearing
    // dirty_ stops the next paint from doing it again.
    DrawPlotsAndLabels();
    DrawTitles();
    dirty_ = false;
}

void LMyFFTDrawHpLp6dB::DrawPlotsAndLabels() {
    DrawPlotsAndLabelsNoUpdate();
    UpdatePaintPage(*mainPage_);
}

void LMyFFTDrawHpLp6dB::DrawPlotsAndLabelsNoUpdate() {
    DrawAllPlots();
    DrawXAxisLabels();
    DrawYAxisLabels();
}

void LMyFFTDrawHpLp6dB::DrawAllPlots() {
    // Nothing is drawn while the control is explicitly hidden, and the overlays keep their state.
    if (!Visible()) return;
    // The layer is rebuilt from the background up: grid, ticks and axis first, then each plot in
    // list order, so a later plot covers an earlier one where they cross.
    curves_.fill(ToQColor(color_));
    if (!curves_.isNull()) {
        QPainter p(&curves_);
        DrawGridOn(p);
        DrawTicksOn(p);
        DrawAxisOn(p);
        for (const TPlotListMember* m = list_->Head; m; m = m->Next) DrawOnePlotOn(p, *m);
    }
    // The shown page is now stale; the next UpdatePaintPage composites the overlays over the new
    // layer.
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawGrid() {
    // Draws on top of what the layer already holds, without clearing it first.
    if (curves_.isNull()) return;
    QPainter p(&curves_);
    DrawGridOn(p);
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawTicks() {
    if (curves_.isNull()) return;
    QPainter p(&curves_);
    DrawTicksOn(p);
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawAxis() {
    if (!Visible() || curves_.isNull()) return;
    QPainter p(&curves_);
    DrawAxisOn(p);
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawOnePlot(const TPlotListMember& m) {
    if (!Visible() || curves_.isNull()) return;
    QPainter p(&curves_);
    DrawOnePlotOn(p, m);
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawGridOn(QPainter& p) {
    const Axes a = Geometry();
    // This pen serves every horizontal line, and on a log x axis every vertical line too. A linear
    // x axis picks axis or grid colour line by line.
    p.setPen(CosmeticPen(gridColor_));
    if (showHorzGrid_)
        for (double v : HorizontalGridValues(a, numHorzGrid_)) {
            const int y = TruncPixel(a.ScreenY(v));
            GdiLine(p, 0, y, a.w, y);
        }
    if (!showVertGrid_) return;
    const auto lines = VerticalGrid(a, numVertGrid_, fftNumber_, sampleRate_);
    for (const VLine& l : lines) {
        const int sx = TruncPixel(l.sx);
        // The pen is chosen before the range check, so a line off the page still sets the pen for
        // the lines after it.
        if (a.xLog == false) p.setPen(CosmeticPen(l.axisColour ? axisColor_ : gridColor_));
        if (sx < 0 || sx >= a.w) continue;  // clipped anyway
        GdiLine(p, sx, 0, sx, a.h);
    }
}

void LMyFFTDrawHpLp6dB::DrawTicksOn(QPainter& p) {
    const Axes a = Geometry();
    // Horizontal ticks start at the left edge and run horzTickLength_ pixels to the right;
    // vertical ticks rise from the bottom edge.
    p.setPen(CosmeticPen(axisColor_));
    if (showHorzTicks_)
        for (double v : HorizontalGridValues(a, numHorzGrid_)) {
            const int y = TruncPixel(a.ScreenY(v));
            GdiLine(p, 0, y, horzTickLength_, y);
        }
    if (!showVertTicks_) return;
    // A linear axis ticks the audio lines 2 pixels longer than asked.
    const int len = a.xLog ? vertTickLength_ : vertTickLength_ + 2;
    for (const VLine& l : VerticalGrid(a, numVertGrid_, fftNumber_, sampleRate_)) {
        const int sx = TruncPixel(l.sx);
        if (sx >= 0 && sx < a.w) GdiLine(p, sx, a.h, sx, a.h - len);
    }
}

void LMyFFTDrawHpLp6dB::DrawAxisOn(QPainter& p) {
    const Axes a = Geometry();
    p.setPen(CosmeticPen(axisColor_));
    p.setBrush(Qt::NoBrush);
    // asBox and asCenteredBox draw the frame, and asCentered and asCenteredBox draw the lines
    // through zero. asLB draws only the left and bottom edges.
    const bool box = axisStyle_ == asBox || axisStyle_ == asCenteredBox;
    const bool centred = axisStyle_ == asCentered || axisStyle_ == asCenteredBox;
    // The rectangle is w - 1 by h - 1, so the 1-pixel pen lands on the last column and row rather
    // than beyond the image. An empty page gets no frame.
    if (box && a.w > 0 && a.h > 0) p.drawRect(0, 0, a.w - 1, a.h - 1);
    if (centred) {
        // A zero-height range has no zero line to place, so that line is skipped; the x test below
        // does the same.
        if (yMax_ != yMin_) {
            const int y = TruncPixel(a.ScreenY(0));
            GdiLine(p, 0, y, a.w, y);
        }
        if (xMax_ != xMin_) {
            const int x = TruncPixel(a.ScreenX(0));
            GdiLine(p, x, 0, x, a.h);
        }
    }
    if (axisStyle_ == asLB) {
        GdiLine(p, 0, 0, 0, a.h - 1);
        GdiLine(p, 0, a.h - 1, a.w, a.h - 1);
    }
}

namespace {

// Which sides of the page (with a pen's margin) a point lies beyond; a segment
// whose ends share a side cannot touch the page.
int OutCode(const QPoint& q, int w, int h) {
    // Bits 1, 2, 4 and 8 mean left, right, above and below. With w = 100: x = -4 gives 1, x = 104
    // gives 2, and x = 103 gives 0.
    constexpr int m = 3;
    return (q.x() < -m ? 1 : 0) | (q.x() > w + m ? 2 : 0) | (q.y() < -m ? 4 : 0) |
           (q.y() > h + m ? 8 : 0);
}

// Whether b lies on the vertical or horizontal stretch from a to c.
bool Between(const QPoint& a, const QPoint& b, const QPoint& c) {
    // All three lie on one column, and b must sit between a and c inclusive, in either order. a =
    // (5,0), b = (5,3), c = (5,7) gives true; c = (5,1) gives false, because the run turns back.
    if (a.x() == b.x() && b.x() == c.x())
        return (a.y() <= b.y() && b.y() <= c.y()) || (a.y() >= b.y() && b.y() >= c.y());
    if (a.y() == b.y() && b.y() == c.y())
        return (a.x() <= b.x() && b.x() <= c.x()) || (a.x() >= b.x() && b.x() >= c.x());
    return false;
}

}  // namespace

void LMyFFTDrawHpLp6dB::DrawOnePlotOn(QPainter& p, const TPlotListMember& m) {
    // Style 0 draws lines only, 1 and 2 draw squares only, and 3 and 4 draw both. Any other style
    // draws nothing.
    const bool lines = m.Style == 0 || m.Style == 3 || m.Style == 4;
    const bool squares = m.Style >= 1 && m.Style <= 4;
    if (!lines && !squares) return;
    const Axes a = Geometry();
    const int W = a.w, H = a.h;
    QPen pen(ToQColor(m.Color), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    // Marks are filled with the curve colour for styles 1 and 3. For styles 2 and 4 they are
    // filled with the background, so they show as outlines.
    p.setBrush(ToQColor(m.Style == 1 || m.Style == 3 ? m.Color : color_));
    // Points beyond either stored array are never read, even if NumPoints claims more.
    const int n = std::min<int>(m.NumPoints, static_cast<int>(std::min(m.X.size(), m.Y.size())));

    // The curve goes out as polyline runs: a run ends where the pen only
    // moves (a point far outside the page, a non-finite value, or a segment
    // that lies wholly beyond one edge); repeated pixels are dropped.
    std::vector<QPoint>& run = runScratch_;
    // A member buffer, so its capacity carries over between curves and redraws.
    run.clear();
    // A 2-pixel pen drawn as a 2 x 2 stamp: the run as a 1-pixel polyline
    // three times, shifted right and down. Thin aliased lines take the raster
    // engine's fast line path; a wide pen would go through the stroker.
    QPen thin(ToQColor(m.Color), 1);
    thin.setCosmetic(true);
    // A run of one point draws nothing, and squares-only styles never draw lines. The run holds
    // the caller's points again when the lambda returns.
    auto flush = [&] {
        if (!lines || run.size() < 2) return;
        p.setPen(thin);
        const int count = static_cast<int>(run.size());
        p.drawPolyline(run.data(), count);
        // The offsets build up: the first pass is at (0,0), then (1,0), then (0,1). The last shift
        // below puts the points back.
        for (const QPoint d : {QPoint(1, 0), QPoint(-1, 1)}) {
            for (QPoint& q : run) q += d;
            p.drawPolyline(run.data(), count);
        }
        for (QPoint& q : run) q -= QPoint(0, 1);
        p.setPen(pen);
    };
    std::vector<QPoint> marks;
    for (int i = 0; i < n; ++i) {
        const double fx = a.ScreenX(m.X[i]), fy = a.ScreenY(m.Y[i]);
        if (!IsFinite(fx) || !IsFinite(fy)) {  // no position: the next point starts afresh
            // The run so far is drawn before it breaks, and this point gets no square mark.
            flush();
            run.clear();
            continue;
        }
        const QPoint q(TruncPixel(fx), TruncPixel(fy));
        if (squares) marks.push_back(q);
        // A point more than two page sizes off the page ends the run and starts a new one at
        // itself. On a 500-pixel page, x = 1500 already counts. The segment into it is not drawn,
        // the one out of it is, and its mark is kept.
        if (q.x() < -2 * W || q.x() >= 3 * W || q.y() < -2 * H || q.y() >= 3 * H) {
            flush();
            run.assign(1, q);  // move only
            continue;
        }
        if (run.empty()) {
            run.push_back(q);
        } else if (q != run.back()) {
            // Both ends lie beyond the same side, so the segment cannot show and the run breaks
            // instead of carrying it.
            if (OutCode(run.back(), W, H) & OutCode(q, W, H)) {
                flush();
                run.assign(1, q);
            } else if (run.size() >= 2 && Between(run[run.size() - 2], run.back(), q)) {
                run.back() = q;  // a straight vertical or horizontal stretch: same pixels
            } else {
                run.push_back(q);
            }
        }
    }
    // The last run is drawn here; nothing else in the loop would flush it.
    flush();
    if (squares) {
        const int s = pointSize_;
        // Marks go on after all the lines, so they sit on top. With pointSize_ 2, each is a 4 by 4
        // rectangle at the point, outlined with the 2-pixel pen.
        for (const QPoint& q : marks) p.drawRect(q.x() - s, q.y() - s, 2 * s, 2 * s);
    }
}

// --- labels and titles ---

void LMyFFTDrawHpLp6dB::DrawXAxisLabels() {
    // Labels go at fixed log10 positions from kXLabelLog10, as many as XLabelCount allows for the
    // control's width. xLabelTexts_ keeps exactly the texts drawn.
    if (!showXLabel_) return;
    TPaintPage& pg = *xLabelPage_;
    pg.ClearPage(ToQColor(color_));
    pg.SetPageFont(axisLabelFont_.font, axisLabelFont_.color);
    const Axes a = Geometry();
    const QFontMetrics fm(pg.Font);
    xLabelTexts_.clear();
    {
        // The painter lives in this block so that it has finished with the page before
        // UpdatePaintPage queues it; the same holds in DrawYAxisLabels.
        PagePainter p(pg);
        const int count = XLabelCount(width());
        for (int k = 0; k < count; ++k) {
            const double v = kXLabelLog10[k];
            // Maps log10 of the frequency onto the point index in proportion. With P points and F
            // = HalfRate, a label at 10^v sits at index v·P / log10 F, so v = log10 F lands on P
            // and v = 0 on index 0.
            const double x = v * PointCount(fftNumber_) / std::log10(HalfRate(sampleRate_));
            const QString t = QString::fromStdString(
                XLabelText(std::pow(10.0, v), xLabelFormat_, xLabelPrecision_, xLabelDigits_));
            xLabelTexts_.push_back(t);
            // Each label is centred on its position by half its advance, one pixel below the top
            // of the page.
            p.Text(TruncPixel(a.ScreenX(x) - 0.5 * fm.horizontalAdvance(t)), 1, t);
        }
    }
    UpdatePaintPage(pg);
}

void LMyFFTDrawHpLp6dB::DrawYAxisLabels() {
    if (!showYLabel_) return;
    TPaintPage& pg = *yLabelPage_;
    pg.ClearPage(ToQColor(color_));
    pg.SetPageFont(axisLabelFont_.font, axisLabelFont_.color);
    const QFontMetrics fm(pg.Font);
    yLabelTexts_.clear();
    {
        PagePainter p(pg);
        const int pw = pg.Bitmap.width();
        for (const auto& l : YLabels(Geometry(), numHorzGrid_, yLabelScale_, yLabelFormat_,
                                     yLabelPrecision_, yLabelDigits_, fm.height())) {
            const QString t = QString::fromStdString(l.text) + yLabel_;
            yLabelTexts_.push_back(t);
            // Each label is right-aligned to end 2 pixels inside the page's right edge, at the y
            // that YLabels gives it.
            p.Text(pw - fm.horizontalAdvance(t) - 2, l.y, t);
        }
    }
    UpdatePaintPage(pg);
}

void LMyFFTDrawHpLp6dB::DrawTitles() {
    const QColor bg = ToQColor(color_);
    const int W = GetPlotWidth(), H = GetPlotHeight();
    TPaintPage& pt = *plotTitlePage_;
    pt.ClearPage(bg);
    // The title page is cleared and queued even while the title is hidden, so an old title never
    // stays on screen.
    if (showPlotTitle_) {
        pt.SetPageFont(plotTitleFont_.font, plotTitleFont_.color);
        const QFontMetrics fm(pt.Font);
        // Centred across the plot width W and shifted right by layout_.L, with its top 1.5 line
        // heights above the page's bottom.
        PagePainter(pt).Text((W - fm.horizontalAdvance(plotTitle_)) / 2 + layout_.L,
                             pt.Bitmap.height() - 3 * fm.height() / 2, plotTitle_);
    }
    UpdatePaintPage(pt);
    if (showXTitle_) {
        TPaintPage& pg = *xTitlePage_;
        pg.ClearPage(bg);
        pg.SetPageFont(axisTitleFont_.font, axisTitleFont_.color);
        const QFontMetrics fm(pg.Font);
        PagePainter(pg).Text((pg.Bitmap.width() - fm.horizontalAdvance(xTitle_)) / 2,
                             pg.Bitmap.height() - 3 * fm.height() / 2, xTitle_);
        UpdatePaintPage(pg);
    }
    if (showYTitle_) {
        TPaintPage& pg = *yTitlePage_;
        // Both pages are cleared and take the title font. The scratch page gets the title at its
        // own origin, in the size ResizePaintPage gave it.
        for (TPaintPage* q : {&pg, yTitleScratch_.get()}) {
            q->ClearPage(bg);
            q->SetPageFont(axisTitleFont_.font, axisTitleFont_.color);
        }
        const QFontMetrics fm(pg.Font);
        PagePainter(*yTitleScratch_).Text(0, 0, yTitle_);
        // Half a line height in from the left, and down by half of what the title's advance leaves
        // of the plot height H.
        PagePainter(pg).Text(fm.height() / 2, (H - fm.horizontalAdvance(yTitle_)) / 2, yTitle_);
        UpdatePaintPage(pg);
    }
    // The right margin strip only ever holds background and is cleared and queued on every pass.
    rightMarginPage_->ClearPage(bg);
    UpdatePaintPage(*rightMarginPage_);
}

// --- layout ---

LMyFFTDrawHpLp6dB::LabelWidths LMyFFTDrawHpLp6dB::WidestLabels(const QFont& labelFont,
                                                               const QFont& coordFont) const {
    // The y-label strip fits any number in the label format: measure pi at
    // every power of ten the format can show. That is 400 texts shaped; every
    // plot of the main window has the same fonts and formats, so each set is
    // measured once for the program.
    const int prec = std::max(xLabelPrecision_, yLabelPrecision_);
    const int digits = std::max(xLabelDigits_, yLabelDigits_);
    // The key holds both font keys and every format field that is measured, so a change to any of
    // them measures afresh. Entries are never removed.
    const QString key =
        labelFont.key() + '|' + coordFont.key() +
        QString::asprintf("|%d %d %d %d %d %d", int(xLabelFormat_), int(yLabelFormat_), prec,
                          digits, yLabelPrecision_, yLabelDigits_);
    static QHash<QString, LabelWidths> measured;  // GUI thread only
    if (const auto it = measured.constFind(key); it != measured.cend()) return *it;
    const QFontMetrics label(labelFont), coord(coordFont);
    LabelWidths w;
    // The label width uses the wider precision and digit count of the two axes. The coordinate
    // width uses the y format with an "x = " prefix.
    for (int k = -100; k <= 100; ++k) {
        const double v = std::numbers::pi * std::pow(10.0, k);
        w.label = std::max(w.label, label.horizontalAdvance(QString::fromStdString(
                                        FloatToText(v, xLabelFormat_, prec, digits))));
        w.coord = std::max(
            w.coord, coord.horizontalAdvance(QString::fromStdString(
                         "x = " + FloatToText(v, yLabelFormat_, yLabelPrecision_, yLabelDigits_))));
    }
    measured.insert(key, w);
    return w;
}

void LMyFFTDrawHpLp6dB::HoldLayout(bool hold) {
    layoutHeld_ = hold;
    // Releasing lays the pages out once, and only if a layout was asked for while held.
    // std::exchange clears the request, so a second release does nothing.
    if (!hold && std::exchange(layoutWanted_, false)) ResizePaintPage();
}

void LMyFFTDrawHpLp6dB::ResizePaintPage() {
    if (layoutHeld_) {
        layoutWanted_ = true;
        return;
    }
    LayoutIn in;
    in.width = width(), in.height = height();
    in.showXLabel = showXLabel_, in.showXTitle = showXTitle_, in.showYLabel = showYLabel_;
    in.showYTitle = showYTitle_, in.showPlotTitle = showPlotTitle_;
    in.showCoordinates = showCoordinates_;
    const QFontMetrics label(axisLabelFont_.font), title(axisTitleFont_.font),
        plotTitle(plotTitleFont_.font), coord(mouseCoordFont_.font);
    in.xLabelTh = label.height();
    in.xTitleTh = title.height();
    in.yTitleTh = title.height();
    in.plotTitleTh = plotTitle.height();
    in.coordH = coord.height();
    const LabelWidths widths = WidestLabels(axisLabelFont_.font, mouseCoordFont_.font);
    in.yLabelW = widths.label;
    in.coordW = widths.coord;
    // Layout may turn elements off where there is too little room. Its choice is written back over
    // the show flags, and those flags are what the next layout receives.
    layout_ = Layout(in);
    showXLabel_ = layout_.showXLabel, showXTitle_ = layout_.showXTitle;
    showYLabel_ = layout_.showYLabel, showYTitle_ = layout_.showYTitle;
    showPlotTitle_ = layout_.showPlotTitle;

    // Until the first paint, with SetLayersWhenShown on, the pages get rectangles but no bitmaps,
    // and the curve layer is dropped.
    const bool allocate = LayersAllocated();
    auto place = [allocate](TPaintPage& pg, const Rect& r) {
        pg.SetPageRect(r.left, r.top, r.right, r.bottom, allocate);
    };
    if (showCoordinates_) {
        place(*coordPage_, layout_.coord);
        coordPage_->SetPageFont(mouseCoordFont_.font, mouseCoordFont_.color);
    }
    if (layout_.placed) {
        place(*mainPage_, layout_.main);
        place(*xLabelPage_, layout_.xLabel);
        place(*xTitlePage_, layout_.xTitle);
        place(*yLabelPage_, layout_.yLabel);
        place(*yTitlePage_, layout_.yTitle);
        place(*plotTitlePage_, layout_.plotTitle);
        place(*rightMarginPage_, layout_.rightMargin);
        if (!allocate) {
            curves_ = QImage();
        } else if (curves_.size() != mainPage_->Bitmap.size()) {
            curves_ = QImage(mainPage_->Bitmap.size(), QImage::Format_RGB32);
            curves_.fill(ToQColor(color_));
        }
    }
    if (showYTitle_)
        yTitleScratch_->SetPageRect(0, 0, title.horizontalAdvance(yTitle_), title.height(),
                                    allocate);
    xLabelPage_->SetPageFont(axisLabelFont_.font, axisLabelFont_.color);
    yLabelPage_->SetPageFont(axisLabelFont_.font, axisLabelFont_.color);
    plotTitlePage_->SetPageFont(plotTitleFont_.font, plotTitleFont_.color);
    xTitlePage_->SetPageFont(axisTitleFont_.font, axisTitleFont_.color);
    yTitlePage_->SetPageFont(axisTitleFont_.font, axisTitleFont_.color);
    // Each block slot's screen position follows the new geometry from its stored plot value.
    for (int i = 0; i < kBlockSlots; ++i)
        SetBlockPosition(ScreenX(blocks_[i].x), ScreenY(blocks_[i].y), i);
    // The fill outline depends on the geometry, so it and the overlays are rebuilt on their next
    // use.
    InvalidateFill();
}

// --- pages on the control ---

void LMyFFTDrawHpLp6dB::UpdatePaintPage(TPaintPage& page) {
    // The shown main page is recomposed first, so whichever page is queued, the overlays on screen
    // are current.
    if (!overlaysValid_) PaintOverlays();
    if (&page == mainPage_.get()) coordShown_ = false;  // the copy covers the read-out
    if (&page == coordPage_.get()) coordShown_ = true;
    if (!inPaint_) update(page.ControlRect);  // a paint pass shows every page anyway
}

void LMyFFTDrawHpLp6dB::UpdateCurvePage() {
    UpdatePaintPage(*mainPage_);
}

void LMyFFTDrawHpLp6dB::RedrawScreen() {
    // Only queues pages to be copied again; nothing is redrawn into them.
    if (showXLabel_) UpdatePaintPage(*xLabelPage_);
    if (showXTitle_) UpdatePaintPage(*xTitlePage_);
    if (showYLabel_) UpdatePaintPage(*yLabelPage_);
    if (showYTitle_) UpdatePaintPage(*yTitlePage_);
    if (showPlotTitle_) UpdatePaintPage(*plotTitlePage_);
    UpdatePaintPage(*rightMarginPage_);
    UpdatePaintPage(*mainPage_);
}

void LMyFFTDrawHpLp6dB::ClearPlot() {
    const QColor bg = ToQColor(color_);
    // The coordinate page is not erased here.
    if (showXLabel_) xLabelPage_->ClearPage(bg);
    if (showXTitle_) xTitlePage_->ClearPage(bg);
    if (showYLabel_) yLabelPage_->ClearPage(bg);
    if (showYTitle_) {
        yTitlePage_->ClearPage(bg);
        yTitleScratch_->ClearPage(bg);
    }
    if (showPlotTitle_) plotTitlePage_->ClearPage(bg);
    rightMarginPage_->ClearPage(bg);
    curves_.fill(bg);
    mainPage_->ClearPage(bg);
    overlaysValid_ = true;  // erased, overlays included, until the next update
}

bool LMyFFTDrawHpLp6dB::SetPlotWidth(int width) {
    // Keeps the height and the on-screen rectangle. Both the main bitmap and the curve layer are
    // remade at the new width in background colour, so the curves need a redraw. A negative width
    // becomes 0, and the result is always true.
    const int h = mainPage_->BitmapRect.height();
    width = std::max(0, width);
    mainPage_->BitmapRect = QRect(0, 0, width, h);
    mainPage_->Bitmap = QImage(width, h, QImage::Format_RGB32);
    mainPage_->Bitmap.fill(ToQColor(color_));
    curves_ = QImage(width, h, QImage::Format_RGB32);
    curves_.fill(ToQColor(color_));
    InvalidateFill();
    return true;
}

void LMyFFTDrawHpLp6dB::paintEvent(QPaintEvent* e) {
    // The first paint marks the control shown, which is what LayersAllocated waits for. Setting
    // lastWidth_ to -1 then forces a layout with bitmaps below.
    if (!shown_) {
        shown_ = true;
        if (layersWhenShown_) lastWidth_ = -1;  // lay the pages out with their bitmaps now
    }
    // Any size change lays the pages out again and redraws everything in this same pass.
    if (width() != lastWidth_ || height() != lastHeight_) {
        lastWidth_ = width(), lastHeight_ = height();
        ResizePaintPage();
        dirty_ = true;
    }
    // While inPaint_ is set, UpdatePaintPage does not schedule another paint from inside this one.
    inPaint_ = true;
    if (dirty_) Redraw();
    if (!overlaysValid_) PaintOverlays();
    inPaint_ = false;
    QPainter p(this);
    p.setClipRegion(e->region());
    // The background goes down first, so strips that no page covers show the control's colour. The
    // clip limits all of this to the damaged region.
    p.fillRect(rect(), ToQColor(color_));
    auto blit = [&](const TPaintPage& pg) {
        if (!pg.Bitmap.isNull()) p.drawImage(pg.ControlRect.topLeft(), pg.Bitmap);
    };
    // Copy order matters where pages overlap: the main page comes after the margins and labels,
    // and the coordinate read-out comes last, on top of it.
    blit(*plotTitlePage_);
    if (showYTitle_) blit(*yTitlePage_);
    if (showYLabel_) blit(*yLabelPage_);
    if (showXLabel_) blit(*xLabelPage_);
    if (showXTitle_) blit(*xTitlePage_);
    blit(*rightMarginPage_);
    blit(*mainPage_);
    if (coordShown_ && showCoordinates_) blit(*coordPage_);
    if (band_) {
        // Inverting, so the rectangle shows on any background.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*band_);
    }
    // The painter is ended before OnPaint, so receivers never see one still open on the widget.
    p.end();
    emit OnPaint();
}

QImage LMyFFTDrawHpLp6dB::Snapshot() {
    // render runs paintEvent, which fills the whole rectangle, so any pixel left magenta was
    // painted by nothing.
    QImage img(size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    render(&img);
    return img;
}

}  // namespace ostrel
