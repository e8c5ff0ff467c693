#include "Event.h"

#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
// All events share one mutex and condition: a process holds a handful of
// events (three per open link), so a shared wake-up is cheap and makes a wait
// on any subset of them trivially free of lost wake-ups.
std::mutex& EventMutex() {
    static std::mutex m;
    return m;
}
std::condition_variable& EventCondition() {
    static std::condition_variable cv;
    return cv;
}
}  // namespace

void Event::Set() {
    {
        std::lock_guard lock(EventMutex());
        signalled_ = true;
    }
    EventCondition().notify_all();
}

void Event::Reset() {
    std::lock_guard lock(EventMutex());
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(EventMutex());
    return signalled_;
}

bool Event::Wait(int timeoutMs) {
    Event* self = this;
    return WaitAny(std::span<Event* const>(&self, 1), timeoutMs) == 0;
}

int Event::WaitAny(std::span<Event* const> events, int timeoutMs) {
    std::unique_lock lock(EventMutex());
    int fired = kTimedOut;
    auto check = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] != nullptr && events[i]->signalled_) {
                fired = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    if (timeoutMs < 0) {
        EventCondition().wait(lock, check);
    } else {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!EventCondition().wait_until(lock, deadline, check)) return kTimedOut;
    }
    events[static_cast<size_t>(fired)]->signalled_ = false;
    return fired;
}

}  // namespace platform
