// Transfer curves of compressor, limiter and gate, the side-chain filter
// curve and the dynamics page titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "LDynamicsCurves.h"
#include "LPlot.h"

namespace l_dynamics_curves_test {

using namespace ostrel;

namespace {

using Points = std::vector<XYPoint>;

// ASSERT_EQ returns on a size mismatch, so the loop never reads past the shorter list.
void ExpectPoints(const Points& got, const Points& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << "point " << i;
    }
}

// CompLimitTransfer takes a threshold code in half-dB steps (-40 is T = -20 dB), a knee K and a
// ratio row r. It yields (20, T + (20 - T)/r), (T + K, T + K/r), (T - K, T - K) and (-100, -100).
// With row 15 the first two outputs stay at T.
TEST(TransferCurves, CompressorAndLimiter) {
    // Limit setting, -20 dB, knee 6: flat at the threshold above the knee.
    ExpectPoints(CompLimitTransfer(-40, 6, 15).curve,
                 {{20, -20}, {-14, -20}, {-26, -26}, {-100, -100}});
    // 1:2.0 at -40 dB, knee 0: a hard corner at (T, T).
    ExpectPoints(CompLimitTransfer(-80, 0, 5).curve,
                 {{20, -10}, {-40, -40}, {-40, -40}, {-100, -100}});
    // The default +20 dB with a knee: the chord ends beyond the axis, at input 20 + K.
    ExpectPoints(CompLimitTransfer(40, 4, 9).curve, {{20, 20}, {24, 21}, {16, 16}, {-100, -100}});
    // -90 dB with knee 12: the third point lies outside the axis.
    EXPECT_EQ(CompLimitTransfer(-180, 12, 0).curve[2], (XYPoint{-102, -102}));
}

TEST(TransferCurves, CompressorFollowsTheRatioTableInSinglePrecision) {
    // 1:1.3 at -10 dB, knee 3: 30 / 1.3f and 3 / 1.3f computed as floats.
    const TransferCurve c = CompLimitTransfer(-20, 3, 2);
    const float r = 1.3f;
    // Casting the float sum to double keeps the float rounding, which is why exact equality can be
    // demanded.
    EXPECT_EQ(c.curve[0].y, static_cast<double>(-10.0f + 30.0f / r));
    EXPECT_EQ(c.curve[1].y, static_cast<double>(-10.0f + 3.0f / r));
}

// GateTransfer gives (20, 20), (T, T) and a drop to -100. Row 15 drops straight down at T; row 5
// reaches -100 at -70, a 60 dB fall over 30 dB of input.
TEST(TransferCurves, Gate) {
    ExpectPoints(GateTransfer(-80, 15).curve, {{20, 20}, {-40, -40}, {-40, -100}});
    ExpectPoints(GateTransfer(-80, 5).curve, {{20, 20}, {-40, -40}, {-70, -100}});
    // 1:1.0 is the unity line whatever the threshold.
    for (int t : {-180, -80, 0}) EXPECT_EQ(GateTransfer(t, 0).curve[2], (XYPoint{-100, -100}));
}

// For t = -41, T = -20.5 and the dot is at (-20.3, -20.9), whatever the knee and ratio.
TEST(TransferCurves, ThresholdDotSitsBesideTheCorner) {
    for (int t : {-180, -41, 0, 40}) {
        const double db = t * 0.5;
        for (const TransferCurve& c : {CompLimitTransfer(t, 3, 7), GateTransfer(t, 7)}) {
            EXPECT_NEAR(c.dot.x, db + 0.2, 1e-9);
            EXPECT_NEAR(c.dot.y, db - 0.4, 1e-9);
        }
    }
}

TEST(TransferCurves, RatioRowFromOutsideTheTableIsClamped) {
    EXPECT_EQ(CompLimitTransfer(-40, 0, 99).curve, CompLimitTransfer(-40, 0, 15).curve);
    EXPECT_EQ(GateTransfer(-40, -3).curve, GateTransfer(-40, 0).curve);
}

// Logs each call as text. int() truncates toward zero, so a dot at x = -89.8 is logged as -89.
class RecordingTransfer : public LTransferView {
  public:
    void ClearChannel(int channel) override { log.push_back("clear " + std::to_string(channel)); }
    void AddPoint(int channel, double x, double y) override {
        log.push_back("add " + std::to_string(channel) + " " + std::to_string(int(x)) + " " +
                      std::to_string(int(y)));
    }
    std::vector<std::string> log;
};

// The expected order is: clear channel 0, add the curve points, then clear channel 1 and add the
// single dot. The initial gate corner sits at -90 dB, with its dot at (-89.8, -90.4).
TEST(TransferCurves, ShowReplacesCurveThenDot) {
    RecordingTransfer view;
    ShowTransfer(view, InitialGateTransfer());
    const std::vector<std::string> expected = {"clear 0",        "add 0 20 20", "add 0 -90 -90",
                                               "add 0 -90 -100", "clear 1",     "add 1 -89 -90"};
    EXPECT_EQ(view.log, expected);
    ExpectPoints(InitialCompLimitTransfer().curve,
                 {{20, 20}, {-10, -10}, {-10, -10}, {-100, -100}});
    EXPECT_EQ(InitialCompLimitTransfer().dot, (XYPoint{19.8, 20.4}));
}

struct Drawn {
    int id;
    TColor colour;
    std::vector<double> y;
};
// Keeps a copy of each FFTDraw curve with its id and colour, each SetCurveDisplay flag and the
// count of page updates. The other drawing calls do nothing.
class SideChainView : public LPlotView {
  public:
    bool FFTDraw(const double* y, int n, int id, TColor colour, int) override {
        drawn.push_back({id, colour, std::vector<double>(y, y + n)});
        return false;
    }
    bool RemovePlot(int) override { return false; }
    void DrawBlock(double, double, TColor, int, bool, int) override {}
    void SetBlockParameter(int, double, double, double, int) override {}
    void DrawParam(int, double, double, float, double, TColor) override {}
    void DrawCurveFill(int, const double*, int) override {}
    void SetCurveDisplay(bool on) override { display.push_back(on); }
    void UpdateCurvePage() override { ++updates; }
    std::vector<Drawn> drawn;
    std::vector<bool> display;
    int updates = 0;
};

// Curve value at the grid point nearest to f.
double At(const std::vector<double>& y, double hz) {
    // Scans the whole grid by absolute distance in Hz. The strict < keeps the lower index on a
    // tie, and y must hold at least kCurvePoints values.
    int best = 0;
    for (int i = 0; i < kCurvePoints; ++i)
        if (std::abs(GridFrequency(i) - hz) < std::abs(GridFrequency(best) - hz)) best = i;
    return y[best];
}

// Type 0 yields exactly one draw: section 0 in white, the band display switched off once, one page
// update and a flat 0 dB line.
TEST(SideChainCurve, DrawsSectionZeroInWhiteWithTheBandDisplayOff) {
    SideChainView view;
    Plot plot(&view);
    DrawSideChainCurve(plot, 0, 170);  // Bypass
    ASSERT_EQ(view.drawn.size(), 1u);
    EXPECT_EQ(view.drawn[0].id, 0);
    EXPECT_EQ(view.drawn[0].colour, 0xFFFFFFu);
    EXPECT_EQ(view.display, std::vector<bool>{false});
    EXPECT_EQ(view.updates, 1);
    for (double v : view.drawn[0].y) ASSERT_NEAR(v, 0.0, 1e-9);
}

TEST(SideChainCurve, FilterShapes) {
    SideChainView view;
    Plot plot(&view);
    DrawSideChainCurve(plot, 9, 170);  // band pass Q 10 at 1 kHz
    const auto& bp = view.drawn.back().y;
    EXPECT_NEAR(At(bp, 1000), 0.0, 0.2);
    EXPECT_LT(At(bp, 500), -15.0);
    EXPECT_LT(At(bp, 2000), -15.0);
    EXPECT_NEAR(*std::max_element(bp.begin(), bp.end()), 0.0, 0.05);

    DrawSideChainCurve(plot, 2, 170);  // LC-12: second-order high-pass
    const auto& lc = view.drawn.back().y;
    EXPECT_NEAR(At(lc, 20000), 0.0, 0.1);
    // At 100 Hz the high-pass is log2(10) ≈ 3.3 octaves below its 1 kHz corner, so twelve dB each
    // gives about -40 dB.
    EXPECT_NEAR(At(lc, 100), -40.0, 1.0);  // 12 dB per octave
    DrawSideChainCurve(plot, 3, 170);      // HC-6: first-order low-pass
    const auto& hc = view.drawn.back().y;
    EXPECT_NEAR(At(hc, 20), 0.0, 0.1);
    EXPECT_NEAR(At(hc, 1000), -3.0, 0.2);

    // Section 0 now holds the last call's HC-6 filter.
    EXPECT_DOUBLE_EQ(plot.sections[0].q, 0.71);
    EXPECT_EQ(plot.sections[0].code, 8);
    EXPECT_NEAR(plot.sections[0].freq, 1000.0, 1e-9);
}

// The main window's dynamics pages: control positions by (processor, kind,
// channel), three transfer plots, the side-chain plot and the title labels.
class FakeCurvePage : public LDynamicsCurvePage {
  public:
    using Key = std::tuple<DynProc, int, int>;
    // Keys in missing report no control. Otherwise the stored position is returned, and a key
    // never Set reads as 0.
    std::optional<int> PartnerPosition(DynProc p, int kind, int ch) const override {
        if (missing.contains({p, kind, ch})) return std::nullopt;
        auto it = positions.find({p, kind, ch});
        return it == positions.end() ? 0 : it->second;
    }
    // operator[] creates a recorder for the processor on first request.
    LTransferView* TransferPlot(DynProc p) override { return &plots[p]; }
    Plot* SideChainPlot() override { return &sideChain; }
    void SetTitle(DynProc p, const std::string& t) override { titles[p] = t; }
    void SetHeader(DynProc p, const std::string& h) override { headers[p] = h; }
    std::string LangString(const std::string& key) const override {
        return key == "SID_COMP" ? "RMS Compressor" : key == "SID_LIMIT" ? "Peak Limit" : "Gate";
    }
    void Set(DynProc p, int kind, int ch, int v) { positions[{p, kind, ch}] = v; }

    std::map<Key, int> positions;
    std::set<Key> missing;
    std::map<DynProc, RecordingTransfer> plots;
    SideChainView sideChainView;
    Plot sideChain{&sideChainView};
    std::map<DynProc, std::string> titles, headers;
};

// Threshold -80 is -40 dB and ratio row 5 is 1:2, giving the hard-corner curve. Side-chain type 9
// at code 170 sets section 0 to code 6 with Q 10 and updates the side-chain page once.
TEST(DynamicsCurveOperations, CompressorReadsItsControlsAndSelectsTheChannel) {
    FakeCurvePage page;
    DynamicsChannelValues values;
    DynamicsChannels channels = values.Refs();
    page.Set(DynProc::comp, dynThreshold, 2, -80);
    page.Set(DynProc::comp, dynRatio, 2, 5);
    page.Set(DynProc::comp, dynScType, 2, 9);
    page.Set(DynProc::comp, dynScFreq, 2, 170);
    ASSERT_TRUE(PlotCompCurve(page, channels, 2));
    EXPECT_EQ(channels.comp, 2);
    EXPECT_EQ(page.titles[DynProc::comp], "In C  RMS Compressor");
    EXPECT_EQ(page.headers[DynProc::comp], "In C");
    // The dot (-39.8, -40.4) is logged truncated as -39 -40.
    const std::vector<std::string> curve = {"clear 0",       "add 0 20 -10",    "add 0 -40 -40",
                                            "add 0 -40 -40", "add 0 -100 -100", "clear 1",
                                            "add 1 -39 -40"};
    EXPECT_EQ(page.plots[DynProc::comp].log, curve);
    EXPECT_EQ(page.sideChain.sections[0].code, 6);
    EXPECT_DOUBLE_EQ(page.sideChain.sections[0].q, 10);
    EXPECT_EQ(page.sideChainView.updates, 1);
}

// Each call must fail without drawing: a missing side-chain frequency, channel 4 for the
// compressor, channel 3 for the limiter, and a missing gate ratio. The channels keep their
// defaults (compressor 0, gate 0, limiter 4).
TEST(DynamicsCurveOperations, MissingControlOrWrongSideDrawsNothing) {
    FakeCurvePage page;
    DynamicsChannelValues values;
    DynamicsChannels channels = values.Refs();
    page.missing.insert({DynProc::comp, dynScFreq, 1});
    EXPECT_FALSE(PlotCompCurve(page, channels, 1));
    EXPECT_FALSE(PlotCompCurve(page, channels, 4));
    EXPECT_FALSE(PlotLimitCurve(page, channels, 3));
    page.missing.insert({DynProc::gate, dynRatio, 3});
    EXPECT_FALSE(PlotGateCurve(page, channels, 3));
    EXPECT_TRUE(page.plots.empty() || page.plots[DynProc::comp].log.empty());
    EXPECT_TRUE(page.titles.empty());
    EXPECT_EQ(page.sideChainView.updates, 0);
    EXPECT_EQ(channels.comp, 0);
    EXPECT_EQ(channels.gate, 0);
    EXPECT_EQ(channels.limit, 4);
}

TEST(DynamicsCurveOperations, GateAndLimiter) {
    FakeCurvePage page;
    DynamicsChannelValues values;
    DynamicsChannels channels = values.Refs();
    page.Set(DynProc::gate, dynThreshold, 3, -80);
    page.Set(DynProc::gate, dynRatio, 3, 15);
    ASSERT_TRUE(PlotGateCurve(page, channels, 3));
    EXPECT_EQ(channels.gate, 3);
    EXPECT_EQ(page.titles[DynProc::gate], "In D  Gate");
    // log[0] is the clear, so log[3] is the third point, where ratio row 15 drops vertically at
    // -40 dB.
    EXPECT_EQ(page.plots[DynProc::gate].log[3], "add 0 -40 -100");

    page.Set(DynProc::limit, dynThreshold, 6, -40);
    page.Set(DynProc::limit, dynKnee, 6, 6);
    page.Set(DynProc::limit, dynRatio, 6, 15);
    ASSERT_TRUE(PlotLimitCurve(page, channels, 6));
    EXPECT_EQ(channels.limit, 6);
    // Channel 6 is the third output, since outputs start at channel 4.
    EXPECT_EQ(page.titles[DynProc::limit], "Out 3  Peak Limit");
    EXPECT_EQ(page.headers[DynProc::limit], "Out 3");
    // log[2] is the knee end (T + K, T) = (-14, -20) of a -20 dB limit with knee 6.
    EXPECT_EQ(page.plots[DynProc::limit].log[2], "add 0 -14 -20");
    EXPECT_EQ(page.sideChainView.updates, 0);  // the limiter has no side chain
}

// Channels 0–3 name inputs A to D and channels 4–11 name outputs 1 to 8, so 11 gives Out 8. Two
// spaces separate the header from the processor name.
TEST(DynamicsTitles, InputAndOutputNames) {
    EXPECT_EQ(DynamicsTitle(DynProc::comp, 2, "RMS Compressor"), "In C  RMS Compressor");
    EXPECT_EQ(DynamicsTitle(DynProc::gate, 0, "Gate"), "In A  Gate");
    EXPECT_EQ(DynamicsTitle(DynProc::limit, 6, "Peak Limit"), "Out 3  Peak Limit");
    EXPECT_EQ(DynamicsHeader(DynProc::limit, 11), "Out 8");
    EXPECT_EQ(DynamicsHeader(DynProc::comp, 3), "In D");
}

}  // namespace

}  // namespace l_dynamics_curves_test
