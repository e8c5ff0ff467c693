#pragma once
// The network link: LNet writes each frame through the main window's network
// writer (TCP, plus a UDP copy) on its worker; the main window hands the bytes
// of every TCP read back with OnData. LNetProc adds the send queue, the framer
// and the keep-alive.

#include "LLink.h"
#include "LLinkSend.h"

class LNet : public LLink {
  public:
    LNet(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer);
    ~LNet() override;

  protected:
    void Write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    LLinkWriter& writer_;
};

class LNetProc : public LNet, public LLinkSend {
  public:
    LNetProc(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer);
    ~LNetProc() override;

    bool Open() override;
    void Close() override;
    void SendBytes(const std::uint8_t* bytes, std::uint32_t count) override;
    void SendFrame(const BSTM& frame) override;
    // The main window's send: selects frame mode, then the queue rules.
    void SendFrameEx(const BSTM& frame, bool urgent) override;
    void OnByte(std::uint8_t byte) override;
    void SetTimeout(std::uint32_t ms) override;
};
