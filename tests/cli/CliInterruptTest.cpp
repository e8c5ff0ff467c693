// Ctrl+C in the middle of a command: the link ends as the window's Exit ends
// it (one end command 0x11 right after the request in flight, then the link
// closes) and a transfer to the processor says that the processor may hold a
// partial transfer; a transfer from it leaves no file, whole or partial.
// Status 130 either way; SIGTERM ends the same way with 143, SIGHUP with 129.
// The program ends as soon as the end command's answer is in, or once the
// link's time-out has passed without one.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "CliRig.h"
#include "LCmd.h"

namespace clitest {
namespace cli_interrupt_test {
namespace {

using devsim::DeviceSim;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How soon after the end command's answer (or the link's time-out) the
// program has ended. It is a few milliseconds (bench_interrupt holds it to
// 100 ms); the room is for a loaded machine, and still tells an end on the
// answer from one that waits out the event loop's one-second poll or the
// link's one-second resend.
constexpr auto kSoonAfter = 800ms;
// How long the program waits for an answer to its end command: the link's
// time-out (a second while the connect reads, five once a read is done), at
// most the end's own limit of three seconds.
constexpr auto kReadTimeOut = 1000ms;
constexpr auto kEndLimit = 3000ms;

struct Case {
    std::string command;
    std::uint8_t code;  // interrupted after `after` requests of this code
    int after;
    bool toProcessor;  // write, restore: the end command goes out
    int signal = SIGINT;
    // Nothing: the processor answers the end command. Else it is silent from
    // the end command on, and the program ends this long after it.
    std::optional<std::chrono::milliseconds> silentFor = std::nullopt;
};

class CliInterrupt : public testing::TestWithParam<Medium> {
  protected:
    void Interrupt(const Case& c) {
        SCOPED_TRACE(c.command);
        // The device presses Ctrl+C itself as the chosen request comes, and
        // holds its answer a moment: the command is interrupted in the middle
        // of its transfer, however fast the machine, and the device's
        // silence stays far inside the link's time-out, however slow.
        std::atomic<int> seen{0};
        InterruptNow press;
        std::atomic<int> ends{0};          // end commands the processor took
        std::atomic<Clock::rep> endAt{0};  // the first came
        Sim sim(GetParam(), [&](DeviceSim& d) {
            journey::SetUpDevice(d);
            d.beforeRequest = [&](DeviceSim& device, const BSTM& frame) {
                if (frame.size() > 5 && frame[5] == mcs::EndConnection && ends++ == 0) {
                    endAt = Clock::now().time_since_epoch().count();
                    if (c.silentFor) device.SetFault(devsim::Fault::Silent);
                }
                if (frame.size() <= 5 || frame[5] != c.code || ++seen != c.after) return;
                if (press.Send()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            };
        });
        TempDir dir;
        PutJourneyFiles(dir);
        const auto before = dir.Contents();
        const std::string file = c.toProcessor ? (c.command == "write" ? "in.prs" : "in.unt")
                                               : (c.command == "read" ? "out.prs" : "out.unt");
        OstrelRun run;
        run.args = Args(sim, {c.command, dir.Path(file)});
        run.interruptNow = &press;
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
        }
        // One end command, the last request, its answer taken as it came.
        if (!c.silentFor) {
            EXPECT_EQ(requests.back(), Request(mcs::EndConnection));
        }
        EXPECT_EQ(ends, 1) << r.Describe();
        ASSERT_NE(endAt, 0);
        const auto ended = r.endedAt - Clock::time_point(Clock::duration(endAt.load()));
        EXPECT_LT(ended, c.silentFor.value_or(0ms) + kSoonAfter)
            << std::chrono::duration_cast<std::chrono::milliseconds>(ended).count()
            << " ms from the end command to the end";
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

TEST_P(CliInterrupt, SigtermAndSighupEndAsCtrlCWithTheirOwnStatus) {
    Interrupt({"restore", mcs::FirBlockReset, 40, true, SIGTERM});
    Interrupt({"backup", mcs::ReadPresetChunk, 10, false, SIGTERM});
    Interrupt({"write", mcs::Peq, 20, true, SIGHUP});
    Interrupt({"read", mcs::ReadPresetName, 10, false, SIGHUP});
}

TEST_P(CliInterrupt, AnUnansweredEndCommandEndsTheProgramAtTheLinksTimeOut) {
    Interrupt({"read", mcs::ReadPresetName, 10, false, SIGINT, kReadTimeOut});
    Interrupt({"backup", mcs::ReadPresetChunk, 10, false, SIGTERM, kEndLimit});
}

TEST_P(CliInterrupt, ASignalWhileTheEndCommandIsAnsweredEndsTheProgramByIt) {
    // The command's work is done and its end command is out; the signal
    // comes before the answer. The work stays done (a file read is whole),
    // and the program ends by the signal, so that a calling shell's loop
    // stops too.
    struct End {
        std::vector<std::string> rest;
        int signal;
        const char* file;  // the file the command writes, or none
    };
    for (const End& c :
         {End{{"read", "@/out.prs"}, SIGINT, "out.prs"},
          End{{"backup", "@/out.unt"}, SIGTERM, "out.unt"},
          End{{"write", "@/in.prs"}, SIGHUP, nullptr}, End{{"info"}, SIGINT, nullptr}}) {
        SCOPED_TRACE(c.rest[0]);
        // The device presses Ctrl+C itself as the end command comes, and
        // answers it a moment later.
        InterruptNow press;
        Sim sim(GetParam(), [&](DeviceSim& d) {
            journey::SetUpDevice(d);
            d.beforeRequest = [&](DeviceSim&, const BSTM& frame) {
                if (frame.size() <= 5 || frame[5] != mcs::EndConnection) return;
                if (press.Send()) std::this_thread::sleep_for(100ms);
            };
        });
        TempDir dir;
        PutJourneyFiles(dir);
        OstrelRun run;
        run.args = Args(sim, InFolder(dir, c.rest));
        run.interruptNow = &press;
        run.interruptSignal = c.signal;
        const OstrelResult r = RunOstrelBinary(run);
        ASSERT_TRUE(r.interrupted) << r.Describe();
        EXPECT_EQ(r.status, 128 + c.signal) << r.Describe();
        EXPECT_TRUE(OneLineWith(r.err, "the command itself was done")) << r.Describe();
        if (c.file != nullptr) {
            const auto files = dir.Contents();
            ASSERT_EQ(files.count(c.file), 1u);
            EXPECT_GT(files.at(c.file).size(), 60'000u);
        }
        EXPECT_EQ(sim.Count(mcs::EndConnection), 1);
    }
}

}  // namespace
}  // namespace cli_interrupt_test
}  // namespace clitest
