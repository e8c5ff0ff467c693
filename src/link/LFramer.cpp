#include "LFramer.h"

#include "LCmd.h"

bool LFramer::Step(std::uint8_t b) {
    if (mode_ == Mode::Raw) {
        frame_.push_back(b);
        return frame_.size() >= kRawBlock;
    }
    if (mode_ != Mode::Frames) {
        ++dropped_;
        return false;
    }
    // Outside a frame only 10 02 starts one; a 10 that is not followed by 02
    // stays and waits for the 02.
    if (frame_.empty() && b != 0x10) {
        ++dropped_;
        return false;
    }
    if (frame_.size() == 1 && b != 0x02) {
        ++dropped_;
        return false;
    }
    frame_.push_back(b);
    const std::size_t have = frame_.size();
    if (have < 5) return false;
    const std::size_t need = std::size_t{frame_[kFrameLenAt]} + kFrameOverhead;
    if (need > kMaxFrame) {
        ++tooLong_;
        lastTooLong_ = frame_;
        Resync();
        return false;
    }
    if (have > need) {
        Resync();
        return false;
    }
    // 10 03 sits just before the check byte; without it this is no frame.
    if (have == need - 1 && (frame_[need - 3] != 0x10 || frame_[need - 2] != 0x03)) {
        Resync();
        return false;
    }
    if (have == need) {
        if (have >= minFrame_) return true;
        // A frame of length zero where the link takes no such frame (at
        // least 9 bytes): never handed on, but the damaged answer it stands
        // for is the link's to see (LengthZero).
        ++lengthZero_;
        lastLengthZero_ = frame_;
        dropped_ += frame_.size();
        frame_.clear();
        return false;
    }
    return TakeLaterFrame();
}

bool LFramer::TakeLaterFrame() {
    // A false start (line noise such as 10 02 01 00 20) would hold the real
    // reply that follows until its LEN is filled or the line falls silent.
    // When the bytes held end in a whole, well-formed frame that begins at a
    // later 10 02 (its length, its 10 03 and its check byte all right), that
    // frame is the reply: the false start before it is dropped.
    const std::size_t have = frame_.size();
    if (have < 2 + minFrame_ || frame_[have - 3] != 0x10 || frame_[have - 2] != 0x03) return false;
    for (std::size_t p = 1; p + minFrame_ <= have; ++p) {
        if (frame_[p] != 0x10 || frame_[p + 1] != 0x02 || have - p < 9) continue;
        if (std::size_t{frame_[p + kFrameLenAt]} + kFrameOverhead != have - p) continue;
        std::uint8_t check = 0;
        for (std::size_t i = p; i + 1 < have; ++i) check ^= frame_[i];
        if (check != frame_[have - 1]) continue;
        dropped_ += p;
        frame_.erase(frame_.begin(), frame_.begin() + static_cast<std::ptrdiff_t>(p));
        return true;
    }
    return false;
}

void LFramer::Resync() {
    // Drop the first byte and scan the rest again, ahead of any later input.
    ++dropped_;
    input_.insert(input_.begin(), frame_.begin() + 1, frame_.end());
    frame_.clear();
}
