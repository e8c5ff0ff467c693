// A processor whose replies are well framed, carry the right device ID and
// the right code, but whose payload for one request code is cut short or made
// longer: every command ends within the link's time-outs, with status 0 where
// the reply still holds what it must, else status 3 and the message that the
// replies did not fit; and what it sends stays within what the command needs
// and the link's retries. Every request code each command sends is tried with
// an empty payload, one byte, one byte short and one byte too long, the cases
// of a command side by side, each against a simulator of its own that answers
// at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "CliRig.h"
#include "LCmd.h"
#include "SweepRows.h"

namespace clitest {
namespace cli_reply_fit_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a reply to each request must hold, as the protocol gives it: at
// least `least` bytes and at most `most` (0: no bound). A chunk or FIR block
// holds its whole share: the journey device's replies are whole, so `least`
// -1 means "as many as the device sends", and `most` -1 "no more than that".
struct Holds {
    std::uint8_t request;
    int least;
    int most;
};
constexpr Holds kHolds[] = {
    {mcs::PresetListStart, 1, 0},  // the preset in use
    {mcs::ReadEeprom, 31, 0},      // the unit header; more is not read
    {mcs::ReadPresetFlags, 30, 30},
    {mcs::Download, 1, 0},     // the chunk taken
    {mcs::NextChunk, -1, 51},  // the chunk number, up to 50 bytes
    {mcs::ReadPresetChunk, -1, 51},
    {mcs::ReadPresetName, 15, 15},  // the index, 14 name bytes
    {mcs::ReadUnitStatus, 10, 0},   // bytes 5..9 are read
    {mcs::ReadLevels, 42, 42},
    {mcs::ReadFirBlock, -1, -1},  // its number, then exactly its bytes
};

enum class Shape { Empty, OneByte, OneShort, OneLonger };
const char* Name(Shape s) {
    switch (s) {
        case Shape::Empty:
            return "empty";
        case Shape::OneByte:
            return "one byte";
        case Shape::OneShort:
            return "one byte short";
        case Shape::OneLonger:
            return "one byte too long";
    }
    return "";
}

BSTM Reshape(Shape shape, const BSTM& payload) {
    switch (shape) {
        case Shape::Empty:
            return {};
        case Shape::OneByte:
            return BSTM{payload.empty() ? std::uint8_t{0} : payload[0]};
        case Shape::OneShort: {
            BSTM shorter = payload;
            if (!shorter.empty()) shorter.pop_back();
            return shorter;
        }
        case Shape::OneLonger: {
            BSTM longer = payload;
            longer.push_back(0);
            return longer;
        }
    }
    return payload;
}

// The reshaped payload still holds what the reply to `request` must.
bool StillHolds(std::uint8_t request, const BSTM& real, const BSTM& sent) {
    const int n = static_cast<int>(sent.size());
    for (const Holds& h : kHolds) {
        if (h.request != request) continue;
        const int least = h.least < 0 ? static_cast<int>(real.size()) : h.least;
        const int most = h.most < 0 ? static_cast<int>(real.size()) : h.most;
        return n >= least && (most == 0 || n <= most);
    }
    return true;  // an acknowledgement, the connect reply: any payload
}

struct Command {
    const char* name;
    std::vector<std::string> rest;  // after the link; "@" is the scratch folder
    // A wrong answer resends nothing: each copy of the request waits for its
    // own time-out, and the fourth wrong answer ends the link. So a run ends
    // within the retries times its longest time-out (5 s, 10 s in a whole-unit
    // transfer), and some room.
    std::chrono::seconds endsWithin;
};
void PrintTo(const Command& c, std::ostream* os) {
    *os << c.name;
}

const Command kCommands[] = {
    {"info", {"info"}, 20s},
    {"read", {"read", "@/out.prs"}, 20s},
    {"write", {"write", "@/in.prs"}, 20s},
    {"backup", {"backup", "@/out.unt"}, 35s},
    {"restore", {"restore", "@/in.unt"}, 35s},
};

struct Outcome {
    OstrelResult result;
    std::vector<BSTM> requests;
    std::chrono::milliseconds took{};
    std::map<std::string, BSTM> files;
};

// One run of the command against a device that reshapes the replies to
// `request` (none: 0).
Outcome RunAgainst(const Command& command, std::uint8_t request, Shape shape) {
    auto setUp = [&](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        if (request != 0)
            d.replyPayload = [request, shape](std::uint8_t code, const BSTM& payload) {
                return code == request ? Reshape(shape, payload) : payload;
            };
    };
    Sim sim(Medium::Net, setUp);
    RunSlot slot;  // after the device, which it watches
    slot.ReleasePastTheConnect(sim);
    TempDir dir;
    PutJourneyFiles(dir);
    OstrelRun run;
    run.args = Args(sim, InFolder(dir, command.rest));
    // A reply of the right code and a wrong size is written again at once;
    // what still waits out a time-out waits a scaled one.
    ScaleTimeOuts(run);
    run.limit = 60s;  // far past the time a run may take
    Outcome out;
    const auto start = Clock::now();
    out.result = RunOstrelBinary(run);
    out.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    out.requests = sim.Requests();
    out.files = FilesWritten(dir);
    return out;
}

// The payload the device answers a request code with, the first time.
BSTM RealPayload(std::uint8_t request) {
    devsim::DeviceSim d;
    journey::SetUpDevice(d);
    BSTM seen;
    bool found = false;
    d.replyPayload = [&](std::uint8_t code, const BSTM& payload) {
        if (code == request && !found) {
            seen = payload;
            found = true;
        }
        return payload;
    };
    BSTM args;
    if (request == mcs::ReadEeprom) args = {0, 0, 31};
    if (request == mcs::ReadPresetName || request == mcs::NextChunk ||
        request == mcs::ReadPresetChunk)
        args = {0};
    if (request == mcs::ReadFirBlock) args = {0, 0, 0};
    if (request == mcs::Download) args = {0, 0};
    LCmd packet(1, request);
    packet.data = args;
    d.Receive(LCmd::BuildFrame(packet, kFrameFull));
    return seen;
}

class CliReplyFit : public testing::TestWithParam<Command> {};

INSTANTIATE_TEST_SUITE_P(Commands, CliReplyFit, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<Command>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(CliReplyFit, EndsWithinTheTimeOutsAndAsksWithinTheRetries) {
    const Command& command = GetParam();
    const Outcome normal = RunAgainst(command, 0, Shape::Empty);
    ASSERT_EQ(normal.result.status, 0) << normal.result.Describe();
    const auto needed = RequestsByCode(normal.requests);

    struct Case {
        std::uint8_t request;
        Shape shape;
        bool holds;
    };
    // Under a sanitizer (SweepRows.h), a code whose replies all come in the
    // part of the run `info`'s run sends alike fails there as in `info`'s
    // row; and every reply that is an acknowledgement is read alike, so one
    // acknowledged request stands for the others.
    std::map<std::uint8_t, int> codes = needed;
    if (!testsupport::EverySweepRow()) {
        if (std::string(command.name) != kCommands[0].name)
            testsupport::KeepCodesPastTheSharedStart(
                codes, normal.requests, RunAgainst(kCommands[0], 0, Shape::Empty).requests);
        bool acknowledged = false;
        std::erase_if(codes, [&](const auto& kv) {
            if (testsupport::AnswerPath(kv.first) != mcs::Ack) return false;
            return std::exchange(acknowledged, true);
        });
    }
    std::vector<Case> cases;
    for (const auto& [code, n] : codes) {
        const BSTM real = RealPayload(code);
        // A reshaped reply that is the real one, or one tried already, tells
        // nothing new.
        auto key = [](const BSTM& b) { return std::string(b.begin(), b.end()); };
        std::set<std::string> tried{key(real)};
        for (Shape shape : {Shape::Empty, Shape::OneByte, Shape::OneShort, Shape::OneLonger}) {
            const BSTM sent = Reshape(shape, real);
            if (!tried.insert(key(sent)).second) continue;
            cases.push_back({code, shape, StillHolds(code, real, sent)});
        }
    }
    if (cases.empty() && !testsupport::EverySweepRow())
        GTEST_SKIP() << "under a sanitizer: every reply tried in info's row";
    ASSERT_FALSE(cases.empty());

    // Side by side, a few at a time: each case has its own device.
    constexpr std::size_t kSideBySide = 4;
    std::vector<Outcome> outcomes(cases.size());
    for (std::size_t first = 0; first < cases.size(); first += kSideBySide) {
        std::vector<std::future<Outcome>> running;
        for (std::size_t i = first; i < std::min(cases.size(), first + kSideBySide); ++i)
            running.push_back(std::async(std::launch::async, [&, i] {
                return RunAgainst(command, cases[i].request, cases[i].shape);
            }));
        for (std::size_t k = 0; k < running.size(); ++k) outcomes[first + k] = running[k].get();
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        std::ostringstream what;
        what << "0x" << std::hex << int(c.request) << std::dec << " answered with " << Name(c.shape)
             << ": " << o.result.Describe();
        SCOPED_TRACE(what.str());
        // The time-outs, and the time the command's own work takes on this
        // machine (a loaded sanitizer run is slow): a run that waited out a
        // long time-out per wrong answer is far past it.
        EXPECT_LT(o.took, command.endsWithin + 2 * normal.took);
        const auto sent = RequestsByCode(o.requests);
        // At most the command's own requests, each asked again no more than
        // the link's retries allow, and the end command.
        constexpr int kRetries = 3;
        EXPECT_LE(Total(sent), Total(needed) + kRetries + 1);
        for (const auto& [code, n] : sent) {
            const auto it = needed.find(code);
            EXPECT_LE(n, (it == needed.end() ? 0 : it->second) + kRetries + 1)
                << "0x" << std::hex << int(code);
        }
        const bool identityRefused =
            c.request == mcs::Identify && (c.shape == Shape::Empty || c.shape == Shape::OneByte);
        if (identityRefused) {
            // An empty or one-letter identity is an answer: a unit of another type.
            EXPECT_EQ(o.result.status, 3);
            EXPECT_TRUE(OneLineWith(o.result.err, "Unit's Type Error"));
        } else if (c.holds) {
            EXPECT_EQ(o.result.status, 0);
            EXPECT_EQ(o.files.size(), normal.files.size());
        } else {
            EXPECT_EQ(o.result.status, 3);
            EXPECT_TRUE(OneLineWith(o.result.err, "do not fit"));
            EXPECT_TRUE(o.files.empty());  // nothing half written is left
        }
    }
}

}  // namespace
}  // namespace cli_reply_fit_test
}  // namespace clitest
