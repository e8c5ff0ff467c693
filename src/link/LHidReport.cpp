#include "LHidReport.h"

#include <algorithm>
#include <cstdio>

#include "LCmd.h"
#include "LTrafficLog.h"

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

// "USB W " / "USB R " and the report ID, then the frame bytes through the
// one line builder of every transport (which masks passwords).
static std::string HidLine(const char* kind, std::uint8_t reportId, const std::uint8_t* bytes,
                           std::size_t count) {
    std::string prefix = kind;
    AppendHex(prefix, reportId);
    prefix += ' ';
    return TrafficLine(prefix, bytes, count);
}

std::string HidWriteLine(const HidReport& report, std::size_t frameCount) {
    return HidLine("USB W ", report[0], report.data() + 1, std::min(frameCount, report.size() - 1));
}

HidInputFrame TakeHidInputReport(std::uint8_t reportId, const std::uint8_t* data,
                                 std::size_t size) {
    HidInputFrame out;
    std::size_t take = size;
    if (size > 4) {
        // A length no frame has: only the start goes on, so that the link's
        // framer throws it away as too long - a damaged answer, which the
        // link writes its request again for at once - and not the padding.
        const auto length = static_cast<std::int8_t>(data[4]);
        take = length < 0
                   ? kFrameLenAt + 1
                   : std::min<std::size_t>(size, static_cast<std::size_t>(length) + kFrameOverhead);
    }
    out.frame.assign(data, data + take);
    out.line = HidLine("USB R ", reportId, out.frame.data(), out.frame.size());
    return out;
}

}  // namespace ostrel
