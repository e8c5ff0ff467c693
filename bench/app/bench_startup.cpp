// Start-up of the editor beside a bare QMainWindow of the editor's size, run
// in turn under the same display platform: CPU from exec to idle and peak
// resident memory of each, and their ratios. Each program is run several
// times and the medians compared.
//
// "Idle" is the first moment after which the process uses less than 5 ms of
// CPU in 500 ms (the editor's own 500 ms discovery timer stays well below
// that). The CPU is the run time of all the process's threads from
// /proc/<pid>/task/*/schedstat, in nanoseconds; the memory is VmHWM.
//
// Usage: bench_startup <editor> [runs]     (bench_startup --bare: the bare window)
// Prints "goal|<what>|<measured>|<goal>|<ratio>" lines.

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"

namespace {

constexpr int kDesignWidth = 1125, kDesignHeight = 727;  // the editor's start size

struct Sample {
    double cpuMs = 0;
    long peakKb = 0;
};

long long RunTimeNs(pid_t pid) {
    long long total = 0;
    const std::string taskDir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = ::opendir(taskDir.c_str());
    if (!d) return -1;
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(taskDir + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (f >> ns) total += ns;
    }
    ::closedir(d);
    return total;
}

long PeakKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

std::optional<Sample> Measure(const std::vector<std::string>& cmd) {
    auto child = bench::Spawn(cmd);
    if (!child) return std::nullopt;
    const pid_t pid = child->pid;
    if (child->pidfd >= 0) ::close(child->pidfd);
    using Clock = std::chrono::steady_clock;
    struct Point {
        Clock::time_point at;
        long long ns;
    };
    std::vector<Point> points;
    const auto start = Clock::now();
    std::optional<Sample> result;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;  // it ended
        const long long ns = RunTimeNs(pid);
        if (ns < 0) break;
        points.push_back({Clock::now(), ns});
        // The newest point at least 500 ms old: idle since then?
        const auto cut = points.back().at - std::chrono::milliseconds(500);
        auto it = std::find_if(points.rbegin(), points.rend(),
                               [&](const Point& p) { return p.at <= cut; });
        if (it != points.rend() && points.back().ns - it->ns < 5'000'000) {
            result = Sample{it->ns / 1e6, PeakKb(pid)};
            break;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return result;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int Bare(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(kDesignWidth, kDesignHeight);
    w.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return Bare(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <editor> [runs]\n", argv[0]);
        return 2;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> bareCpu, bareMem, edCpu, edMem;
    for (int i = 0; i < runs; ++i) {
        // In turn, so both see the same load on a shared machine.
        if (auto s = Measure({self, "--bare"}))
            bareCpu.push_back(s->cpuMs), bareMem.push_back(s->peakKb);
        if (auto s = Measure({argv[1]})) edCpu.push_back(s->cpuMs), edMem.push_back(s->peakKb);
    }
    if (bareCpu.empty() || edCpu.empty()) {
        std::printf("goal|start-up CPU, exec to idle|did not settle|<= 8x a bare window|-\n");
        std::printf("goal|start-up peak resident memory|did not settle|<= 3x a bare window|-\n");
        return 0;
    }
    const double bc = Median(bareCpu), ec = Median(edCpu);
    const double bm = Median(bareMem), em = Median(edMem);
    std::printf(
        "goal|start-up CPU, exec to idle|editor %.0f ms, bare window %.0f ms (median of %zu)"
        "|<= 8x|%.2f\n",
        ec, bc, edCpu.size(), ec / bc);
    std::printf(
        "goal|start-up peak resident memory|editor %.1f MB, bare window %.1f MB|<= 3x|%.2f\n",
        em / 1024, bm / 1024, em / bm);
    return 0;
}
