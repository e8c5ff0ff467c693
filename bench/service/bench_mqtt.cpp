// What ostreld's broker bridge costs, against Debian's mosquitto on loopback
// and the simulated device: a command's publish to the processor's
// acknowledgement of its request (goal: the median under 50 ms), an edit's
// acknowledgement (a PATCH) to its state at a client of the broker (goal:
// the median under 50 ms), and the daemon's memory with 20 processors and
// the bridge on, beside the same daemon without it (goal: at most 1.5x; the
// client library and its TLS library are most of the difference).
//
// Usage: bench_mqtt
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchChild.h"
#include "BenchDaemon.h"
#include "BenchSim.h"
#include "DaemonRig.h"
#include "LCmd.h"
#include "MqttRig.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace servicetest;

constexpr int kRuns = 30;
constexpr int kFleet = 20;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The daemon's memory once its processors are online (and published).
long SettledMemory(const std::vector<std::string>& args) {
    Daemon daemon(args);
    if (!daemon.Started()) return -1;
    for (int k = 0; k < kFleet; ++k)
        if (!AwaitOnline(daemon.Port(), std::to_string(k), true)) return -1;
    std::this_thread::sleep_for(3s);  // levels and states published a few times
    return bench::ResidentKb(bench::DaemonPid());
}

}  // namespace

int main() {
    if (!HaveMosquitto()) {
        std::fprintf(stderr, "bench_mqtt: no /usr/sbin/mosquitto\n");
        return 1;
    }
    Broker broker;
    if (!broker.Running()) {
        std::fprintf(stderr, "bench_mqtt: the broker did not start\n%s", broker.Log().c_str());
        return 1;
    }
    std::atomic<Clock::rep> gainTaken{0};
    bench::SimulatedUnit unit;
    if (!bench::StartGainTimedUnit(unit, "bench_mqtt", gainTaken)) return 1;
    // The timings, with a daemon of their own (ended before the memory's).
    {
        Daemon daemon({unit.NetOption(), "--mqtt", broker.Url(), "--mqtt-client-id", "bench"});
        MqttClient client(broker, {"ostrel/bench_dsp0/#"});
        if (!daemon.Started() || !AwaitOnline(daemon.Port(), "0", true) || !client.Ready() ||
            !client.NextOn("ostrel/bench_dsp0/out.2/gain", std::nullopt, 30s)) {
            std::fprintf(stderr, "bench_mqtt: ostreld did not start\n%s", daemon.Err().c_str());
            return 1;
        }
        auto taken = [&] { return Clock::time_point(Clock::duration(gainTaken.load())); };

        // A command's publish to the processor's acknowledgement.
        std::vector<double> commands;
        for (int k = 0; k < kRuns; ++k) {
            const std::string value = k % 2 ? "-6.0" : "-3.0";
            gainTaken = 0;
            const auto start = Clock::now();
            client.Publish("ostrel/bench_dsp0/out.2/gain/set", value);
            if (!client.NextOn("ostrel/bench_dsp0/out.2/gain", value, 10s) || gainTaken == 0) {
                std::fprintf(stderr, "bench_mqtt: a command went unanswered\n%s",
                             daemon.Err().c_str());
                return 1;
            }
            commands.push_back(Ms(taken() - start));
        }
        const double c = bench::Median(commands);
        std::printf(
            "goal|an MQTT command's publish to the processor's acknowledgement (median of %d)|%.2f "
            "ms|<= 50 ms|%.3g\n",
            kRuns, c, c);

        // An edit's acknowledgement to its state on the broker.
        std::vector<double> states;
        for (int k = 0; k < kRuns; ++k) {
            const char* value = k % 2 ? "-6dB" : "-3dB";
            const HttpReply r = Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings",
                                     std::string(R"({"out.5.gain": ")") + value + "\"}");
            const auto state = client.NextOn("ostrel/bench_dsp0/out.5/gain",
                                             std::string(k % 2 ? "-6.0" : "-3.0"), 10s);
            if (r.status != 200 || !state) {
                std::fprintf(stderr, "bench_mqtt: an edit's state did not come\n");
                return 1;
            }
            states.push_back(std::max(0.0, Ms(state->arrival - taken())));
        }
        const double s = bench::Median(states);
        std::printf(
            "goal|an edit's acknowledgement to its state at a client of the broker (median of "
            "%d)|%.2f ms|<= 50 ms|%.3g\n",
            kRuns, s, s);
    }

    // Memory: 20 processors, with and without the bridge (one daemon at a time).
    std::vector<std::unique_ptr<bench::SimulatedUnit>> fleet;
    std::vector<std::string> args = {"--no-forward"};
    for (int k = 0; k < kFleet; ++k) {
        fleet.push_back(std::make_unique<bench::SimulatedUnit>());
        if (!fleet.back()->Start("bench_mqtt")) return 1;
        args.push_back(fleet.back()->NetOption());
    }
    const long without = SettledMemory(args);
    args.insert(args.end(), {"--mqtt", broker.Url(), "--mqtt-client-id", "fleet"});
    const long with = SettledMemory(args);
    if (without <= 0 || with <= 0) {
        std::fprintf(stderr, "bench_mqtt: the fleet's daemon did not start\n");
        return 1;
    }
    std::printf(
        "goal|ostreld's memory with the MQTT bridge and %d processors, beside without it|%ld "
        "KiB; without %ld KiB|<= 1.5x without|%.3g\n",
        kFleet, with, without, double(with) / double(without));
    return 0;
}
