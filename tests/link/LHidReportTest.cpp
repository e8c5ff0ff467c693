// The USB link's reports and traffic lines.

#include <gtest/gtest.h>

#include "LCmd.h"
#include "LHidReport.h"

namespace l_hid_report_test {

using ostrel::BuildHidOutputReport;
using ostrel::HidReport;
using ostrel::TakeHidInputReport;

// Byte 0 of the report is report ID 0, the frame follows from byte 1, and the rest up to the
// device length is zeroed over the 0xEE fill. The traffic line shows the ID, two spaces, then only
// the frame bytes.
TEST(HidReport, AFrameGoesOutAsReportZeroPaddedToTheDeviceLength) {
    const BSTM keepAlive = LCmd::BuildFrame(LCmd(1, 0x12), kFrameFull);
    ASSERT_EQ(keepAlive, (BSTM{0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13}));
    HidReport report;
    report.fill(0xEE);
    ASSERT_EQ(BuildHidOutputReport(keepAlive.data(), keepAlive.size(), 65, report), 65u);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_TRUE(std::equal(keepAlive.begin(), keepAlive.end(), report.begin() + 1));
    for (std::size_t i = 10; i < 65; ++i) ASSERT_EQ(report[i], 0) << i;
    EXPECT_EQ(ostrel::HidWriteLine(report, keepAlive.size()),
              "USB W 00  10 02 00 01 01 12 10 03 13 ");
}

// A report must hold the frame plus its ID byte, so 62 frame bytes need 63. A length of 0 uses
// exactly that minimum.
TEST(HidReport, ReportsThatCannotHoldTheFrameAreRefused) {
    const BSTM frame(62, 0x10);
    HidReport report;
    EXPECT_EQ(BuildHidOutputReport(frame.data(), frame.size(), 63, report), 63u);
    EXPECT_EQ(BuildHidOutputReport(frame.data(), frame.size(), 62, report), 0u);   // too short
    EXPECT_EQ(BuildHidOutputReport(frame.data(), frame.size(), 101, report), 0u);  // over 100
    EXPECT_EQ(BuildHidOutputReport(frame.data(), frame.size(), 0, report), 63u);   // length unknown
}

// The frame is cut to LEN plus eight bytes (LEN 3 gives 11) and the padding is dropped. A report
// shorter than that yields what it has, and a LEN that is too large yields only the five header
// bytes.
TEST(HidReport, AnInputReportYieldsTheFrameAtItsStart) {
    struct Case {
        BSTM data;
        std::size_t frameBytes;
    };
    BSTM padded(64, 0);
    const BSTM head{0x10, 0x02, 0x01, 0x00, 0x03, 0x40, 0xAA, 0xBB, 0x10, 0x03, 0x77};
    std::copy(head.begin(), head.end(), padded.begin());
    BSTM cut = head;
    cut.resize(7);  // shorter than its length byte says
    BSTM huge = padded;
    huge[4] = 0x80;  // no frame of the protocol is that long: its start alone, for the framer
    const Case cases[] = {
        {padded, 11}, {cut, 7},
        {huge, 5},    {BSTM{0x10, 0x02, 0x01}, 3},  // no length byte: passed on as it is
        {BSTM{}, 0},
    };
    for (const auto& c : cases) {
        const auto in = TakeHidInputReport(0, c.data.data(), c.data.size());
        EXPECT_EQ(in.frame, BSTM(c.data.begin(), c.data.begin() + c.frameBytes));
    }
    const auto in = TakeHidInputReport(0, padded.data(), padded.size());
    // The read line likewise lists only the frame, not the zero padding after it.
    EXPECT_EQ(in.line, "USB R 00  10 02 01 00 03 40 AA BB 10 03 77 ");
}

}  // namespace l_hid_report_test
