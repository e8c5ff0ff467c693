/*
 * Applies the TCP reading rules for every program: Written keeps a copy of the last frame sent,
 * and Read sends each read either to the link or back as that frame to resend. The mutex guards
 * only that copy.
 */
#include "LNetStream.h"

#include <algorithm>

#include "LLink.h"

namespace ostrel {

void LNetStream::Written(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard lock(mutex_);
    // A frame longer than 70 bytes is kept only up to 70.
    lastLength_ = std::min(count, last_.size());
    std::copy_n(bytes, lastLength_, last_.begin());
}

BSTM LNetStream::Read(LLink* link, const std::uint8_t* bytes, std::size_t count) {
    // The previous read's flag is taken before being set for this read: after a 4096-byte read,
    // even a 3-byte one goes to the link.
    const bool rest = restOfBurst_;
    restOfBurst_ = count >= kReadMax;
    if (link != nullptr && (count > netd::kShortReadLimit || rest)) {
        link->OnData(bytes, static_cast<std::uint32_t>(count));
        return {};
    }
    if (rest) return {};
    return LastFrame();
}

BSTM LNetStream::LastFrame() const {
    std::lock_guard lock(mutex_);
    return BSTM(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(lastLength_));
}

}  // namespace ostrel
