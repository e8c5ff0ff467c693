// The curve object against a recording fake of the plot control.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LColours.h"
#include "LPlot.h"

namespace ostrel {
namespace l_plot_test {
namespace {

// One recorded view call: its name, its numeric arguments converted to double, and a copy of any
// curve points.
struct Call {
    std::string what;
    std::vector<double> values;  // the numeric arguments in order
    std::vector<double> curve;   // FFTDraw / DrawCurveFill points
};

// Every call is logged in order, and the ids of the curves shown are tracked, so FFTDraw and
// RemovePlot can report whether an id was already there.
class RecordingView : public LPlotView {
  public:
    std::vector<Call> calls;
    std::vector<int> ids;  // curves shown

    // Returns whether the id was shown before this draw: false the first time an id is drawn, true
    // when it is drawn again.
    bool FFTDraw(const double* y, int n, int id, TColor colour, int style) override {
        calls.push_back({"FFTDraw",
                         {double(n), double(id), double(colour), double(style)},
                         std::vector<double>(y, y + n)});
        const bool had = Has(id);
        if (!had) ids.push_back(id);
        return had;
    }
    bool RemovePlot(int id) override {
        calls.push_back({"RemovePlot", {double(id)}, {}});
        const bool had = Has(id);
        // ids holds each id at most once, because FFTDraw adds an id only when it is absent.
        std::erase(ids, id);
        return had;
    }
    void DrawBlock(double gain, double x, TColor colour, int i, bool hidden, int kind) override {
        calls.push_back(
            {"DrawBlock", {gain, x, double(colour), double(i), double(hidden), double(kind)}, {}});
    }
    void SetBlockParameter(int i, double frequency, double gain, double q, int code) override {
        calls.push_back({"SetBlockParameter", {double(i), frequency, gain, q, double(code)}, {}});
    }
    void DrawParam(int type, double gain, double x, float frequency, double q,
                   TColor colour) override {
        calls.push_back(
            {"DrawParam", {double(type), gain, x, double(frequency), q, double(colour)}, {}});
    }
    void DrawCurveFill(int type, const double* y, int n) override {
        calls.push_back(
            {"DrawCurveFill", {double(type), double(n)}, std::vector<double>(y, y + n)});
    }
    void SetCurveDisplay(bool on) override {
        calls.push_back({"SetCurveDisplay", {double(on)}, {}});
    }
    void UpdateCurvePage() override { calls.push_back({"UpdateCurvePage", {}, {}}); }

  private:
    bool Has(int id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

TEST(Plot, StartsWith48FlatSectionsAndDrawsAFlatTotal) {
    RecordingView view;
    Plot plot(&view);
    EXPECT_EQ(plot.sectionCount, 48);
    ASSERT_EQ(plot.sections.size(), 48u);
    EXPECT_FALSE(plot.phaseMode);
    // Building a Plot sends nothing to the view until a draw is asked for.
    EXPECT_TRUE(view.calls.empty());  // creating draws nothing
    for (bool phase : {false, true}) {
        plot.SetPhaseMode(phase);
        // A 0 dB high shelf is flat; each section takes the plot's phase mode after SetPhaseMode.
        for (int k = 0; k < kSummedSections; ++k) {
            plot.sections[k].SetFilter(0, 1000, 0.4, 3);
            EXPECT_EQ(plot.sections[k].phase, phase);
        }
        view.calls.clear();
        // The total is one FFTDraw of 4096 points under id 33, in channelColours[2] and psLine
        // style.
        plot.DrawTotal(2);
        ASSERT_EQ(view.calls.size(), 1u);
        const Call& c = view.calls[0];
        EXPECT_EQ(c.what, "FFTDraw");
        EXPECT_EQ(c.values, (std::vector<double>{4096, 33, double(channelColours[2]), psLine}));
        for (double v : c.curve) ASSERT_NEAR(v, 0, 1e-12);
    }
}

TEST(Plot, TotalIsTheSumOfSections0To32Only) {
    RecordingView view;
    Plot plot(&view);
    // A +6 and a -6 dB peak with the same f0 and Q are exact inverses, so their dB sum is 0 to
    // within 1e-9.
    plot.sections[0].SetFilter(6, 1000, 2, 1);
    plot.sections[5].SetFilter(-6, 1000, 2, 1);
    // false: id 33 had not been drawn yet.
    EXPECT_FALSE(plot.DrawTotal(0));
    for (double v : plot.sections[kTotalSection].resp) ASSERT_NEAR(v, 0, 1e-9);

    plot.sections[32].SetFilter(-3, 1000, 0.71, 18);
    plot.sections[34].SetFilter(40, 1000, 0.71, 18);  // scratch stage: not summed
    plot.sections[39].SetFilter(40, 1000, 0.71, 18);  // overlay copy: not summed
    EXPECT_TRUE(plot.DrawTotal(11));                  // id 33 was drawn before
    for (double v : plot.sections[kTotalSection].resp) ASSERT_NEAR(v, -3, 1e-9);
    // Argument index 2 is the colour, taken from channelColours at the channel index passed.
    EXPECT_EQ(view.calls.back().values[2], double(channelColours[11]));
}

// The phase total is brought fully into (-18, 18], however many sections
// turn it.
TEST(Plot, PhaseTotalWrapsFully) {
    RecordingView view;
    Plot plot(&view);
    plot.SetPhaseMode(true);
    // Each pair is a summed phase and the wrapped value shown; -300 + 288 gives -12.
    for (auto [sum, shown] : {std::pair{20.0, -16.0},
                              {60.0, -12.0},
                              {70.0, -2.0},
                              {100.0, -8.0},
                              {-20.0, 16.0},
                              {-18.0, 18.0},
                              {18.0, 18.0},
                              {-300.0, -12.0}}) {
        // Every section is zeroed first, so only the three filled below add up to the sum.
        for (auto& s : plot.sections) s.resp.fill(0);
        // Spread the sum over several sections as a chain of stages would.
        for (int k : {0, 10, 31}) plot.sections[k].resp.fill(sum / 3);
        plot.DrawTotal(4);
        EXPECT_NEAR(plot.sections[kTotalSection].resp[123], shown, 1e-9) << sum;
    }
    // Eight second-order low-passes of a crossover pair reach -144 units at the top.
    for (int k = 0; k < 8; ++k) plot.sections[k].SetFilter(0, 100, 0.71, 5);
    plot.DrawTotal(4);
    for (double v : plot.sections[kTotalSection].resp) {
        ASSERT_GT(v, -18);
        ASSERT_LE(v, 18);
    }
}

TEST(Plot, SectionBlockSitsAtTheSectionFrequencyWithTheBandColour) {
    RecordingView view;
    Plot plot(&view);
    plot.sections[3].SetFilter(0, 1000, 2.5, 10);  // a bypassed band: flat section
    // The block's gain comes from the argument, not from the section.
    plot.DrawSectionBlock(3, 4.5, blockBand);
    plot.sections[17].SetFilter(-2, 32000, 1, 1);
    plot.DrawSectionBlock(17, -2, blockLowPass);
    // Each block gives DrawBlock followed by SetBlockParameter, so two blocks make four calls.
    ASSERT_EQ(view.calls.size(), 4u);
    EXPECT_EQ(view.calls[0].what, "DrawBlock");
    EXPECT_EQ(view.calls[0].values[0], 4.5);  // the band's gain, not the flat section's
    // x is FreqToPlotX(1000).
    EXPECT_NEAR(view.calls[0].values[1], 2624.9, 0.05);
    EXPECT_EQ(view.calls[0].values[2], double(0xFFFF00));  // aqua
    EXPECT_EQ(view.calls[0].values[3], 3);
    EXPECT_EQ(view.calls[0].values[4], 0);  // not hidden
    EXPECT_EQ(view.calls[0].values[5], blockBand);
    EXPECT_EQ(view.calls[1].what, "SetBlockParameter");
    // The arguments are the index, the frequency, the section's own gain (0 here), Q and code.
    EXPECT_EQ(view.calls[1].values, (std::vector<double>{3, 1000, 0, 2.5, 10}));
    EXPECT_NEAR(view.calls[2].values[1], 3941.9, 0.05);
    EXPECT_EQ(view.calls[2].values[2], double(0xFFFF00));  // 17 mod 14 = 3: aqua again
}

TEST(Plot, ShowSectionParamDrawsTheBoxAndFilledCurveOrHidesThem) {
    RecordingView view;
    Plot plot(&view);
    plot.sections[0].SetFilter(5, 250, 3, 1);
    plot.ShowSectionParam(4, -1, 5, 3, true);  // a negative index is band 0
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].what, "DrawParam");
    EXPECT_EQ(view.calls[0].values[0], 4);
    EXPECT_EQ(view.calls[0].values[1], 5);
    EXPECT_NEAR(view.calls[0].values[2], FreqToPlotX(250), 1e-9);
    EXPECT_EQ(view.calls[0].values[3], 250);
    EXPECT_EQ(view.calls[0].values[4], 3);
    EXPECT_EQ(view.calls[0].values[5], double(kSelectedBandColour));
    EXPECT_EQ(view.calls[1].what, "DrawCurveFill");
    // The filled curve is the section's response copied point for point.
    EXPECT_EQ(view.calls[1].curve,
              std::vector<double>(plot.sections[0].resp.begin(), plot.sections[0].resp.end()));
    EXPECT_EQ(view.calls[2].what, "SetCurveDisplay");
    EXPECT_EQ(view.calls[2].values[0], 1);

    view.calls.clear();
    // Hiding sends only SetCurveDisplay(false), with no box and no fill.
    plot.ShowSectionParam(1, 0, 0, 0.4, false);
    ASSERT_EQ(view.calls.size(), 1u);
    EXPECT_EQ(view.calls[0].what, "SetCurveDisplay");
    EXPECT_EQ(view.calls[0].values[0], 0);
}

TEST(Plot, DrawAndRemoveSingleCurves) {
    RecordingView view;
    Plot plot(&view);
    // The first draw of id 41 returns false and the second returns true, since the id is then
    // shown.
    EXPECT_FALSE(plot.DrawSection(41, 0x123456));
    EXPECT_TRUE(plot.DrawSection(41, 0x123456));
    EXPECT_EQ(view.calls[0].values, (std::vector<double>{4096, 41, double(0x123456), psLine}));
    // RemoveCurve reports whether the id was shown, so a second removal returns false.
    EXPECT_TRUE(plot.RemoveCurve(41));
    EXPECT_FALSE(plot.RemoveCurve(41));
    // Out-of-range indexes touch nothing; a plot without a control draws nothing.
    view.calls.clear();
    // Index 48 is one past the last of the 48 sections.
    EXPECT_FALSE(plot.DrawSection(48, 0));
    plot.DrawSectionBlock(-1, 0, blockBand);
    EXPECT_TRUE(view.calls.empty());
    // With no control, the calls below must return without drawing, and DrawTotal returns false.
    Plot headless(nullptr);
    EXPECT_FALSE(headless.DrawTotal(0));
    headless.ShowSectionParam(1, 3, 0, 1, true);
}

TEST(Colours, TablesAsTheCurvesUseThem) {
    // 56 entries make four rounds of the 14-colour cycle; ChannelColour sends -1 to entry 0 and 99
    // to entry 11.
    EXPECT_EQ(bandColours.size(), 56u);
    for (std::size_t i = 0; i < bandColours.size(); ++i) {
        EXPECT_EQ(bandColours[i], kBandColourCycle[i % 14]);
        EXPECT_EQ(BandColour(static_cast<int>(i)), bandColours[i]);
    }
    EXPECT_EQ(bandColours[0], 0x0000FFu);   // red
    EXPECT_EQ(bandColours[13], 0x800000u);  // navy
    EXPECT_EQ(channelColours[0], 0x800080u);
    EXPECT_EQ(channelColours[11], 0xF0FBFFu);
    EXPECT_EQ(ChannelColour(-1), channelColours[0]);
    EXPECT_EQ(ChannelColour(99), channelColours[11]);
}

}  // namespace
}  // namespace l_plot_test
}  // namespace ostrel
