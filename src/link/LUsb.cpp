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
        extraTimeouts_ = 0;
        retryCount_ = 0;
        ReportNoReply();
    }
}

LUsbProc::LUsbProc(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer)
    : LUsb(owner, target, writer) {
    EnableKeepAlive(true);
}

LUsbProc::~LUsbProc() {
    Shutdown();
}

bool LUsbProc::Open() {
    return LUsb::Open();
}

void LUsbProc::Close() {
    LUsb::Close();
    ClearQueue();
}

void LUsbProc::SendBytes(const std::uint8_t* bytes, std::uint32_t count) {
    if (count > 0) QueueSend(BSTM(bytes, bytes + count), false);
}

void LUsbProc::SendFrame(const BSTM& frame) {
    QueueSend(frame, false);
}

void LUsbProc::SendFrameEx(const BSTM& frame, bool urgent) {
    if (!IsRunning()) return;
    SetFramerMode(LFramer::Mode::Frames);
    QueueSend(frame, urgent);
}

void LUsbProc::OnByte(std::uint8_t byte) {
    FrameByte(byte);
}

void LUsbProc::SetTimeout(std::uint32_t ms) {
    LUsb::SetTimeout(ms);
}
