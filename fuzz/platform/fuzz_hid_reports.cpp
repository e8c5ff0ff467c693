// What a HID device hands us: its report descriptor and its input reports.
// The descriptor reader never reads past the bytes and gives lengths within
// its cap; an input report's frame lies within the report, and its line has
// one "%02X " per frame byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "HidDescriptor.h"
#include "LHidReport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto caps = platform::ParseReportDescriptor(std::span<const std::uint8_t>(bytes, size));
    if (caps.inputReportLength > 65537 || caps.outputReportLength > 65537) std::abort();

    const std::uint8_t id = size > 0 ? bytes[0] : 0;
    const auto in = ostrel::TakeHidInputReport(id, bytes, size);
    if (in.frame.size() > size) std::abort();
    if (in.line.size() != 10 + 3 * in.frame.size()) std::abort();

    ostrel::HidReport report;
    const std::size_t n =
        ostrel::BuildHidOutputReport(bytes, size, caps.outputReportLength, report);
    if (n > report.size() || (n != 0 && n < size + 1)) std::abort();
    return 0;
}
