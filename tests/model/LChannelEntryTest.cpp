// The gain and delay rows of the typed value entry, the delay texts and the
// delay-line geometry.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LChannelEntry.h"

namespace l_channel_entry_test {

using namespace ostrel;

TEST(GainText, TwoSlopeScale) {
    EXPECT_EQ(GainText(120), "+12.0dB");
    EXPECT_EQ(GainText(0), "+0.0dB");
    EXPECT_EQ(GainText(-1), "-0.1dB");
    EXPECT_EQ(GainText(-200), "-20.0dB");
    EXPECT_EQ(GainText(-201), "-20.5dB");
    EXPECT_EQ(GainText(-280), "-60.0dB");
    EXPECT_EQ(GainCodeOfPosition(120), 400);
    EXPECT_EQ(GainCodeOfPosition(-280), 0);
    EXPECT_EQ(GainCodeOfPosition(0), 280);
}

TEST(GainEntry, AcceptedTextsLandOnTheSliderGrid) {
    struct Case {
        const char* text;
        int position;
    };
    const Case cases[] = {
        {"3", 30},       {"3dB", 30},     {"+3.0DB", 30},  {"13", 120},      {"-61", -280},
        {"-60.7", -280}, {"-60.3", -280}, {"-20.5", -201}, {"-20.05", -200}, {"-25", -210},
        {"-20.7", -201}, {"-21.4", -202}, {"-20.3", -200}, {"5.47", 54},     {"-0.05", 0},
        {"1,5", 10},     {"+", 0},        {".5", 5},       {"2.3", 23},      {"-021.3", -202},
        {"-21.9", -203}, {"  4", 40},     {"-59.9", -279}, {"12.0", 120},
    };
    for (const Case& c : cases) {
        // A current position that none of them names.
        EXPECT_EQ(DecideGainEntry(c.text, 77), std::optional<int>(c.position)) << c.text;
    }
}

TEST(GainEntry, RefusedTextsAndTheCurrentValueRestore) {
    for (const char* text :
         {"", "dB", "-", ".", "1dB2", "4.", "1..2", "--3", "3a", "-21. 3", "1e3", "\xC3\xA9"}) {
        EXPECT_EQ(DecideGainEntry(text, 77), std::nullopt) << text;
    }
    EXPECT_EQ(DecideGainEntry("3", 30), std::nullopt);     // unchanged
    EXPECT_EQ(DecideGainEntry("3.04", 30), std::nullopt);  // the same after the cut
    EXPECT_EQ(DecideGainEntry("13", 120), std::nullopt);   // the limit it already has
    EXPECT_EQ(DecideGainEntry("-20.4", -200), std::nullopt);
}

TEST(DelayText, ThreeUnits) {
    EXPECT_EQ(DelayText(960, 0), "10.000ms");
    EXPECT_EQ(DelayText(279, 1), "0.998m");
    EXPECT_EQ(DelayText(65280, 0), "680.000ms");
    EXPECT_EQ(DelayText(65280, 1), "233.580m");
    EXPECT_EQ(DelayText(65280, 2), "766.329ft");
    EXPECT_EQ(DelayText(85, 2), "0.998ft");
    EXPECT_EQ(DelayText(0, 0), "0.000ms");
    EXPECT_EQ(DelayText(960, 7), "10.000ms");  // an unknown unit shows milliseconds
    EXPECT_EQ(DelayText(294, 0), "3.062ms");   // exactly between: to the even digit
    EXPECT_EQ(DelayText(282, 0), "2.938ms");   // 2.9375
}

TEST(DelayEntry, UnitsSuffixesAndClamping) {
    const PartnerState slider{123, 0, kDelayMaxSamples};
    struct Case {
        const char* text;
        int unit;
        std::optional<int> samples;
    };
    const Case cases[] = {
        {"10", 0, 960},
        {"10ms", 0, 960},
        {"10MS", 0, 960},
        {"700", 0, 65280},
        {"0.009", 0, 0},  // 0.864 samples, truncated
        {"0.01", 0, 1},   // 0.96 samples: the value one sample shows, "0.010ms"
        {"5 ms", 0, 480},
        {"1,5", 0, 96},
        {"1.2.3", 0, 115},
        {"1", 1, 279},
        {"300", 1, 65280},
        {"1m", 1, 279},
        {"1", 2, 85},
        {"1ft", 2, 85},
        {"123", 0, 11808},
        {"9e99", 0, std::nullopt},
        {"5m", 0, std::nullopt},
        {"-5", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"ms", 0, std::nullopt},
        {"99999999999999999999", 0, 65280},
        {"10", 9, 960},  // an unknown unit is taken as milliseconds
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideDelayEntry(c.text, c.unit, slider), c.samples) << c.text << " " << c.unit;
    // No unchanged test: the same position is handed on (setting it raises nothing).
    EXPECT_EQ(DecideDelayEntry("0", 0, PartnerState{0, 0, kDelayMaxSamples}), 0);
}

TEST(DelayGeometry, MarkerHitDragAndDashes) {
    constexpr int W = 475, H = 49;
    // Marker at the line's start (delay 0): its centre is 15 into the line label.
    EXPECT_TRUE(DelayMarkerHit(15, H / 2, 0, H));
    EXPECT_TRUE(DelayMarkerHit(29, H / 2 + 14, 0, H));
    EXPECT_FALSE(DelayMarkerHit(35, H / 2, 0, H));  // 20 beside the centre
    EXPECT_FALSE(DelayMarkerHit(15, H / 2 + 15, 0, H));
    EXPECT_TRUE(DelayMarkerHit(101, H / 2, 100, H));  // just inside either edge
    EXPECT_TRUE(DelayMarkerHit(129, H / 2, 100, H));
    EXPECT_FALSE(DelayMarkerHit(130, H / 2, 100, H));
    EXPECT_EQ(DelayDragPosition(W - 75, W, kDelayMaxSamples), kDelayMaxSamples);
    EXPECT_EQ(DelayDragPosition(2000, W, kDelayMaxSamples), kDelayMaxSamples);
    EXPECT_EQ(DelayDragPosition(15, W, kDelayMaxSamples), 0);
    EXPECT_EQ(DelayDragPosition(-300, W, kDelayMaxSamples), 0);
    EXPECT_EQ(DelayDragPosition(15 + 385 / 2, W, kDelayMaxSamples), 192 * 65280 / 385);
    EXPECT_EQ(DelayDragPosition(100, 60, kDelayMaxSamples), 0);  // a line too short to drag on
    EXPECT_EQ(DelayDashCount(0), 0);
    EXPECT_EQ(DelayDashCount(W - 90), (W - 90) / 6);
    EXPECT_EQ(DelayDashCount(-30), 0);
    EXPECT_EQ(DelayDragDashCount(20), 0);
    EXPECT_EQ(DelayDragDashCount(27), 2);
}

}  // namespace l_channel_entry_test
