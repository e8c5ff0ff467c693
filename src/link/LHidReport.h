#pragma once
// The HID reports of the USB link: a request goes out as one output report
// (report ID 0, the frame, padding up to the device's output-report length),
// and each input report carries one reply frame at the start of its data.
// Also the "USB W" / "USB R" traffic lines. Plain functions, no I/O.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "LBstm.h"

namespace ostrel {

// The processor's USB identity: the window, the command line and the
// simulator look for this pair.
inline constexpr std::uint16_t kHidVendorId = 0x0168;
inline constexpr std::uint16_t kHidProductId = 0x0821;

// The writer's report buffer. A device whose output reports are longer is not
// supported: nothing is written to it.
inline constexpr std::size_t kHidReportMax = 100;
using HidReport = std::array<std::uint8_t, kHidReportMax>;

// Fills report with 0, the frame, then zeros up to reportLength (the device's
// output-report length, ID byte included; 0 when unknown: the frame only).
// Returns the number of report bytes to write, 0 when the frame does not fit
// the report or the report does not fit the buffer.
std::size_t BuildHidOutputReport(const std::uint8_t* frame, std::size_t count,
                                 std::size_t reportLength, HidReport& report);

// "USB W 00  " then "%02X " for each frame byte of the report (bytes 1..count).
std::string HidWriteLine(const HidReport& report, std::size_t frameCount);

// What an input report holds: the frame bytes at the start of its data (data
// byte 4 + 8 of them, as far as the data reach), and its traffic line
// "USB R %02X  " with the report ID, then "%02X " per frame byte.
struct HidInputFrame {
    BSTM frame;
    std::string line;
};
// A length byte (data byte 4) of 0x80 or more cannot belong to a frame of
// this protocol: such a report yields its start alone (10 02 id x
// LEN), which the link's framer throws away as a start too long
// for a frame - while a request waits, a failed try of it, written again at
// once, as on the other links - and not its padding. Data shorter than five
// bytes have no length byte: they are passed on as they are, and the link's
// framer decides.
HidInputFrame TakeHidInputReport(std::uint8_t reportId, const std::uint8_t* data, std::size_t size);

}  // namespace ostrel
