// What `ostrel` refuses before it sends anything: each bad input gets one
// clear line on stderr and its status, the processor sees no request and no
// file changes. Then what the processor or its link refuses (status 3).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"

namespace clitest {
namespace cli_bad_input_test {
namespace {

using devsim::DeviceSim;

// A loopback TCP port that nothing listens on (it was bound, then freed).
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

TEST(CliBadInput, OneLineItsStatusNothingSentNoFileChanged) {
    // {LINK} stands for the simulator's link, {DIR} for the scratch folder,
    // {CLOSED} for a loopback port nobody listens on.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string word;
    };
    const Case cases[] = {
        // The command line.
        {{"{LINK}", "frobnicate"}, 2, "unknown command 'frobnicate'"},
        // An unknown command is no command to help with, however it is followed.
        {{"nope", "--help"}, 2, "unknown command 'nope'"},
        {{"-h", "nope"}, 2, "unknown command 'nope'"},
        {{"nope", "--version"}, 2, "unknown command 'nope'"},
        {{"{LINK}"}, 2, "no command"},
        {{"{LINK}", "--frob", "info"}, 2, "unknown option '--frob'"},
        // A password is never taken from the arguments, nor repeated.
        {{"{LINK}", "--password=Zq7x", "info"}, 2, "unknown option '--password'"},
        {{"{LINK}", "--password", "Zq7x", "info"}, 2, "unknown option '--password'"},
        {{"{LINK}", "info", "extra"}, 2, "usage: ostrel LINK info"},
        {{"info"}, 2, "needs a link"},
        {{"{LINK}", "--serial=/dev/null", "info"}, 2, "one link"},
        // Every number by one rule: decimal digits only, within its range.
        {{"--net=127.0.0.1:0", "info"}, 2, "--net takes a port 1..65535, not '0'"},
        {{"--net=127.0.0.1:99999", "info"}, 2, "--net takes a port 1..65535, not '99999'"},
        {{"--net=127.0.0.1:+9761", "info"}, 2, "--net takes a port 1..65535, not '+9761'"},
        // Two colons in an IPv4 address: no IPv6 address, and told what it is.
        {{"--net", "127.0.0.1:9761:1", "info"},
         2,
         "--net takes HOST[:PORT], one host and at most one port, not '127.0.0.1:9761:1'"},
        {{"--net", "[127.0.0.1]:9761", "info"}, 2, "--net takes HOST[:PORT]"},
        {{"--net", "127.0.0.1", "--id", "0", "info"}, 2, "--id takes a device ID 1..254, not '0'"},
        {{"{LINK}", "--id=255", "info"}, 2, "--id takes a device ID 1..254, not '255'"},
        {{"{LINK}", "--id", "x", "info"}, 2, "--id takes a device ID 1..254, not 'x'"},
        {{"{LINK}", "--id", "+5", "info"}, 2, "--id takes a device ID 1..254, not '+5'"},
        {{"{LINK}", "--id", "99999999999", "info"}, 2, "not '99999999999'"},
        {{"{LINK}", "--id"}, 2, "needs a value"},
        {{"{LINK}", "discover"}, 2, "takes no link"},
        {{"{LINK}", "--to=127.0.0.1", "info"}, 2, "--to"},
        // Preset numbers and names.
        {{"{LINK}", "recall", "31"}, 2, "recall takes a preset number 0..30, not '31'"},
        {{"{LINK}", "recall", "-1"}, 2, "recall takes a preset number 0..30, not '-1'"},
        {{"{LINK}", "recall", "+5"}, 2, "recall takes a preset number 0..30, not '+5'"},
        {{"{LINK}", "recall", " 5"}, 2, "recall takes a preset number 0..30, not ' 5'"},
        {{"{LINK}", "recall", "5x"}, 2, "recall takes a preset number 0..30, not '5x'"},
        {{"{LINK}", "recall", ""}, 2, "recall takes a preset number 0..30, not ''"},
        {{"{LINK}", "store", "0", "Main"}, 2, "store takes a preset number 1..30, not '0'"},
        {{"{LINK}", "store", "31", "Main"}, 2, "store takes a preset number 1..30, not '31'"},
        {{"{LINK}", "store", "-3", "Main"}, 2, "store takes a preset number 1..30, not '-3'"},
        {{"{LINK}", "store", "3"}, 2, "usage"},
        {{"{LINK}", "store", "3", "Bühne\xe4\xb8\xad"}, 2, "\xe4\xb8\xad"},
        // Nothing that steers a terminal reaches the processor's names.
        {{"{LINK}", "store", "3", "Main\x1b[2J"}, 2, "the name holds a control character (\\x1b)"},
        {{"{LINK}", "store", "3", "\x01"}, 2, "control character (\\x01)"},
        {{"{LINK}", "store", "3", "two\nlines"}, 2, "control character (\\n)"},
        {{"{LINK}", "store", "3", "Main\x7f"}, 2, "control character (\\x7f)"},
        // Files.
        {{"{LINK}", "write", "{DIR}/missing.prs"},
         1,
         "Open File Error !!: cannot read {DIR}/missing.prs: No such file or directory"},
        {{"{LINK}", "write", "{DIR}/short.prs"}, 1, "Open File Error"},
        {{"{LINK}", "write", "{DIR}/in.unt"}, 1, "Open File Error"},
        {{"{LINK}", "write", "{DIR}/bad.prs"}, 1, "Open File Error"},
        // A file that is not there, or cannot be read, is told so, with the
        // system's reason; one that is read is checked for its kind.
        {{"{LINK}", "restore", "{DIR}/missing.unt"},
         1,
         "Download File Error !!: cannot read {DIR}/missing.unt: No such file or directory"},
        {{"{LINK}", "restore", "{DIR}/folder.unt"}, 1, "folder.unt: Is a directory"},
        {{"{LINK}", "restore", "{DIR}/no/such/folder/x.unt"}, 1, "No such file or directory"},
        {{"{LINK}", "restore", "{DIR}/in.prs"}, 1, "no unit file"},
        {{"{LINK}", "restore", "{DIR}/bad.unt"}, 1, "no unit file"},
        {{"{LINK}", "read", "{DIR}/no/such/folder/x.prs"}, 1, "Save File Error"},
        {{"{LINK}", "backup", "{DIR}/folder.unt"}, 1, "Save File Error"},
        {{"{LINK}", "--password-file", "{DIR}/no-password", "info"},
         1,
         "cannot read the password file {DIR}/no-password: No such file or directory"},
        // An empty password is none: nothing is sent.
        {{"{LINK}", "--password-file", "{DIR}/empty-password", "info"},
         1,
         "the password file {DIR}/empty-password holds no password on its first line"},
        // Links that lead nowhere.
        {{"--net=127.0.0.1:{CLOSED}", "info"}, 3, "cannot connect"},
        {{"--serial={DIR}/in.prs", "info"}, 3, "not a serial port"},
        {{"--serial=/dev/ostrel-no-such-port", "info"}, 3, "cannot open"},
    };
    for (const Case& c : cases) {
        Sim sim(Medium::Net);
        TempDir dir;
        PutJourneyFiles(dir);
        const BSTM prs = ReadBytes(dir.Path("in.prs"));
        BSTM bad = ReadBytes(dir.Path("in.unt"));
        ASSERT_TRUE(WriteBytes(dir.Path("short.prs"), BSTM(prs.begin(), prs.end() - 1)));
        bad[0] ^= 0xFF;  // no magic
        ASSERT_TRUE(WriteBytes(dir.Path("bad.unt"), bad));
        BSTM badPreset = prs;
        badPreset[0] ^= 0xFF;
        ASSERT_TRUE(WriteBytes(dir.Path("bad.prs"), badPreset));
        std::filesystem::create_directory(dir.Path("folder.unt"));
        ASSERT_TRUE(WriteText(dir.Path("empty-password"), "\nZq7x\n"));
        const auto before = dir.Contents();

        const std::string folder = dir.Path("").substr(0, dir.Path("").size() - 1);
        OstrelRun run;
        std::string shown;
        for (std::string a : c.args) {
            for (const auto& [key, value] :
                 {std::pair<std::string, std::string>{"{LINK}", sim.Link()},
                  {"{DIR}", folder},
                  {"{CLOSED}", std::to_string(ClosedPort())}})
                if (auto at = a.find(key); at != std::string::npos)
                    a.replace(at, key.size(), value);
            run.args.push_back(a);
            shown += " " + a;
        }
        SCOPED_TRACE("ostrel" + shown);
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, c.status) << r.Describe();
        std::string word = c.word;
        if (auto at = word.find("{DIR}"); at != std::string::npos) word.replace(at, 5, folder);
        EXPECT_TRUE(OneLineWith(r.err, word)) << r.Describe();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("Zq7x"), std::string::npos);
        EXPECT_EQ(sim.Connections(), 0);
        EXPECT_TRUE(sim.Requests().empty());
        EXPECT_EQ(dir.Contents(), before);
    }
}

// A refused name is quoted as the output shows a text: escaped, so that the
// message cannot steer the terminal either. C1 controls are control
// characters; a character the code page lacks is named, escaped where it
// would reorder or steer what the terminal shows.
TEST(CliBadInput, ARefusedNameIsQuotedEscaped) {
    struct Case {
        std::string name, word;
    };
    const Case cases[] = {
        {"Main\xc2\x9b"
         "2J",
         "the name holds a control character (\\u009b)"},
        {"Main\xc2\x85", "the name holds a control character (\\u0085)"},
        {"Main\xe2\x80\xae"
         "ecaf",
         "cannot keep: \"\\u202e\" (code page 1252)"},
        {"Main\xff", "the name holds a byte that is no UTF-8 (\\xff)"},
        {"Main\xc3", "the name holds a byte that is no UTF-8 (\\xc3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        for (bool json : {false, true}) {
            Sim sim(Medium::Net);
            OstrelRun run;
            run.args = Args(sim, {"store", "3", c.name});
            if (json) run.args.insert(run.args.begin(), "--json");
            const OstrelResult r = RunOstrelBinary(run);
            EXPECT_EQ(r.status, 2) << r.Describe();
            EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
            // Nothing but printable ASCII and the line's end.
            for (const char ch : r.err.substr(0, r.err.size() - 1))
                EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "a raw byte " << int(ch);
            EXPECT_TRUE(sim.Requests().empty());
            if (json) {
                EXPECT_NE(r.out.find("\"ok\":false"), std::string::npos) << r.out;
            }
        }
    }
}

// What the processor's answers refuse: the window's message, status 3, and
// the link ended by the end command where the window sends it.
TEST(CliRefusals, NoProcessorAWrongTypeOrVersionEndWithStatus3) {
    struct Case {
        const char* what;
        std::function<void(DeviceSim&)> setUp;
        std::vector<std::string> options;
        std::string word;
        bool endCommand;  // the device got the end command 0x11 last
    };
    const Case cases[] = {
        {"silent device",
         [](DeviceSim& d) { d.SetFault(devsim::Fault::Silent); },
         {},
         "no processor answered as device ID 1",
         false},
        {"another device ID", {}, {"--id", "7"}, "no processor answered as device ID 7", false},
        {"another type",
         [](DeviceSim& d) { d.identity = "Acme V010 DSP 4x8"; },
         {},
         "Unit's Type Error !!",
         true},
        {"another version",
         [](DeviceSim& d) { d.identity = "Ostrel V020 DSP 4x8"; },
         {},
         "Unit's Version Error !!",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Medium medium : {Medium::Net, Medium::Pty}) {
            Sim sim(medium, [&](DeviceSim& d) {
                journey::SetUpDevice(d);
                if (c.setUp) c.setUp(d);
            });
            TempDir dir;
            OstrelRun run;
            run.args = {sim.Link()};
            run.args.insert(run.args.end(), c.options.begin(), c.options.end());
            run.args.insert(run.args.end(), {"read", dir.Path("x.prs")});
            const OstrelResult r = RunOstrelBinary(run);
            EXPECT_EQ(r.status, 3) << r.Describe();
            EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
            EXPECT_TRUE(dir.Contents().empty());
            const auto journal = sim.Journal();
            if (c.endCommand) {
                ASSERT_FALSE(journal.empty());
                EXPECT_EQ(journal.back(), Request(mcs::EndConnection));
            }
        }
    }
}

TEST(CliRefusals, ABackupOfAUnitWithNoStoredPresetIsRefused) {
    Sim sim(Medium::Net, [](DeviceSim&) {});  // the factory preset only
    TempDir dir;
    OstrelRun run;
    run.args = Args(sim, {"backup", dir.Path("empty.unt")});
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 1) << r.Describe();
    EXPECT_TRUE(OneLineWith(r.err, "No Saving Preset Exist !!")) << r.Describe();
    EXPECT_TRUE(dir.Contents().empty());
    ASSERT_FALSE(sim.Journal().empty());
    EXPECT_EQ(sim.Journal().back(), Request(mcs::EndConnection));
}

TEST(CliRefusals, AHostThatDoesNotAnswerIsToldAtTheLinksTimeOut) {
    // A listener whose backlog is full: the system drops further connection
    // requests without a word, as a host that is off does.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(waiting.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    OstrelRun run;
    run.args = {"--net=127.0.0.1:" + std::to_string(ntohs(a.sin_port)), "info"};
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 3) << r.Describe();
    EXPECT_TRUE(OneLineWith(r.err, "no answer from 127.0.0.1")) << r.Describe();
    EXPECT_TRUE(OneLineWith(r.err, "within 4000 ms")) << r.Describe();
    for (int fd : waiting) ::close(fd);
    ::close(listener);
}

TEST(CliRefusals, ASecondOstrelOnTheSameSerialPortIsRefused) {
    // The first one holds the port while the device holds its answer to the
    // recall, until the second ostrel has come and gone. A recall waits 50 s
    // for its answer before it asks again, so however slow the second is to
    // start on a loaded machine, the first is still waiting, port in hand.
    // The device takes requests only once the first has the port open and
    // locked: the recall reaching it is the fact the second needs.
    std::atomic<bool> held{false};
    std::atomic<bool> secondDone{false};
    std::atomic<int> connectsBefore{0};  // the first's, resends on a loaded machine included
    Sim sim(Medium::Pty, [&](DeviceSim& d) {
        journey::SetUpDevice(d);
        d.beforeRequest = [&](DeviceSim& device, const BSTM& frame) {
            if (frame.size() <= kFrameCodeAt || frame[kFrameCodeAt] != mcs::RecallPreset || held)
                return;
            connectsBefore = static_cast<int>(
                std::count_if(device.requests.begin(), device.requests.end(), [](const BSTM& f) {
                    return f.size() > kFrameCodeAt && f[kFrameCodeAt] == mcs::Connect;
                }));
            held = true;
            // Bounded only so that a broken test cannot hang the suite.
            const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
            while (!secondDone && std::chrono::steady_clock::now() < hangGuard)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    });
    OstrelResult first;
    std::atomic<bool> firstEnded{false};
    std::thread holder([&] {
        OstrelRun run;
        run.args = Args(sim, {"recall", "5"});
        run.limit = std::chrono::minutes(4);
        first = RunOstrelBinary(run);
        firstEnded = true;
    });
    while (!held && !firstEnded) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    OstrelResult r;
    if (held) {
        OstrelRun second;
        second.args = Args(sim, {"info"});
        r = RunOstrelBinary(second);
    }
    secondDone = true;
    holder.join();
    ASSERT_TRUE(held) << "the first never sent its recall: " << first.Describe();
    EXPECT_EQ(r.status, 3) << r.Describe();
    EXPECT_TRUE(OneLineWith(r.err, "in use")) << r.Describe();
    EXPECT_EQ(first.status, 0) << first.Describe();
    // The second sent nothing: the first sends no connect after its recall.
    EXPECT_GT(connectsBefore, 0);
    EXPECT_EQ(sim.Count(mcs::Connect), connectsBefore);
}

}  // namespace
}  // namespace cli_bad_input_test
}  // namespace clitest
