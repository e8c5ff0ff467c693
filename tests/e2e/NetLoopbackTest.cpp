// The main windows of the whole-sequence tests reach for loopback only.
#include <gtest/gtest.h>

#include "FMain.h"
#include "NetLoopbackOnly.h"

namespace net_loopback_test {

TEST(NetLoopback, TheMainWindowAddressesLoopbackOnly) {
    TfmMain w;
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_EQ(w.udpBindingIp, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.netSettings.discoveryGroup, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.broadcastTable.Current(), "");  // no probe target at all
}

}  // namespace net_loopback_test
