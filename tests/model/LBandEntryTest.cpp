// Typed values of the PEQ band boxes and the crossover cut-off boxes.
#include <gtest/gtest.h>

#include "LBandEntry.h"

namespace l_band_entry_test {

using ostrel::BandEntry;
using ostrel::BandEntryText;
using ostrel::DecideBandEntry;

namespace {
// One typed entry: the box kind, the text, the slider position before, the position
// DecideBandEntry should return, and the text that position should show.
struct Case {
    BandEntry kind;
    const char* text;
    int current;
    int expected;  // -1: restored
    // Null skips the text check, for rows where only the position matters.
    const char* shown;
};
}  // namespace

// Numbers outside the scale are clamped to its ends: "10" and "0" give 0, and "30000" gives 300.
// Negative, malformed or empty text is refused. A text that lands on the current position is
// refused too, so "+0" gives 120 from position 100 but is restored at 120. The gain "-3.45dB"
// lands on 86 and reads back as "-3.4dB".
TEST(BandEntry, TypedTextsBecomePositionsOrAreRestored) {
    const Case cases[] = {
        // Frequency boxes (the PEQ and the cut-off rows are alike).
        {BandEntry::peqFreq, "1k", 0, 170, "1.00KHz"},
        {BandEntry::peqFreq, "1.5kHz", 0, 188, "1.52KHz"},
        {BandEntry::peqFreq, "440", 0, 134, "435.3Hz"},
        {BandEntry::peqFreq, "10", 50, 0, "19.7Hz"},
        {BandEntry::peqFreq, "0.01k", 50, 0, "19.7Hz"},
        {BandEntry::peqFreq, "30000", 0, 300, "20.16KHz"},
        {BandEntry::peqFreq, "0", 50, 0, "19.7Hz"},
        {BandEntry::peqFreq, "-100", 0, -1, nullptr},
        {BandEntry::peqFreq, ".", 0, -1, nullptr},
        {BandEntry::peqFreq, "1.2.3", 0, -1, nullptr},
        {BandEntry::peqFreq, "", 0, -1, nullptr},
        {BandEntry::cutFreq, "12K", 0, 278, "12.13KHz"},
        {BandEntry::cutFreq, "25k", 0, 300, nullptr},
        {BandEntry::cutFreq, "1,000", 10, 0, nullptr},
        {BandEntry::cutFreq, "1 KHZ", 0, 170, nullptr},
        {BandEntry::cutFreq, "1000Hz", 0, 170, nullptr},
        {BandEntry::cutFreq, "19.8", 0, -1, nullptr},  // unchanged
        {BandEntry::cutFreq, "abc", 0, -1, nullptr},
        // Q box.
        {BandEntry::peqQ, "1", 0, 16, "1.00"},
        {BandEntry::peqQ, "10", 0, 56, "10.10"},
        {BandEntry::peqQ, "5", 0, 44, "5.00"},
        {BandEntry::peqQ, "200", 0, 100, "128.00"},
        {BandEntry::peqQ, "0.1", 5, 0, "0.40"},
        {BandEntry::peqQ, "0", 5, 0, nullptr},
        {BandEntry::peqQ, "3Q", 0, -1, nullptr},
        // Gain box.
        {BandEntry::peqGain, "-3.45dB", 120, 86, "-3.4dB"},
        {BandEntry::peqGain, "5.", 120, -1, nullptr},
        {BandEntry::peqGain, "20", 120, 240, "+12.0dB"},
        {BandEntry::peqGain, "-20", 120, 0, "-12.0dB"},
        {BandEntry::peqGain, "+0", 100, 120, "+0.0dB"},
        {BandEntry::peqGain, "+0", 120, -1, nullptr},
        {BandEntry::peqGain, "--3", 120, -1, nullptr},
        {BandEntry::peqGain, "-", 120, -1, nullptr},
        {BandEntry::peqGain, "dB", 120, -1, nullptr},
        {BandEntry::peqGain, "0.3", 120, 123, "+0.3dB"},
    };
    for (const Case& c : cases) {
        const auto got = DecideBandEntry(c.kind, c.text, c.current);
        // value_or(-1) folds a refused entry into the same column as a position, and the streamed
        // text names the failing row.
        EXPECT_EQ(got.value_or(-1), c.expected) << c.text;
        if (got && c.shown) {
            EXPECT_EQ(BandEntryText(c.kind, *got), c.shown) << c.text;
        }
    }
}

// By these expectations, gain position 120 is 0 dB at 0.1 dB a step, so 0 reads -12.0dB and 119
// reads -0.1dB. Frequency 169 sits one step below the 1 kHz of position 170.
TEST(BandEntry, FormatsOfTheSliderScales) {
    EXPECT_EQ(BandEntryText(BandEntry::peqFreq, 169), "977.2Hz");
    EXPECT_EQ(BandEntryText(BandEntry::cutFreq, 300), "20.16KHz");
    EXPECT_EQ(BandEntryText(BandEntry::peqGain, 0), "-12.0dB");
    EXPECT_EQ(BandEntryText(BandEntry::peqGain, 119), "-0.1dB");
    EXPECT_EQ(BandEntryText(BandEntry::peqQ, 35), "3.00");
}

}  // namespace l_band_entry_test
