// The link selection's Set as `ostrel set` makes it for one press in the
// grid: the rows that had the joining channel as master go back to their own,
// the new member's copy comes before its master's mask, and a program
// without a link copies in its model.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "FakeMain.h"
#include "LQuietServices.h"
#include "LSettingEdits.h"

namespace l_setting_edits_test {

using namespace ostrel;

// The code and the two data bytes of each frame sent.
std::vector<std::array<int, 3>> Requests(const FakeMain& main) {
    std::vector<std::array<int, 3>> out;
    for (const SentFrame& f : main.sent) out.push_back({f.frame[5], f.frame[6], f.frame[7]});
    return out;
}

TEST(LinkEdit, AJoiningMasterHandsItsMembersBackTheirOwnRows) {
    FakeMain main;
    LUnitControl m(main);
    main.loading = true;  // InC and InD in InB's group
    m.SetLinkMask(1, 0b1110);
    m.SetLinkMask(2, 0);
    m.SetLinkMask(3, 0);
    main.loading = false;
    EXPECT_TRUE(EditLinkMaster(m, 1, 0));  // InB joins InA
    EXPECT_EQ(
        Requests(main),
        (std::vector<std::array<int, 3>>{
            {0x2A, 0, 1}, {0x3B, 0, 0x03}, {0x3B, 1, 0x00}, {0x3B, 2, 0x04}, {0x3B, 3, 0x08}}));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(LinkMasterOf(m, c), c == 1 ? 0 : c) << c;
    main.sent.clear();
    EXPECT_FALSE(EditLinkMaster(m, 1, 0));  // already so: nothing changes, nothing goes
    EXPECT_FALSE(EditLinkMaster(m, 1, 2));  // a master is never above its member
    EXPECT_FALSE(EditLinkMaster(m, 5, 1));  // nor of the other side
    EXPECT_TRUE(main.sent.empty());
}

TEST(LinkEdit, WithoutAProcessorTheNewMemberAloneTakesItsMastersSettings) {
    LQuietServices quiet;
    LUnitControl m(quiet);
    m.SetGain(4, 100);
    m.SetGain(6, 200);
    m.SetGain(7, 210);
    EXPECT_TRUE(EditLinkMaster(m, 6, 4));  // Out3 joins Out1
    EXPECT_EQ(m.GetGain(6), 100);
    EXPECT_EQ(m.GetGain(7), 210);  // Out4 is no member
    EXPECT_EQ(m.GetLinkMask(4), 0b101);
    EXPECT_EQ(m.GetLinkMask(6), 0);
}

}  // namespace l_setting_edits_test
