// Group members and page-button captions of link groups.
#include <gtest/gtest.h>

#include <vector>

#include "FakeMain.h"
#include "LLinkGroups.h"
#include "LUnitControl.h"

namespace l_link_groups_test {

using namespace ostrel;

// Channel 4 is made master of 11, so asking from either one gives the group {4, 11} in channel
// order. A channel with no link is alone, and a channel outside 0 to 11 gives no group.
TEST(LinkGroups, MembersOfAGroupFromAnyOfItsChannels) {
    FakeMain main;
    main.loading = true;
    LUnitControl u(main);
    EXPECT_EQ(LinkGroupChannels(u, 6), std::vector<int>{6});  // default: its own master
    u.SetLinkMask(4, 0x81);                                   // Out1 with Out8
    u.SetLinkMask(11, 0);
    EXPECT_EQ(LinkGroupChannels(u, 11), (std::vector<int>{4, 11}));
    EXPECT_EQ(LinkGroupChannels(u, 4), (std::vector<int>{4, 11}));
    EXPECT_EQ(LinkGroupChannels(u, 5), std::vector<int>{5});
    EXPECT_TRUE(LinkGroupChannels(u, 12).empty());
    EXPECT_TRUE(LinkGroupChannels(u, -1).empty());
}

// A channel paired with itself shows its own name. Otherwise the member comes first and the master
// second, in short form: (4, 6) is Out1 and Out3, so the caption is "3=1".
TEST(LinkGroups, PageButtonCaptions) {
    EXPECT_EQ(MenuLinkCaption(0, 0), "InA");
    EXPECT_EQ(MenuLinkCaption(3, 3), "InD");
    EXPECT_EQ(MenuLinkCaption(11, 11), "Out8");
    EXPECT_EQ(MenuLinkCaption(0, 1), "B=A");
    EXPECT_EQ(MenuLinkCaption(4, 6), "3=1");
    EXPECT_EQ(MenuLinkCaption(4, 11), "8=1");
}

}  // namespace l_link_groups_test
