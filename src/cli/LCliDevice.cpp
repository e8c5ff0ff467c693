#include "LCliDevice.h"

#include <algorithm>

#include "LCliMedia.h"
#include "LCmd.h"
#include "LComm.h"
#include "LLanguage.h"
#include "LNameCodec.h"
#include "LNet.h"
#include "LSerialCommPort.h"
#include "LUsb.h"

namespace ostrel::cli {

namespace {

// The unlock dialog looks for the device's answer every 100 ms and gives up
// on the 31st look; it goes on 100 ms after an accepted password.
constexpr auto kUnlockWait = std::chrono::milliseconds(3100);
constexpr auto kUnlockResume = std::chrono::milliseconds(100);

std::string English(std::string_view key) {
    return std::string(LookupLangString(EnglishTable(), key));
}

// The connect window as the sequences see it: one attempt on the one link
// the command line was given.
class ConnectAttempt : public LConnectWindow {
  public:
    explicit ConnectAttempt(LCliDevice& d) : d_(d) {}
    void ContinueScan(std::uint8_t mode) override {
        if (mode == 1) {
            d_.found = true;
            return;
        }
        if (!d_.found) NoDevice();
    }
    void LinkBroken() override {
        // Also told after every end the sequences close themselves (an end
        // the command asked for, a download's restart, a refusal).
        if (ending || d_.outcome != LCliDevice::Outcome::Running || d_.downloadComplete) return;
        if (!d_.found) {
            NoDevice();
            return;
        }
        d_.outcome = LCliDevice::Outcome::LinkLost;
        d_.failure = English("SID_LINK_BROKEN") + ": the connection to the processor was lost";
    }
    bool IsDeviceFound() const override { return d_.found; }
    // The scan shows while the attempt runs: a reply of another device ends it.
    bool IsVisible() const override {
        return !d_.found && d_.outcome == LCliDevice::Outcome::Running;
    }
    void Hide() override {}
    void ResetProgress() override {}
    void StartScan() override {}
    void ShowModal() override {}
    bool ending = false;  // the command ends the connection itself

  private:
    void NoDevice() { d_.Fail(LCliDevice::Outcome::NoDevice, d_.NoAnswerReason()); }
    LCliDevice& d_;
};

class ProgressStandIn : public LProgressWindow {
  public:
    explicit ProgressStandIn(LCliDevice& d) : d_(d) {}
    void SetText(std::string_view key) override {
        key_ = std::string(key);
        Tell();
    }
    void SetMaximum(int maximum) override {
        maximum_ = maximum;
        Tell();
    }
    void SetPosition(int position) override {
        if (position < 0 || position > maximum_) return;
        position_ = position;
        Tell();
    }
    int Position() const override { return position_; }
    int Maximum() const override { return maximum_; }
    void ShowModal() override { Tell(); }
    void ShowModeless() override { Tell(); }
    void Close() override {}

  private:
    void Tell() {
        if (d_.progress) d_.progress(position_, maximum_, key_);
    }
    LCliDevice& d_;
    std::string key_;
    int position_ = 0, maximum_ = 100;
};

// The unlock dialog: the password from the command's source, the device's
// answer awaited as the dialog awaits it.
class LockStandIn : public LLockDialogs {
  public:
    LockStandIn(LCliDevice& d, LCliLoop& loop) : d_(d), loop_(loop) {
        timeout_ = loop_.AddTimer([this] {
            if (!waiting_) return;
            waiting_ = false;
            Refuse(LCliDevice::Outcome::NoDevice, "Check Time Out!");
        });
        resume_ = loop_.AddTimer([this] { d_.Sequences().ResumeAfterUnlock(); });
    }
    void SetLockState(std::uint8_t) override {}
    void SetPanelLockFlags(std::span<const std::uint8_t, 3> flags) override {
        std::copy(flags.begin(), flags.end(), d_.panelLockFlags.begin());
    }
    void ShowUnlock() override {
        std::optional<std::string> text = d_.password ? d_.password() : std::nullopt;
        if (!text) {
            Refuse(LCliDevice::Outcome::Refused,
                   "the processor is locked: give its password with --password-file FILE or "
                   "in OSTREL_PASSWORD");
            return;
        }
        const std::string missing = FirstMissingCharacter(*text);
        if (!missing.empty()) {
            Wipe(*text);
            Refuse(LCliDevice::Outcome::Refused,
                   "the password holds a character the processor cannot keep: \"" + missing +
                       "\" (code page " + std::to_string(static_cast<int>(GetNameCodePage())) +
                       ")");
            return;
        }
        std::string coded = EncodeName(*text, 4);
        Wipe(*text);
        std::array<std::uint8_t, 4> bytes{};
        for (std::size_t i = 0; i < bytes.size() && i < coded.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(coded[i]);
        Wipe(coded);
        d_.Sequences().SubmitUnlockPassword(bytes);
        bytes.fill(0);
        waiting_ = true;
        loop_.StartTimer(timeout_, kUnlockWait, false);
    }
    void SetUnlockAnswer(std::uint8_t answer) override {
        if (!waiting_) return;
        waiting_ = false;
        loop_.StopTimer(timeout_);
        if (answer == 0) {
            d_.messages.push_back({"", "Password Error!!", ""});
            Refuse(LCliDevice::Outcome::Refused, "Password Error!!");
            return;
        }
        // 1: the administrator's password, full access; 2: the user's, the
        // panel lock stays in force.
        if (answer == 1) d_.Sequences().lockMask = 0;
        loop_.StartTimer(resume_, kUnlockResume, false);
    }
    std::uint8_t GetPanelLockFlags(int i) const override {
        return i >= 0 && i < 3 ? d_.panelLockFlags[std::size_t(i)] : 0;
    }

  private:
    static void Wipe(std::string& s) {
        volatile char* p = s.data();
        for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
        s.clear();
    }
    void Refuse(LCliDevice::Outcome outcome, std::string why) {
        d_.Fail(outcome, std::move(why));
        // As the dialog's Cancel: the end command, then the link closes.
        d_.Sequences().CancelUnlock();
    }
    LCliDevice& d_;
    LCliLoop& loop_;
    LCliLoop::TimerId timeout_ = 0, resume_ = 0;
    bool waiting_ = false;
};

// The file dialogs: the path the command was given.
class PathDialogs : public LFileDialogs {
  public:
    explicit PathDialogs(LCliDevice& d) : d_(d) {}
    std::optional<std::string> ChooseSaveFile(PcFileKind) override { return d_.filePath; }
    std::optional<std::string> ChooseOpenFile(PcFileKind) override { return d_.filePath; }
    // The user named the file on the command line.
    bool ConfirmOverwrite(const std::string&) override { return true; }

  private:
    LCliDevice& d_;
};

// The recall list: F00, then U01..U30, as the device names them.
class NameList : public LPresetNameList {
  public:
    explicit NameList(LCliDevice& d) : d_(d) {}
    void SetPresetName(int row, const std::string& text) override {
        if (row >= 0 && row < static_cast<int>(d_.presetNames.size()))
            d_.presetNames[std::size_t(row)] = text;
    }

  private:
    LCliDevice& d_;
};

}  // namespace

struct LCliDevice::Parts {
    Parts(LCliDevice& d, LCliLoop& loop)
        : connect(d), progress(d), lock(d, loop), files(d), names(d), net(loop) {}
    ConnectAttempt connect;
    ProgressStandIn progress;
    LockStandIn lock;
    PathDialogs files;
    NameList names;
    NetMedium net;
    std::unique_ptr<LSerialCommPort> serial;
    std::unique_ptr<UsbMedium> usb;
};

LCliDevice::LCliDevice(LCliLoop& loop, platform::HidBackend* hidBackend)
    : loop_(loop), hidBackend_(hidBackend), parts_(std::make_unique<Parts>(*this, loop)) {
    for (int i = 0; i < kSeqTimerCount; ++i) {
        const auto timer = static_cast<SeqTimer>(i);
        timers_[std::size_t(i)] = loop_.AddTimer([this, timer] { sequences_.OnTimer(timer); });
    }
    sequences_.events = this;
    presetNames[0] = "Default Preset";  // F00 never changes
}

LCliDevice::~LCliDevice() {
    CloseLink();
}

std::optional<std::string> LCliDevice::PrepareMedium(const LinkTarget& target,
                                                     std::chrono::milliseconds timeout) {
    target_ = target;
    switch (target.kind) {
        case LinkKind::Net:
            return parts_->net.Connect(target.host, target.port, timeout);
        case LinkKind::Serial:
            if (auto problem = CheckSerialDevice(target.device)) return problem;
            parts_->serial = std::make_unique<LSerialCommPort>(target.device);
            return std::nullopt;
        case LinkKind::Usb:
            if (hidBackend_ == nullptr) return std::string("USB is not available in this build");
            parts_->usb = std::make_unique<UsbMedium>(loop_, *hidBackend_);
            parts_->usb->onGone = [this] { sequences_.UsbDeviceGone(); };
            return parts_->usb->Find(target.device);
    }
    return std::string("no link");
}

void LCliDevice::StartConnect() {
    sequences_.Connect(target_.kind);
}

void LCliDevice::OnOffline() {
    offline = true;
    if (parts_->connect.ending || outcome != Outcome::Running || downloadComplete) return;
    outcome = Outcome::LinkLost;
    failure = English("SID_LINK_BROKEN") + ": the connection to the processor was lost";
}

void LCliDevice::Fail(Outcome o, std::string why) {
    if (outcome != Outcome::Running) return;
    outcome = o;
    failure = std::move(why);
}

std::string LCliDevice::NoAnswerReason() const {
    return "no processor answered as device ID " + std::to_string(deviceId) + " on " + LinkName();
}

// ---- the end ----

void LCliDevice::EndAsExit(std::chrono::milliseconds limit) {
    parts_->connect.ending = true;
    if (ActiveLink() == nullptr) return;
    // As the exit confirmation's OK, then the close that waits for the queue;
    // but the end command goes right after the request in flight, not behind
    // the hundreds of blocks a transfer may have queued, and it is the last
    // one: the sequences, which would answer the acknowledgement in flight
    // with the next block, hear no reply and no timer from here on.
    link_->DropWaiting();
    SendCmd(CM_MCS_CMD(deviceId, mcs::EndConnection), true);
    SetKeepAliveOff(true);
    silenced_ = true;
    for (const LCliLoop::TimerId timer : timers_) loop_.StopTimer(timer);
    // The loop runs on after the interruption: the reply in flight reaches
    // the link through it, and only then does the end command go out.
    loop_.RunUntil([this] { return LinkSettled(); }, LCliLoop::Clock::now() + limit, false);
    CloseLink();
}

void LCliDevice::CloseLink() {
    parts_->connect.ending = true;
    if (parts_->usb) parts_->usb->Attach(nullptr);
    parts_->net.Attach(nullptr);
    if (link_) {
        link_->Close();
        link_.reset();
        send_ = nullptr;
    }
    for (auto& l : retired_) l->Close();
    retired_.clear();
    parts_->net.Close();
}

// ---- LMainServices ----

void LCliDevice::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    if (send_ == nullptr || silenced_) return;
    if (packet.code != mcs::KeepAlive && packet.code != mcs::ReadLevels) ++stepsSent;
    if (packet.code == mcs::EndConnection) endSent = true;
    send_->SendFrameEx(LCmd::BuildFrame(packet, frameMode), urgent);
}

LPresetNameList* LCliDevice::RecallPresetList() {
    return &parts_->names;
}

// ---- the link ----

LLink* LCliDevice::ActiveLink() const {
    return link_.get();
}

bool LCliDevice::HasLink(LinkKind kind) const {
    return link_ != nullptr && target_.kind == kind;
}

bool LCliDevice::OpenLink(LinkKind kind) {
    ReleaseLink(kind);
    if (kind != target_.kind) return false;
    switch (kind) {
        case LinkKind::Serial: {
            if (!parts_->serial) return false;
            auto link = std::make_unique<LCommProc>(*this, loop_, *parts_->serial);
            link->SetDeviceId(deviceId);
            if (!link->Open(1, LComm::kDefaultBaud, 8, 0, 0)) return false;
            send_ = link.get();
            link_ = std::move(link);
            return true;
        }
        case LinkKind::Usb: {
            if (!parts_->usb) return false;
            auto link = std::make_unique<LUsbProc>(*this, loop_, parts_->usb->Writer());
            link->SetDeviceId(deviceId);
            if (!link->Open()) return false;
            parts_->usb->Attach(link.get());
            send_ = link.get();
            link_ = std::move(link);
            return true;
        }
        case LinkKind::Net: {
            auto link = std::make_unique<LNetProc>(*this, loop_, parts_->net);
            link->SetDeviceId(deviceId);
            if (!link->Open()) return false;
            parts_->net.Attach(link.get());
            send_ = link.get();
            link_ = std::move(link);
            return true;
        }
    }
    return false;
}

void LCliDevice::ReleaseLink(LinkKind kind) {
    if (!HasLink(kind)) return;
    if (parts_->usb) parts_->usb->Attach(nullptr);
    parts_->net.Attach(nullptr);
    send_ = nullptr;
    std::unique_ptr<LLink> old = std::move(link_);
    if (deliveringLink_ != 0 && deliveringLink_ == old->Id()) {
        // Inside its own delivery a close would wait for the very call that
        // runs: it closes once the delivery has returned.
        retired_.push_back(std::move(old));
        loop_.Post([this] { CloseRetiredLinks(retired_, deliveringLink_); });
        return;
    }
    old->Close();
}

void LCliDevice::SetLinkTimeout(int ms) {
    if (link_) link_->SetTimeout(static_cast<std::uint32_t>(std::max(ms, 0)));
}

void LCliDevice::SetLinkMaxRetries(int count) {
    if (link_) link_->SetMaxRetries(count);
}

void LCliDevice::SetKeepAliveOff(bool off) {
    if (link_) link_->SetKeepAliveOff(off);
}

int LCliDevice::LinkTimeoutMs() const {
    return link_ ? static_cast<int>(link_->GetTimeout()) : 0;
}

int LCliDevice::LinkMaxRetries() const {
    return link_ ? link_->GetMaxRetries() : 0;
}

bool LCliDevice::LinkSettled() const {
    return link_ == nullptr || (!LinkHasPending() && !link_->IsBusy());
}

bool LCliDevice::LinkHasPending() const {
    return link_ != nullptr && (link_->QueuedCount() > 0 || link_->HasUnwritten());
}

void LCliDevice::SetDeviceId(int id) {
    if (id < 1 || id > 254) return;
    deviceId = static_cast<std::uint8_t>(id);
    if (link_) link_->SetDeviceId(deviceId);
}

std::string LCliDevice::LinkName() const {
    switch (target_.kind) {
        case LinkKind::Serial:
            return target_.device;
        case LinkKind::Usb:
            return "USB";
        case LinkKind::Net:
            return parts_->net.peer.empty() ? target_.host : parts_->net.peer;
    }
    return {};
}

void LCliDevice::StartTimer(SeqTimer timer) {
    const SeqTimerSpec spec = SeqTimerSpecOf(timer);
    loop_.StartTimer(timers_[static_cast<std::size_t>(timer)], std::chrono::milliseconds(spec.ms),
                     spec.repeat);
}

void LCliDevice::StopTimer(SeqTimer timer) {
    loop_.StopTimer(timers_[static_cast<std::size_t>(timer)]);
}

LConnectWindow* LCliDevice::ConnectWindow() {
    return &parts_->connect;
}

LProgressWindow* LCliDevice::Progress() {
    return &parts_->progress;
}

LLockDialogs* LCliDevice::LockDialogs() {
    return &parts_->lock;
}

LFileDialogs& LCliDevice::FileDialogs() {
    return parts_->files;
}

void LCliDevice::ShowInfo(std::string_view sidKey, std::string_view detail) {
    messages.push_back({std::string(sidKey), English(sidKey), std::string(detail)});
    // What ends a command, and how; the FIR coefficient message is a warning:
    // the window goes on after it too.
    if (sidKey == sid::InfoErrorUnit || sidKey == sid::InfoErrorVersion)
        Fail(Outcome::NoDevice, English(sidKey));
    else if (sidKey != sid::InfoErrorFirCoeff)
        Fail(Outcome::Refused,
             English(sidKey) + (detail.empty() ? std::string() : ": " + std::string(detail)));
}

// ---- LLinkOwner ----

void LCliDevice::OnLinkFrame(LLinkId link, const BSTM& frame, std::uint32_t) {
    if (!link_ || link_->Id() != link || silenced_) return;
    const LLinkId outer = deliveringLink_;
    deliveringLink_ = link;
    sequences_.OnFrame(frame);
    deliveringLink_ = outer;
}

void LCliDevice::OnLinkError(LLinkId link, int code, int) {
    if (!link_ || link_->Id() != link) return;
    sequences_.OnLinkError(code);
}

}  // namespace ostrel::cli
