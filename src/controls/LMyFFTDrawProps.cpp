// Properties, range repairs, per-plot accessors, copying and the mouse of the
// response plot.

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "LMyFFTDrawHpLp6dB.h"
#include "LMyFFTDrawPrivate.h"

namespace ostrel {

using namespace plotgeo;

// Redraw rules of the setters.
void LMyFFTDrawHpLp6dB::R1() {
    // Used by the setters that change scale, axes or grid counts: with auto redraw on, the plots
    // and labels are repainted at once; otherwise only the dirty flag is set, for a later Redraw.
    if (autoRedraw_)
        DrawPlotsAndLabels();
    else
        dirty_ = true;
}

// Used by the setters that change what takes room on the control (labels, titles, fonts), after
// ResizePaintPage has laid out the pages, so the whole control is redrawn.
void LMyFFTDrawHpLp6dB::R2() {
    if (autoRedraw_)
        Redraw();
    else
        dirty_ = true;
}

// Used by the setters that change only how curves, grid and ticks are drawn, so only the plots are
// repainted.
void LMyFFTDrawHpLp6dB::R3() {
    if (autoRedraw_)
        DrawAllPlots();
    else
        dirty_ = true;
}

void LMyFFTDrawHpLp6dB::SetColor(TColor c) {
    // Unlike the other setters, the background colour ignores auto redraw: the control is always
    // marked dirty and an update is queued.
    color_ = c;
    dirty_ = true;
    update();
}

void LMyFFTDrawHpLp6dB::SetAxisColor(TColor v) {
    // Draws the axis at once, whether or not auto redraw is on.
    axisColor_ = v;
    DrawAxis();
}

void LMyFFTDrawHpLp6dB::SetAxisStyle(TMyAxisStyle v) {
    axisStyle_ = v;
    R1();
}

void LMyFFTDrawHpLp6dB::FixAxisFormat(bool xAxis) {
    double& mx = xAxis ? xMax_ : yMax_;
    double& mn = xAxis ? xMin_ : yMin_;
    // A log axis needs positive bounds. For example, max 100 and min -5 give min 10, and a max of
    // 0 or below gives the range 1..10.
    if (mx > 0 && mn <= 0) mn = 0.1 * mx;
    if (mx <= 0) mx = 10, mn = 1;
    CalculateLogMaxMin();
}

void LMyFFTDrawHpLp6dB::SetYAxisFormat(TMyAxisFormat v) {
    yAxisFormat_ = v;
    // Autoscaling runs first because data can give a bound of zero or below, which the log repair
    // must then see.
    FindYMaxMin();
    if (v == afLog) FixAxisFormat(false);
    R1();
}

void LMyFFTDrawHpLp6dB::SetXAxisFormat(TMyAxisFormat v) {
    xAxisFormat_ = v;
    FindXMaxMin();
    if (v == afLog) FixAxisFormat(true);
    R1();
}

void LMyFFTDrawHpLp6dB::SetYLabelFormat(TStringFloatFormat v) {
    yLabelFormat_ = v;
    // Reapplies the current show flag so the label pages are resized and redrawn with the new text
    // format.
    SetShowYLabel(showYLabel_);
}
void LMyFFTDrawHpLp6dB::SetXLabelFormat(TStringFloatFormat v) {
    xLabelFormat_ = v;
    SetShowXLabel(showXLabel_);
}
void LMyFFTDrawHpLp6dB::SetYLabelPrecision(int v) {
    yLabelPrecision_ = v;
    SetShowYLabel(showYLabel_);
}
void LMyFFTDrawHpLp6dB::SetXLabelPrecision(int v) {
    xLabelPrecision_ = v;
    SetShowXLabel(showXLabel_);
}
void LMyFFTDrawHpLp6dB::SetYLabelDigits(int v) {
    yLabelDigits_ = v;
    SetShowYLabel(showYLabel_);
}
void LMyFFTDrawHpLp6dB::SetXLabelDigits(int v) {
    xLabelDigits_ = v;
    SetShowXLabel(showXLabel_);
}

void LMyFFTDrawHpLp6dB::SetShowXLabel(bool v) {
    showXLabel_ = v;
    ResizePaintPage();
    R2();
}

void LMyFFTDrawHpLp6dB::SetShowYLabel(bool v) {
    showYLabel_ = v;
    ResizePaintPage();
    R2();
}

void LMyFFTDrawHpLp6dB::SetShowCoordinates(bool v) {
    showCoordinates_ = v;
    // When the control is hidden or auto redraw is off, only the flag changes. Otherwise the
    // coordinate page is cleared to the background, its area is repainted and the plots are
    // redrawn.
    if (Visible() && autoRedraw_) {
        coordPage_->ClearPage(ToQColor(color_));
        coordShown_ = true;
        update(coordPage_->ControlRect);
        DrawAllPlots();
    }
}

void LMyFFTDrawHpLp6dB::SetYAutoScale(bool v) {
    yAutoScale_ = v;
    FindYMaxMin();
    R1();
}

void LMyFFTDrawHpLp6dB::SetXAutoScale(bool v) {
    xAutoScale_ = v;
    FindXMaxMin();
    R1();
}

void LMyFFTDrawHpLp6dB::SetYLabelScale(double v) {
    yLabelScale_ = v;
    R1();
}

// A bound that is not a number is ignored: it would reach every pixel conversion.
void LMyFFTDrawHpLp6dB::SetYMax(double v) {
    if (!IsFinite(v)) return;
    yMax_ = v;
    // Equal bounds are widened before the logs are taken. For example, SetYMax(5) with a linear
    // min of 5 gives the range 5..6.
    CompareMaxMin();
    CalculateLogMaxMin();
    R1();
}
void LMyFFTDrawHpLp6dB::SetYMin(double v) {
    if (!IsFinite(v)) return;
    yMin_ = v;
    CompareMaxMin();
    CalculateLogMaxMin();
    R1();
}
void LMyFFTDrawHpLp6dB::SetXMax(double v) {
    if (!IsFinite(v)) return;
    xMax_ = v;
    CompareMaxMin();
    CalculateLogMaxMin();
    R1();
}
void LMyFFTDrawHpLp6dB::SetXMin(double v) {
    if (!IsFinite(v)) return;
    xMin_ = v;
    CompareMaxMin();
    CalculateLogMaxMin();
    R1();
}

void LMyFFTDrawHpLp6dB::SetPointSize(int v) {
    // The point size is clamped to 1..10, so 0 becomes 1 and 25 becomes 10.
    pointSize_ = std::clamp(v, 1, 10);
    R3();
}

void LMyFFTDrawHpLp6dB::SetShowHorzGrid(bool v) {
    showHorzGrid_ = v;
    R3();
}
void LMyFFTDrawHpLp6dB::SetShowVertGrid(bool v) {
    showVertGrid_ = v;
    R3();
}
void LMyFFTDrawHpLp6dB::SetShowHorzTicks(bool v) {
    showHorzTicks_ = v;
    R3();
}
void LMyFFTDrawHpLp6dB::SetShowVertTicks(bool v) {
    showVertTicks_ = v;
    R3();
}
void LMyFFTDrawHpLp6dB::SetHorzTickLength(int v) {
    // A tick may be no longer than the control is wide. The max with zero keeps the clamp's upper
    // bound from falling below its lower bound.
    horzTickLength_ = std::clamp(v, 0, std::max(0, width()));
    R3();
}
void LMyFFTDrawHpLp6dB::SetVertTickLength(int v) {
    vertTickLength_ = std::clamp(v, 0, std::max(0, height()));
    R3();
}
void LMyFFTDrawHpLp6dB::SetNumHorzGrid(int v) {
    // A negative grid count is stored as zero.
    numHorzGrid_ = std::max(0, v);
    R1();
}
void LMyFFTDrawHpLp6dB::SetNumVertGrid(int v) {
    numVertGrid_ = std::max(0, v);
    R1();
}
void LMyFFTDrawHpLp6dB::SetGridColor(TColor v) {
    gridColor_ = v;
    R3();
}

void LMyFFTDrawHpLp6dB::SetAutoRedraw(bool v) {
    // Turning auto redraw on redraws everything to catch up with changes made while it was off.
    // Turning it off draws nothing.
    autoRedraw_ = v;
    if (v) Redraw();
}

void LMyFFTDrawHpLp6dB::SetShowXTitle(bool v) {
    showXTitle_ = v;
    ResizePaintPage();
    R2();
}
void LMyFFTDrawHpLp6dB::SetShowYTitle(bool v) {
    showYTitle_ = v;
    ResizePaintPage();
    R2();
}
void LMyFFTDrawHpLp6dB::SetShowPlotTitle(bool v) {
    showPlotTitle_ = v;
    ResizePaintPage();
    R2();
}

void LMyFFTDrawHpLp6dB::SetXTitle(const QString& v) {
    xTitle_ = v;
    if (autoRedraw_)
        DrawTitles();
    else
        dirty_ = true;
}
void LMyFFTDrawHpLp6dB::SetYTitle(const QString& v) {
    yTitle_ = v;
    // The y title and y label resize the pages; the x title and plot title only redraw the titles.
    ResizePaintPage();
    if (autoRedraw_)
        DrawTitles();
    else
        dirty_ = true;
}
void LMyFFTDrawHpLp6dB::SetYLabel(const QString& v) {
    yLabel_ = v;
    ResizePaintPage();
    R1();
}
void LMyFFTDrawHpLp6dB::SetPlotTitle(const QString& v) {
    plotTitle_ = v;
    if (autoRedraw_)
        DrawTitles();
    else
        dirty_ = true;
}

void LMyFFTDrawHpLp6dB::SetPlotTitleFont(const TPlotFont& v) {
    plotTitleFont_ = v;
    // The font goes into its page before ResizePaintPage, so the layout is measured with the new
    // font.
    plotTitlePage_->SetPageFont(v.font, v.color);
    ResizePaintPage();
    R2();
}
void LMyFFTDrawHpLp6dB::SetAxisTitleFont(const TPlotFont& v) {
    axisTitleFont_ = v;
    xTitlePage_->SetPageFont(v.font, v.color);
    yTitlePage_->SetPageFont(v.font, v.color);
    ResizePaintPage();
    R2();
}
void LMyFFTDrawHpLp6dB::SetAxisLabelFont(const TPlotFont& v) {
    axisLabelFont_ = v;
    xLabelPage_->SetPageFont(v.font, v.color);
    yLabelPage_->SetPageFont(v.font, v.color);
    ResizePaintPage();
    R2();
}
void LMyFFTDrawHpLp6dB::SetMouseCoordFont(const TPlotFont& v) {
    mouseCoordFont_ = v;
    coordPage_->SetPageFont(v.font, v.color);
    ResizePaintPage();
    R1();
}

// --- ranges ---

void LMyFFTDrawHpLp6dB::SetXYMinMax(double xMin, double xMax, double yMin, double yMax) {
    // All four values are checked before any is stored, so one non-finite value leaves the whole
    // range unchanged.
    if (!IsFinite(xMin) || !IsFinite(xMax) || !IsFinite(yMin) || !IsFinite(yMax)) return;
    xMin_ = xMin, xMax_ = xMax, yMin_ = yMin, yMax_ = yMax;
    CalculateLogMaxMin();
    CompareMaxMin();
    R1();
}

void LMyFFTDrawHpLp6dB::CompareMaxMin() {
    // Only exactly equal bounds are widened: a linear axis adds 1 to max (3,3 becomes 3..4), and a
    // log axis sets max to ten times min (2,2 becomes 2..20). A max below min is left as it is.
    if (yMax_ == yMin_) yMax_ = yAxisFormat_ == afLinear ? yMax_ + 1 : yMin_ * 10;
    if (xMax_ == xMin_) xMax_ = xAxisFormat_ == afLinear ? xMax_ + 1 : xMin_ * 10;
}

// The cached log10 bounds are used by the drag code on log axes. On a linear axis they are not
// touched.
void LMyFFTDrawHpLp6dB::CalculateLogMaxMin() {
    if (xAxisFormat_ == afLog) {
        if (xMax_ <= 0) xMax_ = 10;
        // Bounds of zero or below are replaced on a log axis: max becomes 10, and min becomes a
        // tenth of max on x and a hundredth on y. For example, y max 50 and min -3 give min 0.5,
        // so the y logs are about 1.699 and -0.301.
        if (xMin_ <= 0) xMin_ = 0.1 * xMax_;
        lxMax_ = std::log10(xMax_), lxMin_ = std::log10(xMin_);
    }
    if (yAxisFormat_ == afLog) {
        if (yMax_ <= 0) yMax_ = 10;
        if (yMin_ <= 0) yMin_ = 0.01 * yMax_;
        lyMax_ = std::log10(yMax_), lyMin_ = std::log10(yMin_);
    }
}

namespace {
// Extremes over every finite value of every plot; false when there is none.
bool Extremes(const TPlotList& list, bool xs, double& lo, double& hi) {
    bool any = false;
    for (const TPlotListMember* m = list.Head; m; m = m->Next) {
        const auto& v = xs ? m->X : m->Y;
        for (double d : v) {
            if (!IsFinite(d)) continue;
            // lo and hi are seeded from the first finite value, so NaN and infinite points are
            // skipped. When no finite value exists, the caller's bounds are left untouched.
            if (!any) lo = hi = d, any = true;
            lo = std::min(lo, d), hi = std::max(hi, d);
        }
    }
    return any;
}
}  // namespace

void LMyFFTDrawHpLp6dB::FindYMaxMin() {
    // With autoscale off the bounds stay as they are.
    if (!yAutoScale_) return;
    // With no finite data the range becomes -1..1. Data of a single value, such as all y = 0, is
    // then widened to 0..1, and on a log y axis -1..1 is repaired to 0.01..1.
    if (!Extremes(*list_, false, yMin_, yMax_)) yMax_ = 1, yMin_ = -1;
    CompareMaxMin();
    CalculateLogMaxMin();
}

void LMyFFTDrawHpLp6dB::FindXMaxMin() {
    if (!xAutoScale_) return;
    if (!Extremes(*list_, true, xMin_, xMax_)) xMax_ = 1, xMin_ = -1;
    CompareMaxMin();
    CalculateLogMaxMin();
}

// --- per-plot accessors ---

bool LMyFFTDrawHpLp6dB::SetPlotColor(TColor colour, int id) {
    TPlotListMember* m = nullptr;
    // An unknown id changes nothing and returns false.
    if (!list_->FindPlot(id, m)) return false;
    m->Color = colour;
    // Only this curve is redrawn on the page and copied to the screen, whatever auto redraw says.
    DrawOnePlot(*m);
    RedrawScreen();
    return true;
}

bool LMyFFTDrawHpLp6dB::SetPlotStyle(int style, int id) {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    m->Style = style;
    R3();
    return true;
}

bool LMyFFTDrawHpLp6dB::GetPlotStyle(int& style, int id) const {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    style = m->Style;
    return true;
}

bool LMyFFTDrawHpLp6dB::GetPlotColor(TColor& colour, int id) const {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    colour = m->Color;
    return true;
}

bool LMyFFTDrawHpLp6dB::GetPlotNumPoints(int& n, int id) const {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    n = m->NumPoints;
    return true;
}

bool LMyFFTDrawHpLp6dB::GetPlotX(double* x, int room, int id) const {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    // Copies min(room, NumPoints) values; a negative room copies none. A null array only checks
    // that the id exists, and the result is still true.
    if (x) std::copy_n(m->X.begin(), std::clamp(room, 0, m->NumPoints), x);
    return true;
}

bool LMyFFTDrawHpLp6dB::GetPlotY(double* y, int room, int id) const {
    TPlotListMember* m = nullptr;
    if (!list_->FindPlot(id, m)) return false;
    if (y) std::copy_n(m->Y.begin(), std::clamp(room, 0, m->NumPoints), y);
    return true;
}

QPoint LMyFFTDrawHpLp6dB::PlotOrigin() const {
    return mainPage_->ControlRect.topLeft();
}

double LMyFFTDrawHpLp6dB::PlotX(double px) const {
    // The control pixel is shifted into main page coordinates before the geometry converts it to a
    // plot value.
    return Geometry().PlotX(px - mainPage_->ControlRect.left());
}

double LMyFFTDrawHpLp6dB::PlotY(double py) const {
    return Geometry().PlotY(py - mainPage_->ControlRect.top());
}

void LMyFFTDrawHpLp6dB::DrawMouseCoord() {
    if (!showCoordinates_ || !Visible()) return;
    TPaintPage& pg = *coordPage_;
    pg.ClearPage(ToQColor(color_));
    pg.SetPageFont(mouseCoordFont_.font, mouseCoordFont_.color);
    // The second line starts one text height plus 3 pixels below the first.
    const int th = QFontMetrics(pg.Font).height();
    {
        PagePainter p(pg);
        p.Text(0, 0,
               "x = " + QString::fromStdString(
                            FloatToText(mouseX_, xLabelFormat_, xLabelPrecision_, xLabelDigits_)));
        p.Text(0, th + 3,
               "y = " + QString::fromStdString(
                            FloatToText(mouseY_, yLabelFormat_, yLabelPrecision_, yLabelDigits_)));
    }
    UpdatePaintPage(pg);
}

void LMyFFTDrawHpLp6dB::Change() {
    emit OnChange(this);
}

// --- copying ---

void LMyFFTDrawHpLp6dB::AssignPlot(const LMyFFTDrawHpLp6dB& other) {
    // Without this check, CleanUp would throw away the list that is about to be copied.
    if (&other == this) return;
    CleanUp();
    Initialize();
    // The list copy constructor builds the curves in reverse order, so the copy's curve order is
    // flipped.
    list_ = std::make_unique<TPlotList>(*other.list_);
    AssignPlotProperties(other);
    // The bounds are recomputed after the properties are copied, so the other control's autoscale
    // flags decide whether its copied bounds survive.
    FindXMaxMin();
    FindYMaxMin();
    ResizePaintPage();
    if (autoRedraw_) Redraw();
}

// Replaces only the curves; this control's own properties stay.
void LMyFFTDrawHpLp6dB::AssignPlotData(const LMyFFTDrawHpLp6dB& other) {
    if (&other == this) return;
    list_ = std::make_unique<TPlotList>(*other.list_);
    FindXMaxMin();
    FindYMaxMin();
    ResizePaintPage();
    if (autoRedraw_) Redraw();
}

void LMyFFTDrawHpLp6dB::AppendPlotData(const LMyFFTDrawHpLp6dB& other) {
    // A curve whose id already exists here takes the new points but keeps its place, colour and
    // style, as AddPlot does.
    list_->AppendList(*other.list_);
    FindXMaxMin();
    FindYMaxMin();
    ResizePaintPage();
    if (autoRedraw_) Redraw();
}

void LMyFFTDrawHpLp6dB::AssignPlotProperties(const LMyFFTDrawHpLp6dB& o) {
    // Values are assigned directly, without the setters, so no clamping, range repair or page font
    // update runs here.
    autoRedraw_ = o.autoRedraw_, axisColor_ = o.axisColor_, axisStyle_ = o.axisStyle_;
    xAxisFormat_ = o.xAxisFormat_, yAxisFormat_ = o.yAxisFormat_;
    showXLabel_ = o.showXLabel_, showYLabel_ = o.showYLabel_;
    showCoordinates_ = o.showCoordinates_, yAutoScale_ = o.yAutoScale_;
    xAutoScale_ = o.xAutoScale_;
    yLabelScale_ = o.yLabelScale_, yMax_ = o.yMax_, yMin_ = o.yMin_, xMax_ = o.xMax_;
    xMin_ = o.xMin_;
    lxMin_ = o.lxMin_, lxMax_ = o.lxMax_, lyMin_ = o.lyMin_, lyMax_ = o.lyMax_;
    yLabelPrecision_ = o.yLabelPrecision_, xLabelPrecision_ = o.xLabelPrecision_;
    xLabelDigits_ = o.xLabelDigits_, yLabelDigits_ = o.yLabelDigits_;
    yLabelFormat_ = o.yLabelFormat_, xLabelFormat_ = o.xLabelFormat_;
    pointSize_ = o.pointSize_;
    showVertGrid_ = o.showVertGrid_, showHorzGrid_ = o.showHorzGrid_;
    showVertTicks_ = o.showVertTicks_, showHorzTicks_ = o.showHorzTicks_;
    vertTickLength_ = o.vertTickLength_, horzTickLength_ = o.horzTickLength_;
    numVertGrid_ = o.numVertGrid_, numHorzGrid_ = o.numHorzGrid_, gridColor_ = o.gridColor_;
    mouseControl_ = o.mouseControl_;
    showXTitle_ = o.showXTitle_, showYTitle_ = o.showYTitle_, showPlotTitle_ = o.showPlotTitle_;
    xTitle_ = o.xTitle_, yTitle_ = o.yTitle_, yLabel_ = o.yLabel_, plotTitle_ = o.plotTitle_;
    plotTitleFont_ = o.plotTitleFont_, axisTitleFont_ = o.axisTitleFont_;
    axisLabelFont_ = o.axisLabelFont_, mouseCoordFont_ = o.mouseCoordFont_;
    fftNumber_ = o.fftNumber_;
    // The redraw follows the autoRedraw_ value just copied from the other control.
    if (autoRedraw_)
        Redraw();
    else
        dirty_ = true;
}

// --- the mouse ---

void LMyFFTDrawHpLp6dB::mousePressEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    // The raw mouse events only forward the button, the keys and the integer position to the
    // signals.
    emit OnMouseDown(e->button(), e->modifiers(), e->buttons(), q.x(), q.y());
}

void LMyFFTDrawHpLp6dB::mouseMoveEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    emit OnMouseMove(e->modifiers(), e->buttons(), q.x(), q.y());
}

void LMyFFTDrawHpLp6dB::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint q = e->position().toPoint();
    emit OnMouseUp(e->button(), e->modifiers(), e->buttons(), q.x(), q.y());
}

void LMyFFTDrawHpLp6dB::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click is reported as a press followed by OnDblClick.
    mousePressEvent(e);
    emit OnDblClick();
}

void LMyFFTDrawHpLp6dB::MouseDown1(Qt::MouseButton button, Qt::KeyboardModifiers keys,
                                   Qt::MouseButtons buttons, int X, int Y) {
    emit OnMouseDown(button, keys, buttons, X, Y);
    if (button == Qt::LeftButton) {
        // The drag mode is chosen from the exact modifier set. Alt alone with only the left or
        // only the right button held zooms; Ctrl alone with only the left button draws a band;
        // anything else pans. The flags stay set until MouseUp1.
        const bool alt = keys == Qt::AltModifier, ctrl = keys == Qt::ControlModifier;
        if (alt && (buttons == Qt::LeftButton || buttons == Qt::RightButton))
            zoomDrag_ = true;
        else if (ctrl && buttons == Qt::LeftButton)
            bandDrag_ = true;
        else
            panDrag_ = true;
        if (bandDrag_ && mouseControl_) {
            // The band starts as a 2-pixel square at the press point, and only when mouse control
            // is on.
            band_ = std::make_unique<QRect>(QPoint(X, Y), QPoint(X + 2, Y + 2));
            bandStart_ = QPoint(X, Y);
            update();
        }
    }
    lastMouse_ = QPoint(X, Y);
}

void LMyFFTDrawHpLp6dB::MouseMove1(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons, int X,
                                   int Y) {
    emit OnMouseMove(keys, buttons, X, Y);
    // The movement since the last event is turned into axis units: the span times the pixels
    // moved, divided by the plot size. A log axis counts in decades. For example, linear x 0..100
    // with W 200 and dx 10 gives ddx 5. Log y 1..1000 with H 300 and dy 30 gives ddy 0.3, so fy is
    // about 1.995.
    const int dx = X - lastMouse_.x(), dy = Y - lastMouse_.y();
    lastMouse_ = QPoint(X, Y);
    const double W = GetPlotWidth(), H = GetPlotHeight();
    const bool xl = xAxisFormat_ == afLog, yl = yAxisFormat_ == afLog;
    // A plot width or height of zero gives no movement instead of a division by zero.
    const double ddx = W > 0 ? ((xl ? lxMax_ - lxMin_ : xMax_ - xMin_) * dx / W) : 0;
    const double ddy = H > 0 ? ((yl ? lyMax_ - lyMin_ : yMax_ - yMin_) * dy / H) : 0;
    if (mouseControl_) {
        if (panDrag_ || zoomDrag_) {
            const double fx = std::pow(10.0, ddx), fy = std::pow(10.0, ddy);
            double x0, x1, y0, y1;
            if (panDrag_) {
                // Panning moves the x range against the mouse and the y range with it, since
                // screen y grows downward, so the curves follow the cursor. Log axes scale by the
                // factor instead of adding to the bounds.
                y0 = yl ? fy * yMin_ : yMin_ + ddy, y1 = yl ? fy * yMax_ : yMax_ + ddy;
                x0 = xl ? xMin_ / fx : xMin_ - ddx, x1 = xl ? xMax_ / fx : xMax_ - ddx;
            } else {
                // Zooming by dragging right narrows x from both ends (min up, max down), and
                // dragging down widens y.
                y0 = yl ? yMin_ / fy : yMin_ - ddy, y1 = yl ? yMax_ * fy : yMax_ + ddy;
                x0 = xl ? xMin_ * fx : xMin_ + ddx, x1 = xl ? xMax_ / fx : xMax_ - ddx;
            }
            // Going through SetXYMinMax drops non-finite results. With auto redraw off, the plots
            // and labels are drawn here so the drag still shows.
            SetXYMinMax(x0, x1, y0, y1);
            if (!autoRedraw_) {
                DrawAllPlots();
                DrawXAxisLabels();
                DrawYAxisLabels();
            }
        } else if (bandDrag_ && band_) {
            // The band is kept normalised, so its top-left is the lesser corner whichever way the
            // mouse is dragged.
            const int l = std::min(bandStart_.x(), X), t = std::min(bandStart_.y(), Y);
            *band_ = QRect(QPoint(l, t), QPoint(l + std::abs(X - bandStart_.x()),
                                                t + std::abs(Y - bandStart_.y())));
            update();
        }
    }
    mouseX_ = PlotX(X);
    mouseY_ = PlotY(Y);
    // The plot coordinates are updated on every move, but the readout is redrawn only while not
    // panning or zooming.
    if (!panDrag_ && !zoomDrag_) DrawMouseCoord();
}

void LMyFFTDrawHpLp6dB::MouseUp1(Qt::MouseButton button, Qt::KeyboardModifiers keys,
                                 Qt::MouseButtons buttons, int X, int Y) {
    emit OnMouseUp(button, keys, buttons, X, Y);
    // Any button release ends a pan or zoom.
    panDrag_ = zoomDrag_ = false;
    if (bandDrag_ && mouseControl_ && band_) {
        const QRect r = *band_;
        // The band is dropped and repainted away before the new range is set. Its bottom pixel
        // gives the y minimum because screen y grows downward.
        band_.reset();
        update();
        SetXYMinMax(PlotX(r.left()), PlotX(r.right()), PlotY(r.bottom()), PlotY(r.top()));
    }
    // The band and its flag are cleared on every release, even when no range was set.
    band_.reset();
    bandDrag_ = false;
}

void LMyFFTDrawHpLp6dB::DblClick1() {
    emit OnDblClick();
    if (!mouseControl_) return;
    // Each Find call returns early when its axis does not autoscale, so only autoscaling axes are
    // fitted to the data again.
    FindYMaxMin();
    FindXMaxMin();
    DrawPlotsAndLabels();
}

// --- the main window's placement ---

void ApplyMainWindowPlotSettings(LMyFFTDrawHpLp6dB& plot, int width, int height) {
    // With auto redraw off, most setters below only mark the control dirty. SetColor and
    // SetAxisColor still update or draw at once.
    plot.SetAutoRedraw(false);
    plot.HoldLayout(true);
    plot.resize(width, height);
    plot.SetColor(0x000000);
    plot.SetAxisColor(0x008C00);
    plot.SetYAutoScale(false);
    plot.SetXAutoScale(false);
    plot.SetYLabelScale(1.0);
    plot.SetYMax(18.0);
    plot.SetYMin(-18.0);
    plot.SetXMax(3840.0);
    plot.SetXMin(966.0);
    plot.SetYLabelPrecision(5);
    plot.SetVertTickLength(0);
    plot.SetHorzTickLength(0);
    plot.SetNumVertGrid(10);
    plot.SetNumHorzGrid(11);
    plot.SetGridColor(0x004800);
    plot.SetShowXTitle(false);
    plot.SetShowYTitle(false);
    plot.SetShowPlotTitle(false);
    QFont f("Tahoma");
    f.setPixelSize(11);
    plot.SetPlotTitleFont({f, ToQColor(kClLime)});
    plot.SetAxisTitleFont({f, ToQColor(kClLime)});
    plot.SetAxisLabelFont({f, ToQColor(kClActiveBorder)});
    plot.SetMouseCoordFont({f, ToQColor(kClLime)});
    // Picks the FFT size and sample rate values from plotgeo.
    plot.SetFFTNuimber(plotgeo::n4096);
    plot.SetSampleRate(plotgeo::n96000);
    plot.HoldLayout(false);  // one layout, in the fonts and formats set above
    // Turning auto redraw back on does the one full Redraw for all the settings above.
    plot.SetAutoRedraw(true);
}

}  // namespace ostrel
