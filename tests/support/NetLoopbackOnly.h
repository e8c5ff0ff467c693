#pragma once
// Include in one file of every test program that creates a main window: its
// network side then discovers and connects on loopback only (no multicast
// group, no broadcast address, device address 127.0.0.1), even when the
// program runs outside a private network namespace.

#include <gtest/gtest.h>

#include "FMain.h"

namespace nettest {

class NetLoopbackOnly : public ::testing::Environment {
  public:
    void SetUp() override {
        auto& s = TfmMain::DefaultNetSettings();
        s.deviceAddress = {127, 0, 0, 1};
        s.discoveryGroup = {127, 0, 0, 1};
        s.discoveryGroupPort = 9;  // discard
        s.hostAddresses = [] { return std::vector<netd::Ipv4>{}; };
    }
};

inline ::testing::Environment* const kNetLoopbackOnly =
    ::testing::AddGlobalTestEnvironment(new NetLoopbackOnly);

}  // namespace nettest
