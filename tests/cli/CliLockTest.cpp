// A locked processor: the password comes from a file, the environment or a
// prompt without echo on the terminal, never from the arguments, and shows
// nowhere. A panel lock in force refuses what the window's locked menus and
// buttons refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "CliRig.h"
#include "LCmd.h"
#include "MiniJson.h"

namespace clitest {
namespace cli_lock_test {
namespace {

using devsim::DeviceSim;

// Four characters no output would hold by chance, typed in mixed case: the
// processor holds them as the window's password boxes make them, in upper
// case, and ostrel turns them so too.
const std::string kAdmin = "Zq7x";
const std::string kUser = "Uv3w";
constexpr std::array<std::uint8_t, 4> kAdminHeld = {'Z', 'Q', '7', 'X'};
constexpr std::array<std::uint8_t, 4> kUserHeld = {'U', 'V', '3', 'W'};

void MachineLock(DeviceSim& d) {
    journey::SetUpDevice(d);
    d.lockState = 0x01;
    d.lockMask = 0x01;
    d.adminPassword = kAdminHeld;
}

bool ShowsText(const OstrelResult& r, const std::string& text) {
    return r.out.find(text) != std::string::npos || r.err.find(text) != std::string::npos ||
           r.terminal.find(text) != std::string::npos;
}

// Neither as typed nor as sent.
bool Shows(const OstrelResult& r, const std::string& secret) {
    std::string upper = secret;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ShowsText(r, secret) || ShowsText(r, upper);
}

// The requests after the unit status: a password submitted, or not.
bool Submitted(Sim& sim) {
    return sim.Count(mcs::PassSubmit) > 0;
}

TEST(CliLock, ThePasswordComesFromAFileTheEnvironmentOrThePrompt) {
    struct Case {
        const char* source;
        std::function<void(OstrelRun&, TempDir&)> give;
    };
    const Case cases[] = {
        {"file",
         [](OstrelRun& run, TempDir& dir) {
             WriteText(dir.Path("password"), kAdmin + "\n");
             run.args.insert(run.args.begin(), {"--password-file", dir.Path("password")});
         }},
        {"environment",
         [](OstrelRun& run, TempDir&) {
             run.env = {{"OSTREL_PASSWORD", kAdmin}};
         }},
        {"prompt",
         [](OstrelRun& run, TempDir&) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = kAdmin + "\n";
         }},
    };
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.source) + (json ? " --json" : ""));
            Sim sim(Medium::Net, MachineLock);
            TempDir dir;
            OstrelRun run;
            run.args = {"recall", "5"};
            if (json) run.args.insert(run.args.begin(), "--json");
            c.give(run, dir);
            run.args.insert(run.args.begin(), sim.Link());
            const OstrelResult r = RunOstrelBinary(run);
            EXPECT_EQ(r.status, 0) << r.Describe();
            EXPECT_EQ(sim.Device([](DeviceSim& d) { return d.currentPreset; }), 5);
            EXPECT_FALSE(Shows(r, kAdmin)) << r.Describe();
            if (json) {
                EXPECT_TRUE(ParseJson(r.out)) << r.out;
            }
            if (run.stdinOnTerminal) {
                // The prompt showed on the terminal; what was typed did not echo.
                EXPECT_NE(r.terminal.find("Password: "), std::string::npos) << r.Describe();
            }
        }
    }
}

TEST(CliLock, AMissingOrWrongPasswordIsRefusedWithStatus1) {
    struct Case {
        const char* what;
        std::function<void(OstrelRun&)> give;
        std::string word;
        bool submitted;
    };
    const Case cases[] = {
        {"none", [](OstrelRun&) {}, "locked", false},
        // A password on a pipe is not a prompt's answer: it is not read.
        {"piped", [](OstrelRun& run) { run.input = kAdmin + "\n"; }, "locked", false},
        {"wrong",
         [](OstrelRun& run) {
             run.env = {{"OSTREL_PASSWORD", kUser}};
         },
         "Password Error!!", true},
        {"wrong at the prompt",
         [](OstrelRun& run) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = kUser + "\n";
         },
         "Password Error!!", true},
        // Its first four characters would unlock the processor.
        {"five characters",
         [](OstrelRun& run) {
             run.env = {{"OSTREL_PASSWORD", kAdmin + "5"}};
         },
         "longer than the processor's 4 characters", false},
        {"five characters at the prompt",
         [](OstrelRun& run) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = kAdmin + "5\n";
         },
         "longer than the processor's 4 characters", false},
        // No password box takes a control character.
        {"a control character",
         [](OstrelRun& run) {
             run.env = {{"OSTREL_PASSWORD", "Zq\tx"}};
         },
         "the password holds a control character", false},
        // Four characters of two bytes each: the processor keeps four bytes.
        {"four characters of eight bytes",
         [](OstrelRun& run) {
             run.env = {{"OSTREL_PASSWORD", "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87"},
                        {"LC_ALL", "zh_CN.UTF-8"}};
         },
         "more than the processor's 4 bytes in code page 936", false},
        // Ctrl+D: no password, not an empty one.
        {"Ctrl+D at the prompt",
         [](OstrelRun& run) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = std::string(1, '\x04');
         },
         "no password was given at the prompt", false},
        {"Ctrl+D after some characters",
         [](OstrelRun& run) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = "Zq\x04\x04";
         },
         "no password was given at the prompt", false},
        // An empty answer is no password, as Ctrl+D is: not four zero bytes.
        {"an empty line at the prompt",
         [](OstrelRun& run) {
             run.stdinOnTerminal = true;
             run.typeAtPrompt = std::string(1, '\n');
         },
         "no password was given at the prompt", false},
        {"an empty OSTREL_PASSWORD",
         [](OstrelRun& run) {
             run.env = {{"OSTREL_PASSWORD", ""}};
         },
         "give its password with --password-file FILE or in OSTREL_PASSWORD", false},
    };
    for (const Case& c : cases) {
        for (bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (json ? " --json" : ""));
            Sim sim(Medium::Net, MachineLock);
            TempDir dir;
            OstrelRun run;
            run.args = {sim.Link(), "read", dir.Path("x.prs")};
            if (json) run.args.insert(run.args.begin() + 1, "--json");
            c.give(run);
            const OstrelResult r = RunOstrelBinary(run);
            EXPECT_EQ(r.status, 1) << r.Describe();
            EXPECT_TRUE(OneLineWith(r.err, c.word)) << r.Describe();
            EXPECT_EQ(Submitted(sim), c.submitted);
            EXPECT_FALSE(Shows(r, kAdmin)) << r.Describe();
            EXPECT_FALSE(Shows(r, kUser)) << r.Describe();
            EXPECT_TRUE(dir.Contents().empty());
            if (json) {
                const auto doc = ParseJson(r.out);
                ASSERT_TRUE(doc) << r.Describe();
                EXPECT_TRUE(doc->IsBool("ok", false));
            } else {
                EXPECT_EQ(r.out, "");
            }
            // The link ended as the unlock window's Cancel ends it.
            ASSERT_FALSE(sim.Journal().empty());
            EXPECT_EQ(sim.Journal().back(), Request(mcs::EndConnection));
        }
    }
}

// A run that gets `signal` once its prompt shows.
OstrelResult SignalAtThePrompt(Sim& sim, int signal) {
    OstrelRun run;
    run.args = Args(sim, {"info"});
    run.stdinOnTerminal = true;
    run.interruptAtPrompt = true;
    run.interruptSignal = signal;
    return RunOstrelBinary(run);
}

TEST(CliLock, ASignalAtThePromptEndsTheRunWithTheTerminalsEchoBack) {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Sim sim(Medium::Net, MachineLock);
        const OstrelResult r = SignalAtThePrompt(sim, signal);
        ASSERT_TRUE(r.interrupted) << r.Describe();
        EXPECT_EQ(r.status, 128 + signal) << r.Describe();
        EXPECT_TRUE(r.echoAtEnd) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, "ostrel: interrupted")) << r.Describe();
        EXPECT_FALSE(Submitted(sim));
        // One end command (the link may resend it), the last request.
        const auto journal = sim.Journal();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), Request(mcs::EndConnection)), 1);
        EXPECT_EQ(journal.back(), Request(mcs::EndConnection));
    }
}

// Every other signal that ends the program at the prompt gives the terminal
// its echo back before it does what it does by default: SIGQUIT (Ctrl+\)
// still ends it with status 131 (and a core where cores are kept).
TEST(CliLock, EverySignalThatEndsTheProgramAtThePromptGivesTheEchoBack) {
    for (const int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGABRT, SIGSEGV, SIGRTMIN + 2}) {
        SCOPED_TRACE(signal);
        Sim sim(Medium::Net, MachineLock);
        const OstrelResult r = SignalAtThePrompt(sim, signal);
        ASSERT_TRUE(r.interrupted) << r.Describe();
        EXPECT_EQ(r.status, 128 + signal) << r.Describe();
        EXPECT_TRUE(r.echoAtEnd) << r.Describe();
        EXPECT_FALSE(Submitted(sim));
    }
}

// Bits of panel-lock flag byte 2.
constexpr std::uint8_t kStoreLocked = 0x01, kRecallLocked = 0x02;

TEST(CliLock, APanelLockInForceRefusesWhatTheWindowLocks) {
    struct Case {
        std::vector<std::string> args;  // {DIR}/ prefixes a file name
        std::uint8_t presetFlags;
        std::string password;
        int status;
    };
    const Case cases[] = {
        {{"read", "{DIR}/x.prs"}, 0, kUser, 1},
        {{"write", "{DIR}/in.prs"}, 0, kUser, 1},
        {{"backup", "{DIR}/x.unt"}, 0, kUser, 1},
        {{"restore", "{DIR}/in.unt"}, 0, kUser, 1},
        {{"store", "3", "Main"}, kStoreLocked, kUser, 1},
        {{"recall", "5"}, kRecallLocked, kUser, 1},
        {{"store", "3", "Main"}, kRecallLocked, kUser, 0},
        {{"recall", "5"}, kStoreLocked, kUser, 0},
        {{"info"}, kStoreLocked | kRecallLocked, kUser, 0},
        // The administrator's password lifts the panel lock.
        {{"read", "{DIR}/x.prs"}, kStoreLocked | kRecallLocked, kAdmin, 0},
        {{"recall", "5"}, kStoreLocked | kRecallLocked, kAdmin, 0},
    };
    for (const Case& c : cases) {
        Sim sim(Medium::Net, [&](DeviceSim& d) {
            journey::SetUpDevice(d);
            d.lockState = 0x03;
            d.lockMask = 0x03;
            d.adminPassword = kAdminHeld;
            d.userPassword = kUserHeld;
            d.panelFlags = {0, 0, c.presetFlags};
        });
        TempDir dir;
        PutJourneyFiles(dir);
        const auto before = dir.Contents();
        OstrelRun run;
        run.args = {sim.Link()};
        for (const std::string& a : c.args)
            run.args.push_back(a.rfind("{DIR}/", 0) == 0 ? dir.Path(a.substr(6)) : a);
        run.env = {{"OSTREL_PASSWORD", c.password}};
        SCOPED_TRACE(c.args[0] + " with flags " + std::to_string(c.presetFlags) +
                     (c.password == kAdmin ? " as administrator" : " as user"));
        const OstrelResult r = RunOstrelBinary(run);
        EXPECT_EQ(r.status, c.status) << r.Describe();
        if (c.status == 0) continue;
        EXPECT_TRUE(OneLineWith(r.err, "panel lock")) << r.Describe();
        EXPECT_EQ(dir.Contents(), before);
        // After the connect's read only the end command went out.
        const auto journal = sim.Journal();
        const auto readEnd =
            std::find(journal.rbegin(), journal.rend(), Request(mcs::NextChunk, 27));
        ASSERT_NE(readEnd, journal.rend());
        EXPECT_EQ(readEnd - journal.rbegin(), 1);
        EXPECT_EQ(journal.back(), Request(mcs::EndConnection));
    }
}

}  // namespace
}  // namespace cli_lock_test
}  // namespace clitest
