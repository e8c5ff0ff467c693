#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <string>

#include "FakeMain.h"
#include "LChannelEntry.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LDeviceFacts.h"
#include "LSettingEdits.h"
#include "LSettingTable.h"
#include "TempDir.h"

namespace l_setting_table_test {

using namespace ostrel;
using namespace ostrel::settings;

std::optional<Value> Parse(const LUnitControl& m, const std::string& name, const std::string& text,
                           std::string* why = nullptr) {
    const Setting* s = Find(name);
    EXPECT_NE(s, nullptr) << name;
    if (s == nullptr) return std::nullopt;
    std::string reason;
    auto v = s->row->parse(text, m, s->target, reason);
    if (why) *why = reason;
    return v;
}

TEST(SettingTable, NamesAreUniqueAndFollowTheScheme) {
    std::set<std::string> names;
    for (const Setting& s : All()) {
        EXPECT_TRUE(names.insert(s.name).second) << s.name;
        EXPECT_EQ(Find(s.name), &s);
    }
    for (const char* name : {"delay.unit", "interface.in.AB", "interface.out.78",
                             "interface.dante.34", "in.A.gain", "out.8.delay", "out.3.peq.9.freq",
                             "in.D.peq.8.q", "out.3.mix.B.gain", "out.1.mix.D", "in.C.comp.sc.type",
                             "out.5.limit.knee", "in.B.gate.ratio", "out.2.hp.slope", "in.A.name"})
        EXPECT_NE(Find(name), nullptr) << name;
    for (const char* name : {"in.A.peq.9.freq", "in.A.limit.knee", "out.1.gate.ratio", "in.A.mix.B",
                             "out.9.gain", "gain", "in.A.gain.x", ""})
        EXPECT_EQ(Find(name), nullptr) << name;
}

TEST(SettingTable, PatternsPickWholeParts) {
    std::string why;
    EXPECT_EQ(Match("in.*.mute", why).size(), 4u);
    EXPECT_EQ(Match("out.3.peq.*.gain", why).size(), 9u);
    const auto family = Match("out.3.*", why);
    ASSERT_FALSE(family.empty());
    for (const Setting* s : family) EXPECT_EQ(s->name.rfind("out.3.", 0), 0u) << s->name;
    EXPECT_EQ(Match("*", why).size(), All().size());
    for (const char* bad : {"out.3*", "out.*3.gain", "out..gain", "in.*.nothing", "nope"}) {
        EXPECT_TRUE(Match(bad, why).empty()) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// What show prints, set reads back to the same value: on the default image
// and on one where every setting has moved away from it.
TEST(SettingTable, EveryShownValueReadsBackAsItself) {
    FakeMain main;
    LUnitControl m(main);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Setting& s : All()) {
            // Bytes the code page of names lacks show as '?': a name read back
            // is the text shown, not those bytes. A scrambled image's groups
            // need not be consistent. A file loaded is no value to show.
            const std::string_view key = s.row->key;
            if (s.row->writeOnly) continue;
            if (pass == 1 && (key == "name" || key == "fir.name" || key == "link")) continue;
            // So is a cut beyond the designer's sliders (the image's limits are wider).
            if (key.starts_with("fir.") && unit::IsOutput(s.target.channel)) {
                const FIR_PARAM f = m.GetFirParam(s.target.channel);
                if (key == "fir.lowcut" && (f.lowCut < kFirLowCutMin || f.lowCut > kFirLowCutMax))
                    continue;
                if (key == "fir.highcut" && f.highCut < kFirHighCutMin) continue;
            }
            const std::string shown = s.row->show(m, s.target);
            std::string why;
            const auto v = s.row->parse(shown, m, s.target, why);
            ASSERT_TRUE(v.has_value()) << s.name << "=" << shown << ": " << why;
            EXPECT_EQ(*v, s.row->current(m, s.target)) << s.name << "=" << shown;
        }
        for (std::size_t k = 2; k < 1350; ++k) m.image[k] = static_cast<std::uint8_t>(k * 7 + 3);
        m.ClampLoadedImage();
    }
}

TEST(SettingTable, TypedValuesBecomeTheWindowsSteps) {
    FakeMain main;
    LUnitControl m(main);
    EXPECT_EQ(Parse(m, "in.A.delay", "3.062")->step, 294);
    EXPECT_EQ(Parse(m, "in.A.delay", "3.062ms")->step, 294);
    EXPECT_EQ(Parse(m, "in.A.delay", "1m")->step, DelayToSamples(1, kDelayMeter));
    EXPECT_EQ(Parse(m, "out.1.peq.1.freq", "100")->step, FreqToIndex(99.2));
    EXPECT_EQ(Parse(m, "out.1.peq.1.freq", "1.2kHz")->step, FreqToIndex(1200));
    EXPECT_EQ(Parse(m, "out.1.gain", "-6")->step, -60);
    EXPECT_EQ(Parse(m, "out.1.gain", "-25.3dB")->step, -210);  // 0.5 dB steps below -20
    EXPECT_EQ(Parse(m, "out.1.peq.2.type", "low shelf")->step, 1);
    EXPECT_EQ(Parse(m, "out.1.hp.slope", "LR -24")->step, 10);
    EXPECT_EQ(Parse(m, "out.1.hp.slope", "off")->step, 0);
    EXPECT_EQ(Parse(m, "in.B.comp.ratio", "Limit")->step, 15);
    EXPECT_EQ(Parse(m, "out.2.mix.C.gain", "-20.5")->step, -201);
    EXPECT_EQ(Parse(m, "in.A.mute", "ON")->step, 1);
    EXPECT_EQ(Parse(m, "in.A.name", "Kick")->bytes, std::string("Kick\0\0\0\0", 8));
}

TEST(SettingTable, RefusesWhatTheProcessorCannotTake) {
    FakeMain main;
    LUnitControl m(main);
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case c :
         {Case{"out.1.gain", "12.1"},    {"out.1.gain", "-60.5"},    {"out.1.gain", "1,5"},
          {"out.1.gain", "6Hz"},         {"out.1.gain", "x"},        {"out.1.gain", "--3"},
          {"out.1.gain", "1.2.3"},       {"in.A.delay", "681"},      {"in.A.delay", "-1"},
          {"in.A.delay", "3s"},          {"out.1.peq.1.freq", "10"}, {"out.1.peq.1.freq", "30k"},
          {"out.1.peq.1.q", "0.3"},      {"out.1.peq.1.q", "200"},   {"out.1.peq.1.gain", "13"},
          {"out.1.peq.1.type", "Peaky"}, {"in.A.mute", "yes"},       {"in.A.comp.threshold", "21"},
          {"in.A.gate.threshold", "1"},  {"in.A.comp.attack", "0"},  {"in.A.comp.release", "3001"},
          {"in.A.comp.knee", "13"},      {"out.1.mix.A.gain", "1"},  {"delay.unit", "s"},
          {"in.A.name", "ninechars"}}) {
        std::string why;
        EXPECT_FALSE(Parse(m, c.name, c.text, &why).has_value()) << c.name << "=" << c.text;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

// What a number's row says it takes is the range its values are checked
// against: both ends as the text names them are taken, a hundredth beyond
// either is refused, on every setting of the row.
TEST(SettingTable, TheRangeARowNamesIsTheRangeItTakes) {
    FakeMain main;
    LUnitControl m(main);
    int ranged = 0;
    for (const Setting& s : All()) {
        if (s.row->range == nullptr) continue;
        ++ranged;
        const Range range = s.row->range();
        EXPECT_EQ(Takes(*s.row).rfind(RangeText(range), 0), 0u) << s.name;
        const char* unit = range.units == Units::Hz ? "Hz" : range.units == Units::Ms ? "ms" : "";
        auto typed = [&](double value) { return FormatC("%.3f%s", value, unit); };
        std::string why;
        for (double end : {range.low, range.high})
            EXPECT_TRUE(s.row->parse(typed(end), m, s.target, why).has_value())
                << s.name << "=" << typed(end) << " (" << Takes(*s.row) << "): " << why;
        for (double beyond : {range.low - 0.01, range.high + 0.01})
            EXPECT_FALSE(s.row->parse(typed(beyond), m, s.target, why).has_value())
                << s.name << "=" << typed(beyond) << " (" << Takes(*s.row) << ")";
    }
    EXPECT_GT(ranged, 0);
}

// A text a setting refuses (why) or takes; what it takes, as the value.
struct Taken {
    const char* name;
    const char* text;
    int step;  // the value's step (its count of coefficients); -1: refused
};
std::optional<Value> ExpectTaken(const LUnitControl& m, const Taken& c, std::string& why) {
    auto v = Parse(m, c.name, c.text, &why);
    EXPECT_EQ(v.has_value(), c.step >= 0) << c.name << "=" << c.text << ": " << why;
    if (v && c.step >= 0) {
        EXPECT_EQ(v->step, c.step) << c.name << "=" << c.text;
    }
    return v;
}

// The ratios and the side chain's band passes are rows of a list: a value
// just beyond its first or last row is refused, not taken as that row.
TEST(SettingTable, ARatioOrABandPassJustBeyondItsListIsRefused) {
    FakeMain main;
    LUnitControl m(main);
    const Taken cases[] = {
        {"in.A.comp.ratio", "1:20.1", -1},    {"in.A.comp.ratio", "1:21", -1},
        {"in.A.comp.ratio", "1:0.99", -1},    {"in.A.comp.ratio", "0.99", -1},
        {"in.A.comp.ratio", "20.01", -1},     {"in.A.gate.ratio", "1:20.5", -1},
        {"in.A.gate.ratio", "1:0.9", -1},     {"out.1.limit.ratio", "1:25", -1},
        {"out.1.limit.ratio", "1:20.01", -1}, {"in.A.comp.sc.type", "0.9", -1},
        {"in.A.comp.sc.type", "10.5", -1},    {"in.A.comp.ratio", "1:20", 14},
        {"in.A.comp.ratio", "20", 14},        {"in.A.comp.ratio", "1:1.0", 0},
        {"in.A.comp.ratio", "1:1.05", 1},     {"in.A.comp.ratio", "Limit", 15},
        {"in.A.gate.ratio", "Max", 15},       {"out.1.limit.ratio", "1:1", 0},
        {"in.A.comp.sc.type", "1.0", 5},      {"in.A.comp.sc.type", "10", 9},
        {"in.A.comp.sc.type", "HC-6", 3},
    };
    for (const Taken& c : cases) {
        std::string why;
        if (!ExpectTaken(m, c, why)) {
            EXPECT_EQ(why, "out of range") << c.name << "=" << c.text;
        }
    }
}

// A channel's coefficients as show prints them: the count, a colon, the
// values without the zeros that end them; what the channel can hold.
TEST(SettingTable, CoefficientsReadAsShowPrintsThem) {
    FakeMain main;
    LUnitControl m(main);
    const Taken cases[] = {
        {"in.A.fir.file", "5:0.5,0.25", 5}, {"in.A.fir.file", "2048:1", 2048},
        {"in.A.fir.file", "2049:1", -1},    {"out.2.fir.file", "1024:-0.5", 1024},
        {"out.2.fir.file", "1025:1", -1},   {"out.2.fir.file", "0:1", -1},
        {"out.2.fir.file", "2:1,2,3", -1},  {"out.2.fir.file", "3:1,,2", -1},
        {"out.2.fir.file", "3:1,2,", -1},   {"out.2.fir.file", "3:", -1},
        {"out.2.fir.file", "3:50.5", -1},   {"out.2.fir.file", "3:-51", -1},
        {"out.2.fir.file", "3:nan", -1},    {"out.2.fir.file", "3:1e-3,2.5E-2", 3},
        {"out.2.fir.file", "none", 0},      {"out.2.fir.file", "NONE", 0},
    };
    for (const Taken& c : cases) {
        std::string why;
        const auto v = ExpectTaken(m, c, why);
        if (!v) {
            EXPECT_FALSE(why.empty()) << c.name << "=" << c.text;
            continue;
        }
        EXPECT_EQ(v->bytes.size(), std::size_t(c.step) * sizeof(float)) << "no name";
    }
    // The values a channel holds print and read back to themselves, exactly.
    const std::vector<float> values{0.1f, -1.0f / 3, 1e-7f, 0.0f, 49.99f, 0.0f};
    RestoreFirCoefficients(m, 5, values);
    const Setting& file = *Find("out.2.fir.file");
    const std::string shown = file.row->show(m, file.target);
    EXPECT_EQ(shown.rfind("6:0.1,-0.33333334,1e-07,0,49.99", 0), 0u) << shown;
    const auto back = Parse(m, "out.2.fir.file", shown);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, file.row->current(m, file.target));
    EXPECT_EQ(Brief(file, m), "6 taps");
}

// The delay's range holds in each of its units: the longest delay as the box
// shows it is taken back, at the last step, and a hundredth more is refused.
TEST(SettingTable, TheLongestDelayShownInEachUnitIsItsEnd) {
    FakeMain main;
    LUnitControl m(main);
    for (int unit : {kDelayMs, kDelayMeter, kDelayFeet}) {
        const std::string shown = DelayText(kDelayMaxSamples, unit);
        const auto top = Parse(m, "in.A.delay", shown);
        ASSERT_TRUE(top.has_value()) << shown;
        EXPECT_EQ(top->step, kDelayMaxSamples) << shown;
        const std::string number = shown.substr(0, shown.find_first_not_of("0123456789."));
        const std::string beyond =
            FormatC("%.3f", std::stod(number) + 0.01) + shown.substr(number.size());
        EXPECT_FALSE(Parse(m, "in.A.delay", beyond).has_value()) << beyond;
    }
}

// A coefficient file is taken as its File button takes it: an input runs up
// to 2048 values, an output 1024; the FIR name is the file's name.
TEST(SettingTable, ACoefficientFileFitsTheChannelsLength) {
    FakeMain main;
    LUnitControl m(main);
    testsupport::TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string path = dir.path + "/Long.Tilt.csv";
    {
        std::ofstream file(path);
        for (int k = 0; k < 1500; ++k) file << (k == 0 ? "0.5\n" : "0.001\n");
    }
    const auto input = Parse(m, "in.C.fir.file", path);
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->step, 1500);
    EXPECT_EQ(input->bytes.substr(0, 8), std::string("Long.Til"));
    std::string why;
    EXPECT_FALSE(Parse(m, "out.2.fir.file", path, &why).has_value());
    EXPECT_FALSE(why.empty());
}

// The panel lock holds a setting as the window disables its control: by the
// flag bit of its function (polarity with the gain), the delay page's unit
// only when both delay bits are set, the menus' settings whatever the flags,
// and the mute buttons never.
TEST(SettingTable, ThePanelLockHoldsWhatTheWindowDisables) {
    using namespace lockbits;
    struct Case {
        const char* name;
        std::array<std::uint8_t, 3> flags;
        bool held;
    };
    const Case cases[] = {
        {"in.B.gain", {InGain, 0, 0}, true},
        {"in.B.polarity", {InGain, 0, 0}, true},
        {"in.B.polarity", {0, OutGain, 0}, false},
        {"out.2.polarity", {0, OutGain, 0}, true},
        {"in.B.mute", {0xFF, 0xFF, 0xFF}, false},
        {"out.2.mute", {0xFF, 0xFF, 0xFF}, false},
        {"delay.unit", {InDelay, 0, 0}, false},
        {"delay.unit", {InDelay, OutDelay, 0}, true},
        {"in.A.delay", {InDelay, 0, 0}, true},
        {"out.1.delay", {InDelay, 0, 0}, false},
        {"in.C.name", {0, 0, 0}, true},
        {"out.4.source", {0, 0, 0}, true},
        {"out.4.link", {0, 0, 0}, true},
        {"interface.in.AB", {0, 0, 0}, true},
        {"in.A.fir.bypass", {InPeq, 0, 0}, true},
        {"in.A.eq.bypass", {InPeq, 0, 0}, true},
        {"out.3.fir.type", {0, OutPeq, 0}, true},
        {"out.3.fir.type", {InPeq, 0, 0}, false},
        {"out.3.hp.slope", {0, OutPeq, 0}, true},
        {"out.3.mix.B.gain", {Matrix, 0, 0}, true},
        {"out.3.mix.B", {0, 0xFF, 0}, false},
        {"in.D.comp.ratio", {InComp, 0, 0}, true},
        {"in.D.gate.ratio", {InComp, 0, 0}, false},
        {"out.8.limit.knee", {0, OutLimit, 0}, true},
    };
    for (const Case& c : cases) {
        const Setting* s = Find(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(PanelLockHolds(*s, c.flags), c.held) << c.name;
    }
}

}  // namespace l_setting_table_test
