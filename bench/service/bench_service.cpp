// What ostreld costs a control system, against the simulated device on
// loopback TCP, the daemon connected: a PATCH of one setting beside a whole
// `ostrel set` run of it (goal: at most 0.2x), the time from the processor's
// acknowledgement of an edit to its event at each of 100 WebSocket clients
// (goal: the 99th percentile under 20 ms), GETs of a setting per second on
// one connection (goal: over 2,000), a GET while one peer holds 1,000
// trickled requests and another 512 idle WebSockets (goal: within 100 ms,
// the slowest of them) and the daemon's memory with 100 clients (50 watching
// events and levels, 50 sending PATCHes, from addresses of their own) beside
// its memory idle (goal: under 2x).
//
// Usage: bench_service --ostrel PATH [--gets-only] [--daemon-core N]
// --gets-only measures the GETs alone; --daemon-core pins every thread of the
// daemon to core N (the goal of the GETs is for one core).
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"
#include "BenchDaemon.h"
#include "BenchSim.h"
#include "DaemonRig.h"
#include "LCmd.h"
#include "PeerSiege.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace servicetest;

constexpr int kRuns = 15;
constexpr int kWatchers = 100;
constexpr int kEventRuns = 20;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Every thread of the process on one core.
bool PinToCore(pid_t pid, int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    bool all = true;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks))
        all = ::sched_setaffinity(static_cast<pid_t>(std::stol(entry.path().filename())),
                                  sizeof set, &set) == 0 &&
              all;
    return all;
}

// The CPU time the process has used, user and system, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    // Fields 14 and 15 (utime, stime), after the name in parentheses.
    std::getline(stat, field, ')');
    long long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && stat >> field; ++k) {
        if (k == 14) utime = std::stoll(field);
        if (k == 15) stime = std::stoll(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// GETs of one setting on a connection each, for two seconds; beside the
// rate (which a loaded machine lowers), the daemon's CPU time a GET, whose
// inverse is what one core of its own would serve.
bool MeasureGets(std::uint16_t port, const std::string& target, pid_t pid) {
    int count = 0;
    const double cpuBefore = CpuSeconds(pid);
    const auto start = Clock::now();
    while (Clock::now() - start < 2s) {
        if (Get(port, target + "?name=out.3.gain").status != 200) {
            std::fprintf(stderr, "bench_service: GET failed\n");
            return false;
        }
        ++count;
    }
    const double perSecond = count / std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuPerGet = (CpuSeconds(pid) - cpuBefore) / count;
    std::printf(
        "goal|GETs of one setting a second (a connection each; ostreld's CPU %.0f us a GET)|%.0f "
        "/s|>= 2000 /s|%.0f\n",
        cpuPerGet * 1e6, perSecond, perSecond);
    return true;
}

// GETs of one setting, a connection each, while two peers try to lock the
// others out (PeerSiege): the median and the slowest.
bool MeasureUnderSiege(std::uint16_t port, const std::string& target) {
    std::vector<double> times;
    {
        PeerSiege siege(port);
        siege.AwaitFullForce();
        const auto start = Clock::now();
        while (Clock::now() - start < 3s) {
            const auto t0 = Clock::now();
            if (Get(port, target + "?name=out.3.gain").status != 200) {
                std::fprintf(stderr, "bench_service: a GET under siege failed\n");
                return false;
            }
            times.push_back(Ms(Clock::now() - t0));
            std::this_thread::sleep_for(20ms);
        }
    }
    const double slowest = *std::max_element(times.begin(), times.end());
    std::printf(
        "goal|a GET while one peer holds 1,000 trickled requests and another 512 idle "
        "WebSockets (%zu GETs, median %.2f ms; the slowest)|%.2f ms|<= 100 ms|%.3g\n",
        times.size(), bench::Median(times), slowest, slowest);
    return true;
}

// Client k of a kind comes from an address of its own: ostreld holds each
// address to its share of connections.
std::string AddressOf(int kind, int k) {
    return "127.0." + std::to_string(kind) + "." + std::to_string(k % 10 + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string ostrel;
    bool getsOnly = false;
    int core = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--ostrel" && i + 1 < argc) ostrel = argv[++i];
        if (a == "--gets-only") getsOnly = true;
        if (a == "--daemon-core" && i + 1 < argc) core = std::atoi(argv[++i]);
    }
    if (ostrel.empty() && !getsOnly) {
        std::fprintf(stderr,
                     "usage: bench_service --ostrel PATH [--gets-only] [--daemon-core N]\n");
        return 2;
    }
    std::atomic<Clock::rep> gainTaken{0};
    bench::SimulatedUnit unit;
    if (!bench::StartGainTimedUnit(unit, "bench_service", gainTaken)) return 1;
    // ostrel on a simulated unit of its own: the daemon holds the other's connection.
    bench::SimulatedUnit alone;
    if (!alone.Start("bench_service")) return 1;
    Daemon daemon({unit.NetOption()});
    if (!daemon.Started() || !AwaitOnline(daemon.Port(), "0", true)) {
        std::fprintf(stderr, "bench_service: ostreld did not start\n%s", daemon.Err().c_str());
        return 1;
    }
    const std::uint16_t port = daemon.Port();
    const std::string target = "/api/v1/devices/0/settings";
    const pid_t pid = bench::DaemonPid();
    if (core >= 0 && !PinToCore(pid, core)) {
        std::fprintf(stderr, "bench_service: cannot pin ostreld to core %d\n", core);
        return 1;
    }
    if (getsOnly) return MeasureGets(port, target, pid) ? 0 : 1;

    // A PATCH beside ostrel set of the same value, alternating.
    std::vector<double> patch, set;
    for (int k = 0; k < kRuns; ++k) {
        const char* value = k % 2 ? "-6dB" : "-3dB";
        const auto start = Clock::now();
        const HttpReply r =
            Http(port, "PATCH", target, std::string(R"({"out.2.gain": ")") + value + "\"}");
        const auto answered = Clock::now();
        if (r.status != 200) {
            std::fprintf(stderr, "bench_service: PATCH: %d %s\n", r.status, r.body.c_str());
            return 1;
        }
        patch.push_back(Ms(answered - start));
        auto child =
            bench::Spawn({ostrel, alone.NetOption(), "set", std::string("out.1.gain=") + value});
        const auto t0 = Clock::now();
        if (!child) return 1;
        const auto ended = bench::WaitEnded(*child, 30s);
        if (!ended || ended->status != 0) {
            std::fprintf(stderr, "bench_service: ostrel set failed\n");
            return 1;
        }
        set.push_back(Ms(Clock::now() - t0));
    }
    const double p = bench::Median(patch), s = bench::Median(set);
    std::printf(
        "goal|a PATCH of one gain, beside a whole ostrel set run of it (%d runs each)|PATCH "
        "%.2f ms; set %.1f ms|<= 0.2x set|%.3g\n",
        kRuns, p, s, p / s);

    // The event of each edit at every one of 100 clients, from the
    // processor's acknowledgement.
    {
        std::vector<std::unique_ptr<WsClient>> watchers;
        for (int k = 0; k < kWatchers; ++k) {
            watchers.push_back(std::make_unique<WsClient>(port, "/api/v1/devices/0/events",
                                                          std::vector<std::string>{"ostrel.v1"},
                                                          std::nullopt, AddressOf(3, k)));
            if (!watchers.back()->Next([](const Json& m) { return m.value("type", "") == "hello"; },
                                       10s)) {
                std::fprintf(stderr, "bench_service: a watcher got no hello\n");
                return 1;
            }
        }
        std::vector<double> delays;
        for (int k = 0; k < kEventRuns; ++k) {
            const char* value = k % 2 ? "-6dB" : "-3dB";
            const HttpReply r =
                Http(port, "PATCH", target, std::string(R"({"out.5.gain": ")") + value + "\"}");
            if (r.status != 200) {
                std::fprintf(stderr, "bench_service: PATCH: %d %s\n", r.status, r.body.c_str());
                return 1;
            }
            const Clock::time_point acknowledged{Clock::duration(gainTaken.load())};
            for (auto& w : watchers) {
                if (!w->Next([](const Json& m) { return m.value("setting", "") == "out.5.gain"; },
                             10s)) {
                    std::fprintf(stderr, "bench_service: a watcher got no event\n");
                    return 1;
                }
                delays.push_back(std::max(0.0, Ms(w->Arrival() - acknowledged)));
            }
        }
        std::sort(delays.begin(), delays.end());
        const double p99 = delays[std::min(delays.size() - 1, delays.size() * 99 / 100)];
        std::printf(
            "goal|an edit's event at each of %d WebSocket clients, from the processor's "
            "acknowledgement (99th percentile of %zu)|%.2f ms; median %.2f ms|<= 20 ms|%.3g\n",
            kWatchers, delays.size(), p99, bench::Median(delays), p99);
    }

    if (!MeasureGets(port, target, pid)) return 1;
    if (!MeasureUnderSiege(port, target)) return 1;

    // Memory: idle, then with 100 clients for ten seconds.
    const long idle = bench::ResidentKb(pid);
    long busy = idle;
    {
        std::vector<std::unique_ptr<WsClient>> watchers;
        for (int k = 0; k < 50; ++k)
            watchers.push_back(std::make_unique<WsClient>(
                port, "/api/v1/devices/0/events", std::vector<std::string>{"ostrel.v1"},
                std::string(R"({"levels": 20})"), AddressOf(1, k)));
        std::atomic<bool> stop{false};
        std::atomic<int> failed{0};
        std::vector<std::thread> editors;
        for (int k = 0; k < 50; ++k)
            editors.emplace_back([&, k] {
                for (int n = 0; !stop; ++n) {
                    const std::string body = std::string(R"({"out.)") + std::to_string(k % 8 + 1) +
                                             R"(.mute": ")" + (n % 2 ? "on" : "off") + "\"}";
                    if (HttpFrom(AddressOf(2, k), port, "PATCH", target, body).status != 200)
                        ++failed;
                }
            });
        const auto start = Clock::now();
        while (Clock::now() - start < 10s) {
            std::this_thread::sleep_for(200ms);
            busy = std::max(busy, bench::ResidentKb(pid));
        }
        stop = true;
        for (auto& t : editors) t.join();
        // A PATCH refused or unanswered under this load is a fault, not a figure.
        if (failed) {
            std::fprintf(stderr, "bench_service: %d PATCHes failed\n", int(failed));
            return 1;
        }
    }
    std::printf(
        "goal|ostreld's memory with 100 clients, beside idle|%ld KiB; idle %ld KiB|<= 2x "
        "idle|%.3g\n",
        busy, idle, double(busy) / double(idle));
    return 0;
}
