#pragma once
// The network link: LNet writes each frame through the main window's network
// writer (TCP, plus a UDP copy) on its worker; the main window hands the bytes
// of every TCP read back with OnData. LNetProc adds the send queue, the framer
// and the keep-alive.

#include "LLink.h"
#include "LLinkProc.h"

class LNet : public LLink {
  public:
    LNet(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer);
    ~LNet() override;

  protected:
    void Write(const std::uint8_t* bytes, std::size_t count) override;

  private:
    LLinkWriter& writer_;
};

class LNetProc : public LLinkProc<LNet> {
  public:
    using LLinkProc::LLinkProc;
};
