/*
 * Runs a single-threaded poll loop. RunUntil repeatedly runs posted calls, fires due timers and
 * tests the caller's predicate, then sleeps in poll on an eventfd plus every watched descriptor.
 * Post and the signal handler write the eventfd from any thread to end that sleep. Timers and
 * watches are kept without a lock, for use from the event thread alone. The handler records only
 * the first signal, which Interrupted reads.
 */
#include "LEventLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace ostrel::device {

namespace {

// The first signal number, 0 until one arrives; the handler writes it, hence atomic.
std::atomic<int> signalled{0};
// The eventfd of the most recently constructed loop, or -1; the handler writes it to wake poll.
std::atomic<int> signalWakeFd{-1};

void OnSignal(int signal) {
    int none = 0;
    // Only a 0 is replaced, so a second Ctrl+C does not overwrite the first signal.
    signalled.compare_exchange_strong(none, signal);
    const int fd = signalWakeFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
}

void Drain(int fd) {
    std::uint64_t value = 0;
    // A read returns and resets the eventfd's counter, so several wake-ups before one pass are
    // drained at once.
    [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

}  // namespace

LEventLoop::LEventLoop() : owner_(std::this_thread::get_id()) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    signalWakeFd = wakeFd_;
}

LEventLoop::~LEventLoop() {
    int expected = wakeFd_;
    // The handler's descriptor is cleared only if it still belongs to this loop, so a later loop's
    // descriptor is left alone.
    signalWakeFd.compare_exchange_strong(expected, -1);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LEventLoop::InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A signal that arrives during poll makes it return early, and the handler's eventfd write
    // also wakes it; the next pass then sees Interrupted.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    // A reader that went away (a closed socket) is an error of the write, not
    // the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
}

int LEventLoop::Signal() {
    return signalled;
}

void LEventLoop::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    const std::uint64_t one = 1;
    // The write happens after the lock is released; it bumps the eventfd so that a loop asleep in
    // poll wakes and runs the call.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

bool LEventLoop::IsTargetThread() const {
    return std::this_thread::get_id() == owner_;
}

LEventLoop::TimerId LEventLoop::AddTimer(std::function<void()> tick) {
    // Ids count up from 1, so 0 never names a timer.
    const TimerId id = nextTimer_++;
    timers_[id].tick = std::move(tick);
    return id;
}

void LEventLoop::StartTimer(TimerId id, std::chrono::milliseconds interval, bool repeat) {
    Timer& t = timers_[id];
    t.interval = interval;
    t.repeat = repeat;
    t.active = true;
    t.due = Clock::now() + interval;
    // Each start takes a new sequence number, so of two timers due at the same instant the one
    // started first fires first.
    t.order = ++startCount_;
}

void LEventLoop::StopTimer(TimerId id) {
    auto it = timers_.find(id);
    // The entry stays, so the timer can be started again; an unknown id is ignored.
    if (it != timers_.end()) it->second.active = false;
}

void LEventLoop::Watch(int fd, std::function<void()> onReadable) {
    watches_[fd] = std::move(onReadable);
}

void LEventLoop::Unwatch(int fd) {
    watches_.erase(fd);
}

void LEventLoop::RunPosted() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The queue is swapped under the lock and run outside it, so a call may Post again without
        // deadlock; such calls wait for the next batch.
        batch.swap(posted_);
    }
    for (auto& fn : batch) fn();
}

void LEventLoop::RunDueTimers() {
    // Each pass fires the earliest due timer; a tick may start or stop others.
    for (;;) {
        const auto now = Clock::now();
        TimerId due = 0;
        const Timer* first = nullptr;
        for (const auto& [id, t] : timers_) {
            if (!t.active || t.due > now) continue;
            if (first == nullptr || t.due < first->due ||
                (t.due == first->due && t.order < first->order)) {
                first = &t;
                due = id;
            }
        }
        if (first == nullptr) return;
        Timer& t = timers_[due];
        if (t.repeat) {
            // A repeating timer is rescheduled from now, not from its old due time, so a late tick
            // shifts later ticks instead of firing twice to catch up.
            t.due = now + t.interval;
        } else {
            t.active = false;
        }
        auto tick = t.tick;  // the tick may remove or restart its timer
        tick();
        // Calls posted by the tick run before the next timer is picked.
        RunPosted();
    }
}

int LEventLoop::NextTimeoutMs(Clock::time_point deadline) const {
    Clock::time_point next = deadline;
    for (const auto& [id, t] : timers_)
        if (t.active && t.due < next) next = t.due;
    const auto now = Clock::now();
    if (next <= now) return 0;
    // Rounded up so that poll does not return just before the due time and spin, and capped at one
    // second. A timer due in 2.3 ms gives 3; one due in 5 s gives 1000.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::min<long long>(ms, 1000));
}

bool LEventLoop::RunUntil(const std::function<bool()>& pred, Clock::time_point deadline,
                          bool heedInterrupt) {
    for (;;) {
        RunPosted();
        RunDueTimers();
        if (pred()) return true;
        // With heedInterrupt off, a run can finish its ending after Ctrl+C, and only the deadline
        // stops it.
        if ((heedInterrupt && Interrupted()) || Clock::now() >= deadline) return pred();
        // The list is rebuilt on each pass because handlers may watch or unwatch; index 0 is
        // always the wake eventfd.
        std::vector<pollfd> fds;
        fds.push_back({wakeFd_, POLLIN, 0});
        for (const auto& [fd, fn] : watches_) fds.push_back({fd, POLLIN, 0});
        const int n = ::poll(fds.data(), fds.size(), NextTimeoutMs(deadline));
        // A timeout, or a poll cut short by a signal: go round to run timers and test the
        // predicate again.
        if (n <= 0) continue;
        if (fds[0].revents & POLLIN) Drain(wakeFd_);
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            auto it = watches_.find(fds[i].fd);
            // A handler run earlier in this pass may have unwatched this descriptor.
            if (it == watches_.end()) continue;
            auto fn = it->second;  // the handler may unwatch itself
            fn();
        }
    }
}

}  // namespace ostrel::device
