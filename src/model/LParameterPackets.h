#pragma once
// What a parameter packet does to the processor's live image: the device's
// own rule, read by the simulator that answers as the processor and by the
// service, which keeps its image current from the edits it forwards for
// others. No Qt.

#include <cstdint>
#include <span>

#include "LUnitRecords.h"

namespace unit {

// Applies a parameter request (code, payload after the code) to the image as
// the processor does once it acknowledges it; false when the code is no
// parameter packet (the image is untouched). A payload too short for its
// code changes what it reaches and no more.
bool ApplyParameterPacket(Image& image, std::uint8_t code, std::span<const std::uint8_t> p);

// Bit `bit` of the 16-bit word at `at`.
void SetBit16(Image& image, std::size_t at, int bit, bool on);
// Side-relative index of a channel (input c, output c - 4).

}  // namespace unit
