#pragma once
// Constants shared by every window unit and the model.

#include "LVersion.h"

namespace ostrel {

inline constexpr const char* ProductTitle = "Ostrel FIR DSP Processor Editor";
inline constexpr const char* DefaultDeviceAddress = "192.168.1.101";

}  // namespace ostrel
