#include "LAnswerPace.h"

#include <algorithm>
#include <cmath>

void LAnswerPace::Answered(std::uint8_t kind, Duration took, TimePoint now, bool quick) {
    Kind& k = kinds_[kind];
    took = std::max(took, Duration::zero());
    if (k.samples == 0) {
        k.mean = took;
        k.spread = took / 2;
    } else {
        // A late turn of the line (a quick kind's only: a long job's own time
        // varies): kept while it is the latest, or the largest.
        if (quick) Stalled(took - k.mean, now);
        // RFC 6298: the spread first, from the mean before this answer.
        const Duration off = k.mean > took ? k.mean - took : took - k.mean;
        k.spread = (3 * k.spread + off) / 4;
        k.mean = (7 * k.mean + took) / 8;
    }
    if (k.samples < UINT32_MAX) ++k.samples;
}

void LAnswerPace::Stalled(Duration late, TimePoint now) {
    if (late > LateTurn(now)) {
        lateTurn_ = late;
        lateTurnAt_ = now;
    }
}

LAnswerPace::Duration LAnswerPace::LateTurn(TimePoint now) const {
    if (lateTurn_ <= Duration::zero()) return Duration::zero();
    const double halves =
        std::chrono::duration<double>(std::max(now - lateTurnAt_, TimePoint::duration::zero()))
            .count() /
        std::chrono::duration<double>(kPeakHalfLife).count();
    return std::chrono::duration_cast<Duration>(lateTurn_ * std::exp2(-halves));
}

LAnswerPace::Duration LAnswerPace::Wait(std::uint8_t kind, Duration ceiling, int resends,
                                        TimePoint now) const {
    const Kind& k = kinds_[kind];
    if (k.samples == 0 || ceiling <= kFloor) return ceiling;
    Duration wait = std::max(
        {k.mean + kSpreadWeight * k.spread, k.mean + 3 * LateTurn(now) / 2, Duration(kFloor)});
    for (int i = 0; i < resends && wait < ceiling; ++i) wait *= 2;
    return std::min(wait, ceiling);
}
