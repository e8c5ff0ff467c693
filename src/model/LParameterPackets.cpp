/*
 * Applies a parameter request to the device image by its code. The first payload byte is the
 * channel, except for WorkMode and InterfaceType. Each case checks that the channel is on the
 * right side before writing at offsets from LUnitRecords.h. The copy helper writes no further than
 * the payload reaches, so a short payload changes only a prefix. A known code returns true even
 * when its checks let nothing through.
 */
#include "LParameterPackets.h"

#include "LCmd.h"

namespace unit {

// Read-modify-write of one bit. The bit must be 0..15 to fall inside the word; for example, word
// 0x0001 with bit 3 on becomes 0x0009.
void SetBit16(Image& img, std::size_t at, int bit, bool on) {
    std::uint16_t w = ReadU16(img, at);
    w = static_cast<std::uint16_t>(on ? (w | (1u << bit)) : (w & ~(1u << bit)));
    WriteU16(img, at, w);
}

bool ApplyParameterPacket(Image& image, std::uint8_t code, std::span<const std::uint8_t> p) {
    // -1 stands for an empty payload; each channel case tests ch before calling field.
    const int ch = p.empty() ? -1 : p[0];
    // Picks the input or the output offset inside the channel's record; the 0 passed for the other
    // side is never used, because each case checks the side first.
    auto field = [&](std::size_t inOff, std::size_t outOff) {
        return RecordOffset(ch) + (IsInput(ch) ? inOff : outOff);
    };
    // from is the payload index where the data starts: 1 after the channel, or 2 after the channel
    // and a band or input index.
    auto copy = [&](std::size_t at, std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n && from + i < p.size(); ++i) image[at + i] = p[from + i];
    };
    switch (code) {
        case mcs::Comp:
            if (IsInput(ch)) copy(field(kInComp, 0), 1, COMP_PARAM::kSize);
            return true;
        case mcs::Gate:
            if (IsInput(ch)) copy(field(kInGate, 0), 1, GATE_PARAM::kSize);
            return true;
        case mcs::Limit:
            if (IsOutput(ch)) copy(field(0, kOutLimit), 1, LIMIT_PARAM::kSize);
            return true;
        case mcs::HighPass:  // FIR_PARAM bytes 2..3 and 6
        case mcs::LowPass:   // FIR_PARAM bytes 4..5 and 7
            // Payload bytes 1..2 go to FIR_PARAM bytes 2..3 or 4..5, and byte 3 goes to byte 6 or
            // 7; size 4 guarantees p[3].
            if (IsOutput(ch) && p.size() >= 4) {
                const std::size_t rec = field(0, kOutFirParam);
                const bool hp = code == mcs::HighPass;
                copy(rec + (hp ? 2 : 4), 1, 2);
                image[rec + (hp ? 6 : 7)] = p[3];
            }
            return true;
        case mcs::Peq: {  // ch, band, gain u16, freq u16, Q, type, bypass
            const int band = p.size() > 1 ? p[1] : -1;
            // Needs nine bytes, for the bypass flag at p[8]. The band's record is copied from p[2]
            // onward, and the band number is also its bit in the bypass word.
            if (IsChannel(ch) && band >= 0 && band < BandCount(ch) && p.size() >= 9) {
                copy(field(kInPeq, kOutPeq) + PEQ_PARAM::kSize * static_cast<std::size_t>(band), 2,
                     PEQ_PARAM::kSize);
                SetBit16(image, BandBypassOffset(ch), band, p[8] != 0);
            }
            return true;
        }
        case mcs::Gain:
            if (IsChannel(ch)) copy(field(kInGain, kOutGain), 1, 2);
            return true;
        case mcs::Polarity:
            if (IsChannel(ch) && p.size() >= 2)
                WriteU16(image, field(kInPolarity, kOutPolarity), p[1]);
            return true;
        case mcs::Delay:
            if (IsChannel(ch)) copy(field(kInDelay, kOutDelay), 1, 2);
            return true;
        case mcs::Mute:
            if (IsChannel(ch) && p.size() >= 2)
                SetBit16(image, IsInput(ch) ? kInputMute : kOutputMute, SideBit(ch), p[1] != 0);
            return true;
        case mcs::EqBypass:
            if (IsChannel(ch) && p.size() >= 2)
                SetBit16(image, IsInput(ch) ? kInputEqBypass : kOutputEqBypass, SideBit(ch),
                         p[1] != 0);
            return true;
        case mcs::Matrix:  // low byte of the output's MixMask
            // Only the low byte is written; the high byte of MixMask keeps its value.
            if (IsOutput(ch) && p.size() >= 2) image[field(0, kOutMixMask)] = p[1];
            return true;
        case mcs::Mix: {  // output, input, code u16
            const int in = p.size() > 1 ? p[1] : -1;
            if (IsOutput(ch) && in >= 0 && in < kInputs)
                copy(field(0, kOutMixGain) + 2u * static_cast<std::size_t>(in), 2, 2);
            return true;
        }
        case mcs::LinkMask:
            if (IsChannel(ch) && p.size() >= 2) image[field(kInLinkMask, kOutLinkMask)] = p[1];
            return true;
        case mcs::ChannelName:
            if (IsChannel(ch)) copy(field(kInName, kOutName), 1, kNameSize);
            return true;
        case mcs::FirName:
            if (IsChannel(ch))
                copy(kFirNames + kNameSize * static_cast<std::size_t>(ch), 1, kNameSize);
            return true;
        case mcs::Fir:  // ch, type, window, low-cut u16, high-cut u16, taps u16: FIR_PARAM 8..15
            // Payload bytes 1..8 land on FIR_PARAM bytes 8..15.
            if (IsOutput(ch)) copy(field(0, kOutFirParam) + 8, 1, 8);
            return true;
        case mcs::FilterMode:
            if (IsOutput(ch) && p.size() >= 2) WriteU16(image, field(0, kOutFirParam), p[1]);
            return true;
        case mcs::InputFirBypass:
            if (IsInput(ch) && p.size() >= 2) WriteU16(image, field(kInFirBypass, 0), p[1]);
            return true;
        case mcs::SourceSum:
            if (IsChannel(ch) && p.size() >= 2) SetBit16(image, kSourceSum, ch, p[1] != 0);
            return true;
        case mcs::WorkMode:  // mode, sine index, level
            if (p.size() >= 3) {
                // No channel byte here: p[0] is the signal, stored as a 16-bit word.
                WriteU16(image, kTestSignalWord, p[0]);
                image[kTestSineIndex] = p[1];
                image[kTestLevel] = p[2];
            }
            return true;
        case mcs::InterfaceType: {  // group, pair, entry
            // A payload under three bytes is still acknowledged, with nothing changed.
            if (p.size() < 3) return true;
            const int pair = p[1];
            // Group 0 has a byte for each of input pairs 0..1. Group 1 keeps one bit per output
            // pair 0..3, so {1, 2, 1} sets 0x04. Group 2 keeps bits for pairs 0..1. Any other
            // group or pair changes nothing.
            if (p[0] == 0 && pair < 2)
                image[pair == 0 ? kInputPairTypeAB : kInputPairTypeCD] = p[2];
            if (p[0] == 1 && pair < 4)
                image[kOutputPairTypes] =
                    static_cast<std::uint8_t>(p[2] ? image[kOutputPairTypes] | (1 << pair)
                                                   : image[kOutputPairTypes] & ~(1 << pair));
            if (p[0] == 2 && pair < 2)
                image[kDanteSource] = static_cast<std::uint8_t>(
                    p[2] ? image[kDanteSource] | (1 << pair) : image[kDanteSource] & ~(1 << pair));
            return true;
        }
        default:
            // Not a parameter code: the image is left untouched.
            return false;
    }
}

}  // namespace unit
