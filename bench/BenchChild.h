#pragma once
// A program the measuring programs run as a child process: started with its
// output thrown away, and waited for with a limit.
//
// The measuring programs have threads of their own (Qt's, the simulated
// device's). Between fork and exec the child makes system calls only and
// never allocates: another thread may have held the allocator's lock at the
// moment of the fork, and the child would wait for it for good.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Child {
    pid_t pid = -1;
    int pidfd = -1;  // readable once the child has ended
};

// Starts cmd (cmd[0] a path) with its standard output and error on
// /dev/null. traced: the child asks to be traced by this process, and stops
// with SIGTRAP at its exec.
inline std::optional<Child> Spawn(const std::vector<std::string>& cmd, bool traced = false) {
    std::vector<char*> argv;
    for (const std::string& a : cmd) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0)
            _exit(127);
        if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(127);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    // glibc's header of pidfd_open lacks C linkage in C++.
    return Child{pid, static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};
}

struct Ended {
    int status = 0;  // as waitpid gives it
    rusage usage{};  // all the child's threads, over its whole run
};

// Waits until the child has ended, at most `limit`; nothing when it ran over
// (it is killed then). A traced child also stops: onStop(status) is told and
// resumes it. The wait returns the moment the child ends (the pidfd wakes
// it); a traced child's stops are looked for every millisecond.
inline std::optional<Ended> WaitEnded(Child& c, std::chrono::milliseconds limit,
                                      const std::function<void(int)>& onStop = {}) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::optional<Ended> ended;
    for (;;) {
        Ended e;
        const pid_t r = ::wait4(c.pid, &e.status, WNOHANG, &e.usage);
        if (r == c.pid && WIFSTOPPED(e.status)) {
            if (onStop) onStop(e.status);
            continue;
        }
        if (r == c.pid || (r < 0 && errno != EINTR)) {
            if (r == c.pid) ended = e;
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            ::kill(c.pid, SIGKILL);
            ::waitpid(c.pid, nullptr, 0);
            break;
        }
        pollfd p{c.pidfd, POLLIN, 0};
        const int slice = onStop || c.pidfd < 0 ? 1 : static_cast<int>(left.count());
        ::poll(&p, c.pidfd < 0 ? 0 : 1, slice);
    }
    if (c.pidfd >= 0) ::close(c.pidfd);
    c.pidfd = -1;
    return ended;
}

// The high-water mark of a running program's resident memory (VmHWM), in
// KiB; -1 when it cannot be read.
inline long PeakKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// A program run to its end by itself: its wait status, its resource usage
// (all its threads, ended ones included) and its VmHWM, read when its last
// thread stops at its exit, before its memory is released (it is traced for
// that; a wait status and resource usage alone would give the high-water
// mark of the forked copy of this program before the exec, if higher).
struct TracedEnd {
    Ended ended;
    long peakKb = -1;
};

inline std::optional<TracedEnd> RunTraced(const std::vector<std::string>& cmd,
                                          std::chrono::milliseconds limit) {
    auto child = Spawn(cmd, /*traced=*/true);
    if (!child) return std::nullopt;
    const pid_t pid = child->pid;
    long peakKb = -1;
    bool execed = false;
    auto onStop = [&](int status) {
        int forward = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peakKb = PeakKb(pid);
        } else if (!execed && WSTOPSIG(status) == SIGTRAP) {
            execed = true;
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
        } else {
            forward = WSTOPSIG(status);  // a signal of its own: it gets it
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, forward);
    };
    const auto ended = WaitEnded(*child, limit, onStop);
    if (!ended || peakKb < 0) return std::nullopt;
    return TracedEnd{*ended, peakKb};
}

}  // namespace bench
