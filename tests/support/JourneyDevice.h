#pragma once
// The simulated device the device journeys meet, and the files made of its
// contents. The window's journeys (tests/app/JournalTest.cpp) and the command
// line's (tests/cli) set the device up here alike, so that their journals
// compare with the same fixtures. Plain C++ without Qt.

#include <cstdint>
#include <vector>

#include "DeviceSim.h"
#include "LBstm.h"
#include "LUnitRecords.h"

namespace journey {

// Coefficients of a channel into a FIR memory, least significant byte first;
// the bytes after them stay as they are (FF: the end word follows).
void PutCoefficients(devsim::DeviceSim::FirImage& fir, int channel,
                     const std::vector<float>& coeffs);
void SetInputTaps(unit::Image& image, int input, std::uint16_t taps);
void SetOutputTaps(unit::Image& image, int channel, std::uint16_t taps);

// The device every journey meets: U02 and U05 stored, each with its name,
// parameters of its own and a few FIR coefficients in some channels (the
// others empty), and U02 in use. The coefficients are exact in binary, so
// nothing is rounded on the way through a front end.
void SetUpDevice(devsim::DeviceSim& d);

// A preset file of a stored preset, laid out as File > Save writes one:
// the magic, image bytes 2..1349, the FIR image, CR LF.
BSTM PresetFileOf(const unit::Image& image, const devsim::DeviceSim::FirImage& fir);

// The unit file of the device's header and stored presets, made by the
// model's own record writer.
BSTM UnitFileOf(const devsim::DeviceSim& d);

// Everything the processor keeps: the live image, the stored presets, the
// FIR memories, its memory, the preset in use and a requested reset. Two
// runs that leave the same bytes leave the same processor.
BSTM StateOf(const devsim::DeviceSim& d);

}  // namespace journey
