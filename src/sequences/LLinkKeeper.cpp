#include "LLinkKeeper.h"

#include <algorithm>

#include "LCmd.h"
#include "LComm.h"
#include "LNet.h"
#include "LSequences.h"
#include "LUsb.h"

namespace ostrel {

namespace {

LinkFailure FailureOf(int code) {
    switch (code) {
        case kLinkErrorNoReply:
            return LinkFailure::NoReply;
        case kLinkErrorPortEvents:
        case kLinkErrorWaitFailed:
            return LinkFailure::PortFailed;
        case kLinkErrorOverflow:
            return LinkFailure::Flooded;
        case kLinkErrorPeerClosed:
            return LinkFailure::PeerClosed;
        case kLinkErrorBadReply:
            return LinkFailure::BadReply;
        default:
            return LinkFailure::None;
    }
}

}  // namespace

LLinkKeeper::LLinkKeeper(platform::MessageTarget& target, LLinkMedia& media)
    : target_(target), media_(media) {}

LLinkKeeper::~LLinkKeeper() {
    ReleaseAll();
}

void LLinkKeeper::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    LLinkSend* link = comLink   ? static_cast<LLinkSend*>(comLink)
                      : usbLink ? static_cast<LLinkSend*>(usbLink)
                                : static_cast<LLinkSend*>(netLink);
    if (link == nullptr) return;
    link->SendFrameEx(LCmd::BuildFrame(packet, frameMode), urgent);
}

LLink* LLinkKeeper::ActiveLink() const {
    if (comLink) return comLink;
    if (usbLink) return usbLink;
    return netLink;
}

bool LLinkKeeper::Owns(LLinkId link) const {
    for (const LLink* l : {static_cast<const LLink*>(comLink), static_cast<const LLink*>(usbLink),
                           static_cast<const LLink*>(netLink)})
        if (l != nullptr && l->Id() == link) return true;
    return false;
}

bool LLinkKeeper::SetDeviceId(int id) {
    if (id < 1 || id > 254) return false;
    deviceId = static_cast<std::uint8_t>(id);
    if (LLink* link = ActiveLink()) link->SetDeviceId(deviceId);
    return true;
}

bool LLinkKeeper::LinkSettled() const {
    const LLink* link = ActiveLink();
    return link == nullptr || (!LinkHasPending() && !link->IsBusy());
}

bool LLinkKeeper::HasLink(LinkKind kind) const {
    switch (kind) {
        case LinkKind::Serial:
            return comLink != nullptr;
        case LinkKind::Usb:
            return usbLink != nullptr;
        case LinkKind::Net:
            return netLink != nullptr;
    }
    return false;
}

template <class L>
bool LLinkKeeper::Opened(L*& link, LinkKind kind, bool opened) {
    if (!opened) {
        Release(link, kind);
        return false;
    }
    media_.LinkOpened(kind, *link);
    return true;
}

bool LLinkKeeper::OpenLink(LinkKind kind) {
    ReleaseLink(kind);
    lastKind_ = kind;
    failure_ = LinkFailure::None;
    switch (kind) {
        case LinkKind::Serial: {
            LCommPort* port = media_.SerialPort();
            if (port == nullptr) return false;
            comLink = new LCommProc(*this, target_, *port);
            comLink->SetDeviceId(deviceId);
            return Opened(comLink, kind,
                          comLink->Open(media_.SerialPortNumber(), LComm::kDefaultBaud, 8, 0, 0));
        }
        case LinkKind::Usb:
            return OpenOnWriter(usbLink, kind, media_.UsbWriter());
        case LinkKind::Net:
            return OpenOnWriter(netLink, kind, media_.NetWriter());
    }
    return false;
}

template <class L>
bool LLinkKeeper::OpenOnWriter(L*& link, LinkKind kind, LLinkWriter* writer) {
    if (writer == nullptr) return false;
    link = new L(*this, target_, *writer);
    link->SetDeviceId(deviceId);
    return Opened(link, kind, link->Open());
}

template <class L>
void LLinkKeeper::Release(L*& link, LinkKind kind) {
    if (link == nullptr) return;
    L* old = link;
    link = nullptr;
    media_.LinkReleased(kind);
    if (delivering_ != 0 && delivering_ == old->Id()) {
        retired_.emplace_back(old);
        target_.Post([self = std::weak_ptr<LLinkKeeper*>(self_)] {
            if (const auto keeper = self.lock())
                CloseRetiredLinks((*keeper)->retired_, (*keeper)->delivering_);
        });
        return;
    }
    old->Close();
    delete old;
}

void LLinkKeeper::ReleaseLink(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial:
            Release(comLink, kind);
            break;
        case LinkKind::Usb:
            Release(usbLink, kind);
            break;
        case LinkKind::Net:
            Release(netLink, kind);
            break;
    }
}

void LLinkKeeper::ReleaseAll() {
    ReleaseLink(LinkKind::Serial);
    ReleaseLink(LinkKind::Usb);
    ReleaseLink(LinkKind::Net);
    for (auto& link : retired_) link->Close();
    retired_.clear();
}

void LLinkKeeper::SetLinkTimeout(int ms) {
    if (LLink* link = ActiveLink()) link->SetTimeout(static_cast<std::uint32_t>(std::max(ms, 0)));
}

void LLinkKeeper::SetLinkMaxRetries(int count) {
    if (LLink* link = ActiveLink()) link->SetMaxRetries(count);
}

void LLinkKeeper::SetKeepAliveOff(bool off) {
    if (LLink* link = ActiveLink()) link->SetKeepAliveOff(off);
}

int LLinkKeeper::LinkTimeoutMs() const {
    const LLink* link = ActiveLink();
    return link ? static_cast<int>(link->GetTimeout()) : 0;
}

int LLinkKeeper::LinkMaxRetries() const {
    const LLink* link = ActiveLink();
    return link ? link->GetMaxRetries() : 0;
}

bool LLinkKeeper::LinkHasPending() const {
    const LLink* link = ActiveLink();
    return link != nullptr && (link->QueuedCount() > 0 || link->HasUnwritten());
}

std::string LLinkKeeper::LinkName() const {
    LinkKind kind = lastKind_;
    if (comLink)
        kind = LinkKind::Serial;
    else if (usbLink)
        kind = LinkKind::Usb;
    else if (netLink)
        kind = LinkKind::Net;
    // One processor on USB at a time: the link needs no other name.
    return kind == LinkKind::Usb ? "USB" : media_.LinkName(kind);
}

void LLinkKeeper::OnLinkFrame(LLinkId link, const BSTM& frame, std::uint32_t /*elapsedMs*/) {
    // A frame of a link we have let go of (its delivery raced the release).
    if (deaf_ || sequences == nullptr || !Owns(link)) return;
    const LLinkId outer = delivering_;
    delivering_ = link;
    sequences->OnFrame(frame);
    delivering_ = outer;
}

void LLinkKeeper::OnLinkError(LLinkId link, int code, int /*argument*/) {
    // A late error of a link that has since been replaced or closed.
    if (!Owns(link)) return;
    if (const LinkFailure failure = FailureOf(code); failure != LinkFailure::None)
        failure_ = failure;
    if (sequences != nullptr) sequences->OnLinkError(code);
}

void LLinkKeeper::LogComWrite(const BSTM& bytes) {
    if (comLink != nullptr) media_.LogComWrite(bytes);
}

void LLinkKeeper::LogComRead(const BSTM& bytes) {
    if (comLink != nullptr) media_.LogComRead(bytes);
}

}  // namespace ostrel
