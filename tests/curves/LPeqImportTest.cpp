// Filter text from a measurement program onto a channel's bands: the forms
// the programs write, the snapping to the device's grid, the refusals with
// their lines, the difference figure against a computation of our own here,
// the band packets the band editor sends, and export then import.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "LCmd.h"
#include "LConvert.h"
#include "LCookbook.h"
#include "LPeqImport.h"
#include "LPeqTables.h"
#include "LQuietServices.h"
#include "LUnitControl.h"
#include "LUnitPackets.h"
#include "TestPaths.h"

namespace ostrel {
namespace l_peq_import_test {
namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(ostrel::testpaths::SourceDir() + "/tests/fixtures" + "/peq/" + name,
                     std::ios::binary);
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

// The bands are the processor's forms of the cookbook filters, placed on the
// grid: a peak's Q times 10^(|G|/40) (Q 4.32 at -5.2 dB: 5.83, the table's
// 5.7), a low shelf's corner 10^(|G|/80) lower (80 Hz at +3 dB: 73.6 Hz), a
// high shelf's as much higher; passes as written; a notch's Q the one that
// keeps it closest where its centre moves to the grid.
const AcceptCase kAccepted[] = {
    // The example of a measurement program's text: Preamp, OFF, BW Oct, HP and NO without Q.
    {"basic.txt",
     kOut3,
     {{0, 51, 68, 46, false},
      {1, 57, 150, 10, false},
      {0, 170, 120, 16, true},
      {0, 110, 100, 43, false},
      {6, 10, 120, 10, false},
      {10, 220, 120, 75, false}},
     -4.5},
    // Decimal commas, in the preamp too.
    {"comma.txt",
     kInA,
     {{0, 80, 57, 40, false}, {2, 263, 144, 10, false}, {4, 295, 120, 14, false}},
     -3.5},
    // A byte-order mark and CR LF; a shelf without a Q, the first-order
    // passes, an all-pass and a band pass.
    {"crlf-bom.txt",
     kOut8,
     {{0, 134, 159, 55, false},
      {2, 274, 85, 10, false},
      {3, 278, 120, 10, false},
      {5, 31, 120, 10, false},
      {8, 200, 120, 23, false},
      {9, 148, 120, 28, false}},
     std::nullopt},
    {"one.txt", kInA, {{0, 170, 90, 31, false}}, std::nullopt},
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

// ---- The file's filters and the bands, computed here from the analogue prototypes ----

// Both designs are bilinear with prewarping at f0, so the digital response at
// w is the prototype's at s = j tan(w/2) / tan(pi f0 / 96000).
std::complex<double> S(double f0, double w) {
    return {0, std::tan(w / 2) / std::tan(M_PI * f0 / 96000)};
}

// The processor's band types.
std::complex<double> Prototype(int type, double f0, double gainDb, double q, double w) {
    const std::complex<double> s = S(f0, w);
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

// The cookbook's analogue prototypes (A = 10^(G/40)), for the same band types.
std::complex<double> Cookbook(int type, double f0, double gainDb, double q, double w) {
    const std::complex<double> s = S(f0, w);
    const double a = std::pow(10, gainDb / 40), ra = std::sqrt(a);
    const auto one = std::complex<double>(1);
    switch (type) {
        case 0:
            return (s * s + s * a / q + one) / (s * s + s / (a * q) + one);
        case 1:
            return a * (s * s + ra / q * s + a) / (a * s * s + ra / q * s + one);
        case 2:
            return a * (a * s * s + ra / q * s + one) / (s * s + ra / q * s + a);
        default:
            return Prototype(type, f0, gainDb, q, w);  // the same sections
    }
}

std::vector<double> Points() {
    std::vector<double> w;
    for (int i = 0; i < 4096; ++i) {
        const double f = std::pow(10.0, i * std::log10(48000.0) / 4096);
        if (f >= 20 && f <= 20000) w.push_back(M_PI * f / 48000);
    }
    return w;
}

double Db(std::complex<double> h) {
    return std::max(-20.0, 20 * std::log10(std::abs(h)));
}

double DeviceFreq(int index) {
    return 1000 * std::pow(2.0, (index - 170) / 30.0);
}

std::complex<double> OfBand(const PEQ_PARAM& b, double w) {
    return Prototype(b.type, DeviceFreq(b.freq), (b.gain - 120) / 10.0, PeqQTable[b.q], w);
}

std::complex<double> OfFile(const FileFilter& f, double w) {
    return Cookbook(f.bandType, f.freqHz, f.gainDb, f.q, w);
}

// The largest difference of the products (the sums in dB), each no lower
// than -20 dB: on the curve grid's points, then, to see the walls of a notch,
// on a fine grid (a hundredth of a grid step, then a hundredth of that around
// its largest) a grid step either side of each filter's frequency and of the
// highest peaks of the difference within 2 dB of its largest. A difference
// found at `below` or more on the curve grid is no smaller than that: it is
// given as it stands.
double Difference(const std::vector<FileFilter>& file, const std::vector<PEQ_PARAM>& device,
                  double below = 1e9) {
    const auto at = [&](double w) {
        std::complex<double> a(1), b(1);
        for (const FileFilter& f : file) a *= OfFile(f, w);
        for (const PEQ_PARAM& d : device) b *= OfBand(d, w);
        return std::fabs(Db(a) - Db(b));
    };
    static const std::vector<double> points = Points();
    std::vector<double> coarse(points.size());
    double largest = 0;
    // Outwards from the first filter's frequency, where a band further off
    // shows it soonest.
    std::size_t up = 0, down = 0;
    if (!file.empty())
        while (up + 1 < points.size() && points[up] < M_PI * file.front().freqHz / 48000) ++up;
    down = up;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const std::size_t i = (k % 2 == 0 && up < points.size()) || down == 0 ? up++ : --down;
        if ((largest = std::max(largest, coarse[i] = at(points[i]))) >= below) return largest;
    }
    std::vector<double> around;
    for (const FileFilter& f : file) around.push_back(M_PI * f.freqHz / 48000);
    for (const PEQ_PARAM& d : device) around.push_back(M_PI * DeviceFreq(d.freq) / 48000);
    std::vector<std::size_t> peaks;
    for (std::size_t i = 0; i < points.size(); ++i)
        if ((i == 0 || coarse[i] >= coarse[i - 1]) &&
            (i + 1 == points.size() || coarse[i] >= coarse[i + 1]) && coarse[i] >= largest - 2)
            peaks.push_back(i);
    std::sort(peaks.begin(), peaks.end(),
              [&](std::size_t x, std::size_t y) { return coarse[x] > coarse[y]; });
    for (std::size_t k = 0; k < peaks.size() && k < 8; ++k) around.push_back(points[peaks[k]]);
    const double step = points[1] / points[0];
    for (double w : around) {
        double span = step;
        for (int zoom = 0; zoom < 2; ++zoom) {
            double best = w, bestDb = -1;
            for (int k = -100; k <= 100; ++k) {
                const double fine = w * std::pow(span, k / 100.0);
                if (fine < points.front() || fine > points.back()) continue;
                const double db = at(fine);
                largest = std::max(largest, db);
                if (db > bestDb) best = fine, bestDb = db;
            }
            w = best;
            span = std::pow(span, 0.01);
        }
    }
    return largest;
}

double IndependentLargestDifference(const PeqImport& import) {
    std::vector<FileFilter> file;
    std::vector<PEQ_PARAM> device;
    for (const ImportedBand& b : import.bands)
        if (!b.bypass) file.push_back(b.file), device.push_back(b.device);
    return Difference(file, device);
}

TEST(PeqImport, TheLargestDifferenceIsTheOneOfTheResponses) {
    for (const char* file : {"basic.txt", "comma.txt", "crlf-bom.txt", "nine.txt"}) {
        SCOPED_TRACE(file);
        const PeqImportResult r = ImportPeqText(Fixture(file), kOut3);
        ASSERT_TRUE(r.import) << r.Message();
        EXPECT_NEAR(r.import->largestDifferenceDb, IndependentLargestDifference(*r.import), 0.01);
        EXPECT_GT(r.import->largestDifferenceDb, 0.0);
        EXPECT_GE(r.import->largestDifferenceAtHz, 20.0);
        EXPECT_LE(r.import->largestDifferenceAtHz, 20000.0);
    }
    // Filters whose processor's form lies on the grid cost nothing: a peak
    // whose Q times 10^(4/40) is 2.0 of the table, a first-order pass.
    const PeqImportResult exact = ImportPeqText(
        "Filter 1: ON PK Fc 1000 Hz Gain 4 dB Q 1.588656469448563\nFilter 2: ON LP1 Fc 1 kHz\n",
        kOut3);
    ASSERT_TRUE(exact.import);
    EXPECT_EQ(exact.import->bands[0].device.q, 28);
    EXPECT_LT(exact.import->largestDifferenceDb, 1e-9);
    // A notch's depth does not swamp the figure: it shows how far the notch moved.
    const PeqImportResult notch = ImportPeqText("Filter 1: ON NO Fc 60 Hz\n", kOut3);
    ASSERT_TRUE(notch.import);
    EXPECT_LE(notch.import->largestDifferenceDb, 20.0);
    EXPECT_NEAR(notch.import->largestDifferenceAtHz, 60, 3);
}

// ---- Convert, then snap ----

struct FilterCase {
    const char* line;  // after "Filter 1: ON "
};
// Peaks, shelves with a Q and with a slope, the passes, all-passes, band
// pass and notch; both signs of gain; ends of the ranges.
const FilterCase kFilters[] = {
    {"PK Fc 1000 Hz Gain 6 dB Q 1"},
    {"PK Fc 1000 Hz Gain -6 dB Q 1"},
    {"PK Fc 63.5 Hz Gain -5.2 dB Q 4.32"},
    {"PK Fc 31.7 Hz Gain 11.9 dB Q 0.45"},
    {"PK Fc 8123 Hz Gain 2.37 dB Q 12"},
    {"PK Fc 15000 Hz Gain -12 dB Q 60"},
    {"PK Fc 250 Hz Gain -2 dB BW Oct 0.333"},
    {"LSC Fc 105 Hz Gain 5.9 dB Q 0.70"},
    {"LSC Fc 105 Hz Gain -5.9 dB Q 0.70"},
    {"LS 6dB Fc 300 Hz Gain 4 dB"},
    {"LS 12dB Fc 80 Hz Gain -9 dB"},
    {"HSC Fc 6300 Hz Gain -2.7 dB Q 0.66"},
    {"HSC Fc 9000 Hz Gain 10 dB Q 1.6"},
    {"HS 6 dB Fc 4000 Hz Gain -7.5 dB"},
    {"HS Fc 18000 Hz Gain 12 dB"},
    {"LP Fc 17500 Hz"},
    {"LPQ Fc 123 Hz Q 2.2"},
    {"HP Fc 22 Hz"},
    {"HPQ Fc 41 Hz Q 0.55"},
    {"LP1 Fc 5432 Hz"},
    {"HP1 Fc 33 Hz"},
    {"AP Fc 2000 Hz Q 1.5"},
    {"BP Fc 600 Hz Q 2.0"},
    {"BP Fc 12345 Hz Q 7"},
    {"NO Fc 60 Hz"},
    {"NO Fc 530 Hz Q 12"},
};

// The grid points next to a value, as this test finds them.
std::vector<int> Around(double x, int last) {
    std::vector<int> out;
    for (int i : {int(std::floor(x)), int(std::ceil(x))}) out.push_back(std::clamp(i, 0, last));
    return out;
}

TEST(PeqImport, TheBandIsTheClosestOfItsNeighboursAndNoFurtherThanOneForOne) {
    for (const FilterCase& c : kFilters) {
        SCOPED_TRACE(c.line);
        const PeqImportResult r = ImportPeqText(std::string("Filter 1: ON ") + c.line, kOut3);
        ASSERT_TRUE(r.import) << r.Message();
        const ImportedBand& b = r.import->bands[0];
        const FileFilter& f = b.file;
        const double chosen = Difference({f}, {b.device});
        // The processor's values, from the prototypes: a peak's Q on the pole
        // side, a shelf's corner where its poles lie.
        double freq = f.freqHz, q = f.q;
        const double g = std::fabs(f.gainDb);
        if (f.bandType == 0) q *= std::pow(10, g / 40);
        const double scale = f.bandType == 1 ? std::pow(10, -g / 80) : std::pow(10, g / 80);
        if (f.bandType == 1 || f.bandType == 2)
            freq = std::atan(std::tan(M_PI * freq / 96000) * scale) * 96000 / M_PI;
        const int qTop = f.bandType >= 1 && f.bandType <= 6 ? 35 : 100;
        int qAbove = 0;
        while (qAbove < 100 && PeqQTable[std::size_t(qAbove)] < q) ++qAbove;
        std::vector<int> qs{std::min(qAbove, qTop), std::min(std::max(qAbove - 1, 0), qTop)};
        int tried = 0;
        for (int fi : Around(std::log2(freq / 1000) * 30 + 170, 300))
            for (int qi : qs)
                for (int gi : Around(f.gainDb * 10 + 120, 240)) {
                    PEQ_PARAM p = b.device;
                    p.freq = std::uint16_t(fi), p.q = std::uint8_t(qi), p.gain = std::uint16_t(gi);
                    if (f.bandType > 2) p.gain = b.device.gain;
                    EXPECT_LE(chosen, Difference({f}, {p}, chosen) + 0.005)
                        << "freq " << fi << " q " << qi << " gain " << gi;
                    ++tried;
                }
        EXPECT_EQ(tried, 8);
        PEQ_PARAM oneForOne = b.device;
        oneForOne.freq = std::uint16_t(std::lround(std::log2(f.freqHz / 1000) * 30 + 170));
        oneForOne.q = std::uint8_t(std::min(PeqNearestQIndex(f.q), qTop));
        oneForOne.gain = std::uint16_t(std::lround(f.gainDb * 10 + 120));
        EXPECT_LE(chosen, Difference({f}, {oneForOne}, chosen) + 0.005);
        EXPECT_NEAR(b.differenceDb, chosen, 0.01);
    }
    // The issue's own case: a cookbook peak of Q 1 at +6 dB is the processor's Q 1.41.
    const PeqImportResult pk = ImportPeqText("Filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n", kOut3);
    ASSERT_TRUE(pk.import);
    EXPECT_NEAR(PeqQTable[pk.import->bands[0].device.q], 1.4, 1e-9);
    EXPECT_LT(pk.import->largestDifferenceDb, 0.1);
}

// The figure sees a notch's walls, which lie between the curve grid's
// points: notches of the measurement programs' Q and narrower, wherever the
// grid puts them, are rated as a fine grid rates them.
TEST(PeqImport, TheFigureOfANotchIsTakenOnItsWalls) {
    int understatedOnTheGrid = 0;
    for (double hz : {41.3, 60.0, 97.7, 530.0, 2345.6, 11111.0})
        for (double q : {5.0, 12.0, 30.0, 64.0}) {
            const std::string line = FormatC("Filter 1: ON NO Fc %g Hz Q %g\n", hz, q);
            SCOPED_TRACE(line);
            const PeqImportResult r = ImportPeqText(line, kOut3);
            ASSERT_TRUE(r.import) << r.Message();
            const ImportedBand& b = r.import->bands[0];
            const double fine = Difference({b.file}, {b.device});
            EXPECT_NEAR(r.import->largestDifferenceDb, fine, 0.02);
            // What the grid's points alone would have told.
            double grid = 0;
            for (double w : Points())
                grid = std::max(grid, std::fabs(Db(OfFile(b.file, w)) - Db(OfBand(b.device, w))));
            understatedOnTheGrid += fine > grid + 0.05;
        }
    // The case for looking closer is real: the grid alone misses walls.
    EXPECT_GT(understatedOnTheGrid, 0);
}

// The search goes on from the best of the neighbours while a band a step or
// two away lies closer: no band within two steps (frequency, Q, gain) of the
// one picked lies closer to the file's filter.
TEST(PeqImport, NoBandNearTheOnePickedIsCloser) {
    std::uint32_t seed = 12345;
    const auto next = [&seed](double low, double high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * (seed >> 8) / double(1u << 24);
    };
    const char* types[] = {"PK", "PK", "PK", "LSC", "HSC", "NO", "BP", "LPQ"};
    // Two whose closest band lies two gain steps away from a neighbour of
    // the file's values (the one-for-one band's), then filters of every kind
    // at random.
    std::vector<std::string> lines{"Filter 1: ON PK Fc 4324.50 Hz Gain -9.3 dB Q 10.499",
                                   "Filter 1: ON PK Fc 3133.36 Hz Gain -4.3 dB Q 11.730"};
    for (int k = 0; k < 10; ++k) {
        const std::string type = types[k % 8];
        const double hz = std::exp(next(std::log(25.0), std::log(18000.0)));
        const bool shelf = type == "LSC" || type == "HSC";
        const double q =
            shelf || type == "LPQ" ? next(0.5, 1.2) : std::exp(next(std::log(0.5), std::log(20.0)));
        std::string line = FormatC("Filter 1: ON %s Fc %.2f Hz", type.c_str(), hz);
        if (type == "PK" || shelf) line += FormatC(" Gain %.1f dB", next(-11.5, 11.5));
        if (!shelf) line += FormatC(" Q %.3f", q);
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const PeqImportResult r = ImportPeqText(line + "\n", kOut3);
        ASSERT_TRUE(r.import) << r.Message();
        const ImportedBand& b = r.import->bands[0];
        const double chosen = Difference({b.file}, {b.device});
        const bool gains = b.device.type <= 2;
        const int qTop = b.device.type >= 1 && b.device.type <= 6 ? 35 : 100;
        for (int df = -2; df <= 2; ++df)
            for (int dq = -2; dq <= 2; ++dq)
                for (int dg = gains ? -2 : 0; dg <= (gains ? 2 : 0); ++dg) {
                    PEQ_PARAM p = b.device;
                    const int fi = p.freq + df, qi = p.q + dq, gi = p.gain + dg;
                    if (fi < 0 || fi > 300 || qi < 0 || qi > qTop || gi < 0 || gi > 240) continue;
                    p.freq = std::uint16_t(fi), p.q = std::uint8_t(qi), p.gain = std::uint16_t(gi);
                    EXPECT_LE(chosen, Difference({b.file}, {p}, chosen) + 0.005)
                        << "freq " << df << " q " << dq << " gain " << dg;
                }
    }
}

TEST(PeqImport, TheCookbookFormsGiveThePublishedValues) {
    // At a quarter of the sample rate (w0 = pi/2, cos w0 = 0, sin w0 = 1) the
    // cookbook's coefficients are plain numbers.
    const BiquadCoefficients pk =
        CookbookBiquad(CookbookForm::peak, 24000, 40 * std::log10(2.0), 0.5);  // A = 2, alpha = 1
    EXPECT_NEAR(pk.b0, 3 / 1.5, 1e-12);
    EXPECT_NEAR(pk.b1, 0, 1e-12);
    EXPECT_NEAR(pk.b2, -1 / 1.5, 1e-12);
    EXPECT_NEAR(pk.a1, 0, 1e-12);
    EXPECT_NEAR(pk.a2, 0.5 / 1.5, 1e-12);
    const BiquadCoefficients lp = CookbookBiquad(CookbookForm::lowPass, 24000, 0, M_SQRT1_2);
    EXPECT_NEAR(lp.b0, 0.2928932188, 1e-9);  // the half-band Butterworth
    EXPECT_NEAR(lp.b1, 0.5857864376, 1e-9);
    EXPECT_NEAR(lp.b2, 0.2928932188, 1e-9);
    EXPECT_NEAR(lp.a1, 0, 1e-12);
    EXPECT_NEAR(lp.a2, 0.1715728753, 1e-9);
    // What each form means at f0: a peak's gain, a shelf's midpoint, a
    // pass's Q, the band pass's 0 dB, the notch's zero, the all-pass's 0 dB.
    const double f0 = 1234, w0 = 2 * M_PI * f0 / 96000;
    auto at = [&](CookbookForm form, double g, double q, double w) {
        return BiquadMagnitudeDb(CookbookBiquad(form, f0, g, q), w);
    };
    EXPECT_NEAR(at(CookbookForm::peak, 7, 2, w0), 7, 1e-9);
    EXPECT_NEAR(at(CookbookForm::peak, -7, 2, w0), -7, 1e-9);
    EXPECT_NEAR(at(CookbookForm::lowShelf, 8, 0.7, w0), 4, 1e-9);
    EXPECT_NEAR(at(CookbookForm::lowShelf, 8, 0.7, 1e-4), 8, 1e-3);
    EXPECT_NEAR(at(CookbookForm::highShelf, -8, 0.7, w0), -4, 1e-9);
    EXPECT_NEAR(at(CookbookForm::highShelf, -8, 0.7, M_PI - 1e-4), -8, 1e-3);
    EXPECT_NEAR(at(CookbookForm::lowPass, 0, 2, w0), 20 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(at(CookbookForm::highPass, 0, 0.5, w0), 20 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(at(CookbookForm::bandPass, 0, 3, w0), 0, 1e-9);
    EXPECT_LT(at(CookbookForm::notch, 0, 3, w0), -100);
    for (double w : {0.01, w0, 2.0}) EXPECT_NEAR(at(CookbookForm::allPass, 0, 3, w), 0, 1e-9);
    EXPECT_NEAR(at(CookbookForm::lowPass1, 0, 0, w0), -10 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(at(CookbookForm::highPass1, 0, 0, w0), -10 * std::log10(2.0), 1e-9);
    // The bandwidth of a peak: 1 octave is Q 1.414; the gain is half (in dB)
    // at the edges, in the prewarped scale.
    const double q1 = std::sqrt(2.0);
    const double edge = 2 * std::atan(std::tan(w0 / 2) * std::pow(2.0, 0.5));
    EXPECT_NEAR(at(CookbookForm::peak, 10, q1, edge), 20 * std::log10(std::pow(10, 10 / 40.0)),
                1e-9);
}

TEST(PeqImport, TheProcessorsBandWithTheConvertedValuesIsTheCookbooksFilter) {
    struct Case {
        int type;
        double freq, gain, q;
    };
    const Case cases[] = {{0, 1000, 6, 1},      {0, 63.5, -5.2, 4.32}, {1, 105, 5.9, 0.7},
                          {1, 105, -5.9, 0.7},  {2, 6300, -2.7, 0.66}, {2, 9000, 10, 1.6},
                          {4, 17500, 0, 0.707}, {6, 41, 0, 0.55},      {8, 2000, 0, 1.5},
                          {9, 600, 0, 2},       {10, 530, 0, 12},      {3, 5432, 0, 0.7},
                          {5, 33, 0, 0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const BandShape p = ProcessorShapeOfCookbook(c.type, c.freq, c.gain, c.q);
        const BandShape back = CookbookShapeOfProcessor(c.type, p.freqHz, c.gain, p.q);
        EXPECT_NEAR(back.freqHz, c.freq, 1e-9 * c.freq);
        EXPECT_NEAR(back.q, c.q, 1e-12);
        const BiquadCoefficients cook =
            CookbookBiquad(CookbookFormOfBand(c.type), c.freq, c.gain, c.q);
        for (double w : Points()) {
            const double mine =
                20 * std::log10(std::abs(Prototype(c.type, p.freqHz, c.gain, p.q, w)));
            if (mine < -100) continue;  // the notch's zero
            ASSERT_NEAR(BiquadMagnitudeDb(cook, w), mine, 1e-7) << w;
        }
    }
}

// ---- Realistic files, sections and the lines left out ----

// The bands one-for-one rounding of the file's values gives (the import's
// former way), to hold the new bands against.
std::vector<PEQ_PARAM> OneForOne(const PeqImport& import) {
    std::vector<PEQ_PARAM> out;
    for (const ImportedBand& b : import.bands) {
        PEQ_PARAM p = b.device;
        p.freq = std::uint16_t(std::lround(std::log2(b.file.freqHz / 1000) * 30 + 170));
        p.q = std::uint8_t(PeqNearestQIndex(b.file.q));
        p.gain = std::uint16_t(std::lround(b.file.gainDb * 10 + 120));
        out.push_back(p);
    }
    return out;
}

TEST(PeqImport, RealisticFilesGiveTheirBandsAndNotes) {
    struct Case {
        const char* what;
        std::string file;
        PeqImportOptions options;
        std::vector<Band> bands;
        std::vector<std::string> notes;
        double largestDb;  // at most
    };
    const Case cases[] = {
        {"a room measurement", Fixture("nine.txt"), {}, {}, {}, 12.0},
        {"a headphone correction",
         Fixture("headphone.txt"),
         {},
         // The shelf's corner 10^(5.9/80) lower (88.6 Hz), the peaks' Qs
         // 10^(|G|/40) higher (0.97, 3.07, 4.95), the high shelf's corner higher.
         {{1, 65, 179, 10, false},
          {0, 96, 97, 16, false},
          {0, 219, 161, 35, false},
          {0, 246, 84, 44, false},
          {2, 272, 100, 10, false}},
         {},
         0.3},
        {"a system equaliser's right channel",
         Fixture("system-two-sections.txt"),
         {"R", false},
         {{0, 40, 80, 48, false}, {0, 56, 70, 40, false}, {2, 262, 105, 10, false}},
         {"line 6: the filters of section 'L' left out (2 lines)",
          "line 12: GraphicEQ left out: a graphic equaliser's curve is no set of bands (2 lines)",
          "line 14: Include left out: another file is not read",
          "line 15: Copy left out: a mix of channels is no filter"},
         1.0},
        {"its left channel, tabs between the fields",
         Fixture("system-two-sections.txt"),
         {"l", false},
         {{0, 40, 80, 48, false}, {0, 50, 60, 46, false}, {1, 76, 140, 10, false}},
         {"line 8: Delay left out: a delay is no filter (the channel's delay sets it)",
          "line 10: the filters of section 'R' left out (2 lines)"},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PeqImportResult r = ImportPeqText(c.file, kOut3, c.options);
        ASSERT_TRUE(r.import) << r.Message();
        if (!c.bands.empty()) {
            ASSERT_EQ(r.import->bands.size(), c.bands.size());
            for (std::size_t i = 0; i < c.bands.size(); ++i) {
                const PEQ_PARAM& d = r.import->bands[i].device;
                EXPECT_EQ(std::vector<int>({d.type, d.freq, d.gain, d.q}),
                          std::vector<int>({c.bands[i].type, c.bands[i].freqIndex,
                                            c.bands[i].gainCode, c.bands[i].qIndex}))
                    << "band " << i + 1;
            }
        }
        EXPECT_EQ(r.import->NoteTexts(), c.notes);
        EXPECT_LE(r.import->largestDifferenceDb, c.largestDb);
        // Never further from the file than the one-for-one bands.
        std::vector<FileFilter> file;
        for (const ImportedBand& b : r.import->bands)
            if (!b.bypass) file.push_back(b.file);
        const std::vector<PEQ_PARAM> all = OneForOne(*r.import);
        std::vector<PEQ_PARAM> former, now;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!r.import->bands[i].bypass) {
                former.push_back(all[i]);
                now.push_back(r.import->bands[i].device);
            }
        EXPECT_NEAR(r.import->largestDifferenceDb, Difference(file, now), 0.01);
        EXPECT_LE(r.import->largestDifferenceDb, Difference(file, former) + 0.01);
    }
}

TEST(PeqImport, SectionsCommasAndTheProcessorsOwnValuesAreReadAsMeant) {
    const std::string two = Fixture("system-two-sections.txt");
    PeqImportResult r = ImportPeqText(two, kOut3);
    EXPECT_FALSE(r.import);
    EXPECT_EQ(r.error,
              "the file holds filters for several channels (sections 'L', 'R'): "
              "pick one of them");
    r = ImportPeqText(two, kOut3, {"C", false});
    EXPECT_FALSE(r.import);
    EXPECT_EQ(r.error, "the file has no section 'C' (its sections: 'L', 'R')");
    // One section: taken, and named.
    r = ImportPeqText("Channel: 2\nFilter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n", kOut3);
    ASSERT_TRUE(r.import);
    EXPECT_EQ(r.import->section, "2");
    // "Channel: all" holds every channel.
    r = ImportPeqText("Channel: all\nFilter 1: ON HP Fc 30 Hz\n", kOut3, {"L", false});
    ASSERT_TRUE(r.import) << r.Message();
    // A comma before three digits may group thousands; before other counts it is decimal.
    r = ImportPeqText("Filter 1: ON LP Fc 20,000 Hz\n", kOut3);
    EXPECT_FALSE(r.import);
    EXPECT_NE(r.error.find("'20,000' may be a thousands separator or a decimal comma"),
              std::string::npos)
        << r.error;
    r = ImportPeqText("Filter 1: ON PK Fc 1,500kHz Gain 1 dB Q 1\n", kOut3);
    EXPECT_FALSE(r.import);
    r = ImportPeqText("Filter 1: ON PK Fc 1,5 kHz Gain 1 dB BW Oct 0,333\n", kOut3);
    ASSERT_TRUE(r.import) << r.Message();
    // A file that writes both a point and a decimal comma says nothing of a
    // frequency's comma before three digits.
    r = ImportPeqText("Filter 1: ON PK Fc 20,000 Hz Gain -1.5 dB Q 2,5\n", kOut3);
    EXPECT_FALSE(r.import);
    EXPECT_EQ(r.reason.key, "AMBIGUOUS");
    // Values written for the processor's own definitions: taken as they stand,
    // and measured against the processor's curves of them.
    PeqImportOptions own;
    own.processorValues = true;
    r = ImportPeqText(
        "Filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\nFilter 2: ON LSC Fc 80 Hz "
        "Gain 3 dB Q 0.71\n",
        kOut3, own);
    ASSERT_TRUE(r.import);
    EXPECT_EQ(r.import->bands[0].device.q, 16);
    EXPECT_EQ(r.import->bands[1].device.freq, 61);
    EXPECT_LT(r.import->largestDifferenceDb, 0.05);
    EXPECT_TRUE(r.import->processorValues);
}

// Filter text as the measurement program writes it in a comma-decimal
// locale: every number with a comma, the Q's "4,320" and the high pass's
// "20,000" among them, which the file's other commas make 4.32 and 20 Hz.
// And one of a point locale that groups thousands: its "12,500 Hz" is
// 12.5 kHz. Each gives the bands of the same text written with points alone.
TEST(PeqImport, AFileFromAnyLocaleGivesTheBandsItMeans) {
    const auto bandsOf = [](const std::string& text) {
        const PeqImportResult r = ImportPeqText(text, kOut3);
        EXPECT_TRUE(r.import) << r.Message();
        std::vector<std::pair<PEQ_PARAM, bool>> bands;
        if (r.import)
            for (const ImportedBand& b : r.import->bands) bands.push_back({b.device, b.bypass});
        return std::pair{bands, r.import ? r.import->preampDb : std::nullopt};
    };
    const std::string comma = Fixture("comma-locale.txt");
    std::string points = comma;
    std::replace(points.begin(), points.end(), ',', '.');
    const auto got = bandsOf(comma);
    EXPECT_EQ(got, bandsOf(points));
    ASSERT_EQ(got.first.size(), 7u);
    EXPECT_EQ(got.second, -4.5);
    EXPECT_EQ(got.first[4].first.freq, FreqToIndex(20.0)) << "20,000 Hz is 20 Hz";
    EXPECT_TRUE(got.first[2].second) << "OFF";
    const PeqImportResult r = ImportPeqText(comma, kOut3);
    ASSERT_TRUE(r.import);
    EXPECT_DOUBLE_EQ(r.import->bands[0].file.q, 4.32);
    EXPECT_DOUBLE_EQ(r.import->bands[0].file.gainDb, -5.2);
    EXPECT_DOUBLE_EQ(r.import->bands[0].file.freqHz, 63.5);

    const std::string grouped = Fixture("grouped.txt");
    std::string plain = grouped;
    std::erase(plain, ',');
    const auto groups = bandsOf(grouped);
    EXPECT_EQ(groups, bandsOf(plain));
    ASSERT_EQ(groups.first.size(), 3u);
    const PeqImportResult g = ImportPeqText(grouped, kOut3);
    ASSERT_TRUE(g.import);
    EXPECT_DOUBLE_EQ(g.import->bands[1].file.freqHz, 12500);
    EXPECT_DOUBLE_EQ(g.import->bands[2].file.freqHz, 18000);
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

// Each band goes once, straight to its values: a new type does not go first
// with the band's old frequency and gain, nor with the Q a type's rule brings.
TEST(PeqImport, EachBandGoesOnceStraightToItsValues) {
    struct Recorder : LQuietServices {
        std::vector<BSTM> frames;
        void SendCmd(const LCmd& packet, bool, std::uint8_t mode) override {
            frames.push_back(LCmd::BuildFrame(packet, mode));
        }
    } main;
    LUnitControl model(main);
    // Band 3 a low shelf at Q 0.71; the rest the default peaks.
    model.SetPeqBand(kOut3, 2, Peq(120, 95, 10, 1), false);
    main.frames.clear();
    PeqImport import;
    import.channel = kOut3;
    import.preampDb = -3.0;
    const PEQ_PARAM targets[] = {Peq(150, 61, 12, 1), Peq(110, 80, 50, 0), Peq(120, 220, 75, 10)};
    for (int b = 0; b < 3; ++b) {
        ImportedBand band;
        band.band = b;
        band.device = targets[b];
        band.bypass = b == 0;
        import.bands.push_back(band);
    }
    PeqReason why;
    ASSERT_TRUE(ApplyPeqImport(model, import, false, why)) << why.Text();
    std::vector<BSTM> expected;
    for (const ImportedBand& b : import.bands)
        expected.push_back(LCmd::BuildFrame(
            CM_MCS_PEQ(1, std::uint8_t(kOut3), std::uint8_t(b.band), b.device, b.bypass),
            kFrameFull));
    expected.push_back(LCmd::BuildFrame(CM_MCS_GAIN(1, std::uint8_t(kOut3), 280 - 30), kFrameFull));
    EXPECT_EQ(main.frames, expected);
    for (const ImportedBand& b : import.bands) {
        EXPECT_EQ(model.GetPeqBand(kOut3, b.band), b.device) << "band " << b.band;
        EXPECT_EQ(model.GetPeqBandBypass(kOut3, b.band), b.bypass) << "band " << b.band;
    }
    // A preamp beyond the gain's scale changes and sends nothing.
    main.frames.clear();
    const unit::Image before = model.image;
    import.preampDb = 40.0;
    EXPECT_FALSE(ApplyPeqImport(model, import, false, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(main.frames.empty());
    EXPECT_EQ(model.image, before);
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
    PeqReason why;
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
        why = {};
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
    EXPECT_NE(report.find("-> Peak          64.0Hz  Gain  -5.2 dB  Q   5.70"), std::string::npos)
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
