#pragma once
// The frame assembler of the links: turns the received byte stream into
// frames 10 02 id x LEN code payload 10 03 check, LEN + 8 bytes in all.
// Plain state, fed one byte at a time on the link's worker.
//
// A start that can no longer become a frame (longer than LEN + 8, no 10 03
// where the check byte should follow, or longer than the link's buffer) is
// not kept until the link times out: its first byte is dropped and the bytes
// in hand are scanned again for 10 02, so a garbled frame costs one frame and
// not the link.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "LBstm.h"

class LFramer {
  public:
    enum class Mode : std::uint8_t {
        Raw = 0,     // blocks of 64 bytes, no framing
        Frames = 1,  // frames as above
    };
    static constexpr std::size_t kMaxFrame = 128;  // the links' receive buffer
    static constexpr std::size_t kRawBlock = 64;

    // minFrame: the shortest length a frame may complete at (9 on the network
    // and USB links, 5 on the serial link, where LEN 0 completes at 8 bytes).
    explicit LFramer(std::size_t minFrame = 9, Mode mode = Mode::Raw)
        : minFrame_(minFrame), mode_(mode) {}

    void SetMode(Mode mode) { mode_ = mode; }
    Mode GetMode() const { return mode_; }

    // Feeds one byte. deliver(const BSTM&) runs for every completed frame; it
    // returns false to stop (the link is closing), which drops what is held.
    // Returns false when a delivery stopped it.
    template <class Deliver>
    bool Push(std::uint8_t byte, Deliver&& deliver) {
        input_.push_back(byte);
        while (!input_.empty()) {
            const std::uint8_t b = input_.front();
            input_.pop_front();
            if (Step(b) && !DeliverHeld(deliver)) {
                Clear();
                return false;
            }
        }
        return true;
    }

    // The line has been silent for a whole reply time-out: a frame is sent in
    // one burst, so a start held now will not be completed (half a frame, or
    // a LEN made of noise). Gives up its first byte and scans the rest again.
    // Returns the number of frames delivered; stops like Push.
    template <class Deliver>
    std::size_t Flush(Deliver&& deliver) {
        std::size_t delivered = 0;
        if (frame_.empty() || mode_ != Mode::Frames) return 0;
        Resync();
        while (!input_.empty()) {
            const std::uint8_t b = input_.front();
            input_.pop_front();
            if (Step(b)) {
                ++delivered;
                if (!DeliverHeld(deliver)) {
                    Clear();
                    break;
                }
            }
        }
        return delivered;
    }

    // The bytes of the frame being assembled.
    const BSTM& Held() const { return frame_; }
    void Clear() {
        frame_.clear();
        input_.clear();
    }
    // Number of bytes dropped so far (outside frames or by a resynchronisation).
    std::size_t Dropped() const { return dropped_; }
    // Starts thrown away because their LEN made them longer than a frame may
    // be, and the first bytes of the last of them (10 02 id x LEN).
    std::size_t TooLong() const { return tooLong_; }
    const BSTM& LastTooLong() const { return lastTooLong_; }
    // Whole frames of length zero (10 02 id x 00 10 03 check) on a framer
    // whose frames have at least 9 bytes, which never hands them on, and the
    // last of them.
    std::size_t LengthZero() const { return lengthZero_; }
    const BSTM& LastLengthZero() const { return lastLengthZero_; }

  private:
    // Takes one byte; true when frame_ now holds a complete frame.
    bool Step(std::uint8_t b);
    bool TakeLaterFrame();  // a whole frame after a false start; true when frame_ holds it
    void Resync();
    template <class Deliver>
    bool DeliverHeld(Deliver& deliver) {
        const bool go_on = deliver(static_cast<const BSTM&>(frame_));
        frame_.clear();
        return go_on;
    }

    std::size_t minFrame_;
    Mode mode_;
    BSTM frame_;
    std::deque<std::uint8_t> input_;  // bytes still to scan (rescans go in front)
    std::size_t dropped_ = 0;
    std::size_t tooLong_ = 0;
    BSTM lastTooLong_;
    std::size_t lengthZero_ = 0;
    BSTM lastLengthZero_;
};
