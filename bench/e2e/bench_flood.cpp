// Memory of the editor while a loopback TCP peer floods its network link for
// 10 s: a real main window connects to the simulated device on loopback and
// reads it; then the device side sends bytes without pause (frame starts and
// garbage, as a broken or hostile peer would) while the window keeps
// running its event loop. The resident memory at its highest during the
// flood is set against the resident memory at idle just before it.
//
// With --ostrel, `ostrel info` meets a peer that floods it from the first
// byte (zero bytes, frames of another device ID, endless acknowledgements):
// its peak resident memory is set against that of a normal `ostrel info`
// against the simulator, and it must end with status 3 within the network
// attempt's budget (6 s) and 2 s more.
//
// Usage: bench_flood [--ostrel PATH]
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"
#include "BenchWindow.h"
#include "DeviceSim.h"
#include "FloodPeer.h"
#include "NetDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoal = 2.0;
constexpr double kCliEndS = 6.0 + 2.0;  // the network attempt's budget, and 2 s
constexpr auto kFlood = std::chrono::seconds(10);
constexpr long kCutAt = 5;  // times the idle memory

long ResidentKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// One run of ostrel to its end: status, peak resident memory, time.
struct CliRun {
    int status = -1;
    long peakKb = 0;
    double seconds = 0;
};

std::optional<CliRun> RunOstrel(const std::vector<std::string>& cmd) {
    const auto t0 = Clock::now();
    const auto run = bench::RunTraced(cmd, std::chrono::seconds(60));
    if (!run) return std::nullopt;
    const int status = run->ended.status;
    return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), run->peakKb,
                  std::chrono::duration<double>(Clock::now() - t0).count()};
}

void CliFloods(const std::string& ostrel) {
    const char* memWhat = "ostrel info under a TCP flood, peak resident memory";
    const char* timeWhat = "ostrel info under a TCP flood, time to status 3";
    devsim::DeviceSim sim;
    devsim::NetDevice device(sim);
    std::vector<long> normal;
    if (device.Start()) {
        for (int i = 0; i < 3; ++i)
            if (auto r = RunOstrel(
                    {ostrel, "--net", "127.0.0.1:" + std::to_string(device.TcpPort()), "info"});
                r && r->status == 0)
                normal.push_back(r->peakKb);
    }
    if (normal.empty()) {
        std::printf("goal|%s|no normal ostrel info|<= %.0fx a normal info|-\n", memWhat, kGoal);
        std::printf("goal|%s|no normal ostrel info|<= %.0f s|-\n", timeWhat, kCliEndS);
        return;
    }
    std::sort(normal.begin(), normal.end());
    const long normalKb = normal[normal.size() / 2];
    const struct {
        const char* name;
        BSTM pattern;
    } floods[] = {
        {"zeros", BSTM(4096, 0)},
        {"another ID's frames", devsim::DeviceSim::BuildReply(2, 0x40, BSTM(42, 0x11))},
        {"acknowledgements", devsim::DeviceSim::BuildReply(1, 0x01, BSTM{0})},
    };
    long worstKb = 0;
    double worstS = 0;
    bool allEnded = true;
    std::string kinds;
    for (const auto& f : floods) {
        devsim::FloodPeer peer(f.pattern);
        const auto r =
            peer.Port() == 0
                ? std::nullopt
                : RunOstrel({ostrel, "--net", "127.0.0.1:" + std::to_string(peer.Port()), "info"});
        if (!r || r->status != 3) {
            allEnded = false;
            continue;
        }
        worstKb = std::max(worstKb, r->peakKb);
        worstS = std::max(worstS, r->seconds);
        char text[96];
        std::snprintf(text, sizeof text, "%s%s %.1f MB %.2f s", kinds.empty() ? "" : ", ", f.name,
                      r->peakKb / 1024.0, r->seconds);
        kinds += text;
    }
    if (!allEnded) {
        std::printf("goal|%s|a flood did not end with status 3|<= %.0fx a normal info|-\n", memWhat,
                    kGoal);
        std::printf("goal|%s|a flood did not end with status 3|<= %.0f s|-\n", timeWhat, kCliEndS);
        return;
    }
    std::printf("goal|%s|worst %.1f MB, a normal info %.1f MB (%s)|<= %.0fx a normal info|%.2f\n",
                memWhat, worstKb / 1024.0, normalKb / 1024.0, kinds.c_str(), kGoal,
                double(worstKb) / double(normalKb));
    std::printf("goal|%s|worst %.2f s, status 3 each|<= %.0f s (6 s attempt + 2 s)|%.2f\n",
                timeWhat, worstS, kCliEndS, worstS);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string ostrel;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--ostrel") == 0) ostrel = argv[i + 1];
    if (!ostrel.empty()) CliFloods(ostrel);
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
