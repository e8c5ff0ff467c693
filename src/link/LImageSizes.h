#pragma once
// The sizes of what the device keeps and the protocol moves whole, each
// written here once: the reply table (LReplies.h), the PC files
// (LPresetFile.h), the model (LUnitRecords.h, which lays out the fields of
// the parameter image) and the simulator take them from here.

#include <cstddef>
#include <cstdint>

namespace unit {

// The parameter image (a preset): read in the chunks of 0x27 and 0x28,
// written in those of 0x25.
inline constexpr std::size_t kImageSize = 1364;

// The FIR image: input i at 8192i (2048 floats), output o at 32768 + 4096o
// (1024 floats). Read in the 52-byte blocks of 0x56, 0..1260; the last one
// holds the image's last 16 bytes.
inline constexpr std::size_t kFirImageSize = 65536;
inline constexpr int kFirLastBlock = 1260;

// In a FIR image, the word FF FF FF FF ends a channel's coefficients; a
// channel that starts with it is empty.
inline constexpr std::uint32_t kFirEndWord = 0xFFFFFFFF;

// The unit header: device memory 0..30 (0x19, 0x1A), opaque to the program,
// kept at the head of a unit file.
inline constexpr std::size_t kUnitHeaderSize = 31;

}  // namespace unit
