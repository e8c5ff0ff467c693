#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>

#include "LConvert.h"

namespace l_convert_test {

using namespace ostrel;

TEST(Convert, FrequencyIndex) {
    struct Case {
        double hz;
        int index;
    };
    for (auto c : {Case{1000, 170}, Case{1001, 170}, Case{20, 1}, Case{20000, 300},
                   Case{22000, 304}, Case{0, -132}}) {
        EXPECT_EQ(FreqToIndex(c.hz), c.index) << c.hz;
    }
    EXPECT_NEAR(IndexToFreq(0), 19.69, 0.005);
    EXPECT_NEAR(IndexToFreq(170), 1000.0, 1e-9);
    EXPECT_NEAR(IndexToFreq(300), 20158.7, 0.05);
    for (int i = 0; i <= 300; ++i) EXPECT_EQ(FreqToIndex(IndexToFreq(i)), i) << i;
}

TEST(Convert, GainCodeTruncatesTowardZero) {
    EXPECT_EQ(GainToCode(-3.05), 90);
    EXPECT_EQ(GainToCode(1.5), 135);
    EXPECT_EQ(GainToCode(12), 240);
    EXPECT_EQ(GainToCode(-12), 0);
    EXPECT_EQ(GainToCode(-0.05), 120);
    EXPECT_DOUBLE_EQ(CodeToGain(240), 12.0);
    EXPECT_NEAR(CodeToGain(90), -3.0, 1e-12);
}

TEST(Convert, QIndexUsesTheTextRounding) {
    struct Case {
        double q;
        int index;
    };
    for (auto c : {Case{64, 88}, Case{10, 56}, Case{1.0, 16}, Case{0.71, 10}, Case{0.5, 4},
                   Case{128, 100}, Case{0.4, 0}}) {
        EXPECT_EQ(QToIndex(c.q), c.index) << c.q;
    }
    EXPECT_LT(QToIndex(0.3), 0);  // not clamped
}

TEST(Convert, QIndexAtGridValuesKeepsTheTruncation) {
    // Q = 128 / 1.0596^m gives n a hair below m: the text shows m.0000000000,
    // so nothing is added, and the truncation lands one index above 100 - m.
    struct Case {
        double q;
        int index;
    };
    for (auto c :
         {Case{114.0055700271376, 99}, Case{101.5411718532232, 97}, Case{23.883250321124905, 72},
          Case{3.535160149000349, 39}, Case{1.3212833102830261, 22}}) {
        EXPECT_EQ(QToIndex(c.q), c.index) << c.q;
    }
}

TEST(Convert, DelaySamples) {
    EXPECT_EQ(DelayToSamples(1, kDelayMeter), 279);
    EXPECT_EQ(DelayToSamples(1, kDelayFeet), 85);
    EXPECT_EQ(DelayToSamples(680, kDelayMs), 65280);
    EXPECT_EQ(DelayToSamples(5, 3), 0);
}

TEST(Convert, MixGainText) {
    EXPECT_EQ(MixGainText(-201), "-20.5dB");
    EXPECT_EQ(MixGainText(-1), "-0.1dB");
    EXPECT_EQ(MixGainText(0), "+0.0dB");
    EXPECT_EQ(MixGainText(120), "+12.0dB");
    EXPECT_EQ(MixGainText(-200), "-20.0dB");
    EXPECT_EQ(MixGainText(-280), "-60.0dB");
}

TEST(Convert, TextHelpers) {
    EXPECT_TRUE(IsNumericText("1,5 "));
    EXPECT_TRUE(IsNumericText(""));
    EXPECT_FALSE(IsNumericText("1.5k"));
    EXPECT_FALSE(IsNumericText("-3"));
    EXPECT_EQ(RemoveSpaces(" 1 2 . 5 "), "12.5");
}

TEST(Convert, IndexConversionsNeverConvertNanOrInfinityToInt) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // What has no logarithm counts as 0 Hz; an infinite frequency lies far
    // above the grid but within an int.
    EXPECT_EQ(FreqToIndex(nan), -132);
    EXPECT_EQ(FreqToIndex(-50.0), -132);
    EXPECT_EQ(FreqToIndex(-inf), -132);
    EXPECT_EQ(FreqToIndex(inf), kIndexLimit);
    EXPECT_EQ(FreqToIndex(1e308), FreqToIndex(1e308));  // finite and large: no overflow
    EXPECT_GT(FreqToIndex(1e308), 300);
    EXPECT_LT(FreqToIndex(1e308), kIndexLimit);
    // Q 0, negative or NaN: below every Q of the table; infinite: above it.
    for (double q : {0.0, -1.0, nan, -inf}) EXPECT_EQ(QToIndex(q), -kIndexLimit) << q;
    EXPECT_EQ(QToIndex(inf), kIndexLimit);
    EXPECT_LT(QToIndex(1e-300), 0);
    EXPECT_GT(QToIndex(1e300), 100);
}

// A comma locale, when the machine has one (CI generates de_DE.UTF-8).
class CommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_NUMERIC, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name) != nullptr) return;
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    std::string previous_;
};

TEST_F(CommaLocale, TextsAndTheQRoundingKeepThePoint) {
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    EXPECT_EQ(FormatC("%4.3fms", 10.0), "10.000ms");
    EXPECT_EQ(FormatC("%1000.1f", 2.5).substr(996), " 2.5");  // beyond the stack buffer
    EXPECT_EQ(MixGainText(-201), "-20.5dB");
    EXPECT_EQ(QToIndex(1.0), 16);  // the round-up looks for the point
    EXPECT_EQ(QToIndex(0.71), 10);
    EXPECT_EQ(QToIndex(64), 88);
    // The locale is the caller's again afterwards.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5");
}

}  // namespace l_convert_test
