#include "LLinkKeeper.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "LCmd.h"
#include "LComm.h"
#include "LNet.h"
#include "LReplies.h"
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

// A setting for tests, read by the installed programs too: never silent. The
// program says once, on standard error, what it made of it (the number it
// took, never the text as set, which may hold anything).
void TellTimeScale(bool taken, double scale) {
    static std::atomic<bool> told{false};
    if (told.exchange(true)) return;
    if (taken)
        std::fprintf(stderr,
                     "%s: %s is set: the link's reply time-outs are scaled by %g "
                     "(a setting for tests)\n",
                     program_invocation_short_name, LLinkKeeper::kTimeScaleVariable, scale);
    else
        std::fprintf(stderr, "%s: %s is set but is no number above 0 up to %g: ignored\n",
                     program_invocation_short_name, LLinkKeeper::kTimeScaleVariable,
                     LLink::kMaxTimeScale);
    std::fflush(stderr);
}

}  // namespace

LLinkKeeper::LLinkKeeper(platform::MessageTarget& target, LLinkMedia& media)
    : target_(target), media_(&media) {
    if (const char* value = std::getenv(kTimeScaleVariable)) {
        char* end = nullptr;
        const double scale = std::strtod(value, &end);
        const bool taken = end != value && *end == '\0' && LLink::IsTimeScale(scale);
        if (taken) timeScale_ = scale;
        TellTimeScale(taken, scale);
    }
}

LLinkKeeper::~LLinkKeeper() {
    ReleaseAll();
}

void LLinkKeeper::SetMedia(LLinkMedia& media) {
    if (ActiveLink() == nullptr) media_ = &media;
}

void LLinkKeeper::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    LLinkSend* link = nullptr;
    if (const auto kind = ActiveKind()) {
        switch (*kind) {
            case LinkKind::Serial:
                link = comLink_.get();
                break;
            case LinkKind::Usb:
                link = usbLink_.get();
                break;
            case LinkKind::Net:
                link = netLink_.get();
                break;
        }
    }
    // Nothing joins the queue behind the end of a link.
    if (link == nullptr || ending_) return;
    if (packet.code == mcs::EndConnection) endSent_ = true;
    link->SendFrameEx(LCmd::BuildFrame(packet, frameMode), urgent);
}

LLink* LLinkKeeper::ActiveLink() const {
    if (const auto kind = ActiveKind()) return LinkOf(*kind);
    return nullptr;
}

LLink* LLinkKeeper::LinkOf(LinkKind kind) const {
    switch (kind) {
        case LinkKind::Serial:
            return comLink_.get();
        case LinkKind::Usb:
            return usbLink_.get();
        case LinkKind::Net:
            return netLink_.get();
    }
    return nullptr;
}

bool LLinkKeeper::Owns(LLinkId link) const {
    for (const LLink* l :
         {static_cast<const LLink*>(comLink_.get()), static_cast<const LLink*>(usbLink_.get()),
          static_cast<const LLink*>(netLink_.get())})
        if (l != nullptr && l->Id() == link) return true;
    return false;
}

bool LLinkKeeper::SetDeviceId(int id) {
    if (id < 1 || id > 254) return false;
    deviceId_ = static_cast<std::uint8_t>(id);
    if (LLink* link = ActiveLink()) link->SetDeviceId(deviceId_);
    return true;
}

bool LLinkKeeper::LinkSettled() const {
    const LLink* link = ActiveLink();
    return link == nullptr || (!LinkHasPending() && !link->IsBusy());
}

bool LLinkKeeper::HasLink(LinkKind kind) const {
    return LinkOf(kind) != nullptr;
}

template <class L>
bool LLinkKeeper::Opened(std::unique_ptr<L>& link, LinkKind kind, bool opened) {
    if (!opened) {
        Release(link, kind);
        return false;
    }
    media_->LinkOpened(kind, *link);
    return true;
}

bool LLinkKeeper::OpenLink(LinkKind kind) {
    ReleaseLink(kind);
    lastKind_ = kind;
    failure_ = LinkFailure::None;
    answered_ = endSent_ = ending_ = endOver_ = false;
    switch (kind) {
        case LinkKind::Serial: {
            LCommPort* port = media_->SerialPort();
            if (port == nullptr) return false;
            comLink_ = std::make_unique<LCommProc>(*this, target_, *port);
            comLink_->SetDeviceId(deviceId_);
            comLink_->SetTimeScale(timeScale_);
            return Opened(comLink_, kind,
                          comLink_->Open(media_->SerialPortNumber(), LComm::kDefaultBaud, 8, 0, 0));
        }
        case LinkKind::Usb:
            return OpenOnWriter(usbLink_, kind, media_->UsbWriter());
        case LinkKind::Net:
            return OpenOnWriter(netLink_, kind, media_->NetWriter());
    }
    return false;
}

template <class L>
bool LLinkKeeper::OpenOnWriter(std::unique_ptr<L>& link, LinkKind kind, LLinkWriter* writer) {
    if (writer == nullptr) return false;
    link = std::make_unique<L>(*this, target_, *writer);
    link->SetDeviceId(deviceId_);
    link->SetTimeScale(timeScale_);
    return Opened(link, kind, link->Open());
}

template <class L>
void LLinkKeeper::Release(std::unique_ptr<L>& link, LinkKind kind) {
    if (link == nullptr) return;
    std::unique_ptr<L> old = std::move(link);
    media_->LinkReleased(kind);
    if (delivering_ != 0 && delivering_ == old->Id()) {
        retired_.push_back(std::move(old));
        target_.Post([self = std::weak_ptr<LLinkKeeper*>(self_)] {
            if (const auto keeper = self.lock())
                CloseRetiredLinks((*keeper)->retired_, (*keeper)->delivering_);
        });
        return;
    }
    old->Close();
}

void LLinkKeeper::ReleaseLink(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial:
            Release(comLink_, kind);
            break;
        case LinkKind::Usb:
            Release(usbLink_, kind);
            break;
        case LinkKind::Net:
            Release(netLink_, kind);
            break;
    }
}

void LLinkKeeper::ReleaseAll() {
    for (LinkKind kind : kLinkOrder) ReleaseLink(kind);
    for (auto& link : retired_) link->Close();
    retired_.clear();
}

bool LLinkKeeper::EndSettled() const {
    if (endOver_ || ActiveLink() == nullptr) return true;
    // A device that never answered is owed no answer: what is queued is written.
    return answered_ ? LinkSettled() : !LinkHasPending();
}

void LLinkKeeper::EndLink(WaitingFrames waiting, const LoopPump& pump) {
    using Clock = std::chrono::steady_clock;
    // How often the wait looks again at a link whose settling raises no event
    // of its own (the last write of a device that never answered).
    constexpr auto kLookAgain = std::chrono::milliseconds(5);
    if (LLink* link = ActiveLink(); link != nullptr && !ending_) {
        // An end command already on its way is not taken back, nor what waits before it.
        if (waiting == WaitingFrames::Drop && !endSent_) link->DropWaiting();
        link->SetKeepAliveOff(true);
        // The request in flight keeps its tries (a lost answer of the last
        // request costs its resend, not the end command); the end command is
        // written once, and its silence ends the wait (kLinkErrorEndUnanswered).
        if (answered_ && !endSent_ && sequences != nullptr) sequences->SendEndCommand();
        ending_ = true;
        const auto limit = Clock::now() + kEndLimit;
        for (auto now = Clock::now(); !EndSettled() && now < limit; now = Clock::now())
            pump([this] { return EndSettled(); }, std::min(limit, now + kLookAgain));
    }
    ending_ = true;
    const bool net = netLink_ != nullptr;
    ReleaseAll();
    if (net) media_->CloseNetConnection();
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

std::uint64_t LLinkKeeper::AnswersHeard() const {
    const LLink* link = ActiveLink();
    return link ? link->AnswersHeard() : 0;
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

void LLinkKeeper::DropWaitingFrames() {
    if (LLink* link = ActiveLink()) link->DropWaiting();
}

std::string LLinkKeeper::LinkName() const {
    const LinkKind kind = ActiveKind().value_or(lastKind_);
    // One processor on USB at a time: the link needs no other name.
    return kind == LinkKind::Usb ? "USB" : media_->LinkName(kind);
}

void LLinkKeeper::OnLinkFrame(LLinkId link, const LLinkAnswer& answer) {
    // A frame of a link we have let go of (its delivery raced the release).
    if (!Owns(link)) return;
    if (ending_) {
        // Nothing waits behind the request in flight, and no request joins
        // any more: this frame answers the last one, the end command.
        if (!LinkHasPending()) endOver_ = true;
        // A refusal is said even now (the end command's, or the last work's).
        if (mcs::IsRefusal(answer.reply) && sequences != nullptr)
            sequences->OnRefusedAtEnd(answer.request.code);
        return;
    }
    if (answerTaker && answerTaker(answer)) {
        if (answer.reply.deviceId == deviceId_) answered_ = true;
        return;
    }
    if (sequences == nullptr) return;
    const LLinkId outer = delivering_;
    delivering_ = link;
    sequences->OnFrame(answer.reply, answer.request);
    delivering_ = outer;
    // Over USB the sequences have taken the device's ID by now.
    if (answer.reply.deviceId == deviceId_) answered_ = true;
}

void LLinkKeeper::OnLinkFrameDropped(LLinkId link, const BSTM& frame) {
    if (!Owns(link)) return;
    ++framesDropped_;
    media_->LogDroppedFrame(frame);
}

void LLinkKeeper::OnLinkError(LLinkId link, int code, int /*argument*/) {
    // A late error of a link that has since been replaced or closed.
    if (!Owns(link)) return;
    // The end command's answer did not come: whoever sent it ends the link.
    if (code == kLinkErrorEndUnanswered) {
        if (ending_) endOver_ = true;
        return;
    }
    if (const LinkFailure failure = FailureOf(code); failure != LinkFailure::None)
        failure_ = failure;
    if (ending_) {
        // An ending link that reports has nothing more to give, but for a
        // report on a request (no reply, replies that do not fit) that came
        // while the end command still waited to be written: that one is on a
        // request before it (the silence after the unit status, while the
        // unlock prompt was up), and the end command still goes out. Its own
        // answer or silence ends the wait.
        const bool onARequest = code == kLinkErrorNoReply || code == kLinkErrorBadReply;
        const LLink* link = ActiveLink();
        if (!onARequest || link == nullptr || !link->HasUnwritten()) endOver_ = true;
        return;
    }
    if (sequences != nullptr) sequences->OnLinkError(code);
}

void LLinkKeeper::OnLinkNote(LLinkId link, const std::string& text) {
    if (Owns(link)) media_->LogLinkNote(text);
}

void LLinkKeeper::LogComWrite(const BSTM& bytes) {
    if (comLink_ != nullptr) media_->LogComWrite(bytes);
}

void LLinkKeeper::LogComRead(const BSTM& bytes) {
    if (comLink_ != nullptr) media_->LogComRead(bytes);
}

}  // namespace ostrel
