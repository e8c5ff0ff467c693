/*
 * Runs the ostrel binary as a child with posix_spawn and connects its standard streams to pipes, a
 * file, /dev/null or a pseudo-terminal, depending on the OstrelRun. RunOstrelBinary then polls
 * those streams in one loop until the child has been reaped and its output pipes have reached
 * their end. Within that loop it types at the prompt, sends the interrupt signal and kills the
 * child when it passes its time or memory limit. InterruptNow shares the child's pid with other
 * threads under its mutex. RunOstrelBinary publishes the pid after the spawn and clears it at
 * reaping, so Send waits for the pid and is refused once the child has been reaped.
 */
#include "OstrelProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "TestPaths.h"

// The environment of this process, which ChildEnvironment copies into the child's.
extern char** environ;

namespace clitest {

namespace {

using Clock = std::chrono::steady_clock;

// The resident memory of a running process, 0 when it cannot be read.
long ResidentKb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    // The second field of statm counts resident pages. With 4096-byte pages, 1000 resident pages
    // give 1000 * 4 = 4000 kB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// A descriptor closed with its owner.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    // O_CLOEXEC keeps these ends out of the child. The only descriptors it gets are those the
    // spawn actions dup2 onto 0, 1 and 2, and dup2 clears the flag on the copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.Reset(fds[0]);
    writeEnd.Reset(fds[1]);
    return true;
}

// The environment of the child: ours, with the run's changes.
std::vector<std::string> ChildEnvironment(const OstrelRun& run, const std::string& configHome) {
    // A map lets later settings replace earlier ones under the same name, and it yields the
    // entries sorted by name.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Removed before the run's own changes are applied, so a test can still set the password
    // explicitly.
    env.erase("OSTREL_PASSWORD");
    env["XDG_CONFIG_HOME"] = configHome;
    env["LC_ALL"] = "C.UTF-8";
    for (const auto& [name, value] : run.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) out.push_back(name + "=" + value);
    return out;
}

// The pointers point into `strings`, which must stay alive and unchanged until the spawn. The null
// entry at the end terminates argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Reads what is there; false at the end (EOF, or EIO of a terminal whose
// other side has closed).
bool Drain(int fd, std::string& into) {
    // Needs a non-blocking descriptor, set in the poll loop. It reads until EAGAIN and returns
    // true; a read of 0 or any other error returns false.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

void WriteAll(int fd, const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        // Gives up silently at the first error or zero-byte write. A partial write continues from
        // where it stopped.
        if (n <= 0) return;
        at += std::size_t(n);
    }
}

}  // namespace

const char* OstrelPath() {
    return ostrel::testpaths::OstrelProgram().c_str();
}

// For example, "status 130" followed by both streams, with a terminal section only when the child
// wrote to its terminal.
std::string OstrelResult::Describe() const {
    std::string s = "status " + std::to_string(status);
    if (timedOut) s += " (killed: it ran past its limit)";
    if (overMemory) s += " (killed: it grew past its memory limit)";
    if (!startError.empty()) s += " (did not start: " + startError + ")";
    s += "\n--- stdout ---\n" + out + "--- stderr ---\n" + err;
    if (!terminal.empty()) s += "--- terminal ---\n" + terminal;
    return s;
}

bool InterruptNow::Send() {
    std::unique_lock lock(mutex_);
    // Waits up to 30 s for the pid to be published or the child to end. The pid returns to -1 at
    // reaping, so a late Send returns false. The signal is sent only once, and its time is kept
    // for interruptedAt.
    known_.wait_for(lock, std::chrono::seconds(30), [this] { return pid_ > 0 || ended_; });
    if (pid_ <= 0) return false;
    if (!sent_) {
        sent_ = true;
        sentAt_ = std::chrono::steady_clock::now();
        ::kill(pid_, signal_);
    }
    return true;
}

bool InterruptNow::Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

OstrelResult RunOstrelBinary(const OstrelRun& run) {
    OstrelResult result;
    // An empty folder as the child's settings folder.
    char configTemplate[] = "/tmp/ostrel-cli-config-XXXXXX";
    // mkdtemp replaces the XXXXXX in configTemplate itself, so configHome points into that array.
    const char* configHome = ::mkdtemp(configTemplate);
    if (configHome == nullptr) {
        result.startError = "no settings folder";
        return result;
    }
    // Deletes the folder on every return path from here on, ignoring any errors.
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeConfig{configHome};

    Fd outRead, outWrite, errRead, errWrite, inRead, inWrite, master;
    // A stdout pipe is made only when no file is given, and a stdin pipe only when input text is
    // given.
    if ((run.stdoutFile.empty() && !MakePipe(outRead, outWrite)) || !MakePipe(errRead, errWrite) ||
        (run.input && !MakePipe(inRead, inWrite))) {
        result.startError = "no pipes";
        return result;
    }
    std::string slavePath;
    const bool terminal = run.stdinOnTerminal || run.stderrOnTerminal;
    if (terminal) {
        // O_NOCTTY keeps the master from becoming this test process's controlling terminal.
        master.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        char name[128];
        if (master.Get() < 0 || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0 ||
            ::ptsname_r(master.Get(), name, sizeof name) != 0) {
            result.startError = "no pseudo-terminal";
            return result;
        }
        slavePath = name;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child leads a session of its own; the first terminal it opens (no
    // O_NOCTTY) becomes its controlling terminal.
    if (terminal) {
        // POSIX_SPAWN_SETSID gives the child a new session, so the slave, opened here first
        // without O_NOCTTY, becomes its controlling terminal. When both stdin and stderr use the
        // terminal, stderr is a copy of stdin.
        const int first = run.stdinOnTerminal ? STDIN_FILENO : STDERR_FILENO;
        posix_spawn_file_actions_addopen(&actions, first, slavePath.c_str(), O_RDWR, 0);
        if (run.stdinOnTerminal && run.stderrOnTerminal)
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    }
    // The child never reads the test process's own stdin: it gets either the input pipe or
    // /dev/null.
    if (!run.stdinOnTerminal) {
        if (run.input)
            posix_spawn_file_actions_adddup2(&actions, inRead.Get(), STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    if (run.stdoutFile.empty())
        posix_spawn_file_actions_adddup2(&actions, outWrite.Get(), STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.stdoutFile.c_str(), O_WRONLY,
                                         0);
    // The reader of the pipe is gone before the child writes a byte.
    if (run.stdoutClosed) outRead.Reset();
    if (!run.stderrOnTerminal)
        posix_spawn_file_actions_adddup2(&actions, errWrite.Get(), STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Puts these signals back to their default action and clears the signal mask in the child, so
    // the interrupt signal takes effect even if this process ignores or blocks it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, run.interruptSignal})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // argv[0] is the program's path, followed by the run's arguments.
    std::vector<std::string> argStrings{OstrelPath()};
    argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envStrings = ChildEnvironment(run, configHome);
    std::vector<char*> argv = Pointers(argStrings), envp = Pointers(envStrings);
    pid_t pid = -1;
    int spawned = 0;
    {
        // A child the test ends with a signal that dumps core (SIGQUIT,
        // SIGABRT, ...) leaves no core file behind: it starts with a core
        // limit of 0, which it takes from this process at its start.
        static std::mutex spawning;
        // The core limit belongs to the whole process. Runs spawned from several threads at once,
        // as with std::async, would otherwise restore each other's limit in the middle of a spawn.
        std::lock_guard lock(spawning);
        rlimit core{};
        bool lowered = false;
        // Only a non-zero soft limit is lowered, and it is restored once the spawn has finished.
        if (::getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur != 0) {
            rlimit none = core;
            none.rlim_cur = 0;
            lowered = ::setrlimit(RLIMIT_CORE, &none) == 0;
        }
        spawned = ::posix_spawn(&pid, OstrelPath(), &actions, &attr, argv.data(), envp.data());
        if (lowered) ::setrlimit(RLIMIT_CORE, &core);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent closes the child's ends of the pipes; otherwise Drain would never see end of file
    // on them.
    outWrite.Reset();
    errWrite.Reset();
    inRead.Reset();
    // Publishes the pid, or marks the child ended when the spawn failed, and wakes any Send that
    // is waiting.
    if (run.interruptNow != nullptr) {
        std::lock_guard lock(run.interruptNow->mutex_);
        if (spawned == 0) run.interruptNow->pid_ = pid;
        run.interruptNow->ended_ = spawned != 0;
        run.interruptNow->signal_ = run.interruptSignal;
        run.interruptNow->known_.notify_all();
    }
    if (spawned != 0) {
        // posix_spawn returns the error number itself rather than setting errno.
        result.startError = std::strerror(spawned);
        return result;
    }
    if (run.input) {
        WriteAll(inWrite.Get(), *run.input);
        // Closing the pipe gives the child end of file once it has read all the input.
        inWrite.Reset();
    }

    for (int fd : {outRead.Get(), errRead.Get(), master.Get()})
        if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // When stderr is on the terminal, its text arrives through the master, so the unused stderr
    // pipe is closed.
    bool outOpen = outRead.Get() >= 0, errOpen = !run.stderrOnTerminal, termOpen = terminal;
    if (!errOpen) errRead.Reset();
    // Nothing is waiting to be typed when there is no text to type, or when an interrupt takes the
    // place of typing.
    bool exited = false, typed = run.typeAtPrompt.empty() || run.interruptAtPrompt;
    int waitStatus = 0;
    const auto deadline = Clock::now() + run.limit;
    while (!exited || outOpen || errOpen || termOpen) {
        std::vector<pollfd> fds;
        if (outOpen) fds.push_back({outRead.Get(), POLLIN, 0});
        if (errOpen) fds.push_back({errRead.Get(), POLLIN, 0});
        if (termOpen) fds.push_back({master.Get(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 10);
        if (outOpen) outOpen = Drain(outRead.Get(), result.out);
        if (errOpen) errOpen = Drain(errRead.Get(), result.err);
        if (termOpen) termOpen = Drain(master.Get(), result.terminal);
        // The search covers all the terminal text read so far, so a prompt split across two reads
        // is still found.
        const bool prompted = result.terminal.find(run.prompt) != std::string::npos;
        if (!typed && prompted) {
            typed = true;
            WriteAll(master.Get(), run.typeAtPrompt);
        }
        if (!exited) {
            rusage usage{};
            // Reaped, the child's number may be another process's: no
            // signal goes to it from here on.
            std::unique_lock<std::mutex> sending;
            // Holds the InterruptNow mutex from wait4 until the pid is cleared, so Send cannot
            // signal a reaped pid that another process may now have.
            if (run.interruptNow != nullptr) sending = std::unique_lock(run.interruptNow->mutex_);
            if (::wait4(pid, &waitStatus, WNOHANG, &usage) == pid) {
                if (run.interruptNow != nullptr) {
                    run.interruptNow->pid_ = -1;
                    run.interruptNow->ended_ = true;
                    run.interruptNow->known_.notify_all();
                    // A signal sent from another thread counts as the interrupt, with its own send
                    // time, unless the run's own interrupt was already recorded.
                    if (run.interruptNow->sent_ && !result.interrupted) {
                        result.interrupted = true;
                        result.interruptedAt = run.interruptNow->sentAt_;
                    }
                }
                if (sending) sending.unlock();
                result.endedAt = Clock::now();
                // Linux reports ru_maxrss in kilobytes.
                result.peakResidentKb = usage.ru_maxrss;
                exited = true;
                // The terminal's last bytes are read; its end is not awaited
                // (a grandchild could hold it). The master reads the
                // settings of the terminal's side.
                if (termOpen) Drain(master.Get(), result.terminal);
                termOpen = false;
                termios settings{};
                // tcgetattr on the master reads the slave's settings, showing whether the child
                // switched echo back on before it ended.
                result.echoAtEnd = terminal && ::tcgetattr(master.Get(), &settings) == 0 &&
                                   (settings.c_lflag & ECHO);
            } else if (!result.interrupted && ((run.interruptWhen && run.interruptWhen()) ||
                                               (run.interruptAtPrompt && prompted))) {
                result.interrupted = true;
                result.interruptedAt = Clock::now();
                ::kill(pid, run.interruptSignal);
            } else if (Clock::now() > deadline) {
                result.timedOut = true;
                ::kill(pid, SIGKILL);
            } else if (run.residentLimitKb > 0 && !result.overMemory &&
                       ResidentKb(pid) > run.residentLimitKb) {
                result.overMemory = true;
                ::kill(pid, SIGKILL);
            }
        }
    }
    // SIGINT (2) gives status 130 and SIGKILL (9) gives 137.
    if (WIFEXITED(waitStatus))
        result.status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus))
        result.status = 128 + WTERMSIG(waitStatus);
    // A run given the test scale of the time-outs is told so first, on a line
    // of its own; what the case looks at is what follows.
    const bool scaled = std::any_of(run.env.begin(), run.env.end(), [](const auto& e) {
        return e.first == kTimeScaleVariable && e.second.has_value();
    });
    const std::string notice = std::string("ostrel: ") + kTimeScaleVariable + " is set";
    // rfind with position 0 tests whether stderr starts with the notice. The erase removes
    // everything up to and including the first newline, or all of stderr when there is no newline.
    if (scaled && !run.keepTimeScaleNotice && result.err.rfind(notice, 0) == 0) {
        const std::size_t end = result.err.find('\n');
        result.err.erase(0, end == std::string::npos ? end : end + 1);
    }
    return result;
}

}  // namespace clitest
