#pragma once
// The parameter model: the program's copy of the processor's preset image
// (layout in LUnitRecords.h), the 30 preset flags, the unit header, the dump
// assembly area and the 30 stored presets. Setters write the model for the
// whole link group and send the matching packet through the main window.
// Channels, bands and chunk numbers that come from the device or a file are
// range-checked: out of range is ignored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "LBstm.h"
#include "LMainServices.h"
#include "LReplies.h"
#include "LUnitPackets.h"
#include "LUnitRecords.h"

// The name reply carries the preset's index, then its name field.
static_assert(mcs::kPresetNameReplySize == 1 + unit::kPresetNameSize);

namespace ostrel {
class LFileDialogs;
class LInformation;
}  // namespace ostrel

class LUnitControl {
  public:
    static constexpr std::size_t kChunkSize = mcs::kChunkDataMax;  // data bytes per dump chunk
    static constexpr int kLastChunk = mcs::kLastChunk;
    static constexpr int kChunks = kLastChunk + 1;
    static constexpr std::size_t kChunkAreaSize = kChunkSize * kChunks;  // 1400
    static constexpr std::size_t kFirInputSlot = 8192;                   // 2048 floats per input
    static constexpr std::size_t kFirOutputSlot = 4096;                  // 1024 floats per output
    static constexpr std::size_t kFirOutputsStart = 32768;
    static constexpr std::size_t kFirBlockSize = 4096;  // block numbers of request 0x58

    struct PresetSlot {
        std::uint8_t index = 0;  // the preset number once read
        unit::Image image{};
    };

    // Fills the current image with the default image; everything else starts at 0.
    explicit LUnitControl(LMainServices& main);

    static const unit::Image& DefaultImage();
    void LoadDefaults();

    // ---- Getters (current image). An invalid channel/band reads as zero. ----
    std::uint16_t GetGain(int channel) const;
    std::uint16_t GetDelay(int channel) const;
    bool GetPolarity(int channel) const;
    bool GetMute(int channel) const;
    PEQ_PARAM GetPeqBand(int channel, int band) const;
    static PEQ_PARAM GetDefaultPeqBand(int channel, int band);
    bool GetPeqBandBypass(int channel, int band) const;
    GATE_PARAM GetGateParam(int input) const;
    COMP_PARAM GetCompParam(int input) const;
    LIMIT_PARAM GetLimitParam(int output) const;
    FIR_PARAM GetFirParam(int channel) const;  // zeros for an input
    std::uint16_t GetInputFirTaps(int input) const;
    bool GetInputFirBypass(int input) const;
    LinkMask GetLinkMask(int channel) const;
    // The mask of the channel's group: its own mask when it holds the channel,
    // else the mask of the lowest channel of its side that holds it, else the
    // channel's own bit alone.
    LinkMask GetLinkGroupMask(int channel) const;
    int GetLinkCount(int channel) const;
    MixMask GetMixMask(int output) const;
    std::uint16_t GetMixGain(int output, int input) const;
    // The channel's record (90 or 106 bytes; its first 8 bytes are the name).
    std::span<const std::uint8_t> GetChannelRecord(int channel) const;
    unit::Name GetChannelName(int channel) const;
    unit::Name GetFirName(int channel) const;
    std::uint16_t GetEqBypassMask(int channel) const;
    std::uint8_t GetDelayUnit() const { return image[unit::kDelayUnit]; }
    std::uint16_t GetTestSignalWord() const { return Word(unit::kTestSignalWord); }
    std::uint8_t GetTestSineIndex() const { return image[unit::kTestSineIndex]; }
    std::uint8_t GetTestLevel() const { return image[unit::kTestLevel]; }
    std::uint8_t GetIoSelectMode() const { return image[unit::kIoSelectMode]; }
    std::uint16_t GetSourceMask() const { return Word(unit::kSourceSum); }
    std::uint8_t GetInputPairType(int pair) const;
    bool GetOutputPairType(int pair) const;
    bool GetDanteOutputSource(int q) const;
    unit::PresetName GetPresetName() const;
    bool IsPresetPresent(int index) const;  // index 0..29

    // ---- Setters: write the group, send unless loading (LUnitSetters.cpp) ----
    void SetGain(int channel, std::uint16_t code);
    void SetDelay(int channel, std::uint16_t samples);
    void SetPolarity(int channel, std::uint16_t value);
    void SetMute(int channel, std::uint8_t on);
    void SetPeqBand(int channel, int band, const PEQ_PARAM& peq, bool bypass);
    void SetHighPass(int output, const FIR_PARAM& fir);     // bytes 2..3 and 6
    void SetLowPass(int output, const FIR_PARAM& fir);      // bytes 4..5 and 7
    void SetFirSettings(int output, const FIR_PARAM& fir);  // bytes 8..15
    void SetFirParam(int output, const FIR_PARAM& fir);     // all 16 bytes, sends nothing
    void SetInputFirTaps(int input, std::uint16_t taps);    // sends nothing
    void SetInputFirBypass(int input, std::uint16_t word);
    void SetCompParam(int input, const COMP_PARAM& comp);
    void SetGateParam(int input, const GATE_PARAM& gate);
    void SetLimitParam(int output, const LIMIT_PARAM& limit);
    void SetMatrix(int output, int input, bool on);
    void SetMixGain(int output, int input, std::uint16_t code);
    void SetLinkMask(int channel, LinkMask mask);
    void SetSourceMask(int channel, std::uint8_t on);
    void SetChannelName(int channel, const unit::Name& name);
    void SetFirName(int channel, const unit::Name& name);
    void SetDelayUnit(std::uint8_t unitCode);
    // Copies s onto d (same side) in the model only; names, LinkMask, MixMask
    // and MixGain stay. The caller copies the FIR coefficients.
    void CopyChannel(int source, int destination);

    // ---- Images from the device and for files (LUnitImages.cpp) ----
    // Reply 0x24 (answer to 0x24/0x27): byte 0 = chunk k, then up to 50 bytes
    // for image positions 50k... At k >= 27 the current image's bytes 2..1363
    // are taken from the area. Returns true when the image was completed.
    bool ParseDumpChunk(std::span<const std::uint8_t> payload);
    // Reply 0x28: the same for stored preset 1..30; completes its slot.
    bool StorePresetChunk(int presetNumber, std::span<const std::uint8_t> payload);
    // Reply 0x22: flag i := (byte i == 0xFF); a missing byte counts as not stored.
    void SetPresetFlags(std::span<const std::uint8_t> payload);
    // The current preset's name := the first 14 bytes (missing bytes read as 0).
    void SetPresetName(std::span<const std::uint8_t> bytes);
    void ResetPresetLists();
    // Reply 0x29 for preset 1..30: bytes 1..14 (0 shown as a space) into row n
    // of the recall list and row n - 1 of the store list.
    void SetPresetListName(int presetNumber, std::span<const std::uint8_t> payload);
    // Reply 0x19: the 31 header bytes (missing bytes read as 0, extra ignored).
    void SetUnitHeader(std::span<const std::uint8_t> payload);
    // FIR image of stored preset index + 1 (0..29), from the main window's
    // arrays and the slot's tap counts. Empty for an index out of range.
    BSTM BuildPresetFirImage(int presetIndex) const;
    // FIR image of the live filters for the preset file, with the current image's tap counts.
    BSTM BuildCurrentFirImage() const;
    static BSTM EmptyFirImage();

    // ---- PC files (LUnitFiles.cpp; the file layout is in LPresetFile.h) ----
    // The preset file without its final CR LF: magic, image bytes 2..1349,
    // BuildCurrentFirImage().
    BSTM SerializePreset() const;
    // Loads a preset-file body (the 66,886 bytes after the magic) into image
    // bytes 2..1349 and the main window's coefficient arrays, and sends every
    // parameter, urgent. A refused coefficient (above 50.0 or not finite)
    // makes that channel the identity and, past its first word, is shown.
    // A body of another size changes and sends nothing: false.
    bool LoadPresetImage(std::span<const std::uint8_t> body, ostrel::LInformation& info);
    // Brings every value field of the loaded image into range (LImageLimits.h).
    void ClampLoadedImage();
    // The unit file: magic, unit header, the 30 stored presets with firImages[p].
    BSTM SerializeUnit(std::span<const BSTM> firImages) const;
    // Asks for a name and writes the unit file; a failure is shown. True when written.
    bool WriteUnitFile(std::span<const BSTM> firImages, ostrel::LFileDialogs& dialogs,
                       ostrel::LInformation& info) const;

    // ---- Raw access for the file loader and the transfers ----
    std::uint16_t Word(std::size_t offset) const { return unit::ReadU16(image, offset); }
    void SetWord(std::size_t offset, std::uint16_t v) { unit::WriteU16(image, offset, v); }
    // Offset of a field of a channel's record: inOffset for an input, outOffset for an output.
    static std::size_t FieldOffset(int channel, std::size_t inOffset, std::size_t outOffset);

    LMainServices& main;
    unit::Image image{};                                     // the current preset image
    std::array<std::uint8_t, unit::kPresets> presetFlags{};  // 1 = device preset i+1 stored
    std::array<std::uint8_t, unit::kUnitHeaderSize> unitHeader{};
    std::array<std::uint8_t, kChunkAreaSize> chunkArea{};  // position j = image byte j
    std::array<PresetSlot, unit::kPresets> presets{};      // slot of preset n at [n - 1]

  private:
    template <class Write>
    void ForGroup(int channel, Write write);
    bool Send(const LCmd& packet, bool urgent);
    void AssembleChunk(std::span<const std::uint8_t> payload);
    BSTM BuildFirImage(const unit::Image& source, bool forPresetFile) const;
};
