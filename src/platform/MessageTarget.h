#pragma once
// The link workers' way to reach the GUI thread, in place of posted and sent
// window messages. Post queues a call; Send blocks the calling (worker) thread
// until the GUI thread has run the call. A Send can be cancelled from another
// thread through its SendCanceller, so a link that is being closed never
// leaves its worker stuck in a delivery the GUI thread will not run.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// One per link. Cancel() wakes a worker blocked in Send and makes later Sends
// return at once, until Reset(). A call that the GUI thread has already started
// is always waited for, so its arguments stay valid while it runs.
class SendCanceller {
  public:
    SendCanceller();
    void Cancel();
    void Reset();
    bool IsCancelled() const;

  private:
    friend class MessageTarget;
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool cancelled = false;
    };
    std::shared_ptr<State> state_;
};

enum class SendResult { Delivered, Cancelled };

class MessageTarget {
  public:
    virtual ~MessageTarget() = default;

    // Queues fn to run on the GUI thread; returns at once. Calls run in the
    // order they were posted.
    virtual void Post(std::function<void()> fn) = 0;

    // True when the calling thread is the GUI thread this target runs calls on.
    virtual bool IsTargetThread() const = 0;

    // Runs fn on the GUI thread and waits until it has returned, or until the
    // canceller is cancelled before the GUI thread started it. Called on the
    // GUI thread itself, fn runs at once.
    SendResult Send(std::function<void()> fn, SendCanceller& canceller);
};

}  // namespace platform
