// How a connection `ostrel` did not end itself ends, and what the user reads.
// A peer that never stops sending (zero bytes, frames of another device ID,
// an endless stream of well-formed acknowledgements) ends the command as a
// failed connection (status 3) in a few seconds, with memory that does not
// grow with what the peer sends. A processor that closes the connection ends
// the command at once; one that stops answering ends it after the link's
// time-outs. Each says which it was.

#include <atomic>
#include <chrono>
#include <ostream>

#include "CliRig.h"
#include "DeviceSim.h"
#include "FloodPeer.h"
#include "LCmd.h"

namespace clitest {
namespace cli_link_end_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a flood may cost at most. A sanitizer keeps freed memory aside and
// adds its own to every allocation: its builds get more room.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kMemoryLimitKb = 512 * 1024;
#else
constexpr long kMemoryLimitKb = 128 * 1024;
#endif

struct Flood {
    const char* name;
    BSTM pattern;
};
void PrintTo(const Flood& f, std::ostream* os) {
    *os << f.name;
}

// The device ID ostrel speaks to is 1.
const Flood kFloods[] = {
    {"Zeros", BSTM(4096, 0)},
    {"FramesOfAnotherDevice", devsim::DeviceSim::BuildReply(2, 0x40, BSTM(42, 0x11))},
    {"Acknowledgements", devsim::DeviceSim::BuildReply(1, 0x01, BSTM{0})},
};

class CliFlood : public testing::TestWithParam<std::tuple<Flood, std::string>> {};

INSTANTIATE_TEST_SUITE_P(Floods, CliFlood,
                         testing::Combine(testing::ValuesIn(kFloods),
                                          testing::Values(std::string("info"),
                                                          std::string("backup"))),
                         [](const testing::TestParamInfo<std::tuple<Flood, std::string>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param);
                         });

TEST_P(CliFlood, EndsAsAFailedConnectionSoonAndSmall) {
    const auto& [flood, command] = GetParam();
    // The run tells something only if the flood reached ostrel: a peer that
    // a loaded machine kept from sending before ostrel gave up on silence
    // is tried again, twice at most.
    for (int attempt = 1;; ++attempt) {
        devsim::FloodPeer peer(flood.pattern);
        ASSERT_NE(peer.Port(), 0) << "no loopback socket";
        TempDir dir;
        OstrelRun run;
        run.args = {"--net", "127.0.0.1:" + std::to_string(peer.Port()), command};
        if (command == "backup") run.args.push_back(dir.Path("unit.unt"));
        // A run that goes wrong is stopped well before it takes the machine.
        run.limit = 30s;
        run.residentLimitKb = 4 * kMemoryLimitKb;
        const auto start = Clock::now();
        const OstrelResult r = RunOstrelBinary(run);
        const auto took = Clock::now() - start;
        const std::size_t handed = peer.Finish();
        if (handed == 0 && attempt < 3) continue;
        EXPECT_EQ(r.status, 3) << r.Describe();
        EXPECT_LT(took, 12s) << r.Describe();
        EXPECT_LT(r.peakResidentKb, kMemoryLimitKb) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, "")) << r.Describe();
        // The flood reached ostrel: the peer handed it bytes.
        EXPECT_GT(handed, 0u);
        EXPECT_TRUE(dir.Contents().empty());
        return;
    }
}

// The processor closes the connection, or stops answering with the
// connection still up, from a given request on: the command ends with
// status 3 and says which, as soon as it can know.
TEST(CliLinkEnd, AClosedConnectionEndsTheCommandAtOnceAndSilenceAfterTheTimeOuts) {
    struct Case {
        const char* command;
        std::uint8_t from;  // the request the processor misbehaves from
        devsim::Fault fault;
        std::string said;
        std::chrono::milliseconds within;  // from that request to the end
    };
    const Case cases[] = {
        {"info", mcs::ReadPresetName, devsim::Fault::DropLink,
         "the processor closed the connection", 2s},
        {"backup", mcs::ReadEeprom, devsim::Fault::DropLink, "the processor closed the connection",
         2s},
        // Four silent time-outs of a second each (the time-out once the
        // identity is accepted, with three resends) and some room.
        {"info", mcs::ReadPresetName, devsim::Fault::Silent, "the processor stopped answering", 8s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.said);
        std::atomic<bool> struck{false};
        std::atomic<Clock::rep> at{0};
        Sim sim(Medium::Net, [&](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            d.beforeRequest = [&](devsim::DeviceSim& device, const BSTM& frame) {
                if (struck || frame.size() <= 5 || frame[5] != c.from) return;
                struck = true;
                at = Clock::now().time_since_epoch().count();
                device.SetFault(c.fault);
            };
        });
        TempDir dir;
        OstrelRun run;
        run.args = Args(sim, {c.command});
        if (std::string(c.command) == "backup") run.args.push_back(dir.Path("unit.unt"));
        const OstrelResult r = RunOstrelBinary(run);
        const auto ended = Clock::now();
        ASSERT_TRUE(struck);
        EXPECT_EQ(r.status, 3) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, c.said)) << r.Describe();
        EXPECT_LT(ended - Clock::time_point(Clock::duration(at.load())), c.within);
        EXPECT_TRUE(dir.Contents().empty());
    }
}

}  // namespace
}  // namespace cli_link_end_test
}  // namespace clitest
