// FIR windows, designs and responses against values made with SciPy
// (tests/fixtures/curves/make_fixtures.py), and the edge cases of the
// coefficient buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LPlotSection.h"
#include "TestPaths.h"

namespace ostrel {
namespace l_plot_section_fir_test {
namespace {

std::string FixturePath(const char* name) {
    return ostrel::testpaths::SourceDir() + "/tests/fixtures" + "/curves/" + name;
}

struct FixturePoint {
    int i;
    double magDb, phaseUnits, halfMagDb;
};

struct FixtureCase {
    bool load = false;  // a coefficient file rather than a design
    int type = 0, window = 0, taps = 0;
    double lower = 0, upper = 0;
    std::vector<double> coef;  // designed values (small designs) or loaded floats
    std::vector<FixturePoint> points;
};

std::vector<FixtureCase> ReadDesigns() {
    std::ifstream in(FixturePath("fir_designs.txt"));
    EXPECT_TRUE(in) << FixturePath("fir_designs.txt");
    std::vector<FixtureCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "design") {
            cases.emplace_back();
            FixtureCase& c = cases.back();
            s >> c.type >> c.window >> c.lower >> c.upper >> c.taps;
        } else if (tag == "load") {
            cases.emplace_back();
            FixtureCase& c = cases.back();
            c.load = true;
            s >> c.taps;
            c.coef.resize(c.taps);
            for (double& v : c.coef) s >> v;
        } else if (tag == "coef") {
            for (double v; s >> v;) cases.back().coef.push_back(v);
        } else if (tag == "point") {
            FixturePoint p{};
            s >> p.i >> p.magDb >> p.phaseUnits >> p.halfMagDb;
            cases.back().points.push_back(p);
        }
    }
    return cases;
}

std::string Describe(const FixtureCase& c) {
    std::ostringstream s;
    if (c.load) {
        s << "load of " << c.taps;
    } else {
        s << "type " << c.type << " window " << c.window << " " << c.lower << ".." << c.upper
          << " Hz, " << c.taps << " taps";
    }
    return s.str();
}

// The two double sums round differently; where the response is deep in the
// stop band their relative difference grows, so the dB tolerance follows the
// magnitude.
double MagnitudeTolerance(double refDb) {
    return refDb > -140 ? 1e-6 : 1e-3;
}

TEST(FirWindow, MatchesScipyWindowsForEvenAndOddTapCounts) {
    std::ifstream in(FixturePath("fir_windows.txt"));
    ASSERT_TRUE(in);
    int rows = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        int window = 0, taps = 0;
        if (!(s >> tag) || tag != "window") continue;
        s >> window >> taps;
        std::vector<double> expected;
        for (double v; s >> v;) expected.push_back(v);
        const int M = taps / 2;
        ASSERT_EQ(static_cast<int>(expected.size()), 2 * M + 1);
        for (int k = -M; k <= M; ++k) {
            EXPECT_NEAR(FirWindowValue(window, k, taps), expected[M + k], 1e-14)
                << kFirWindowNames[window] << " taps " << taps << " k " << k;
        }
        // The design writes the same values into the window buffer.
        PlotSection section;
        section.SetFirDesign(firLowPass, window, 0, 1000, taps);
        for (int k = -M; k <= M; ++k) {
            EXPECT_NEAR(FirWindowBuffer()[M + k], expected[M + k], 1e-14);
        }
        ++rows;
    }
    EXPECT_EQ(rows, 44);
}

TEST(FirDesign, MatchesScipyFirwinCoefficientsAndFreqz) {
    const std::vector<FixtureCase> cases = ReadDesigns();
    ASSERT_EQ(cases.size(), 11u);
    for (bool phase : {false, true}) {
        for (const FixtureCase& c : cases) {
            SCOPED_TRACE(Describe(c) + (phase ? ", phase" : ", magnitude"));
            PlotSection s;
            s.phase = phase;
            if (c.load) {
                const std::vector<float> f(c.coef.begin(), c.coef.end());
                s.SetFirCoefficients(f.data(), c.taps);
            } else {
                s.SetFirDesign(c.type, c.window, c.lower, c.upper, c.taps);
                for (std::size_t n = 0; n < c.coef.size(); ++n) {
                    EXPECT_NEAR(FirCoefficientBuffer()[n], c.coef[n], 1e-15) << "coef " << n;
                }
            }
            ASSERT_FALSE(c.points.empty());
            for (const FixturePoint& p : c.points) {
                if (!phase) {
                    EXPECT_NEAR(s.resp[p.i], p.magDb, MagnitudeTolerance(p.magDb)) << p.i;
                } else if (p.halfMagDb > -120) {
                    EXPECT_NEAR(WrapPhaseUnits(s.resp[p.i] - p.phaseUnits), 0, 1e-6) << p.i;
                }
            }
        }
    }
}

TEST(FirDesign, LowPassCentreCoefficientAndWindowSpecialCases) {
    PlotSection s;
    s.SetFirDesign(firLowPass, 0, 0, 1000, 257);
    EXPECT_NEAR(FirCoefficientBuffer()[128], 2 * std::numbers::pi * 1000 / 96000 / std::numbers::pi,
                1e-15);
    EXPECT_NEAR(FirCoefficientBuffer()[128], 0.0208333, 1e-7);

    // "SINE" and "NUTTALL" are the same sum.
    s.SetFirDesign(firBandPass, 5, 300, 3000, 300);
    const std::vector<double> sine(FirCoefficientBuffer(), FirCoefficientBuffer() + 301);
    s.SetFirDesign(firBandPass, 7, 300, 3000, 300);
    EXPECT_EQ(sine, std::vector<double>(FirCoefficientBuffer(), FirCoefficientBuffer() + 301));

    // " KAISER " peaks at 0.999.
    s.SetFirDesign(firLowPass, 8, 0, 1000, 256);
    EXPECT_NEAR(FirWindowBuffer()[128], 0.999, 1e-15);

    // Hanning with an even count is 0 at both ends.
    s.SetFirDesign(firLowPass, 2, 0, 1000, 256);
    EXPECT_NEAR(FirWindowBuffer()[0], 0, 1e-16);
    EXPECT_NEAR(FirWindowBuffer()[256], 0, 1e-16);
}

TEST(FirDesign, EvenTapCountSumsAllButTheLastDesignedCoefficient) {
    PlotSection s;
    s.SetFirDesign(firLowPass, 0, 0, 4000, 16);
    // 17 designed, the response takes indices 0..15 (k = -8..7): the same as
    // loading those 16 values, and not the symmetric 17.
    std::vector<float> first16(FirCoefficientBuffer(), FirCoefficientBuffer() + 16);
    std::vector<float> all17(FirCoefficientBuffer(), FirCoefficientBuffer() + 17);
    const auto designed = s.resp;
    PlotSection loaded;
    loaded.SetFirCoefficients(first16.data(), 16);
    PlotSection symmetric;
    symmetric.SetFirCoefficients(all17.data(), 17);
    double maxDiff16 = 0, maxDiff17 = 0;
    for (int i = 0; i < kCurvePoints; ++i) {
        maxDiff16 = std::max(maxDiff16, std::abs(designed[i] - loaded.resp[i]));
        maxDiff17 = std::max(maxDiff17, std::abs(designed[i] - symmetric.resp[i]));
    }
    EXPECT_LT(maxDiff16, 1e-3);  // float rounding of the loaded values
    EXPECT_GT(maxDiff17, 0.1);
}

TEST(FirDesign, BypassIsAUnitImpulseWhateverTheWindow) {
    for (int window = 0; window < kFirWindowCount; ++window) {
        for (bool phase : {false, true}) {
            PlotSection s;
            s.phase = phase;
            s.SetFirDesign(firBypass, window, 100, 1000, 128);
            for (int i = 0; i < kCurvePoints; i += 97) EXPECT_NEAR(s.resp[i], 0, 1e-12);
        }
    }
}

// A designed filter shows the phase its coefficients show when loaded from a
// file; the design's own formula gave twice that.
TEST(FirDesign, DesignedPhaseEqualsThePhaseOfTheSameCoefficientsLoaded) {
    PlotSection designed;
    designed.phase = true;
    designed.SetFirDesign(firLowPass, 3, 0, 2000, 257);
    const std::vector<float> f(FirCoefficientBuffer(), FirCoefficientBuffer() + 257);
    PlotSection loaded;
    loaded.phase = true;
    loaded.SetFirCoefficients(f.data(), 257);
    for (int i = 0; i < kCurvePoints; ++i) {
        if (GridFrequency(i) > 2000) break;  // pass band: the phase is well defined
        EXPECT_NEAR(WrapPhaseUnits(designed.resp[i] - loaded.resp[i]), 0, 1e-4) << i;
        // Linear phase: 128 samples of delay, wrapped.
        EXPECT_NEAR(WrapPhaseUnits(designed.resp[i] + 128 * GridOmega(i) * kPhaseUnitsPerRadian), 0,
                    1e-6)
            << i;
    }
}

TEST(FirDesign, UnknownWindowOrTypeKeepsThePreviousCoefficients) {
    PlotSection s;
    s.SetFirDesign(firLowPass, 4, 0, 1000, 64);
    const auto before = s.resp;
    const std::vector<double> coef(FirCoefficientBuffer(), FirCoefficientBuffer() + 65);
    s.SetFirDesign(firLowPass, 4, 0, 1000, 64);
    s.firWindow = 11;
    EXPECT_FALSE(s.DesignFir());
    s.firWindow = 4;
    s.firType = 4;
    EXPECT_FALSE(s.DesignFir());
    s.CalcFirDesignResponse();
    EXPECT_EQ(coef, std::vector<double>(FirCoefficientBuffer(), FirCoefficientBuffer() + 65));
    EXPECT_EQ(before, s.resp);
}

TEST(FirCoefficients, SingleValueGivesItsGainAndZeroPhase) {
    for (auto [value, db] : {std::pair{1.0f, 0.0}, std::pair{0.5f, -6.0206}}) {
        PlotSection s;
        s.SetFirCoefficients(&value, 1);
        for (int i = 0; i < kCurvePoints; i += 101) EXPECT_NEAR(s.resp[i], db, 1e-4);
        s.phase = true;
        s.SetFirCoefficients(&value, 1);
        for (int i = 0; i < kCurvePoints; i += 101) EXPECT_NEAR(s.resp[i], 0, 1e-12);
    }
}

TEST(FirCoefficients, ShorterLoadZeroesTheRestOfTheBuffer) {
    std::vector<float> many(300, 0.25f);
    PlotSection s;
    s.SetFirCoefficients(many.data(), 300);
    const float one = 1.0f;
    s.SetFirCoefficients(&one, 1);
    EXPECT_EQ(s.taps, 1);
    EXPECT_EQ(FirCoefficientBuffer()[0], 1.0);
    EXPECT_TRUE(std::all_of(FirCoefficientBuffer() + 1, FirCoefficientBuffer() + kFirBufferSize,
                            [](double v) { return v == 0; }));
    // A design that reads more taps than were loaded sees zeros.
    s.taps = 300;
    s.CalcFirCoefficientResponse();
    for (int i = 0; i < kCurvePoints; i += 101) EXPECT_NEAR(s.resp[i], 0, 1e-12);
}

// A curve that reaches zero stays a finite curve, and tap counts beyond the
// buffers are clamped to them.
TEST(FirCoefficients, ZeroResponsesAndOversizedTapCountsStayFinite) {
    std::vector<float> zeros(64, 0.0f);
    for (bool phase : {false, true}) {
        PlotSection s;
        s.phase = phase;
        s.SetFirCoefficients(zeros.data(), 64);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(s.resp[100], phase ? 0.0 : kCurveFloorDb);
        s.SetFirCoefficients(nullptr, 10);
        EXPECT_EQ(s.taps, 0);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
        s.SetFirCoefficients(zeros.data(), -5);
        EXPECT_EQ(s.taps, 0);
        // An antisymmetric pair (1, -1) is exactly zero at 0 Hz ... and finite.
        const float pair[2] = {1.0f, -1.0f};
        s.SetFirCoefficients(pair, 2);
        for (double v : s.resp) ASSERT_TRUE(std::isfinite(v));
    }
    PlotSection big;
    big.SetFirDesign(firLowPass, 0, 0, 1000, 100000);
    EXPECT_EQ(big.taps, kFirMaxTaps);
    for (double v : big.resp) ASSERT_TRUE(std::isfinite(v));
    big.SetFirDesign(firLowPass, 0, 0, 1000, -3);
    EXPECT_EQ(big.taps, 0);
    std::vector<float> huge(5000, 0.001f);
    big.SetFirCoefficients(huge.data(), 5000);
    EXPECT_EQ(big.taps, kFirMaxTaps);
}

// The section computes the direct sum of sines and cosines another way; both
// agree to 1e-6 dB wherever the direct sum's own rounding does not dominate.
TEST(FirResponse, EqualsTheDirectSum) {
    PlotSection s;
    s.SetFirDesign(firBandPass, 10, 100, 6000, 2048);
    const std::vector<double> c(FirCoefficientBuffer(), FirCoefficientBuffer() + 2048);
    for (bool phase : {false, true}) {
        std::vector<double> direct(kCurvePoints), directDb(kCurvePoints);
        FirResponseDirect(c.data(), 2048, false, directDb.data());
        FirResponseDirect(c.data(), 2048, phase, direct.data());
        s.phase = phase;
        s.CalcFirCoefficientResponse();
        int compared = 0;
        for (int i = 0; i < kCurvePoints; ++i) {
            if (directDb[i] < -140) continue;
            ++compared;
            if (phase) {
                ASSERT_NEAR(WrapPhaseUnits(s.resp[i] - direct[i]), 0, 1e-6) << i;
            } else {
                ASSERT_NEAR(s.resp[i], direct[i], 1e-6) << i;
            }
        }
        EXPECT_GT(compared, 3000);
    }
}

// Zeros after the last coefficient (a bypassed input's impulse, a short file
// in the long buffer) are left out of the sum: the response is the direct
// sum's over the whole buffer all the same.
TEST(FirResponse, TrailingZerosChangeNothing) {
    PlotSection designed;
    designed.SetFirDesign(firLowPass, 3, 0, 2000, 101);
    std::vector<float> padded(kFirMaxTaps, 0.0f);
    std::copy(FirCoefficientBuffer(), FirCoefficientBuffer() + 101, padded.begin());
    const std::vector<double> whole(padded.begin(), padded.end());
    std::vector<float> impulse(kFirMaxTaps, 0.0f);
    impulse[0] = 1;
    std::vector<double> directDb(kCurvePoints);
    FirResponseDirect(whole.data(), kFirMaxTaps, false, directDb.data());
    for (bool phase : {false, true}) {
        std::vector<double> direct(kCurvePoints);
        FirResponseDirect(whole.data(), kFirMaxTaps, phase, direct.data());
        PlotSection s, bypass;
        s.phase = bypass.phase = phase;
        s.SetFirCoefficients(padded.data(), kFirMaxTaps);
        bypass.SetFirCoefficients(impulse.data(), kFirMaxTaps);
        EXPECT_EQ(s.taps, kFirMaxTaps);
        for (int i = 0; i < kCurvePoints; ++i) {
            ASSERT_EQ(bypass.resp[i], 0.0) << i;  // 0 dB, no phase
            if (directDb[i] < -140) continue;     // the direct sum's rounding
            if (phase) {
                ASSERT_NEAR(WrapPhaseUnits(s.resp[i] - direct[i]), 0, 1e-6) << i;
            } else {
                ASSERT_NEAR(s.resp[i], direct[i], 1e-6) << i;
            }
        }
    }
}

}  // namespace
}  // namespace l_plot_section_fir_test
}  // namespace ostrel
