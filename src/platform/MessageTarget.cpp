/*
 * Send works a cancellable cross-thread call. A worker's Send posts a wrapper that runs fn only
 * while the shared Call is still Pending, then sleeps on the canceller's condition variable until
 * the wrapper marks the call Done or a Cancel arrives before the GUI thread claims it. The
 * canceller's mutex guards both the cancelled flag and every Call's state, so the wrapper's claim
 * (Pending to Running) and the sender's give-up (Pending to Dropped) exclude each other.
 */
#include "MessageTarget.h"

namespace platform {

SendCanceller::SendCanceller() : state_(std::make_shared<State>()) {}

void SendCanceller::Cancel() {
    {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
    }
    // Notifying after the lock is released wakes every Send blocked on this link's state.
    state_->cv.notify_all();
}

void SendCanceller::Reset() {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = false;
}

bool SendCanceller::IsCancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

namespace {
enum class CallState { Pending, Running, Done, Dropped };
struct Call {
    std::function<void()> fn;
    CallState state = CallState::Pending;
};
}  // namespace

SendResult MessageTarget::Send(std::function<void()> fn, SendCanceller& canceller) {
    auto shared = canceller.state_;
    {
        std::lock_guard lock(shared->mutex);
        if (shared->cancelled) return SendResult::Cancelled;
    }
    // On the GUI thread fn runs inline, since posting and then waiting there would block the very
    // thread that has to run it.
    if (IsTargetThread()) {
        fn();
        return SendResult::Delivered;
    }
    auto call = std::make_shared<Call>();
    call->fn = std::move(fn);
    // The posted call holds the shared state, not the canceller: the canceller
    // (and its link) may be gone by the time a dropped call is dequeued.
    Post([call, shared] {
        {
            std::lock_guard lock(shared->mutex);
            if (call->state != CallState::Pending) return;  // the sender gave up
            call->state = CallState::Running;
        }
        call->fn();
        {
            std::lock_guard lock(shared->mutex);
            call->state = CallState::Done;
        }
        shared->cv.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    shared->cv.wait(lock, [&] {
        return call->state == CallState::Done ||
               (shared->cancelled && call->state == CallState::Pending);
    });
    if (call->state == CallState::Done) return SendResult::Delivered;
    // Dropped, set under the lock, makes the wrapper skip fn if it is dequeued later.
    call->state = CallState::Dropped;
    return SendResult::Cancelled;
}

}  // namespace platform
