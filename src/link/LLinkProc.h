#pragma once
// The protocol class of every transport, written once: LNetProc, LUsbProc and
// LCommProc are this class on LNet, LUsb and LComm. It turns the transport's
// pipe into the request and answer channel of LLink: the queued send (frame
// mode, then the queue rules), the framer fed with every received byte, the
// keep-alive, and the queue emptied on Close. What differs between the
// transports stays in them: how they write and read, the serial link's
// traffic lines and baud check, how long a silent USB device is given.

#include <utility>

#include "LLink.h"
#include "LLinkSend.h"

template <class Transport>
class LLinkProc : public Transport, public LLinkSend {
  public:
    template <class... Args>
    explicit LLinkProc(Args&&... args) : Transport(std::forward<Args>(args)...) {
        this->EnableKeepAlive(true);
    }
    ~LLinkProc() override { this->Shutdown(); }

    void Close() override {
        Transport::Close();
        this->ClearQueue();
    }
    // The same queue rules as SendFrameEx, without the urgent case.
    void SendBytes(const std::uint8_t* bytes, std::uint32_t count) override {
        if (count > 0) this->QueueSend(BSTM(bytes, bytes + count), false);
    }
    void SendFrame(const BSTM& frame) override { this->QueueSend(frame, false); }
    // The program's send: ignored unless the link runs; selects frame mode,
    // then the queue rules.
    void SendFrameEx(const BSTM& frame, bool urgent) override {
        if (!this->IsRunning()) return;
        this->SetFramerMode(LFramer::Mode::Frames);
        this->QueueSend(frame, urgent);
    }
    void OnByte(std::uint8_t byte) override { this->FrameByte(byte); }
};
