// The FIR image block read: the device's 65,536-byte FIR image (inputs A..D
// with 2048 coefficients each, then outputs 1..8 with 1024 each) comes in
// 52-byte blocks, one request 0x56 per block, and is unpacked into the
// coefficient arrays. An empty channel is a run of FF bytes on the device.
#include <array>
#include <bit>
#include <cstring>

#include "LCmd.h"
#include "LFileUi.h"
#include "LPresetFile.h"
#include "LReplies.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace {

constexpr int kBlockBytes = static_cast<int>(mcs::kFirBlockData);
constexpr int kLastBlock = unit::kFirLastBlock;  // holds 16 bytes only
constexpr int kInputCoeffs = 2048;
constexpr int kOutputCoeffs = 1024;
constexpr int kAllCoeffs = 4 * kInputCoeffs + 8 * kOutputCoeffs;    // 16384
constexpr int kPayloadHead = static_cast<int>(mcs::kFirBlockHead);  // unused, block high, low

// First coefficient of channel c (0..11; 12 is the end of the image).
constexpr int ChannelStart(int c) {
    return c <= 4 ? c * kInputCoeffs : 4 * kInputCoeffs + (c - 4) * kOutputCoeffs;
}
// The block in which a channel starts, and the byte offset in that block.
struct BlockPos {
    int block;
    int offset;
};
constexpr BlockPos ChannelBlock(int c) {
    // The end of the image counts as a channel start past the last block.
    if (c >= 12) return {kLastBlock + 1, 0};
    return {ChannelStart(c) * 4 / kBlockBytes, ChannelStart(c) * 4 % kBlockBytes};
}
static_assert(ChannelBlock(1).block == 157 && ChannelBlock(1).offset == 28);
static_assert(ChannelBlock(11).block == 1181 && ChannelBlock(11).offset == 28);
static_assert(ChannelBlock(12).block == 1261 && ChannelBlock(12).offset == 0);

}  // namespace

namespace ostrel {

void LSequences::StartFirRead(std::uint8_t selector) {
    firCursor = 0;
    firBlockOffset = 0;
    firChannel = 0;
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadFirBlock, selector, 0, 0));
    LProgressWindow* progress = host_.Progress();
    if (selector == 0 && progress) {
        progress->SetText(sid::UploadFirCoefficient);
        progress->SetPosition(0);
        progress->SetMaximum(kLastBlock + 1);
    }
}

void LSequences::ReadFirBlock(std::span<const std::uint8_t> payload, bool live) {
    // The reply holds the block asked for, whole (LReplies.h).
    const int n = static_cast<int>(payload.size());
    int b = payload[1] * 256 + payload[2];
    LProgressWindow* progress = host_.Progress();

    if (live && b == 0) host_.StartTimer(SeqTimer::ProcessShow);

    // The channel that starts in this block, if any. The words before its
    // start offset still belong to the channel before it.
    int startChannel = -1;
    for (int c = 0; c < 12; ++c) {
        if (ChannelBlock(c).block == b) {
            startChannel = c;
            break;
        }
    }

    // The cursor stops at the end of the arrays, whatever the device sends.
    InputFirArrays& inputFirCoeffs = host_.InputFirCoeffs();
    OutputFirArrays& outputFirCoeffs = host_.OutputFirCoeffs();
    auto store = [&](float value) {
        if (firCursor < 0 || firCursor >= kAllCoeffs) return;
        if (firCursor < 4 * kInputCoeffs)
            inputFirCoeffs[firCursor / kInputCoeffs][firCursor % kInputCoeffs] = value;
        else
            outputFirCoeffs[(firCursor - 4 * kInputCoeffs) / kOutputCoeffs]
                           [(firCursor - 4 * kInputCoeffs) % kOutputCoeffs] = value;
        ++firCursor;
    };
    // Zeros up to the first coefficient of the next channel.
    auto fillToNext = [&] {
        const int end = ChannelStart(firChannel + 1);
        while (firCursor < end) store(0.0f);
    };
    auto jumpToNext = [&] {
        b = ChannelBlock(firChannel + 1).block - 1;
        firBlockOffset = ChannelBlock(firChannel + 1).offset;
    };

    int p = firBlockOffset + kPayloadHead;
    bool jumped = false;
    while (p + 4 <= n) {
        std::uint32_t w = 0;
        for (int i = 3; i >= 0; --i) w = (w << 8) | payload[p + i];  // first byte least significant
        if (startChannel >= 0 && p == ChannelBlock(startChannel).offset + kPayloadHead) {
            // The channel's first coefficient: its place is fixed by the layout.
            firChannel = startChannel;
            firCursor = ChannelStart(firChannel);
            if (w == unit::kFirEndWord) {
                store(1.0f);  // an empty channel is the identity
                fillToNext();
                jumpToNext();
                jumped = true;
                break;
            }
        } else if (w == unit::kFirEndWord) {
            fillToNext();
            jumpToNext();
            jumped = true;
            break;
        }
        if (firCursor < ChannelStart(firChannel + 1)) store(std::bit_cast<float>(w));
        p += 4;
    }
    if (!jumped) firBlockOffset = 0;

    if (b >= kLastBlock) {
        const bool refused = CheckReadFirCoefficients();
        if (live) {
            // Told once the reply has been handled: the read goes on meanwhile.
            if (refused) host_.StartTimer(SeqTimer::FirRefused);
            StartParameterRead();
            if (progress) {
                progress->SetText(sid::UploadParameter);
                progress->SetPosition(0);
                progress->SetMaximum(LUnitControl::kChunks);
            }
        } else {
            uploadFirRefused = uploadFirRefused || refused;
            EndOfStoredPreset();
        }
        return;
    }
    const int next = b + 1;
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadFirBlock, live ? 0 : uploadPreset, std::uint8_t(next & 0xFF),
                       std::uint8_t(next >> 8)));
    if (progress) {
        if (live)
            progress->SetPosition(b);
        else
            progress->Advance(1);
    }
}

bool LSequences::CheckReadFirCoefficients() {
    // The device keeps whatever it was sent; a tap of -1e30 is no filter.
    bool refused = false;
    for (auto& coeffs : host_.InputFirCoeffs())
        refused = CheckFirCoefficients(coeffs) == FirSlotResult::Refused || refused;
    for (auto& coeffs : host_.OutputFirCoeffs())
        refused = CheckFirCoefficients(coeffs) == FirSlotResult::Refused || refused;
    return refused;
}

}  // namespace ostrel
