// The device simulator as a program: a processor on 127.0.0.1 at the real
// device's ports (TCP 9761, UDP 30303, UDP frames from 39030), until Ctrl+C.
// scripts/run-sim runs it beside the editor inside the private network
// namespace, and ends it with the editor.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "DeviceSim.h"
#include "LNetDiscovery.h"
#include "NetDevice.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void Stop(int) {
    g_stop = 1;
}
}  // namespace

int main() {
    devsim::DeviceSim sim;
    devsim::NetDevice::Options options;
    options.tcpPort = netd::kDeviceTcpPort;
    options.udpPort = netd::kDeviceUdpPort;
    options.frameSendPort = netd::kFrameSourcePort;
    devsim::NetDevice device(sim, options);
    if (!device.Start()) {
        std::fprintf(stderr, "ostrel-devsim: cannot bind 127.0.0.1 ports %u/%u/%u\n",
                     options.tcpPort, options.udpPort, options.frameSendPort);
        return 1;
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    std::printf("ostrel-devsim: device ID 1 at 127.0.0.1, TCP %u\n", device.TcpPort());
    std::fflush(stdout);
    while (!g_stop) pause();
    device.Stop();
    return 0;
}
