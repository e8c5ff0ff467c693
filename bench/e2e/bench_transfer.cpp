// The initial read and the whole-unit upload and download of a real main
// window against the simulated device: over the serial port (a
// pseudo-terminal whose line runs at 115200 baud 8N1, 11,520 bytes a second
// each way) and over loopback TCP. For each: the bytes exchanged, their time
// on a 115200 8N1 line, the pauses the sequence itself makes, the elapsed
// time and the ratio of the elapsed time to the wire time plus those pauses.
// One request is in flight at a time, so the wire time of an exchange is its
// request's bytes plus its reply's; the ratio shows how long the editor waits
// between a reply and its next request beyond what it must.
//
// The unit: 30 stored presets, each with a 256-tap input filter and a
// 128-tap output filter in its FIR memory (the other channels empty), and the
// live settings likewise.
//
// Beside them, in the same run: `ostrel backup` and `ostrel restore`, the
// command line as a child process on a pseudo-terminal paced likewise,
// against the same unit.
//
// Each transfer runs three times; prints one line per transfer, its median
// run: "goal|<what>|<measured>|<goal>|<ratio>".
//
// Usage: bench_transfer [--ostrel PATH] [serial|tcp|ostrel]

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "BenchChild.h"
#include "BenchSim.h"
#include "BenchWindow.h"
#include "DeviceSim.h"
#include "FMain.h"
#include "LFileUi.h"
#include "LUnitRecords.h"
#include "NetDevice.h"
#include "PtyDevice.h"

namespace {

using bench::Editor;
using bench::RunUntil;

constexpr int kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;  // 8N1: 10 bits a byte
constexpr int kInputTaps = 256, kOutputTaps = 128;
// Pauses the sequences prescribe: after the upload's last block the unit file
// is written 300 ms later (tmUpload) and the device is told 300 ms after that
// that the stored-preset reads are over; the download's last reply starts the
// 1 ms timer that sends the restart. The read makes none.
constexpr double kUploadPausesS = 0.600, kDownloadPausesS = 0.001, kReadPausesS = 0.0;
// An ostrel run is the whole program: it opens the port, connects and reads
// the device (names, the live FIR image, the parameters: no pause) before its
// command, and ends the connection itself. Its pauses, besides the
// transfer's own above:
//  - backup ends as the link button ends a connection: the end command 0x11,
//    then the link closes on the 300 ms disconnect timer (tmDisconnect);
//  - restore sends the restart command after the download's 1 ms timer and
//    starts the same 300 ms disconnect timer with it; the program ends once
//    the link is closed.
constexpr double kDisconnectPauseS = 0.300;
constexpr double kCliBackupPausesS = kReadPausesS + kUploadPausesS + kDisconnectPauseS;
constexpr double kCliRestorePausesS = kReadPausesS + kDownloadPausesS + kDisconnectPauseS;
constexpr double kGoal = 1.05;
constexpr int kRuns = 3;

// The serial line's name in the lines of the window and of ostrel.
const std::string kSerialLink = "the serial port at 115200 8N1";
const std::string kSerialUploadLine = "whole-unit upload over " + kSerialLink;
const std::string kSerialDownloadLine = "whole-unit download over " + kSerialLink;
const std::string kCliBackupLine = "ostrel backup, whole run, serial port at 115200 8N1";
const std::string kCliRestoreLine = "ostrel restore, whole run, serial port at 115200 8N1";

void FillUnit(devsim::DeviceSim& d) {
    for (auto& f : d.fir) {
        f.fill(0xFF);
        bench::PutFilter(f, 0, kInputTaps);       // input A
        bench::PutFilter(f, 32768, kOutputTaps);  // output 1
    }
    auto taps = [](unit::Image& image) {
        for (int c = 0; c < unit::kInputs; ++c)
            unit::WriteU16(image, unit::RecordOffset(c) + unit::kInFirTaps, kInputTaps);
        for (int c = unit::kInputs; c < unit::kChannels; ++c)
            unit::WriteU16(image, unit::RecordOffset(c) + unit::kOutFirParam + 14, kOutputTaps);
    };
    taps(d.image);
    for (auto& p : d.presets) {
        p.present = true;
        p.image = d.image;
        p.image[0] = 0xFF;  // a stored preset's reserved word
        p.image[1] = 0xFF;
    }
}

// The unit on a pseudo-terminal whose line runs at 115200 8N1: the window's
// serial transfers and ostrel's meet the same device on the same line.
struct PacedUnit {
    devsim::DeviceSim sim;
    devsim::PtyDevice pty{sim};
    PacedUnit() {
        pty.WithDevice(FillUnit);
        pty.SetLinePacing(kBaud);
    }
};

struct Measure {
    std::size_t bytes = 0;
    double elapsedS = 0;
};

// The bytes the device has taken in and sent so far.
template <class WithDevice>
std::size_t BytesExchanged(WithDevice&& withDevice) {
    return withDevice([](devsim::DeviceSim& d) { return d.bytesReceived + d.bytesSent; });
}

// Runs one sequence: `start` begins it, `done` tells its end; the device's
// byte counters give the bytes exchanged in between.
template <class WithDevice>
std::optional<Measure> Run(WithDevice&& withDevice, const std::function<void()>& start,
                           const std::function<bool()>& done, int limitMs) {
    withDevice([](devsim::DeviceSim& d) { d.requests.clear(); });
    const std::size_t before = BytesExchanged(withDevice);
    const auto t0 = std::chrono::steady_clock::now();
    start();
    if (!RunUntil(done, limitMs)) return std::nullopt;
    const auto t1 = std::chrono::steady_clock::now();
    Measure m;
    m.elapsedS = std::chrono::duration<double>(t1 - t0).count();
    m.bytes = BytesExchanged(withDevice) - before;
    return m;
}

// Every run of every transfer, by line; the lines are printed at the end
// with the run whose ratio is the median (a run that did not finish counts
// as the slowest).
struct Line {
    std::string what;
    double pausesS = 0;
    std::vector<std::optional<Measure>> runs;
};
std::vector<Line> lines;

double Ratio(const std::optional<Measure>& m, double pausesS) {
    if (!m) return std::numeric_limits<double>::infinity();
    return m->elapsedS / (m->bytes / kBytesPerSecond + pausesS);
}

// The line of a transfer in a list, by what it measures; null when there is
// none.
template <class Lines>
auto FindLine(Lines& in, const std::string& what) -> decltype(&in.front()) {
    auto it = std::find_if(in.begin(), in.end(), [&](const Line& l) { return l.what == what; });
    return it == in.end() ? nullptr : &*it;
}

void Report(const std::string& what, const std::optional<Measure>& m, double pausesS) {
    Line* line = FindLine(lines, what);
    if (line == nullptr) line = &lines.emplace_back(Line{what, pausesS, {}});
    line->runs.push_back(m);
}

// The run whose ratio is the median (a run that did not finish counts as the
// slowest); the runs are sorted by ratio on the way.
const std::optional<Measure>& MedianRun(Line& l) {
    std::sort(l.runs.begin(), l.runs.end(), [&](const auto& a, const auto& b) {
        return Ratio(a, l.pausesS) < Ratio(b, l.pausesS);
    });
    return l.runs[l.runs.size() / 2];
}

// ostrel against the window on the same transfer over the same line: its
// ratio to the wire time may exceed the window's by this much at most. The
// two run back to back in each round, under the same load; the difference
// is taken round by round, and the median of those is the line's.
constexpr double kCliOverWindow = 0.01;

void PrintComparison(const std::string& what, const Line* cli, const Line* window) {
    if (cli == nullptr || window == nullptr) return;
    std::vector<double> differences;
    for (std::size_t i = 0; i < cli->runs.size() && i < window->runs.size(); ++i) {
        const double d =
            Ratio(cli->runs[i], cli->pausesS) - Ratio(window->runs[i], window->pausesS);
        // A run that did not finish counts as the slowest of its side; a
        // round where neither finished, as one ostrel lost.
        differences.push_back(std::isnan(d) ? std::numeric_limits<double>::infinity() : d);
    }
    std::sort(differences.begin(), differences.end());
    const double median = differences.empty() ? std::numeric_limits<double>::infinity()
                                              : differences[differences.size() / 2];
    if (!std::isfinite(median)) {
        std::printf("goal|%s|did not finish|<= %.2f over the window|-\n", what.c_str(),
                    kCliOverWindow);
        return;
    }
    std::string each;
    for (const double d : differences) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%+.3f", each.empty() ? "" : " ", d);
        each += text;
    }
    std::printf(
        "goal|%s|ostrel's ratio less the window's, round by round: %s|<= %.2f over the "
        "window|%.3f\n",
        what.c_str(), each.c_str(), kCliOverWindow, median);
}

void PrintLines() {
    // Round by round, before the lines sort their runs.
    const std::vector<Line> rounds = lines;
    for (Line& l : lines) {
        const std::optional<Measure>& m = MedianRun(l);
        if (!m) {
            std::printf("goal|%s|did not finish|<= %.2fx wire time + pauses|-\n", l.what.c_str(),
                        kGoal);
            continue;
        }
        const double wire = m->bytes / kBytesPerSecond;
        std::printf(
            "goal|%s|%zu bytes, wire %.2f s + pauses %.3f s, elapsed %.2f s (median of %zu)"
            "|<= %.2fx|%.3f\n",
            l.what.c_str(), m->bytes, wire, l.pausesS, m->elapsedS, l.runs.size(), kGoal,
            Ratio(m, l.pausesS));
    }
    PrintComparison("ostrel backup against the window's upload, serial port",
                    FindLine(rounds, kCliBackupLine), FindLine(rounds, kSerialUploadLine));
    PrintComparison("ostrel restore against the window's download, serial port",
                    FindLine(rounds, kCliRestoreLine), FindLine(rounds, kSerialDownloadLine));
    std::fflush(stdout);
}

template <class WithDevice>
bool LastRequestIs(WithDevice&& withDevice, int code, int firstByte) {
    return withDevice([&](devsim::DeviceSim& d) {
        if (d.requests.empty()) return false;
        const BSTM& r = d.requests.back();
        return r.size() > 6 && r[5] == code && (firstByte < 0 || r[6] == firstByte);
    });
}

// Read, upload (into a unit file), then download of that file.
template <class WithDevice>
void Transfers(const std::string& link, Editor& e, WithDevice&& withDevice,
               const std::function<void()>& connect, const std::string& dir) {
    const std::string upload = "whole-unit upload over " + link;
    const std::string download = "whole-unit download over " + link;
    auto read = Run(
        withDevice, connect, [&] { return e.face.refreshes > 0; }, 120'000);
    Report("initial read over " + link, read, kReadPausesS);
    if (!read) {
        Report(upload, std::nullopt, kUploadPausesS);
        Report(download, std::nullopt, kDownloadPausesS);
        return;
    }
    // The level poll the read starts would interleave with the transfers.
    RunUntil([&] { return !e.w.links.ActiveLink() || !e.w.links.ActiveLink()->IsBusy(); }, 5000);

    e.files.path = dir + "/unit";
    auto up = Run(
        withDevice, [&] { e.w.sequences->StartUpload(); },
        [&] { return LastRequestIs(withDevice, 0x24, 31); }, 600'000);
    Report(upload, up, kUploadPausesS);
    if (!up) {
        Report(download, std::nullopt, kDownloadPausesS);
        return;
    }
    RunUntil([&] { return !e.w.links.ActiveLink()->IsBusy(); }, 5000);

    e.files.path = dir + "/unit.unt";
    withDevice([](devsim::DeviceSim& d) { d.resetRequested = false; });
    auto down = Run(
        withDevice, [&] { e.w.DownloadClick(); },
        [&] { return withDevice([](devsim::DeviceSim& d) { return d.resetRequested; }); }, 600'000);
    Report(download, down, kDownloadPausesS);
}

void Serial(const std::string& dir) {
    PacedUnit unit;
    if (!unit.pty.IsOpen()) {
        std::printf("goal|transfers over the serial port|no pseudo-terminal|-|-\n");
        return;
    }
    Editor e;
    e.w.SetComPortName(unit.pty.SlavePath());
    RunUntil([] { return false; }, 500);  // the window settles, as before a user connects
    auto withDevice = [&](auto&& fn) { return unit.pty.WithDevice(fn); };
    Transfers(
        kSerialLink, e, withDevice, [&] { e.w.ConnectCom(); }, dir);
}

void Network(const std::string& dir) {
    maintest::SimNetSide side(maintest::SimNetSide::Medium::Tcp);
    if (!side.Started()) {
        std::printf("goal|transfers over loopback TCP|no socket|-|-\n");
        return;
    }
    side.Device(FillUnit);
    Editor e;
    RunUntil([&] { return e.w.rzcIpAddress->currentIndex() == 0; }, 10'000);
    auto withDevice = [&](auto&& fn) { return side.Device(fn); };
    Transfers(
        "loopback TCP (against 115200 8N1 wire time)", e, withDevice, [&] { e.w.ConnectNet(); },
        dir);
}

// One whole run of ostrel: from the fork to its end, and the bytes the
// device exchanged meanwhile. Nothing when it failed or `done` does not hold
// after it.
template <class WithDevice>
std::optional<Measure> RunCli(WithDevice&& withDevice, const std::vector<std::string>& cmd,
                              const std::function<bool()>& done) {
    const std::size_t before = BytesExchanged(withDevice);
    const auto t0 = std::chrono::steady_clock::now();
    auto child = bench::Spawn(cmd);
    if (!child) return std::nullopt;
    const auto ended = bench::WaitEnded(*child, std::chrono::minutes(10));
    const auto t1 = std::chrono::steady_clock::now();
    if (!ended || !WIFEXITED(ended->status) || WEXITSTATUS(ended->status) != 0 || !done())
        return std::nullopt;
    Measure m;
    m.elapsedS = std::chrono::duration<double>(t1 - t0).count();
    m.bytes = BytesExchanged(withDevice) - before;
    return m;
}

// `ostrel backup` into a unit file, then `ostrel restore` of that file, on a
// fresh device.
void Cli(const std::string& dir, const std::string& ostrel) {
    const std::string& backup = kCliBackupLine;
    const std::string& restore = kCliRestoreLine;
    PacedUnit unit;
    if (!unit.pty.IsOpen()) {
        std::printf("goal|ostrel over the serial port|no pseudo-terminal|-|-\n");
        return;
    }
    const std::string port = unit.pty.SlavePath();
    auto withDevice = [&](auto&& fn) { return unit.pty.WithDevice(fn); };
    const std::string file = dir + "/cli.unt";
    std::filesystem::remove(file);
    auto up = RunCli(withDevice, {ostrel, "--serial", port, "backup", file},
                     [&] { return std::filesystem::is_regular_file(file); });
    Report(backup, up, kCliBackupPausesS);
    if (!up) {
        Report(restore, std::nullopt, kCliRestorePausesS);
        return;
    }
    withDevice([](devsim::DeviceSim& d) { d.resetRequested = false; });
    auto down = RunCli(withDevice, {ostrel, "--serial", port, "restore", file}, [&] {
        return withDevice([](devsim::DeviceSim& d) { return d.resetRequested; });
    });
    Report(restore, down, kCliRestorePausesS);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::string dir = (std::filesystem::temp_directory_path() / "ostrel-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    std::string only, ostrel;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ostrel") == 0 && i + 1 < argc)
            ostrel = argv[++i];
        else
            only = argv[i];
    }
    // Each transfer on a fresh window and device, three times, the window and
    // the command line in turn: a machine's passing hiccups move a single run
    // by a few percent, and both see the same load.
    for (int run = 0; run < kRuns; ++run) {
        if (only.empty() || only == "serial") Serial(dir);
        if (only.empty() || only == "tcp") Network(dir);
        if (!ostrel.empty() && (only.empty() || only == "ostrel")) Cli(dir, ostrel);
    }
    PrintLines();
    std::filesystem::remove_all(dir);
    return 0;
}
