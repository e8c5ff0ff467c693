// The reply dispatcher on its own: replies handed to it directly, the
// requests it sends seen on a real link over a recording medium.
#include <gtest/gtest.h>

#include <bit>

#include "FMain.h"
#include "LCmd.h"
#include "MainTestFakes.h"
#include "MainTestLinks.h"

namespace f_main_dispatch_test {

using maintest::RecordingMedium;
using Kind = RecordingMedium::Kind;

namespace {

// A reply of the device: 10 02 id 00 LEN code payload 10 03 xor.
BSTM Reply(std::uint8_t code, const BSTM& payload = {}, std::uint8_t id = 1) {
    BSTM f{0x10, 0x02, id, 0x00, std::uint8_t(payload.size() + 1), code};
    for (auto b : payload) f.push_back(b);
    f.push_back(0x10);
    f.push_back(0x03);
    std::uint8_t x = 0;
    for (auto b : f) x ^= b;
    f.push_back(x);
    return f;
}

// Code and payload of the frames handed to the link.
struct Sent {
    std::uint8_t code;
    BSTM payload;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> Requests(RecordingMedium& m) {
    std::vector<Sent> out;
    for (const BSTM& f : m.Frames()) out.push_back({f[5], BSTM(f.begin() + 6, f.end() - 3)});
    return out;
}

struct Fixture {
    RecordingMedium medium;
    maintest::FakeProgress progress;
    maintest::FakeFace face;
    maintest::FakeConnectWindow connectWindow;
    maintest::FakeLockDialogs lockDialogs;
    TfmMain w;
    explicit Fixture(Kind kind = Kind::Net) {
        medium.Attach(w, kind);
        w.progress = &progress;
        w.face = &face;
        w.connectWindow = &connectWindow;
        w.lockDialogs = &lockDialogs;
        w.sequences->connected = w.sequences->online = true;
    }
    // A reply of the device, answering a request of code `request`.
    void Receive(std::uint8_t code, const BSTM& payload = {}, std::uint8_t id = 1,
                 std::uint8_t request = 0) {
        w.sequences->OnFrame(LCmd(Reply(code, payload, id), kFrameFull), LCmd(id, request));
    }
    void Ack(std::uint8_t request) { Receive(0x01, {}, 1, request); }
};

}  // namespace

TEST(Dispatch, APresetNumberOutsideTheDevicesPresetsIsNotTaken) {
    Fixture f;
    f.Receive(0x14, {7});
    EXPECT_EQ(f.w.sequences->currentPreset, 7);
    f.Receive(0x14, {255});
    EXPECT_EQ(f.w.sequences->currentPreset, 7);
    f.Receive(0x14, {31});
    EXPECT_EQ(f.w.sequences->currentPreset, 7);
    // The read goes on all the same: each start asks for the names.
    EXPECT_EQ(Requests(f.medium).size(), 3u);
}

TEST(Dispatch, ForeignDeviceIdIsDroppedOverSerialAndNetworkAndAdoptedOverUsb) {
    for (Kind kind : {Kind::Com, Kind::Net, Kind::Usb}) {
        Fixture f(kind);
        f.w.SetDeviceId(5);
        f.Receive(0x14, {3}, 6);
        if (kind == Kind::Usb) {
            EXPECT_EQ(f.w.GetDeviceId(), 6);
            EXPECT_EQ(f.w.sequences->currentPreset, 3);
            EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x29, {0}}}));
            EXPECT_EQ(f.medium.Frames()[0][3], 6);  // the next request carries the adopted ID
        } else {
            EXPECT_EQ(f.w.GetDeviceId(), 5) << int(kind);
            EXPECT_EQ(f.w.sequences->currentPreset, 0);
            EXPECT_TRUE(f.medium.Frames().empty());
            EXPECT_TRUE(f.w.SequenceTimer(ostrel::SeqTimer::ComScan).isActive());
        }
    }
    // Over USB an ID outside 1..254 is not adopted, and the reply is still handled.
    Fixture f(Kind::Usb);
    f.Receive(0x14, {4}, 0);
    EXPECT_EQ(f.w.GetDeviceId(), 1);
    EXPECT_EQ(f.w.sequences->currentPreset, 4);
}

TEST(Dispatch, AcknowledgementsChainTheStore) {
    Fixture f;
    f.progress.maximum = 2;
    f.w.sequences->currentPreset = 5;
    f.w.sequences->sequenceState = SequenceState::StoreNameSent;
    f.Ack(0x26);
    EXPECT_EQ(f.w.sequences->sequenceState, SequenceState::StoreSent);
    EXPECT_EQ(f.progress.position, 1);
    EXPECT_EQ(f.w.netLink()->GetTimeout(), 10000u);
    f.Ack(0x21);
    EXPECT_EQ(f.w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_EQ(f.progress.position, 2);
    EXPECT_EQ(f.progress.closes, 1);
    EXPECT_TRUE(f.face.levelPoll);
    EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x21, {5}}, {0x12, {}}}));
}

TEST(Dispatch, AcknowledgementStepsByState) {
    using S = SequenceState;
    struct Case {
        S state;
        std::uint8_t acked;  // the request the acknowledgement answers
        std::vector<Sent> sent;
        S next;
    };
    for (const auto& c :
         {Case{S::RecallSent, 0x20, {{0x56, {0, 0, 0}}}, S::Idle},
          Case{S::FactoryDefaultSent, 0x23, {{0x22, {}}}, S::Idle},
          Case{S::ChangeSent, 0x2A, {{0x22, {}}}, S::Idle},
          Case{S::ChangeSent, 0x12, {{0x22, {}}}, S::Idle},
          Case{S::PresetSelected, 0x24, {{0x28, {0}}}, S::Idle}, Case{S::Idle, 0x34, {}, S::Idle},
          Case{S(7), 0x34, {}, S::Idle}, Case{S::UnlockPending, 0x12, {}, S::UnlockPending},
          // The acknowledgement of what was in flight when the
          // step began (a keep-alive, an edit) moves no step.
          Case{S::RecallSent, 0x12, {}, S::RecallSent},
          Case{S::StoreNameSent, 0x34, {}, S::StoreNameSent},
          Case{S::ChangeSent, 0x3B, {}, S::ChangeSent},
          Case{S::DownloadStarted, 0x12, {}, S::DownloadStarted}}) {
        Fixture f;
        f.w.sequences->sequenceState = c.state;
        f.Ack(c.acked);
        EXPECT_EQ(f.w.sequences->sequenceState, c.next) << int(c.state);
        EXPECT_EQ(Requests(f.medium), c.sent) << int(c.state);
    }
}

TEST(Dispatch, AcknowledgementsChainTheDownloadStart) {
    Fixture f;
    f.w.sequences->unitHeader.assign(31, 0);
    for (int i = 0; i < 31; ++i) f.w.sequences->unitHeader[std::size_t(i)] = std::uint8_t(0x40 + i);
    f.w.sequences->sequenceState = SequenceState::DownloadStarted;
    f.w.SequenceTimer(ostrel::SeqTimer::PresetLoadCount).start();
    f.Ack(0x23);
    EXPECT_EQ(f.w.sequences->sequenceState, SequenceState::UnitHeaderWritten);
    EXPECT_FALSE(f.w.SequenceTimer(ostrel::SeqTimer::PresetLoadCount).isActive());
    EXPECT_EQ(f.progress.maximum, 38610);
    EXPECT_EQ(f.progress.text, "SID_DOWNLOAD_PRESET");
    auto sent = Requests(f.medium);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, 0x1A);
    EXPECT_EQ(sent[0].payload.size(), 3u + 30);
    EXPECT_EQ(sent[0].payload[3], 0x41);  // header bytes 1..30
    // No stored record at all: straight to the FIR phase, which ends with 0x10.
    f.Ack(0x1A);
    EXPECT_EQ(f.w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::UnitDownloadFir);
    EXPECT_EQ(Requests(f.medium).back().code, 0x10);
    // Its acknowledgements move the bar; the final connect reply ends the download.
    const int before = f.progress.position;
    f.Ack(0x58);
    EXPECT_EQ(f.progress.position, before + 1);
    f.Receive(0x10);
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::None);
    EXPECT_TRUE(f.w.SequenceTimer(ostrel::SeqTimer::DownloadEnd).isActive());
    EXPECT_EQ(Requests(f.medium).back().code, 0x10);  // no identify request
}

TEST(Dispatch, ConnectReplyStartsTheIdentifyStep) {
    Fixture f;
    f.w.sequences->connected = false;
    f.w.sequences->connecting = true;
    f.Receive(0x10);
    EXPECT_TRUE(f.w.sequences->connected);
    EXPECT_FALSE(f.w.sequences->connecting);
    EXPECT_FALSE(f.face.addressEnabled);
    EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x13, {}}}));
    EXPECT_EQ(f.w.netLink()->GetTimeout(), 5000u);
    EXPECT_EQ(f.w.netLink()->GetMaxRetries(), 3);
    EXPECT_FALSE(f.w.netLink()->GetKeepAliveOff());
    // The answer to a resent connect request, once the link is up, starts nothing.
    f.Receive(0x10);
    EXPECT_TRUE(f.w.sequences->connected);
    EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x13, {}}}));
}

TEST(Dispatch, LevelsEndThePresetFileProgressPastTen) {
    Fixture f;
    f.progress.maximum = 1280;
    f.w.sequences->progressMode = ostrel::ProgressMode::PresetFileSent;
    f.progress.position = 10;
    f.Receive(0x40, BSTM(42, 0));
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::PresetFileSent);
    EXPECT_EQ(f.face.levels, 1);
    f.progress.position = 11;
    f.Receive(0x40, BSTM(42, 0));
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::None);
    EXPECT_EQ(f.progress.closes, 1);
    EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x12, {}}}));
    // 0x59 with byte 0 = 1 ends it as well, the bar full.
    f.w.sequences->progressMode = ostrel::ProgressMode::PresetFileSent;
    f.Receive(0x59, {1});
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::None);
    EXPECT_EQ(f.progress.position, 1280);
    f.Receive(0x59, {1});  // mode 0: nothing more
    EXPECT_EQ(Requests(f.medium).size(), 2u);
}

TEST(Dispatch, PasswordAnswerOnlyWithByteZeroClear) {
    Fixture f;
    f.Receive(0x2D, {1, 1});
    EXPECT_TRUE(f.lockDialogs.answers.empty());
    f.Receive(0x2D, {0, 2});
    EXPECT_EQ(f.lockDialogs.answers, std::vector<int>{2});
}

TEST(Dispatch, RepliesOutsideTheirSequenceSendNothing) {
    Fixture f;
    f.Receive(0x19, BSTM(31, 7));  // a header reply with no upload running
    f.Receive(0x25, {3});          // a chunk acknowledgement with no download running
    BSTM chunk(51, 0);
    chunk[0] = 3;
    f.Receive(0x28, chunk);  // a stored chunk with no preset chosen
    BSTM name(15, 'x');
    name[0] = 31;
    f.Receive(0x29, name);       // a name index past the list
    f.Receive(0x77, {1, 2, 3});  // unknown
    EXPECT_TRUE(f.medium.Frames().empty());
    EXPECT_EQ(f.w.unitControl->unitHeader[0], 7);
}

TEST(Dispatch, PresetNamesRunToTheFirRead) {
    Fixture f;
    f.w.sequences->currentPreset = 30;
    f.Receive(0x29, {29, 'L', 'a', 's', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(f.w.unitControl->GetPresetName()[0], 'L');
    EXPECT_EQ(Requests(f.medium), (std::vector<Sent>{{0x56, {0, 0, 0}}}));
    EXPECT_EQ(f.progress.maximum, 1261);
    EXPECT_EQ(f.progress.text, "SID_UPLOAD_FIR_COEFFICIENT");
}

TEST(Dispatch, LinkErrorWhileConnectedEndsInLinkBroken) {
    Fixture f;
    f.w.sequences->sequenceState = SequenceState::StoreNameSent;
    f.w.sequences->progressMode = ostrel::ProgressMode::PresetFileSent;
    f.progress.shown = true;
    f.connectWindow.found = true;
    const LLinkId id = f.w.netLink()->Id();
    f.w.links.OnLinkError(id, kLinkErrorNoReply, 1);
    EXPECT_EQ(f.w.netLink(), nullptr);
    EXPECT_FALSE(f.w.sequences->connected || f.w.sequences->online);
    EXPECT_EQ(f.w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_EQ(f.w.sequences->progressMode, ostrel::ProgressMode::None);
    EXPECT_FALSE(f.progress.shown);
    EXPECT_EQ(f.connectWindow.linkBroken, 1);
    EXPECT_EQ(f.connectWindow.modalShows, 1);
    EXPECT_EQ(f.face.linkName, "Disconnected");
    // A late error of the released link changes nothing more.
    f.w.links.OnLinkError(id, kLinkErrorNoReply, 1);
    EXPECT_EQ(f.connectWindow.linkBroken, 1);
}

TEST(Dispatch, OtherLinkErrorsWhileOnlyConnectingDoNothing) {
    Fixture f;
    f.w.sequences->connected = f.w.sequences->online = false;
    f.w.sequences->connecting = true;
    f.w.links.OnLinkError(f.w.netLink()->Id(), kLinkErrorCloseTimeout, 0);
    EXPECT_NE(f.w.netLink(), nullptr);
    EXPECT_TRUE(f.connectWindow.scans.empty());
    f.w.links.OnLinkError(f.w.netLink()->Id(), kLinkErrorNoReply, 0);
    EXPECT_EQ(f.w.netLink(), nullptr);
    EXPECT_EQ(f.connectWindow.scans, std::vector<int>{0});
    EXPECT_EQ(f.connectWindow.modalShows, 0);
}

namespace {

// One FIR block reply: byte 0, block high, block low, then the data.
BSTM FirBlock(int block, const BSTM& data) {
    BSTM p{0, std::uint8_t(block >> 8), std::uint8_t(block)};
    for (auto b : data) p.push_back(b);
    return p;
}
BSTM Words(std::initializer_list<std::uint32_t> words) {
    BSTM out;
    for (auto w : words)
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(w >> (8 * i)));
    return out;
}
std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

}  // namespace

TEST(FirRead, AnEndWordOnTheLastWordOfABlockFillsToTheNextChannel) {
    Fixture f;
    f.w.sequences->StartFirRead(0);
    BSTM data;
    for (int k = 0; k < 12; ++k) {
        for (auto b : Words({Bits(float(k + 1))})) data.push_back(b);
    }
    for (auto b : Words({0xFFFFFFFF})) data.push_back(b);
    f.w.inputFirCoeffs[0].fill(9.0f);
    f.Receive(0x56, FirBlock(0, data));
    EXPECT_EQ(f.w.inputFirCoeffs[0][11], 12.0f);
    EXPECT_EQ(f.w.inputFirCoeffs[0][12], 0.0f);
    EXPECT_EQ(f.w.inputFirCoeffs[0][2047], 0.0f);
    EXPECT_EQ(f.w.sequences->firCursor, 2048);
    EXPECT_EQ(f.w.sequences->firBlockOffset, 28);
    EXPECT_TRUE(f.w.SequenceTimer(ostrel::SeqTimer::ProcessShow).isActive());
    const auto sent = Requests(f.medium);
    EXPECT_EQ(sent.back(), (Sent{0x56, {0, 157, 0}}));  // block 157, low byte first
}

TEST(FirRead, RepeatedBlocksNeverWritePastTheArrays) {
    Fixture f;
    f.w.sequences->StartFirRead(0);
    // A device that answers block 5 with full data, over and over.
    const BSTM data(52, 0x11);
    for (int i = 0; i < 1400; ++i) f.Receive(0x56, FirBlock(5, data));
    EXPECT_LE(f.w.sequences->firCursor, 2048);  // input A's words stay in input A
    EXPECT_EQ(f.w.inputFirCoeffs[1][0], 1.0f);
    // An empty output 8 (from byte 28 of its block) ends the read with the parameter request.
    BSTM last(52, 0xFF);
    for (int i = 0; i < 28; ++i) last[std::size_t(i)] = 0x11;
    f.Receive(0x56, FirBlock(1181, last));
    EXPECT_EQ(f.w.outputFirCoeffs[7][0], 1.0f);
    EXPECT_EQ(Requests(f.medium).back(), (Sent{0x27, {0}}));
}

}  // namespace f_main_dispatch_test
