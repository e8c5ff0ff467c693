#pragma once
// Constants shared by every window unit and the model.

namespace ostrel {

inline constexpr const char* ProductTitle = "Ostrel FIR DSP Processor Editor";
inline constexpr const char* ProductVersion = "V1.0";
inline constexpr const char* DefaultDeviceAddress = "192.168.1.101";

}  // namespace ostrel
