// The device simulator as a program: a processor on 127.0.0.1 at the real
// device's ports (TCP 9761, UDP 30303, UDP frames from 39030), until Ctrl+C.
// scripts/run-sim runs it beside the editor inside the private network
// namespace, and ends it with the editor.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "DeviceSim.h"
#include "LNetDiscovery.h"
#include "LPackageVersion.h"
#include "NetDevice.h"

namespace {

void PrintHelp() {
    std::printf(
        "Usage: ostrel-devsim [OPTION]\n"
        "A simulated Ostrel FIR DSP processor, for trying and testing the editor\n"
        "without one: device ID 1 on 127.0.0.1 (TCP %u, UDP %u), until Ctrl+C.\n"
        "It listens on loopback only: tell the editor its address in Setting ID/IP.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "See ostrel-devsim(1).\n",
        netd::kDeviceTcpPort, netd::kDeviceUdpPort);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version") {
            std::printf("ostrel-devsim %s\n", ostrel::PackageVersion);
            return 0;
        }
        const bool option = arg.size() > 1 && arg[0] == '-';
        std::fprintf(stderr, "ostrel-devsim: %s '%s' (see ostrel-devsim --help)\n",
                     option ? "unknown option" : "unexpected argument", argv[1]);
        return 2;
    }

    // SIGINT and SIGTERM end the program. Only this thread takes them, with
    // sigwait: they are blocked before the device thread starts, which
    // inherits the mask. With a handler, the kernel may run it on the device
    // thread (when this one has a signal pending and waits for a CPU, as on a
    // loaded machine), and this thread would sleep on for good. A signal that
    // comes before the wait stays pending, so it is not lost either. A shell
    // that starts the program in the background leaves SIGINT ignored; Ctrl+C
    // must still end it.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGINT, SIG_DFL);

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
    std::printf("ostrel-devsim: device ID 1 at 127.0.0.1, TCP %u\n", device.TcpPort());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
    device.Stop();
    return 0;
}
