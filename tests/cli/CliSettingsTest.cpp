// Settings by name through the real `ostrel`: every bad input refused before
// anything is sent, show then set --file from one processor onto another,
// and diff of two preset files.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliRig.h"
#include "LMainServices.h"
#include "LPresetFile.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace clitest {
namespace cli_settings_test {
namespace {

class Quiet : public LMainServices {
  public:
    bool IsLoading() const override { return true; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCmd(const LCmd&, bool, std::uint8_t) override {}
    int SetCurvePending(int) override { return 0; }
    InputFirArrays& InputFirCoeffs() override { return inputFir; }
    OutputFirArrays& OutputFirCoeffs() override { return outputFir; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps; }
    LPresetNameList* RecallPresetList() override { return nullptr; }
    LPresetNameList* StorePresetList() override { return nullptr; }
    InputFirArrays inputFir{};
    OutputFirArrays outputFir{};
    InputFirTapCounts inputTaps{};
    OutputFirTapCounts outputTaps{};
};

// An image with every setting away from the default that the window's edits
// can reach: each channel its own link group, a shelf or pass band's Q at
// 3.0 or below, names in plain letters.
unit::Image MovedImage() {
    Quiet quiet;
    LUnitControl m(quiet);
    for (std::size_t k = 16; k < unit::kFirNames; ++k)
        m.image[k] = static_cast<std::uint8_t>(k * 7 + 3);
    m.ClampLoadedImage();
    for (int c = 0; c < unit::kChannels; ++c) {
        const std::size_t record = unit::RecordOffset(c);
        const std::size_t side = unit::IsInput(c) ? std::size_t(c) : std::size_t(c - 4);
        unit::WriteU16(m.image, record + unit::RecordSize(c) - 2, std::uint16_t(1u << side));
        const std::string name = "Ch" + std::to_string(c) + "x";
        std::fill_n(m.image.begin() + std::ptrdiff_t(record), 8, 0);
        std::copy(name.begin(), name.end(), m.image.begin() + std::ptrdiff_t(record));
        for (int b = 0; b < unit::BandCount(c); ++b) {
            PEQ_PARAM band = m.GetPeqBand(c, b);
            if (band.type >= 1 && band.type <= 6) band.q = std::min<std::uint8_t>(band.q, 35);
            band.Write(std::span(m.image)
                           .subspan(record + (unit::IsInput(c) ? unit::kInPeq : unit::kOutPeq) +
                                    std::size_t(b) * PEQ_PARAM::kSize)
                           .first<PEQ_PARAM::kSize>());
        }
    }
    m.image[unit::kDelayUnit] = 1;
    return m.image;
}

OstrelResult Ostrel(std::vector<std::string> args, std::optional<std::string> input = {}) {
    OstrelRun run;
    run.args = std::move(args);
    run.input = std::move(input);
    return RunOstrelBinary(run);
}

// What show prints that set can take back (the lines of read-only settings dropped).
std::vector<std::string> SettableLines(const std::string& shown) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(shown)) {
        const auto* s = ostrel::settings::Find(line.substr(0, line.find('=')));
        if (s != nullptr && !s->row->ReadOnly()) lines.push_back(line);
    }
    return lines;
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
        {{"set", "out.1.fir.taps=512"}, {}, "set in the window only"},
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

TEST(CliSettings, ShowThenSetFileGivesTheSecondProcessorTheFirstsSettings) {
    const unit::Image moved = MovedImage();
    Sim first(Medium::Net, [&](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        std::copy(moved.begin() + 2, moved.end(), d.image.begin() + 2);
    });
    Sim second(Medium::Net);
    const OstrelResult shown = Ostrel({first.Link(), "show"});
    ASSERT_EQ(shown.status, 0) << shown.Describe();
    const OstrelResult set = Ostrel({second.Link(), "set", "--file", "-"}, shown.out);
    ASSERT_EQ(set.status, 0) << set.Describe();
    const OstrelResult again = Ostrel({second.Link(), "show"});
    ASSERT_EQ(again.status, 0) << again.Describe();
    const auto want = SettableLines(shown.out), got = SettableLines(again.out);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]);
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

// The manual lists every row of the table, and `ostrel names` every setting.
TEST(CliSettings, TheManualAndNamesFollowTheTable) {
    const BSTM man = ReadBytes(std::string(OSTREL_SOURCE_DIR) + "/packaging/man/ostrel.1");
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
