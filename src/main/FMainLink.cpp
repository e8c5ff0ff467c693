// The central send routine: the only place where command packets leave the program.
#include "FMain.h"
#include "LCmd.h"

void TfmMain::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    // At most one link exists in normal operation; the first one found gets
    // the frame, and it copies the bytes into its own queue.
    LLinkSend* link = comLink ? comLink : usbLink ? usbLink : netLink;
    if (link == nullptr) return;
    link->SendFrameEx(LCmd::BuildFrame(packet, frameMode), urgent);
}
