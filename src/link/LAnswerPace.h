#pragma once
// How fast the processor answers each kind of request (its code), learnt as
// TCP learns a round trip: a smoothed mean of its answer times and their
// spread, from answers of requests written once (the answer of a request
// written again cannot be told from its copy's). A request whose answer is
// overdue by that measure is asked again (or, for a long job, the processor
// is asked whether it has done it: LLink), not once its whole time-out has
// passed: on a line that loses an answer in fifty, a transfer of a thousand
// answers that come within a millisecond loses seconds, not minutes.
//
// The wait for an answer lies between a floor, so that a machine's ordinary
// hiccup is no reason to ask twice, and the time-out the step asked for (the
// ceiling); it doubles with each resend of the same request. A kind not yet
// answered waits the ceiling, as before any pacing. So does a long job (a
// store, a recall, a flash write) until its own answers are known: it is
// paced by its own times, never by the quick answers of a read.
//
// Plain state, no clock of its own: the link's worker gives it the times, and
// the tests give it theirs.

#include <array>
#include <chrono>
#include <cstdint>

class LAnswerPace {
  public:
    using Duration = std::chrono::microseconds;
    // A few tens of milliseconds: above a busy machine's ordinary late turn,
    // far below any time-out a step asks for.
    static constexpr Duration kFloor = std::chrono::milliseconds(20);
    // The spread counts four times, as TCP's (RFC 6298): an answer later than
    // the mean by four spreads is overdue.
    static constexpr int kSpreadWeight = 4;

    // A request of the kind, written once, was answered `took` after its write.
    void Answered(std::uint8_t kind, Duration took);
    // Answers of the kind have been timed.
    bool Knows(std::uint8_t kind) const { return kinds_[kind].samples > 0; }
    // Mean and spread so far (zero before the first answer).
    Duration Mean(std::uint8_t kind) const { return kinds_[kind].mean; }
    Duration Spread(std::uint8_t kind) const { return kinds_[kind].spread; }
    // How long a request of the kind waits for its answer after its write
    // (resends: how often it has been written again since): mean plus four
    // spreads, at least the floor, doubled by each resend, at most the
    // ceiling; the ceiling for a kind not answered yet.
    Duration Wait(std::uint8_t kind, Duration ceiling, int resends = 0) const;
    // Forgets what was learnt (a new processor on the line).
    void Clear() { kinds_ = {}; }

  private:
    struct Kind {
        Duration mean{0}, spread{0};
        std::uint32_t samples = 0;
    };
    std::array<Kind, 256> kinds_{};
};
