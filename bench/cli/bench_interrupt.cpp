// How soon `ostrel` ends after a signal in the middle of a transfer: read,
// write, backup and restore, twelve runs each, against the simulated device
// on loopback TCP. The device itself sends the signal (SIGINT, SIGTERM or
// SIGHUP in turn) as it takes a chosen request of the transfer, notes every
// end command 0x11 and when it took it (its answer leaves at once), and the
// run's end is seen the moment it comes. Goal: one end command a run, and
// the program ended within 100 ms of its answer.
//
// Usage: bench_interrupt --ostrel PATH
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "DeviceSim.h"
#include "LCmd.h"
#include "NetDevice.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRuns = 12;  // of each command
constexpr double kGoalMs = 100;
const char* const kWhat =
    "ostrel after a signal mid-transfer: end command's answer to its end (48 runs)";

// A device with stored presets, so that a backup has something to read.
void SetUp(devsim::DeviceSim& d) {
    for (int n : {2, 5, 9}) {
        auto& slot = d.presets[std::size_t(n - 1)];
        slot.present = true;
        slot.image = d.image;
        slot.image[0] = slot.image[1] = 0xFF;  // the device's mark of a stored preset
    }
}

struct Transfer {
    const char* command;
    const char* file;   // what it reads or writes
    std::uint8_t code;  // the signal goes as the device takes request `after` of this code
    int after;
};

// Mid-transfer: the preset names of the read, the blocks of a preset file,
// the stored presets' chunks of a backup, the FIR memory's blocks of a restore.
const Transfer kTransfers[] = {
    {"read", "run.prs", mcs::ReadPresetName, 10},
    {"write", "in.prs", mcs::Peq, 20},
    {"backup", "run.unt", mcs::ReadPresetChunk, 10},
    {"restore", "in.unt", mcs::FirBlockReset, 40},
};

struct Run {
    bool ok = false;  // ended by the signal, with its status
    int ends = 0;     // end commands the device took
    double answerToEndMs = 0;
};

// One run of ostrel against a fresh device: nothing when it did not start.
std::optional<Run> RunOnce(const std::string& ostrel, const std::vector<std::string>& args,
                           const Transfer* t, int signal) {
    devsim::DeviceSim device;
    SetUp(device);
    std::atomic<pid_t> pid{0};
    std::atomic<int> seen{0}, ends{0};
    std::atomic<Clock::rep> endAt{0};
    device.beforeRequest = [&](devsim::DeviceSim&, const BSTM& frame) {
        if (frame.size() <= 5) return;
        if (frame[5] == mcs::EndConnection && ends++ == 0)
            endAt = Clock::now().time_since_epoch().count();
        if (t != nullptr && frame[5] == t->code && ++seen == t->after && pid != 0)
            ::kill(pid, signal);
    };
    devsim::NetDevice net(device);
    if (!net.Start()) return std::nullopt;
    std::vector<std::string> cmd{ostrel, "--net", "127.0.0.1:" + std::to_string(net.TcpPort())};
    cmd.insert(cmd.end(), args.begin(), args.end());
    auto child = bench::Spawn(cmd);
    if (!child) return std::nullopt;
    pid = child->pid;
    const auto ended = bench::WaitEnded(*child, 60s);
    const auto at = Clock::now();
    net.WaitUntilTaken(2s);
    Run r;
    if (!ended) return r;
    // A signal that ended the run ends the program by that signal, once it
    // has ended cleanly, as a shell expects.
    const int status = WIFEXITED(ended->status)     ? WEXITSTATUS(ended->status)
                       : WIFSIGNALED(ended->status) ? 128 + WTERMSIG(ended->status)
                                                    : -1;
    r.ok = t == nullptr ? status == 0 : status == 128 + signal;
    r.ends = ends;
    if (endAt != 0)
        r.answerToEndMs = std::chrono::duration<double, std::milli>(
                              at - Clock::time_point(Clock::duration(endAt.load())))
                              .count();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::string ostrel;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--ostrel") == 0) ostrel = argv[i + 1];
    if (ostrel.empty()) {
        std::fprintf(stderr, "usage: bench_interrupt --ostrel PATH\n");
        return 2;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    // The files the transfers to the processor send, from whole runs.
    const auto prs = RunOnce(ostrel, {"read", dir + "/in.prs"}, nullptr, 0);
    const auto unt = RunOnce(ostrel, {"backup", dir + "/in.unt"}, nullptr, 0);
    if (!prs || !prs->ok || !unt || !unt->ok) {
        std::printf("goal|%s|no whole read or backup to start from|<= %.0f ms|-\n", kWhat, kGoalMs);
        std::filesystem::remove_all(dir);
        return 0;
    }
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    std::vector<double> times;
    int failed = 0, notOne = 0;
    for (int run = 0; run < kRuns; ++run) {
        for (const Transfer& t : kTransfers) {
            const auto r = RunOnce(ostrel, {t.command, dir + "/" + t.file}, &t, signals[run % 3]);
            if (!r || !r->ok || r->ends == 0) {
                ++failed;
                continue;
            }
            if (r->ends != 1) ++notOne;
            times.push_back(r->answerToEndMs);
            std::filesystem::remove(dir + "/run.prs");
            std::filesystem::remove(dir + "/run.unt");
        }
    }
    std::filesystem::remove_all(dir);
    if (times.empty()) {
        std::printf("goal|%s|no run ended on its signal|<= %.0f ms|-\n", kWhat, kGoalMs);
        return 0;
    }
    std::sort(times.begin(), times.end());
    const double worst = times.back(), median = times[times.size() / 2];
    const bool sound = failed == 0 && notOne == 0;
    std::printf(
        "goal|%s|worst %.1f ms, median %.1f ms; runs with two end commands %d, "
        "not ended by their signal %d|<= %.0f ms, one end command a run|",
        kWhat, worst, median, notOne, failed, kGoalMs);
    if (sound)
        std::printf("%.1f\n", worst);
    else
        std::printf("-\n");
    return 0;
}
