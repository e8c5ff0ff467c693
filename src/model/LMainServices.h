#pragma once
// What the parameter model needs of the main window and of the preset
// dialogs. TfmMain and the preset list dialogs implement these; tests use fakes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "LCmd.h"

inline constexpr std::size_t kInputFirMaxTaps = 2048;   // per input
inline constexpr std::size_t kOutputFirMaxTaps = 1024;  // per output
inline constexpr int kInputFirStartTaps = 2048;
inline constexpr int kOutputFirStartTaps = 512;

using InputFirArrays = std::array<std::array<float, kInputFirMaxTaps>, 4>;
using OutputFirArrays = std::array<std::array<float, kOutputFirMaxTaps>, 8>;
using InputFirTapCounts = std::array<int, 4>;
using OutputFirTapCounts = std::array<int, 8>;

// A unit impulse (1, 0, 0, ...): an identity filter.
template <std::size_t N>
std::array<float, N> UnitImpulse() {
    std::array<float, N> a{};
    a[0] = 1.0f;
    return a;
}

// Every filter a unit impulse: the state at start.
template <class Arrays>
Arrays UnitImpulses() {
    Arrays a{};
    for (auto& channel : a) channel[0] = 1.0f;
    return a;
}

// Every filter at its start length.
constexpr InputFirTapCounts StartInputFirTaps() {
    InputFirTapCounts taps{};
    taps.fill(kInputFirStartTaps);
    return taps;
}
constexpr OutputFirTapCounts StartOutputFirTaps() {
    OutputFirTapCounts taps{};
    taps.fill(kOutputFirStartTaps);
    return taps;
}

// One preset list of a preset dialog. The recall list's row 0 is the factory
// preset and rows 1..30 the device presets; the store list's rows 0..29 are
// device presets 1..30. The text is the device's bytes, one per character.
class LPresetNameList {
  public:
    virtual ~LPresetNameList() = default;
    virtual void SetPresetName(int row, const std::string& text) = 0;
};

class LMainServices {
  public:
    virtual ~LMainServices() = default;
    // Set while the controls are filled from the model, a preset file is read
    // or a change is mirrored into linked controls: setters then send nothing.
    virtual bool IsLoading() const = 0;
    // Whether a processor is on the link: a channel copy is then the
    // processor's (0x2A), and without one the model's own.
    virtual bool Connected() const { return true; }
    // 1..254, written into every request.
    virtual std::uint8_t GetDeviceId() const = 0;
    // Frames the packet and hands it to the open link; silent without a link.
    // An urgent frame never replaces a queued frame of the same code.
    virtual void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = kFrameFull) = 0;
    // Marks the channel's curves for redrawing on the pages of its side; returns 1 << channel.
    virtual int SetCurvePending(int channel) = 0;

    // The FIR filters of the live settings and their tap counts.
    virtual InputFirArrays& InputFirCoeffs() = 0;
    virtual OutputFirArrays& OutputFirCoeffs() = 0;
    virtual InputFirTapCounts& InputFirTaps() = 0;
    virtual OutputFirTapCounts& OutputFirTaps() = 0;

    // The preset lists of the recall and store dialogs; null while they do not exist.
    virtual LPresetNameList* RecallPresetList() = 0;
    virtual LPresetNameList* StorePresetList() = 0;
};

// Coefficient k of input 0..3 or output 0..7 (index within its side). An index
// out of range reads 0 and writes nothing.
float GetInputFirCoefficient(LMainServices& main, int input, int k);
float GetOutputFirCoefficient(LMainServices& main, int output, int k);
void SetInputFirCoefficient(LMainServices& main, int input, int k, float value);
void SetOutputFirCoefficient(LMainServices& main, int output, int k, float value);
