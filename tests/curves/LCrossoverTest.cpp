// The crossover curve of an output from its slope code.

#include <gtest/gtest.h>

#include <cmath>

#include "LCrossover.h"
#include "LCurveTables.h"

namespace ostrel {
namespace l_crossover_test {
namespace {

class BlockView : public LPlotView {
  public:
    int blocks = 0, blockIndex = -1, kind = -1, code = -1;
    double x = 0, gain = 99, frequency = 0;
    bool FFTDraw(const double*, int, int, TColor, int) override { return false; }
    bool RemovePlot(int) override { return false; }
    void DrawBlock(double g, double bx, TColor, int i, bool, int k) override {
        ++blocks;
        gain = g;
        x = bx;
        blockIndex = i;
        kind = k;
    }
    void SetBlockParameter(int, double f, double, double, int c) override {
        frequency = f;
        code = c;
    }
    void DrawParam(int, double, double, float, double, TColor) override {}
    void DrawCurveFill(int, const double*, int) override {}
    void SetCurveDisplay(bool) override {}
    void UpdateCurvePage() override {}
};

// dB at f by linear interpolation on the log grid.
double At(const PlotSection& s, double f) {
    const double x = FreqToPlotX(f);
    const int i = static_cast<int>(x);
    return s.resp[i] + (s.resp[i + 1] - s.resp[i]) * (x - i);
}

TEST(Crossover, EverySlopeFallsAtSixDbPerOctavePerOrder) {
    // Slope code -> order; the filter is far into its stop band 5 octaves off.
    const int orders[21] = {0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8};
    for (bool highPass : {true, false}) {
        Plot plot(nullptr);
        for (int slope = 0; slope <= 20; ++slope) {
            // Low-passes sit low enough for the bilinear warping to stay small.
            const double corner = highPass ? 1000 : 100;
            CalcCrossoverCurve(plot, highPass, slope, corner, 31);
            const PlotSection& t = plot.sections[highPass ? 31 : 32];
            const double far = highPass ? corner / 32 : corner * 32;
            const double farther = highPass ? far / 2 : far * 2;
            const double perOctave = At(t, far) - At(t, farther);
            EXPECT_NEAR(perOctave, 6.02 * orders[slope], 0.15 * orders[slope] + 0.01)
                << (highPass ? "high" : "low") << "-pass slope " << slope;
            // The other crossover section is untouched (flat from the Plot's start).
            for (double v : plot.sections[highPass ? 32 : 31].resp) ASSERT_NEAR(v, 0, 1e-12);
        }
    }
}

// About -3 and -6 dB: Q 0.71 in place of 0.7071 damps each stage 0.4 % less,
// which lifts the corner by up to 0.15 dB at 8th order.
TEST(Crossover, CornerLevelsOfButterworthAndLinkwitzRiley) {
    Plot plot(nullptr);
    CalcCrossoverCurve(plot, true, 3, 1000, 31);  // "BW -12"
    EXPECT_NEAR(At(plot.sections[31], 1000), -3.0, 0.05);
    CalcCrossoverCurve(plot, true, 10, 1000, 31);  // "LR -24"
    EXPECT_NEAR(At(plot.sections[31], 1000), -6.0, 0.1);
    CalcCrossoverCurve(plot, false, 18, 1000, 31);  // "BW -48"
    EXPECT_NEAR(At(plot.sections[32], 1000), -3.0, 0.2);
    CalcCrossoverCurve(plot, false, 20, 1000, 31);  // "LR -48"
    EXPECT_NEAR(At(plot.sections[32], 1000), -6.0, 0.2);
}

TEST(Crossover, TargetKeepsItsLastStageForTheBlock) {
    BlockView view;
    Plot plot(&view);
    CalcCrossoverCurve(plot, true, 20, 1000, 31);  // "LR -48"
    EXPECT_EQ(view.blockIndex, 31);
    EXPECT_EQ(view.kind, blockHighPass);
    EXPECT_EQ(view.gain, 0);
    EXPECT_EQ(view.code, 15);
    EXPECT_EQ(view.frequency, 1000);
    EXPECT_EQ(plot.sections[31].protoA, 0.7654f);
    EXPECT_EQ(plot.sections[31].q, kCrossoverQ);
    for (int j = 34; j <= 37; ++j) EXPECT_EQ(plot.sections[j].code, 15) << j;
    EXPECT_EQ(plot.sections[38].code, 10);

    CalcCrossoverCurve(plot, false, 19, 250, 31);  // "BL -48"
    EXPECT_EQ(view.blockIndex, 32);
    EXPECT_EQ(view.kind, blockLowPass);
    EXPECT_EQ(view.code, 13);
    EXPECT_EQ(plot.sections[32].protoA, 0.3728f);
    EXPECT_EQ(plot.sections[32].protoB, 0.2087f);
    EXPECT_NEAR(view.x, FreqToPlotX(250), 1e-9);
}

TEST(Crossover, BypassAndFirstOrderSlopes) {
    BlockView view;
    Plot plot(&view);
    CalcCrossoverCurve(plot, true, 0, 120, 31);
    for (double v : plot.sections[31].resp) ASSERT_NEAR(v, 0, 1e-12);
    EXPECT_EQ(view.code, 10);
    EXPECT_NEAR(view.x, FreqToPlotX(120), 1e-9);

    Plot bw(nullptr), bl(nullptr);
    CalcCrossoverCurve(bw, false, 1, 3000, 31);  // "BW -6"
    CalcCrossoverCurve(bl, false, 2, 3000, 31);  // "BL -6"
    EXPECT_EQ(bw.sections[32].resp, bl.sections[32].resp);

    // A slope code beyond the table is taken as the bypass.
    for (int slope : {-1, 21, 255}) {
        CalcCrossoverCurve(plot, false, slope, 500, 31);
        for (double v : plot.sections[32].resp) ASSERT_NEAR(v, 0, 1e-12);
    }
}

TEST(Crossover, PhaseStagesAddUpUnwrapped) {
    Plot plot(nullptr);
    plot.SetPhaseMode(true);
    CalcCrossoverCurve(plot, false, 18, 1000, 31);  // "BW -48": -720 degrees at the top
    EXPECT_LT(plot.sections[32].resp[kCurvePoints - 1], -60);
    EXPECT_NEAR(At(plot.sections[32], 1000), -36, 0.5);  // -360 degrees at the corner
}

TEST(CurveTables, LookupsStayInsideTheTables) {
    EXPECT_EQ(PeqTypeCode(0), 1);
    EXPECT_EQ(PeqTypeCode(10), 19);
    EXPECT_EQ(PeqTypeCode(14), 3);
    EXPECT_EQ(PeqTypeCode(15), 10);
    EXPECT_EQ(PeqTypeCode(-1), 10);
    EXPECT_EQ(SideChainCode(8), 6);
    EXPECT_EQ(SideChainQ(8), 5);
    EXPECT_EQ(SideChainCode(10), 10);
    EXPECT_EQ(SideChainQ(10), kCrossoverQ);
    EXPECT_EQ(SlopeDesignCode(20), 20);
    EXPECT_EQ(SlopeDesignCode(21), 0);
}

}  // namespace
}  // namespace l_crossover_test
}  // namespace ostrel
