#pragma once
// Geometry of the main window when it grows beyond its design size of
// 1125 x 727 (outer size): pure formulas of the size difference, applied by
// TfmMain::FormResize. Nothing shrinks below the design layout; a smaller
// window scrolls instead. No Qt here, so the formulas test without a window.

#include <string>
#include <vector>

#include "LChannelName.h"

namespace ostrel::layout {

using ostrel::ChannelSuffix;  // "InA".."Out8" (LChannelName.h)

inline constexpr int kDesignWidth = 1125;
inline constexpr int kDesignHeight = 727;
inline constexpr int kDelayLineMargin = 90;  // marker travel = line width - 90

// The matrix page: routing rows of the inputs and the outputs, and the
// interface badges of the pairs. An input pair's badge stands between its
// two rows at their name ends. An output row's name box fills the row's
// height, its channel's number in a band above its name, each at least 9
// pixels high, and the row grows with the window about its middle, where
// the routing line ends; so an output pair's badge stands right of the
// pair's rows, beside the gap between them, its words on two lines.
inline constexpr int kMatrixInRowHeight = 35;
inline constexpr int kMatrixOutRowHeight = 25;
inline constexpr int kAesWidth = 60;
inline constexpr int kAesInHeight = 18;
inline constexpr int kAesOutWidth = 32;
inline constexpr int kAesOutHeight = 24;

// An output row's growth in a window dh pixels above its design height: the
// spacing of the rows grows by as much, so the gap between them stays.
inline int MatrixOutRowGrowth(int dh) {
    return dh / 9;
}
// Top and height of output row n = 1..8.
int MatrixOutRowTop(int n, int dh);
inline int MatrixOutRowHeight(int dh) {
    return kMatrixOutRowHeight + MatrixOutRowGrowth(dh);
}
// Top of the badge of output pair k = 0..3 (Out1/2 .. Out7/8), centred on
// the gap between its rows, and the badges' left edge, just right of the
// rows, in a window dw pixels above its design width.
int MatrixOutBadgeTop(int k, int dh);
int MatrixOutBadgeLeft(int dw);
// The lines of an output row's name box, in the row (the box is the row's
// height; its border and a pixel inside it stay clear): the number's band,
// then a pixel apart the name's band, and the pixel sizes of their fonts.
struct NameLines {
    int numberTop, numberHeight, nameTop, nameHeight;
    int numberPixels, namePixels;
};
NameLines MatrixOutNameLines(int dh);

enum class Prop { Left, Top, Width, Height, FontPixels };

struct Assign {
    std::string name;
    Prop prop;
    int value;
};

struct Pass {
    bool scrollBars = false;   // on while the window is below its design size
    bool heightRules = false;  // the height table ran (height >= 727)
    bool widthRules = false;   // the width table ran (width >= 1125)
    int extraHeight = 0;       // dh; meaningful only when heightRules
    std::vector<Assign> assigns;

    // The value given to a control's property, if the pass sets it.
    const Assign* Find(const std::string& name, Prop prop) const;
};

// Control name suffix of channel 0..11: "InA".."InD", "Out1".."Out8".

// The height rules, then the width rules, each in the order single controls,
// per channel (inputs A..D, outputs 1..8), final rows.
Pass LayoutPass(int width, int height);

// Left edge of a delay marker: position x (lineWidth - 90) / max + lineLeft,
// as a product truncated toward zero (64-bit, so no width overflows it); max
// 0 gives the line's left edge. The marker stands on its own line, whose left
// edge (40 on the inputs' panel, 45 on the outputs') is its place at delay 0:
// the drag reads the pointer in the line's coordinates, so only then does
// the marker's middle stay under the pointer on both panels.
int DelayMarkerLeft(int position, int lineLeft, int lineWidth, int max);

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// Where the BYPASS text of a bypassed channel starts on its response plot: a
// third of the plot control's width across and a quarter of its height down,
// taken from the control's own size, not from its plot area's.
Point BypassTextOrigin(int plotControlWidth, int plotControlHeight);

}  // namespace ostrel::layout
