// One lost answer and one refusal over the serial link (a pseudo-terminal,
// the real `ostrel` binary) and over USB (the fake HID backend, `ostrel` in
// process: it reaches USB through hidapi), for a representative set of
// commands: what the network's sweeps (CliOddAnswerTest.cpp) hold holds on
// every link. A lost answer - or a frame of length zero or a start too long
// for the framer in its place - costs its request one resend and the run
// ends with a good run's files and processor, every later request at its
// pace; a refusal (0x02) ends the command with status 1 and the refused
// request named, asked no more than in a good run. Each row runs a good run
// and the odd one over its link, the odd one with the link's time-outs
// scaled down (LinkTimeScale.h), but for the lost answer of `set` over the
// serial link, which keeps the real ones in a Release build. A noisy line
// over a whole transfer (answers lost or damaged all over it, one short on
// every try but the last) keeps the real ones, and costs a run about a good
// run's time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "CliInProcess.h"
#include "CliRig.h"
#include "FakeHid.h"
#include "LCmd.h"
#include "LLinkKeeper.h"
#include "StatusProbes.h"

namespace clitest {
namespace cli_odd_answer_links_test {
namespace {

using devsim::DeviceSim;
using devsim::OddAnswer;
using devsim::Twist;
using namespace std::chrono_literals;

enum class Via { Serial, Usb };

struct Row {
    Via via;
    const char* command;
    std::vector<std::string> rest;  // after the link; "@/" is the scratch folder
    std::uint8_t code;              // the request answered oddly: the middle one of its code
    Twist twist;
    TimeOuts timeOuts = TimeOuts::Scaled;
    // Noise over the whole run instead: every `every`-th answer (code 0).
    int every = 0;
    // Copies of the request answered so in a row (the link's resends).
    int tries = 1;
};

const char* ViaName(Via via) {
    return via == Via::Serial ? "Serial" : "Usb";
}

const char* TwistName(Twist twist) {
    switch (twist) {
        case Twist::Lost:
            return "Lost";
        case Twist::Refused:
            return "Refused";
        case Twist::LengthZero:
            return "LengthZero";
        case Twist::TooLong:
            return "TooLong";
        case Twist::Damaged:
            return "Damaged";
        case Twist::Short:
            return "Short";
        default:
            return "Other";
    }
}

void PrintTo(const Row& r, std::ostream* os) {
    *os << ViaName(r.via) << " " << r.command << " " << TwistName(r.twist);
}

std::string Hex(std::uint8_t code) {
    std::ostringstream s;
    s << "0x" << std::hex << int(code);
    return s.str();
}

// The commands and the request of each that is answered oddly: a code of
// the command's own work, none of which its connect sends (`read`'s work is
// the connect's read).
struct Work {
    const char* command;
    std::vector<std::string> rest;
    std::uint8_t lost, refused;
};
const Work kWork[] = {
    {"write", {"write", "@/in.prs"}, mcs::Peq, mcs::Peq},
    {"restore", {"restore", "@/in.unt"}, mcs::FirBlockReset, mcs::StartDownload},
    {"recall", {"recall", "5"}, mcs::RecallPreset, mcs::RecallPreset},
    {"store", {"store", "7", "Odd Links"}, mcs::PresetName, mcs::StorePreset},
    {"set",
     {"set", "in.A.gain=-3", "in.B.gain=-4", "in.C.gain=-5", "in.D.gain=-6"},
     mcs::Gain,
     mcs::Gain},
    {"read", {"read", "@/out.prs"}, mcs::NextChunk, mcs::NextChunk},
};

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (Via via : {Via::Serial, Via::Usb}) {
        for (const Work& w : kWork) {
            const bool real =
                std::string(w.command) == "set" && via == Via::Serial && OneCaseKeepsRealTimeOuts();
            rows.push_back({via, w.command, w.rest, w.lost, Twist::Lost,
                            real ? TimeOuts::Real : TimeOuts::Scaled});
            // A refusal waits for no time-out: long ones (TimeOuts).
            rows.push_back({via, w.command, w.rest, w.refused, Twist::Refused, TimeOuts::Long});
        }
        // The other ways of losing an answer: a frame the link cannot take
        // in its place, where each link's medium and framer meet it.
        rows.push_back({via, "write", kWork[0].rest, mcs::Peq, Twist::LengthZero});
        rows.push_back({via, "write", kWork[0].rest, mcs::Peq, Twist::TooLong});
        // A noisy line over a whole transfer, with the real time-outs:
        // answers lost or damaged all over it, an answer short on every try
        // but the last the link makes.
        const std::vector<std::string> backup{"backup", "@/out.unt"};
        rows.push_back({via, "restore", kWork[1].rest, 0, Twist::Lost, TimeOuts::Real, 20});
        rows.push_back({via, "backup", backup, 0, Twist::Damaged, TimeOuts::Real, 20});
        rows.push_back(
            {via, "backup", backup, mcs::ReadPresetChunk, Twist::Short, TimeOuts::Real, 0, 3});
    }
    return rows;
}

using Outcome = RunOutcome;

std::string RowName(const testing::TestParamInfo<Row>& info) {
    const Row& r = info.param;
    std::string name = std::string(ViaName(r.via)) + "_" + r.command + "_" + TwistName(r.twist);
    if (r.every > 0) name += "Every" + std::to_string(r.every);
    if (r.tries > 1) name += std::to_string(r.tries) + "Tries";
    return name;
}

Outcome OverUsb(const Row& row, const OddAnswer& odd) {
    DeviceSim device;
    journey::SetUpDevice(device);
    device.oddAnswer = odd;
    devsim::FakeHidBackend backend;
    const std::string path = backend.Plug(device);
    TempDir dir;
    PutJourneyFiles(dir);
    std::vector<std::string> args = InFolder(dir, row.rest);
    args.insert(args.begin(), "--usb");
    // The link keeper reads the scale from the process's environment; the
    // tests of a program run one after another.
    const char* scale = ostrel::LLinkKeeper::kTimeScaleVariable;
    if (const auto value = TimeScaleValue(row.timeOuts))
        ::setenv(scale, value->c_str(), 1);
    else
        ::unsetenv(scale);
    Outcome out;
    const auto start = std::chrono::steady_clock::now();
    out.result = RunOstrelInProcess(args, &backend);
    out.took = std::chrono::steady_clock::now() - start;
    ::unsetenv(scale);
    out.files = FilesWritten(dir);
    backend.WithDevice(path, [&](DeviceSim& d) {
        out.requests = testsupport::WithoutStatusProbes(d.requests);
        out.state = journey::StateOf(d);
        out.oddAnswers = d.oddAnswers;
        out.lateCopies = d.lateCopies;
        out.oddRequests = d.oddRequests;
    });
    return out;
}

// Where the n-th request of the code (from 1) is; past the end: none.
std::size_t NthOf(const std::vector<BSTM>& requests, std::uint8_t code, int n) {
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].size() > kFrameCodeAt && requests[i][kFrameCodeAt] == code && --n == 0)
            return i;
    return requests.size();
}

// The codes sent more often than in a good run, for a failure's message.
std::string Extra(const std::map<std::uint8_t, int>& sent,
                  const std::map<std::uint8_t, int>& needed) {
    std::string out;
    for (const auto& [code, n] : sent) {
        const auto it = needed.find(code);
        const int good = it == needed.end() ? 0 : it->second;
        if (n > good)
            out += Hex(code) + " " + std::to_string(n) + " (" + std::to_string(good) + ") ";
    }
    return out;
}

Outcome RunRow(const Row& row, const OddAnswer& odd) {
    if (row.via == Via::Serial)
        return RunAgainstOddDevice(Medium::Pty, row.rest, odd, row.timeOuts);
    return OverUsb(row, odd);
}

class CliOddAnswerLinks : public testing::TestWithParam<Row> {};

INSTANTIATE_TEST_SUITE_P(Rows, CliOddAnswerLinks, testing::ValuesIn(Rows()), RowName);

TEST_P(CliOddAnswerLinks, ALostAnswerCostsOneResendARefusalEndsTheCommand) {
    const Row& row = GetParam();
    // The good run with long time-outs, waited whole: no request of it goes
    // twice on a loaded machine's silence of a scaled time-out, nor at the
    // pace of the real ones.
    Row goodRow = row;
    goodRow.timeOuts = TimeOuts::Long;
    const Outcome good = RunRow(goodRow, {});
    ASSERT_EQ(good.result.status, 0) << good.result.Describe();
    const auto needed = RequestsByCode(good.requests);
    OddAnswer odd;
    odd.twist = row.twist;
    odd.every = row.every;
    odd.tries = row.tries;
    if (row.every == 0) {
        ASSERT_GT(needed.count(row.code), 0u) << Hex(row.code);
        odd.request = row.code;
        odd.occurrence = (needed.at(row.code) + 1) / 2;  // the middle one
    }
    const Outcome o = RunRow(row, odd);
    SCOPED_TRACE(Hex(row.code) + " #" + std::to_string(odd.occurrence) + Describe(row.timeOuts) +
                 ": " + o.result.Describe());
    const auto sent = RequestsByCode(o.requests);
    if (row.every > 0 || row.tries > 1) {
        EXPECT_GE(o.oddAnswers, row.tries);
        ASSERT_EQ(o.result.status, 0);
        EXPECT_EQ(o.files, good.files);
        EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
        // Every request of a good run in its order, and each twisted
        // answer's request again, once a try (but the end command's, which
        // goes once; a loaded machine may add a copy of its own, which the
        // device reads with its original: lateCopies); in about a
        // good run's time: a twisted answer costs its pace or, damaged,
        // nothing but the copy, far below the quarter of a step's time-out
        // the bound leaves it (a loaded machine's late turns stay below
        // that; the tight goal is bench/cli/bench_noisy's); only a kind's
        // first request, before any answer of it told the processor's pace,
        // waits a whole time-out (of a transfer's step: 10 s).
        EXPECT_EQ(AskedOnce(o.requests), AskedOnce(good.requests));
        EXPECT_GE(Copies(o.requests),
                  o.oddAnswers - testsupport::StatusRequests(o.oddRequests) - 2);
        EXPECT_LE(Copies(o.requests), Copies(good.requests) + 2 * o.oddAnswers + o.lateCopies);
        const int firstOfKind = FirstsOfTheirKind(o);
        EXPECT_LT(o.took, good.took + o.oddAnswers * 2500ms + firstOfKind * 10s + 2s)
            << firstOfKind << " of a kind's first";
        return;
    }
    EXPECT_EQ(o.oddAnswers, 1);

    if (row.twist != Twist::Refused) {
        ASSERT_EQ(o.result.status, 0);
        EXPECT_EQ(o.files, good.files);
        EXPECT_TRUE(o.state == good.state) << "the processor holds other settings";
        // The request went again; every later one at its pace, not each
        // after a time-out of its own (one resend more is left to a loaded
        // machine's silence of a whole scaled time-out, and the copies the
        // device read late, together with their originals: lateCopies).
        // (A late copy's answer of the request before, come after this one
        // went out, stands for its lost answer: the device had it.)
        EXPECT_GE(sent.at(row.code) + o.lateCopies, needed.at(row.code) + 1);
        EXPECT_LE(Total(sent), Total(needed) + 2 + o.lateCopies) << Extra(sent, needed);
        for (const auto& [code, n] : needed) {
            // The connect's short time-out lets a loaded machine write it
            // twice in either run.
            if (code == mcs::Connect) continue;
            const auto it = sent.find(code);
            EXPECT_GE(it == sent.end() ? 0 : it->second, n) << Hex(code);
        }
        return;
    }
    EXPECT_EQ(o.result.status, 1);
    const char* name = mcs::RequestName(row.code);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(OneLineWith(o.result.err, std::string("refused ") + name));
    EXPECT_TRUE(o.files.empty());  // nothing half written
    // The refused request went no more often than in a good run: a refusal
    // is an answer, never a reason to ask again; and nothing went past a
    // good run's requests (but one resend, left to a loaded machine's
    // silence of a whole scaled time-out).
    const std::size_t at = NthOf(o.requests, row.code, odd.occurrence);
    ASSERT_LT(at, o.requests.size());
    EXPECT_LE(std::count(o.requests.begin(), o.requests.end(), o.requests[at]),
              std::count(good.requests.begin(), good.requests.end(), o.requests[at]));
    EXPECT_LE(Total(sent), Total(needed) + 1 + o.lateCopies) << Extra(sent, needed);
}

}  // namespace
}  // namespace cli_odd_answer_links_test
}  // namespace clitest
