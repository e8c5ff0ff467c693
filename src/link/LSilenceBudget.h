#pragma once
// A connect attempt's budget (6 s; 10 s on the serial link) counted as the
// link counts its time-outs: only the time in which the device was silent
// while the owner's thread kept up. On a loaded machine the owner's thread
// can be seconds late for its turn, and bytes the device sent meanwhile wait
// in its queue: a budget that counted the wall clock would give up on a
// device that answered in time. The owner looks at the budget every kLook; a
// look later than kLook and a timer's ordinary lateness (kLookLate) finds the
// thread was behind, and the slice counts only that much. A slice in which
// the device answered a request does not count (the connect is moving, only
// slowly); bytes that pair with no request do not stop the budget, so a
// talkative stranger on the port is given up on in time.
// A peer that keeps answering without ever completing the connect is ended
// by the guard: kGuardFactor budgets of the wall clock.

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace ostrel {

class LSilenceBudget {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kLook{100};
    static constexpr std::chrono::milliseconds kLookLate{50};
    static constexpr int kGuardFactor = 8;

    // `heard`: the link's count of answers (LLink::AnswersHeard) now.
    void Start(std::chrono::milliseconds budget, std::uint64_t heard, Clock::time_point now) {
        budget_ = budget;
        heard_ = heard;
        start_ = last_ = now;
        counted_ = Clock::duration::zero();
    }

    // One look of the owner's thread.
    void Look(std::uint64_t heard, Clock::time_point now) {
        const auto slice = std::max(now - last_, Clock::duration::zero());
        last_ = now;
        if (heard != heard_) {
            heard_ = heard;
            return;
        }
        counted_ += std::min<Clock::duration>(slice, kLook + kLookLate);
    }

    bool Spent(Clock::time_point now) const {
        return counted_ >= budget_ || now - start_ >= kGuardFactor * budget_;
    }
    // The latest time of the next look.
    Clock::time_point NextLook(Clock::time_point now) const { return now + kLook; }
    Clock::duration Counted() const { return counted_; }
    std::chrono::milliseconds Budget() const { return budget_; }

  private:
    std::chrono::milliseconds budget_{0};
    std::uint64_t heard_ = 0;
    Clock::time_point start_{}, last_{};
    Clock::duration counted_{};
};

}  // namespace ostrel
