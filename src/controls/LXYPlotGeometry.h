#pragma once
// Geometry of the XY plot control, as pure functions: the plot area inside
// the control, value-to-pixel mapping, tick positions and label texts. The
// widget draws what these compute. No Qt here.

#include <string>
#include <vector>

namespace ostrel::xyplot {

// A fixed axis: values min .. min + span, labelled every labelStep.
struct Axis {
    double min = 0;
    double span = 100;
    double labelStep = 10;
};

// Room for the labels around the plot area, in pixels.
inline constexpr int kLeftMargin = 38;
inline constexpr int kRightMargin = 14;
inline constexpr int kTopMargin = 10;
inline constexpr int kBottomMargin = 22;

struct Area {
    double left, top, width, height;
};
// The plot area of a control of w x h pixels (never narrower than one pixel).
Area PlotArea(int w, int h);

// Pixel of a value; values outside the axis map outside the area. A wild
// value is kept within +-1e6 pixels so integer drawing stays valid.
double ScreenX(const Area& a, const Axis& x, double v);
double ScreenY(const Area& a, const Axis& y, double v);

// Label values from min to min + span every labelStep (none for a step of 0 or less).
std::vector<double> Ticks(const Axis& axis);
// Label text: the value with no decimals when whole, else one ("-100", "20", "2.5").
std::string TickLabel(double v);

}  // namespace ostrel::xyplot
