// The central send routine and the main window's side of the links: owning
// them, their settings, and what they report.
#include <QLabel>
#include <QTimer>

#include "FMain.h"
#include "LCmd.h"
#include "LComm.h"
#include "LNet.h"
#include "LUsb.h"

void TfmMain::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    // At most one link exists in normal operation; the first one found gets
    // the frame, and it copies the bytes into its own queue.
    LLinkSend* link = comLink   ? static_cast<LLinkSend*>(comLink)
                      : usbLink ? static_cast<LLinkSend*>(usbLink)
                                : static_cast<LLinkSend*>(netLink);
    if (link == nullptr) return;
    link->SendFrameEx(LCmd::BuildFrame(packet, frameMode), urgent);
}

LLink* TfmMain::ActiveLink() const {
    if (comLink) return comLink;
    if (usbLink) return usbLink;
    return netLink;
}

void TfmMain::SetLinkTimeout(int ms) {
    if (LLink* link = ActiveLink()) link->SetTimeout(static_cast<std::uint32_t>(ms < 0 ? 0 : ms));
}

void TfmMain::SetLinkMaxRetries(int count) {
    if (LLink* link = ActiveLink()) link->SetMaxRetries(count);
}

void TfmMain::SetKeepAliveOff(bool off) {
    if (LLink* link = ActiveLink()) link->SetKeepAliveOff(off);
}

void TfmMain::SetDeviceId(int id) {
    if (id < 1 || id > 254) return;
    deviceId = static_cast<std::uint8_t>(id);
    if (auto* label = findChild<QLabel*>("lbShowIdNumber"))
        label->setText(QStringLiteral("ID : %1").arg(id));
    if (LLink* link = ActiveLink()) link->SetDeviceId(deviceId);
}

namespace {

// Closes and deletes a link, or, inside its own delivery (where a close would
// wait for the very call that is running), hands it over to be closed later.
template <class L>
void Release(TfmMain& main, L*& link) {
    if (link == nullptr) return;
    L* old = link;
    link = nullptr;
    if (main.deliveringLink != 0 && main.deliveringLink == old->Id()) {
        main.retiredLinks.emplace_back(old);
        QTimer::singleShot(0, &main,
                           [&main] { CloseRetiredLinks(main.retiredLinks, main.deliveringLink); });
        return;
    }
    old->Close();
    delete old;
}

}  // namespace

void TfmMain::ReleaseLink(LCommProc*& link) {
    Release(*this, link);
}
void TfmMain::ReleaseLink(LUsbProc*& link) {
    Release(*this, link);
}
void TfmMain::ReleaseLink(LNetProc*& link) {
    Release(*this, link);
}

void TfmMain::ReleaseAllLinks() {
    ReleaseLink(comLink);
    ReleaseLink(usbLink);
    ReleaseLink(netLink);
    // Runs outside every delivery (the destructor, or a test's clean-up).
    for (auto& link : retiredLinks) link->Close();
    retiredLinks.clear();
}

bool TfmMain::OwnsLink(LLinkId link) const {
    for (const LLink* l : {static_cast<const LLink*>(comLink), static_cast<const LLink*>(usbLink),
                           static_cast<const LLink*>(netLink)})
        if (l != nullptr && l->Id() == link) return true;
    return false;
}
