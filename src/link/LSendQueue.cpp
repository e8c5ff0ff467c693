#include "LSendQueue.h"

#include <algorithm>

#include "LCmd.h"

namespace {

// Number of leading payload bytes that name what a command sets. Codes absent
// from the table set one value of the whole device (delay unit 0x15, test
// signal 0x39) or carry no payload (level poll 0x40, status 0x12): the code
// alone is their target. Requests whose arguments select what is read or
// written (chunks, blocks, names, memory) count their whole payload, so that
// two different requests never replace each other.
int TargetBytes(std::uint8_t code) {
    switch (code) {
        // 0x30 comp, 0x31 low-pass, 0x32 high-pass, 0x34 gain, 0x35 mute,
        // 0x36 polarity, 0x38 delay, 0x3A matrix row, 0x3B link mask,
        // 0x3C EQ bypass, 0x3D name, 0x3E gate, 0x3F limiter, 0x4B FIR
        // settings, 0x4C output mode, 0x4F input FIR bypass, 0x5B FIR name,
        // 0x5D source sum: the channel.
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0x38:
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F:
        case 0x4B:
        case 0x4C:
        case 0x4F:
        case 0x5B:
        case 0x5D:
            return 1;
        // 0x33 PEQ: channel, band. 0x41 mix gain: output, input. 0x5E
        // interface: group, pair. 0x4E coefficients: channel, chunk.
        case 0x33:
        case 0x41:
        case 0x5E:
        case 0x4E:
            return 2;
        // 0x5A preset coefficients: preset, channel, chunk.
        case 0x5A:
            return 3;
        case 0x15:
        case 0x39:
        case 0x40:
        case 0x12:
            return 0;
        default:
            return -1;  // the whole payload
    }
}

}  // namespace

BSTM LSendQueue::TargetKey(const BSTM& frame) {
    // 10 02 00 id LEN code payload 10 03 check
    if (frame.size() < 6) return frame;
    const std::size_t payloadEnd = frame.size() >= 9 ? frame.size() - 3 : frame.size();
    const std::size_t payload = payloadEnd > 6 ? payloadEnd - 6 : 0;
    const int n = TargetBytes(frame[kFrameCodeAt]);
    const std::size_t take = n < 0 ? payload : std::min<std::size_t>(payload, std::size_t(n));
    BSTM key;
    key.reserve(2 + take);
    key.push_back(frame[kFrameCodeAt]);
    key.push_back(static_cast<std::uint8_t>(take));
    key.insert(key.end(), frame.begin() + 6, frame.begin() + 6 + static_cast<std::ptrdiff_t>(take));
    return key;
}

bool LSendQueue::Submit(const BSTM& frame, bool urgent) {
    BSTM key = TargetKey(frame);
    if (!busy_) {
        busy_ = true;
        lastKey_ = std::move(key);
        return true;
    }
    if (!urgent && designated_ && key == lastKey_) {
        // Same target as the frame handed in just before, and that frame is
        // the waiting designated one: the newer value supersedes it in place.
        auto it = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Entry& e) { return e.serial == *designated_; });
        if (it != queue_.end() && TargetKey(it->frame) == key) {
            it->frame = frame;
            return false;
        }
    }
    queue_.push_back({frame, nextSerial_});
    if (!urgent) designated_ = nextSerial_;
    ++nextSerial_;
    lastKey_ = std::move(key);
    return false;
}

std::optional<BSTM> LSendQueue::Next() {
    if (queue_.empty()) {
        busy_ = false;
        return std::nullopt;
    }
    Entry e = std::move(queue_.front());
    queue_.pop_front();
    if (designated_ && *designated_ == e.serial) designated_.reset();
    return std::move(e.frame);
}

void LSendQueue::Clear() {
    queue_.clear();
    designated_.reset();
}
