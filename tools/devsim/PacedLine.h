#pragma once
// The two wires of a serial line between the editor and the simulated device,
// run at a baud rate with 10 bits a byte (8N1): when the bytes the editor
// wrote are all in, and when each group of the device's own bytes has left.
// Plain arithmetic on time points: the device's thread waits for the moments
// it is given, and however late that thread wakes, the line's times stay
// those of the wire (a UART takes bytes in and lets them out by itself).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

namespace devsim {

class PacedLine {
  public:
    using Clock = std::chrono::steady_clock;
    // A UART hands its bytes on in small groups; what matters to the other
    // side is when the last byte of a frame is there.
    static constexpr std::size_t kFifo = 16;

    // Any thread. 0: not paced.
    void SetBaud(int baud) { baud_ = baud > 0 ? baud : 0; }
    bool Paced() const { return baud_ > 0; }
    std::chrono::nanoseconds ByteTime() const;

    // `count` bytes from the editor, seen at `seen`: they are on the line
    // from then, or from when the line is free of the bytes before them, and
    // are in when the last of them has crossed it. Returns that moment.
    Clock::time_point Receive(Clock::time_point seen, std::size_t count);

    struct Group {
        std::size_t count;
        Clock::time_point out;  // when its last byte has left
    };
    // `count` bytes from the device, which may start at `start` (for an
    // answer: the moment its request was in) or when the line is next free.
    std::vector<Group> Transmit(Clock::time_point start, std::size_t count);

  private:
    std::atomic<int> baud_{0};
    Clock::time_point rxFree_{}, txFree_{};  // when each wire has carried its last byte so far
};

}  // namespace devsim
