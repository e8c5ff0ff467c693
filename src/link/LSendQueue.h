#pragma once
// The send queue of a link: one request in flight, later frames wait, and a
// waiting edit is replaced by a newer edit of the same parameter. Plain state:
// the link calls it under its own small lock, so the busy flag, the queue and
// the choice of the next frame change together in one step.
//
// Replacement: a non-urgent frame replaces the frame most recently queued by a
// non-urgent send, while that frame still waits, when both carry the same
// command and the same target (the channel; channel and band of a PEQ band;
// output and input of a mix gain ...) and nothing else was handed in between.
// Comparing the command alone would let an edit of channel 5 wipe out a
// waiting edit of channel 4 of the same kind, which the device then never gets.

#include <cstdint>
#include <deque>
#include <optional>

#include "LBstm.h"

class LSendQueue {
  public:
    // A new frame. True when the link was idle: the frame is the request in
    // flight now and the caller hands it to the worker. False when it was
    // queued (appended or written over a waiting frame).
    bool Submit(const BSTM& frame, bool urgent);

    // After a reply was delivered: the next frame to hand over, or none (the
    // link is idle again).
    std::optional<BSTM> Next();

    bool Busy() const { return busy_; }
    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    const BSTM& At(std::size_t i) const { return queue_[i].frame; }
    // Empties the queue (the link is closing); the busy flag stays.
    void Clear();

    // What a frame sets: its command code and the bytes naming its target.
    static BSTM TargetKey(const BSTM& frame);

  private:
    struct Entry {
        BSTM frame;
        std::uint64_t serial;
    };
    std::deque<Entry> queue_;
    bool busy_ = false;
    std::uint64_t nextSerial_ = 0;
    std::optional<std::uint64_t> designated_;  // the last frame queued by a non-urgent send
    BSTM lastKey_;                             // key of the frame most recently handed in
};
