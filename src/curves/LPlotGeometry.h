#pragma once
// Geometry of the response plot control, as pure functions: value-to-pixel
// mapping, the audio frequency scale, grid and label positions, the page
// layout, the parameter box and the filled-curve outline. The widget only
// draws what these compute. No Qt here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::plotgeo {

enum TMyAxisFormat { afLinear = 0, afLog = 1 };
enum TMyAxisStyle { asBox = 0, asCentered = 1, asCenteredBox = 2, asLB = 3, asNone = 4 };
// Number of points of a full curve = 256 << value.
enum TFFTNumber { n256 = 0, n512 = 1, n1024 = 2, n2048 = 3, n4096 = 4 };
// Half the sample rate = (value + 1) * 24000 Hz.
enum TSampleRate { n48000 = 0, n96000 = 1, n192000 = 2 };
// The formats of the float-to-text conversion of the labels.
enum TStringFloatFormat { sffGeneral = 0, sffExponent, sffFixed, sffNumber, sffCurrency };

// Pixel coordinates are kept within this range before any integer conversion,
// so a wild curve value (-1000 dB, 1e300) stays a far-away but valid point.
inline constexpr double kPixelLimit = 1.0e6;

// Truncates toward zero after clamping to +-kPixelLimit. Callers keep
// non-finite values away (see IsPixel); a NaN that slips through gives 0.
int TruncPixel(double v);
inline bool IsFinite(double v) {
    return v - v == 0.0;
}

// The value ranges of a plot and the size of its main page.
struct Axes {
    double xMin = 1030, xMax = 4130, yMin = -18, yMax = 18;
    bool xLog = false, yLog = false;
    int w = 0, h = 0;  // main page bitmap size

    // Main-page pixel of a value (doubles; x right from the left edge, y down).
    double ScreenX(double v) const;
    double ScreenY(double v) const;
    // Value at a main-page pixel (the inverse).
    double PlotX(double px) const;
    double PlotY(double py) const;
};

// Number of curve points and half the sample rate in Hz.
int PointCount(int fftNumber);
double HalfRate(int sampleRate);
// x value of frequency f: N * log10(f) / log10(Fh).
double FreqToX(double hz, int fftNumber, int sampleRate);

// One vertical grid line: its x pixel and whether it is drawn in the axis
// colour (the decades 10 Hz, 100 Hz, 1 kHz, ...).
struct VLine {
    double sx;
    bool axisColour;
};
// The vertical lines in drawing order. Linear x: the 14 x 10 audio lines
// m * 10^d Hz; Log x: the decades of the x value with numVert lines between.
std::vector<VLine> VerticalGrid(const Axes& a, int numVert, int fftNumber, int sampleRate);
// y values of the horizontal grid lines (linear: numHorz evenly spaced inside
// the range; log: each decade and numHorz lines between).
std::vector<double> HorizontalGridValues(const Axes& a, int numHorz);

// The frequency labels: log10 of the frequencies in drawing order; a control
// narrower than 800 pixels shows the first four.
inline constexpr std::array<double, 10> kXLabelLog10 = {
    1.301029996, 2.0,         3.0,         4.0,         4.301029996,
    1.698970004, 2.301029996, 2.698970004, 3.301029996, 3.698970004};
int XLabelCount(int controlWidth);

// The platform's float-to-text conversion: precision = significant digits,
// digits = minimum exponent digits (general, exponent) or decimals (fixed,
// number, currency). Locale-independent ('.').
std::string FloatToText(double v, int format, int precision, int digits);
// A frequency label: "20Hz", "1KHz", "20KHz".
std::string XLabelText(double hz, int format, int precision, int digits);

// One y label: its text (without the unit) and the y pixel of its top edge.
struct YLabel {
    std::string text;
    int y;
};
// The y labels in drawing order; th = label text height. The unit text is
// appended by the caller.
std::vector<YLabel> YLabels(const Axes& a, int numHorz, double scale, int format, int precision,
                            int digits, int th);

// Page layout. Text sizes are measured by the caller in the fonts concerned.
struct LayoutIn {
    int width = 0, height = 0;
    bool showXLabel = true, showXTitle = false, showYLabel = true, showYTitle = false;
    bool showPlotTitle = false, showCoordinates = true;
    int xLabelTh = 0;     // text height of the XMin label in the axis label font
    int xTitleTh = 0;     // text height of XTitle
    int yLabelW = 0;      // widest y label number (Wy)
    int yTitleTh = 0;     // text height of YTitle
    int plotTitleTh = 0;  // text height of PlotTitle
    int coordW = 0;       // widest mouse read-out (Wc)
    int coordH = 0;       // read-out text height (hc)
};
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};
struct LayoutOut {
    int L = 0, T = 0, A = 0, B = 0, Wt = 0;
    bool placed = false;  // false: the pages keep their previous places
    // The switches as the retries left them.
    bool showXLabel = true, showXTitle = false, showYLabel = true, showYTitle = false;
    bool showPlotTitle = false;
    Rect main, xLabel, xTitle, yLabel, yTitle, plotTitle, rightMargin, coord;
};
// Lays out the pages. When the height does not fit the titles and x labels
// are switched off, when the width does not fit the y label and title, and
// the layout runs again; it always ends (a control a few pixels high keeps
// whatever fits). No rectangle ever has a negative size.
LayoutOut Layout(LayoutIn in);

// The parameter box of a band.
enum BoxClass { bcNone = 0, bcFull, bcFreqOnly, bcQFreq };
// The response plot: types <= 2 full; 3, 5, 7 frequency only; others Q and frequency.
BoxClass BoxClassHpLp(int type);
// The phase plot variant: <= 2 full; 5, 10, 11 frequency only; then Q and
// frequency for 3, 4, 6 in a box of ShowParam, for every code in the
// selected band's box (curveDisplay).
BoxClass BoxClassPhase(int type, bool curveDisplay);
// Box type of a block's own box from its design code: 7 -> 5, 17 -> 6, else code - 1.
int BlockBoxType(double code);

struct BoxLine {
    std::string text;
    int x, y;  // top-left of the text
};
// The lines of a box at main-page point (sx, sy): above the point for
// gain <= 0, below it for gain > 0.
std::vector<BoxLine> ParamBoxLines(BoxClass c, double sx, double sy, double gain, double hz,
                                   double q);
std::string FreqText(double hz);  // "999.9Hz", "1.00KHz"

struct PointD {
    double x, y;
    bool operator==(const PointD&) const = default;
};
// The straight segments that close the selected band's filled curve, by box
// type and gain sign: a peak or shelf closes at 0 dB (y0), a cut down to the
// bottom of the range (yb). Each pair of points is one segment.
std::vector<PointD> FillSegments(int type, double gain, double xl, double xr, double y0, double yt,
                                 double yb);
// The integer points of the filled curve: point i at the linear mapping of
// (i, y[i]). Non-finite values are left out; consecutive repeats are dropped.
std::vector<PointD> FillPoints(const Axes& a, const double* y, int n);
// Cubic Bezier control points of a cardinal spline (tension 0.5) through
// pts: for k segments, 3k + 1 points (start, c1, c2, end, c1, c2, end, ...).
std::vector<PointD> CardinalToBezier(const std::vector<PointD>& pts, double tension = 0.5);

// The label of a block: a band's number above its dot, "HPF" or "LPF" above
// a crossover's square. Main-page pixels; the marker is the 10 x 10 shape
// around the block's screen point, the label's box is its text's (the
// caller measures it in the label's font) at the place its block's rule
// gives.
struct BlockLabel {
    int markerX = 0, markerY = 0;
    Rect box;
};
// The 10 x 10 shape of a block at its screen point.
Rect MarkerRect(int x, int y);
// Where each label is drawn, taken in drawing order. A label keeps its
// place unless it would lie on a label placed before it (two blocks a few
// hertz apart); it then moves to the place nearest its own that lies on no
// placed label and no marker, preferring one inside the w x h page, and
// keeps its place when there is none. Markers never move.
std::vector<Rect> PlaceBlockLabels(const std::vector<BlockLabel>& labels, int w, int h);

// Drops points that change no pixel of a w x h page: a point between two
// neighbours beyond the same edge of the page (a margin of m pixels), and a
// point closer than half a pixel to the one before. The last point stays.
std::vector<PointD> ThinForPage(const std::vector<PointD>& pts, int w, int h, double m = 3);

}  // namespace ostrel::plotgeo
