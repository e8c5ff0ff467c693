#pragma once
// The USB HID link: as the network link, but frames go out through the main
// window's HID writer (one output report each), and a silent device gets four
// more silent time-outs after the last resend before the link gives up,
// except while the pending request is 0x05.

#include "LLink.h"
#include "LLinkProc.h"

class LUsb : public LLink {
  public:
    LUsb(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer);
    ~LUsb() override;

  protected:
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    void OnSilence() override;

  private:
    LLinkWriter& writer_;
    int extraTimeouts_ = 0;  // worker only
};

class LUsbProc : public LLinkProc<LUsb> {
  public:
    using LLinkProc::LLinkProc;
};
