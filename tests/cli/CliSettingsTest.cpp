// Settings by name through the real `ostrel`: every bad input refused before
// anything is sent, show then set --file from one processor onto another,
// and diff of two preset files.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "CliRig.h"
#include "LCliCompletion.h"
#include "LCliSettings.h"
#include "LFirBudget.h"
#include "LMainServices.h"
#include "LPresetFile.h"
#include "LQuietServices.h"
#include "LSettingEdits.h"
#include "LSettingTable.h"
#include "LUnitControl.h"
#include "SweepRows.h"
#include "TestPaths.h"

namespace clitest {
namespace cli_settings_test {
namespace {

using ostrel::settings::Setting;

// Bytes of the image that no setting names: the preset's name and the
// interface dialog's own byte.
bool NoSetting(std::size_t at) {
    return at < unit::kInputRecords || at == unit::kIoSelectMode;
}

// Both processors' inputs run filters this long: with every input's filter
// on and a designed filter on every output, the tap budget holds them all.
constexpr std::uint16_t kInputTaps = 128;
void ShortInputFilters(unit::Image& image) {
    for (int c = 0; c < unit::kInputs; ++c)
        unit::WriteU16(image, unit::RecordOffset(c) + unit::kInFirTaps, kInputTaps);
}

// Every setting moved away from the default image as the window could move
// it, in show order: a step or three beside the default, which set must read
// back as shown; names, the FIR design, interfaces and link groups as
// written here.
// The link groups at the end, whose members take their master's settings.
// The inputs' coefficients, of which the moved model runs five (as show
// prints them: the zeros at the end left out).
constexpr const char* kInputCoefficients = "5:0.5,0.25,-0.125";

ostrel::LQuietServices quietMain;
// The moved model's own coefficient memories.
ostrel::LQuietServices movedMain;
LUnitControl MovedModel() {
    const std::map<std::string_view, std::string> texts = {
        {"name", "Moved"},         {"fir.mode", "FIR"}, {"fir.file", kInputCoefficients},
        {"fir.type", "BAND PASS"}, {"fir.taps", "256"}, {"fir.name", "MovedF"}};
    LUnitControl m(movedMain);
    ShortInputFilters(m.image);
    const LUnitControl fresh(quietMain);
    for (const Setting& s : ostrel::settings::All()) {
        const auto& row = *s.row;
        const std::string before = row.show(fresh, s.target);
        std::string why;
        if (const auto text = texts.find(row.key); text != texts.end()) {
            // An output's memory is its design's: empty.
            if (ostrel::settings::InFirMemory(s) && unit::IsOutput(s.target.channel)) continue;
            const auto v = row.parse(text->second, m, s.target, why);
            EXPECT_TRUE(v.has_value()) << s.name << ": " << why;
            if (v) {
                row.apply(m, s.target, *v);
            }
            continue;
        }
        if (std::string_view(row.key) == "link" || row.writeOnly) continue;
        for (int delta : {3, -3, 1, -1}) {
            const ostrel::settings::Value v{row.current(m, s.target).step + delta, {}};
            if (ostrel::settings::Blocked(s, m, v)) continue;
            LUnitControl tried(quietMain);
            tried.image = m.image;
            row.apply(tried, s.target, v);
            // The step must be one that set makes of the text show prints.
            const std::string shown = row.show(tried, s.target);
            const auto back = row.parse(shown, m, s.target, why);
            if (shown == before || !back) continue;
            LUnitControl again(quietMain);
            again.image = m.image;
            row.apply(again, s.target, *back);
            if (again.image != tried.image) continue;
            m.image = tried.image;
            break;
        }
    }
    // The interface dialog keeps no value in the model: the processor's image
    // tells it.
    m.image[unit::kInputPairTypeAB] = 1;
    m.image[unit::kInputPairTypeCD] = 2;
    m.image[unit::kOutputPairTypes] = 0x0F;
    m.image[unit::kDanteSource] = 0x03;
    // One link group a side, so that every channel but the first shows
    // another master.
    for (int c = 1; c < unit::kChannels; ++c)
        if (c != unit::kInputs) ostrel::EditLinkMaster(m, c, unit::IsInput(c) ? 0 : unit::kInputs);
    return m;
}

// The words of a text between blanks.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

OstrelResult Ostrel(std::vector<std::string> args, std::optional<std::string> input = {}) {
    OstrelRun run;
    run.args = std::move(args);
    run.input = std::move(input);
    return RunOstrelBinary(run);
}

TEST(CliSettings, EveryBadInputIsRefusedAndNothingSent) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string word;
    };
    const Case cases[] = {
        {{"set", "out.9.gain=-6"}, {}, "no setting is called 'out.9.gain'"},
        {{"get", "out.3*"}, {}, "a '*' stands for a whole part"},
        {{"get", "out.*.nothing"}, {}, "no setting matches it"},
        {{"set", "out.1.gain=12.5"}, {}, "out of range"},
        {{"set", "out.1.gain=-61"}, {}, "out of range"},
        {{"set", "in.A.delay=681ms"}, {}, "out of range"},
        {{"set", "in.A.delay=-0.1"}, {}, "out of range"},
        {{"set", "out.1.peq.1.freq=19"}, {}, "out of range"},
        {{"set", "out.1.peq.1.freq=21k"}, {}, "out of range"},
        {{"set", "out.1.gain=-6Hz"}, {}, "the unit 'Hz' is not dB"},
        {{"set", "in.A.delay=3s"}, {}, "the unit 's'"},
        {{"set", "out.1.gain="}, {}, "has no value"},
        {{"set", "out.1.gain=  "}, {}, "has no value"},
        {{"set", "out.1.gain=-6\x1b[2J"}, {}, "control character (\\x1b)"},
        {{"set", "in.A.name=Kick\x01"}, {}, "control character (\\x01)"},
        {{"set", "out.1.gain"}, {}, "is no NAME=VALUE"},
        {{"set", "--file", "-"}, "# a comment\n\nout.1.gain=-6\nout.2.mute on\n", "line 4"},
        {{"set", "--file", "-"}, "\n# nothing\n", "holds no NAME=VALUE"},
        {{"set", "out.1.fir.taps=1025"}, {}, "not a count of 0 to 1024 taps"},
        {{"set", "out.1.fir.mode=FIR", "out.1.fir.type=LOW PASS", "out.1.fir.taps=300"},
         {},
         "not one of the lengths"},
        {{"set", "out.1.gain=-1dB", "out.1.gain=-2dB"}, {}, "given twice"},
        {{"set", "out.1.peq.1.freq=20.3k"}, {}, "out of range"},
        {{"set", "out.1.peq.1.freq=19.4Hz"}, {}, "out of range"},
        {{"set", "out.1.peq.1.q=0.39"}, {}, "out of range"},
        {{"set", "out.1.peq.1.q=135"}, {}, "out of range"},
        {{"set", "out.1.fir.lowcut=150Hz"}, {}, "out of range"},
        {{"set", "test.level=-40.5dB"}, {}, "out of range"},
        {{"set", "out.1.fir.file=/nonexistent/x.csv"}, {}, "cannot read /nonexistent/x.csv"},
        {{"set", "out.1.fir.file=/dev/zero"}, {}, "it is not a regular file"},
        {{"set", "out.2.link=out.3"}, {}, "the lowest channel of its group"},
        {{"set", "in.B.link=out.1"}, {}, "not a channel of its side"},
        {{"set", "out.3.link=out.2", "out.4.link=out.3"}, {}, "out.3 is in the group of out.2"},
        {{"set", "out.1.gain=-6", "out.2.peq.10.q=2"}, {}, "argument 2"},
        {{"set", "out.1.mute=maybe"}, {}, "not one of off, on"},
        {{"set", "out.1.gain=1,5"}, {}, "not a number"},
    };
    for (const Case& c : cases) {
        Sim sim(Medium::Net);
        std::vector<std::string> args{sim.Link()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const OstrelResult r = Ostrel(args, c.input);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.status, 2) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(sim.Connections(), 0);
        EXPECT_TRUE(sim.Requests().empty());
    }
}

TEST(CliSettings, GetPrintsTheWindowsTextsAndSetReadsThemBack) {
    Sim sim(Medium::Net);
    OstrelResult r = Ostrel({sim.Link(), "set", "out.3.gain=-6", "in.B.mute=on",
                             "out.3.peq.2.freq=100", "in.A.delay=3.062"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{"out.3.gain=-6.0dB", "in.B.mute=on",
                                        "out.3.peq.2.freq=99.2Hz", "in.A.delay=3.062ms"}));
    r = Ostrel({sim.Link(), "get", "in.*.mute", "out.3.gain"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_EQ(Lines(r.out),
              (std::vector<std::string>{"in.A.mute=off", "in.B.mute=on", "in.C.mute=off",
                                        "in.D.mute=off", "out.3.gain=-6.0dB"}));
    r = Ostrel({sim.Link(), "--json", "get", "out.3.gain"});
    EXPECT_NE(r.out.find("\"settings\":{\"out.3.gain\":\"-6.0dB\"}"), std::string::npos) << r.out;
}

// What the window's controls cannot do in the processor's state is refused
// once the image is read, with status 2, and nothing but the read is sent:
// the FIR designer outside mode FIR or a filter's cut it has not; and a
// whole set that the FIR tap budget does not hold, with status 1.
TEST(CliSettings, AnEditTheWindowCannotMakeNowIsRefusedBeforeAnythingIsSent) {
    struct Case {
        std::vector<std::string> assignments;
        int status;
        std::string word;
    };
    const Case cases[] = {
        {{"out.1.fir.window=HAMMING"}, 2, "the FIR designer works in mode FIR"},
        {{"out.1.fir.mode=IIR", "out.1.fir.type=FILE"}, 2, "out of the signal path in mode IIR"},
        {{"out.1.fir.mode=FIR", "out.1.fir.lowcut=1k"},
         2,
         "a HIGH PASS or BAND PASS has a low cut"},
        {{"in.A.fir.bypass=off", "in.B.fir.bypass=off", "in.C.fir.bypass=off",
          "in.D.fir.bypass=off", "out.1.fir.mode=FIR", "out.1.fir.type=BAND PASS",
          "out.1.fir.taps=1024", "out.3.fir.mode=FIR", "out.3.fir.type=LOW PASS"},
         1,
         "Run Out of FIR Resource!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignments.back());
        Sim sim(Medium::Net, [](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            for (int k = 0; k < unit::kInputs; ++k)
                unit::WriteU16(d.image, unit::RecordOffset(k) + unit::kInFirTaps, 700);
        });
        std::vector<std::string> args{sim.Link(), "set"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const OstrelResult r = Ostrel(args);
        EXPECT_EQ(r.status, c.status) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        const journal::Journal sent = sim.Journal();
        ASSERT_FALSE(sent.empty());
        for (std::size_t k = 0; k + 1 < sent.size(); ++k)
            EXPECT_TRUE(sent[k][5] == mcs::NextChunk || sent[k][5] == mcs::ReadUnitStatus ||
                        sent[k][5] == mcs::Connect || sent[k][5] == mcs::Identify)
                << "request " << k << " code " << int(sent[k][5]);
        EXPECT_EQ(sent.back()[5], mcs::EndConnection);
    }
}

// What the first processor holds before `show`: every preset the simulator
// keeps, recalled (0 is the factory's), and every setting moved off its
// default, as a preset file sent with `write` and in the live image beyond
// what a preset file holds (test tone, delay unit, interfaces).
struct Source {
    std::string what;
    std::vector<std::string> command;  // run on the first processor; "@/moved.prs" the file
    bool liveMoved = false;            // the moved image put in the live image
    int preset = -1;                   // the preset recalled
};

std::vector<Source> Sources() {
    std::vector<Source> rows{{"every setting moved, live", {}, true},
                             {"every setting moved, a preset file", {"write", "@/moved.prs"}}};
    devsim::DeviceSim d;
    journey::SetUpDevice(d);
    std::vector<int> presets{0};
    for (int n = 1; n <= devsim::DeviceSim::kPresets; ++n)
        if (d.presets[static_cast<std::size_t>(n - 1)].present) presets.push_back(n);
    // Under a sanitizer one stored preset stands for the rest: each recalls
    // and shows along the same path (SweepRows.h).
    if (!testsupport::EverySweepRow()) presets.resize(std::min<std::size_t>(presets.size(), 2));
    for (int n : presets)
        rows.push_back({"preset " + std::to_string(n), {"recall", std::to_string(n)}, false, n});
    return rows;
}

TEST(CliSettings, ShowThenSetFileGivesTheSecondProcessorTheFirstsSettings) {
    const LUnitControl moved = MovedModel();
    const LUnitControl fresh(quietMain);
    // Every setting has moved but the masters that lead the side, which no
    // channel's link group can move; and the budget holds the filters.
    std::size_t shownCount = 0;
    for (const Setting& s : ostrel::settings::All())
        if (!s.row->writeOnly && ++shownCount && s.name != "in.A.link" && s.name != "out.1.link") {
            EXPECT_NE(s.row->show(moved, s.target), s.row->show(fresh, s.target)) << s.name;
        }
    EXPECT_LE(ostrel::CountFirTapsInUse(moved), ostrel::kFirTapBudget);
    TempDir dir;
    devsim::DeviceSim::FirImage movedFir;
    const BSTM firImage = moved.BuildCurrentFirImage();
    std::copy(firImage.begin(), firImage.end(), movedFir.begin());
    ASSERT_TRUE(WriteBytes(dir.Path("moved.prs"), journey::PresetFileOf(moved.image, movedFir)));

    for (const Source& source : Sources()) {
        SCOPED_TRACE(source.what);
        Sim first(Medium::Net, [&](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            if (source.liveMoved) {
                std::copy(moved.image.begin() + 2, moved.image.end(), d.image.begin() + 2);
                d.fir[0] = movedFir;
            }
        });
        Sim second(Medium::Net, [](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            ShortInputFilters(d.image);
        });
        if (!source.command.empty()) {
            std::vector<std::string> args{first.Link()};
            for (const std::string& a : InFolder(dir, source.command)) args.push_back(a);
            const OstrelResult r = Ostrel(args);
            ASSERT_EQ(r.status, 0) << r.Describe();
        }
        const unit::Image want = first.Device([](devsim::DeviceSim& d) { return d.image; });
        const devsim::DeviceSim::FirImage wantFir =
            first.Device([](devsim::DeviceSim& d) { return d.fir[0]; });
        const OstrelResult shown = Ostrel({first.Link(), "show"});
        ASSERT_EQ(shown.status, 0) << shown.Describe();
        ASSERT_EQ(Lines(shown.out).size(), shownCount);
        if (source.preset >= 0) {
            EXPECT_EQ(want, first.Device([&](devsim::DeviceSim& d) {
                return source.preset == 0 ? LUnitControl::DefaultImage()
                                          : d.presets[std::size_t(source.preset - 1)].image;
            }));
        } else {
            // The moved settings arrive as moved: all, or those a preset file
            // holds, its delays shown in the processor's own unit.
            LUnitControl expect(movedMain);
            expect.image = moved.image;
            expect.image[unit::kDelayUnit] = want[unit::kDelayUnit];
            for (const Setting& s : ostrel::settings::All())
                if (!s.row->writeOnly && (source.liveMoved || ostrel::settings::InPresetFile(s))) {
                    const std::string line =
                        "\n" + s.name + "=" + s.row->show(expect, s.target) + "\n";
                    EXPECT_NE(("\n" + shown.out).find(line), std::string::npos) << s.name;
                }
        }
        const OstrelResult set = Ostrel({second.Link(), "set", "--file", "-"}, shown.out);
        ASSERT_EQ(set.status, 0) << set.Describe();
        const unit::Image got = second.Device([](devsim::DeviceSim& d) { return d.image; });
        for (std::size_t at = 0; at < unit::kImageSize; ++at)
            if (!NoSetting(at)) {
                EXPECT_EQ(int(got[at]), int(want[at])) << "image byte " << at;
            }
        // The coefficient memories as well, byte for byte.
        const devsim::DeviceSim::FirImage gotFir =
            second.Device([](devsim::DeviceSim& d) { return d.fir[0]; });
        for (std::size_t at = 0; at < gotFir.size(); ++at)
            if (gotFir[at] != wantFir[at]) {
                ADD_FAILURE() << "FIR memory byte " << at << ": " << int(gotFir[at])
                              << " where the first holds " << int(wantFir[at]);
                break;
            }
        const OstrelResult again = Ostrel({second.Link(), "show"});
        ASSERT_EQ(again.status, 0) << again.Describe();
        EXPECT_EQ(again.out, shown.out);
    }
}

// The edits the window and ostrel once made apart, each through the one
// owner now: a file filter's count taken back as show prints it, equal
// delays equal in any unit, only what moved printed, and a linked member's
// page edits sent for its master as the window's page sends them.
TEST(CliSettings, WhatShowPrintsSetTakesBackAndOnlyWhatMovedIsPrinted) {
    TempDir dir;
    Sim first(Medium::Net, [](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        ShortInputFilters(d.image);
        const std::size_t fir = unit::RecordOffset(unit::kInputs) + unit::kOutFirParam;
        unit::WriteU16(d.image, fir, FIR_PARAM::kModeFir);
        d.image[fir + 8] = FIR_PARAM::kTypeFile;
        unit::WriteU16(d.image, fir + 14, 15);
        d.image[unit::kDelayUnit] = 1;  // m
        unit::WriteU16(d.image, unit::RecordOffset(0) + unit::kInDelay, 673);
    });
    Sim second(Medium::Net, [](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        ShortInputFilters(d.image);
    });
    const OstrelResult shown = Ostrel({first.Link(), "show"});
    ASSERT_EQ(shown.status, 0) << shown.Describe();
    EXPECT_NE(shown.out.find("out.1.fir.taps=15\n"), std::string::npos);
    const OstrelResult set = Ostrel({second.Link(), "set", "--file", "-"}, shown.out);
    ASSERT_EQ(set.status, 0) << set.Describe();
    EXPECT_EQ(Ostrel({second.Link(), "show"}).out, shown.out);

    // A file keeps no delay unit: its delays compare by value with the
    // processor's shown in metres.
    ASSERT_EQ(Ostrel({first.Link(), "read", dir.Path("a.prs")}).status, 0);
    const OstrelResult diff = Ostrel({first.Link(), "diff", dir.Path("a.prs"), "live"});
    EXPECT_EQ(diff.status, 0) << diff.Describe();
    EXPECT_EQ(diff.out, "");

    // out.6 joins out.5: of the grid only its own row moved (and what it
    // copied of its master), not the rows below it.
    OstrelResult r = Ostrel({second.Link(), "set", "out.6.link=out.5"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "out.6.link=out.5");
    for (const std::string& line : lines) EXPECT_EQ(line.find("out.7"), std::string::npos);
    const std::size_t seen = second.Journal().size();
    r = Ostrel({second.Link(), "set", "out.6.peq.2.bypass=on", "out.6.eq.bypass=on",
                "out.6.hp.freq=200Hz"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    const OstrelResult master =
        Ostrel({second.Link(), "get", "out.5.peq.2.bypass", "out.5.eq.bypass", "out.5.hp.freq"});
    EXPECT_EQ(Lines(master.out),
              (std::vector<std::string>{"out.5.peq.2.bypass=on", "out.5.eq.bypass=on",
                                        "out.5.hp.freq=198.4Hz"}));
    std::vector<std::array<int, 2>> edits;
    const journal::Journal all = second.Journal();
    for (std::size_t k = seen; k < all.size(); ++k)
        if (all[k][5] == 0x33 || all[k][5] == 0x3C || all[k][5] == 0x32)
            edits.push_back({all[k][5], all[k][6]});
    EXPECT_EQ(edits, (std::vector<std::array<int, 2>>{{0x33, 8}, {0x3C, 8}, {0x32, 8}}));
}

TEST(CliSettings, DiffTellsOneSettingOfEachFamily) {
    TempDir dir;
    PutJourneyFiles(dir);
    const BSTM a = ReadBytes(dir.Path("in.prs"));
    BSTM b = a;
    // A file holds image bytes 2..1349 from its byte 16 on.
    auto at = [](std::size_t imageOffset) { return ostrel::kMagicSize + imageOffset - 2; };
    const std::size_t out3 = unit::RecordOffset(6), inB = unit::RecordOffset(1);
    b[at(out3 + unit::kOutGain)] ^= 0x10;
    b[at(unit::kInputMute)] ^= 0x02;
    b[at(out3 + unit::kOutPeq + 6 + 2)] ^= 0x01;  // band 2's frequency
    b[at(inB + unit::kInComp + 8)] ^= 0x04;       // threshold
    b[at(out3 + unit::kOutMixGain + 2)] ^= 0x10;  // from input B
    b[at(inB + unit::kInName)] ^= 0x20;           // a letter's case
    b[at(out3 + unit::kOutDelay)] ^= 0x40;
    ASSERT_TRUE(WriteBytes(dir.Path("b.prs"), b));
    const OstrelResult same = Ostrel({"diff", dir.Path("in.prs"), dir.Path("in.prs")});
    EXPECT_EQ(same.status, 0) << same.Describe();
    EXPECT_EQ(same.out, "");
    const OstrelResult r = Ostrel({"diff", dir.Path("in.prs"), dir.Path("b.prs")});
    EXPECT_EQ(r.status, 1) << r.Describe();
    std::vector<std::string> names;
    for (const std::string& line : Lines(r.out)) names.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(names, (std::vector<std::string>{"in.B.name", "in.B.mute", "in.B.comp.threshold",
                                               "out.3.gain", "out.3.delay", "out.3.peq.2.freq",
                                               "out.3.mix.B.gain"}))
        << r.out;
    const OstrelResult json = Ostrel({"--json", "diff", dir.Path("in.prs"), dir.Path("b.prs")});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"differences\":[{\"name\":\"in.B.name\""), std::string::npos)
        << json.out;
}

// A file's settings and coefficients, shown and set on a processor that
// holds others, give it the file's image and FIR image, byte for byte: of a
// preset file and of a unit file's presets.
TEST(CliSettings, AFilesShowSetOntoAProcessorGivesItTheFilesImageAndCoefficients) {
    TempDir dir;
    PutJourneyFiles(dir);
    devsim::DeviceSim journeyDevice;
    journey::SetUpDevice(journeyDevice);
    const std::pair<const char*, int> files[] = {{"in.prs", 5}, {"in.unt", 2}, {"in.unt", 5}};
    for (const auto& [file, preset] : files) {
        SCOPED_TRACE(std::string(file) + " " + std::to_string(preset));
        std::vector<std::string> args{"show", dir.Path(file)};
        if (std::string_view(file).ends_with(".unt")) {
            args.push_back("--preset");
            args.push_back(std::to_string(preset));
        }
        const OstrelResult shown = Ostrel(args);
        ASSERT_EQ(shown.status, 0) << shown.Describe();
        // A processor in the other preset: U02 live for U05's settings, U05 for U02's.
        Sim sim(Medium::Net, [preset = preset](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            if (preset == 2) {
                d.image = d.presets[4].image;
                d.fir[0] = d.fir[5];
            }
        });
        const OstrelResult set = Ostrel({sim.Link(), "set", "--file", "-"}, shown.out);
        ASSERT_EQ(set.status, 0) << set.Describe();
        const unit::Image& want = journeyDevice.presets[std::size_t(preset - 1)].image;
        const unit::Image got = sim.Device([](devsim::DeviceSim& d) { return d.image; });
        for (std::size_t at = ostrel::kPresetImageFirst; at < ostrel::kPresetImageEnd; ++at)
            if (!NoSetting(at)) {
                EXPECT_EQ(int(got[at]), int(want[at])) << "image byte " << at;
            }
        EXPECT_TRUE(sim.Device([](devsim::DeviceSim& d) { return d.fir[0]; }) ==
                    journeyDevice.fir[std::size_t(preset)])
            << "the FIR memory";
    }
}

// diff shows both sides in one unit (the live processor's) and a channel's
// coefficients in short.
TEST(CliSettings, DiffShowsOneUnitAndTheCoefficientsInShort) {
    TempDir dir;
    PutJourneyFiles(dir);  // in.prs: U05
    Sim sim(Medium::Net, [](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);        // U02 live
        d.image[unit::kDelayUnit] = 1;  // m
    });
    const OstrelResult r = Ostrel({sim.Link(), "diff", dir.Path("in.prs"), "live"});
    EXPECT_EQ(r.status, 1) << r.Describe();
    const std::vector<std::string> lines = Lines(r.out);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("in.A.fir.file: 512 taps, unit impulse -> 5 taps")) << r.out;
    EXPECT_TRUE(has("in.C.fir.file: 4 taps -> 512 taps, unit impulse")) << r.out;
    EXPECT_TRUE(has("out.2.fir.file: 512 taps, unit impulse -> 3 taps")) << r.out;
    EXPECT_TRUE(has("out.8.fir.file: 2 taps -> 512 taps, unit impulse")) << r.out;
    for (const std::string& line : lines)
        if (line.find(".delay: ") != std::string::npos) {
            EXPECT_EQ(line.find("ms"), std::string::npos) << line << ": the live processor's unit";
        }
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("out.8.delay: ");
    })) << r.out;
}

// The completion script and the manual's list are made from the table:
// OSTREL_RECORD_GENERATED=1 writes them anew.
TEST(CliSettings, TheCompletionAndTheManualAreMadeFromTheTable) {
    const bool record = std::getenv("OSTREL_RECORD_GENERATED") != nullptr;
    const std::string completionPath =
        ostrel::testpaths::SourceDir() + "/packaging/completion/ostrel";
    const std::string script = ostrel::cli::CompletionScript();
    if (record) {
        ASSERT_TRUE(WriteBytes(completionPath, BSTM(script.begin(), script.end())));
    }
    const BSTM completion = ReadBytes(completionPath);
    EXPECT_EQ(std::string(completion.begin(), completion.end()), script)
        << "OSTREL_RECORD_GENERATED=1 makes it anew";

    const std::string manPath = ostrel::testpaths::SourceDir() + "/packaging/man/ostrel.1";
    const BSTM man = ReadBytes(manPath);
    std::string text(man.begin(), man.end());
    const std::string marker = ".\\\" The list below is made from the settings table";
    const auto begin = text.find('\n', text.find(marker));
    const auto end = text.find("\n.SH", begin);
    ASSERT_NE(text.find(marker), std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string list = ostrel::cli::ManualSettingsList();
    if (record) {
        text.replace(begin + 1, end - begin, list);
        ASSERT_TRUE(WriteBytes(manPath, BSTM(text.begin(), text.end())));
    }
    EXPECT_EQ(text.substr(begin + 1, end - begin), list)
        << "OSTREL_RECORD_GENERATED=1 makes it anew";
    // Every word the completion offers for a name is one that set takes for
    // that name, by the check it applies (offered means taken): the Dante
    // pairs have lists of their own.
    std::size_t offered = 0;
    for (const std::string& line : Lines(script)) {
        const auto close = line.find(") values=\"");
        if (close == std::string::npos) continue;
        std::string pattern = line.substr(0, close);
        std::erase(pattern, ' ');
        std::vector<std::string> globs;
        for (std::size_t at = 0; at <= pattern.size();) {
            const std::size_t bar = std::min(pattern.find('|', at), pattern.size());
            globs.push_back(pattern.substr(at, bar - at));
            at = bar + 1;
        }
        const std::string values = line.substr(close + 10, line.size() - close - 10 - 4);
        for (const Setting& s : ostrel::settings::All()) {
            if (std::none_of(globs.begin(), globs.end(), [&](const std::string& g) {
                    return ::fnmatch(g.c_str(), s.name.c_str(), 0) == 0;
                }))
                continue;
            for (const std::string& word : Words(values)) {
                std::string why;
                auto a = ostrel::cli::NamedAssignment(s.name, word, "the completion", why);
                ASSERT_TRUE(a) << why;
                std::vector<ostrel::settings::Assignment> one{*a};
                ostrel::LQuietServices quiet;
                LUnitControl model(quiet);
                ostrel::settings::LSettingEditor editor(model);
                editor.SetLive(false);
                EXPECT_TRUE(editor.Check(one).front().Ok()) << s.name << "=" << word;
                ++offered;
            }
        }
    }
    EXPECT_GT(offered, 100u);
    // interface.dante.12 offers its own two, not the other pair's.
    EXPECT_NE(script.find("interface.dante.12) values=\"Output1/2 Output5/6\""), std::string::npos);
}

// What bash offers with the script: the commands, and the words of a value.
TEST(CliSettings, BashCompletesCommandsAndTheWordsOfAValue) {
    const std::string library = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(library)) GTEST_SKIP() << "no bash-completion here";
    auto complete = [&](const std::string& line) {
        TempDir dir;
        const std::string script = "source " + library + "\nsource " +
                                   ostrel::testpaths::SourceDir() +
                                   "/packaging/completion/ostrel\nCOMP_LINE='" + line +
                                   "'\nCOMP_POINT=${#COMP_LINE}\nread -ra COMP_WORDS <<< "
                                   "\"$COMP_LINE\"\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                   "_ostrel\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        const std::string path = dir.Path("complete.sh");
        EXPECT_TRUE(WriteBytes(path, BSTM(script.begin(), script.end())));
        std::string out;
        if (FILE* p = ::popen(("bash " + path).c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
                out.append(buffer, n);
            ::pclose(p);
        }
        return Lines(out);
    };
    EXPECT_EQ(complete("ostrel pe"), (std::vector<std::string>{"peq"}));
    EXPECT_EQ(complete("ostrel set out.2.hp.slope=BL-4"),
              (std::vector<std::string>{"out.2.hp.slope=BL-42", "out.2.hp.slope=BL-48"}));
    EXPECT_EQ(complete("ostrel set in.A.peq.3.type=Low"),
              (std::vector<std::string>{"in.A.peq.3.type=LowShelf"}));
}

// The manual lists every row of the table, and `ostrel names` every setting.
TEST(CliSettings, TheManualAndNamesFollowTheTable) {
    const BSTM man = ReadBytes(ostrel::testpaths::SourceDir() + "/packaging/man/ostrel.1");
    const std::string text(man.begin(), man.end());
    for (const auto& row : ostrel::settings::Rows())
        EXPECT_NE(text.find(".B " + ostrel::settings::KeyPattern(row) + "\n"), std::string::npos)
            << ostrel::settings::KeyPattern(row);
    const OstrelResult r = Ostrel({"names"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), ostrel::settings::All().size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(lines[k].substr(0, lines[k].find('\t')), ostrel::settings::All()[k].name);
}

}  // namespace
}  // namespace cli_settings_test
}  // namespace clitest
