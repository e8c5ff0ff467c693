// What a noisy line costs `ostrel`: `backup` and `restore` of a unit with
// every 50th answer of the processor lost on the way (the request took
// effect, its answer never came), and a `recall` whose answer is lost, each
// against a clean run of the same command on the same line: loopback TCP,
// and a pseudo-terminal whose line runs at 115200 baud 8N1. The link resends
// a request once its answer is overdue by the processor's own pace, and asks
// the status of a long job (the recall, which the processor here takes
// 400 ms over) rather than writing it again while the processor may still
// be at it.
//
// Goals: backup and restore with every 50th answer lost within twice a clean
// run; the recall with its answer lost within twice its clean time plus one
// status exchange (its bytes' time on a 115200 line, which a TCP exchange
// undercuts). Three runs of each, the median ratio kept.
//
// Usage: bench_noisy --ostrel PATH [--runs N]
// Prints "goal|<what>|<measured>|<goal>|<ratio>".

#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchSim.h"
#include "DeviceSim.h"
#include "LCmd.h"
#include "LReplies.h"
#include "LUnitRecords.h"
#include "NetDevice.h"
#include "PtyDevice.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int runs = 3;  // rounds of each line (--runs)
constexpr int kLossEvery = 50;
constexpr int kBaud = 115200;
constexpr auto kRecallWork = 400ms;  // the processor loads a preset
constexpr int kStored = 6;           // stored presets of the unit
constexpr int kInputTaps = 64, kOutputTaps = 32;

// Presets 1..kStored stored, each with a filter on input A and output 1.
void FillUnit(devsim::DeviceSim& d) {
    for (int n = 0; n <= kStored; ++n) {
        auto& f = d.fir[std::size_t(n)];
        f.fill(0xFF);
        bench::PutFilter(f, 0, kInputTaps);
        bench::PutFilter(f, 32768, kOutputTaps);
    }
    for (int c = 0; c < unit::kInputs; ++c)
        unit::WriteU16(d.image, unit::RecordOffset(c) + unit::kInFirTaps, kInputTaps);
    for (int c = unit::kInputs; c < unit::kChannels; ++c)
        unit::WriteU16(d.image, unit::RecordOffset(c) + unit::kOutFirParam + 14, kOutputTaps);
    for (int n = 1; n <= kStored; ++n) {
        auto& p = d.presets[std::size_t(n - 1)];
        p.present = true;
        p.image = d.image;
        p.image[0] = p.image[1] = 0xFF;  // a stored preset's reserved word
    }
    d.workTime[mcs::RecallPreset] = kRecallWork;
}

// The simulated unit on one line, made afresh for each run.
class Line {
  public:
    virtual ~Line() = default;
    virtual bool Open() = 0;
    virtual std::vector<std::string> LinkOptions() const = 0;
    devsim::DeviceSim sim;
};

class TcpLine : public Line {
  public:
    bool Open() override { return net_.Start(); }
    std::vector<std::string> LinkOptions() const override {
        return {"--net", "127.0.0.1:" + std::to_string(net_.TcpPort())};
    }

  private:
    devsim::NetDevice net_{sim};
};

class SerialLine : public Line {
  public:
    bool Open() override {
        pty_.SetLinePacing(kBaud);
        return pty_.IsOpen();
    }
    std::vector<std::string> LinkOptions() const override { return {"--serial", pty_.SlavePath()}; }

  private:
    devsim::PtyDevice pty_{sim};
};

struct Medium {
    const char* name;
    std::unique_ptr<Line> (*make)();
};
const Medium kMedia[] = {
    {"loopback TCP", [] { return std::unique_ptr<Line>(std::make_unique<TcpLine>()); }},
    {"serial port at 115200 8N1",
     [] { return std::unique_ptr<Line>(std::make_unique<SerialLine>()); }},
};

struct Timed {
    double seconds = 0;
    int lost = 0;     // answers the device lost
    int probes = 0;   // status probes it was sent
    int resends = 0;  // requests it took right after the same request
};

// One run of ostrel against a fresh unit on the medium; nothing when it
// failed. `odd` sets the device's lost answers.
std::optional<Timed> RunOnce(const Medium& medium, const std::string& ostrel,
                             const std::vector<std::string>& command,
                             const devsim::OddAnswer& odd) {
    auto line = medium.make();
    FillUnit(line->sim);
    line->sim.oddAnswer = odd;
    if (!line->Open()) return std::nullopt;
    std::vector<std::string> cmd{ostrel};
    for (const std::string& o : line->LinkOptions()) cmd.push_back(o);
    cmd.insert(cmd.end(), command.begin(), command.end());
    const auto t0 = Clock::now();
    auto child = bench::Spawn(cmd);
    if (!child) return std::nullopt;
    const auto ended = bench::WaitEnded(*child, 10min);
    const auto t1 = Clock::now();
    if (!ended || !WIFEXITED(ended->status) || WEXITSTATUS(ended->status) != 0) return std::nullopt;
    Timed t;
    t.seconds = std::chrono::duration<double>(t1 - t0).count();
    // The child has ended: nothing touches the device any more.
    const devsim::DeviceSim& d = line->sim;
    t.lost = d.oddAnswers;
    // A copy of a request right after it, or after the status asked of it.
    const BSTM* before = nullptr;
    for (const BSTM& f : d.requests) {
        if (f.size() > kFrameCodeAt && f[kFrameCodeAt] == mcs::kStatusProbe && before != nullptr &&
            before->size() > kFrameCodeAt && mcs::IsLongJob((*before)[kFrameCodeAt])) {
            ++t.probes;
            continue;
        }
        if (before != nullptr && f == *before) ++t.resends;
        before = &f;
    }
    return t;
}

struct Ratio {
    double ratio = -1;  // the median run's; -1: a run failed
    Timed clean, noisy;
};

// Clean and noisy runs side by side, round by round; the median round's ratio.
Ratio Measure(const Medium& medium, const std::string& ostrel,
              const std::vector<std::string>& command, const devsim::OddAnswer& odd,
              double allowanceS) {
    std::vector<Ratio> rounds;
    for (int run = 0; run < runs; ++run) {
        const auto clean = RunOnce(medium, ostrel, command, {});
        const auto noisy = RunOnce(medium, ostrel, command, odd);
        if (!clean || !noisy || noisy->lost == 0) return {};
        rounds.push_back({(noisy->seconds - allowanceS) / clean->seconds, *clean, *noisy});
    }
    std::sort(rounds.begin(), rounds.end(),
              [](const Ratio& a, const Ratio& b) { return a.ratio < b.ratio; });
    return rounds[rounds.size() / 2];
}

void Print(const std::string& what, const Ratio& r, const char* goal) {
    if (r.ratio < 0) {
        std::printf("goal|%s|a run failed|%s|-\n", what.c_str(), goal);
        return;
    }
    std::printf(
        "goal|%s|%.2f s against %.2f s clean; %d answers lost, %d resent, %d status asked|%s|"
        "%.2f\n",
        what.c_str(), r.noisy.seconds, r.clean.seconds, r.noisy.lost, r.noisy.resends,
        r.noisy.probes, goal, r.ratio);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = bench::TakeOptions(argc, argv, "bench_noisy", {{"--ostrel", "PATH"}});
    if (!options) return 2;
    const std::string& ostrel = (*options)[0];
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    std::string dir = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    const std::string unt = dir + "/unit.unt", out = dir + "/out.unt";
    devsim::OddAnswer every;
    every.twist = devsim::Twist::Lost;
    every.every = kLossEvery;
    devsim::OddAnswer recall;
    recall.twist = devsim::Twist::Lost;
    recall.request = mcs::RecallPreset;
    recall.occurrence = 1;
    // A status exchange on a 115200 8N1 line: the request's 8 bytes, the
    // answer's 18, ten bits a byte.
    constexpr double kStatusExchangeS = (8 + 18) * 10.0 / kBaud;
    for (const Medium& medium : kMedia) {
        const std::string on = std::string(" over ") + medium.name;
        // The unit file every restore sends: a clean backup's.
        std::filesystem::remove(unt);
        if (!RunOnce(medium, ostrel, {"backup", unt}, {}) ||
            !std::filesystem::is_regular_file(unt)) {
            std::printf("goal|ostrel backup and restore%s|no clean backup|<= 2|-\n", on.c_str());
            continue;
        }
        Print("ostrel backup, every 50th answer lost" + on,
              Measure(medium, ostrel, {"backup", out}, every, 0), "<= 2 (x a clean run)");
        Print("ostrel restore, every 50th answer lost" + on,
              Measure(medium, ostrel, {"restore", unt}, every, 0), "<= 2 (x a clean run)");
        Print("ostrel recall (400 ms to load), its answer lost" + on,
              Measure(medium, ostrel, {"recall", "3"}, recall, kStatusExchangeS),
              "<= 2 (x clean, less a status exchange)");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
