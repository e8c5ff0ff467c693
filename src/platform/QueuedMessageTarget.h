#pragma once
// A MessageTarget without an event loop: calls queue until the owning thread
// runs them with ProcessPending / ProcessFor. Used where no Qt runs (the link
// core's tests, the ThreadSanitizer build, the device simulator's harness).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "MessageTarget.h"

namespace platform {

class QueuedMessageTarget : public MessageTarget {
  public:
    // The constructing thread is the target ("GUI") thread.
    QueuedMessageTarget();

    void Post(std::function<void()> fn) override;
    bool IsTargetThread() const override;

    // Runs every call queued so far; returns how many ran. Target thread only.
    int ProcessPending();
    // Runs calls as they arrive until the time passes; returns how many ran.
    int ProcessFor(std::chrono::milliseconds duration);
    // Runs calls until pred() holds or the time passes; returns pred().
    bool ProcessUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit);

  private:
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit, int& ran);

    std::thread::id owner_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace platform
