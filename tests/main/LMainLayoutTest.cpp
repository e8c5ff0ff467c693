// The resize formulas, without a window.
#include <gtest/gtest.h>

#include "LMainLayout.h"

namespace l_main_layout_test {

using namespace ostrel::layout;

namespace {

int Value(const Pass& p, const std::string& name, Prop prop) {
    const Assign* a = p.Find(name, prop);
    EXPECT_NE(a, nullptr) << name;
    return a ? a->value : -1;
}

}  // namespace

TEST(MainLayout, DesignSizeGivesTheDesignLayout) {
    const Pass p = LayoutPass(1125, 727);
    EXPECT_FALSE(p.scrollBars);
    EXPECT_EQ(p.extraHeight, 0);
    EXPECT_EQ(Value(p, "fftDrawGainIn", Prop::Height), 255);
    EXPECT_EQ(Value(p, "rzgParamGain", Prop::Left), 20);
    EXPECT_EQ(Value(p, "rzgPreset", Prop::Top), 626);
    EXPECT_EQ(Value(p, "rzgPreset", Prop::Left), 10);
    EXPECT_EQ(Value(p, "rzgMain", Prop::Width), 1112);
    EXPECT_EQ(Value(p, "fftDrawOut8", Prop::Width), 1070);
    EXPECT_EQ(Value(p, "imDelayInD", Prop::Top), 55 * 3 + 19);
    EXPECT_EQ(Value(p, "plMatrixOut8", Prop::Top), 32 * 7 + 20);
}

TEST(MainLayout, PlotHeightsStayOdd) {
    const int heights[][2] = {{727, 255}, {728, 257}, {729, 257}, {730, 259}};
    for (const auto& h : heights) {
        const Pass p = LayoutPass(1125, h[0]);
        EXPECT_EQ(Value(p, "fftDrawGainOut", Prop::Height), h[1]) << h[0];
        EXPECT_EQ(Value(p, "fftDrawInC", Prop::Height), h[1]) << h[0];
    }
}

TEST(MainLayout, TallerWindowStretchesMetersAndScales) {
    const Pass p = LayoutPass(1125, 827);  // dh = 100
    EXPECT_EQ(p.extraHeight, 100);
    EXPECT_EQ(Value(p, "pbLevelCompIn", Prop::Height), 273);
    EXPECT_EQ(Value(p, "pbLevelCompIn", Prop::Top), 54);
    EXPECT_EQ(Value(p, "lbN60CompIn", Prop::Top), 308);
    EXPECT_EQ(Value(p, "pbLevelCompInB", Prop::Top), 11 + 55);          // per channel
    EXPECT_EQ(Value(p, "lbN20GateInB", Prop::Top), 7 * 100 / 9 + 175);  // gate only
    EXPECT_EQ(p.Find("lbN20CompIn", Prop::Top), nullptr);
    // An output row 11 (100 / 9) pixels taller, half of them above its
    // design place (31), its blocks and name box with it.
    EXPECT_EQ(Value(p, "plMatrixOut1", Prop::Top), 26);
    EXPECT_EQ(Value(p, "plMatrixOut1", Prop::Height), 36);
    EXPECT_EQ(Value(p, "spMatrixMuteOut1", Prop::Height), 32);
    EXPECT_EQ(Value(p, "spMatrixNameOut1", Prop::Height), 36);
    EXPECT_EQ(Value(p, "lbMatrixChNameOut1", Prop::FontPixels), 11);
}

// At every height an output row keeps the middle the routing lines end at
// and the gap to the next row, its name lines keep their bands inside the
// row's name box at 9 pixels or more, and a pair's badge stands right of
// the pair's rows beside the gap between them. An input pair's badge stays
// between its two rows.
TEST(MainLayout, MatrixRowsGrowAboutTheirMiddleAndTheBadgesKeepOffThem) {
    for (int dh = 0; dh <= 600; ++dh) {
        SCOPED_TRACE(testing::Message() << "dh " << dh);
        const Pass p = LayoutPass(1125 + dh, 727 + dh);
        const auto row = [&](int n, Prop prop) {
            return Value(p, "plMatrixOut" + std::to_string(n), prop);
        };
        for (int n = 1; n <= 8; ++n) {
            const int design = (dh / 9) * n + 32 * (n - 1) + 20;  // the row's top as designed
            EXPECT_LE(std::abs(2 * row(n, Prop::Top) + row(n, Prop::Height) - (2 * design + 25)), 1)
                << "Out" << n << " left its middle";
            if (n < 8) {
                EXPECT_EQ(row(n + 1, Prop::Top) - row(n, Prop::Top) - row(n, Prop::Height), 7)
                    << "Out" << n;
            }
        }
        const NameLines l = MatrixOutNameLines(dh);
        EXPECT_GE(l.numberTop, 2);
        EXPECT_GE(l.nameTop, l.numberTop + l.numberHeight + 1);
        EXPECT_LE(l.nameTop + l.nameHeight, row(1, Prop::Height) - 2);
        EXPECT_GE(l.numberHeight, 8);
        EXPECT_GE(l.nameHeight, 12);
        EXPECT_GE(l.numberPixels, 9);
        EXPECT_GE(l.namePixels, 9);
        const int rowsRight = row(1, Prop::Left) + row(1, Prop::Width);
        for (int k = 0; k < 4; ++k) {
            const std::string badge = "plAesOut" + std::to_string(k + 1);
            const int top = Value(p, badge, Prop::Top), left = Value(p, badge, Prop::Left);
            const int firstBottom = row(2 * k + 1, Prop::Top) + row(2 * k + 1, Prop::Height);
            const int secondTop = row(2 * k + 2, Prop::Top);
            EXPECT_GT(left, rowsRight) << badge;
            EXPECT_LE(left + kAesOutWidth, Value(p, "rzgFftMatrix", Prop::Width) - 1) << badge;
            EXPECT_LE(std::abs(2 * top + kAesOutHeight - (firstBottom + secondTop)), 1) << badge;
        }
        for (int k = 0; k < 2; ++k) {
            const int top = Value(p, "plAesIn" + std::to_string(k + 1), Prop::Top);
            const std::string a(1, static_cast<char>('A' + 2 * k)),
                b(1, static_cast<char>('B' + 2 * k));
            EXPECT_GE(top, Value(p, "plMatrixIn" + a, Prop::Top) + kMatrixInRowHeight);
            EXPECT_LE(top + kAesInHeight, Value(p, "plMatrixIn" + b, Prop::Top));
            EXPECT_EQ(top, k == 0 ? 2 * dh / 6 + 75 : 4 * dh / 6 + 195);
        }
    }
}

TEST(MainLayout, WiderWindowSpreadsTheRoutingBlocks) {
    const Pass p = LayoutPass(1425, 727);  // dw = 300, w3 = 100
    EXPECT_EQ(Value(p, "lbMatrixGainInA", Prop::Width), 62);
    EXPECT_EQ(Value(p, "spMatrixGainInA", Prop::Width), 62);
    EXPECT_EQ(Value(p, "lbMatrixGainInA", Prop::Left), 97);
    EXPECT_EQ(Value(p, "lbMatrixXoverOut3", Prop::Left), 2);
    EXPECT_EQ(Value(p, "plAesOut1", Prop::Left), 200 + 600 + 100 + 475 + 2);  // right of the rows
    EXPECT_EQ(Value(p, "plLevelLimitOut8", Prop::Left), 300 + 53 * 7 + 659);
    // A name box is as wide as its lines; an input's keeps 4 pixels clear
    // of its gain block, however wide the window.
    EXPECT_EQ(Value(p, "spMatrixNameOut1", Prop::Width), 100 / 8 + 80);
    EXPECT_EQ(Value(p, "spMatrixNameInA", Prop::Width), 100 / 8 + 70);
    for (int width : {1125, 1425, 1920, 2560, 3840}) {
        const Pass wide = LayoutPass(width, 727);
        const int right = Value(wide, "spMatrixNameInB", Prop::Left) +
                          Value(wide, "spMatrixNameInB", Prop::Width);
        EXPECT_LE(right + 4, Value(wide, "spMatrixGainInB", Prop::Left)) << width;
    }
}

TEST(MainLayout, SmallerSideKeepsItsLastValues) {
    // Narrow but tall: scroll bars, height rules only.
    Pass p = LayoutPass(900, 800);
    EXPECT_TRUE(p.scrollBars);
    EXPECT_TRUE(p.heightRules);
    EXPECT_FALSE(p.widthRules);
    EXPECT_EQ(p.Find("rzgMain", Prop::Width), nullptr);
    EXPECT_EQ(Value(p, "rzgMain", Prop::Height), 73 + 629);
    // Short and wide: width rules only.
    p = LayoutPass(1300, 600);
    EXPECT_TRUE(p.scrollBars);
    EXPECT_FALSE(p.heightRules);
    EXPECT_EQ(p.Find("rzgMain", Prop::Height), nullptr);
    EXPECT_EQ(Value(p, "rzgMain", Prop::Width), 175 + 1112);
}

TEST(MainLayout, DelayMarker) {
    EXPECT_EQ(DelayMarkerLeft(65280, 40, 475, 65280), 425);
    EXPECT_EQ(DelayMarkerLeft(0, 40, 475, 65280), 40);
    EXPECT_EQ(DelayMarkerLeft(32640, 40, 475, 65280), 232);  // 32640 x 385 / 65280 = 192.5
    // An output line starts 5 pixels further right, and so does its marker.
    EXPECT_EQ(DelayMarkerLeft(0, 45, 475, 65280), 45);
    EXPECT_EQ(DelayMarkerLeft(65280, 45, 475, 65280), 430);
    // A very wide line does not overflow the product.
    EXPECT_EQ(DelayMarkerLeft(65280, 40, 40090, 65280), 40040);
    EXPECT_EQ(DelayMarkerLeft(100, 40, 475, 0), 40);
}

TEST(MainLayout, ChannelSuffixes) {
    EXPECT_EQ(ChannelSuffix(0), "InA");
    EXPECT_EQ(ChannelSuffix(3), "InD");
    EXPECT_EQ(ChannelSuffix(4), "Out1");
    EXPECT_EQ(ChannelSuffix(11), "Out8");
    EXPECT_EQ(ChannelSuffix(12), "");
    EXPECT_EQ(ChannelSuffix(-1), "");
}

}  // namespace l_main_layout_test
