/*
 * Builds the fixed device state that the journeys start from, and serialises that state in three
 * ways. SetUpDevice stores presets 2 and 5 with their own parameters and FIR coefficients, then
 * makes preset 2 live. PresetFileOf and UnitFileOf lay the contents out as the two kinds of file,
 * and StateOf flattens everything into one byte string so two runs can be compared. Throughout,
 * d.fir[0] is the live FIR memory and d.fir[n] belongs to stored preset n.
 */
#include "JourneyDevice.h"

#include <bit>
#include <cstring>
#include <span>

#include "LPresetFile.h"
#include "LUnitControl.h"

namespace journey {

using devsim::DeviceSim;

namespace {

// Marks the output's FIR as loaded from a file, then sets its tap count through SetOutputTaps.
void SetOutputFirFromFile(unit::Image& image, int channel, std::uint16_t taps) {
    image[unit::RecordOffset(channel) + unit::kOutFirParam + 8] = FIR_PARAM::kTypeFile;
    SetOutputTaps(image, channel, taps);
}

// A stored preset as the device keeps it: its image starts with FF FF.
unit::Image& Store(DeviceSim& d, int number, const char (&name)[unit::kPresetNameSize + 1]) {
    // Preset numbers start at 1, so preset 2 lives in d.presets[1].
    auto& slot = d.presets[std::size_t(number - 1)];
    slot.present = true;
    // Starting from the default image leaves every parameter not set afterwards at its default
    // value.
    slot.image = LUnitControl::DefaultImage();
    slot.image[0] = 0xFF;
    slot.image[1] = 0xFF;
    // The parameter's array type admits only literals of exactly kPresetNameSize characters, which
    // is why the names are padded with spaces; memcpy copies those characters and drops the
    // terminating NUL.
    std::memcpy(slot.image.data() + unit::kPresetName, name, unit::kPresetNameSize);
    return slot.image;
}

}  // namespace

// Each coefficient takes four bytes from the channel's slot offset, least significant byte first;
// for example, 0.5f has the bits 0x3F000000 and is written as 00 00 00 3F.
void PutCoefficients(DeviceSim::FirImage& fir, int channel, const std::vector<float>& coeffs) {
    std::size_t at = DeviceSim::FirSlotOffset(channel);
    for (float c : coeffs) {
        const auto bits = std::bit_cast<std::uint32_t>(c);
        for (int b = 0; b < 4; ++b) fir[at++] = std::uint8_t(bits >> (8 * b));
    }
}

void SetInputTaps(unit::Image& image, int input, std::uint16_t taps) {
    unit::WriteU16(image, unit::RecordOffset(input) + unit::kInFirTaps, taps);
}

void SetOutputTaps(unit::Image& image, int channel, std::uint16_t taps) {
    unit::WriteU16(image, unit::RecordOffset(channel) + unit::kOutFirParam + 14, taps);
}

// Each FIR's tap count matches the number of coefficients given for it: input 0 gets 5 taps and 5
// values, and output channel 5 gets 3 and 3.
void SetUpDevice(DeviceSim& d) {
    unit::Image& two = Store(d, 2, "Stage Left    ");
    unit::WriteU16(two, unit::RecordOffset(0) + unit::kInGain, 250);    // input A -3 dB
    unit::WriteU16(two, unit::RecordOffset(6) + unit::kOutGain, 260);   // output 3 -2 dB
    unit::WriteU16(two, unit::RecordOffset(9) + unit::kOutDelay, 480);  // output 6 5 ms
    SetInputTaps(two, 0, 5);
    PutCoefficients(d.fir[2], 0, {0.5f, 0.25f, -0.125f, 0.0625f, -0.03125f});
    SetOutputFirFromFile(two, 5, 3);
    PutCoefficients(d.fir[2], 5, {0.75f, -0.5f, 0.25f});

    unit::Image& five = Store(d, 5, "Hall Wide     ");
    unit::WriteU16(five, unit::RecordOffset(2) + unit::kInGain, 230);     // input C -5 dB
    unit::WriteU16(five, unit::RecordOffset(4) + unit::kOutPolarity, 1);  // output 1 inverted
    unit::WriteU16(five, unit::RecordOffset(11) + unit::kOutDelay, 96);   // output 8 1 ms
    SetInputTaps(five, 2, 4);
    PutCoefficients(d.fir[5], 2, {0.875f, -0.375f, 0.1875f, -0.09375f});
    SetOutputFirFromFile(five, 11, 2);
    PutCoefficients(d.fir[5], 11, {0.625f, 0.375f});

    // Copying preset 2's image and FIR memory into the live ones, and naming it current, leaves
    // the device as though U02 had just been recalled.
    d.image = two;
    d.fir[0] = d.fir[2];
    d.currentPreset = 2;
}

BSTM PresetFileOf(const unit::Image& image, const DeviceSim::FirImage& fir) {
    BSTM out;
    // The body is the image range, then the whole FIR memory, then CR LF.
    ostrel::AppendFileMagic(out);
    out.insert(out.end(), image.begin() + ostrel::kPresetImageFirst,
               image.begin() + ostrel::kPresetImageEnd);
    out.insert(out.end(), fir.begin(), fir.end());
    out.push_back(0x0D);
    out.push_back(0x0A);
    return out;
}

// Copies the header bytes from the device memory, then writes one record for each preset slot,
// numbered from 1 and paired with that preset's FIR memory fir[p+1]. An absent preset gets an
// empty FIR span.
BSTM UnitFileOf(const DeviceSim& d) {
    BSTM out;
    ostrel::AppendFileMagic(out);
    out.insert(out.end(), d.memory.begin(), d.memory.begin() + ostrel::kUnitHeaderSize);
    for (std::size_t p = 0; p < d.presets.size(); ++p) {
        const bool present = d.presets[p].present;
        ostrel::AppendUnitRecord(out, present, std::uint8_t(p + 1), d.presets[p].image,
                                 present ? std::span<const std::uint8_t>(d.fir[p + 1])
                                         : std::span<const std::uint8_t>());
    }
    return out;
}

BSTM StateOf(const devsim::DeviceSim& d) {
    // In one allocation: the sweeps take it after every run.
    std::size_t size = d.image.size() + d.memory.size() + 2;
    // The size sums exactly what the pushes below append: each preset adds one presence byte plus
    // its image, and the final 2 counts the current preset byte and the reset byte.
    for (const devsim::DeviceSim::StoredPreset& p : d.presets) size += 1 + p.image.size();
    for (const devsim::DeviceSim::FirImage& f : d.fir) size += f.size();
    BSTM s;
    s.reserve(size);
    // The order of the sections is fixed, so equal bytes mean equal state, field by field.
    s.insert(s.end(), d.image.begin(), d.image.end());
    for (const devsim::DeviceSim::StoredPreset& p : d.presets) {
        s.push_back(p.present ? 1 : 0);
        s.insert(s.end(), p.image.begin(), p.image.end());
    }
    for (const devsim::DeviceSim::FirImage& f : d.fir) s.insert(s.end(), f.begin(), f.end());
    s.insert(s.end(), d.memory.begin(), d.memory.end());
    s.push_back(d.currentPreset);
    s.push_back(d.resetRequested ? 1 : 0);
    return s;
}

}  // namespace journey
