// One masking rule for every traffic line of every transport: no password
// of the lock commands reaches a log, whichever link carried it.

#include <gtest/gtest.h>

#include "LHidReport.h"
#include "LTrafficLog.h"
#include "LinkTestSupport.h"

namespace l_traffic_mask_test {

using linktest::Cat;
using linktest::Request;

TEST(TrafficMask, EveryTransportsLinesHideThePasswords) {
    const BSTM keepAlive = Request(0x12);
    // 0x2D submission, 0x2F machine lock, 0x5C user lock; "1234" = 31 32 33 34.
    for (std::uint8_t code : {0x2D, 0x2F, 0x5C}) {
        SCOPED_TRACE(code);
        const BSTM f = Request(code, {0x01, '1', '2', '3', '4'});
        ostrel::HidReport report{};
        ASSERT_GT(ostrel::BuildHidOutputReport(f.data(), f.size(), 65, report), 0u);
        BSTM in(64, 0);
        std::copy(f.begin(), f.end(), in.begin());
        const std::string lines[] = {
            TrafficLine("COM W ", f),
            TrafficLine("COM R ", f),
            TrafficLine("NET W ", f),
            // A read that holds another frame first.
            TrafficLine("NET R ", Cat({keepAlive, f})),
            TrafficLine("UDP R ", f),
            ostrel::HidWriteLine(report, f.size()),
            ostrel::TakeHidInputReport(0, in.data(), in.size()).line,
        };
        for (const std::string& line : lines) {
            SCOPED_TRACE(line);
            EXPECT_EQ(line.find("31 32 33 34"), std::string::npos);
            EXPECT_NE(line.find("** ** ** ** **"), std::string::npos);
        }
        EXPECT_EQ(lines[5].rfind("USB W 00  10 02 00 01 06 ", 0), 0u);
    }
    // Frames without a password show whole.
    EXPECT_EQ(TrafficLine("COM W ", keepAlive), "COM W 10 02 00 01 01 12 10 03 13 ");
}

}  // namespace l_traffic_mask_test
