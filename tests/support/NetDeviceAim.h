#pragma once
// The main window's network defaults aimed at the simulated device on
// loopback: its ports, and loopback as the only local address, so discovery
// finds it there. Windows made afterwards take them.

#include <vector>

#include "FMain.h"
#include "NetDevice.h"

namespace maintest {

inline void AimAt(const devsim::NetDevice& device) {
    auto& s = TfmMain::DefaultNetSettings();
    s.deviceTcpPort = device.TcpPort();
    s.deviceUdpPort = device.UdpPort();
    s.frameSourcePort = device.FrameSendPort();
    s.hostAddresses = [] { return std::vector<netd::Ipv4>{{127, 0, 0, 1}}; };
    s.probeTarget = [](const netd::Ipv4& a) { return a; };
}

}  // namespace maintest
