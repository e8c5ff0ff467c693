/*
 * Computes wire times from a baud rate, keeping for each direction when it is next free, so calls
 * queue behind earlier bytes.
 */
#include "PacedLine.h"

#include <algorithm>

namespace devsim {

std::chrono::nanoseconds PacedLine::ByteTime() const {
    const int baud = baud_;
    // 10 bits a byte: 9600 baud gives 1,041,666 ns; baud 0 gives 0.
    return std::chrono::nanoseconds(baud > 0 ? 10'000'000'000LL / baud : 0);
}

PacedLine::Clock::time_point PacedLine::Receive(Clock::time_point seen, std::size_t count) {
    rxFree_ = std::max(rxFree_, seen) + ByteTime() * static_cast<long>(count);
    return rxFree_;
}

std::vector<PacedLine::Group> PacedLine::Transmit(Clock::time_point start, std::size_t count) {
    std::vector<Group> groups;
    const auto byteTime = ByteTime();
    txFree_ = std::max(txFree_, start);
    // 40 bytes form groups of 16, 16 and 8, out 16, 32 and 40 byte times after start.
    for (std::size_t at = 0; at < count; at += kFifo) {
        const std::size_t n = std::min(kFifo, count - at);
        txFree_ += byteTime * static_cast<long>(n);
        groups.push_back({n, txFree_});
    }
    return groups;
}

}  // namespace devsim
