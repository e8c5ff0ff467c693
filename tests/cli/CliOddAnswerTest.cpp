// A processor whose frames are all well formed, with the right device ID and
// size, but which answers one request oddly, as a flaky firmware, a noisy
// line or a second path to the PC would: twice; late, after the PC's resend;
// or with another well-formed frame before or after the answer (a level
// answer, a unit status, an acknowledgement, a frame of a code no request
// has). Every command, for every request code it sends: the run ends with
// the same files and the same processor as a good run, or with a failure
// status and its message and nothing half written; never status 0 with other
// bytes; and it sends no more than a good run's requests plus the retries.
//
// A processor that loses one answer, or refuses one request (0x02). One lost
// answer - at the first, a middle and the last request of each code a
// command sends - costs that request one time-out and one resend: the run
// ends with a good run's bytes, and every later request goes at its pace
// (the processor gets each of them once). A refusal of any request of a
// command's own work ends the command with status 1 and the refused request
// named, without a resend.
//
// The cases of a command run side by side, each against a processor of its
// own that answers at once, with the link's time-outs scaled down
// (ScaleTimeOuts) but for one case of each kind in a Release build: a late
// answer and a refusal of `recall`, a lost answer of `set`.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"
#include "LReplies.h"
#include "StatusProbes.h"
#include "SweepRows.h"

namespace clitest {
namespace cli_odd_answer_test {
namespace {

using devsim::DeviceSim;
using devsim::OddAnswer;
using devsim::Twist;
using namespace std::chrono_literals;

struct Command {
    const char* name;
    std::vector<std::string> rest;  // after the link; "@/" is the scratch folder
    // The connect's read is tried by `info` and `read`; the other commands
    // try the codes of their own work, at their first request after it.
    bool wholeRun;
    bool parametersOnly = false;  // its connect reads the parameters alone
    // Its first case (of the late answers, the lost ones, the refusals)
    // waits out the link's real time-outs (OneCaseKeepsRealTimeOuts).
    bool realCase = false;
};
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}
std::string CommandName(const testing::TestParamInfo<Command>& info) {
    return info.param.name;
}

const Command kCommands[] = {
    {"info", {"info"}, true},
    {"read", {"read", "@/out.prs"}, true},
    {"write", {"write", "@/in.prs"}, false},
    {"backup", {"backup", "@/out.unt"}, false},
    {"restore", {"restore", "@/in.unt"}, false},
    {"recall", {"recall", "5"}, false, false, true},
    {"store", {"store", "7", "Odd Answers"}, false},
};

// The frames a processor may send besides an answer, all well formed.
struct Extra {
    const char* name;
    std::uint8_t code;
    BSTM payload;
};
const Extra kExtras[] = {
    {"a level answer", mcs::ReadLevels, BSTM(42, 0x11)},
    {"a unit status", mcs::ReadUnitStatus, BSTM(10, 0)},
    {"an acknowledgement", mcs::Ack, {}},
    {"a frame of no request's code", 0x77, {1, 2, 3}},
};

struct Case {
    OddAnswer odd;
    std::string what;
    // An acknowledgement after every answer to a request that is answered
    // by one cannot be told from the next request's own: the PC runs ahead
    // of the processor (which still gets every request, in order), and at
    // the next request that asks for data the acknowledgements still on
    // their way do not fit it. Such a run may fail, never with other bytes.
    bool mayFail = false;
    TimeOuts timeOuts = TimeOuts::Scaled;
};

using Outcome = RunOutcome;

Outcome RunAgainst(const Command& command, const OddAnswer& odd,
                   TimeOuts timeOuts = TimeOuts::Scaled) {
    return RunAgainstOddDevice(Medium::Net, command.rest, odd, timeOuts);
}

std::string Hex(std::uint8_t code) {
    std::ostringstream s;
    s << "0x" << std::hex << int(code);
    return s.str();
}

// The cases of a command: for each request code of the part it tries, the
// occurrence to twist (the first, or the first after the connect's read),
// and every way of answering it oddly. Under a sanitizer, one code of each
// path of an odd answer, past the part the run shares with `other` (another
// command's run that tries the same read; none: empty) (SweepRows.h).
std::vector<Case> CasesOf(const Command& command, const std::vector<BSTM>& good,
                          std::size_t readLength, const std::vector<BSTM>& other = {}) {
    std::map<std::uint8_t, int> seen;   // occurrences so far
    std::map<std::uint8_t, int> first;  // the occurrence tried
    for (std::size_t i = 0; i < good.size(); ++i) {
        const std::uint8_t code = good[i].size() > 5 ? good[i][5] : 0;
        const int n = ++seen[code];
        if (code == mcs::KeepAlive || first.count(code)) continue;
        if (command.wholeRun || i >= readLength) first[code] = n;
    }
    if (!other.empty()) testsupport::KeepCodesPastTheSharedStart(first, good, other);
    testsupport::KeepOneCodeOfEachPath(first, good);
    std::vector<Case> cases;
    for (const auto& [code, n] : first) {
        const std::string at = Hex(code) + " #" + std::to_string(n);
        auto add = [&](Twist twist, int occurrence, const Extra* extra, const std::string& what) {
            OddAnswer odd;
            odd.request = code;
            odd.occurrence = occurrence;
            odd.twist = twist;
            if (extra) {
                odd.extraCode = extra->code;
                odd.extraPayload = extra->payload;
            }
            const bool mayFail =
                twist == Twist::ExtraAfter && occurrence == 0 && extra && extra->code == mcs::Ack;
            cases.push_back({odd, what, mayFail, TimeOuts::Scaled});
        };
        add(Twist::Twice, n, nullptr, at + " answered twice");
        add(Twist::Late, n, nullptr, at + " answered late, after the resend");
        bool otherKept = false;
        for (const Extra& e : kExtras) {
            if (testsupport::FrameBeforeTheAnswerIsWorthARow(code, e.code, otherKept)) {
                otherKept = otherKept || mcs::AnswerCode(code) != e.code;
                add(Twist::ExtraBefore, n, &e, at + " answered after " + e.name);
            }
            add(Twist::ExtraAfter, 0, &e, "every " + Hex(code) + " answered, then " + e.name);
        }
    }
    return cases;
}

// Runs every case side by side: the late ones first, since each waits out a
// time-out of the link, and the quick ones meanwhile.
std::vector<Outcome> RunAll(const Command& command, std::vector<Case>& cases) {
    std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
        return a.odd.twist == Twist::Late && b.odd.twist != Twist::Late;
    });
    std::vector<Outcome> outcomes(cases.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> runners;
    for (std::size_t k = 0; k < std::min(SideBySideRuns(), cases.size()); ++k)
        runners.emplace_back([&] {
            for (std::size_t i = next++; i < cases.size(); i = next++)
                outcomes[i] = RunAgainst(command, cases[i].odd, cases[i].timeOuts);
        });
    for (std::thread& t : runners) t.join();
    return outcomes;
}

// Runs the cases side by side (RunAll) and checks each outcome under a trace
// that names its case: the processor did answer oddly, and `check` holds.
// Where the command has a case with the link's real time-outs, it is the
// first case of the twist `realTwist`.
void RunAndCheck(const Command& command, std::vector<Case>& cases, Twist realTwist,
                 const std::function<void(const Case&, const Outcome&)>& check) {
    if (command.realCase && OneCaseKeepsRealTimeOuts()) {
        const auto real = std::find_if(cases.begin(), cases.end(), [&](const Case& c) {
            return c.odd.twist == realTwist && c.timeOuts == TimeOuts::Scaled;
        });
        if (real != cases.end()) real->timeOuts = TimeOuts::Real;
    }
    const std::vector<Outcome> outcomes = RunAll(command, cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.what + Describe(c.timeOuts) + ": " + o.result.Describe());
        EXPECT_GT(o.oddAnswers, 0);  // the processor did answer oddly
        check(c, o);
    }
}

class CliOddAnswer : public testing::TestWithParam<Command> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliOddAnswer, testing::ValuesIn(kCommands), CommandName);

TEST_P(CliOddAnswer, SameFilesAndProcessorOrAFailureAndNoMoreThanTheRetries) {
    const Command& command = GetParam();
    const Outcome good = RunAgainst(command, {});
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    // The connect's own read: what `read` sends before its end command.
    const Outcome read = RunAgainst(kCommands[1], {});
    ASSERT_EQ(read.result.status, 0) << read.result.Describe();
    const std::size_t readLength = read.requests.size() - 1;
    const auto needed = RequestsByCode(good.requests);

    // Under a sanitizer, what `read` tries at the requests `info` sends
    // alike is left to `info`'s row.
    std::vector<BSTM> infoRun;
    if (!testsupport::EverySweepRow() && command.wholeRun &&
        std::string(command.name) != kCommands[0].name)
        infoRun = RunAgainst(kCommands[0], {}).requests;
    std::vector<Case> cases = CasesOf(command, good.requests, readLength, infoRun);
    if (cases.empty() && !infoRun.empty())
        GTEST_SKIP() << "under a sanitizer: the same requests as info's, tried there";
    ASSERT_FALSE(cases.empty());
    std::string failed;
    RunAndCheck(command, cases, Twist::Late, [&](const Case& c, const Outcome& o) {
        constexpr int kRetries = 3;
        const auto sent = RequestsByCode(o.requests);
        EXPECT_LE(Total(sent), Total(needed) + kRetries + 1 + o.lateCopies);
        for (const auto& [code, n] : sent) {
            const auto it = needed.find(code);
            EXPECT_LE(n, (it == needed.end() ? 0 : it->second) + kRetries + 1 + o.lateCopies)
                << Hex(code);
        }
        if (o.result.status == 0) {
            EXPECT_EQ(o.files, good.files);
            EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
            return;
        }
        if (!c.mayFail) failed += c.what + ": " + o.result.Describe() + "\n";
        EXPECT_TRUE(o.result.status == 1 || o.result.status == 3);
        EXPECT_TRUE(OneLineWith(o.result.err, "ostrel:"));
        EXPECT_TRUE(o.files.empty());  // nothing half written is left
    });
    // A second answer, a late one, or a stray frame beside an answer costs
    // a processor that answers every request nothing.
    EXPECT_EQ(failed, "");
}

// A frame that fits a chunk asked for, with other bytes, before the real
// answer: the two answers of one chunk differ, and `read` ends with the
// bad-reply failure, never with status 0 and bytes the processor did not mean.
TEST(CliConflictingAnswers, TwoDifferentAnswersOfOneChunkEndTheReadAsABadReply) {
    OddAnswer odd;
    odd.request = mcs::NextChunk;
    odd.occurrence = 5;  // chunk 4 of the connect's read
    odd.twist = Twist::ExtraBefore;
    odd.extraCode = mcs::DumpChunk;
    odd.extraPayload = BSTM(51, 0x5A);
    odd.extraPayload[0] = 4;
    const Outcome o = RunAgainst(kCommands[1], odd);
    SCOPED_TRACE(o.result.Describe());
    EXPECT_EQ(o.oddAnswers, 1);
    EXPECT_EQ(o.result.status, 3);
    EXPECT_TRUE(OneLineWith(o.result.err, "do not fit"));
    EXPECT_TRUE(o.files.empty());
}

// ---- Lost answers and refusals ----

const Command kLostCommands[] = {
    {"read", {"read", "@/out.prs"}, true},
    {"write", {"write", "@/in.prs"}, false},
    {"backup", {"backup", "@/out.unt"}, false},
    {"restore", {"restore", "@/in.unt"}, false},
    {"set",
     {"set", "in.A.gain=-3", "in.B.gain=-4", "in.C.gain=-5", "in.D.gain=-6"},
     false,
     true,
     true},
};

const Command kRefusedCommands[] = {
    {"restore", {"restore", "@/in.unt"}, false},
    {"recall", {"recall", "5"}, false, false, true},
    {"store", {"store", "7", "Refused"}, false},
    {"set", {"set", "in.A.gain=-3", "in.B.gain=-4", "in.C.gain=-5", "in.D.gain=-6"}, false, true},
    {"write", {"write", "@/in.prs"}, false},
};

// Commands that only read: their runs are the connects' reads.
const Command kReadEverything{"read", {"read", "@/out.prs"}, true};
const Command kReadParameters{"get", {"get", "in.A.gain"}, true};

// The codes a command's own work sends (after the connect's read, unless
// the whole run counts), each with the occurrences of its first and last
// request there: the keep-alive comes with time and the end command ends
// every run.
std::map<std::uint8_t, std::pair<int, int>> CodesOfTheWork(const Command& command,
                                                           const std::vector<BSTM>& good,
                                                           std::size_t readLength) {
    std::map<std::uint8_t, int> seen, work;
    for (std::size_t i = 0; i < good.size(); ++i) {
        const std::uint8_t code = good[i].size() > kFrameCodeAt ? good[i][kFrameCodeAt] : 0;
        const int n = ++seen[code];
        if (code == mcs::KeepAlive || code == mcs::EndConnection) continue;
        if (command.wholeRun || i >= readLength) work[code] = n;  // the last one
    }
    // Counted from the start of the work: the first occurrence in it.
    std::map<std::uint8_t, int> first;
    seen.clear();
    for (std::size_t i = 0; i < good.size(); ++i) {
        const std::uint8_t code = good[i].size() > kFrameCodeAt ? good[i][kFrameCodeAt] : 0;
        const int n = ++seen[code];
        if (work.count(code) && !first.count(code) && (command.wholeRun || i >= readLength))
            first[code] = n;
    }
    std::map<std::uint8_t, std::pair<int, int>> out;
    for (const auto& [code, last] : work) out[code] = {first[code], last};
    return out;
}

// The requests of the command's connect and read: where its own work begins
// (with long time-outs: a loaded machine adds no copy).
std::size_t ReadLength(const Command& command) {
    const Outcome read =
        RunAgainst(command.parametersOnly ? kReadParameters : kReadEverything, {}, TimeOuts::Long);
    EXPECT_EQ(read.result.status, 0) << read.result.Describe();
    return read.requests.size() - 1;  // all but its end command
}

class CliLostAnswer : public testing::TestWithParam<Command> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliLostAnswer, testing::ValuesIn(kLostCommands), CommandName);

TEST_P(CliLostAnswer, OneLostAnswerCostsOneResendAndTheRunHasAGoodRunsBytes) {
    const Command& command = GetParam();
    // The good run with long time-outs, waited whole: a loaded machine's
    // silence of a scaled one adds no copy to what every run must send.
    const Outcome good = RunAgainst(command, {}, TimeOuts::Long);
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    const auto needed = RequestsByCode(good.requests);
    auto codes = CodesOfTheWork(command, good.requests, ReadLength(command));
    ASSERT_FALSE(codes.empty());
    {
        // Under a sanitizer, one code of each path of a lost answer, by its
        // first occurrence in the work (SweepRows.h).
        std::map<std::uint8_t, int> firsts;
        // (Nothing waits for the answer to the restart that ends a restore.)
        for (const auto& [code, span] : codes)
            if (code != mcs::McuReset) firsts[code] = span.first;
        testsupport::KeepOneCodeOfEachPath(firsts, good.requests);
        std::erase_if(codes, [&](const auto& kv) { return !firsts.count(kv.first); });
    }

    // The last request before the end command is the end's: nothing waits
    // for its answer but the end, which writes nothing twice; nor for the
    // restart that ends a restore.
    std::uint8_t lastCode = 0;
    for (const BSTM& r : good.requests) {
        const std::uint8_t code = r.size() > kFrameCodeAt ? r[kFrameCodeAt] : 0;
        if (code == mcs::EndConnection) break;
        if (code != mcs::KeepAlive) lastCode = code;
    }
    const int lastOccurrence = RequestsByCode(good.requests)[lastCode];
    std::vector<Case> cases;
    for (const auto& [code, span] : codes) {
        if (code == mcs::McuReset) continue;
        const auto [first, last] = span;
        std::vector<int> occurrences{first, first + (last - first) / 2, last};
        occurrences.erase(std::unique(occurrences.begin(), occurrences.end()), occurrences.end());
        for (int n : occurrences) {
            if (code == lastCode && n == lastOccurrence) continue;
            OddAnswer odd;
            odd.request = code;
            odd.occurrence = n;
            odd.twist = Twist::Lost;
            cases.push_back(
                {odd, "the answer to " + Hex(code) + " #" + std::to_string(n) + " lost"});
        }
    }
    // The other ways of losing an answer, where it is the first of the work.
    for (Twist twist : {Twist::LengthZero, Twist::TooLong}) {
        Case c = cases.front();
        c.odd.twist = twist;
        c.what += twist == Twist::LengthZero ? " (a frame of length zero in its place)"
                                             : " (a start too long in its place)";
        cases.push_back(c);
    }
    RunAndCheck(command, cases, Twist::Lost, [&](const Case& c, const Outcome& o) {
        ASSERT_EQ(o.result.status, 0);
        EXPECT_EQ(o.files, good.files);
        EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
        // The request whose answer was lost went again (a too long start:
        // at once); the requests after it went at their pace, not each
        // after a time-out of its own. One resend more is left to a loaded
        // machine's silence of a whole (scaled) time-out, and the copies the
        // device read together with their originals, late (lateCopies). The
        // answer of such a late copy of the request before, come after the
        // lost one's request went out, is taken as its answer (the device
        // had it, in order): then nothing needs to go again.
        const auto sent = RequestsByCode(o.requests);
        EXPECT_GE(sent.at(c.odd.request) + o.lateCopies, needed.at(c.odd.request) + 1)
            << Hex(c.odd.request) << ", late copies " << o.lateCopies;
        EXPECT_LE(Total(sent), Total(needed) + 2 + o.lateCopies);
        for (const auto& [code, n] : needed) {
            const auto it = sent.find(code);
            EXPECT_GE(it == sent.end() ? 0 : it->second, n) << Hex(code);
        }
    });
}

// Where the n-th request of the code (from 1) is; past the end: none.
std::size_t NthOf(const std::vector<BSTM>& requests, std::uint8_t code, int n) {
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].size() > kFrameCodeAt && requests[i][kFrameCodeAt] == code && --n == 0)
            return i;
    return requests.size();
}

class CliRefusal : public testing::TestWithParam<Command> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliRefusal, testing::ValuesIn(kRefusedCommands), CommandName);

TEST_P(CliRefusal, ARefusalEndsTheCommandWithStatusOneAndTheRequestNamed) {
    const Command& command = GetParam();
    const Outcome good = RunAgainst(command, {});
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    const auto codes = CodesOfTheWork(command, good.requests, ReadLength(command));
    ASSERT_FALSE(codes.empty());

    std::vector<Case> cases;
    for (const auto& [code, span] : codes) {
        OddAnswer odd;
        odd.request = code;
        odd.occurrence = span.first;  // the first of the work
        odd.twist = Twist::Refused;
        Case c{odd, Hex(code) + " #" + std::to_string(odd.occurrence) + " refused"};
        // Long time-outs, in every case: a refusal waits for none of them,
        // and a real one (a second in the connect's read over the network)
        // would let a loaded machine's hold of the simulator (it runs in
        // this process) pass for a silence; the resent request's second
        // answer would then be taken for the next one's, as the link pairs
        // answers, and the refusal named on the next.
        c.timeOuts = TimeOuts::Long;
        cases.push_back(c);
    }
    RunAndCheck(command, cases, Twist::Refused, [&](const Case& c, const Outcome& o) {
        EXPECT_EQ(o.result.status, 1);
        const char* name = mcs::RequestName(c.odd.request);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(OneLineWith(o.result.err, std::string("refused ") + name));
        EXPECT_TRUE(o.files.empty());
        // The refused request went once: a refusal is an answer, never a
        // reason to ask again; and nothing past the good run's requests.
        const std::size_t at = NthOf(o.requests, c.odd.request, c.odd.occurrence);
        ASSERT_LT(at, o.requests.size());
        if (at + 1 < o.requests.size()) {
            EXPECT_TRUE(o.requests[at + 1] != o.requests[at] ||
                        good.requests[at + 1] == good.requests[at])
                << "asked again after a refusal";
        }
        EXPECT_LE(Total(RequestsByCode(o.requests)), Total(RequestsByCode(good.requests)));
    });
}

// A refusal as the command ends: of the end command, which every command
// sends last, or of `backup`'s closing select (0x24 with 31), sent once the
// file is written. The work is whole: the run ends with status 0, its file,
// and the warning "Command Error !!" with the refused request named, as the
// one line on standard error.
TEST(CliRefusalAtTheEnd, IsToldAsAWarningAndTheWholeWorkKeepsItsStatus) {
    struct Row {
        Command command;
        std::uint8_t code;
        const char* name;
    };
    const Row rows[] = {
        {kCommands[0], mcs::EndConnection, "end connection (0x11)"},
        {kCommands[1], mcs::EndConnection, "end connection (0x11)"},
        {kCommands[3], mcs::ReadDump, "read parameter dump (0x24)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command.name);
        const Outcome good = RunAgainst(row.command, {}, TimeOuts::Long);
        ASSERT_EQ(good.result.status, 0) << good.result.Describe();
        OddAnswer odd;
        odd.request = row.code;
        odd.occurrence = RequestsByCode(good.requests).at(row.code);  // the last
        odd.twist = Twist::Refused;
        const Outcome o = RunAgainst(row.command, odd, TimeOuts::Long);
        SCOPED_TRACE(o.result.Describe());
        EXPECT_EQ(o.oddAnswers, 1);
        EXPECT_EQ(o.result.status, 0);
        EXPECT_EQ(o.files, good.files);
        EXPECT_TRUE(OneLineWith(o.result.err, std::string("Command Error !!")));
        EXPECT_TRUE(OneLineWith(o.result.err, std::string("refused ") + row.name));
    }
}

// ---- A noisy line ----

// Answers lost, damaged on the line or cut short all over a command's run,
// as a noisy line has them: every 20th answer of the run (its connect's read
// included) lost, or with one bit changed and the check byte as the
// processor sent it, or of length zero; or the middle answer of a transfer's
// own kind cut short on every try but the last the link makes. Each run ends
// with a good run's files and processor; the processor was asked for every
// request of a good run, in its order, and each twisted answer's request
// again (a damaged one at once); and it took about a good run's time: each
// twisted answer costs its pace, not a time-out. With the real time-outs
// (5 s to 50 s), the bound is a quarter of a step's a twisted answer (the
// tight goal is bench/cli/bench_noisy's), and one whole
// time-out for the few kinds a run asks once (a loss there waits as before).
struct Noise {
    const char* what;
    Twist twist;
    int every = 0;
    std::uint8_t code = 0;  // with `every` 0: its middle request, on every try but the last
};
struct NoisyRow {
    Command command;
    std::vector<Noise> noises;
};
void PrintTo(const NoisyRow& r, std::ostream* os) {
    *os << r.command.name;
}

const NoisyRow kNoisyRows[] = {
    {kReadEverything,
     {{"every 20th answer lost", Twist::Lost, 20},
      {"every 20th answer damaged", Twist::Damaged, 20},
      {"every 20th answer of length zero", Twist::LengthZero, 20},
      {"a chunk cut short", Twist::Short, 0, mcs::NextChunk}}},
    {{"write", {"write", "@/in.prs"}, false},
     {{"every 20th answer lost", Twist::Lost, 20},
      {"every 20th answer damaged", Twist::Damaged, 20}}},
    {{"backup", {"backup", "@/out.unt"}, false},
     {{"every 20th answer lost", Twist::Lost, 20},
      {"every 20th answer damaged", Twist::Damaged, 20},
      {"a stored chunk cut short", Twist::Short, 0, mcs::ReadPresetChunk}}},
    {{"restore", {"restore", "@/in.unt"}, false},
     {{"every 20th answer lost", Twist::Lost, 20},
      {"every 20th answer damaged", Twist::Damaged, 20},
      {"a chunk's acknowledgement cut short", Twist::Short, 0, mcs::Download}}},
};

class CliNoisyLine : public testing::TestWithParam<NoisyRow> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliNoisyLine, testing::ValuesIn(kNoisyRows),
                         [](const testing::TestParamInfo<NoisyRow>& info) {
                             return info.param.command.name;
                         });

TEST_P(CliNoisyLine, EachTwistedAnswerCostsItsPaceAndTheRunAGoodRunsBytes) {
    const NoisyRow& row = GetParam();
    const Outcome good = RunAgainst(row.command, {}, TimeOuts::Real);
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    const auto needed = RequestsByCode(good.requests);
    std::vector<Case> cases;
    for (const Noise& n : row.noises) {
        OddAnswer odd;
        odd.twist = n.twist;
        odd.every = n.every;
        if (n.every == 0) {
            ASSERT_GT(needed.count(n.code), 0u) << n.what;
            odd.request = n.code;
            odd.occurrence = (needed.at(n.code) + 1) / 2;
            odd.tries = 3;  // the link's retries: the fourth copy is answered
        }
        cases.push_back({odd, n.what, false, TimeOuts::Real});
    }
    // A quarter of a transfer step's time-out a twisted answer: a loaded
    // machine's late turns stay below it, a whole time-out each far above.
    constexpr auto kShareOfATimeOut = std::chrono::milliseconds(2500);
    constexpr auto kWholeTimeOut = std::chrono::seconds(10);  // a transfer step's
    constexpr auto kSlack = std::chrono::seconds(2);
    RunAndCheck(row.command, cases, Twist::Lost, [&](const Case&, const Outcome& o) {
        ASSERT_EQ(o.result.status, 0);
        EXPECT_EQ(o.files, good.files);
        EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
        // Every request of a good run in its order, and nothing else; each
        // twisted answer's request written again (a loaded machine may add
        // a copy of its own anywhere: one the device read late, together
        // with its original, lateCopies).
        EXPECT_EQ(AskedOnce(o.requests), AskedOnce(good.requests));
        const int copies = Copies(o.requests), goodCopies = Copies(good.requests);
        // The end command's and the restart's go once; a status probe's
        // twisted answer may cost none (the job's own came, late).
        EXPECT_GE(copies, o.oddAnswers - testsupport::StatusRequests(o.oddRequests) - 2);
        EXPECT_LE(copies, goodCopies + 2 * o.oddAnswers + o.lateCopies);
        // A kind's first request waits its whole time-out, as before any
        // answer of it told its pace: a loss there costs that.
        const int firstOfKind = FirstsOfTheirKind(o);
        EXPECT_LT(o.took, good.took + o.oddAnswers * kShareOfATimeOut +
                              firstOfKind * kWholeTimeOut + kSlack)
            << "a twisted answer cost a time-out; " << firstOfKind << " of a kind's first";
    });
}

}  // namespace
}  // namespace cli_odd_answer_test
}  // namespace clitest
