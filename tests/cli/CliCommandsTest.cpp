// `ostrel` for people and for scripts: info over each medium, the help and
// version texts, one JSON document for every command, discovery, and the
// progress bar that shows only on a terminal.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>
#include <set>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"
#include "MiniJson.h"
#include "TestPaths.h"

namespace clitest {
namespace cli_commands_test {
namespace {

using devsim::DeviceSim;

// Plain substring test used by every check below. An empty part is found in any text, so such a
// check always passes.
bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The test scale of the link's time-outs is read by the installed program
// too, and never silently: one line on standard error says what was made of
// it, before anything else; unset, nothing.
TEST(CliTimeScale, ATimeScaleSetIsToldOnStandardError) {
    // One setting of the variable and the exact standard error it must produce; a value of nullopt
    // stands for the variable not being set at all.
    struct Row {
        std::optional<std::string> value;
        std::string told;
    };
    // The second row is no number and carries control characters. Its notice must not echo that
    // value, only say that the setting is ignored.
    const Row rows[] = {
        {"0.5",
         "ostrel: OSTREL_TEST_TIME_SCALE is set: the link's reply time-outs are scaled by 0.5 "
         "(a setting for tests)\n"},
        {"ten\x1b[2J",
         "ostrel: OSTREL_TEST_TIME_SCALE is set but is no number above 0 up to 10: ignored\n"},
        {std::nullopt, ""},
    };
    // One simulator serves all three runs. Each run is a plain `info`, so any notice is the only
    // thing that can reach standard error.
    Sim sim(Medium::Net);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.value_or("unset"));
        OstrelRun run;
        run.args = Args(sim, {"info"});
        // The row's value goes in as it is, nullopt included, so the unset row runs with no value
        // for the variable.
        run.env.emplace_back(kTimeScaleVariable, row.value);
        run.keepTimeScaleNotice = true;
        const OstrelResult r = RunOstrelBinary(run);
        ASSERT_EQ(r.status, 0) << r.Describe();
        // Exact equality: the notice is the whole of standard error, with nothing before or after
        // it, and the unset row must leave standard error empty.
        EXPECT_EQ(r.err, row.told);
    }
}

// Each TEST_P of this suite runs twice, once over the network link and once over the
// pseudo-terminal, named by MediumName.
class CliInfo : public testing::TestWithParam<Medium> {};
INSTANTIATE_TEST_SUITE_P(Media, CliInfo, testing::Values(Medium::Net, Medium::Pty), MediumName);

TEST_P(CliInfo, TellsTheProcessorItsPresetsAndItsLock) {
    Sim sim(GetParam());
    OstrelRun run;
    run.args = Args(sim, {"info"});
    const OstrelResult r = RunOstrelBinary(run);
    ASSERT_EQ(r.status, 0) << r.Describe();
    // A successful `info` writes nothing to standard error; everything it tells goes to standard
    // output.
    EXPECT_EQ(r.err, "");
    // These matches include the column padding after each label, so a change in alignment fails
    // here.
    EXPECT_TRUE(Has(r.out, "Processor:      Ostrel V010 DSP 4x8\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "Current preset: U02 Stage Left\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "Lock:           no machine lock, no panel lock\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "F00  stored  Default Preset\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "U05  stored  Hall Wide\n")) << r.out;
    // An empty slot's line is matched only up to its padding; what follows "empty" is not checked.
    EXPECT_TRUE(Has(r.out, "U06  empty   ")) << r.out;
    // The names are all it needs: no FIR memory and no parameters are read.
    EXPECT_EQ(sim.Count(mcs::ReadFirBlock), 0);
    EXPECT_EQ(sim.Count(mcs::NextChunk), 0);
    // The journal must be non-empty before back() is called on it; back() on an empty journal
    // would be undefined.
    ASSERT_FALSE(sim.Journal().empty());
    // The last request of the run ends the connection, so `info` closes its session before it
    // exits.
    EXPECT_EQ(sim.Journal().back(), Request(mcs::EndConnection));
}

// A name is whatever the processor holds: on a terminal its control
// characters show escaped, never raw, and JSON escapes them as JSON does.
TEST_P(CliInfo, ControlCharactersFromTheProcessorShowEscaped) {
    // The journey's standard device is set up first; then its identity and two preset names are
    // replaced with bytes the processor could hold.
    Sim sim(GetParam(), [](DeviceSim& d) {
        journey::SetUpDevice(d);
        d.identity = "Ostrel V010 DSP \x1b]0;owned\x07";
        const char name[] = "Hall\x1b[2J\x01\x7f\n   ";
        // Exactly 14 bytes, the name field's width, are copied, leaving out the literal's
        // terminating zero. presets[4] is U05: line output and JSON items[5] both show it.
        std::copy(name, name + 14, d.presets[4].image.begin() + unit::kPresetName);
        const char bell[] = "Bell\x08\x0c\x1f\"\\      ";
        std::copy(bell, bell + 14, d.presets[5].image.begin() + unit::kPresetName);
    });
    OstrelRun run;
    run.args = Args(sim, {"info"});
    OstrelResult r = RunOstrelBinary(run);
    ASSERT_EQ(r.status, 0) << r.Describe();
    // In text, control bytes show as backslash, x and two lowercase hex digits. The trailing
    // blanks of the stored name do not show.
    EXPECT_TRUE(Has(r.out, "Processor:      Ostrel V010 DSP \\x1b]0;owned\\x07\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "U05  stored  Hall\\x1b[2J\\x01\\x7f\\n\n")) << r.out;
    // Scans all of standard output: no byte below 0x20 other than newline, and no 0x7F. Bytes at
    // or above 0x80 pass this check.
    for (const char c : r.out)
        EXPECT_TRUE((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n')
            << "a raw control character " << int(c);

    // The same simulator is asked again, this time for the JSON document.
    run.args = Args(sim, {"--json", "info"});
    r = RunOstrelBinary(run);
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    // After parsing, the identity is the raw bytes again. The escapes are only the transport, so
    // nothing is lost.
    EXPECT_TRUE(doc->IsString("identity", "Ostrel V010 DSP \x1b]0;owned\x07"));
    EXPECT_TRUE(Has(r.out, "\\u001b]0;owned\\u0007")) << r.out;
    const JsonValue* presets = doc->Get("presets");
    // 31 entries, indexed by preset number with F00 at index 0. So items[5] is U05 and items[6] is
    // U06.
    ASSERT_TRUE(presets != nullptr && presets->items.size() == 31) << r.out;
    // The padding blanks are trimmed, but the newline inside the name is part of the name and
    // stays.
    EXPECT_TRUE(presets->items[5].IsString("name", "Hall\x1b[2J\x01\x7f\n")) << r.out;
    EXPECT_TRUE(presets->items[6].IsString("name", "Bell\x08\x0c\x1f\"\\")) << r.out;
    // The JSON library's escapes: backspace and form feed by their letters.
    EXPECT_TRUE(Has(r.out, R"("Bell\b\f\u001f\"\\")")) << r.out;
}

TEST(CliStore, TheNameKeeps14BytesOfItsCodePageALongerOneIsRefused) {
    struct Case {
        std::string locale, name;
        std::vector<std::uint8_t> kept;  // the 14 name bytes the device keeps; none: refused
        std::string shown;               // or the refusal's words
    };
    // In the first case, the two-byte UTF-8 letter becomes the single byte 0xFC. That makes 14
    // characters in exactly 14 bytes with no padding. "Main1" is 5 bytes followed by 9 blanks.
    const Case cases[] = {
        // Western (cp1252): one byte a character, blank-padded.
        {"C.UTF-8",
         "B\xc3\xbchne links un",
         {'B', 0xFC, 'h', 'n', 'e', ' ', 'l', 'i', 'n', 'k', 's', ' ', 'u', 'n'},
         "B\xc3\xbchne links un"},
        {"C.UTF-8",
         "Main1",
         {'M', 'a', 'i', 'n', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
         "Main1"},
        // Simplified Chinese (cp936): two bytes a character, 13 bytes and a
        // blank.
        {"zh_CN.UTF-8",
         "a\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87",
         {'a', 0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4, 0xD6, 0xD0, 0xCE, 0xC4, ' '},
         "a\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87"},
        // Never cut without a word: one byte too many is refused, the limit
        // told in characters of the name's script.
        {"C.UTF-8",
         "B\xc3\xbchne links und rechts",
         {},
         "a preset name holds at most 14 characters, and this one has 22"},
        {"zh_CN.UTF-8",
         "a\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87"
         "\xe4\xb8\xad",
         {},
         "a preset name holds at most 14 bytes in code page 936"},
    };
    // Each case gets a fresh simulator, so the preset slot and the request log start out the same
    // every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.name);
        Sim sim(Medium::Net);
        OstrelRun run;
        // Slot 3 is U03, which is d.presets[2] in the simulator, the slot read back below.
        run.args = Args(sim, {"store", "3", c.name});
        // LC_ALL picks the locale, and with it the code page the UTF-8 name is converted to before
        // it is stored.
        run.env = {{"LC_ALL", c.locale}};
        const OstrelResult r = RunOstrelBinary(run);
        // A refused name exits with status 2. Its one line is on standard error, and no request at
        // all reaches the device, so the check comes before the link is used.
        if (c.kept.empty()) {
            EXPECT_EQ(r.status, 2) << r.Describe();
            EXPECT_TRUE(OneLineWith(r.err, c.shown)) << r.Describe();
            EXPECT_TRUE(sim.Requests().empty());
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.Describe();
        // The confirmation shows the name as given, without the padding blanks stored after it.
        EXPECT_EQ(r.out, "Stored U03 \"" + c.shown + "\"\n");
        // Reads back the 14 bytes at the name's offset in U03's image, for a byte-for-byte
        // comparison with the expected bytes.
        const auto kept = sim.Device([](DeviceSim& d) {
            const auto& image = d.presets[2].image;
            return std::vector<std::uint8_t>(image.begin() + unit::kPresetName,
                                             image.begin() + unit::kPresetName + 14);
        });
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(CliInfoOfId, TheDeviceIdChoosesTheProcessor) {
    Sim sim(Medium::Net, [](DeviceSim& d) {
        journey::SetUpDevice(d);
        // The simulated processor answers as device 7, so a run with the default ID of 1 would not
        // reach it.
        d.deviceId = 7;
    });
    OstrelRun run;
    run.args = Args(sim, {"--id", "7", "--json", "info"});
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    // The JSON document reports the ID that was used.
    EXPECT_TRUE(doc->IsNumber("deviceId", 7));
    // Every request went to device 7.
    for (const BSTM& f : sim.Requests()) EXPECT_EQ(f[3], 7) << journal::ToHex(f);
}

// No simulator runs here. Help and version must succeed, with status 0 and an empty standard
// error, without any link.
TEST(CliHelp, HelpAndVersionNeedNoLink) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // One case names a link on port 1 and still succeeds: asking for `store --help` never opens
    // the link. `discover --help` says that the command needs none.
    const Case cases[] = {
        {{"--help"}, "Usage: ostrel [LINK] [--id N] [--json] COMMAND [ARGS]\n"},
        {{"-h"}, "  restore FILE"},
        {{"recall", "--help"}, "Usage: ostrel LINK [--id N] [--json] recall N\n"},
        {{"--net=127.0.0.1:1", "store", "--help"}, "store N NAME"},
        {{"discover", "--help"}, "Needs no link."},
        {{"--version"}, "ostrel "},
    };
    for (const Case& c : cases) {
        OstrelRun run;
        run.args = c.args;
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, 0) << c.args[0] << "\n" << r.Describe();
        EXPECT_TRUE(Has(r.out, c.text)) << c.args[0] << "\n" << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// Returns only standard output; the status is not looked at.
std::string Help(const std::vector<std::string>& args) {
    OstrelRun run;
    run.args = args;
    return RunOstrelBinary(run).out;
}

// Reads a file of the source tree, by its path relative to the source directory, as text.
std::string SourceText(const std::string& path) {
    const BSTM bytes = ReadBytes(ostrel::testpaths::SourceDir() + "/" + path);
    return std::string(bytes.begin(), bytes.end());
}

// `--help`, `man ostrel` and the README say the same, each line of the help
// fits 80 columns and each command's summary is a whole sentence.
TEST(CliHelp, FitsIn80ColumnsAndAgreesWithTheManualAndTheReadme) {
    // The command names are taken from the general help. The lines of the "Commands:" block start
    // with two blanks and a non-blank third character; a blank line ends the block.
    const std::string general = Help({"--help"});
    std::vector<std::string> texts = {general};
    std::vector<std::string> commands;
    bool inCommands = false;
    for (const std::string& line : Lines(general)) {
        if (line == "Commands:") inCommands = true;
        if (line.empty()) inCommands = false;
        if (!inCommands || line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        // The name runs up to the next blank, for example "recall" from the line for `recall N`.
        // With no blank, find yields npos and substr takes the rest of the line.
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    // The general help lists 15 command lines. Because "peq" is listed twice, its help is fetched
    // and checked twice.
    ASSERT_EQ(commands.size(), 15u) << general;  // "peq" twice: import and export
    // Each command's own help is added to the texts that must fit 80 columns.
    for (const std::string& c : commands) texts.push_back(Help({c, "--help"}));
    for (const std::string& text : texts)
        for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 80u) << line;

    // The summaries: the text from column 24 of the command lines.
    inCommands = false;
    for (const std::string& line : Lines(general)) {
        if (line == "Commands:") inCommands = true;
        if (line.empty()) inCommands = false;
        // A summary starts at column 24, after its synopsis and two blanks at
        // least, or on a line of its own.
        if (!inCommands || line.size() <= 24 || line[22] != ' ' || line[23] != ' ' ||
            line[24] == ' ')
            continue;
        const std::string summary = line.substr(24);
        // The cast to unsigned char keeps isupper defined for bytes above 0x7F.
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(summary[0]))) << line;
        EXPECT_EQ(summary.back(), '.') << line;
    }

    // Every option and command of the help is in the manual, and the other
    // way round; so are the ID's range and default and every exit status.
    std::string manual = SourceText("packaging/man/ostrel.1");
    for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;)
        manual.replace(at, 2, "-");
    // Collects every "--" followed by lowercase letters and hyphens, so "--net=ADDR" yields
    // "--net". A bare "--" is collected too, the same way for both texts.
    auto options = [](const std::string& text) {
        std::set<std::string> found;
        for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos; at += 2) {
            std::size_t end = at + 2;
            while (end < text.size() &&
                   (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            found.insert(text.substr(at, end - at));
        }
        return found;
    };
    // Set equality checks both directions: no option in the help is missing from the manual, and
    // none in the manual is missing from the help.
    EXPECT_EQ(options(general), options(manual));
    for (const std::string& c : commands) {
        // Each command must appear in the manual as a bold line of its own.
        EXPECT_NE(manual.find("\n.B " + c), std::string::npos) << c;
    }
    for (const char* fact : {"1 to 254, 1 unless", "129 SIGHUP", "130 Ctrl+C", "141 a closed",
                             "143 SIGTERM", "IPv4", "decimal digits alone"})
        EXPECT_NE(manual.find(fact), std::string::npos) << fact;
    // The ID's range and default must also be stated in the help, in these words.
    EXPECT_NE(general.find("1..254 (1 unless given)"), std::string::npos);

    // The README shows the help's lists as they stand.
    const std::string readme = SourceText("README.md");
    bool listed = false;
    for (const std::string& line : Lines(general)) {
        if (line == "LINK (one of):") listed = true;
        if (line.rfind("N is decimal", 0) == 0) listed = false;
        if (listed && !line.empty()) {
            // Matched as a whole line between newlines, so a README line that only contains the
            // help's line does not count.
            EXPECT_NE(readme.find("\n" + line + "\n"), std::string::npos) << line;
        }
    }
}

// The files a command reads, made from the journeys' device.
class CliJson : public testing::Test {
  protected:
    // The member dir is built before this body runs, so the journey files are written into a
    // directory that already exists, before each test.
    CliJson() { PutJourneyFiles(dir); }
    // The one document of a run's stdout; a failure when there is none.
    static JsonValue Document(const OstrelResult& r) {
        auto doc = ParseJson(r.out);
        EXPECT_TRUE(doc) << "no single JSON document:\n" << r.Describe();
        return doc.value_or(JsonValue{});
    }
    TempDir dir;
};

TEST_F(CliJson, EveryCommandPrintsOneDocument) {
    struct Case {
        std::string command;
        std::vector<std::string> args;
        // May be empty: the cases that carry no check of their own get only the common checks
        // below.
        std::function<void(const JsonValue&)> check;
    };
    const Case cases[] = {
        {"info",
         {},
         [](const JsonValue& doc) {
             EXPECT_TRUE(doc.IsString("identity", "Ostrel V010 DSP 4x8"));
             const JsonValue* current = doc.Get("currentPreset");
             ASSERT_NE(current, nullptr);
             EXPECT_TRUE(current->IsNumber("number", 2));
             EXPECT_TRUE(current->IsString("label", "U02"));
             EXPECT_TRUE(current->IsString("name", "Stage Left"));
             const JsonValue* presets = doc.Get("presets");
             ASSERT_NE(presets, nullptr);
             ASSERT_EQ(presets->items.size(), 31u);
             EXPECT_TRUE(presets->items[5].IsString("name", "Hall Wide"));
             EXPECT_TRUE(presets->items[5].IsBool("stored", true));
             EXPECT_TRUE(presets->items[6].IsBool("stored", false));
             const JsonValue* lock = doc.Get("lock");
             ASSERT_NE(lock, nullptr);
             EXPECT_TRUE(lock->IsBool("machineLockSet", false));
             EXPECT_TRUE(lock->IsBool("panelLockInForce", false));
         }},
        {"read", {"live.prs"}, {}},
        {"write", {"in.prs"}, {}},
        // A leading zero reads as the preset's label does: 05 is U05.
        {"recall", {"05"}, [](const JsonValue& doc) { EXPECT_TRUE(doc.IsNumber("preset", 5)); }},
        {"store",
         {"8", "Main1"},
         [](const JsonValue& doc) {
             EXPECT_TRUE(doc.IsNumber("preset", 8));
             EXPECT_TRUE(doc.IsString("name", "Main1"));
         }},
        {"backup", {"unit-copy.unt"}, {}},
        {"restore", {"in.unt"}, {}},
    };
    // Each command gets a fresh simulator, so a `write` or `restore` does not change what a later
    // case reads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Sim sim(Medium::Net);
        OstrelRun run;
        // The link comes first, then --json, then the command, as in the usage line.
        run.args = {sim.Link(), "--json", c.command};
        for (const std::string& a : c.args)
            run.args.push_back(c.command == "recall" || c.command == "store" ? a : dir.Path(a));
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, 0) << r.Describe();
        EXPECT_EQ(r.err, "");
        const JsonValue doc = Document(r);
        // Members every successful document has: ok, status 0, the command, the link as it is
        // described and the device ID, 1 by default.
        EXPECT_TRUE(doc.IsBool("ok", true)) << r.out;
        EXPECT_TRUE(doc.IsNumber("status", 0)) << r.out;
        EXPECT_TRUE(doc.IsString("command", c.command)) << r.out;
        EXPECT_TRUE(doc.IsString("link", "IP : 127.0.0.1")) << r.out;
        EXPECT_TRUE(doc.IsNumber("deviceId", 1)) << r.out;
        // Commands that take a file report the path they used.
        if (!c.args.empty() && c.command != "recall" && c.command != "store") {
            EXPECT_TRUE(doc.IsString("file", dir.Path(c.args[0]))) << r.out;
        }
        if (c.check) c.check(doc);
    }
}

TEST_F(CliJson, AFailureIsADocumentTooWithItsLineOnStderr) {
    Sim sim(Medium::Net, [](DeviceSim& d) {
        journey::SetUpDevice(d);
        // The machine lock is set in both the state and the mask, and an admin password is set. A
        // recall without the password is refused with status 1.
        d.lockState = d.lockMask = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
    });
    OstrelRun run;
    run.args = {sim.Link(), "--json", "recall", "5"};
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 1) << r.Describe();
    const JsonValue doc = Document(r);
    EXPECT_TRUE(doc.IsBool("ok", false)) << r.out;
    EXPECT_TRUE(doc.IsNumber("status", 1)) << r.out;
    const JsonValue* error = doc.Get("error");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(Has(error->text, "locked")) << r.out;
    // Standard error holds exactly "ostrel: " followed by the document's error text, so a script
    // reading either one gets the same words.
    EXPECT_EQ(r.err, "ostrel: " + error->text + "\n");
}

TEST(CliJsonUsage, AWrongCommandLineIsADocumentToo) {
    OstrelRun run;
    // A recall with no preset number: the link and --json are there, so the missing N is the only
    // fault.
    run.args = {"--json", "--net=127.0.0.1:1", "recall"};
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 2) << r.Describe();
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    EXPECT_TRUE(doc->IsBool("ok", false));
    EXPECT_TRUE(doc->IsNumber("status", 2));
    EXPECT_TRUE(OneLineWith(r.err, "usage: ostrel LINK recall N")) << r.Describe();
}

// --json anywhere on the line: the usage line puts it after the link and
// the ID, a script may put it last; every error is a document then.
TEST(CliJsonUsage, JsonAnywhereOnTheLineMakesEveryErrorADocument) {
    struct Case {
        std::vector<std::string> args;
        // Expected in both places; the last check of each case shows that the stderr line and the
        // document's error are identical.
        std::string word;  // in the one line on stderr and the document's error
    };
    const Case cases[] = {
        {{"--net", "::1", "--json", "info"}, "is an IPv6 address"},
        {{"--id", "abc", "--json", "info"}, "--id takes a device ID 1..254, not 'abc'"},
        {{"--net=127.0.0.1:1", "--id", "--json", "info"}, "--id needs a value"},
        {{"--net=127.0.0.1:1", "info", "--frob", "--json"}, "unknown option '--frob'"},
        {{"--net=127.0.0.1:1", "--serial=/dev/null", "--json", "info"}, "one link"},
        {{"--net=127.0.0.1:1", "recall", "31", "--json"}, "not '31'"},
        {{"nope", "--json"}, "unknown command 'nope'"},
        {{"nope", "--help", "--json"}, "unknown command 'nope'"},
        {{"info", "--json"}, "needs a link"},
        {{"--json"}, "no command"},
    };
    for (const Case& c : cases) {
        OstrelRun run;
        run.args = c.args;
        std::string shown;
        for (const std::string& a : c.args) shown += " " + a;
        SCOPED_TRACE("ostrel" + shown);
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, 2) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
        const auto doc = ParseJson(r.out);
        ASSERT_TRUE(doc) << r.Describe();
        EXPECT_TRUE(doc->IsBool("ok", false));
        EXPECT_TRUE(doc->IsNumber("status", 2));
        const JsonValue* error = doc->Get("error");
        ASSERT_NE(error, nullptr);
        // Every case must exit with status 2 and give the same words twice: on the one stderr line
        // and in the document.
        EXPECT_EQ(r.err, "ostrel: " + error->text + "\n");
    }
}

// With --json stdout is one document, always: the help and the version too.
TEST(CliJsonUsage, HelpAndVersionAreDocumentsWithJson) {
    struct Case {
        std::vector<std::string> args;
        std::string member, part;
    };
    // --json before or after --help gives the same kind of document; the text sits in the "help"
    // or "version" member.
    const Case cases[] = {
        {{"--json", "--help"}, "help", "Usage: ostrel [LINK] [--id N] [--json] COMMAND [ARGS]\n"},
        {{"--help", "--json"}, "help", "Commands:\n"},
        {{"recall", "--help", "--json"}, "help", "Usage: ostrel LINK [--id N] [--json] recall N\n"},
        {{"--version", "--json"}, "version", "."},
    };
    for (const Case& c : cases) {
        OstrelRun run;
        run.args = c.args;
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, 0) << r.Describe();
        EXPECT_EQ(r.err, "");
        const auto doc = ParseJson(r.out);
        ASSERT_TRUE(doc) << r.Describe();
        EXPECT_TRUE(doc->IsBool("ok", true));
        const JsonValue* text = doc->Get(c.member);
        ASSERT_NE(text, nullptr) << r.out;
        EXPECT_TRUE(Has(text->text, c.part)) << r.out;
    }
    // Without --json, the same as text.
    OstrelRun run;
    run.args = {"--version"};
    const OstrelResult version = RunOstrelBinary(run);
    run.args = {"--json", "--version"};
    const auto doc = ParseJson(RunOstrelBinary(run).out);
    ASSERT_TRUE(doc);
    // The text form is "ostrel ", the version string from the JSON document, and a newline.
    EXPECT_EQ(version.out, "ostrel " + doc->Get("version")->text + "\n");
}

TEST(CliDiscover, ListsTheProcessorThatAnswersTheProbes) {
    Sim sim(Medium::Net);
    // Discovery is aimed with --to at the simulator's UDP port on loopback, not broadcast.
    const std::string to = "127.0.0.1:" + std::to_string(sim.Net()->UdpPort());
    OstrelRun run;
    run.args = {"discover", "--to", to};
    OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    // One line for each processor: address, port and identity, separated by tabs.
    EXPECT_EQ(r.out, "127.0.0.1\t" + std::to_string(sim.Net()->UdpPort()) + "\tOstrel\n");
    EXPECT_GT(sim.Net()->ProbesAnswered(), 0);

    // The "--to=ADDR" form must work the same as "--to ADDR".
    run.args = {"--json", "discover", "--to=" + to};
    r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    const JsonValue* found = doc->Get("processors");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->items.size(), 1u);
    EXPECT_TRUE(found->items[0].IsString("address", "127.0.0.1"));
    EXPECT_TRUE(found->items[0].IsNumber("port", sim.Net()->UdpPort()));
    EXPECT_TRUE(found->items[0].IsString("identity", "Ostrel"));

    // No answer: nothing found, status 3.
    sim.Net()->SetAnswerDiscovery(false);
    run.args = {"discover", "--to", to};
    r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 3) << r.Describe();
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(OneLineWith(r.err, "no processor answered")) << r.Describe();
}

// A second processor's discovery answer: a UDP socket on another loopback
// address (127.0.0.2 unless given) that answers every datagram with its own
// bytes, until it goes.
class OtherResponder {
  public:
    // The port is left at zero, so bind takes a free port, which getsockname then reads back.
    // bound_ records whether bind worked, and callers must assert it.
    explicit OtherResponder(std::string answer = "Ostrel two", std::string address = "127.0.0.2")
        : address_(address) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        socklen_t len = sizeof a;
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The thread gets its own copy of the answer and uses this for the descriptor, the stop
        // flag and the counter.
        thread_ = std::thread([this, answer] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                // The 20 ms poll lets the loop see stop_ soon after the destructor sets it. A
                // time-out or an error simply goes round again.
                if (::poll(&p, 1, 20) <= 0) continue;
                // The datagram's content is not looked at: any datagram of up to 512 bytes counts
                // as a probe and gets the fixed answer.
                char buffer[512];
                sockaddr_in from{};
                socklen_t n = sizeof from;
                if (::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                               &n) < 0)
                    continue;
                ++probes;
                ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         n);
            }
        });
    }
    // The thread is joined before the descriptor is closed, so it never polls or reads a closed or
    // reused descriptor.
    ~OtherResponder() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    bool Bound() const { return bound_; }
    std::string Target() const { return address_ + ":" + std::to_string(port_); }
    std::uint16_t Port() const { return port_; }
    // Public and atomic, because the test reads it while the responder's thread increments it.
    std::atomic<int> probes{0};

  private:
    std::string address_;
    int fd_ = -1;
    bool bound_ = false;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(CliDiscover, EveryToIsProbedInTheSameRun) {
    Sim sim(Medium::Net);
    OtherResponder other;
    ASSERT_TRUE(other.Bound());
    OstrelRun run;
    run.args = {"discover", "--to", "127.0.0.1:" + std::to_string(sim.Net()->UdpPort()), "--to",
                other.Target()};
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    auto lines = Lines(r.out);
    // The answers can arrive in any order, so the lines are sorted before the comparison.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "127.0.0.1\t" + std::to_string(sim.Net()->UdpPort()) + "\tOstrel",
                         "127.0.0.2\t" + std::to_string(other.Port()) + "\tOstrel two"}))
        << r.Describe();
    EXPECT_GT(sim.Net()->ProbesAnswered(), 0);
    EXPECT_GT(other.probes, 0);
}

// Processors behind one address (simulators on one machine, say) answer from
// ports of their own: each is a line, with its port.
TEST(CliDiscover, EachPeerIsALineWithItsPort) {
    OtherResponder first("Ostrel one", "127.0.0.1"), second("Ostrel two", "127.0.0.1");
    ASSERT_TRUE(first.Bound() && second.Bound());
    OstrelRun run;
    run.args = {"discover", "--to", first.Target(), "--to", second.Target()};
    OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    const auto lines = Lines(r.out);
    EXPECT_EQ(
        std::set<std::string>(lines.begin(), lines.end()),
        (std::set<std::string>{"127.0.0.1\t" + std::to_string(first.Port()) + "\tOstrel one",
                               "127.0.0.1\t" + std::to_string(second.Port()) + "\tOstrel two"}))
        << r.Describe();
    // The set comparison would hide a duplicate line, so the count of exactly two lines is checked
    // as well.
    EXPECT_EQ(lines.size(), 2u);

    run.args.insert(run.args.begin(), "--json");
    r = RunOstrelBinary(run);
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    const JsonValue* found = doc->Get("processors");
    ASSERT_NE(found, nullptr);
    std::set<int> ports;
    for (const JsonValue& p : found->items) {
        EXPECT_TRUE(p.IsString("address", "127.0.0.1"));
        // An entry without a port counts as 0, which no bound port equals, so the set comparison
        // fails.
        ports.insert(static_cast<int>(p.Get("port") ? p.Get("port")->number : 0));
    }
    EXPECT_EQ(ports, (std::set<int>{first.Port(), second.Port()}));
}

// What a peer answers is shown as the manual says: escaped in the text
// (control characters and bytes that are no UTF-8 alike), as it is in JSON
// (a byte that is no UTF-8 as U+FFFD); only the zero bytes and blanks that
// pad its end go.
TEST(CliDiscover, AnIdentityShowsEscapedAndWholeInJson) {
    struct Case {
        std::string answer, line, json;
    };
    // The second answer has 14 bytes given explicitly, because it holds zero bytes that would
    // otherwise end the string. Its trailing blank and zeros are padding and go.
    const Case cases[] = {
        {std::string("\xff\xff\xff\xff"), "\\xff\\xff\\xff\\xff",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {std::string("DSP\x1b[2J\x07\xc2\x9b"
                     "1 \0\0",
                     14),
         "DSP\\x1b[2J\\x07\\u009b1",
         "DSP\x1b[2J\x07\xc2\x9b"
         "1"},
        {"Ostrel \xe2\x80\xae\xc3\xa9", "Ostrel \\u202e\xc3\xa9", "Ostrel \xe2\x80\xae\xc3\xa9"},
    };
    // One peer each, probed in one run.
    std::vector<std::unique_ptr<OtherResponder>> peers;
    OstrelRun run;
    run.args = {"discover"};
    for (const Case& c : cases) {
        peers.push_back(std::make_unique<OtherResponder>(c.answer));
        ASSERT_TRUE(peers.back()->Bound());
        run.args.insert(run.args.end(), {"--to", peers.back()->Target()});
    }
    OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    std::set<std::string> expected;
    for (std::size_t i = 0; i < peers.size(); ++i)
        expected.insert("127.0.0.2\t" + std::to_string(peers[i]->Port()) + "\t" + cases[i].line);
    const auto lines = Lines(r.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected) << r.Describe();

    run.args.insert(run.args.begin(), "--json");
    r = RunOstrelBinary(run);
    const auto doc = ParseJson(r.out);
    ASSERT_TRUE(doc) << r.Describe();
    const JsonValue* found = doc->Get("processors");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->items.size(), peers.size()) << r.out;
    // JSON entries come in no fixed order, so each one is matched to its case by port.
    for (const JsonValue& p : found->items)
        for (std::size_t i = 0; i < peers.size(); ++i)
            if (p.IsNumber("port", peers[i]->Port())) {
                EXPECT_TRUE(p.IsString("identity", cases[i].json)) << r.out;
            }
}

// True when no IPv4 interface other than loopback is up. A failing getifaddrs gives false, and the
// test is then skipped. Interfaces with IPv6 only are not counted.
bool OnlyLoopback() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool other = false;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next)
        if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET &&
            (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK))
            other = true;
    ::freeifaddrs(list);
    return !other;
}

TEST(CliDiscover, OnAMachineWithOnlyLoopbackItSaysSoAndSuggestsTo) {
    // The suite runs in a network namespace of its own, with loopback alone.
    if (!OnlyLoopback()) GTEST_SKIP() << "this machine has a network beside loopback";
    OstrelRun run;
    run.args = {"discover"};
    const OstrelResult r = RunOstrelBinary(run);
    // With no network to probe, the run fails with status 3. Its lines on standard error say so
    // and point to --to ADDR.
    EXPECT_EQ(r.status, 3) << r.Describe();
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(OneLineWith(r.err, "only network is loopback")) << r.Describe();
    EXPECT_TRUE(OneLineWith(r.err, "--to ADDR")) << r.Describe();
}

}  // namespace
}  // namespace cli_commands_test
}  // namespace clitest
