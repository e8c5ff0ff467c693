// A processor whose frames are all well formed, with the right device ID and
// size, but which answers one request oddly, as a flaky firmware, a noisy
// line or a second path to the PC would: twice; late, after the PC's resend;
// or with another well-formed frame before or after the answer (a level
// answer, a unit status, an acknowledgement, a frame of a code no request
// has). Every command, for every request code it sends: the run ends with
// the same files and the same processor as a good run, or with a failure
// status and its message and nothing half written; never status 0 with other
// bytes; and it sends no more than a good run's requests plus the retries.
// The cases of a command run side by side, each against a processor of its
// own that answers at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"
#include "LReplies.h"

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
};
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}

const Command kCommands[] = {
    {"info", {"info"}, true},
    {"read", {"read", "@/out.prs"}, true},
    {"write", {"write", "@/in.prs"}, false},
    {"backup", {"backup", "@/out.unt"}, false},
    {"restore", {"restore", "@/in.unt"}, false},
    {"recall", {"recall", "5"}, false},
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
};

struct Outcome {
    OstrelResult result;
    std::vector<BSTM> requests;
    std::map<std::string, BSTM> files;
    BSTM state;
    int oddAnswers = 0;
};

Outcome RunAgainst(const Command& command, const OddAnswer& odd) {
    Sim sim(Medium::Net, [&](DeviceSim& d) {
        journey::SetUpDevice(d);
        d.oddAnswer = odd;
    });
    RunSlot slot;  // after the device, which it watches
    slot.ReleasePastTheConnect(sim);
    TempDir dir;
    PutJourneyFiles(dir);
    OstrelRun run;
    run.args = Args(sim, InFolder(dir, command.rest));
    run.limit = 150s;  // past four time-outs of a transfer's 50 s
    Outcome out;
    out.result = RunOstrelBinary(run);
    out.requests = sim.Requests();
    out.files = FilesWritten(dir);
    sim.Device([&](DeviceSim& d) {
        out.state = journey::StateOf(d);
        out.oddAnswers = d.oddAnswers;
    });
    return out;
}

std::string Hex(std::uint8_t code) {
    std::ostringstream s;
    s << "0x" << std::hex << int(code);
    return s.str();
}

// The cases of a command: for each request code of the part it tries, the
// occurrence to twist (the first, or the first after the connect's read),
// and every way of answering it oddly.
std::vector<Case> CasesOf(const Command& command, const std::vector<BSTM>& good,
                          std::size_t readLength) {
    std::map<std::uint8_t, int> seen;   // occurrences so far
    std::map<std::uint8_t, int> first;  // the occurrence tried
    for (std::size_t i = 0; i < good.size(); ++i) {
        const std::uint8_t code = good[i].size() > 5 ? good[i][5] : 0;
        const int n = ++seen[code];
        if (code == mcs::KeepAlive || first.count(code)) continue;
        if (command.wholeRun || i >= readLength) first[code] = n;
    }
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
            cases.push_back({odd, what, mayFail});
        };
        add(Twist::Twice, n, nullptr, at + " answered twice");
        add(Twist::Late, n, nullptr, at + " answered late, after the resend");
        for (const Extra& e : kExtras) {
            add(Twist::ExtraBefore, n, &e, at + " answered after " + e.name);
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
    constexpr std::size_t kSideBySide = 24;  // late runs mostly wait
    std::vector<std::thread> runners;
    for (std::size_t k = 0; k < std::min(kSideBySide, cases.size()); ++k)
        runners.emplace_back([&] {
            for (std::size_t i = next++; i < cases.size(); i = next++)
                outcomes[i] = RunAgainst(command, cases[i].odd);
        });
    for (std::thread& t : runners) t.join();
    return outcomes;
}

class CliOddAnswer : public testing::TestWithParam<Command> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliOddAnswer, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(CliOddAnswer, SameFilesAndProcessorOrAFailureAndNoMoreThanTheRetries) {
    const Command& command = GetParam();
    const Outcome good = RunAgainst(command, {});
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    // The connect's own read: what `read` sends before its end command.
    const Outcome read = RunAgainst(kCommands[1], {});
    ASSERT_EQ(read.result.status, 0) << read.result.Describe();
    const std::size_t readLength = read.requests.size() - 1;
    const auto needed = RequestsByCode(good.requests);

    std::vector<Case> cases = CasesOf(command, good.requests, readLength);
    ASSERT_FALSE(cases.empty());
    const std::vector<Outcome> outcomes = RunAll(command, cases);

    std::string failed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        SCOPED_TRACE(c.what + ": " + o.result.Describe());
        EXPECT_GT(o.oddAnswers, 0);  // the processor did answer oddly
        constexpr int kRetries = 3;
        const auto sent = RequestsByCode(o.requests);
        EXPECT_LE(Total(sent), Total(needed) + kRetries + 1);
        for (const auto& [code, n] : sent) {
            const auto it = needed.find(code);
            EXPECT_LE(n, (it == needed.end() ? 0 : it->second) + kRetries + 1) << Hex(code);
        }
        if (o.result.status == 0) {
            EXPECT_EQ(o.files, good.files);
            EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
            continue;
        }
        if (!c.mayFail) failed += c.what + ": " + o.result.Describe() + "\n";
        EXPECT_TRUE(o.result.status == 1 || o.result.status == 3);
        EXPECT_TRUE(OneLineWith(o.result.err, "ostrel:"));
        EXPECT_TRUE(o.files.empty());  // nothing half written is left
    }
    // A second answer, a late one, or a stray frame beside an answer costs
    // a processor that answers every request nothing.
    EXPECT_EQ(failed, "");
}

}  // namespace
}  // namespace cli_odd_answer_test
}  // namespace clitest
