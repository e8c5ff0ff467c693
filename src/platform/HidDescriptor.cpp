/*
 * Walks a HID report descriptor item by item, tracking report size, count and ID through push and
 * pop. It adds the bits of each Input or Output main item to its report ID. The largest total in
 * each direction becomes a byte length, plus one byte for the report ID. Any Report ID item marks
 * the reports as numbered. A truncated item ends the walk, keeping the sums made so far.
 */
#include "HidDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace platform {

namespace {

// Item types and tags of the HID class definition (section 6.2.2).
constexpr int kTypeMain = 0;
constexpr int kTypeGlobal = 1;
constexpr int kTagInput = 0x8;
constexpr int kTagOutput = 0x9;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
constexpr std::uint8_t kLongItem = 0xFE;

struct Globals {
    std::uint32_t reportSize = 0;   // bits per field
    std::uint32_t reportCount = 0;  // fields
    std::uint32_t reportId = 0;
};

std::size_t ReportLength(const std::map<std::uint32_t, std::uint64_t>& bits) {
    std::uint64_t longest = 0;
    for (const auto& [id, n] : bits) longest = std::max(longest, n);
    if (bits.empty()) return 0;
    // A descriptor of absurd field sizes would otherwise ask for gigabytes.
    constexpr std::uint64_t kMaxReportBytes = 65536;
    // Bits round up to bytes, one byte is added for the ID, and the size is capped. For example,
    // 512 bits give 65 and 3 bits give 2.
    return static_cast<std::size_t>(1 + std::min((longest + 7) / 8, kMaxReportBytes));
}

}  // namespace

HidCaps ParseReportDescriptor(std::span<const std::uint8_t> d) {
    Globals g;
    std::vector<Globals> stack;
    std::map<std::uint32_t, std::uint64_t> inputBits, outputBits;
    bool numbered = false;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == kLongItem) {
            if (i + 1 >= d.size()) break;
            // Byte 1 of a long item is its data length. The item is skipped whole, since it
            // carries no report fields.
            i += 3 + d[i + 1];  // prefix, size, tag, data
            continue;
        }
        // A size code of 3 means four data bytes.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > d.size()) break;
        std::uint32_t value = 0;
        // Item data is little-endian.
        for (std::size_t k = 0; k < size; ++k) value |= std::uint32_t{d[i + 1 + k]} << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == kTypeGlobal) {
            switch (tag) {
                case kTagReportSize:
                    g.reportSize = value;
                    break;
                case kTagReportCount:
                    g.reportCount = value;
                    break;
                case kTagReportId:
                    g.reportId = value;
                    numbered = true;
                    break;
                case kTagPush:
                    stack.push_back(g);
                    break;
                case kTagPop:
                    // A pop with nothing pushed is ignored.
                    if (!stack.empty()) {
                        g = stack.back();
                        stack.pop_back();
                    }
                    break;
                default:
                    break;
            }
        } else if (type == kTypeMain && (tag == kTagInput || tag == kTagOutput)) {
            auto& bits = tag == kTagInput ? inputBits : outputBits;
            // Without any Report ID item, every field counts toward report 0.
            bits[g.reportId] += std::uint64_t{g.reportSize} * g.reportCount;
        }
        i += 1 + size;
    }
    HidCaps caps;
    caps.inputReportLength = ReportLength(inputBits);
    caps.outputReportLength = ReportLength(outputBits);
    caps.numberedReports = numbered;
    return caps;
}

}  // namespace platform
