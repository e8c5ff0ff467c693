// Value rules of the PEQ band editors, without widgets.

#include <gtest/gtest.h>

#include "LPeqEntry.h"
#include "LPeqTables.h"

namespace l_peq_entry_test {

using namespace ostrel;

// Each case gives the frequency, whether it is typed in kilohertz, and the grid index. The
// comments give the unrounded index, which is rounded to the nearest whole index: 0.684 becomes 1
// and 187.549 becomes 188.
TEST(FreqValueToIndex, GridIndexOfTypedFrequencies) {
    struct Case {
        double value;
        int inKHz;
        int index;
    };
    // A 1 typed in kilohertz reads as 1000 Hz and so gives 170. Anything below the grid gives 0,
    // including zero and negative values, and anything above it gives 300.
    const Case cases[] = {
        {1000, 0, 170},  {1, 1, 170},   {20, 0, 1},       // x = 0.684
        {19.7, 0, 0},    {10, 0, 0},    {20000, 0, 300},  // x = 299.66
        {30000, 0, 300}, {1.5, 1, 188},                   // x = 187.549
        {0, 0, 0},       {-5, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreqValueToIndex(c.value, c.inKHz), c.index) << c.value << " " << c.inKHz;
}

TEST(PeqFreqPosition, TwoDecimalRuleAndThreeDigitRule) {
    struct Case {
        double hz;
        int twoDecimals;
        int threeDigits;
    };
    // Positions count from 1 kHz (0) and run from −170 at 19.7 Hz to 130 at 20000 Hz and above.
    const Case cases[] = {
        {1000, 0, 0},
        {1010, 0, 0},
        {1020, 1, 1},
        {980, -1, -1},
        {19.7, -170, -170},
        {20000, 130, 130},
        // Offsets of 10 or more: three significant digits can round up.
        {1337.0, 12, 13},
        {17371.7, 123, 124},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PeqFreqPosition(c.hz), c.twoDecimals) << c.hz;
        EXPECT_EQ(PeqFreqPositionThreeDigits(c.hz), c.threeDigits) << c.hz;
    }
    // Grid frequencies give their own position.
    for (int p = -170; p <= 130; ++p) ASSERT_EQ(PeqFreqPosition(PeqPositionToFreq(p)), p) << p;
    // No logarithm for zero or below: the lowest position rather than a fault.
    EXPECT_EQ(PeqFreqPosition(0.0), -170);
    EXPECT_EQ(PeqFreqPositionThreeDigits(-3.0), -170);
}

TEST(PeqTexts, FormatsOfTheEditors) {
    // Frequencies from 1 kHz up use kilohertz with two decimals, and those below use hertz with
    // one decimal.
    EXPECT_EQ(PeqFreqText(PeqPositionToFreq(0)), "1.00KHz");
    EXPECT_EQ(PeqFreqText(PeqPositionToFreq(130)), "20.16KHz");
    EXPECT_EQ(PeqFreqText(PeqPositionToFreq(-170)), "19.7Hz");
    EXPECT_EQ(PeqFreqText(PeqPositionToFreq(-1)), "977.2Hz");
    EXPECT_EQ(PeqQText(PeqQTable[0]), "0.40");
    // Q texts always have two decimals, even at 128.
    EXPECT_EQ(PeqQText(PeqQTable[100]), "128.00");
    EXPECT_EQ(PeqGainText(-12.0), "-12.0dB");
    EXPECT_EQ(PeqGainText(0.0), "0.0dB");
    // Three-digit Q texts equal "%1.2f" for every table value.
    for (double q : PeqQTable) ASSERT_EQ(PeqQTextThreeDigits(q, '.'), PeqQText(q)) << q;
    // The separator is a parameter: with ',' Q 1.26 reads "1,26".
    EXPECT_EQ(PeqQTextThreeDigits(1.26, ','), "1,26");
    // The shortest gain text drops trailing zeros. Minus zero shows no sign, and 1.2 keeps its one
    // decimal with ','.
    EXPECT_EQ(PeqGainTextShortest(0.0, '.'), "0dB");
    EXPECT_EQ(PeqGainTextShortest(-0.0, '.'), "0dB");
    EXPECT_EQ(PeqGainTextShortest(1.0, '.'), "1dB");
    EXPECT_EQ(PeqGainTextShortest(6 / 5.0, ','), "1,2dB");
    EXPECT_EQ(PeqGainTextShortest(-20.0, '.'), "-20dB");
    EXPECT_EQ(PeqGainTextShortest(1.25, '.'), "1.25dB");
}

TEST(ReadLeadingNumber, StopsAtTheFirstOtherCharacter) {
    // Only '.' counts as a decimal point. A comma ends the number, so "1,5" reads 1 and ",5" reads
    // 0.
    EXPECT_DOUBLE_EQ(ReadLeadingNumber("1,5"), 1.0);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber("-3.25dB"), -3.25);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(",5"), 0.0);
    EXPECT_DOUBLE_EQ(ReadLeadingNumber(""), 0.0);
    // A minus sign counts only at the start, so "3-2" stops at the 3.
    EXPECT_DOUBLE_EQ(ReadLeadingNumber("3-2"), 3.0);
}

TEST(TypedValues, QFreqAndGainRules) {
    // Table index 16 holds Q 1 and index 32 holds 2.5. 200 is above the table's 128 and gives the
    // last index, 100, whichever flag is passed.
    EXPECT_EQ(TypedQIndex("2.5", false), 32);
    EXPECT_EQ(TypedQIndex("1", false), 16);
    EXPECT_EQ(TypedQIndex("200", false), 100);  // the index limit
    EXPECT_EQ(TypedQIndex("200", true), 100);
    EXPECT_EQ(TypedQIndex("0.1", true), 0);
    // Reads as zero: no Q index exists for it, the lowest one is taken.
    EXPECT_EQ(TypedQIndex("0.0", false), 0);
    EXPECT_EQ(TypedQIndex(",5", false), 0);
    // Empty text, a lone dot, a bare "0", two dots, a sign or trailing letters give no value.
    for (const char* bad : {"", ".", "0", "1.2.3", "-1", "1a"})
        EXPECT_FALSE(TypedQIndex(bad, false).has_value()) << bad;

    // A "kHz" suffix in any case multiplies by 1000. A space before it, or the suffix alone, is
    // rejected.
    EXPECT_EQ(TypedFreqIndex("1kHz"), 170);
    EXPECT_EQ(TypedFreqIndex("2KHZ"), 200);
    EXPECT_EQ(TypedFreqIndex("0.0"), 0);  // reads as zero but is not the bare "0"
    for (const char* bad : {"1 kHz", "", ".", "0", "1.2.3", "-5", "kHz"})
        EXPECT_FALSE(TypedFreqIndex(bad).has_value()) << bad;

    // Every case here fits this reading: the value times the second argument, truncated toward
    // zero and clamped to plus or minus the third argument times the second. So 3.456·10 = 34.56
    // gives 34, and −20 gives −120.
    EXPECT_EQ(TypedGainPosition("6dB", 10, 12), 60);
    EXPECT_EQ(TypedGainPosition("3.456", 10, 12), 34);
    EXPECT_EQ(TypedGainPosition("-20", 10, 12), -120);
    // 0.3·5 = 1.5 truncates to 1, and −0.3 to −1. 25 is above 20 and gives 20·5 = 100.
    EXPECT_EQ(TypedGainPosition("0.3", 5, 20), 1);
    EXPECT_EQ(TypedGainPosition("-0.3", 5, 20), -1);
    EXPECT_EQ(TypedGainPosition("25", 5, 20), 100);
    // A trailing dot, a sign anywhere but first, a doubled sign, two dots or letters other than
    // "dB" are rejected.
    for (const char* bad : {"3.", "-3-", "--3", "-", ".", "", "1.2.3", "3x"})
        EXPECT_FALSE(TypedGainPosition(bad, 10, 12).has_value()) << bad;
}

TEST(PeqTables, QTableRoundTripsThroughQToIndexAndClamps) {
    EXPECT_DOUBLE_EQ(PeqQTable[10], 0.71);
    EXPECT_DOUBLE_EQ(PeqQTable[35], 3.0);
    // PeqQAt clamps its index: −4 reads entry 0 and 250 reads entry 100.
    EXPECT_DOUBLE_EQ(PeqQAt(-4), 0.4);
    EXPECT_DOUBLE_EQ(PeqQAt(250), 128.0);
    // Every table entry's text, read back, must give its own index, so no two entries share a
    // two-decimal text.
    for (int i = 0; i <= 100; ++i) {
        const auto index = TypedQIndex(PeqQText(PeqQTable[i]), false);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ(*index, i);
    }
}

}  // namespace l_peq_entry_test
