// The PC-file members of LUnitControl: the preset file image, the loader of a
// preset-file body (which also sends it), and the unit file.

#include <algorithm>

#include "LFileCommands.h"
#include "LFirBudget.h"
#include "LFirPackets.h"
#include "LImageLimits.h"
#include "LPresetFile.h"
#include "LUnitControl.h"

using namespace ostrel;

namespace {

// Returns a fixed-size view of N image bytes starting at offset, with no bounds check, so offset +
// N must not exceed the image size.
template <std::size_t N>
std::span<const std::uint8_t, N> At(const unit::Image& image, std::size_t offset) {
    return std::span<const std::uint8_t, N>(image.data() + offset, N);
}

// Yields bit number bit of word as 0 or 1, e.g. Bit(0b0100, 2) = 1. Used for the per-channel mute,
// source-sum and band-bypass words.
std::uint8_t Bit(std::uint16_t word, int bit) {
    return static_cast<std::uint8_t>((word >> bit) & 1);
}

// Keeps only the low byte, e.g. 0x0123 gives 0x23, so only bits 0..7 of a mask word reach a
// packet.
std::uint8_t Low(std::uint16_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}

}  // namespace

// Builds the file as magic, then image bytes kPresetImageFirst up to kPresetImageEnd, then a FIR
// image built from the current coefficients with the preset-file rules (forPresetFile = true). The
// reserve is only a capacity hint.
BSTM LUnitControl::SerializePreset() const {
    BSTM out;
    out.reserve(kPresetFileSize);
    AppendFileMagic(out);
    out.insert(out.end(), image.begin() + kPresetImageFirst, image.begin() + kPresetImageEnd);
    const BSTM fir = BuildCurrentFirImage();
    out.insert(out.end(), fir.begin(), fir.end());
    return out;
}

// A body of any other size returns false before the image changes or any packet goes out.
// Otherwise the order is: mute every channel, copy and clamp, send parameters with input FIRs
// bypassed and outputs IIR-only, load or reset coefficients, restore the stored FIR settings, and
// unmute last from the stored mute words.
bool LUnitControl::LoadPresetImage(std::span<const std::uint8_t> body, LInformation& info) {
    if (body.size() != kPresetBodySize) return false;
    const std::uint8_t id = main.GetDeviceId();
    const auto send = [&](const LCmd& packet) { main.SendCmd(packet, true); };
    const auto ch = [](int c) { return static_cast<std::uint8_t>(c); };

    // Silence every channel while the settings change underneath.
    for (int c = 0; c < unit::kChannels; ++c) send(CM_MCS_MUTE(id, ch(c), 1));

    // Only the first kPresetFileImageSize body bytes are image data, and image bytes outside the
    // copied range keep their current values.
    std::copy(body.begin(), body.begin() + kPresetFileImageSize, image.begin() + kPresetImageFirst);
    // Must run before the first parameter packet, because every later send reads from image.
    ClampLoadedImage();
    send(CM_MCS_PRESETNAME(id, At<unit::kPresetNameSize>(image, unit::kPresetName)));

    for (int c = 0; c < unit::kInputs; ++c) {
        const std::size_t r = unit::RecordOffset(c);
        send(CM_MCS_CHANNEL_NAME(id, ch(c), At<unit::kNameSize>(image, r + unit::kInName)));
        send(CM_MCS_GATE(id, ch(c),
                         GATE_PARAM::Read(At<GATE_PARAM::kSize>(image, r + unit::kInGate))));
        send(CM_MCS_COMP(id, ch(c),
                         COMP_PARAM::Read(At<COMP_PARAM::kSize>(image, r + unit::kInComp))));
        // The input FIR stays bypassed until its coefficients have arrived.
        send(CM_MCS_CMD(id, mcs::InputFirBypass, ch(c), 1));
        send(CM_MCS_GAIN(id, ch(c), Word(r + unit::kInGain)));
        // Any nonzero stored polarity word is sent as 1.
        send(CM_MCS_POLARITY(id, ch(c), Word(r + unit::kInPolarity) != 0 ? 1 : 0));
        send(CM_MCS_DELAY(id, ch(c), Word(r + unit::kInDelay)));
        send(CM_MCS_CMD(id, mcs::LinkMask, ch(c), Low(Word(r + unit::kInLinkMask))));
    }
    for (int c = unit::kInputs; c < unit::kChannels; ++c) {
        const std::size_t r = unit::RecordOffset(c);
        send(CM_MCS_CHANNEL_NAME(id, ch(c), At<unit::kNameSize>(image, r + unit::kOutName)));
        // The routing byte is the mix mask's low byte, which holds the four input bits.
        send(CM_MCS_MATRIX(id, ch(c), Low(Word(r + unit::kOutMixMask))));
        for (int i = 0; i < unit::kInputs; ++i)
            send(CM_MCS_MIX(id, ch(c), ch(i), Word(r + unit::kOutMixGain + 2 * i)));
        // Only the crossover frequencies and slopes are used here; the FIR fields are sent after
        // the coefficients.
        const FIR_PARAM fir = FIR_PARAM::Read(At<FIR_PARAM::kSize>(image, r + unit::kOutFirParam));
        send(CM_MCS_HIGH_PASS(id, ch(c), fir.hpFreq, fir.hpSlope));
        send(CM_MCS_LOW_PASS(id, ch(c), fir.lpFreq, fir.lpSlope));
        // IIR only until the FIR coefficients have arrived.
        send(CM_MCS_CMD(id, mcs::FilterMode, ch(c), 0));
        send(CM_MCS_LIMIT(id, ch(c),
                          LIMIT_PARAM::Read(At<LIMIT_PARAM::kSize>(image, r + unit::kOutLimit))));
        send(CM_MCS_GAIN(id, ch(c), Word(r + unit::kOutGain)));
        send(CM_MCS_POLARITY(id, ch(c), Word(r + unit::kOutPolarity) != 0 ? 1 : 0));
        send(CM_MCS_DELAY(id, ch(c), Word(r + unit::kOutDelay)));
        send(CM_MCS_CMD(id, mcs::LinkMask, ch(c), Low(Word(r + unit::kOutLinkMask))));
    }

    // Bit c of the one source-sum word goes to channel c, for all 12 channels.
    const std::uint16_t sourceSum = Word(unit::kSourceSum);
    for (int c = 0; c < unit::kChannels; ++c)
        send(CM_MCS_CMD(id, mcs::SourceSum, ch(c), Bit(sourceSum, c)));

    for (int c = 0; c < unit::kChannels; ++c) {
        const bool input = unit::IsInput(c);
        const std::size_t r = unit::RecordOffset(c);
        const std::uint16_t bypass = Word(unit::BandBypassOffset(c));
        for (int b = 0; b < unit::BandCount(c); ++b) {
            // For channel 5 (the second output) and band 2: 376 + 106 = 482, plus 34 plus 6 * 2,
            // gives at = 528.
            const std::size_t at =
                r + (input ? unit::kInPeq : unit::kOutPeq) + PEQ_PARAM::kSize * b;
            send(CM_MCS_PEQ(id, ch(c), static_cast<std::uint8_t>(b),
                            PEQ_PARAM::Read(At<PEQ_PARAM::kSize>(image, at)), Bit(bypass, b) != 0));
        }
    }

    for (int c = 0; c < unit::kChannels; ++c)
        send(CM_MCS_FIR_NAME(id, ch(c),
                             At<unit::kNameSize>(image, unit::kFirNames + unit::kNameSize * c)));

    // The FIR image follows the image bytes in the body; the size check at the top keeps this
    // subspan in range.
    const auto fir = body.subspan(kPresetFileImageSize, kFirImageSize);
    bool firRefused = false;
    for (int c = 0; c < unit::kChannels; ++c) {
        const bool input = unit::IsInput(c);
        // A writable view into main's coefficient store that DecodeFirSlot fills. Inputs are
        // indexed by c and outputs by c - kInputs.
        std::span<float> coeffs = input
                                      ? std::span<float>(main.InputFirCoeffs()[c])
                                      : std::span<float>(main.OutputFirCoeffs()[c - unit::kInputs]);
        // Each slot holds FirCapacity(c) floats of 4 bytes each.
        const auto slot =
            fir.subspan(FirSlotOffset(c), static_cast<std::size_t>(FirCapacity(c)) * 4);
        const FirSlotResult result = DecodeFirSlot(c, slot, coeffs);
        if (result == FirSlotResult::Coefficients) {
            const std::size_t r = unit::RecordOffset(c);
            // For outputs, offset 14 of FIR_PARAM is its taps field.
            const int taps = input ? Word(r + unit::kInFirTaps) : Word(r + unit::kOutFirParam + 14);
            SendFirCoefficients(main, c, taps);
            continue;
        }
        // The identity: the device clears the channel's blocks itself.
        for (int b = FirFirstBlock(c); b < FirFirstBlock(c) + FirBlockCount(c); ++b)
            send(CM_MCS_CMD(id, mcs::FirBlockReset, Low(static_cast<std::uint16_t>(b)),
                            static_cast<std::uint8_t>(b >> 8)));
        // Collects refusals across all channels so that only one warning is shown.
        firRefused = firRefused || result == FirSlotResult::Refused;
    }
    // One message for one file, however many channels it damaged.
    if (firRefused) info.ShowWarning(sid::InfoErrorFirCoeff);

    // This restores the stored input bypass, replacing the bypass forced during loading.
    for (int c = 0; c < unit::kInputs; ++c)
        send(CM_MCS_CMD(id, mcs::InputFirBypass, ch(c),
                        Low(Word(unit::RecordOffset(c) + unit::kInFirBypass))));
    for (int c = unit::kInputs; c < unit::kChannels; ++c) {
        const FIR_PARAM firParam = FIR_PARAM::Read(
            At<FIR_PARAM::kSize>(image, unit::RecordOffset(c) + unit::kOutFirParam));
        // Sends the stored FIR settings and then the stored mode's low byte, replacing the
        // IIR-only mode forced earlier.
        send(CM_MCS_FIR(id, ch(c), firParam));
        send(CM_MCS_CMD(id, mcs::FilterMode, ch(c), Low(firParam.mode)));
    }

    // Mutes come last: input c takes bit c of the input word, and output c takes bit c - kInputs
    // of the output word.
    const std::uint16_t inMute = Word(unit::kInputMute), outMute = Word(unit::kOutputMute);
    for (int c = 0; c < unit::kInputs; ++c) send(CM_MCS_MUTE(id, ch(c), Bit(inMute, c)));
    for (int c = unit::kInputs; c < unit::kChannels; ++c)
        send(CM_MCS_MUTE(id, ch(c), Bit(outMute, c - unit::kInputs)));
    // Still true when a FIR slot was refused; that case only produces the warning.
    return true;
}

void LUnitControl::ClampLoadedImage() {
    // A damaged body of the right size and magic: values no control can show
    // and the device would not take are brought into range before anything
    // is sent, by the same limits as the image read from the device.
    unit::ClampImage(image);
}

// Writes magic, the unit header, then one record for each of the kPresets presets. A preset beyond
// the end of firImages gets an empty FIR span. Any nonzero flag counts as true.
BSTM LUnitControl::SerializeUnit(std::span<const BSTM> firImages) const {
    BSTM out;
    out.reserve(kUnitFileSize);
    AppendFileMagic(out);
    out.insert(out.end(), unitHeader.begin(), unitHeader.end());
    for (int p = 0; p < unit::kPresets; ++p) {
        const auto fir = p < static_cast<int>(firImages.size())
                             ? std::span<const std::uint8_t>(firImages[p])
                             : std::span<const std::uint8_t>();
        AppendUnitRecord(out, presetFlags[p] != 0, presets[p].index, presets[p].image, fir);
    }
    return out;
}

bool LUnitControl::WriteUnitFile(std::span<const BSTM> firImages, LFileDialogs& dialogs,
                                 LInformation& info) const {
    // Returns whatever SavePcFile returns.
    return SavePcFile(PcFileKind::Unit, SerializeUnit(firImages), dialogs, info);
}
