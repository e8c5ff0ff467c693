#include "LHidReport.h"

#include <algorithm>
#include <cstdio>

namespace ostrel {

namespace {

void AppendHex(std::string& line, std::uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", b);
    line += text;
}

}  // namespace

std::size_t BuildHidOutputReport(const std::uint8_t* frame, std::size_t count,
                                 std::size_t reportLength, HidReport& report) {
    const std::size_t length = reportLength == 0 ? count + 1 : reportLength;
    if (count + 1 > length || length > report.size()) return 0;
    report.fill(0);
    std::copy_n(frame, count, report.begin() + 1);  // byte 0: report ID 0
    return length;
}

std::string HidWriteLine(const HidReport& report, std::size_t frameCount) {
    std::string line = "USB W ";
    AppendHex(line, report[0]);
    line += ' ';
    const std::size_t n = std::min(frameCount, report.size() - 1);
    for (std::size_t i = 1; i <= n; ++i) AppendHex(line, report[i]);
    return line;
}

HidInputFrame TakeHidInputReport(std::uint8_t reportId, const std::uint8_t* data,
                                 std::size_t size) {
    HidInputFrame out;
    out.line = "USB R ";
    AppendHex(out.line, reportId);
    out.line += ' ';
    std::size_t take = size;
    if (size > 4) {
        const auto length = static_cast<std::int8_t>(data[4]);
        take = length < 0 ? 0 : std::min<std::size_t>(size, static_cast<std::size_t>(length) + 8);
    }
    out.frame.assign(data, data + take);
    for (std::uint8_t b : out.frame) AppendHex(out.line, b);
    return out;
}

}  // namespace ostrel
