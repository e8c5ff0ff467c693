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
// With --ostrel, the command line `ostrel --net 127.0.0.1:PORT info` joins
// them, as many times, against the simulated device on loopback in this
// process: its CPU and peak memory over its whole run (it ends by itself),
// against the editor's start-up.
//
// Usage: bench_startup <editor> [runs] [--ostrel PATH]
//        (bench_startup --bare: the bare window)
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
#include "DeviceSim.h"
#include "NetDevice.h"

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
            result = Sample{it->ns / 1e6, bench::PeakKb(pid)};
            break;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return result;
}

// A program that ends by itself, over its whole run: the CPU of all its
// threads and its VmHWM, as Measure takes them from a running program. Its
// threads may have ended before it does, so the CPU is its resource usage,
// the same sum of run times that schedstat gives, ended threads included.
// Nothing when it fails.
std::optional<Sample> MeasureRun(const std::vector<std::string>& cmd) {
    const auto run = bench::RunTraced(cmd, std::chrono::seconds(60));
    if (!run || !WIFEXITED(run->ended.status) || WEXITSTATUS(run->ended.status) != 0)
        return std::nullopt;
    const timeval& u = run->ended.usage.ru_utime;
    const timeval& s = run->ended.usage.ru_stime;
    return Sample{(u.tv_sec + s.tv_sec) * 1e3 + (u.tv_usec + s.tv_usec) / 1e3, run->peakKb};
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
    std::vector<std::string> args;
    std::string ostrel;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ostrel") == 0 && i + 1 < argc)
            ostrel = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: %s <editor> [runs] [--ostrel PATH]\n", argv[0]);
        return 2;
    }
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    const int runs = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 5;

    // The device ostrel asks, on loopback; its thread idles while the
    // windows start.
    devsim::DeviceSim sim;
    devsim::NetDevice device(sim);
    std::vector<std::string> info;
    if (!ostrel.empty() && device.Start())
        info = {ostrel, "--net", "127.0.0.1:" + std::to_string(device.TcpPort()), "info"};

    std::vector<double> bareCpu, bareMem, edCpu, edMem, cliCpu, cliMem;
    for (int i = 0; i < runs; ++i) {
        // In turn, so all see the same load on a shared machine.
        if (auto s = Measure({self, "--bare"}))
            bareCpu.push_back(s->cpuMs), bareMem.push_back(s->peakKb);
        if (auto s = Measure({args[0]})) edCpu.push_back(s->cpuMs), edMem.push_back(s->peakKb);
        if (!info.empty())
            if (auto s = MeasureRun(info)) cliCpu.push_back(s->cpuMs), cliMem.push_back(s->peakKb);
    }
    const char* cliCpuWhat = "ostrel info over loopback, CPU of its whole run";
    const char* cliMemWhat = "ostrel info over loopback, peak resident memory";
    if (bareCpu.empty() || edCpu.empty()) {
        std::printf("goal|start-up CPU, exec to idle|did not settle|<= 8x a bare window|-\n");
        std::printf("goal|start-up peak resident memory|did not settle|<= 3x a bare window|-\n");
        if (!ostrel.empty()) {
            std::printf("goal|%s|no editor start-up|<= 0.2x the editor|-\n", cliCpuWhat);
            std::printf("goal|%s|no editor start-up|<= 0.333x the editor|-\n", cliMemWhat);
        }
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
    if (ostrel.empty()) return 0;
    if (cliCpu.empty()) {
        const char* why = info.empty() ? "no simulator on loopback" : "did not finish";
        std::printf("goal|%s|%s|<= 0.2x the editor|-\n", cliCpuWhat, why);
        std::printf("goal|%s|%s|<= 0.333x the editor|-\n", cliMemWhat, why);
        return 0;
    }
    const double cc = Median(cliCpu), cm = Median(cliMem);
    std::printf(
        "goal|%s|ostrel %.1f ms, editor start-up %.0f ms (median of %zu)|<= 0.2x the "
        "editor|%.3f\n",
        cliCpuWhat, cc, ec, cliCpu.size(), cc / ec);
    std::printf("goal|%s|ostrel %.1f MB, editor start-up %.1f MB|<= 0.333x the editor|%.3f\n",
                cliMemWhat, cm / 1024, em / 1024, cm / em);
    return 0;
}
