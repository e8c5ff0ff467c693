// Ctrl+C in the middle of a command: a transfer to the processor ends as the
// window's Exit ends the link (the end command 0x11, then the link closes)
// and says that the processor may hold a partial transfer; a transfer from
// it leaves no file, whole or partial. Status 130 either way; SIGTERM ends
// the same way with 143.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"

namespace clitest {
namespace cli_interrupt_test {
namespace {

using devsim::DeviceSim;

struct Case {
    std::string command;
    std::uint8_t code;  // interrupted after `after` requests of this code
    int after;
    bool toProcessor;  // write, restore: the end command goes out
    int signal = SIGINT;
};

class CliInterrupt : public testing::TestWithParam<Medium> {
  protected:
    void Interrupt(const Case& c) {
        SCOPED_TRACE(c.command);
        // The device holds its answer to the chosen request until Ctrl+C has
        // been pressed, and a moment longer: the command is interrupted in
        // the middle of its transfer, however fast the machine.
        std::atomic<int> seen{0};
        std::atomic<bool> pressed{false};
        Sim sim(GetParam(), [&](DeviceSim& d) {
            journey::SetUpDevice(d);
            d.beforeRequest = [&](DeviceSim&, const BSTM& frame) {
                if (frame.size() <= 5 || frame[5] != c.code || ++seen != c.after) return;
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!pressed && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            };
        });
        TempDir dir;
        PutJourneyFiles(dir);
        const auto before = dir.Contents();
        const std::string file = c.toProcessor ? (c.command == "write" ? "in.prs" : "in.unt")
                                               : (c.command == "read" ? "out.prs" : "out.unt");
        OstrelRun run;
        run.args = Args(sim, {c.command, dir.Path(file)});
        run.interruptWhen = [&] { return pressed = seen >= c.after; };
        run.interruptSignal = c.signal;
        const OstrelResult r = RunOstrelBinary(run);
        ASSERT_TRUE(r.interrupted) << r.Describe();
        EXPECT_EQ(r.status, 128 + c.signal) << r.Describe();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(OneLineWith(r.err, "ostrel: interrupted")) << r.Describe();
        // Nothing new beside the files it was given: no partial file, no temp file.
        EXPECT_EQ(dir.Contents(), before);
        const auto requests = sim.Requests();
        ASSERT_FALSE(requests.empty());
        if (c.toProcessor) {
            EXPECT_TRUE(OneLineWith(r.err, "partial transfer"));
            EXPECT_EQ(requests.back(), Request(mcs::EndConnection));
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Media, CliInterrupt, testing::Values(Medium::Net, Medium::Pty),
                         MediumName);

TEST_P(CliInterrupt, RestoreEndsTheLinkAsTheWindowsExit) {
    Interrupt({"restore", mcs::FirBlockReset, 40, true});
}

TEST_P(CliInterrupt, WriteEndsTheLinkAsTheWindowsExit) {
    Interrupt({"write", mcs::Peq, 20, true});
}

TEST_P(CliInterrupt, BackupLeavesNoFile) {
    Interrupt({"backup", mcs::ReadPresetChunk, 10, false});
}

TEST_P(CliInterrupt, ReadLeavesNoFile) {
    Interrupt({"read", mcs::ReadPresetName, 10, false});
}

TEST_P(CliInterrupt, SigtermEndsAsCtrlCWithItsOwnStatus) {
    Interrupt({"restore", mcs::FirBlockReset, 40, true, SIGTERM});
    Interrupt({"backup", mcs::ReadPresetChunk, 10, false, SIGTERM});
}

}  // namespace
}  // namespace cli_interrupt_test
}  // namespace clitest
