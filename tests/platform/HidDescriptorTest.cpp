#include <gtest/gtest.h>

#include <vector>

#include "HidDescriptor.h"

namespace hid_descriptor_test {

using platform::ParseReportDescriptor;

namespace {

// A vendor-defined device with one 64-byte input and one 64-byte output
// report and no report IDs, as the processor describes itself.
const std::vector<std::uint8_t> kVendor64 = {
    0x06, 0x00, 0xFF,  // usage page (vendor)
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection (application)
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8
    0x95, 0x40,        //   report count 64
    0x09, 0x01,        //   usage
    0x81, 0x02,        //   input
    0x95, 0x40,        //   report count 64
    0x09, 0x01,        //   usage
    0x91, 0x02,        //   output
    0xC0,              // end collection
};

}  // namespace

TEST(HidDescriptor, LengthsCountTheReportIdByte) {
    const auto caps = ParseReportDescriptor(kVendor64);
    EXPECT_EQ(caps.inputReportLength, 65u);
    EXPECT_EQ(caps.outputReportLength, 65u);
    EXPECT_FALSE(caps.numberedReports);
}

TEST(HidDescriptor, NumberedReportsTakeTheLongestOfEachKind) {
    const std::vector<std::uint8_t> d = {
        0x85, 0x01, 0x75, 0x08, 0x95, 0x10, 0x91, 0x02,  // ID 1: 16-byte output
        0x85, 0x02, 0x95, 0x20, 0x91, 0x02,              // ID 2: 32-byte output
        0xA4, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02,        // push; 3 input bits under ID 2
        0xB4, 0x95, 0x04, 0x81, 0x02,                    // pop: 4 input bytes, 1 byte in all
        0xFE, 0x02, 0x10, 0xAA, 0xBB,                    // a long item is skipped
    };
    const auto caps = ParseReportDescriptor(d);
    EXPECT_TRUE(caps.numberedReports);
    EXPECT_EQ(caps.outputReportLength, 33u);
    EXPECT_EQ(caps.inputReportLength, 6u);  // 3 bits + 4 bytes under ID 2: 5 bytes
}

TEST(HidDescriptor, NoOutputAndTruncatedItems) {
    EXPECT_EQ(ParseReportDescriptor({}).outputReportLength, 0u);
    // A report count whose data byte is missing ends the parse.
    const std::vector<std::uint8_t> cut = {0x75, 0x08, 0x95, 0x02, 0x91, 0x02, 0x95};
    const auto caps = ParseReportDescriptor(cut);
    EXPECT_EQ(caps.outputReportLength, 3u);
    EXPECT_EQ(caps.inputReportLength, 0u);
    const std::vector<std::uint8_t> longCut = {0xFE, 0x40, 0x00};
    EXPECT_EQ(ParseReportDescriptor(longCut).outputReportLength, 0u);
}

}  // namespace hid_descriptor_test
