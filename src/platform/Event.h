#pragma once
// Auto-reset event with a wait on several events, the way the link workers
// wait on their stop / transmit / receive events with the reply time-out.

#include <chrono>
#include <initializer_list>
#include <span>

namespace platform {

class Event {
  public:
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Signals the event; one waiter (or the next wait) consumes it.
    void Set();
    // Clears a pending signal without waiting.
    void Reset();
    bool IsSet() const;

    // Waits for this event; true when it fired (and was consumed), false on time-out.
    bool Wait(int timeoutMs);

    static constexpr int kTimedOut = -1;
    static constexpr int kInfinite = -1;

    // Waits until one of the events is signalled or the time-out passes.
    // Returns the index of the event that fired and consumes only that one;
    // when several are signalled the earliest in the list wins. Returns
    // kTimedOut on time-out. timeoutMs < 0 waits without limit.
    static int WaitAny(std::span<Event* const> events, int timeoutMs);
    static int WaitAny(std::initializer_list<Event*> events, int timeoutMs) {
        return WaitAny(std::span<Event* const>(events.begin(), events.size()), timeoutMs);
    }

  private:
    bool signalled_ = false;  // guarded by the shared event mutex
};

}  // namespace platform
