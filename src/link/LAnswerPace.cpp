#include "LAnswerPace.h"

#include <algorithm>

void LAnswerPace::Answered(std::uint8_t kind, Duration took) {
    Kind& k = kinds_[kind];
    took = std::max(took, Duration::zero());
    if (k.samples == 0) {
        k.mean = took;
        k.spread = took / 2;
    } else {
        // RFC 6298: the spread first, from the mean before this answer.
        const Duration off = k.mean > took ? k.mean - took : took - k.mean;
        k.spread = (3 * k.spread + off) / 4;
        k.mean = (7 * k.mean + took) / 8;
    }
    if (k.samples < UINT32_MAX) ++k.samples;
}

LAnswerPace::Duration LAnswerPace::Wait(std::uint8_t kind, Duration ceiling, int resends) const {
    const Kind& k = kinds_[kind];
    if (k.samples == 0 || ceiling <= kFloor) return ceiling;
    Duration wait = std::max(k.mean + kSpreadWeight * k.spread, kFloor);
    for (int i = 0; i < resends && wait < ceiling; ++i) wait *= 2;
    return std::min(wait, ceiling);
}
