#pragma once
// How fast the processor answers each kind of request (mcs::PaceKind: a long
// job, a read by its code; the edits it acknowledges at once as one), learnt as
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
// answered waits the ceiling, as before any pacing. A long job (a store, a
// recall, a flash write) is paced by its own times alone, never by the
// quick answers of a read.
//
// Beside each kind's spread, which a run of quick answers soon narrows, the
// pace keeps the latest late turn of the line: how much later than its
// kind's mean an answer has come, halved every kPeakHalfLife. A machine
// that stalls its threads now and then (one busy with other work) has its
// answers waited for past such a stall for a while after one, rather than
// asked for twice at each.
//
// Plain state, no clock of its own: the link's worker gives it the times, and
// the tests give it theirs.

#include <array>
#include <chrono>
#include <cstdint>

class LAnswerPace {
  public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::steady_clock::time_point;
    // A few tens of milliseconds: above a busy machine's ordinary late turn,
    // far below any time-out a step asks for.
    static constexpr Duration kFloor = std::chrono::milliseconds(20);
    // The spread counts four times, as TCP's (RFC 6298): an answer later than
    // the mean by four spreads is overdue.
    static constexpr int kSpreadWeight = 4;
    static constexpr std::chrono::seconds kPeakHalfLife{2};

    // A request of the kind, written once, was answered `took` after its
    // write; its answer came `now`. quick: the kind is answered at once by
    // nature, so how late its answer came is the line's (a long job's own
    // time varies).
    void Answered(std::uint8_t kind, Duration took, TimePoint now = {}, bool quick = true);
    // Answers of the kind have been timed.
    bool Knows(std::uint8_t kind) const { return kinds_[kind].samples > 0; }
    // Mean and spread so far (zero before the first answer).
    Duration Mean(std::uint8_t kind) const { return kinds_[kind].mean; }
    Duration Spread(std::uint8_t kind) const { return kinds_[kind].spread; }
    // The line's latest late turn as it stands `now`.
    Duration LateTurn(TimePoint now) const;
    // The machine kept the link from running for `late` (its worker woke so
    // long past its time), `now`: a late turn of the line as an answer's is.
    void Stalled(Duration late, TimePoint now);
    // How long a request of the kind waits for its answer after its write
    // (resends: how often it has been written again since), `now`: the mean
    // plus four spreads, or plus one and a half late turns, at least the
    // floor, doubled by each resend, at most the ceiling; the ceiling for a
    // kind not answered yet.
    Duration Wait(std::uint8_t kind, Duration ceiling, int resends = 0, TimePoint now = {}) const;
    // Forgets what was learnt (a new processor on the line).
    void Clear() { *this = LAnswerPace(); }

  private:
    struct Kind {
        Duration mean{0}, spread{0};
        std::uint32_t samples = 0;
    };
    std::array<Kind, 256> kinds_{};
    Duration lateTurn_{0};
    TimePoint lateTurnAt_{};
};
