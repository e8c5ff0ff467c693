#pragma once
// The command line's event thread: the one thread that runs the sequences,
// the links' deliveries, the timers and the sockets' reads, in place of the
// window's event loop. Link workers reach it as a MessageTarget (Post from
// any thread wakes it); timers and readable descriptors are polled. Ctrl+C
// (SIGINT), SIGTERM and SIGHUP are taken by a handler that only wakes the
// loop and marks the run as interrupted. Plain POSIX, no Qt.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "MessageTarget.h"

namespace ostrel::device {

class LEventLoop : public platform::MessageTarget {
  public:
    using Clock = std::chrono::steady_clock;
    using TimerId = int;

    // The constructing thread is the event thread.
    LEventLoop();
    ~LEventLoop() override;
    LEventLoop(const LEventLoop&) = delete;
    LEventLoop& operator=(const LEventLoop&) = delete;

    // MessageTarget: calls run on the event thread in the order posted.
    void Post(std::function<void()> fn) override;
    bool IsTargetThread() const override;

    // A timer, stopped until started; starting a running timer starts it anew.
    TimerId AddTimer(std::function<void()> tick);
    void StartTimer(TimerId id, std::chrono::milliseconds interval, bool repeat);
    void StopTimer(TimerId id);

    // Calls onReadable on the event thread while fd has data (or is closed).
    void Watch(int fd, std::function<void()> onReadable);
    void Unwatch(int fd);

    // Runs the loop until pred() holds, the deadline passes or (unless
    // heedInterrupt is off: the end that follows an interruption) the run is
    // interrupted; returns pred().
    bool RunUntil(const std::function<bool()>& pred, Clock::time_point deadline,
                  bool heedInterrupt = true);

    // SIGINT, SIGTERM and SIGHUP mark the run interrupted and wake the loop.
    // Install once, before any thread starts.
    static void InstallSignalHandlers();
    static bool Interrupted() { return Signal() != 0; }
    // The first of them that came; 0 none.
    static int Signal();

  private:
    void RunPosted();
    void RunDueTimers();
    int NextTimeoutMs(Clock::time_point deadline) const;

    std::thread::id owner_;
    int wakeFd_ = -1;  // eventfd: Post and the signal handler write it
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> posted_;

    struct Timer {
        std::function<void()> tick;
        std::chrono::milliseconds interval{0};
        bool repeat = false;
        bool active = false;
        Clock::time_point due{};
        std::uint64_t order = 0;  // start order: equal deadlines fire in it
    };
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    std::uint64_t startCount_ = 0;
    std::map<int, std::function<void()>> watches_;
};

}  // namespace ostrel::device
