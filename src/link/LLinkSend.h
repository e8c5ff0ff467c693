#pragma once
// The queued send that every link's protocol class offers (LNetProc, LUsbProc,
// LCommProc): the main window's send routine hands it one framed packet.

#include "LBstm.h"

class LLinkSend {
  public:
    virtual ~LLinkSend() = default;
    // Copies the frame into the link's queue. A non-urgent frame may replace a
    // waiting frame of the same kind; an urgent one is always appended.
    virtual void SendFrameEx(const BSTM& frame, bool urgent) = 0;
};
