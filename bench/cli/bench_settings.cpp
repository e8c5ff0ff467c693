// What settings by name cost, as a user runs them against the simulated
// device on loopback TCP: `ostrel set` of one value beside `ostrel info`
// (goal: at most 1.1x, both whole runs, the medians of alternating runs: the
// set reads the parameter image once, as info reads the names, and holds
// its edit as sent once acknowledged),
// and `ostrel show` of a preset file (goal: under 50 ms).
//
// Usage: bench_settings --ostrel PATH
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchSim.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 15;

// One whole run in milliseconds; negative when it failed.
double TimeRun(const std::vector<std::string>& cmd) {
    const auto start = Clock::now();
    auto child = bench::Spawn(cmd);
    if (!child) return -1;
    const auto ended = bench::WaitEnded(*child, 30s);
    if (!ended || ended->status != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::TakeOptions(argc, argv, "bench_settings", {{"--ostrel", "PATH"}});
    if (!options) return 2;
    const std::string& ostrel = (*options)[0];
    bench::SimulatedUnit unit;
    if (!unit.Start("bench_settings")) return 1;
    const std::string link = unit.NetOption();
    const auto dir =
        std::filesystem::temp_directory_path() / ("bench_settings." + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "room.prs").string();
    if (TimeRun({ostrel, link, "read", file}) < 0) {
        std::fprintf(stderr, "bench_settings: ostrel read failed\n");
        return 1;
    }
    std::vector<double> info, set, show;
    for (int k = 0; k < kRuns; ++k) {
        info.push_back(TimeRun({ostrel, link, "info"}));
        // A value that changes, so that the edit is sent every time.
        set.push_back(TimeRun({ostrel, link, "set", k % 2 ? "out.1.gain=-6" : "out.1.gain=-3"}));
        show.push_back(TimeRun({ostrel, "show", file}));
    }
    std::filesystem::remove_all(dir);
    for (const auto* runs : {&info, &set, &show})
        if (std::any_of(runs->begin(), runs->end(), [](double t) { return t < 0; })) {
            std::fprintf(stderr, "bench_settings: a run failed\n");
            return 1;
        }
    const double i = bench::Median(info), s = bench::Median(set), f = bench::Median(show);
    std::printf(
        "goal|ostrel set of one value, beside ostrel info (%d runs each)|set %.1f ms; info "
        "%.1f ms|<= 1.1x info|%.3g\n",
        kRuns, s, i, s / i);
    std::printf("goal|ostrel show of a preset file (%d runs)|%.1f ms|<= 50 ms|%.3g\n", kRuns, f, f);
    return 0;
}
