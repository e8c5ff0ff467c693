// `ostrel`'s arguments as other Unix tools take them: "-" is standard input
// (a file to send) or standard output (a file to save), a path is used as it
// is given, "--" ends the options, and an IPv6 address is refused for what
// it is. Each case: its status, its line on stderr, what the processor
// received and which files exist afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"
#include "LPresetFile.h"

namespace clitest {
namespace cli_arguments_test {
namespace {

using devsim::DeviceSim;

BSTM Bytes(const std::string& text) {
    return BSTM(text.begin(), text.end());
}

// The run's arguments with {LINK} and {DIR} put in.
std::vector<std::string> Expand(const std::vector<std::string>& args, const Sim& sim,
                                const TempDir& dir) {
    std::vector<std::string> out;
    for (std::string a : args) {
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"{LINK}", sim.Link()},
              {"{DIR}", dir.Path("").substr(0, dir.Path("").size() - 1)}})
            if (auto at = a.find(key); at != std::string::npos) a.replace(at, key.size(), value);
        out.push_back(a);
    }
    return out;
}

TEST(CliArguments, StdioPathsAsGivenAndTheEndOfOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string input;  // standard input: a file of the folder, or nothing
        int status;
        std::string err;      // the one line on stderr; empty: nothing there
        std::string journal;  // what the processor received: a journey's fixture, or nothing
        std::vector<std::string> files;  // the folder afterwards, but in.prs and in.unt
        std::function<void(const OstrelResult&, Sim&, const TempDir&)> check;
    };
    const auto outIs = [](std::string text) {
        return [text](const OstrelResult& r, Sim&, const TempDir& dir) {
            std::string expected = text;
            if (auto at = expected.find("{DIR}"); at != std::string::npos)
                expected.replace(at, 5, dir.Path("").substr(0, dir.Path("").size() - 1));
            EXPECT_EQ(r.out, expected);
        };
    };
    const Case cases[] = {
        // Standard output: the file and nothing else.
        {{"{LINK}", "read", "-"},
         "",
         0,
         "",
         "connect",
         {},
         [](const OstrelResult& r, Sim&, const TempDir&) {
             EXPECT_TRUE(MatchesWindowFile("connect-saved.prs", Bytes(r.out)));
         }},
        {{"{LINK}", "backup", "-"},
         "",
         0,
         "",
         "upload",
         {},
         [](const OstrelResult& r, Sim&, const TempDir&) {
             EXPECT_TRUE(MatchesWindowDigest("upload-written.unt.sha256", Bytes(r.out)));
         }},
        {{"{LINK}", "--json", "read", "-"},
         "",
         2,
         "with --json, stdout holds the document",
         "",
         {},
         {}},
        // Standard input: read whole and checked before anything is sent.
        {{"{LINK}", "write", "-"},
         "in.prs",
         0,
         "",
         "open-prs",
         {},
         outIs("Sent standard input to the live settings\n")},
        {{"{LINK}", "restore", "-"},
         "in.unt",
         0,
         "",
         "download",
         {},
         outIs("Sent standard input to the processor; it restarts\n")},
        {{"{LINK}", "write", "-"},
         "short.prs",
         1,
         "Open File Error !!: standard input is no preset file",
         "",
         {"short.prs"},
         outIs("")},
        {{"{LINK}", "write", "-"}, "", 1, "standard input is no preset file", "", {}, outIs("")},
        {{"{LINK}", "restore", "-"},
         "in.prs",
         1,
         "Download File Error !!: standard input is no unit file",
         "",
         {},
         outIs("")},
        // The path as given: no extension added.
        {{"{LINK}", "read", "{DIR}/x.txt"},
         "",
         0,
         "",
         "connect",
         {"x.txt"},
         outIs("Saved the live settings to {DIR}/x.txt\n")},
        {{"{LINK}", "backup", "{DIR}/unit"},
         "",
         0,
         "",
         "upload",
         {"unit"},
         outIs("Saved the unit to {DIR}/unit\n")},
        {{"{LINK}", "backup", "{DIR}/folder"},
         "",
         1,
         "Save File Error !!: ",
         "",
         {"folder"},
         outIs("")},
        // "--" ends the options.
        {{"{LINK}", "read", "--", "{DIR}/-x.prs"}, "", 0, "", "connect", {"-x.prs"}, {}},
        {{"{LINK}", "--", "info"}, "", 0, "", "", {}, {}},
        {{"{LINK}", "store", "6", "--", "-x"},
         "",
         0,
         "",
         "",
         {},
         [](const OstrelResult& r, Sim& sim, const TempDir&) {
             EXPECT_EQ(r.out, "Stored U06 \"-x\"\n");
             const auto name = sim.Device([](DeviceSim& d) {
                 const auto& image = d.presets[5].image;
                 return std::string(image.begin() + unit::kPresetName,
                                    image.begin() + unit::kPresetName + 14);
             });
             EXPECT_EQ(name, "-x            ");
         }},
        {{"{LINK}", "recall", "--", "-1"},
         "",
         2,
         "recall takes a preset number 0..30, not '-1'",
         "",
         {},
         outIs("")},
        // The processor is reached over IPv4.
        {{"--net", "::1", "info"},
         "",
         2,
         "'::1' is an IPv6 address: the processor is reached over IPv4",
         "",
         {},
         outIs("")},
        {{"--net=[::1]:9761", "info"}, "", 2, "is an IPv6 address", "", {}, outIs("")},
        {{"--net", "fe80::1%lo", "info"}, "", 2, "is an IPv6 address", "", {}, outIs("")},
        {{"discover", "--to", "::1"}, "", 2, "--to '::1' is an IPv6 address", "", {}, outIs("")},
        {{"discover", "--to=[::1]:30303"}, "", 2, "is an IPv6 address", "", {}, outIs("")},
    };
    for (const Case& c : cases) {
        Sim sim(Medium::Net);
        TempDir dir;
        PutJourneyFiles(dir);
        const BSTM prs = ReadBytes(dir.Path("in.prs"));
        std::filesystem::create_directory(dir.Path("folder"));
        OstrelRun run;
        run.args = Expand(c.args, sim, dir);
        std::string shown;
        for (const std::string& a : run.args) shown += " " + a;
        SCOPED_TRACE("ostrel" + shown + (c.input.empty() ? "" : " < " + c.input));
        if (c.input == "short.prs") {
            ASSERT_TRUE(WriteBytes(dir.Path("short.prs"), BSTM(prs.begin(), prs.end() - 1)));
        }
        if (!c.input.empty()) {
            const BSTM bytes = ReadBytes(dir.Path(c.input));
            run.input = std::string(bytes.begin(), bytes.end());
        }
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, c.status) << r.Describe();
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << r.Describe();
        } else {
            EXPECT_TRUE(OneLineWith(r.err, c.err)) << r.Describe();
        }
        if (!c.journal.empty()) {
            EXPECT_TRUE(MatchesWindowJournal(c.journal, sim.Journal()));
        } else if (c.status != 0) {
            EXPECT_EQ(sim.Connections(), 0);
            EXPECT_TRUE(sim.Requests().empty());
        }
        std::vector<std::string> files;
        for (const auto& [name, bytes] : dir.Contents())
            if (name != "in.prs" && name != "in.unt" && name != "folder") files.push_back(name);
        std::vector<std::string> expected = c.files;
        std::erase(expected, "folder");
        EXPECT_EQ(files, expected);
        if (c.check) c.check(r, sim, dir);
    }
}

// A device or a FIFO named as the file is written in place: a rename would
// put a regular file where it was.
TEST(CliArguments, AFifoIsWrittenInPlace) {
    Sim sim(Medium::Net);
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BSTM received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    OstrelRun run;
    run.args = Args(sim, {"read", fifo});
    const OstrelResult r = RunOstrelBinary(run);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.Describe();
    EXPECT_TRUE(MatchesWindowFile("connect-saved.prs", received));
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(dir.Contents().size(), 1u);  // no temporary file beside it
}

}  // namespace
}  // namespace cli_arguments_test
}  // namespace clitest
