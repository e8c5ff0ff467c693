#pragma once
// What the service's benchmarks share: the daemon's process and its resident
// memory, and a simulated unit that times its acknowledgements.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSim.h"
#include "LCmd.h"

namespace bench {

// The daemon's resident memory in KiB (VmRSS), by its port's owner: the
// newest ostreld child of this process.
inline long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = -1;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kb;
            break;
        }
        std::getline(status, key);
    }
    return kb;
}

inline pid_t DaemonPid() {
    // The one child of ours whose program is ostreld.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long ppid = 0;
        stat >> pid >> comm >> state >> ppid;
        if (ppid == ::getpid() && comm == "(ostreld)") return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

// A simulated unit that stamps `gainTaken` (steady clock ticks) with the
// processor's acknowledgement of each gain edit: the simulator answers a
// request right after it has looked at it.
inline bool StartGainTimedUnit(SimulatedUnit& unit, const char* program,
                               std::atomic<std::chrono::steady_clock::rep>& gainTaken) {
    return unit.Start(program, [&gainTaken](devsim::DeviceSim& d) {
        d.beforeRequest = [&gainTaken](devsim::DeviceSim&, const BSTM& frame) {
            if (frame.size() > kFrameCodeAt && frame[kFrameCodeAt] == mcs::Gain)
                gainTaken = std::chrono::steady_clock::now().time_since_epoch().count();
        };
    });
}

}  // namespace bench
