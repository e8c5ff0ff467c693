#pragma once
// What the command line's tests share: a fresh simulated processor behind
// one medium (loopback TCP or a pseudo-terminal), a scratch folder, files,
// and the journal of what the processor received. Plain C++ without Qt.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSim.h"
#include "JourneyDevice.h"
#include "LBstm.h"
#include "LinkTimeScale.h"
#include "NetDevice.h"
#include "OstrelProcess.h"
#include "PtyDevice.h"
#include "RequestJournal.h"

namespace clitest {

enum class Medium { Net, Pty };

std::string MediumName(const testing::TestParamInfo<Medium>& info);

// One simulated processor, set up before its medium starts.
class Sim {
  public:
    explicit Sim(Medium medium,
                 const std::function<void(devsim::DeviceSim&)>& setUp = journey::SetUpDevice);
    ~Sim();
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    // The link options that reach it: --net=127.0.0.1:PORT or --serial=PATH.
    std::string Link() const;
    Medium medium() const { return medium_; }

    // Runs fn with the device under the medium's lock, once the device has
    // taken every byte sent to it so far.
    template <class Fn>
    auto Device(Fn&& fn) {
        WaitUntilTaken();
        if (net_) return net_->WithDevice(std::forward<Fn>(fn));
        return pty_->WithDevice(std::forward<Fn>(fn));
    }
    // Returns once the device has taken every byte sent to it so far.
    void WaitUntilTaken();
    // Every request the device took, in order, but the link's status probes
    // (StatusProbes.h), whose number depends on time.
    std::vector<BSTM> Requests();
    // Its journal (without level polls, keep-alives and resends).
    journal::Journal Journal();
    // Requests of the code received so far.
    int Count(std::uint8_t code);
    // Whether the device has taken a request of another code than the
    // connect's, without waiting for bytes still on their way.
    bool PastTheConnect();
    // TCP connections the device accepted (the network only; 0 on a pty).
    int Connections() const;
    devsim::NetDevice* Net() { return net_.get(); }

  private:
    Medium medium_;
    devsim::DeviceSim device_;
    std::unique_ptr<devsim::NetDevice> net_;
    std::unique_ptr<devsim::PtyDevice> pty_;
};

// A scratch folder, removed with its contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    // Every file in the folder with its bytes, but those named in `except`.
    std::map<std::string, BSTM> Contents(const std::set<std::string>& except = {}) const;

  private:
    std::filesystem::path path_;
};

// The journeys' files in the folder: in.prs, the preset file of U05 (the
// window's File > Open journey), and in.unt, the unit file of the device.
void PutJourneyFiles(const TempDir& dir);
// The rest of a command line, each "@/NAME" made the path of NAME in `dir`.
std::vector<std::string> InFolder(const TempDir& dir, const std::vector<std::string>& rest);
// What a command left in the folder besides the journeys' files.
std::map<std::string, BSTM> FilesWritten(const TempDir& dir);

// One of a few run slots shared by every test process on the machine, for
// the tests that keep many runs of `ostrel` going side by side. A run's start
// and connect must be done within the connect window's budget (6 s, one
// resend at most), so only a few runs machine-wide may be in that phase at once:
// the others sleep until a slot is free, however many of them ctest starts
// together. The slot is let go of once the run is past its connect (the
// device took a request of another code) or ends, so a run that waits out a
// later time-out holds none. Slots are locks on files under the system's
// temporary folder, taken with flock: a process that dies lets go of its own.
// Three a core the process may run on (a CI pinned to two cores has six).
class RunSlot {
  public:
    RunSlot();  // waits for a free slot
    ~RunSlot();
    RunSlot(const RunSlot&) = delete;
    RunSlot& operator=(const RunSlot&) = delete;
    // Lets go of the slot once the device behind `sim` has taken a request
    // past the connect, or at the latest when this slot is destroyed.
    void ReleasePastTheConnect(Sim& sim);

  private:
    void Release();
    int fd_ = -1;
    std::thread watch_;
    std::atomic<bool> stop_{false};
};

// How many runs of `ostrel` a sweep keeps going side by side: never more
// than the cores can serve. The simulators the runs talk to live in the
// tests' own processes, and ctest runs several sweeps together; with more
// runs than that, a simulator's answer can come past the link's (scaled)
// time-out, which the run takes for a lost answer and writes the request
// again. In a Release build four a core the process may run on (up to 24:
// most of a sweep's runs wait out a time-out); under a sanitizer, where each
// run computes many times more, two a core.
std::size_t SideBySideRuns();

// The link's time-outs of a run scaled down (LinkTimeScale.h), through the
// environment.
void ScaleTimeOuts(OstrelRun& run);

// The link's time-outs a run takes: scaled down (a late or lost answer
// waits milliseconds), as the program has them, or ten times as long, for a
// case whose point is no time-out (a refusal): the simulators run in the
// test's own process, and a loaded machine's late turn of one past a real
// time-out of a second would pass for its silence, the request written
// again and its two answers taken for two requests'.
enum class TimeOuts { Scaled, Real, Long };
inline const char* Describe(TimeOuts t) {
    return t == TimeOuts::Real   ? " (real time-outs)"
           : t == TimeOuts::Long ? " (long time-outs)"
                                 : "";
}
// The value of the time scale's environment variable for `timeOuts`; none
// for the real ones (the variable unset).
std::optional<std::string> TimeScaleValue(TimeOuts timeOuts);
using testsupport::OneCaseKeepsRealTimeOuts;

// What a run of `ostrel` against a processor of the journeys left: its
// result, the requests the processor took, the files it wrote beside the
// journeys' files, the processor's settings after it, and how often the
// processor answered oddly.
struct RunOutcome {
    OstrelResult result;
    std::vector<BSTM> requests;
    std::map<std::string, BSTM> files;
    BSTM state;
    int oddAnswers = 0;
    std::vector<BSTM> oddRequests;  // the requests answered oddly
    // Copies the machine's load explains (DeviceSim::lateCopies): a bound
    // on the requests of a run adds them.
    int lateCopies = 0;
    std::chrono::steady_clock::duration took{};  // from the start of ostrel to its end
};

// Runs the command line `rest` (after the link; "@/" is a scratch folder
// that holds the journeys' files) against a fresh processor of the journeys
// behind `medium` that answers `odd` (none: a good run). The run holds a run
// slot through its connect, takes the link's time-outs as `timeOuts` says,
// and may last past four time-outs of a transfer's 50 s.
RunOutcome RunAgainstOddDevice(Medium medium, const std::vector<std::string>& rest,
                               const devsim::OddAnswer& odd, TimeOuts timeOuts);

// Requests by code, without the keep-alives, which come with time, not with
// the steps.
std::map<std::uint8_t, int> RequestsByCode(const std::vector<BSTM>& requests);
int Total(const std::map<std::uint8_t, int>& byCode);
// The requests as asked: without the copies right after their own request
// and the keep-alives; and the number of those copies.
std::vector<BSTM> AskedOnce(const std::vector<BSTM>& requests);
int Copies(const std::vector<BSTM>& requests);
// Of the requests a run's processor answered oddly, those that were the
// first of their kind in the run (mcs::PaceKind): before any answer of a
// kind has told the processor's pace, its request waits its whole time-out.
int FirstsOfTheirKind(const RunOutcome& o);

BSTM ReadBytes(const std::string& path);
bool WriteBytes(const std::string& path, const BSTM& bytes);
bool WriteText(const std::string& path, const std::string& text);

// The journal against the window's fixture `name`.journal (never recorded
// from here: the window's journeys own the fixtures).
testing::AssertionResult MatchesWindowJournal(const std::string& name,
                                              const journal::Journal& actual);
// Bytes against a fixture file of the window's journeys, whole.
testing::AssertionResult MatchesWindowFile(const std::string& name, const BSTM& bytes);
// Bytes against the SHA-256 a fixture keeps.
testing::AssertionResult MatchesWindowDigest(const std::string& name, const BSTM& bytes);

// The link options and the rest of a command line.
std::vector<std::string> Args(const Sim& sim, std::vector<std::string> rest);

// The lines of a text (without their ends; \r\n counts as one).
std::vector<std::string> Lines(const std::string& text);
// What stderr must be on a refusal: one line "ostrel: ...", holding `word`.
testing::AssertionResult OneLineWith(const std::string& err, const std::string& word);

// The frame the processor gets for a request.
journal::Frame Request(std::uint8_t code);
journal::Frame Request(std::uint8_t code, std::uint8_t argument);

}  // namespace clitest
