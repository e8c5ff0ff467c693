/*
 * Gives the command line's tests a simulated processor behind loopback TCP or a pseudo-terminal, a
 * scratch folder, file helpers and comparisons against the window's fixtures. A Sim owns the
 * DeviceSim and the single medium serving it. Device, Requests, Journal and Count first wait until
 * the medium has read what was sent, then read the device under the medium's lock.
 * RunAgainstOddDevice ties these together: it sets up the device, takes a RunSlot, fills a TempDir
 * with the journeys' files, runs ostrel and gathers what it left. RunSlot bounds, through flock on
 * files in one shared folder, how many runs machine-wide are in their start and connect at once.
 */
#include "CliRig.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <thread>

#include "LCmd.h"
#include "LLinkKeeper.h"
#include "LReplies.h"
#include "StatusProbes.h"

namespace clitest {

std::string MediumName(const testing::TestParamInfo<Medium>& info) {
    // Gives each parameterised case a name suffix for its medium.
    return info.param == Medium::Net ? "Tcp" : "Pty";
}

Sim::Sim(Medium medium, const std::function<void(devsim::DeviceSim&)>& setUp) : medium_(medium) {
    // setUp runs before either medium exists, so no byte reaches a half-built device; exactly one
    // of net_ and pty_ is then set, and every other method picks by testing net_.
    if (setUp) setUp(device_);
    if (medium == Medium::Net) {
        net_ = std::make_unique<devsim::NetDevice>(device_);
        EXPECT_TRUE(net_->Start()) << "the simulator has no loopback sockets";
    } else {
        pty_ = std::make_unique<devsim::PtyDevice>(device_);
        EXPECT_TRUE(pty_->IsOpen()) << "the simulator has no pseudo-terminal";
    }
}

Sim::~Sim() = default;

std::string Sim::Link() const {
    if (net_) return "--net=127.0.0.1:" + std::to_string(net_->TcpPort());
    return "--serial=" + pty_->SlavePath();
}

void Sim::WaitUntilTaken() {
    // What `ostrel` wrote before it ended may still be on its way through
    // the socket or the terminal.
    constexpr std::chrono::seconds kLimit{5};
    const bool taken = net_ ? net_->WaitUntilTaken(kLimit) : pty_->WaitUntilTaken(kLimit);
    // A time-out only flags the test; the caller still goes on to read the device.
    EXPECT_TRUE(taken) << "the simulator is still reading";
}

std::vector<BSTM> Sim::Requests() {
    // Device waits for bytes in flight first, so the list holds everything written so far.
    return testsupport::WithoutStatusProbes(
        Device([](devsim::DeviceSim& d) { return d.requests; }));
}

journal::Journal Sim::Journal() {
    const std::vector<BSTM> all = Requests();
    return journal::Normalise(journal::Journal(all.begin(), all.end()));
}

int Sim::Count(std::uint8_t code) {
    return Device([code](devsim::DeviceSim& d) {
        int n = 0;
        for (const BSTM& f : d.requests)
            if (f.size() > 5 && f[5] == code) ++n;
        return n;
    });
}

bool Sim::PastTheConnect() {
    const auto past = [](devsim::DeviceSim& d) {
        return std::any_of(d.requests.begin(), d.requests.end(),
                           [](const BSTM& f) { return f.size() > 5 && f[5] != mcs::Connect; });
    };
    // Calls WithDevice straight, skipping WaitUntilTaken, so the RunSlot watcher's poll returns at
    // once; a request still in flight is seen on a later poll.
    return net_ ? net_->WithDevice(past) : pty_->WithDevice(past);
}

int Sim::Connections() const {
    return net_ ? net_->Connections() : 0;
}

TempDir::TempDir() {
    char name[] = "/tmp/ostrel-cli-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty and the destructor
    // removes nothing.
    if (::mkdtemp(name) != nullptr) path_ = name;
    EXPECT_FALSE(path_.empty()) << "no scratch folder";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::map<std::string, BSTM> TempDir::Contents(const std::set<std::string>& except) const {
    std::map<std::string, BSTM> out;
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty map, not an exception.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        // Keys are relative to the folder, e.g. "sub/out.bin", and `except` is matched against
        // them; folders appear with empty bytes.
        const std::string name = std::filesystem::relative(entry.path(), path_).string();
        if (except.contains(name)) continue;
        out[name] = entry.is_regular_file() ? ReadBytes(entry.path().string()) : BSTM{};
    }
    return out;
}

namespace {

struct JourneyFiles {
    BSTM preset, unit;
};

// Made once: the long sweeps put them in a folder of their own for every run.
const JourneyFiles& TheJourneyFiles() {
    // Built once per process, the first call paying for a fresh device set up as the journeys' and
    // the two files derived from it.
    static const JourneyFiles files = [] {
        devsim::DeviceSim d;
        journey::SetUpDevice(d);
        return JourneyFiles{journey::PresetFileOf(d.presets[4].image, d.fir[5]),
                            journey::UnitFileOf(d)};
    }();
    return files;
}

}  // namespace

void PutJourneyFiles(const TempDir& dir) {
    // A failed write only flags the test; the run then goes on without that file.
    EXPECT_TRUE(WriteBytes(dir.Path("in.prs"), TheJourneyFiles().preset));
    EXPECT_TRUE(WriteBytes(dir.Path("in.unt"), TheJourneyFiles().unit));
}

std::vector<std::string> InFolder(const TempDir& dir, const std::vector<std::string>& rest) {
    std::vector<std::string> out;
    for (const std::string& a : rest)
        out.push_back(a.starts_with("@/") ? dir.Path(a.substr(2)) : a);
    return out;
}

std::map<std::string, BSTM> FilesWritten(const TempDir& dir) {
    return dir.Contents({"in.prs", "in.unt"});
}

namespace {

// Where the slots' lock files live: one folder for every user, so that runs
// as root and as a user share the slots too.
const std::string& RunSlotFolder() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR when set and not empty, otherwise /tmp.
        std::string d = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-test-run-slots";
        // chmod only when this call made the folder, since mkdir's mode is cut by the umask; an
        // existing folder is left as it is.
        if (::mkdir(d.c_str(), 01777) == 0) ::chmod(d.c_str(), 01777);  // past the umask
        return d;
    }();
    return dir;
}

// The slot's file open (made, if it is the first), or -1.
int OpenRunSlot(int slot) {
    const std::string path = RunSlotFolder() + "/" + std::to_string(slot);
    // Read-only is enough for flock; O_CLOEXEC keeps the descriptor out of the ostrel children,
    // which would otherwise hold the lock past Release.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::fchmod(fd, 0666);  // another user's runs open it too (its owner only can)
        return fd;
    }
    // The file may exist but not be creatable by this user; a plain open is tried, giving -1 if it
    // fails too.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// The cores this process may run on (a CI pinned to two sees two).
int CoresToRunOn() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // A failed affinity query counts as one core, and max keeps the result at least 1.
    const int n = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    return std::max(n, 1);
}

int RunSlotCount() {
    // Example: two cores give slots 0 to 5.
    return 3 * CoresToRunOn();
}

}  // namespace

std::size_t SideBySideRuns() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr std::size_t kRunsACore = 2;
#else
    constexpr std::size_t kRunsACore = 4;
#endif
    // Example: eight cores in a Release build give min(24, 32) = 24; two cores under a sanitizer
    // give 4.
    return std::min<std::size_t>(24, kRunsACore * static_cast<std::size_t>(CoresToRunOn()));
}

RunSlot::RunSlot() {
    const int count = RunSlotCount();
    // Each slot is tried without blocking and the first one locked is kept; a slot that cannot be
    // locked is closed at once.
    for (int i = 0; i < count; ++i) {
        const int fd = OpenRunSlot(i);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
    // Every slot is held by a run in its start or connect, which ends within
    // the connect window's budget: wait for one of them, the runs of this
    // process in turn, asleep until its holder lets go (no polling, which
    // would take the cores from the connects it waits for). A slot whose
    // file cannot be opened (no temporary folder to write) bounds nothing:
    // the run goes without one.
    static std::atomic<unsigned> next{0};
    // next is shared by every RunSlot of the process, so waiters are spread round the slots: with
    // six slots the first three waiters block on slots 0, 1 and 2.
    const int fd = OpenRunSlot(static_cast<int>(next++ % static_cast<unsigned>(count)));
    if (fd < 0) return;
    int rc;
    // A signal interrupting the blocking flock restarts it; any other error closes the file and
    // the run goes without a slot.
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc == 0)
        fd_ = fd;
    else
        ::close(fd);
}

RunSlot::~RunSlot() {
    // stop_ lets the watcher leave its loop even if the device never passes the connect; after the
    // join fd_ is touched by this thread alone, and Release does nothing if the watcher already
    // let go.
    stop_ = true;
    if (watch_.joinable()) watch_.join();
    Release();
}

void RunSlot::Release() {
    // Resetting fd_ makes a second Release do nothing.
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the file's last descriptor
    fd_ = -1;
}

void RunSlot::ReleasePastTheConnect(Sim& sim) {
    // Nothing to watch without a slot held, and one watcher at most.
    if (fd_ < 0 || watch_.joinable()) return;
    // The thread keeps a reference to sim, so the Sim must outlive this RunSlot.
    watch_ = std::thread([this, &sim] {
        while (!stop_ && !sim.PastTheConnect())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Release();
    });
}

std::optional<std::string> TimeScaleValue(TimeOuts timeOuts) {
    switch (timeOuts) {
        case TimeOuts::Scaled:
            // Real falls through to nullopt, leaving the variable unset.
            return std::to_string(testsupport::kSweepTimeScale);
        case TimeOuts::Long:
            return std::to_string(testsupport::kLongTimeScale);
        case TimeOuts::Real:
            break;
    }
    return std::nullopt;
}

void ScaleTimeOuts(OstrelRun& run) {
    // Scaled always has a value, so the dereference always finds one.
    run.env.emplace_back(ostrel::LLinkKeeper::kTimeScaleVariable,
                         *TimeScaleValue(TimeOuts::Scaled));
}

RunOutcome RunAgainstOddDevice(Medium medium, const std::vector<std::string>& rest,
                               const devsim::OddAnswer& odd, TimeOuts timeOuts) {
    // Replaces the default setUp with the journeys' setup plus the odd answer.
    Sim sim(medium, [&](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        d.oddAnswer = odd;
    });
    RunSlot slot;  // after the device, which it watches
    slot.ReleasePastTheConnect(sim);
    TempDir dir;
    PutJourneyFiles(dir);
    OstrelRun run;
    run.args = Args(sim, InFolder(dir, rest));
    if (const auto scale = TimeScaleValue(timeOuts))
        run.env.emplace_back(ostrel::LLinkKeeper::kTimeScaleVariable, *scale);
    run.limit = std::chrono::seconds(150);
    RunOutcome out;
    // took covers only the run of the binary, not the setup or the gathering after.
    const auto start = std::chrono::steady_clock::now();
    out.result = RunOstrelBinary(run);
    out.took = std::chrono::steady_clock::now() - start;
    // Requests waits for bytes still in flight, so what follows sees everything ostrel wrote.
    out.requests = sim.Requests();
    out.files = FilesWritten(dir);
    // One locked visit, so the state and counters read together agree.
    sim.Device([&](devsim::DeviceSim& d) {
        out.state = journey::StateOf(d);
        out.oddAnswers = d.oddAnswers;
        out.lateCopies = d.lateCopies;
        out.oddRequests = d.oddRequests;
    });
    return out;
}

std::map<std::uint8_t, int> RequestsByCode(const std::vector<BSTM>& requests) {
    std::map<std::uint8_t, int> n;
    for (const BSTM& f : requests)
        if (f.size() > 5 && f[5] != mcs::KeepAlive) ++n[f[5]];
    return n;
}

std::vector<BSTM> AskedOnce(const std::vector<BSTM>& requests) {
    std::vector<BSTM> out;
    for (const BSTM& f : requests)
        if (f.size() > kFrameCodeAt && f[kFrameCodeAt] != mcs::KeepAlive &&
            (out.empty() || out.back() != f))
            out.push_back(f);
    return out;
}

int Copies(const std::vector<BSTM>& requests) {
    int n = 0;
    // Counts each request equal to the one just before it, keep-alives included: A, A, A gives 2;
    // A, keep-alive, A gives 0.
    for (std::size_t i = 1; i < requests.size(); ++i) n += requests[i] == requests[i - 1];
    return n;
}

int FirstsOfTheirKind(const RunOutcome& o) {
    std::set<std::uint8_t> seen;
    std::size_t next = 0;  // the odd request looked for (they come in order)
    int firsts = 0;
    for (const BSTM& r : o.requests) {
        if (r.size() <= kFrameCodeAt) continue;
        const std::uint8_t kind = mcs::PaceKind(r[kFrameCodeAt]);
        // oddRequests is matched in order, one at a time, so each odd request is credited once
        // even if the same bytes recur.
        if (next < o.oddRequests.size() && r == o.oddRequests[next]) {
            ++next;
            firsts += !seen.count(kind);
        }
        // seen is updated after the check, so a kind counts as first only if no earlier request of
        // that kind came, odd or not: kinds X, X with the second odd gives 0, with the first odd
        // gives 1.
        seen.insert(kind);
    }
    return firsts;
}

int Total(const std::map<std::uint8_t, int>& byCode) {
    int total = 0;
    for (const auto& [code, n] : byCode) total += n;
    return total;
}

BSTM ReadBytes(const std::string& path) {
    // In one read: unit files are large, and the sanitizer builds are slow
    // a byte at a time.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // A missing or unreadable file reads as empty, the same as an empty one.
    if (!in) return {};
    // Opened at the end (ate), so tellg is the file's size.
    BSTM bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

bool WriteBytes(const std::string& path, const BSTM& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open or write leaves the stream failed, giving false.
    return static_cast<bool>(out.flush());
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, BSTM(text.begin(), text.end()));
}

testing::AssertionResult MatchesWindowJournal(const std::string& name,
                                              const journal::Journal& actual) {
    const auto path = journal::FixturePath(name + ".journal");
    const BSTM text = ReadBytes(path.string());
    std::string error;
    const auto expected = journal::ParseFixture(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &error);
    // An empty fixture or one that does not parse is reported as missing, with the parser's error.
    if (text.empty() || !expected)
        return testing::AssertionFailure() << "no fixture " << path.string() << " " << error;
    if (auto diff = journal::FirstDifference(*expected, actual))
        return testing::AssertionFailure() << name << ": " << *diff;
    return testing::AssertionSuccess();
}

testing::AssertionResult MatchesWindowFile(const std::string& name, const BSTM& bytes) {
    const auto path = journal::FixturePath(name);
    const BSTM expected = ReadBytes(path.string());
    // An empty fixture file counts as missing.
    if (expected.empty()) return testing::AssertionFailure() << "no fixture " << path.string();
    if (auto diff = journal::FirstByteDifference(expected, bytes))
        return testing::AssertionFailure() << name << ": " << *diff;
    return testing::AssertionSuccess();
}

testing::AssertionResult MatchesWindowDigest(const std::string& name, const BSTM& bytes) {
    const auto path = journal::FixturePath(name);
    const BSTM text = ReadBytes(path.string());
    const auto lines = journal::ParseFixture(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    // The fixture must hold exactly one parsed line, whose bytes in hex are the expected digest.
    if (!lines || lines->size() != 1)
        return testing::AssertionFailure() << "no SHA-256 in " << path.string();
    const std::string digest = journal::Sha256Hex(bytes);
    if (journal::ToHex(lines->front()) != digest)
        return testing::AssertionFailure() << name << ": the file's SHA-256 is " << digest
                                           << ", the fixture's " << journal::ToHex(lines->front());
    return testing::AssertionSuccess();
}

std::vector<std::string> Args(const Sim& sim, std::vector<std::string> rest) {
    // The link option always comes first, before the rest.
    rest.insert(rest.begin(), sim.Link());
    return rest;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Example: "a\r\nb\n" gives "a" and "b", the final newline adding no empty line; "a\n\nb"
    // gives "a", "" and "b".
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

testing::AssertionResult OneLineWith(const std::string& err, const std::string& word) {
    const auto lines = Lines(err);
    // rfind from 0 is a prefix test: the single line must start with "ostrel: ".
    if (lines.size() != 1 || lines[0].rfind("ostrel: ", 0) != 0 ||
        lines[0].find(word) == std::string::npos)
        return testing::AssertionFailure()
               << "stderr is not one line \"ostrel: ...\" with \"" << word << "\":\n"
               << err;
    return testing::AssertionSuccess();
}

journal::Frame Request(std::uint8_t code) {
    // Built by LCmd::BuildFrame, so the expected frame follows the program's own framing.
    return LCmd::BuildFrame(CM_MCS_CMD(1, code), kFrameFull);
}

journal::Frame Request(std::uint8_t code, std::uint8_t argument) {
    return LCmd::BuildFrame(CM_MCS_CMD(1, code, argument), kFrameFull);
}

}  // namespace clitest
