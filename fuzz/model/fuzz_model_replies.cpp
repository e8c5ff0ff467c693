// The model's reply parsers on arbitrary payloads: dump and preset chunks,
// preset flags, preset names, the unit header, and the FIR images built from
// whatever tap counts they left behind. Byte 0 picks the parser and byte 1 a
// preset number; the rest is the payload.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "LCmd.h"
#include "LUnitControl.h"

namespace {

class NullList : public LPresetNameList {
  public:
    void SetPresetName(int row, const std::string& text) override {
        if (text.size() != unit::kPresetNameSize || row < 0 || row > unit::kPresets) std::abort();
    }
};

class FuzzMain : public LMainServices {
  public:
    bool IsLoading() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCmd(const LCmd& packet, bool, std::uint8_t mode) override {
        (void)LCmd::BuildFrame(packet, mode);
    }
    int SetCurvePending(int channel) override { return 1 << channel; }
    InputFirArrays& InputFirCoeffs() override { return in; }
    OutputFirArrays& OutputFirCoeffs() override { return out; }
    InputFirTapCounts& InputFirTaps() override { return inTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outTaps; }
    LPresetNameList* RecallPresetList() override { return &list; }
    LPresetNameList* StorePresetList() override { return &list; }

    InputFirArrays in = UnitImpulses<InputFirArrays>();
    OutputFirArrays out = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inTaps{};
    OutputFirTapCounts outTaps{};
    NullList list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzMain main;
    LUnitControl model(main);
    // A sequence of replies: [parser, preset number, length, payload...].
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int which = bytes[at] % 8;
        const int preset = static_cast<std::int8_t>(bytes[at + 1]);
        const std::size_t len = std::min<std::size_t>(bytes[at + 2], size - at - 3);
        const std::span<const std::uint8_t> payload(bytes + at + 3, len);
        at += 3 + len;
        switch (which) {
            case 0:
                model.ParseDumpChunk(payload);
                break;
            case 1:
                model.StorePresetChunk(preset, payload);
                break;
            case 2:
                model.SetPresetFlags(payload);
                break;
            case 3:
                model.SetPresetListName(preset, payload);
                break;
            case 4:
                model.SetPresetName(payload);
                break;
            case 5:
                model.SetUnitHeader(payload);
                break;
            case 6:
                if (model.BuildPresetFirImage(preset).size() !=
                    ((preset >= 0 && preset < unit::kPresets) ? unit::kFirImageSize : 0))
                    std::abort();
                break;
            case 7:
                if (model.BuildCurrentFirImage().size() != unit::kFirImageSize) std::abort();
                // Getters and setters on whatever the dump left in the image.
                for (int c = 0; c < unit::kChannels; ++c) {
                    model.SetGain(c, model.GetGain(c));
                    (void)model.GetLinkCount(c);
                    for (int b = 0; b < unit::BandCount(c); ++b)
                        model.SetPeqBand(c, b, model.GetPeqBand(c, b),
                                         model.GetPeqBandBypass(c, b));
                }
                break;
        }
    }
    return 0;
}
