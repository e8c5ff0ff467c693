/*
 * Maps plot values to pixels and back, then builds the response plot's grid lines, label texts and
 * label places, page rectangles, band parameter boxes, filled-curve outline and spline path on
 * that mapping. Axes holds the value ranges, the log switches and the page size, and the grid,
 * label and fill functions all read it. The frequency helpers turn hertz into the curve's
 * point-index x value before Axes maps that value to a pixel. Pixel coordinates computed as
 * doubles become ints through TruncPixel, so extreme values end at a far but finite place. Layout
 * and PlaceBlockLabels work on integer Rects, and the text functions return strings for the caller
 * to draw.
 */
#include "LPlotGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "LConvert.h"

namespace ostrel::plotgeo {

int TruncPixel(double v) {
    // A NaN is the only value unequal to itself, and std::clamp cannot order it, so it is caught
    // here and gives 0.
    if (!(v == v)) return 0;
    // Clamping first keeps the cast within int range, so 3e9 becomes 1e6 before truncation; the
    // cast drops the fraction toward zero, so -2.7 gives -2.
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}

double Axes::ScreenX(double v) const {
    // Linear x is the fraction of the range times the width, e.g. xMin 0, xMax 100 and w 500 map v
    // 20 to 100.
    if (!xLog) return (v - xMin) * w / (xMax - xMin);
    // A log axis cannot place zero or negative values, so they are drawn one decade below xMin,
    // which lies left of the page.
    const double lv = v > 0 ? std::log10(v) : std::log10(0.1 * xMin);
    const double lmin = std::log10(xMin), lmax = std::log10(xMax);
    return (lv - lmin) * w / (lmax - lmin);
}

double Axes::ScreenY(double v) const {
    // y grows downward, so the offset is subtracted from h: yMin lands on the bottom edge h and
    // yMax on 0.
    if (!yLog) return h - (v - yMin) * h / (yMax - yMin);
    const double lv = v > 0 ? std::log10(v) : std::log10(0.1 * yMin);
    const double lmin = std::log10(yMin), lmax = std::log10(yMax);
    return h - (lv - lmin) * h / (lmax - lmin);
}

double Axes::PlotX(double px) const {
    // A page of no width has no pixels to invert, so any pixel reads as xMin instead of dividing
    // by zero.
    if (w <= 0) return xMin;
    if (!xLog) return xMin + (xMax - xMin) * px / w;
    const double lmin = std::log10(xMin), lmax = std::log10(xMax);
    // The pixel fraction is applied to the exponents and then raised to a power, so px = w/2 on
    // 10..1000 gives 100.
    return std::pow(10.0, lmin + (lmax - lmin) * px / w);
}

double Axes::PlotY(double py) const {
    if (h <= 0) return yMin;
    // (h - py) undoes the downward y of ScreenY.
    if (!yLog) return yMin + (yMax - yMin) * (h - py) / h;
    const double lmin = std::log10(yMin), lmax = std::log10(yMax);
    return std::pow(10.0, lmin + (lmax - lmin) * (h - py) / h);
}

int PointCount(int fftNumber) {
    // fftNumber is clamped to 0..4, so the count is 256 to 4096; e.g. 2 gives 1024.
    return 256 << std::clamp(fftNumber, 0, 4);
}
double HalfRate(int sampleRate) {
    // Clamped to 0..2, this gives 24000, 48000 or 72000 Hz.
    return (std::clamp(sampleRate, 0, 2) + 1) * 24000.0;
}

double FreqToX(double hz, int fftNumber, int sampleRate) {
    // Curve points are spaced evenly in log frequency, with 1 Hz at x 0 and the half rate at x =
    // point count; e.g. with 1024 points and 24000 Hz, 1 kHz maps to 1024 * 3 / 4.380 ≈ 701.3.
    return PointCount(fftNumber) * std::log10(hz) / std::log10(HalfRate(sampleRate));
}

std::vector<VLine> VerticalGrid(const Axes& a, int numVert, int fftNumber, int sampleRate) {
    std::vector<VLine> out;
    // Linear x draws m * 10^d Hz for d 1..14 and m 1..10, which is 140 lines; m = 1 marks each
    // decade in the axis colour.
    if (!a.xLog) {
        out.reserve(140);
        for (int d = 1; d <= 14; ++d)
            for (int m = 1; m <= 10; ++m)
                out.push_back(
                    {a.ScreenX(FreqToX(m * std::pow(10.0, d), fftNumber, sampleRate)), m == 1});
        return out;
    }
    const double lmax = std::log10(a.xMax);
    // Bounded: a repaired log range spans at most a few hundred decades.
    for (double e = std::floor(std::log10(a.xMin)); e < lmax && out.size() < 4096; e += 1) {
        const double p = std::pow(10.0, e), p1 = std::pow(10.0, e + 1);
        out.push_back({a.ScreenX(p), false});
        for (int k = 1; k <= numVert; ++k)
            out.push_back({a.ScreenX(p + k * (p1 - p) / (numVert + 1)), false});
    }
    return out;
}

std::vector<double> HorizontalGridValues(const Axes& a, int numHorz) {
    std::vector<double> out;
    if (!a.yLog) {
        // numHorz lines cut the range into numHorz + 1 equal steps, so neither end gets a line;
        // e.g. -18..18 with 5 lines gives -12, -6, 0, 6, 12.
        const double step = (a.yMax - a.yMin) / (numHorz + 1);
        for (int k = 1; k <= numHorz; ++k) out.push_back(a.yMin + k * step);
        return out;
    }
    const double lmax = std::log10(a.yMax);
    // Same decade walk and cap as the log x grid, with the decade value itself first.
    for (double e = std::floor(std::log10(a.yMin)); e < lmax && out.size() < 4096; e += 1) {
        const double p = std::pow(10.0, e), p1 = std::pow(10.0, e + 1);
        out.push_back(p);
        for (int k = 1; k <= numHorz; ++k) out.push_back(p + k * (p1 - p) / (numHorz + 1));
    }
    return out;
}

int XLabelCount(int controlWidth) {
    // Below 800 pixels only the first four labels of kXLabelLog10 are shown.
    return controlWidth < 800 ? 4 : 10;
}

namespace {

std::string Printf(const char* f, int prec, double v) {
    return FormatC(f, prec, v);
}

// Mantissa digits and decimal exponent of v rounded to prec significant digits.
void Decompose(double v, int prec, std::string& mant, int& exp) {
    // %.*e with prec - 1 gives one digit before the point and prec - 1 after, so prec 3 prints
    // 12345 as 1.23e+04; rounding happens here, so 9.996 at prec 3 becomes 1.00e+01 and the
    // exponent moves up.
    const std::string s = Printf("%.*e", prec - 1, std::fabs(v));  // d.ddde+xx
    const auto e = s.find('e');
    mant.clear();
    // Collects the mantissa digits without the point, '123' for 1.23e+04; fabs removed the sign,
    // so callers add it back.
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') mant += s[i];
    // atoi reads the signed exponent after 'e', so '+04' gives 4 and '-05' gives -5.
    exp = std::atoi(s.c_str() + e + 1);
}

std::string Scientific(double v, int prec, int digits, bool trim) {
    std::string mant;
    int exp = 0;
    Decompose(v, prec, mant, exp);
    // trim drops trailing zeros but keeps the first digit, so 1.00 becomes 1.
    if (trim)
        while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
    std::string out = v < 0 ? "-" : "";
    out += mant[0];
    if (mant.size() > 1) out.append(".").append(mant, 1);
    std::string es = std::to_string(std::abs(exp));
    while (static_cast<int>(es.size()) < digits) es.insert(es.begin(), '0');
    out += "E";
    out += exp < 0 ? "-" : "+";
    return out + es;
}

std::string Grouped(const std::string& fixed) {
    // fixed: optional '-', integer digits, optional fraction.
    std::size_t start = fixed[0] == '-' ? 1 : 0;
    // With no point, the whole string after the sign is integer digits.
    std::size_t dot = fixed.find('.');
    if (dot == std::string::npos) dot = fixed.size();
    std::string out = fixed.substr(0, start);
    for (std::size_t i = start; i < dot; ++i) {
        out += fixed[i];
        // left counts the integer digits still to come, and a comma follows each digit that leaves
        // a multiple of three, so 1234567 gives 1,234,567.
        const std::size_t left = dot - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out + fixed.substr(dot);
}

}  // namespace

std::string FloatToText(double v, int format, int precision, int digits) {
    // Non-finite values get fixed words; v != v holds only for NaN.
    if (!IsFinite(v)) return v != v ? "NAN" : (v > 0 ? "INF" : "-INF");
    // Precision is kept to 1..17 significant digits and digits to 0..4 exponent digits.
    const int prec = std::clamp(precision, 1, 17);
    const int dig = std::clamp(digits, 0, 4);
    switch (format) {
        case sffExponent:
            return Scientific(v, prec, dig, false);
        case sffFixed:
        case sffNumber:
        case sffCurrency: {
            // A value with more integer digits than prec falls back to trimmed scientific form
            // with four exponent digits, e.g. 123456 at prec 5.
            if (std::fabs(v) >= std::pow(10.0, prec)) return Scientific(v, prec, 4, true);
            // Here digits means decimals, allowed up to 18 instead of the 0..4 above.
            const int decimals = std::clamp(digits, 0, 18);
            std::string s = Printf("%.*f", decimals, v);
            // A negative value that rounds to all zeros, such as -0.001 with two decimals printing
            // -0.00, loses its minus sign.
            if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
            if (format == sffFixed) return s;
            s = Grouped(s);
            if (format == sffNumber) return s;
            // The currency sign goes after any minus, as in -$1,234.50.
            s.insert(s[0] == '-' ? 1 : 0, 1, '$');
            return s;
        }
        default: {
            if (v == 0) return "0";
            std::string mant;
            int exp = 0;
            Decompose(v, prec, mant, exp);
            // Scientific form is used when the integer part needs more than prec digits or the
            // value is below 1e-5; e.g. at prec 3 and digits 0, 1234 has exponent 3 and gives
            // 1.23E+3.
            if (exp + 1 > prec || std::fabs(v) < 0.00001) return Scientific(v, prec, dig, true);
            // Otherwise the value prints with prec significant digits in fixed form, using prec -
            // 1 - exp decimals; 1.5 at prec 4 prints as 1.500.
            std::string s = Printf("%.*f", std::max(0, prec - 1 - exp), v);
            // Zeros are trimmed only after a point, so 1.500 becomes 1.5 while 100 keeps its
            // zeros.
            if (s.find('.') != std::string::npos) {
                while (s.back() == '0') s.pop_back();
                if (s.back() == '.') s.pop_back();
            }
            return s;
        }
    }
}

std::string XLabelText(double hz, int format, int precision, int digits) {
    // 1000 Hz and above switch to kHz, so 1000 itself reads 1KHz.
    if (hz < 1000) return FloatToText(hz, format, precision, digits) + "Hz";
    return FloatToText(hz * 0.001, format, precision, digits) + "KHz";
}

std::vector<YLabel> YLabels(const Axes& a, int numHorz, double scale, int format, int precision,
                            int digits, int th) {
    std::vector<YLabel> out;
    auto fmt = [&](double v) { return FloatToText(v, format, precision, digits); };
    if (!a.yLog) {
        // The top label sits at y 0 and always carries a plus sign, whatever the sign of yMax.
        out.push_back({std::string(1, '+').append(fmt(a.yMax * scale)), 0});
        // The bottom label's top edge is one text height above the page bottom, which keeps the
        // label inside the page.
        out.push_back({fmt(a.yMin * scale), TruncPixel(a.ScreenY(a.yMin) - th)});
        const double step = (a.yMax - a.yMin) / (numHorz + 1);
        // Only every second grid line (j = 2, 4, ...) gets a label, centred on the line by half
        // the text height; with numHorz 5 on -18..18 these are -6 and +6.
        for (int j = 2; j <= numHorz; j += 2) {
            const double v = a.yMin + j * step;
            // The text shows the value times scale, but the plus sign follows the unscaled v.
            std::string t = fmt(a.yMin * scale + j * step * scale);
            if (v > 0) t.insert(0, 1, '+');
            out.push_back({t, TruncPixel(a.ScreenY(v) - th / 2)});
        }
        return out;
    }
    const double lmax = std::log10(a.yMax);
    // Log y puts one label on each decade strictly above the decade at or below yMin, up to lmax.
    for (double e = std::floor(std::log10(a.yMin)) + 1; e < lmax && out.size() < 4096; e += 1)
        out.push_back(
            {fmt(std::pow(10.0, e * scale)), TruncPixel(a.ScreenY(std::pow(10.0, e)) - th / 2)});
    return out;
}

namespace {
Rect MakeRect(int l, int t, int r, int b) {
    // Right and bottom never fall below left and top, so a squeezed page gets zero size, not a
    // negative one.
    return {l, t, std::max(l, r), std::max(t, b)};
}
}  // namespace

LayoutOut Layout(LayoutIn in) {
    LayoutOut o;
    // At most two retries: each switches a group off for good, and a retry
    // runs only when it switched something (the original looped forever on
    // a control lower than its fixed top margin).
    for (int pass = 0; pass < 3; ++pass) {
        // L, T and A are the main page's left, top and bottom edges, B is the top of the x title,
        // and Wt is the y title column's width; L starts 30 pixels left of the control and grows
        // by the y label and title widths.
        int L = -30, Wt = 0, A = in.height, B = in.height, T = 0;
        // The x labels take 1.2 times their text height from the bottom.
        if (in.showXLabel) A = TruncPixel(in.height - 1.2 * in.xLabelTh);
        if (in.showXTitle) {
            // The x title takes twice its text height and moves both A and B up.
            A -= 2 * in.xTitleTh;
            B -= 2 * in.xTitleTh;
        }
        if (in.showYLabel) L += in.yLabelW + 4;
        if (in.showYTitle) {
            L += 2 * in.yTitleTh;
            Wt = 2 * in.yTitleTh;
        }
        // Without a plot title, the main page still starts 10 pixels down.
        T = in.showPlotTitle ? 2 * in.plotTitleTh : 10;
        o.L = L, o.T = T, o.A = A, o.B = B, o.Wt = Wt;
        // The read-out box is placed at the top right whether or not the pages fit.
        if (in.showCoordinates)
            o.coord =
                MakeRect(in.width - in.coordW - 5, T + 4, in.width - 5, T + 2 * in.coordH + 12);
        // Pages are placed only when the main page has positive height and its left edge lies
        // inside the control; otherwise o keeps an earlier pass's places, or none.
        if (T < A && L < in.width) {
            const int r = in.width - 10;
            o.main = MakeRect(L, T, r, A);
            o.xLabel = MakeRect(L, A, r, B);
            o.xTitle = MakeRect(L, B, r, in.height);
            o.yLabel = MakeRect(Wt, T, L, in.height);
            o.yTitle = MakeRect(0, T, Wt, in.height);
            o.plotTitle = MakeRect(0, 0, r, T);
            o.rightMargin = MakeRect(r, 0, in.width, in.height);
            o.placed = true;
        }
        bool again = false;
        // A top below the bottom switches off every element that takes height, and the pass runs
        // again; the check on the switches stops a pass that already switched them from retrying.
        // T equal to A neither places the pages nor retries.
        if (T > A && (in.showPlotTitle || in.showXLabel || in.showXTitle)) {
            in.showPlotTitle = in.showXLabel = in.showXTitle = false;
            again = true;
        }
        // A left edge beyond the width drops the y label and title the same way.
        if (L > in.width && (in.showYLabel || in.showYTitle)) {
            in.showYLabel = in.showYTitle = false;
            again = true;
        }
        if (!again) break;
    }
    // The caller reads back which elements survived the retries.
    o.showXLabel = in.showXLabel, o.showXTitle = in.showXTitle, o.showYLabel = in.showYLabel;
    o.showYTitle = in.showYTitle, o.showPlotTitle = in.showPlotTitle;
    return o;
}

BoxClass BoxClassHpLp(int type) {
    // Codes below 3, negatives included, get the full box.
    if (type <= 2) return bcFull;
    if (type == 3 || type == 5 || type == 7) return bcFreqOnly;
    return bcQFreq;
}

BoxClass BoxClassPhase(int type, bool curveDisplay) {
    if (type <= 2) return bcFull;
    if (type == 5 || type == 10 || type == 11) return bcFreqOnly;
    // curveDisplay gives Q and frequency to every code not matched above.
    if (curveDisplay || type == 3 || type == 4 || type == 6) return bcQFreq;
    return bcNone;
}

int BlockBoxType(double code) {
    // 7 and 17 are exact codes; any other finite code is truncated after subtracting one, so 4.9
    // gives 3, and non-finite codes give 0.
    if (code == 7) return 5;
    if (code == 17) return 6;
    return IsFinite(code) ? TruncPixel(code - 1) : 0;
}

std::string FreqText(double hz) {
    return hz < 1000 ? FormatC("%4.1fHz", hz) : FormatC("%4.2fKHz", hz * 0.001);
}

std::vector<BoxLine> ParamBoxLines(BoxClass c, double sx, double sy, double gain, double hz,
                                   double q) {
    std::vector<BoxLine> out;
    if (c == bcNone) return out;
    const std::string qt = FormatC("Q:%4.2f", q);
    const std::string gt = FormatC("%4.1fdB", gain);
    const int x = TruncPixel(sx - 20);
    const bool above = gain <= 0;
    // Rows: first, second, third (the dB row of a full box).
    const double r1 = above ? sy - 69 : sy + 20, r2 = above ? sy - 56 : sy + 33,
                 r3 = above ? sy - 43 : sy + 46;
    switch (c) {
        case bcFull:
            out = {{qt, x, TruncPixel(r1)},
                   {FreqText(hz), x, TruncPixel(r2)},
                   {gt, x, TruncPixel(r3)}};
            break;
        case bcFreqOnly:
            // A frequency-only box uses the row nearest the point: the third row above, the first
            // row below.
            out = {{FreqText(hz), x, TruncPixel(above ? r3 : r1)}};
            break;
        default:
            out = {{qt, x, TruncPixel(r1)}, {FreqText(hz), x, TruncPixel(r2)}};
    }
    return out;
}

std::vector<PointD> FillSegments(int type, double gain, double xl, double xr, double y0, double yt,
                                 double yb) {
    // Types below 0 close nothing. Type 0 adds one segment along y0. Types 1 and 2 add a segment
    // along y0 plus a vertical one at the left or right end, reaching yt for gain >= 0 or yb
    // otherwise. Any other type adds a vertical segment at xr down to yb and one along yb.
    if (type < 0) return {};
    if (type == 0) return {{xl, y0}, {xr, y0}};
    if (type == 1) return {{xr, y0}, {xl, y0}, {xl, y0}, {xl, gain >= 0 ? yt : yb}};
    if (type == 2) return {{xr, gain >= 0 ? yt : yb}, {xr, y0}, {xr, y0}, {xl, y0}};
    return {{xr, y0}, {xr, yb}, {xr, yb}, {xl, yb}};
}

std::vector<PointD> FillPoints(const Axes& a, const double* y, int n) {
    std::vector<PointD> out;
    if (!y || n <= 0) return out;
    out.reserve(n);
    // x is the index i mapped linearly, whatever a.xLog says.
    const double dx = a.xMax - a.xMin, dy = a.yMax - a.yMin;
    for (int i = 0; i < n; ++i) {
        // A skipped value leaves a gap in the index, so its neighbours join across it.
        if (!IsFinite(y[i])) continue;
        const PointD p{static_cast<double>(TruncPixel((i - a.xMin) * a.w / dx)),
                       static_cast<double>(TruncPixel(a.h - (y[i] - a.yMin) * a.h / dy))};
        // Points are whole pixels, so neighbouring indices that land on the same pixel collapse to
        // one.
        if (out.empty() || !(out.back() == p)) out.push_back(p);
    }
    return out;
}

std::vector<PointD> CardinalToBezier(const std::vector<PointD>& p, double tension) {
    std::vector<PointD> out;
    const std::size_t n = p.size();
    if (n == 0) return out;
    // One start point plus three per segment gives 3(n - 1) + 1 points, within the 3n reserved.
    out.reserve(3 * n);
    out.push_back(p[0]);
    // Each control point lies t times the chord between its end's neighbours; with tension 0.5
    // that is 1/6 of p[i+1] - p[i-1].
    const double t = tension / 3.0;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // At the ends the missing neighbour is the end point itself, so the first and last
        // tangents use one-sided differences.
        const PointD& prev = p[i == 0 ? 0 : i - 1];
        const PointD& next2 = p[i + 2 < n ? i + 2 : n - 1];
        out.push_back({p[i].x + t * (p[i + 1].x - prev.x), p[i].y + t * (p[i + 1].y - prev.y)});
        out.push_back({p[i + 1].x - t * (next2.x - p[i].x), p[i + 1].y - t * (next2.y - p[i].y)});
        out.push_back(p[i + 1]);
    }
    return out;
}

std::vector<PointD> ThinForPage(const std::vector<PointD>& pts, int w, int h, double m) {
    auto code = [&](const PointD& q) {
        // The outcode holds one bit per side the point lies beyond, with the margin m added.
        return (q.x < -m ? 1 : 0) | (q.x > w + m ? 2 : 0) | (q.y < -m ? 4 : 0) |
               (q.y > h + m ? 8 : 0);
    };
    std::vector<PointD> out;
    out.reserve(pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const PointD& q = pts[i];
        const std::size_t n = out.size();
        // A common bit means the two last kept points and q all lie beyond the same edge.
        if (n >= 2 && (code(out[n - 2]) & code(out[n - 1]) & code(q))) {
            out.back() = q;  // the hidden middle point goes; the chord stays hidden
            continue;
        }
        // A point within half a pixel of the last kept one on both axes is dropped, but never the
        // final point.
        if (n >= 1 && i + 1 < pts.size() && std::fabs(q.x - out.back().x) < 0.5 &&
            std::fabs(q.y - out.back().y) < 0.5)
            continue;
        out.push_back(q);
    }
    return out;
}

namespace {

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rectangles that only touch at an edge do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect MovedTo(const Rect& r, int left, int top) {
    return {left, top, left + r.Width(), top + r.Height()};
}

}  // namespace

Rect MarkerRect(int x, int y) {
    return {x - 5, y - 5, x + 5, y + 5};
}

std::vector<Rect> PlaceBlockLabels(const std::vector<BlockLabel>& labels, int w, int h) {
    // Room kept between a moved label and what it steps aside from, so
    // that two texts do not read as one.
    constexpr int kGap = 5;
    // Only what lies this near a label's own place can give it a new one.
    constexpr int kReach = 80;
    std::vector<Rect> markers;
    // All markers are known before any label is placed, so a moved label also avoids the markers
    // of labels still to come.
    for (const BlockLabel& l : labels) markers.push_back(MarkerRect(l.markerX, l.markerY));
    std::vector<Rect> placed;
    for (const BlockLabel& l : labels) {
        const Rect own = l.box;
        // A place is clear when it hits no label placed so far and, if ofMarkers is set, no
        // marker.
        const auto clear = [&](const Rect& r, bool ofMarkers) {
            for (const Rect& p : placed)
                if (Overlap(r, p)) return false;
            if (ofMarkers)
                for (const Rect& m : markers)
                    if (Overlap(r, m)) return false;
            return true;
        };
        // The own place is checked against placed labels only, so a label may stay on top of a
        // marker.
        if (clear(own, false)) {
            placed.push_back(own);
            continue;
        }
        // Beside each label and marker nearby: above it, below it, left or
        // right of it; each place tried with the label's own place on the
        // other axis, and with every other such place.
        std::vector<int> lefts{own.left}, tops{own.top};
        const Rect near{own.left - kReach, own.top - kReach, own.right + kReach,
                        own.bottom + kReach};
        // Only obstacles that overlap the own box grown by kReach on every side add candidates.
        for (const std::vector<Rect>* list : {&placed, &markers})
            for (const Rect& o : *list) {
                if (!Overlap(o, near)) continue;
                lefts.push_back(o.left - kGap - own.Width());
                lefts.push_back(o.right + kGap);
                tops.push_back(o.top - kGap - own.Height());
                tops.push_back(o.bottom + kGap);
            }
        const Rect page{0, 0, w, h};
        Rect best = own;
        long long bestCost = -1;
        for (int left : lefts)
            for (int top : tops) {
                const Rect r = MovedTo(own, left, top);
                if (!clear(r, true)) continue;
                const long long dx = left - own.left, dy = top - own.top;
                // Outside the page a label is cut: any place inside is better.
                const bool inside =
                    r.left >= 0 && r.top >= 0 && r.right <= page.right && r.bottom <= page.bottom;
                // The cost is the squared distance moved, so 3 right and 4 up costs 25; a place
                // leaving the page adds 2^40 and wins only when no inside place is clear.
                const long long cost = dx * dx + dy * dy + (inside ? 0 : 1LL << 40);
                // Equal costs go to the higher place, then the one further left, so the choice
                // does not depend on candidate order.
                if (bestCost < 0 || cost < bestCost ||
                    (cost == bestCost &&
                     (top < best.top || (top == best.top && left < best.left)))) {
                    best = r;
                    bestCost = cost;
                }
            }
        // With no clear candidate, best is still the own place.
        placed.push_back(best);
    }
    return placed;
}

}  // namespace ostrel::plotgeo
