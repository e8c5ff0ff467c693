#pragma once
// Report lengths from a HID report descriptor, in the form the system hands
// reports around: one report ID byte, then the longest report's data.

#include <cstdint>
#include <span>

#include "HidBackend.h"

namespace platform {

// Reads the short and long items of the descriptor. Lengths are 1 + the
// longest report of the kind in bytes, 0 when the kind is absent. A truncated
// item ends the parse with what was read before it.
HidCaps ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace platform
