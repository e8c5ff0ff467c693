// `ostrel` sends what the window sends: each command that shares a journey
// with the window (tests/app/JournalTest.cpp) is run through the real binary
// against the same simulated device, over the network and over a serial
// port, and the requests the device received must equal the window's
// journal, byte for byte. The files it writes must equal the window's too.
#include <gtest/gtest.h>

#include <cstring>

#include "CliRig.h"
#include "LCmd.h"
#include "LPresetFile.h"
#include "LUnitControl.h"

namespace clitest {
namespace cli_journal_test {
namespace {

using devsim::DeviceSim;

void MachineLock(DeviceSim& d) {
    journey::SetUpDevice(d);
    d.lockState = 0x01;
    d.lockMask = 0x01;
    d.adminPassword = {'1', '2', '3', '4'};
}

class CliJourney : public testing::TestWithParam<Medium> {
  protected:
    OstrelResult Run(Sim& sim, std::vector<std::string> rest, std::string password = {}) {
        OstrelRun run;
        run.args = Args(sim, std::move(rest));
        if (!password.empty()) run.env = {{"OSTREL_PASSWORD", password}};
        return RunOstrelBinary(run);
    }
    // Done, with nothing said on stderr (not a terminal: no progress).
    static void ExpectDone(const OstrelResult& r) {
        EXPECT_EQ(r.status, 0) << r.Describe();
        EXPECT_EQ(r.err, "") << r.Describe();
    }
    TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Media, CliJourney, testing::Values(Medium::Net, Medium::Pty), MediumName);

TEST_P(CliJourney, ReadIsTheConnectAndItsFileTheWindowsSave) {
    Sim sim(GetParam());
    const std::string prs = dir.Path("connect.prs");
    const OstrelResult r = Run(sim, {"read", prs});
    ExpectDone(r);
    EXPECT_EQ(r.out, "Saved the live settings to " + prs + "\n");
    EXPECT_TRUE(MatchesWindowFile("connect-saved.prs", ReadBytes(prs)));
    EXPECT_TRUE(MatchesWindowJournal("connect", sim.Journal()));
}

TEST_P(CliJourney, ReadOfALockedProcessorSubmitsThePassword) {
    Sim sim(GetParam(), MachineLock);
    const OstrelResult r = Run(sim, {"read", dir.Path("locked.prs")}, "1234");
    ExpectDone(r);
    EXPECT_TRUE(MatchesWindowJournal("connect-locked", sim.Journal()));
}

TEST_P(CliJourney, AWrongPasswordEndsTheLinkAsTheUnlockWindowsCancel) {
    Sim sim(GetParam(), MachineLock);
    const OstrelResult r = Run(sim, {"read", dir.Path("locked.prs")}, "9999");
    EXPECT_EQ(r.status, 1) << r.Describe();
    EXPECT_EQ(r.err, "ostrel: Password Error!!\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(dir.Contents().empty());
    EXPECT_TRUE(MatchesWindowJournal("connect-locked-refused", sim.Journal()));
}

TEST_P(CliJourney, Store) {
    Sim sim(GetParam());
    const OstrelResult r = Run(sim, {"store", "8", "Main1"});
    ExpectDone(r);
    EXPECT_EQ(r.out, "Stored U08 \"Main1\"\n");
    sim.Device([](DeviceSim& d) {
        ASSERT_TRUE(d.presets[7].present);
        EXPECT_EQ(std::memcmp(d.presets[7].image.data() + unit::kPresetName, "Main1         ", 14),
                  0);
    });
    EXPECT_TRUE(MatchesWindowJournal("store", sim.Journal()));
}

TEST_P(CliJourney, RecallAStoredPresetOrTheFactoryPreset) {
    struct Case {
        int preset;
        const char* label;
        const char* journal;
    };
    for (const Case c : {Case{5, "U05", "recall"}, Case{0, "F00", "recall-factory"}}) {
        SCOPED_TRACE(c.label);
        Sim sim(GetParam());
        const OstrelResult r = Run(sim, {"recall", std::to_string(c.preset)});
        ExpectDone(r);
        EXPECT_EQ(r.out, std::string("Recalled ") + c.label + "\n");
        EXPECT_EQ(sim.Device([](DeviceSim& d) { return d.currentPreset; }), c.preset);
        EXPECT_TRUE(MatchesWindowJournal(c.journal, sim.Journal()));
    }
}

TEST_P(CliJourney, WriteIsTheWindowsFileOpenWhileConnected) {
    Sim sim(GetParam());
    const std::string prs = dir.Path("hall.prs");
    ASSERT_TRUE(WriteBytes(prs, sim.Device([](DeviceSim& d) {
        return journey::PresetFileOf(d.presets[4].image, d.fir[5]);
    })));
    const OstrelResult r = Run(sim, {"write", prs});
    ExpectDone(r);
    EXPECT_EQ(r.out, "Sent " + prs + " to the live settings\n");
    sim.Device([](DeviceSim& d) {
        EXPECT_EQ(unit::ReadU16(d.image, unit::RecordOffset(2) + unit::kInGain), 230);
        EXPECT_EQ(d.LiveCoefficient(2, 1), -0.375f);
    });
    EXPECT_TRUE(MatchesWindowJournal("open-prs", sim.Journal()));
}

TEST_P(CliJourney, BackupIsTheWindowsUpload) {
    Sim sim(GetParam());
    const std::string unt = dir.Path("unit.unt");
    const OstrelResult r = Run(sim, {"backup", unt});
    ExpectDone(r);
    EXPECT_EQ(r.out, "Saved the unit to " + unt + "\n");
    const BSTM written = ReadBytes(unt);
    EXPECT_EQ(written.size(), ostrel::kUnitFileSize);
    const auto diff = journal::FirstByteDifference(
        sim.Device([](DeviceSim& d) { return journey::UnitFileOf(d); }), written);
    EXPECT_FALSE(diff) << *diff;
    EXPECT_TRUE(MatchesWindowDigest("upload-written.unt.sha256", written));
    EXPECT_TRUE(MatchesWindowJournal("upload", sim.Journal()));
    EXPECT_EQ(dir.Contents().size(), 1u);  // nothing else beside it
}

TEST_P(CliJourney, RestoreIsTheWindowsDownload) {
    Sim sim(GetParam());
    const std::string unt = dir.Path("unit.unt");
    ASSERT_TRUE(WriteBytes(unt, sim.Device([](DeviceSim& d) { return journey::UnitFileOf(d); })));
    const OstrelResult r = Run(sim, {"restore", unt});
    ExpectDone(r);
    EXPECT_EQ(r.out, "Sent " + unt + " to the processor; it restarts\n");
    EXPECT_TRUE(sim.Device([](DeviceSim& d) { return d.resetRequested; }));
    EXPECT_TRUE(MatchesWindowJournal("download", sim.Journal()));
}

TEST_P(CliJourney, ALinkLostDuringTheReadWritesNoFile) {
    // As the window's journey loses it: from the fourth FIR block request on,
    // nothing reaches the device (the connection drops, or the port goes quiet).
    Sim sim(GetParam(), [](DeviceSim& d) {
        journey::SetUpDevice(d);
        d.beforeRequest = [blocks = 0](DeviceSim& device, const BSTM& frame) mutable {
            if (frame.size() > 5 && frame[5] == mcs::ReadFirBlock && ++blocks == 4)
                device.SetFault(devsim::Fault::DropLink);
        };
    });
    // A file of an earlier read is there: it stays as it was.
    const std::string prs = dir.Path("lost.prs");
    ASSERT_TRUE(WriteText(prs, "an earlier read"));
    const auto before = dir.Contents();
    const OstrelResult r = Run(sim, {"read", prs});
    EXPECT_EQ(r.status, 3) << r.Describe();
    // A closed connection is told at once; a quiet port after the time-outs.
    EXPECT_TRUE(OneLineWith(r.err, GetParam() == Medium::Net ? "the processor closed the connection"
                                                             : "the processor stopped answering"))
        << r.Describe();
    EXPECT_EQ(dir.Contents(), before);
    EXPECT_TRUE(MatchesWindowJournal("lost-link", sim.Journal()));
}

}  // namespace
}  // namespace cli_journal_test
}  // namespace clitest
