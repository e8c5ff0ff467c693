// The simulated device on its own: one reply per request, the state it keeps,
// and its misbehaviour.

#include <gtest/gtest.h>

#include <bit>

#include "DeviceSim.h"
#include "LCmd.h"
#include "LReplies.h"
#include "LUnitControl.h"

namespace device_sim_test {

using devsim::DeviceSim;
using devsim::Fault;

namespace {

BSTM Req(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}

// Sends one request; returns the single reply parsed.
LCmd Ask(DeviceSim& d, const LCmd& packet) {
    auto out = d.Receive(Req(packet));
    EXPECT_EQ(out.size(), 1u);
    if (out.empty()) return {};
    return LCmd(out[0].bytes, kFrameFull);
}

TEST(DeviceSim, AnswersTheReadChain) {
    DeviceSim d;
    d.deviceId = 7;
    EXPECT_EQ(Ask(d, CM_MCS_CMD(7, mcs::Connect)).code, mcs::Connect);
    LCmd id = Ask(d, CM_MCS_CMD(7, mcs::Identify));
    EXPECT_EQ(id.code, mcs::Identify);
    EXPECT_EQ(id.deviceId, 7);
    EXPECT_EQ(std::string(id.data.begin(), id.data.end()).substr(0, 11), "Ostrel V010");
    d.lockMask = 0x02;
    d.lockState = 0x02;
    d.panelFlags = {1, 2, 3};
    EXPECT_EQ(Ask(d, CM_MCS_CMD(7, mcs::ReadUnitStatus)).data,
              (BSTM{0, 0, 0, 0, 0, 2, 1, 2, 3, 2}));
    d.presets[4].present = true;
    LCmd flags = Ask(d, CM_MCS_CMD(7, mcs::ReadPresetFlags));
    ASSERT_EQ(flags.data.size(), 30u);
    EXPECT_EQ(flags.data[4], 0xFF);
    EXPECT_EQ(flags.data[0], 0x00);
    LCmd name = Ask(d, CM_MCS_CMD(7, mcs::ReadPresetName, 4));
    EXPECT_EQ(name.data,
              (BSTM{4, 'D', 'e', 'f', 'a', 'u', 'l', 't', ' ', 'P', 'r', 'e', 's', 'e', 't'}));

    // The 28 chunks of the live image rebuild it exactly.
    unit::Image rebuilt{};
    for (std::uint8_t c = 0; c < 28; ++c) {
        LCmd chunk = Ask(d, CM_MCS_CMD(7, mcs::NextChunk, c));
        ASSERT_EQ(chunk.code, mcs::ReadDump);
        ASSERT_EQ(chunk.data[0], c);
        ASSERT_EQ(chunk.data.size(), c < 27 ? 51u : 15u);
        std::copy(chunk.data.begin() + 1, chunk.data.end(), rebuilt.begin() + 50 * c);
    }
    EXPECT_EQ(rebuilt, d.image);
    EXPECT_EQ(d.requests.size(), 33u);
}

TEST(DeviceSim, ParameterPacketsChangeTheLiveImageAndAreAcknowledged) {
    DeviceSim d;
    EXPECT_EQ(Ask(d, CM_MCS_GAIN(1, 5, 300)).code, 0x01);
    EXPECT_EQ(unit::ReadU16(d.image, unit::RecordOffset(5) + unit::kOutGain), 300);
    PEQ_PARAM band{};
    band.gain = 150;
    band.freq = 100;
    band.q = 40;
    band.type = 2;
    EXPECT_EQ(Ask(d, CM_MCS_PEQ(1, 2, 3, band, true)).code, 0x01);
    const std::size_t at = unit::RecordOffset(2) + unit::kInPeq + 3 * PEQ_PARAM::kSize;
    EXPECT_EQ(unit::ReadU16(d.image, at), 150);
    EXPECT_EQ(unit::ReadU16(d.image, at + 2), 100);
    EXPECT_EQ(d.image[at + 4], 40);
    EXPECT_EQ(d.image[at + 5], 2);
    EXPECT_EQ(unit::ReadU16(d.image, unit::kInputBandBypass + 4), 1u << 3);
    EXPECT_EQ(Ask(d, CM_MCS_MUTE(1, 6, 1)).code, 0x01);
    EXPECT_EQ(unit::ReadU16(d.image, unit::kOutputMute), 1u << 2);
    // An unknown request is refused, still with one reply.
    EXPECT_EQ(Ask(d, CM_MCS_CMD(1, 0x77)).code, 0x02);
}

TEST(DeviceSim, StoresRecallsAndUploadsPresets) {
    DeviceSim d;
    Ask(d, CM_MCS_GAIN(1, 0, 123));
    const unit::PresetName nm{'M', 'y', ' ', 'S', 'h', 'o', 'w', 0, 0, 0, 0, 0, 0, 0};
    Ask(d, CM_MCS_PRESETNAME(1, nm));
    Ask(d, CM_MCS_CMD(1, mcs::StorePreset, 5));
    EXPECT_TRUE(d.presets[4].present);
    EXPECT_EQ(Ask(d, CM_MCS_CMD(1, mcs::ReadPresetName, 4)).data[1], 'M');
    Ask(d, CM_MCS_CMD(1, mcs::RecallPreset, 0));  // factory
    EXPECT_EQ(d.image, LUnitControl::DefaultImage());
    Ask(d, CM_MCS_CMD(1, mcs::RecallPreset, 5));
    EXPECT_EQ(unit::ReadU16(d.image, unit::RecordOffset(0) + unit::kInGain), 123);
    EXPECT_EQ(Ask(d, CM_MCS_CMD(1, mcs::PresetListStart)).data, BSTM{5});

    // Upload: header, select, chunks of the stored preset.
    LCmd header = Ask(d, CM_MCS_READ_EEPROM(1, 0, 31));
    EXPECT_EQ(header.code, mcs::ReadEeprom);
    EXPECT_EQ(header.data.size(), 31u);
    EXPECT_EQ(Ask(d, CM_MCS_CMD(1, mcs::ReadDump, 5)).code, 0x01);
    LCmd chunk = Ask(d, CM_MCS_CMD(1, mcs::ReadPresetChunk, 0));
    EXPECT_EQ(chunk.code, mcs::ReadPresetChunk);
    EXPECT_EQ(chunk.data[3], 'M');  // image byte 2: the name

    // Download chunk 27 of preset index 9 makes preset 10 present.
    const BSTM chunk27(14, 0x42);
    LCmd ack = Ask(d, CM_MCS_DOWNLOAD(1, 27, 9, chunk27));
    EXPECT_EQ(ack.code, mcs::Download);
    EXPECT_EQ(ack.data, BSTM{27});
    EXPECT_TRUE(d.presets[9].present);
    EXPECT_EQ(d.presets[9].image[1350], 0x42);
}

TEST(DeviceSim, KeepsFirMemory) {
    DeviceSim d;
    // Coefficients of input B (channel 1): chunk 0 of 2 taps, MSB first on the wire.
    LCmd z(1, mcs::ExtFir);
    z.AddByte(1);
    z.AddByte(0);
    z.AddWord(2);
    z.AddFloatBigEndian(0.5f);
    z.AddFloatBigEndian(-0.25f);
    EXPECT_EQ(Ask(d, z).code, 0x01);
    EXPECT_EQ(d.LiveCoefficient(1, 0), 0.5f);
    EXPECT_EQ(d.LiveCoefficient(1, 1), -0.25f);
    // Block 157 holds input B's start at offset 28 (byte 8192 of the image).
    LCmd block = Ask(d, CM_MCS_CMD(1, mcs::ReadFirBlock, 0, 157, 0));
    ASSERT_EQ(block.data.size(), 3u + 52u);
    EXPECT_EQ(block.data[1], 0);
    EXPECT_EQ(block.data[2], 157);
    const auto half = std::bit_cast<std::uint32_t>(0.5f);
    EXPECT_EQ(block.data[3 + 28], static_cast<std::uint8_t>(half));
    EXPECT_EQ(block.data[3 + 31], static_cast<std::uint8_t>(half >> 24));
    EXPECT_EQ(block.data[3 + 36], 0xFF);  // after the taps
    EXPECT_EQ(Ask(d, CM_MCS_CMD(1, mcs::ReadFirBlock, 0, 0xEC, 0x04)).data.size(),
              3u + 16u);  // 1260

    // Store copies the live filters to the preset; a block reset empties it.
    Ask(d, CM_MCS_CMD(1, mcs::StorePreset, 2));
    EXPECT_EQ(d.fir[2][8192], static_cast<std::uint8_t>(half));
    Ask(d, CM_MCS_CMD(1, mcs::FirBlockReset, 2 * 16 + 2, 0));
    EXPECT_EQ(d.fir[2][8192], 0xFF);
}

TEST(DeviceSim, LockAndPassword) {
    DeviceSim d;
    const std::array<std::uint8_t, 4> abcd{'A', 'B', 'C', 'D'}, xxxx{'X', 'X', 'X', 'X'};
    Ask(d, CM_MCS_SET_LOCK(1, abcd, 1));
    EXPECT_EQ(d.lockState & 0x01, 0x01);
    d.lockMask = 0x01;
    EXPECT_EQ(Ask(d, CM_MCS_PASS_SUBMIT(1, 0, xxxx)).data, (BSTM{0, 0}));
    EXPECT_EQ(d.lockMask, 0x01);
    EXPECT_EQ(Ask(d, CM_MCS_PASS_SUBMIT(1, 0, abcd)).data, (BSTM{0, 1}));
    EXPECT_EQ(d.lockMask, 0x00);
}

TEST(DeviceSim, AFrameWithABadCheckByteGetsNoReply) {
    DeviceSim d;
    BSTM f = Req(CM_MCS_CMD(1, mcs::Connect));
    f.back() ^= 0xFF;
    EXPECT_TRUE(d.Receive(f).empty());
    EXPECT_EQ(d.badFrames, 1);
    // Bytes split anywhere still make one request.
    const BSTM g = Req(CM_MCS_CMD(1, mcs::Connect));
    std::size_t replies = 0;
    for (std::uint8_t b : g) replies += d.Receive(&b, 1).size();
    EXPECT_EQ(replies, 1u);
}

TEST(DeviceSim, Misbehaves) {
    DeviceSim d;
    const BSTM connect = Req(CM_MCS_CMD(1, mcs::Connect));
    d.SetFault(Fault::Silent, 1);
    EXPECT_TRUE(d.Receive(connect).empty());
    EXPECT_EQ(d.Receive(connect).size(), 1u);  // only the next one

    d.SetFault(Fault::ForeignId, 1);
    EXPECT_EQ(LCmd(d.Receive(connect)[0].bytes, kFrameFull).deviceId, d.foreignId);

    d.SetFault(Fault::Late, 1);
    EXPECT_EQ(d.Receive(connect)[0].delay, d.delay);

    const BSTM whole = DeviceSim::BuildReply(1, mcs::Connect, {});
    d.SetFault(Fault::HalfFrame, 1);
    EXPECT_EQ(d.Receive(connect)[0].bytes, BSTM(whole.begin(), whole.begin() + 4));
    d.SetFault(Fault::NoiseBefore, 1);
    const BSTM noisy = d.Receive(connect)[0].bytes;
    EXPECT_EQ(BSTM(noisy.end() - static_cast<std::ptrdiff_t>(whole.size()), noisy.end()), whole);
    d.SetFault(Fault::Garbage, 1);
    EXPECT_NE(d.Receive(connect)[0].bytes, whole);

    d.SetFault(Fault::DropLink, 1);
    EXPECT_TRUE(d.Receive(connect)[0].dropLink);
    EXPECT_TRUE(d.Receive(connect).empty());  // the link stays down
    d.SetFault(Fault::None);
    EXPECT_EQ(d.Receive(connect).size(), 1u);
}

TEST(DeviceSim, AHookMayMisbehaveFromAGivenRequestOn) {
    DeviceSim d;
    const BSTM identify = LCmd::BuildFrame(CM_MCS_CMD(1, mcs::Identify), kFrameFull);
    int seen = 0;
    d.beforeRequest = [&](DeviceSim& device, const BSTM& frame) {
        EXPECT_EQ(frame, identify);
        if (++seen == 2) device.SetFault(Fault::DropLink);
    };
    EXPECT_EQ(d.Receive(identify).size(), 1u);
    EXPECT_TRUE(d.Receive(identify)[0].dropLink);  // the second request itself
    EXPECT_TRUE(d.Receive(identify).empty());
    EXPECT_EQ(d.requests.size(), 1u);  // only what it answered
    EXPECT_EQ(seen, 2);                // a link that is down shows it nothing
}

// The odd answers that are no well-formed answer: none to the n-th request
// of the code (which takes effect), a refusal (which takes none), a frame
// of length zero, a start too long for any framer.
TEST(DeviceSim, AnswersOneRequestWithNoneARefusalOrAFrameThePcCannotTake) {
    const LCmd gainA(CM_MCS_CMD(1, mcs::Gain, 0, 0x10, 0x01));
    const LCmd gainB(CM_MCS_CMD(1, mcs::Gain, 1, 0x20, 0x01));
    struct Case {
        devsim::Twist twist;
        std::size_t frames;  // what the second gain is answered with
        std::size_t length;  // its length
        std::uint8_t code;   // its code, where it has one
        bool takesEffect;
    };
    const Case cases[] = {
        {devsim::Twist::Lost, 0, 0, 0, true},
        {devsim::Twist::Refused, 1, 9, mcs::Nak, false},
        {devsim::Twist::LengthZero, 1, 8, 0, true},
        {devsim::Twist::TooLong, 1, 254, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.twist));
        DeviceSim d;
        d.oddAnswer.request = mcs::Gain;
        d.oddAnswer.occurrence = 2;
        d.oddAnswer.twist = c.twist;
        const std::uint16_t before = unit::ReadU16(d.image, unit::RecordOffset(1) + unit::kInGain);
        EXPECT_EQ(Ask(d, gainA).code, mcs::Ack);
        const auto out = d.Receive(Req(gainB));
        ASSERT_EQ(out.size(), c.frames);
        EXPECT_EQ(d.oddAnswers, 1);
        if (c.frames == 1) {
            EXPECT_EQ(out[0].bytes.size(), c.length);
            if (c.code != 0) {
                EXPECT_EQ(LCmd(out[0].bytes, kFrameFull).code, c.code);
            }
            if (c.twist == devsim::Twist::LengthZero) {
                EXPECT_EQ(out[0].bytes[kFrameLenAt], 0);
            }
        }
        const std::uint16_t after = unit::ReadU16(d.image, unit::RecordOffset(1) + unit::kInGain);
        EXPECT_EQ(after != before, c.takesEffect);
        // The third is answered plainly.
        EXPECT_EQ(Ask(d, gainB).code, mcs::Ack);
    }
}

}  // namespace

}  // namespace device_sim_test
