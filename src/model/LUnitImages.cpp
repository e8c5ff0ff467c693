// Images from the device (parameter dump, stored presets, flags, names, unit
// header) and the FIR images of the unit and preset files.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "LImageLimits.h"
#include "LUnitControl.h"

using namespace unit;

namespace {
constexpr const char* kDefaultPresetText = "Default Preset";
}

void LUnitControl::AssembleChunk(std::span<const std::uint8_t> payload) {
    // Byte 0 is the chunk number k; byte i goes to position 50k + i - 1.
    // Bytes that would fall beyond the 1400-byte area are dropped.
    const std::size_t start = kChunkSize * payload[0];
    for (std::size_t i = 1; i < payload.size(); ++i) {
        const std::size_t pos = start + i - 1;
        if (pos >= chunkArea.size()) break;
        chunkArea[pos] = payload[i];
    }
}

bool LUnitControl::ParseDumpChunk(std::span<const std::uint8_t> payload) {
    if (payload.empty()) return false;
    AssembleChunk(payload);
    if (payload[0] < kLastChunk) return false;
    // Bytes 0 and 1 of the current image stay as they were.
    std::copy(chunkArea.begin() + 2, chunkArea.begin() + kImageSize, image.begin() + 2);
    // Nothing the device sent is shown or sent back outside the controls' ranges.
    ClampImage(image);
    return true;
}

bool LUnitControl::StorePresetChunk(int presetNumber, std::span<const std::uint8_t> payload) {
    if (payload.empty() || presetNumber < 1 || presetNumber > kPresets) return false;
    AssembleChunk(payload);
    if (payload[0] < kLastChunk) return false;
    PresetSlot& slot = presets[static_cast<std::size_t>(presetNumber - 1)];
    slot.index = static_cast<std::uint8_t>(presetNumber);
    std::copy(chunkArea.begin(), chunkArea.begin() + kImageSize, slot.image.begin());
    ClampImage(slot.image);
    return true;
}

void LUnitControl::SetPresetFlags(std::span<const std::uint8_t> payload) {
    for (std::size_t i = 0; i < presetFlags.size(); ++i)
        presetFlags[i] = i < payload.size() && payload[i] == 0xFF ? 1 : 0;
}

void LUnitControl::SetPresetName(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < kPresetNameSize; ++i)
        image[kPresetName + i] = i < bytes.size() ? bytes[i] : 0;
}

void LUnitControl::ResetPresetLists() {
    LPresetNameList* recall = main.RecallPresetList();
    LPresetNameList* store = main.StorePresetList();
    for (int n = 1; n <= kPresets; ++n) {
        if (recall) recall->SetPresetName(n, kDefaultPresetText);
        if (store) store->SetPresetName(n - 1, kDefaultPresetText);
    }
}

void LUnitControl::SetPresetListName(int presetNumber, std::span<const std::uint8_t> payload) {
    if (presetNumber < 1 || presetNumber > kPresets) return;
    std::string text(kPresetNameSize, ' ');
    for (std::size_t i = 0; i < kPresetNameSize; ++i) {
        const std::size_t at = i + 1;
        if (at < payload.size() && payload[at] != 0) text[i] = static_cast<char>(payload[at]);
    }
    if (LPresetNameList* recall = main.RecallPresetList())
        recall->SetPresetName(presetNumber, text);
    if (LPresetNameList* store = main.StorePresetList())
        store->SetPresetName(presetNumber - 1, text);
}

void LUnitControl::SetUnitHeader(std::span<const std::uint8_t> payload) {
    for (std::size_t i = 0; i < unitHeader.size(); ++i)
        unitHeader[i] = i < payload.size() ? payload[i] : 0;
}

BSTM LUnitControl::EmptyFirImage() {
    return BSTM(kFirImageSize, 0xFF);
}

namespace {

// Coefficients as little-endian floats; the slot is pre-filled with FF.
void PutCoefficients(BSTM& out, std::size_t at, std::span<const float> coeffs) {
    for (float c : coeffs) {
        const auto bits = std::bit_cast<std::uint32_t>(c);
        out[at++] = static_cast<std::uint8_t>(bits);
        out[at++] = static_cast<std::uint8_t>(bits >> 8);
        out[at++] = static_cast<std::uint8_t>(bits >> 16);
        out[at++] = static_cast<std::uint8_t>(bits >> 24);
    }
}

// The identity test looks at coefficient 0 and the next n - 1.
bool IsIdentity(std::span<const float> coeffs, std::size_t n) {
    if (coeffs[0] != 1.0f) return false;
    for (std::size_t k = 1; k < n && k < coeffs.size(); ++k)
        if (coeffs[k] != 0.0f) return false;
    return true;
}

}  // namespace

BSTM LUnitControl::BuildFirImage(const Image& source, bool forPresetFile) const {
    BSTM out = EmptyFirImage();
    auto& inputs = main.InputFirCoeffs();
    auto& outputs = main.OutputFirCoeffs();
    // Tap counts come from a device or file image: clamp them to the slot.
    for (int i = 0; i < kInputs; ++i) {
        const std::size_t taps =
            std::min<std::size_t>(ReadU16(source, RecordOffset(i) + kInFirTaps), kInputFirMaxTaps);
        const std::span<const float> c(inputs[static_cast<std::size_t>(i)]);
        if (IsIdentity(c, taps)) continue;
        PutCoefficients(out, kFirInputSlot * i, c.first(taps));
    }
    for (int o = 0; o < kOutputs; ++o) {
        const FIR_PARAM fir = FIR_PARAM::Read(std::span<const std::uint8_t, FIR_PARAM::kSize>(
            source.data() + RecordOffset(o + kInputs) + kOutFirParam, FIR_PARAM::kSize));
        const std::size_t taps = std::min<std::size_t>(fir.taps, kOutputFirMaxTaps);
        const std::span<const float> c(outputs[static_cast<std::size_t>(o)]);
        std::size_t n = taps;
        if (forPresetFile) {
            // Filters designed by the program (types 1..3), and a bypassed FIR
            // with a tiny tap count, are not stored in the preset file.
            if ((fir.firType >= 1 && fir.firType <= 3) || (fir.firType == 0 && fir.taps < 27))
                continue;
        } else if (fir.firType < 4) {
            n = 2;
        }
        if (IsIdentity(c, n)) continue;
        PutCoefficients(out, kFirOutputsStart + kFirOutputSlot * o, c.first(taps));
    }
    return out;
}

BSTM LUnitControl::BuildPresetFirImage(int presetIndex) const {
    if (presetIndex < 0 || presetIndex >= kPresets) return {};
    return BuildFirImage(presets[static_cast<std::size_t>(presetIndex)].image, false);
}

BSTM LUnitControl::BuildCurrentFirImage() const {
    return BuildFirImage(image, true);
}
