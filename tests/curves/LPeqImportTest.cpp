// Filter text from a measurement program onto a channel's bands: the forms
// the programs write, the snapping to the device's grid, the refusals with
// their lines, the difference figure against a computation of our own here,
// the band packets the band editor sends, and export then import.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "LCmd.h"
#include "LPeqImport.h"
#include "LPeqTables.h"
#include "LQuietServices.h"
#include "LUnitControl.h"

namespace ostrel {
namespace l_peq_import_test {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(OSTREL_FIXTURES_DIR) + "/peq/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

constexpr int kInA = 0, kOut3 = 6, kOut8 = 11;

struct Band {
    int type, freqIndex, gainCode, qIndex;
    bool bypass;
};

struct AcceptCase {
    const char* file;
    int channel;
    std::vector<Band> bands;
    std::optional<double> preampDb;
};

const AcceptCase kAccepted[] = {
    // The example of a measurement program's text: Preamp, OFF, BW Oct, HP and NO without Q.
    {"basic.txt",
     kOut3,
     {{0, 51, 68, 41, false},
      {1, 61, 150, 10, false},
      {0, 170, 120, 16, true},
      {0, 110, 100, 41, false},
      {6, 10, 120, 10, false},
      {10, 220, 120, 75, false}},
     -4.5},
    // Decimal commas, in the preamp too.
    {"comma.txt",
     kInA,
     {{0, 80, 57, 34, false}, {2, 260, 144, 10, false}, {4, 295, 120, 14, false}},
     -3.5},
    // A byte-order mark and CR LF; a shelf without a Q, the first-order
    // passes, an all-pass and a band pass.
    {"crlf-bom.txt",
     kOut8,
     {{0, 134, 160, 52, false},
      {2, 270, 85, 10, false},
      {3, 278, 120, 10, false},
      {5, 31, 120, 10, false},
      {8, 200, 120, 23, false},
      {9, 148, 120, 28, false}},
     std::nullopt},
    {"one.txt", kInA, {{0, 170, 90, 28, false}}, std::nullopt},
};

TEST(PeqImport, EachFormReachesTheBandsOnTheDeviceGrid) {
    for (const AcceptCase& c : kAccepted) {
        SCOPED_TRACE(c.file);
        const PeqImportResult r = ImportPeqText(Fixture(c.file), c.channel);
        ASSERT_TRUE(r.import) << r.Message();
        EXPECT_EQ(r.import->channel, c.channel);
        ASSERT_EQ(r.import->bands.size(), c.bands.size());
        for (std::size_t i = 0; i < c.bands.size(); ++i) {
            const ImportedBand& b = r.import->bands[i];
            SCOPED_TRACE("band " + std::to_string(i + 1));
            EXPECT_EQ(b.band, int(i));
            EXPECT_EQ(b.device.type, c.bands[i].type);
            EXPECT_EQ(b.device.freq, c.bands[i].freqIndex);
            EXPECT_EQ(b.device.gain, c.bands[i].gainCode);
            EXPECT_EQ(b.device.q, c.bands[i].qIndex);
            EXPECT_EQ(b.bypass, c.bands[i].bypass);
        }
        EXPECT_EQ(r.import->preampDb, c.preampDb);
    }
}

struct RefuseCase {
    const char* what;
    std::string text;
    int channel;
    int line;
    const char* message;  // a part of it
};

TEST(PeqImport, WhatTheProcessorCannotTakeIsRefusedWithItsLineAndWhy) {
    const std::string pk = "Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 2.0\n";
    const RefuseCase cases[] = {
        {"ten filters on an output", Fixture("ten.txt"), kOut3, 11,
         "one filter too many: output 3 has 9 bands"},
        {"nine filters on an input", Fixture("nine.txt"), kInA, 12,
         "one filter too many: input A has 8 bands"},
        {"an unknown type", Fixture("unknown-type.txt"), kOut3, 3,
         "the processor has no band for the filter type 'XO'"},
        {"a gain out of range", Fixture("gain-range.txt"), kOut3, 4,
         "Gain 15 dB is beyond -12..+12 dB"},
        {"an absurd gain", "Filter 1: ON PK Fc 100 Hz Gain 1e300 dB Q 1\n", kOut3, 1,
         "Gain 1e+300 dB is beyond -12..+12 dB"},
        {"a frequency below the grid", "Filter 1: ON PK Fc 15 Hz Gain 1 dB Q 1\n", kOut3, 1,
         "Fc 15 Hz is below 19.7 Hz"},
        {"a frequency above the grid", "Filter 1: ON HP Fc 21000 Hz\n", kOut3, 1,
         "Fc 21000 Hz is above 20.16 kHz"},
        {"a Q above the table", pk + "Filter 2: ON PK Fc 9 kHz Gain 1 dB Q 150\n", kOut3, 2,
         "Q 150 is above 128"},
        {"a bandwidth too wide for the table", "Filter 1: ON PK Fc 1 kHz Gain 1 dB BW Oct 4\n",
         kOut3, 1, "Q 0.267 is below 0.4"},
        {"a shelf Q the band editor holds at 3.0", "Filter 1: ON LSC Fc 90 Hz Gain 3 dB Q 4.5\n",
         kOut3, 1, "Q 4.5 is above 3.0, the highest the processor takes for a Low Shelf band"},
        {"a peak without its Q", "Filter 1: ON PK Fc 90 Hz Gain 3 dB\n", kOut3, 1,
         "a PK filter needs a Q or a BW Oct"},
        {"a peak without its gain", "Filter 1: ON PK Fc 90 Hz Q 3\n", kOut3, 1,
         "a PK filter needs a Gain"},
        {"no Fc", "Filter 1: ON LP\n", kOut3, 1, "the filter has no Fc"},
        {"a number that is none", "Filter 1: ON PK Fc 1k0 Hz Gain 1 dB Q 1\n", kOut3, 1,
         "the value of Fc is missing or is no number"},
        {"neither ON nor OFF", "Filter 1: PK Fc 100 Hz Gain 1 dB Q 1\n", kOut3, 1,
         "goes on with ON or OFF"},
        {"a filter line gone wrong", "Notes: x\nFilt 1: ON PK Fc 100 Hz\n", kOut3, 2,
         "this is no filter line"},
        {"no filter at all", "Filter Settings file\nPreamp: -3 dB\n", kOut3, 0,
         "the file holds no filter line"},
        {"two preamps", "Preamp: -3 dB\nPreamp: -1 dB\n" + pk, kOut3, 2, "a second Preamp line"},
        {"a zero byte", pk + std::string("\0\1", 2), kOut3, 2, "no text"},
    };
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PeqImportResult r = ImportPeqText(c.text, c.channel);
        EXPECT_FALSE(r.import);
        EXPECT_EQ(r.line, c.line);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        if (c.line > 0) {
            EXPECT_EQ(r.Message().rfind("line " + std::to_string(c.line) + ": ", 0), 0u);
        }
    }
}

TEST(PeqImport, UnusedSlotsHeadersAndSlopesAreRead) {
    const PeqImportResult r = ImportPeqText(
        "Room EQ V5\nDated: today\n\nFilter 1: ON LS 6dB Fc 100 Hz Gain 4 dB\n"
        "Filter 2: ON None\nFilter: ON PK Fc 1,5 kHz Gain -1 dB Q 2\nFilter 3: OFF None\n",
        kOut3);
    ASSERT_TRUE(r.import) << r.Message();
    ASSERT_EQ(r.import->bands.size(), 2u);
    // A 6 dB/octave shelf slope (S = 0.5) is a Q near 0.5 at this gain.
    EXPECT_NEAR(r.import->bands[0].file.q, 0.49, 0.02);
    EXPECT_EQ(r.import->bands[1].band, 1);
    EXPECT_EQ(r.import->bands[1].device.freq, 188);  // 1.5 kHz
}

// ---- The difference figure, computed here from the analogue prototypes ----

// The bands' designs are bilinear with prewarping at f0, so the digital
// response at w is the prototype's at s = j tan(w/2) / tan(pi f0 / 96000).
std::complex<double> Prototype(int type, double f0, double gainDb, double q, double w) {
    const std::complex<double> s(0, std::tan(w / 2) / std::tan(M_PI * f0 / 96000));
    const double v = std::pow(10, std::fabs(gainDb) / 20);
    const bool cut = gainDb < 0;
    const auto one = std::complex<double>(1);
    const auto base = s * s + s / q + one;
    switch (type) {
        case 0:
            return cut ? base / (s * s + v * s / q + one) : (s * s + v * s / q + one) / base;
        case 1:
            return cut ? base / (s * s + std::sqrt(v) * s / q + v)
                       : (s * s + std::sqrt(v) * s / q + v) / base;
        case 2:
            return cut ? base / (v * s * s + std::sqrt(v) * s / q + one)
                       : (v * s * s + std::sqrt(v) * s / q + one) / base;
        case 3:
            return one / (one + s);
        case 4:
            return one / base;
        case 5:
            return -s / (one + s);
        case 6:
            return s * s / base;
        case 7:
            return (one - s) / (one + s);
        case 8:
            return (s * s - s / q + one) / base;
        case 9:
            return (s / q) / base;
        default:
            return (s * s + one) / base;
    }
}

double IndependentLargestDifference(const PeqImport& import) {
    double largest = 0;
    for (int i = 0; i < 4096; ++i) {
        const double f = std::pow(10.0, i * std::log10(48000.0) / 4096);
        if (f < 20 || f > 20000) continue;
        const double w = M_PI * f / 48000;
        double file = 0, device = 0;
        for (const ImportedBand& b : import.bands) {
            if (b.bypass) continue;
            file += 20 * std::log10(std::abs(Prototype(b.file.bandType, b.file.freqHz,
                                                       b.file.gainDb, b.file.q, w)));
            device += 20 * std::log10(std::abs(Prototype(
                               b.device.type, 1000 * std::pow(2.0, (b.device.freq - 170) / 30.0),
                               (b.device.gain - 120) / 10.0, PeqQTable[b.device.q], w)));
        }
        largest = std::max(largest, std::fabs(file - device));
    }
    return largest;
}

TEST(PeqImport, TheLargestDifferenceIsTheOneOfTheResponses) {
    for (const char* file : {"basic.txt", "comma.txt", "crlf-bom.txt", "nine.txt"}) {
        SCOPED_TRACE(file);
        const PeqImportResult r = ImportPeqText(Fixture(file), kOut3);
        ASSERT_TRUE(r.import) << r.Message();
        EXPECT_NEAR(r.import->largestDifferenceDb, IndependentLargestDifference(*r.import), 1e-6);
        EXPECT_GT(r.import->largestDifferenceDb, 0.0);
        EXPECT_GE(r.import->largestDifferenceAtHz, 20.0);
        EXPECT_LE(r.import->largestDifferenceAtHz, 20000.0);
    }
    // Filters on the grid cost nothing.
    const PeqImportResult exact =
        ImportPeqText(Fixture("one.txt") + "Filter 2: ON LP1 Fc 1 kHz\n", kOut3);
    ASSERT_TRUE(exact.import);
    EXPECT_LT(exact.import->largestDifferenceDb, 1e-9);
}

// ---- What is sent, and the model ----

PEQ_PARAM Peq(int gain, int freq, int q, int type) {
    PEQ_PARAM p;
    p.gain = static_cast<std::uint16_t>(gain);
    p.freq = static_cast<std::uint16_t>(freq);
    p.q = static_cast<std::uint8_t>(q);
    p.type = static_cast<std::uint8_t>(type);
    return p;
}

TEST(PeqImport, TheBandEditorSendsANewTypeWithItsQBeforeTheBand) {
    LQuietServices main;
    LUnitControl model(main);
    // Default bands: Peak, Q index 35. Band 2 is a low shelf at Q 0.71.
    model.SetPeqBand(kOut3, 2, Peq(120, 95, 10, 1), false);
    struct Case {
        const char* what;
        PeqBandTarget target;
        std::vector<PeqBandTarget> sends;
    };
    const PEQ_PARAM d0 = LUnitControl::GetDefaultPeqBand(kOut3, 0);
    const PEQ_PARAM d1 = LUnitControl::GetDefaultPeqBand(kOut3, 1);
    const Case cases[] = {
        {"same type", {0, Peq(100, 60, 41, 0), false}, {{0, Peq(100, 60, 41, 0), false}}},
        {"to a shelf: Q 0.71 first, twice (the handler runs nested)",
         {1, Peq(150, 61, 12, 1), true},
         {{1, Peq(d1.gain, d1.freq, 10, 1), false},
          {1, Peq(d1.gain, d1.freq, 10, 1), false},
          {1, Peq(150, 61, 12, 1), true}}},
        {"shelf to shelf: Q 0.71 already, once",
         {2, Peq(140, 90, 20, 2), false},
         {{2, Peq(120, 95, 10, 2), false}, {2, Peq(140, 90, 20, 2), false}}},
        {"shelf to peak: the default band's Q",
         {2, Peq(110, 80, 50, 0), false},
         {{2, Peq(120, 95, 35, 0), false},
          {2, Peq(120, 95, 35, 0), false},
          {2, Peq(110, 80, 50, 0), false}}},
        {"peak to notch at the default Q: once",
         {0, Peq(120, 220, 75, 10), false},
         {{0, Peq(d0.gain, d0.freq, 35, 10), false}, {0, Peq(120, 220, 75, 10), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sends = PeqEditorSends(model, kOut3, {c.target});
        ASSERT_EQ(sends.size(), c.sends.size());
        for (std::size_t i = 0; i < sends.size(); ++i) {
            EXPECT_EQ(sends[i].band, c.sends[i].band);
            EXPECT_EQ(sends[i].value, c.sends[i].value) << "send " << i;
            EXPECT_EQ(sends[i].bypass, c.sends[i].bypass) << "send " << i;
        }
    }
}

TEST(PeqImport, ResetRestAddsTheDefaultBandsBypassed) {
    const PeqImportResult r = ImportPeqText(Fixture("one.txt"), kInA);
    ASSERT_TRUE(r.import);
    EXPECT_EQ(PeqImportTargets(*r.import, false).size(), 1u);
    const auto targets = PeqImportTargets(*r.import, true);
    ASSERT_EQ(targets.size(), 8u);
    for (int b = 1; b < 8; ++b) {
        EXPECT_EQ(targets[std::size_t(b)].band, b);
        EXPECT_EQ(targets[std::size_t(b)].value, LUnitControl::GetDefaultPeqBand(kInA, b));
        EXPECT_TRUE(targets[std::size_t(b)].bypass);
    }
}

TEST(PeqImport, ThePreampMovesTheChannelGainWithinItsScale) {
    PeqImport import;
    std::string why;
    EXPECT_EQ(PreampGainPosition(import, 37, why), 37);  // none: unchanged
    struct Case {
        double preampDb;
        int from;
        std::optional<int> to;
    };
    const Case cases[] = {
        {-4.5, 0, -45},
        {3.0, -45, -15},
        {-4.5, -180, -205},  // -18 - 4.5 = -22.5: 0.5 dB
                             // steps
        {-40.0, -200, -280},
        {-40.5, -200, {}},
        {12.0, 0, 120},
        {12.1, 0, {}},
        {1e300, 0, {}},
    };
    for (const Case& c : cases) {
        import.preampDb = c.preampDb;
        why.clear();
        EXPECT_EQ(PreampGainPosition(import, c.from, why), c.to)
            << c.preampDb << " from " << c.from;
        EXPECT_EQ(why.empty(), c.to.has_value());
    }
}

TEST(PeqImport, ExportThenImportGivesTheSameBands) {
    LQuietServices main;
    LUnitControl model(main);
    // Every type, the ends of the grids, a bypassed band.
    const std::pair<PEQ_PARAM, bool> bands[] = {
        {Peq(0, 0, 0, 0), false},      {Peq(240, 300, 35, 1), false}, {Peq(121, 1, 10, 2), true},
        {Peq(120, 150, 10, 3), false}, {Peq(119, 299, 20, 4), false}, {Peq(120, 40, 10, 5), false},
        {Peq(120, 77, 35, 6), false},  {Peq(120, 170, 35, 7), false}, {Peq(33, 200, 100, 8), true},
    };
    for (int b = 0; b < 9; ++b) model.SetPeqBand(kOut8, b, bands[b].first, bands[b].second);
    const std::string text = ExportPeqText(model, kOut8, "out.8");
    const PeqImportResult r = ImportPeqText(text, kOut8);
    ASSERT_TRUE(r.import) << r.Message() << "\n" << text;
    ASSERT_EQ(r.import->bands.size(), 9u);
    for (int b = 0; b < 9; ++b) {
        EXPECT_EQ(r.import->bands[std::size_t(b)].device, bands[b].first) << "band " << b + 1;
        EXPECT_EQ(r.import->bands[std::size_t(b)].bypass, bands[b].second) << "band " << b + 1;
    }
    // Every grid value reads back to itself.
    for (int i = 0; i <= 300; ++i) {
        model.SetPeqBand(kInA, 0, Peq(120 + (i % 241) - 120, i, i % 101, 0), false);
        const PeqImportResult one = ImportPeqText(ExportPeqText(model, kInA, "in.A"), kInA);
        ASSERT_TRUE(one.import) << one.Message();
        EXPECT_EQ(one.import->bands[0].device, model.GetPeqBand(kInA, 0)) << i;
    }
}

TEST(PeqImport, TheReportShowsBothSidesAndTheDifference) {
    const PeqImportResult r = ImportPeqText(Fixture("basic.txt"), kOut3);
    ASSERT_TRUE(r.import);
    const std::string report =
        FormatImportReport(*r.import, PeqImportTargets(*r.import, true), "out.3");
    EXPECT_NE(report.find("Filters for out.3"), std::string::npos) << report;
    EXPECT_NE(report.find("Band 1  ON  PK   Fc     63.50 Hz"), std::string::npos) << report;
    EXPECT_NE(report.find("-> Peak          64.0Hz  Gain  -5.2 dB  Q   4.20"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Band 3  OFF PK"), std::string::npos) << report;
    EXPECT_NE(report.find("bypassed"), std::string::npos) << report;
    EXPECT_NE(report.find("Band 9  (not in the file: reset)"), std::string::npos) << report;
    EXPECT_NE(report.find("Preamp -4.5 dB"), std::string::npos) << report;
    EXPECT_NE(report.find("Largest difference, 20 Hz to 20 kHz: "), std::string::npos) << report;
}

}  // namespace
}  // namespace l_peq_import_test
}  // namespace ostrel
