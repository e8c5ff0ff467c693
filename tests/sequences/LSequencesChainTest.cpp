// The acknowledgement chains: store, recall, factory default, a change and
// the start of a download each send one request and let every
// acknowledgement send exactly the next one. The chains start where a program
// starts them, and the device ID is not 1, so a request built with a fixed ID
// shows.
#include <gtest/gtest.h>

#include <functional>

#include "LPresetFile.h"
#include "SequenceRig.h"
#include "TempDir.h"

namespace l_sequences_chain_test {

using namespace seqtest;
using S = SequenceState;

namespace {

constexpr std::uint8_t kId = 7;
constexpr int kKeepAliveTimeoutMs = 5001;  // told apart from the sequences' own

struct Reply {
    std::uint8_t code;
    BSTM payload;
};
const Reply kAck{0x01, {}};

struct Step {
    Reply reply;
    std::vector<Sent> sent;  // exactly these, in answer to the reply
    S state;                 // the step that waits afterwards
    int timeoutMs = 0;       // the link's time-out the step sets; 0: it sets none
};

struct Chain {
    const char* name;
    std::function<void(SequenceRig&)> start;
    std::vector<Sent> first;
    S state;
    int timeoutMs;
    std::vector<Step> steps;
};

BSTM Bytes(std::string_view text, std::size_t size) {
    BSTM b(size, 0);
    for (std::size_t i = 0; i < size && i < text.size(); ++i) b[i] = std::uint8_t(text[i]);
    return b;
}

BSTM Concat(BSTM head, const BSTM& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A unit file with preset 2 stored (the device marks a stored preset with FF
// in its reserved word) under a header of 0x40, 0x41, ...
struct UnitFile {
    explicit UnitFile(const std::string& dir) {
        FakeMain main;
        LUnitControl content(main);
        for (std::size_t i = 0; i < content.unitHeader.size(); ++i)
            content.unitHeader[i] = std::uint8_t(0x40 + i);
        content.presetFlags[1] = 1;
        content.presets[1].index = 2;
        auto& image = content.presets[1].image;
        image = LUnitControl::DefaultImage();
        image[0] = image[1] = 0xFF;
        image[unit::kPresetName] = 'T';
        unit::WriteU16(image, unit::RecordOffset(0) + unit::kInGain, 111);
        path = dir + "/two.unt";
        const BSTM bytes = content.SerializeUnit({});
        ostrel::WriteFileReplacing(path, bytes);
        record.assign(bytes.begin() + ostrel::kUnitRecordsOffset + ostrel::kUnitRecordSize,
                      bytes.begin() + ostrel::kUnitRecordsOffset + 2 * ostrel::kUnitRecordSize);
    }
    // Bytes of chunk c of the record: image bytes 50c .. 50c + 49.
    BSTM Chunk(int c) const {
        const auto first = record.begin() + 1 + 50 * c;
        return BSTM(first, first + 50);
    }
    std::string path;
    BSTM record;
};

}  // namespace

TEST(AcknowledgementChains, EachStepSendsExactlyTheNextRequest) {
    testsupport::TempDir dir;
    const UnitFile file(dir.path);
    BSTM header{1, 0, 30};
    for (int i = 1; i <= 30; ++i) header.push_back(std::uint8_t(0x40 + i));

    const std::vector<Chain> chains = {
        {"store",
         [](SequenceRig& r) { r.seq.StorePreset(4, "Stage Left 2024"); },
         {{0x26, Bytes("Stage Left 2024", 14)}},
         S::StoreNameSent,
         10000,
         {{kAck, {{0x21, {5}}}, S::StoreSent, 10000},
          {kAck, {{0x12, {}}}, S::Idle},
          {kAck, {}, S::Idle}}},
        {"recall",
         [](SequenceRig& r) { r.seq.RecallPreset(12); },
         {{0x20, {12}}},
         S::RecallSent,
         50000,
         {{kAck, {{0x56, {0, 0, 0}}}, S::Idle, 5000}}},
        {"recall of the factory preset",
         [](SequenceRig& r) { r.seq.RecallPreset(0); },
         {{0x20, {0}}},
         S::RecallSent,
         50000,
         {{kAck, {{0x56, {0, 0, 0}}}, S::Idle, 5000}}},
        {"factory default",
         [](SequenceRig& r) { r.seq.StartFactoryDefault(); },
         {{0x23, {}}},
         S::FactoryDefaultSent,
         10000,
         {{kAck, {{0x22, {}}}, S::Idle, 5000}, {kAck, {}, S::Idle}}},
        {"change",
         [](SequenceRig& r) {
             // The window's copy: the device copies, and its acknowledgement reads again.
             r.seq.ExpectChangeAck();
             r.host.SendCmd(CM_MCS_CMD(kId, mcs::CopyChannel, 0, 1), true, kFrameFull);
         },
         {{0x2A, {0, 1}}},
         S::ChangeSent,
         1000,
         {{kAck, {{0x22, {}}}, S::Idle, 5000}}},
        {"download start",
         [&](SequenceRig& r) {
             r.host.windows.files.path = file.path;
             r.seq.DownloadUnitFile();
         },
         {{0x23, {}}},
         S::DownloadStarted,
         10000,
         {{kAck, {{0x1A, header}}, S::UnitHeaderWritten},
          // Record 1 holds no stored preset: the first chunk is record 2's,
          // for preset index 1.
          {kAck, {{0x25, Concat({0, 1}, file.Chunk(0))}}, S::Idle},
          {{0x25, {0}}, {{0x25, Concat({1, 1}, file.Chunk(1))}}, S::Idle},
          {{0x25, {1}}, {{0x25, Concat({2, 1}, file.Chunk(2))}}, S::Idle}}},
    };

    for (const Chain& chain : chains) {
        SCOPED_TRACE(chain.name);
        SequenceRig r;
        r.host.deviceId = kId;
        r.Online();
        chain.start(r);
        EXPECT_EQ(r.NewRequests(), chain.first);
        EXPECT_EQ(r.seq.sequenceState, chain.state);
        EXPECT_EQ(r.host.timeoutMs, chain.timeoutMs);
        for (std::size_t i = 0; i < chain.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            const Step& step = chain.steps[i];
            r.ForgetAllButTheLast();
            // The keep-alive sets a time-out of its own between two steps.
            r.host.timeoutMs = kKeepAliveTimeoutMs;
            r.Receive(step.reply.code, step.reply.payload);
            EXPECT_EQ(r.NewRequests(), step.sent);
            EXPECT_EQ(r.seq.sequenceState, step.state);
            EXPECT_EQ(r.host.timeoutMs, step.timeoutMs ? step.timeoutMs : kKeepAliveTimeoutMs);
        }
        EXPECT_EQ(r.host.RequestId(), kId);
    }
}

TEST(AcknowledgementChains, OfflineNoChainStartsAndNothingIsLeftWaiting) {
    // A step left set offline would run on the first acknowledgement of the
    // next connection.
    SequenceRig r;
    r.seq.StorePreset(0, "x");
    r.seq.RecallPreset(3);
    r.seq.StartFactoryDefault();
    EXPECT_EQ(r.seq.sequenceState, S::Idle);
    EXPECT_TRUE(r.host.sent.empty());
    EXPECT_FALSE(r.host.Running(SeqTimer::PresetLoadCount));
    EXPECT_EQ(r.host.windows.progress.modalShows, 0);
}

TEST(AcknowledgementChains, AStoreOrRecallOutsideTheDevicesPresetsSendsNothing) {
    for (int index : {-1, 30}) {
        SequenceRig r;
        r.Online();
        r.seq.StorePreset(index, "x");
        EXPECT_TRUE(r.host.sent.empty()) << index;
        EXPECT_EQ(r.seq.sequenceState, S::Idle);
    }
    for (int number : {-1, 31}) {
        SequenceRig r;
        r.Online();
        r.seq.RecallPreset(number);
        EXPECT_TRUE(r.host.sent.empty()) << number;
        EXPECT_EQ(r.seq.sequenceState, S::Idle);
    }
}

TEST(AcknowledgementChains, TheStoreShowsItsPresetAndTheRecallMovesTheBarWhileTheDeviceLoads) {
    SequenceRig r;
    r.Online();
    r.seq.StorePreset(4, "Stage Left 2024");
    auto& face = r.host.windows.face;
    auto& progress = r.host.windows.progress;
    EXPECT_EQ(face.presetNumber, "U05");
    EXPECT_EQ(face.presetName, "Stage Left 202");  // the 14 bytes the device keeps
    EXPECT_EQ(r.model.presetFlags[4], 1);
    EXPECT_EQ(r.seq.currentPreset, 5);
    EXPECT_EQ(progress.text, "SID_STORE_PRESET");
    EXPECT_EQ(progress.maximum, 2);
    EXPECT_EQ(progress.modalShows, 1);
    r.Ack();
    EXPECT_EQ(progress.position, 1);
    r.Ack();
    EXPECT_EQ(progress.position, 2);
    EXPECT_EQ(progress.closes, 1);
    EXPECT_TRUE(face.levelPoll);

    r.seq.RecallPreset(7);
    EXPECT_FALSE(face.levelPoll);
    EXPECT_EQ(progress.text, "SID_LOAD_PRESET");
    EXPECT_EQ(progress.maximum, 400);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.host.Fire(SeqTimer::PresetLoadCount));
    EXPECT_EQ(progress.position, 3);
    // The keep-alive that ended the store is answered first: the recall's
    // step waits for the recall's own acknowledgement.
    r.Ack();
    EXPECT_TRUE(r.host.Running(SeqTimer::PresetLoadCount));
    EXPECT_EQ(r.seq.sequenceState, S::RecallSent);
    r.Ack();
    EXPECT_FALSE(r.host.Running(SeqTimer::PresetLoadCount));
    EXPECT_EQ(progress.text, "SID_UPLOAD_FIR_COEFFICIENT");
    EXPECT_EQ(progress.maximum, 1261);
    EXPECT_EQ(r.seq.currentPreset, 7);
}

}  // namespace l_sequences_chain_test
