#include "LFramer.h"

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
    const std::size_t need = std::size_t{frame_[4]} + 8;  // LEN counts code and payload
    if (need > kMaxFrame || have > need) {
        Resync();
        return false;
    }
    // 10 03 sits just before the check byte; without it this is no frame.
    if (have == need - 1 && (frame_[need - 3] != 0x10 || frame_[need - 2] != 0x03)) {
        Resync();
        return false;
    }
    return have == need && have >= minFrame_;
}

void LFramer::Resync() {
    // Drop the first byte and scan the rest again, ahead of any later input.
    ++dropped_;
    input_.insert(input_.begin(), frame_.begin() + 1, frame_.end());
    frame_.clear();
}
