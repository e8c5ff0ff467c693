/*
 * Hands each frame to the shared HID writer and, on each silent time-out, chooses between a
 * resend, a quiet wait that writes nothing, and the no-reply report.
 */
#include "LUsb.h"

LUsb::LUsb(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer)
    : LLink(owner, target), writer_(writer) {}

LUsb::~LUsb() {
    Shutdown();
}

void LUsb::Write(const std::uint8_t* bytes, std::size_t count) {
    writer_.Write(bytes, count);
}

void LUsb::OnSilence() {
    if (retryCount_ < GetMaxRetries()) {
        extraTimeouts_ = 0;
        ResendPending();
        ++retryCount_;
    } else if (extraTimeouts_ <= 3 && PendingByte(5) != 0x05) {
        ++extraTimeouts_;  // the device may still be busy: wait, write nothing
    } else {
        // Both counters start over here, so the next request gets its full set of resends and
        // extra waits.
        extraTimeouts_ = 0;
        retryCount_ = 0;
        ReportNoReply();
    }
}
