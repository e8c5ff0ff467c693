/*
 * Works out the plot's layout without Qt: PlotArea takes off the fixed margins, ScreenX and
 * ScreenY map values linearly with y growing upward, and Ticks and TickLabel give grid positions
 * and texts.
 */
#include "LXYPlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LConvert.h"

namespace ostrel::xyplot {

namespace {
constexpr double kPixelLimit = 1.0e6;
constexpr int kMaxTicks = 1000;

double Limit(double px) {
    if (!(px == px)) return 0;  // NaN
    return std::clamp(px, -kPixelLimit, kPixelLimit);
}
}  // namespace

Area PlotArea(int w, int h) {
    const double width = std::max(1, w - kLeftMargin - kRightMargin);
    const double height = std::max(1, h - kTopMargin - kBottomMargin);
    return {double(kLeftMargin), double(kTopMargin), width, height};
}

double ScreenX(const Area& a, const Axis& x, double v) {
    if (x.span == 0) return a.left;
    // min maps to the left pixel and min + span to width - 1 pixels right: on a 100-pixel area
    // with axis -100..20, value -40 lands at left + 60/120 * 99 = left + 49.5.
    return Limit(a.left + (v - x.min) / x.span * (a.width - 1));
}

double ScreenY(const Area& a, const Axis& y, double v) {
    if (y.span == 0) return a.top + a.height - 1;
    return Limit(a.top + (a.height - 1) - (v - y.min) / y.span * (a.height - 1));
}

std::vector<double> Ticks(const Axis& axis) {
    std::vector<double> ticks;
    if (!(axis.labelStep > 0) || !(axis.span >= 0)) return ticks;
    // Counted in steps so that rounding never drops the last label.
    const double steps = std::floor(axis.span / axis.labelStep + 1e-9);
    for (int i = 0; i <= steps && i < kMaxTicks; ++i)
        ticks.push_back(axis.min + i * axis.labelStep);
    return ticks;
}

std::string TickLabel(double v) {
    if (std::abs(v - std::round(v)) < 1e-9) return FormatC("%.0f", std::round(v) == 0 ? 0.0 : v);
    return FormatC("%.1f", v);
}

}  // namespace ostrel::xyplot
