// The milestones a program without windows waits on, with the simulated
// device answering every request. Each runs twice: on a host with the windows'
// fakes, and on one without any window (the command line's case), where
// nothing the sequences need may hang on a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "LFileCommands.h"
#include "LLinkOwner.h"
#include "LPresetFile.h"
#include "SequenceRig.h"
#include "TempDir.h"

namespace l_sequences_events_test {

using namespace seqtest;
using devsim::DeviceSim;

namespace {

// The first milestone of a connect to the simulated device: "identity " followed by the text the
// device answers with, so it has to follow the simulator's identity text.
const std::string kIdentity = "identity Ostrel V010 DSP 4x8";

// Each TEST_P runs once per value given at the instantiation below: true builds the host with the
// windows' fakes, false builds it with no window at all.
class Milestones : public testing::TestWithParam<bool> {
  protected:
    // Set in the constructor, before any test body runs, so the very first Connect already sees
    // which kind of host it talks to.
    Milestones() { r.host.withWindows = GetParam(); }

    // Connect and the whole read, as far as `readBeyondNames` lets it go.
    void ConnectAndRead() {
        // The connect and every answer to it run to the end inside Converse, so on return the
        // milestones of the whole read are already recorded.
        r.seq.Connect(LinkKind::Net);
        r.Converse(device);
    }
    // Returns the milestones and clears them, so each check sees only what happened since the last
    // call; a bare call just discards the milestones of an earlier step.
    std::vector<std::string> Events() {
        auto e = r.events.events;
        r.events.events.clear();
        return e;
    }

    DeviceSim device;
    SequenceRig r;
    testsupport::TempDir dir;
};

}  // namespace

TEST_P(Milestones, AConnectReportsTheIdentityTheStatusTheNamesAndTheRead) {
    // A lock of 0x02 in the device's mask and state shows up as "status 2/2" and does not hold the
    // read, so the milestones still run on to "read".
    device.lockMask = 0x02;
    device.lockState = 0x02;
    // A byte away from its default, so the image comparison below shows the read really brought
    // the device's image over.
    device.image[unit::kDelayUnit] = 1;
    ConnectAndRead();
    EXPECT_EQ(Events(), (std::vector<std::string>{kIdentity, "status 2/2", "names", "read"}));
    EXPECT_EQ(r.model.image, device.image);
    EXPECT_TRUE(r.seq.online);
    EXPECT_FALSE(r.host.Running(SeqTimer::ProcessShow));  // the read ended before it showed
}

TEST_P(Milestones, WithoutReadingBeyondTheNamesTheConnectStopsBeforeTheFirRead) {
    // The connect ends on the names: its last request is 0x29 with 29, no 0x56 or 0x27 request
    // goes out, and the session still counts as online.
    r.seq.readBeyondNames = false;
    ConnectAndRead();
    EXPECT_EQ(Events(), (std::vector<std::string>{kIdentity, "status 0/0", "names"}));
    EXPECT_EQ(r.host.Requests().back(), (Sent{0x29, {29}}));
    for (const Sent& s : r.host.Requests()) {
        EXPECT_NE(s.code, 0x56);
        EXPECT_NE(s.code, 0x27);
    }
    EXPECT_TRUE(r.seq.online);
}

TEST_P(Milestones, RecallFactoryDefaultAndAChangeEachEndInARead) {
    ConnectAndRead();
    // Drops the connect's milestones so each check below sees only what its own step reported.
    Events();
    r.seq.RecallPreset(0);
    r.Converse(device);
    EXPECT_EQ(Events(), std::vector<std::string>{"read"});
    r.seq.StartFactoryDefault();
    r.Converse(device);
    EXPECT_EQ(Events(), (std::vector<std::string>{"names", "read"}));
    // The change acknowledgement is expected before the copy goes out, so the device's
    // acknowledgement of it starts the reread of names and image.
    r.seq.ExpectChangeAck();
    r.host.SendCmd(CM_MCS_CMD(r.host.deviceId, mcs::CopyChannel, 0, 1), true, kFrameFull);
    r.Converse(device);
    EXPECT_EQ(Events(), (std::vector<std::string>{"names", "read"}));
}

TEST_P(Milestones, AStoreReportsItsEnd) {
    ConnectAndRead();
    Events();
    r.seq.StorePreset(2, "Mine");
    r.Converse(device);
    EXPECT_EQ(Events(), std::vector<std::string>{"stored"});
    EXPECT_TRUE(device.presets[2].present);
    EXPECT_EQ(device.presets[2].image[unit::kPresetName], 'M');
    EXPECT_EQ(r.seq.sequenceState, SequenceState::Idle);
}

TEST_P(Milestones, APresetFileOnTheDeviceReportsItsEnd) {
    ConnectAndRead();
    Events();
    // The file of other settings than the device's.
    unit::WriteU16(r.model.image, unit::RecordOffset(1) + unit::kInGain, 150);
    // The file carries input gain 150 for record 1, a value the device's image does not hold.
    BSTM file = r.model.SerializePreset();
    // The serialized preset gets a trailing 0x0D 0x0A, and OpenPresetFile is expected to accept
    // the file with it.
    file.push_back(0x0D);
    file.push_back(0x0A);
    r.host.windows.files.path = dir.path + "/show.prs";
    ASSERT_TRUE(ostrel::WriteFileReplacing(*r.host.windows.files.path, file));
    // The model goes back to the device's image, so the 150 checked at the end can only have come
    // from the file.
    r.model.image = device.image;

    ASSERT_TRUE(r.seq.OpenPresetFile());
    EXPECT_EQ(r.seq.progressMode, ostrel::ProgressMode::PresetFileSent);
    r.Converse(device);
    EXPECT_EQ(Events(), std::vector<std::string>{"preset file sent"});
    EXPECT_EQ(r.seq.progressMode, ostrel::ProgressMode::None);
    EXPECT_EQ(unit::ReadU16(device.image, unit::RecordOffset(1) + unit::kInGain), 150);
}

TEST_P(Milestones, AnUploadReportsWhetherItWroteItsFile) {
    // Preset 3 is marked stored with 0xFF in its first two image bytes, so the upload has a stored
    // preset to fetch.
    device.presets[3].present = true;
    device.presets[3].image[0] = device.presets[3].image[1] = 0xFF;
    ConnectAndRead();
    // The written round comes first: its file is what the size check at the end finds, and the
    // cancelled round afterwards writes none.
    for (bool written : {true, false}) {
        SCOPED_TRACE(written ? "written" : "cancelled");
        Events();
        if (written)
            r.host.windows.files.path = dir.path + "/unit";
        else
            r.host.windows.files.path.reset();
        r.seq.StartUpload();
        r.Converse(device);
        EXPECT_TRUE(Events().empty());  // the file is written a moment after the last block
        ASSERT_TRUE(r.host.Fire(SeqTimer::Upload));
        EXPECT_TRUE(Events().empty());
        ASSERT_TRUE(r.host.Fire(SeqTimer::UploadEnd));
        // The milestone tells the two outcomes apart, and each round ends with the request 0x24
        // with 31.
        EXPECT_EQ(Events(), std::vector<std::string>{written ? "uploaded" : "uploaded, no file"});
        EXPECT_EQ(r.host.Requests().back(), (Sent{0x24, {31}}));
        // Lets the device answer that last request, so the second round starts on a link with
        // nothing outstanding.
        r.Converse(device);
    }
    // The path was given without an extension; the written file carries ".unt" and the full unit
    // file size.
    EXPECT_EQ(std::filesystem::file_size(dir.path + "/unit.unt"), ostrel::kUnitFileSize);
}

TEST_P(Milestones, ADownloadReportsItsEndAndTheConnectionEndsAfterIt) {
    ConnectAndRead();
    Events();
    // A unit file with preset 4 stored.
    LUnitControl content(r.host);
    content.presetFlags[3] = 1;
    content.presets[3].index = 4;
    content.presets[3].image = LUnitControl::DefaultImage();
    content.presets[3].image[0] = 0xFF;
    const std::string path = dir.path + "/four.unt";
    ASSERT_TRUE(ostrel::WriteFileReplacing(path, content.SerializeUnit({})));
    r.host.windows.files.path = path;

    ASSERT_TRUE(r.seq.DownloadUnitFile());
    r.Converse(device);
    // Nothing is reported until the download's end timer fires; then the request 0x04 goes out,
    // and only the disconnect timer takes the session offline.
    EXPECT_TRUE(Events().empty());
    ASSERT_TRUE(r.host.Fire(SeqTimer::DownloadEnd));
    EXPECT_EQ(Events(), std::vector<std::string>{"downloaded"});
    EXPECT_EQ(r.host.Requests().back(), (Sent{0x04, {}}));
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(Events(), std::vector<std::string>{"offline"});
    EXPECT_TRUE(device.presets[3].present);
}

TEST_P(Milestones, AConnectionEndsOfflineWhetherEndedOrBroken) {
    ConnectAndRead();
    Events();
    // An ended connection reports "offline" only once the disconnect timer has fired, after the
    // device has answered.
    r.seq.EndConnection();
    r.Converse(device);
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(Events(), std::vector<std::string>{"offline"});
    EXPECT_FALSE(r.seq.online);

    ConnectAndRead();
    Events();
    // A broken link reports "offline" at once, with no timer in between.
    r.seq.OnLinkError(kLinkErrorNoReply);
    EXPECT_EQ(Events(), std::vector<std::string>{"offline"});
    EXPECT_FALSE(r.seq.connected);
}

// Names each run by its host, so a failure shows whether the windows were there.
INSTANTIATE_TEST_SUITE_P(Sequences, Milestones, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithWindows" : "WithoutWindows";
                         });

}  // namespace l_sequences_events_test
