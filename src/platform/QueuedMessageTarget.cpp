/*
 * Posted calls queue in a mutex-guarded deque that only the constructing thread drains. Post may
 * come from any thread and notifies cv_, so a RunUntil blocked in wait_until wakes up to run the
 * new call.
 */
#include "QueuedMessageTarget.h"

namespace platform {

QueuedMessageTarget::QueuedMessageTarget() : owner_(std::this_thread::get_id()) {}

void QueuedMessageTarget::Post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    cv_.notify_all();
}

bool QueuedMessageTarget::IsTargetThread() const {
    return std::this_thread::get_id() == owner_;
}

int QueuedMessageTarget::ProcessPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapping the whole queue out lets the calls run outside the lock, so a call that posts
        // again lands in queue_ for the next pass rather than in this batch.
        batch.swap(queue_);
    }
    for (auto& fn : batch) fn();
    return static_cast<int>(batch.size());
}

int QueuedMessageTarget::ProcessFor(std::chrono::milliseconds duration) {
    int ran = 0;
    RunUntil([] { return false; }, duration, ran);
    return ran;
}

bool QueuedMessageTarget::ProcessUntil(const std::function<bool()>& pred,
                                       std::chrono::milliseconds limit) {
    int ran = 0;
    return RunUntil(pred, limit, ran);
}

bool QueuedMessageTarget::RunUntil(const std::function<bool()>& pred,
                                   std::chrono::milliseconds limit, int& ran) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        ran += ProcessPending();
        if (pred()) return true;
        std::unique_lock lock(mutex_);
        // False only at the deadline with the queue still empty; a last drain catches late
        // arrivals, and pred() gives the result.
        if (!cv_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) {
            lock.unlock();
            ran += ProcessPending();
            return pred();
        }
    }
}

}  // namespace platform
