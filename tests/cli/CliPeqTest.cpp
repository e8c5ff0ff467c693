// `ostrel peq import` and `ostrel peq export` against the simulator: the
// files the processor cannot take are refused with their line before
// anything is sent, a dry run reads no processor, a preset file takes the
// bands in place of a processor, and export then import gives the same bands.
// (The window and ostrel sending the same bytes: window/PeqImportTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>

#include "CliRig.h"
#include "LCmd.h"
#include "LPresetFile.h"
#include "LUnitRecords.h"
#include "MiniJson.h"
#include "TestPaths.h"

namespace clitest {
namespace cli_peq_test {
namespace {

using devsim::DeviceSim;

// Builds the path of a PEQ fixture under the source tree, so the tests read the same files
// whatever folder they run from.
std::string PeqFixture(const std::string& name) {
    return ostrel::testpaths::SourceDir() + "/tests/fixtures/peq/" + name;
}

// Plain substring search, used where the output holds many lines and only one of them matters to
// the check.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Runs the built binary with no link of its own; callers put the link in `args` through Args(sim,
// ...). `input`, when given, is what the run gets to read, and the tests pair it with the file
// name `-`.
OstrelResult Ostrel(std::vector<std::string> args, std::optional<std::string> input = {}) {
    OstrelRun run;
    run.args = std::move(args);
    run.input = std::move(input);
    return RunOstrelBinary(run);
}

TEST(CliPeq, AFileTheProcessorCannotTakeIsRefusedWithItsLineAndNothingIsSent) {
    TempDir dir;
    // A preamp of 20 dB with one valid peak: only the preamp is wrong, so this file gets past the
    // file checks and reaches the gain check that needs the processor.
    ASSERT_TRUE(WriteText(dir.Path("loud.txt"),
                          "Preamp: 20 dB\nFilter 1: ON PK Fc 100 Hz Gain -3 dB Q 2\n"));
    struct Case {
        std::string channel, file;
        std::string word;
        bool connects;  // the preamp is judged against the processor's gain
    };
    const Case cases[] = {
        {"out.3", PeqFixture("ten.txt"), "line 11: one filter too many: output 3 has 9 bands",
         false},
        {"in.A", PeqFixture("nine.txt"), "line 12: one filter too many: input A has 8 bands",
         false},
        {"out.3", PeqFixture("unknown-type.txt"),
         "line 3: the processor has no band for the filter type 'XO'", false},
        {"out.3", PeqFixture("gain-range.txt"), "line 4: Gain 15 dB is beyond -12..+12 dB", false},
        {"out.3", dir.Path("missing.txt"), "cannot read", false},
        {"in.B", dir.Path("loud.txt"), "beyond -60..+12 dB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Sim sim(Medium::Net);
        // Every case is refused, so no Peq or Gain request may reach the simulator, whatever the
        // reason for the refusal.
        const OstrelResult r = Ostrel(Args(sim, {"peq", "import", c.channel, c.file}));
        EXPECT_EQ(r.status, 1) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        EXPECT_EQ(r.out, "");
        // Only the preamp case connects, once, because the allowed preamp range comes from the
        // processor; the band-count, type, range and unreadable-file cases fail before any link is
        // made.
        EXPECT_EQ(sim.Connections(), c.connects ? 1 : 0);
        EXPECT_EQ(sim.Count(mcs::Peq), 0);
        EXPECT_EQ(sim.Count(mcs::Gain), 0);
    }
}

// What the window's panel lock holds, ostrel does not send either.
TEST(CliPeq, ThePanelLockHoldsTheChannelsEqAndGain) {
    struct Case {
        std::uint8_t inputFlags, outputFlags;
        std::string channel, file;
        std::string word;  // empty: sent
    };
    const Case cases[] = {
        {0, lockbits::OutPeq, "out.3", "one.txt", "panel lock holds the EQ of output 3"},
        {lockbits::InGain, 0, "in.A", "comma.txt", "panel lock holds the gain of input A"},
        {lockbits::InGain, 0, "in.A", "one.txt", ""},  // no preamp: the gain stays
        {lockbits::InPeq, lockbits::OutGain, "out.3", "one.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel + " " + c.file);
        // The set-up lambda captures `c` by reference, so each simulator gets the lock flags of
        // the current case.
        Sim sim(Medium::Net, [&](DeviceSim& d) {
            journey::SetUpDevice(d);
            d.lockMask = 0x02;  // the panel lock in force
            d.lockState = 0x02;
            d.panelFlags[0] = c.inputFlags;
            d.panelFlags[1] = c.outputFlags;
        });
        const OstrelResult r = Ostrel(Args(sim, {"peq", "import", c.channel, PeqFixture(c.file)}));
        // An empty `word` means the lock does not cover what the file changes, so the import must
        // succeed and send bands; `continue` skips the refusal checks below.
        if (c.word.empty()) {
            EXPECT_EQ(r.status, 0) << r.Describe();
            EXPECT_GT(sim.Count(mcs::Peq), 0);
            continue;
        }
        // A refused import sends no band and no gain, even though the part the lock does not hold
        // could have been sent.
        EXPECT_EQ(r.status, 1) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        EXPECT_EQ(sim.Count(mcs::Peq), 0);
        EXPECT_EQ(sim.Count(mcs::Gain), 0);
    }
}

// These are usage errors, so they end with status 2, not the 1 of a refused file or device; the
// Sim only supplies a link argument and is never connected.
TEST(CliPeq, TheCommandLineNamesAChannelAndItsOptions) {
    Sim sim(Medium::Net);
    struct Case {
        std::vector<std::string> args;
        std::string word;
    };
    const Case cases[] = {
        {Args(sim, {"peq", "import", "in.E", PeqFixture("one.txt")}),
         "peq import takes a channel in.A..in.D or out.1..out.8, not 'in.E'"},
        {Args(sim, {"peq", "export", "out.9"}), "not 'out.9'"},
        {Args(sim, {"peq", "import", "out.1"}), "usage: ostrel LINK peq import"},
        {Args(sim, {"peq", "frob", "out.1"}), "usage: ostrel LINK peq import CHANNEL FILE"},
        {Args(sim, {"peq", "export", "out.1", "--dry-run"}), "--dry-run belongs to peq import"},
        {Args(sim, {"info", "--reset-rest"}), "--reset-rest belongs to peq import"},
        {Args(sim, {"peq", "import", "out.1", PeqFixture("one.txt"), "--into", "x.prs"}),
         "takes no link with --into"},
        {Args(sim, {"peq", "export", "out.1", "--section", "L"}),
         "--section belongs to peq import"},
        {{"peq", "export", "out.1"}, "needs a link"},
    };
    for (const Case& c : cases) {
        const OstrelResult r = Ostrel(c.args);
        EXPECT_EQ(r.status, 2) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
    }
    // Checked once after all cases: no command-line mistake may open a connection.
    EXPECT_EQ(sim.Connections(), 0);
}

TEST(CliPeq, ADryRunReadsNoProcessorAndTellsTheRounding) {
    // No Args(sim, ...) here: a dry run without a link converts the file alone and still succeeds.
    const OstrelResult r = Ostrel({"peq", "import", "out.3", PeqFixture("basic.txt"), "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "Filters for out.3 (file -> processor):")) << r.out;
    EXPECT_TRUE(Has(r.out, "Band 1  ON  PK   Fc     63.50 Hz  Gain  -5.20 dB  Q   4.320")) << r.out;
    // The cookbook peak's Q 4.32 at -5.2 dB is the processor's 5.83.
    EXPECT_TRUE(Has(r.out, "-> Peak          64.0Hz  Gain  -5.2 dB  Q   5.70")) << r.out;
    EXPECT_TRUE(Has(r.out, "Preamp -4.5 dB")) << r.out;
    EXPECT_TRUE(Has(r.out, "Largest difference, 20 Hz to 20 kHz: ")) << r.out;
    EXPECT_TRUE(Has(r.out, "Nothing sent (--dry-run)")) << r.out;
    EXPECT_EQ(r.err, "");

    // The same as one document, from standard input.
    const BSTM text = ReadBytes(PeqFixture("basic.txt"));
    // `-` makes the import read the same bytes from standard input, and `--json` turns the text
    // report into one document.
    const OstrelResult j = Ostrel({"--json", "peq", "import", "out.3", "-", "--dry-run"},
                                  std::string(text.begin(), text.end()));
    ASSERT_EQ(j.status, 0) << j.Describe();
    const auto doc = ParseJson(j.out);
    ASSERT_TRUE(doc) << j.out;
    EXPECT_TRUE(doc->IsString("channel", "out.3"));
    EXPECT_TRUE(doc->IsBool("sent", false));
    EXPECT_TRUE(doc->IsString("preampDb", "-4.50"));
    const JsonValue* bands = doc->Get("bands");
    ASSERT_NE(bands, nullptr);
    // basic.txt gives six bands; the sixth band's processor form is checked by type, frequency
    // index and Q index.
    ASSERT_EQ(bands->items.size(), 6u);
    const JsonValue* device = bands->items[5].Get("device");
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->IsString("type", "Bandstop"));
    EXPECT_TRUE(device->IsNumber("freqIndex", 220));
    EXPECT_TRUE(device->IsNumber("qIndex", 75));
    const JsonValue* notes = doc->Get("notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->items.empty());
    // Without `--processor-values`, the file's Q is taken as the cookbook form and converted,
    // which this field reports.
    EXPECT_TRUE(doc->IsBool("processorValues", false));
}

TEST(CliPeq, SectionsTheProcessorsOwnValuesAndTooLargeAFile) {
    const std::string two = PeqFixture("system-two-sections.txt");
    // A file with two sections cannot be imported into one channel until `--section` picks one;
    // without it the dry run fails with status 1.
    OstrelResult r = Ostrel({"peq", "import", "out.3", two, "--dry-run"});
    EXPECT_EQ(r.status, 1) << r.Describe();
    EXPECT_TRUE(Has(r.err, "several channels (sections 'L', 'R'): pick one of them")) << r.err;
    r = Ostrel({"--json", "peq", "import", "out.3", two, "--dry-run", "--section", "R"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.out;
    EXPECT_TRUE(doc->IsString("section", "R"));
    ASSERT_NE(doc->Get("notes"), nullptr);
    EXPECT_EQ(doc->Get("notes")->items.size(), 4u);
    ASSERT_EQ(doc->Get("bands")->items.size(), 3u);
    r = Ostrel({"peq", "import", "out.3", two, "--dry-run", "--section", "L"});
    EXPECT_TRUE(Has(r.out, "Note: line 8: Delay left out")) << r.out;
    // As written, a peak's Q 1.00 stays the processor's 1.00.
    TempDir dir;
    ASSERT_TRUE(WriteText(dir.Path("own.txt"), "Filter 1: ON PK Fc 1000 Hz Gain 6 dB Q 1\n"));
    // With `--processor-values` the written Q 1 is used unchanged as 1.00; the next run, without
    // the flag, converts the same Q to 1.40.
    r = Ostrel({"peq", "import", "out.3", dir.Path("own.txt"), "--dry-run", "--processor-values"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "-> Peak         1.00kHz  Gain  +6.0 dB  Q   1.00")) << r.out;
    r = Ostrel({"peq", "import", "out.3", dir.Path("own.txt"), "--dry-run"});
    EXPECT_TRUE(Has(r.out, "-> Peak         1.00kHz  Gain  +6.0 dB  Q   1.40")) << r.out;
    // A regular file too large for a filter text: its size is the reason.
    ASSERT_TRUE(WriteText(dir.Path("big.txt"), std::string(2 << 20, ' ')));
    r = Ostrel({"peq", "import", "out.3", dir.Path("big.txt"), "--dry-run"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "it holds 2.0 MiB, more than a filter text's 1 MiB")) << r.err;
}

TEST(CliPeq, ADryRunWithALinkShowsTheCurrentBandsAndSendsNoBand) {
    Sim sim(Medium::Net);
    // With a link, a dry run reads the processor to show its current bands next to the file's but
    // still sends no Peq request.
    const OstrelResult r = Ostrel(
        Args(sim, {"--json", "peq", "import", "out.3", PeqFixture("basic.txt"), "--dry-run"}));
    ASSERT_EQ(r.status, 0) << r.Describe();
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.out;
    EXPECT_TRUE(doc->IsBool("sent", false));
    const JsonValue* bands = doc->Get("bands");
    ASSERT_NE(bands, nullptr);
    ASSERT_EQ(bands->items.size(), 6u);
    const JsonValue* now = bands->items[0].Get("current");
    ASSERT_NE(now, nullptr) << r.out;
    EXPECT_NE(now->Get("freqIndex"), nullptr);
    EXPECT_EQ(RequestsByCode(sim.Requests()).count(mcs::Peq), 0u) << "a band was sent";
    const OstrelResult text =
        Ostrel(Args(sim, {"peq", "import", "out.3", PeqFixture("basic.txt"), "--dry-run"}));
    ASSERT_EQ(text.status, 0) << text.Describe();
    EXPECT_TRUE(Has(text.out, "(the processor's now)")) << text.out;
    EXPECT_TRUE(Has(text.out, "Nothing sent (--dry-run)")) << text.out;
}

// Where a channel's band bypass word lies in the image.
std::size_t BypassWord(int channel) {
    // Inputs are channels 0..3 and outputs 4 and up, each with a 2-byte word: channel 1 (in.B) is
    // at kInputBandBypass + 2, channel 11 (out.8) at kOutputBandBypass + 14.
    return channel < 4 ? unit::kInputBandBypass + 2 * std::size_t(channel)
                       : unit::kOutputBandBypass + 2 * std::size_t(channel - 4);
}

// A band's record and the bypass word of a channel in an image.
struct ChannelBands {
    std::vector<std::uint8_t> records;
    std::uint16_t bypass;
    bool operator==(const ChannelBands&) const = default;
};
ChannelBands BandsOf(const unit::Image& image, int channel) {
    const std::size_t at =
        unit::RecordOffset(channel) + (channel < 4 ? unit::kInPeq : unit::kOutPeq);
    // Inputs hold 8 bands and outputs 9, matching the band limits in the refusal messages; the
    // record block is that many PEQ_PARAM records.
    const std::size_t bytes = PEQ_PARAM::kSize * std::size_t(channel < 4 ? 8 : 9);
    // The bypass starts at 0 and is read from the image next, so two ChannelBands compare equal
    // only if both the records and the word match.
    ChannelBands b{{image.begin() + long(at), image.begin() + long(at + bytes)}, 0};
    b.bypass = unit::ReadU16(image, BypassWord(channel));
    return b;
}

TEST(CliPeq, ExportThenImportGivesTheSameBands) {
    Sim first(Medium::Net);
    // nine.txt fills all 9 bands of an output, so every band of out.8 is sent.
    OstrelResult r = Ostrel(Args(first, {"peq", "import", "out.8", PeqFixture("nine.txt")}));
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "Sent the bands to the processor")) << r.out;
    // The image read once, at the connect: the bands acknowledged are held as sent.
    EXPECT_EQ(first.Count(mcs::NextChunk), 28);
    r = Ostrel(Args(first, {"peq", "export", "out.8"}));
    ASSERT_EQ(r.status, 0) << r.Describe();
    const std::string exported = r.out;
    EXPECT_TRUE(Has(exported, "Filter  6: OFF PK   Fc")) << exported;
    // Nine filter lines plus four other lines; a band left unset still gets its own line, as
    // Filter 6 shows with OFF.
    EXPECT_EQ(Lines(exported).size(), 4u + 9u) << exported;

    // Onto another processor, from standard input, and out again.
    Sim second(Medium::Net);
    // The exported text, given on standard input, must import cleanly onto a second, fresh
    // simulator.
    r = Ostrel(Args(second, {"peq", "import", "out.8", "-"}), exported);
    ASSERT_EQ(r.status, 0) << r.Describe();
    r = Ostrel(Args(second, {"peq", "export", "out.8"}));
    ASSERT_EQ(r.status, 0) << r.Describe();
    // A byte-identical second export shows that nothing in the text is lost or reworded when it is
    // imported again.
    EXPECT_EQ(r.out, exported);
    const auto bands = [](Sim& sim) {
        return sim.Device([](DeviceSim& d) { return BandsOf(d.image, 11); });
    };
    // Beyond the text, the raw band records and bypass word of channel 11 (out.8) must match in
    // both simulated processors.
    EXPECT_EQ(bands(first), bands(second));
}

TEST(CliPeq, IntoAPresetFileChangesItsBandsAndNothingElse) {
    TempDir dir;
    PutJourneyFiles(dir);
    const BSTM before = ReadBytes(dir.Path("in.prs"));
    // `--into` edits a preset file instead of a processor, so no link is given; `--reset-rest`
    // leaves only the file's one band active.
    const OstrelResult r = Ostrel({"peq", "import", "in.B", PeqFixture("one.txt"), "--into",
                                   dir.Path("in.prs"), "--reset-rest"});
    ASSERT_EQ(r.status, 0) << r.Describe();
    EXPECT_TRUE(Has(r.out, "Wrote the bands into " + dir.Path("in.prs"))) << r.out;
    const BSTM after = ReadBytes(dir.Path("in.prs"));
    // Editing the preset must not change the file's length.
    ASSERT_EQ(after.size(), before.size());
    // The file's image bytes are the image's from byte 2 on.
    unit::Image was{}, is{};
    // Copying the file's bytes after the magic to kPresetImageFirst puts each byte at its image
    // offset, so BandsOf and RecordOffset can be used on the preset file as on a device image.
    std::copy_n(before.begin() + ostrel::kMagicSize, ostrel::kPresetFileImageSize,
                was.begin() + ostrel::kPresetImageFirst);
    std::copy_n(after.begin() + ostrel::kMagicSize, ostrel::kPresetFileImageSize,
                is.begin() + ostrel::kPresetImageFirst);
    // Channel 1 is in.B, the channel the import named.
    const ChannelBands bands = BandsOf(is, 1);
    // Band 1: Peak, 1 kHz, -3 dB (code 90), the cookbook's Q 2 as the
    // processor's 2.38 (index 31, Q 2.4); bands 2..8 bypassed.
    EXPECT_EQ(std::vector<std::uint8_t>(bands.records.begin(), bands.records.begin() + 6),
              (std::vector<std::uint8_t>{90, 0, 170, 0, 31, 0}));
    // Bit 0 is clear and bits 1..7 are set: band 1 is active and the other seven input bands are
    // bypassed.
    EXPECT_EQ(bands.bypass, 0xFE);
    // Everything outside input B's bands and its bypass word is as it was.
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::size_t rec = unit::RecordOffset(1) + unit::kInPeq;
        const std::size_t word = BypassWord(1);
        // Skips input B's band records and both bytes of its bypass word; any other image byte
        // that differs fails the test with its index.
        if ((i >= rec && i < rec + 48) || i == word || i == word + 1) continue;
        ASSERT_EQ(was[i], is[i]) << "image byte " << i;
    }
    // The file's part from the FIR offset on must also come through unchanged.
    EXPECT_TRUE(std::equal(before.begin() + long(ostrel::kPresetFileFirOffset), before.end(),
                           after.begin() + long(ostrel::kPresetFileFirOffset)));
}

}  // namespace
}  // namespace cli_peq_test
}  // namespace clitest
