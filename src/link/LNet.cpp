#include "LNet.h"

LNet::LNet(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer)
    : LLink(owner, target), writer_(writer) {}

LNet::~LNet() {
    Shutdown();
}

void LNet::Write(const std::uint8_t* bytes, std::size_t count) {
    writer_.Write(bytes, count);
}

LNetProc::LNetProc(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer)
    : LNet(owner, target, writer) {
    EnableKeepAlive(true);
}

LNetProc::~LNetProc() {
    Shutdown();
}

bool LNetProc::Open() {
    return LNet::Open();
}

void LNetProc::Close() {
    LNet::Close();
    ClearQueue();
}

void LNetProc::SendBytes(const std::uint8_t* bytes, std::uint32_t count) {
    if (count > 0) QueueSend(BSTM(bytes, bytes + count), false);
}

void LNetProc::SendFrame(const BSTM& frame) {
    QueueSend(frame, false);
}

void LNetProc::SendFrameEx(const BSTM& frame, bool urgent) {
    if (!IsRunning()) return;
    SetFramerMode(LFramer::Mode::Frames);
    QueueSend(frame, urgent);
}

void LNetProc::OnByte(std::uint8_t byte) {
    FrameByte(byte);
}

void LNetProc::SetTimeout(std::uint32_t ms) {
    LNet::SetTimeout(ms);
}
