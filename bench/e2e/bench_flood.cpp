// Memory of the editor while a loopback TCP peer floods its network link for
// 10 s: a real main window connects to the simulated device on loopback and
// reads it; then the device side sends bytes without pause (frame starts and
// garbage, as a broken or hostile peer would) while the window keeps
// running its event loop. The resident memory at its highest during the
// flood is set against the resident memory at idle just before it.
//
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "BenchWindow.h"
#include "DeviceSim.h"
#include "NetDevice.h"

namespace {

constexpr double kGoal = 2.0;
constexpr auto kFlood = std::chrono::seconds(10);
constexpr long kCutAt = 5;  // times the idle memory

long ResidentKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const char* what = "resident memory under a 10 s TCP flood";
    maintest::SimNetSide side(maintest::SimNetSide::Medium::Tcp);
    if (!side.Started()) {
        std::printf("goal|%s|no socket|<= %.0fx idle|-\n", what, kGoal);
        return 0;
    }
    bench::Editor e;
    if (!e.ConnectNetAndRead(60'000)) {
        std::printf("goal|%s|the read did not finish|<= %.0fx idle|-\n", what, kGoal);
        return 0;
    }
    bench::RunUntil([] { return false; }, 1000);
    const long idleKb = ResidentKb();

    // Frame starts with a length no frame reaches, and bytes between them.
    BSTM junk;
    for (int i = 0; i < 4096; ++i) {
        const std::uint8_t chunk[] = {0x10, 0x02, 0x00, 0x01, 0x7F, 0x55, 0xAA, 0x33};
        junk.insert(junk.end(), std::begin(chunk), std::end(chunk));
    }
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> sent{0};
    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        while (!stop && side.Net().SendTcp(junk)) sent += junk.size();
        flooding = false;
    });
    long peakKb = idleKb;
    const auto end = std::chrono::steady_clock::now() + kFlood;
    bool cut = false;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        peakKb = std::max(peakKb, ResidentKb());
        // Far past the goal: stop before a shared machine runs out of memory.
        if (peakKb > kCutAt * idleKb) {
            cut = true;
            break;
        }
    }
    stop = true;
    // The last send may wait for the window to read: keep its loop running.
    bench::RunUntil([&] { return !flooding; }, 10'000);
    side.Net().DropClient();
    flood.join();
    peakKb = std::max(peakKb, ResidentKb());
    std::printf("goal|%s|idle %.1f MB, peak %.1f MB, %.0f MB sent%s|<= %.0fx idle|%.2f\n", what,
                idleKb / 1024.0, peakKb / 1024.0, sent / 1048576.0, cut ? " (cut short)" : "",
                kGoal, double(peakKb) / double(idleKb));
    return 0;
}
