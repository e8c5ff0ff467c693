/*
 * Checks channel naming both ways. Each listed name, indexed by channel up to unit::kChannels,
 * comes from ChannelName and parses back to its index, and an index outside the range gives an
 * empty name.
 */
#include <gtest/gtest.h>

#include <string>

#include "LChannelName.h"

namespace l_channel_name_test {

using namespace ostrel;

TEST(ChannelName, EveryChannelReadsBackItsName) {
    const char* names[] = {"in.A",  "in.B",  "in.C",  "in.D",  "out.1", "out.2",
                           "out.3", "out.4", "out.5", "out.6", "out.7", "out.8"};
    for (int c = 0; c < unit::kChannels; ++c) {
        EXPECT_EQ(ChannelName(c), names[c]);
        EXPECT_EQ(ParseChannelName(names[c]), c) << names[c];
    }
    EXPECT_EQ(ChannelName(-1), "");
    EXPECT_EQ(ChannelName(unit::kChannels), "");
}

// Wrong case, padding, extra or missing characters and numbers outside 1..8 all yield no channel.
TEST(ChannelName, RefusesEveryOtherText) {
    for (const char* text : {"", "in.", "in.E", "in.a", "in.AB", "in A", "out.0", "out.9", "out.10",
                             "out.01", "out1", "OUT.1", "in.1", "out.A", " in.A", "in.A ", "in.@"})
        EXPECT_FALSE(ParseChannelName(text).has_value()) << '"' << text << '"';
}

}  // namespace l_channel_name_test
