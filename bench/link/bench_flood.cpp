// Memory of the editor under a TCP flood: a main window connects to the
// simulated device on loopback, which then sends well-formed level replies as
// fast as the socket takes them; each time the window ends the link as
// broken it connects again, for 10 s in all. Prints the resident size once
// connected and idle, the largest resident size seen during the flood, and
// their ratio; exits 1 when the peak is above twice the idle figure.
//
// Run inside the private network namespace (the window discovers at start):
//   scripts/netns build/bench/link/bench_flood [seconds]
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "FMain.h"
#include "LNet.h"
#include "MainTestFakes.h"
#include "NetDevice.h"

namespace {

// VmRSS of /proc/self/status, in KiB.
long ResidentKiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        std::getline(in, key);
    }
    return 0;
}

template <class Pred>
bool RunUntil(Pred pred, int limitMs, long* peak = nullptr) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (peak) *peak = std::max(*peak, ResidentKiB());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

    devsim::DeviceSim sim;
    devsim::NetDevice device{sim};
    if (!device.Start()) return 2;
    auto& s = TfmMain::DefaultNetSettings();
    s.deviceAddress = {127, 0, 0, 1};
    s.discoveryGroup = {127, 0, 0, 1};
    s.discoveryGroupPort = 9;
    s.deviceTcpPort = device.TcpPort();
    s.deviceUdpPort = device.UdpPort();
    s.frameSourcePort = device.FrameSendPort();
    s.hostAddresses = [] { return std::vector<netd::Ipv4>{{127, 0, 0, 1}}; };
    s.probeTarget = [](const netd::Ipv4& a) { return a; };

    maintest::FakeWindows fakes;
    std::optional<TfmMain> w;
    w.emplace();
    fakes.Attach(*w);
    fakes.progress.maximum = 0;
    auto& face = fakes.face;
    auto& connectWindow = fakes.connectWindow;

    const auto connect = [&] {
        const int refreshes = face.refreshes;
        w->ConnectNet();
        return RunUntil([&] { return face.refreshes > refreshes; }, 20000);
    };
    if (!RunUntil([&] { return w->rzcIpAddress->currentIndex() == 0; }, 8000) || !connect()) {
        std::fprintf(stderr, "no connection to the simulated device\n");
        return 2;
    }
    RunUntil([] { return false; }, 1000);
    const long idle = ResidentKiB();

    const BSTM level = devsim::DeviceSim::BuildReply(w->GetDeviceId(), 0x40, BSTM(42, 0));
    BSTM burst;
    for (int i = 0; i < 1000; ++i) burst.insert(burst.end(), level.begin(), level.end());
    std::atomic<bool> stop{false};
    std::thread flooder([&] {
        while (!stop) {
            if (!device.SendTcp(burst)) QThread::msleep(1);
        }
    });
    long peak = idle;
    int breaks = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000) {
        const int before = connectWindow.linkBroken;
        RunUntil([&] { return connectWindow.linkBroken > before; },
                 static_cast<int>(seconds * 1000 - total.elapsed()), &peak);
        if (connectWindow.linkBroken > before) {
            ++breaks;
            if (total.elapsed() < seconds * 1000) connect();
        }
    }
    stop = true;
    device.DropClient();
    flooder.join();
    w->ReleaseAllLinks();

    const double ratio = idle > 0 ? static_cast<double>(peak) / static_cast<double>(idle) : 0.0;
    std::printf(
        "idle RSS %ld KiB, peak RSS under a %d s TCP flood %ld KiB, ratio %.2f, "
        "links ended as broken %d\n",
        idle, seconds, peak, ratio, breaks);
    w.reset();
    return ratio <= 2.0 ? 0 : 1;
}
