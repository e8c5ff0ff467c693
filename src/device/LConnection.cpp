#include "LConnection.h"

#include <algorithm>

#include "LCmd.h"
#include "LDeviceMedia.h"
#include "LLanguage.h"
#include "LNameCodec.h"
#include "LPassword.h"
#include "LSerialCommPort.h"

namespace ostrel::device {

namespace {

// The unlock dialog looks for the device's answer every 100 ms and gives up
// on the 31st look; it goes on 100 ms after an accepted password.
constexpr auto kUnlockWait = std::chrono::milliseconds(3100);
constexpr auto kUnlockResume = std::chrono::milliseconds(100);
// A sequence that sends nothing this long has stalled.
constexpr auto kStallFloor = std::chrono::seconds(120);

// The connect window as the sequences see it: one attempt on the one link
// the command line was given.
class ConnectAttempt : public LConnectWindow {
  public:
    explicit ConnectAttempt(LConnection& d) : d_(d) {}
    void ContinueScan(std::uint8_t mode) override {
        if (mode == 1) {
            d_.found = true;
            return;
        }
        if (!d_.found) d_.NoAnswer();
    }
    void LinkBroken() override {
        // Also told after every end the sequences close themselves (an end
        // the command asked for, a download's restart, a refusal).
        if (d_.found)
            d_.LinkLost();
        else if (!ending)
            d_.NoAnswer();
    }
    bool IsDeviceFound() const override { return d_.found; }
    // The scan shows while the attempt runs: a reply of another device ends it.
    bool IsVisible() const override { return !d_.found && d_.Running(); }
    void Hide() override {}
    void ResetProgress() override {}
    void StartScan() override {}
    void ShowModal() override {}
    bool ending = false;  // the command ends the connection itself
    LConnection& Device() { return d_; }

  private:
    LConnection& d_;
};

class ProgressStandIn : public LProgressWindow {
  public:
    explicit ProgressStandIn(LConnection& d) : d_(d) {}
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
    void Tell() { d_.Host().OnProgress(position_, maximum_, key_); }
    LConnection& d_;
    std::string key_;
    int position_ = 0, maximum_ = 100;
};

// The unlock dialog: the password from the command's source, the device's
// answer awaited as the dialog awaits it.
class LockStandIn : public LLockDialogs {
  public:
    LockStandIn(LConnection& d, LEventLoop& loop) : d_(d), loop_(loop) {
        timeout_ = loop_.AddTimer([this] {
            if (!waiting_) return;
            waiting_ = false;
            Refuse(FailureKind::NoProcessor, "Check Time Out!");
        });
        resume_ = loop_.AddTimer([this] { d_.Sequences().ResumeAfterUnlock(); });
    }
    void SetLockState(std::uint8_t) override {}
    void SetPanelLockFlags(std::span<const std::uint8_t, 3> flags) override {
        std::copy(flags.begin(), flags.end(), d_.panelLockFlags.begin());
    }
    void ShowUnlock() override {
        std::string why = "the processor is locked";
        std::optional<std::string> text = d_.Host().AskPassword(why);
        // A prompt ended by a signal: the command ends as interrupted, with
        // one end command.
        if (LEventLoop::Interrupted()) {
            if (text) WipeSecret(*text);
            return;
        }
        if (!text) {
            Refuse(FailureKind::Locked, why);
            return;
        }
        // The password rule of the window's password boxes: the same upper
        // case, the same four bytes.
        EncodedPassword coded;
        EncodePassword(*text, GetNameCodePage(), coded);
        WipeSecret(*text);
        // Neither the password nor a character of it is ever shown. The
        // window's box takes four characters and four bytes; a longer
        // password would unlock with its first four bytes, so it is refused.
        if (coded.problem != EncodedPassword::Problem::None) {
            Refuse(FailureKind::Locked, PasswordProblemText(coded.problem, GetNameCodePage()));
            return;
        }
        d_.Sequences().SubmitUnlockPassword(coded.bytes);
        waiting_ = true;
        loop_.StartTimer(timeout_, kUnlockWait, false);
    }
    void SetUnlockAnswer(std::uint8_t answer) override {
        if (!waiting_) return;
        waiting_ = false;
        loop_.StopTimer(timeout_);
        if (answer == 0) {
            Refuse(FailureKind::Refused, "Password Error!!");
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
    void Refuse(FailureKind kind, std::string why) {
        d_.Fail(kind, std::move(why));
        // As the dialog's Cancel: the end command, then the link closes.
        d_.Sequences().CancelUnlock();
    }
    LConnection& d_;
    LEventLoop& loop_;
    LEventLoop::TimerId timeout_ = 0, resume_ = 0;
    bool waiting_ = false;
};

// The window's shell as a connection has it: only the level replies matter.
class FaceStandIn : public LMainFace {
  public:
    explicit FaceStandIn(LConnection& d) : d_(d) {}
    void UpdateAllFromModel() override {}
    void ResetMeters() override {}
    void ShowLevels(std::span<const std::uint8_t> payload) override { d_.Host().OnLevels(payload); }
    void SetMenusLocked(bool) override {}
    void StartLevelPoll() override {}
    void StopLevelPoll() override {}
    void ResetDspLoadAlarm() override {}
    void SetLinkButton(bool, bool, bool) override {}
    void SetConnectCaption(bool) override {}
    void SetLinkName(const std::string&) override {}
    void SetAddressControlsEnabled(bool) override {}
    void SetPresetLabels(const std::string&, const std::string&) override {}
    void SetWindowEnabled(bool) override {}
    void RescanUsbDevices() override {}

  private:
    LConnection& d_;
};

// The recall list: F00, then U01..U30, as the device names them.
class NameList : public LPresetNameList {
  public:
    explicit NameList(LConnection& d) : d_(d) {}
    void SetPresetName(int row, const std::string& text) override {
        if (row >= 0 && row < static_cast<int>(d_.presetNames.size()))
            d_.presetNames[std::size_t(row)] = text;
    }

  private:
    LConnection& d_;
};

// What a program gives its link: the medium it names.
class TargetMedia : public LLinkMedia {
  public:
    TargetMedia(const LinkTarget& target, LConnection::Parts& parts)
        : target_(target), parts_(parts) {}
    LCommPort* SerialPort() override;
    LLinkWriter* UsbWriter() override;
    LLinkWriter* NetWriter() override;
    void LinkOpened(LinkKind kind, LLink& link) override { Attach(kind, &link); }
    void LinkReleased(LinkKind kind) override { Attach(kind, nullptr); }
    // The link's own log has no window here: its lines are warnings.
    void LogLinkNote(const std::string& text) override;
    // The link's worker writes each frame itself: the last is out once the link is closed.
    void CloseNetConnection() override;
    std::string LinkName(LinkKind kind) const override;

  private:
    void Attach(LinkKind kind, LLink* link);
    const LinkTarget& target_;
    LConnection::Parts& parts_;
};

}  // namespace

struct LConnection::Parts {
    Parts(LConnection& d, LEventLoop& loop, const LinkTarget& target)
        : connect(d),
          progress(d),
          lock(d, loop),
          face(d),
          names(d),
          net(loop),
          media(target, *this) {}
    ConnectAttempt connect;
    ProgressStandIn progress;
    LockStandIn lock;
    FaceStandIn face;
    NameList names;
    NetMedium net;
    std::unique_ptr<LSerialCommPort> serial;
    std::unique_ptr<UsbMedium> usb;
    TargetMedia media;
};

namespace {

LCommPort* TargetMedia::SerialPort() {
    return parts_.serial.get();
}

LLinkWriter* TargetMedia::UsbWriter() {
    return parts_.usb ? &parts_.usb->Writer() : nullptr;
}

LLinkWriter* TargetMedia::NetWriter() {
    return target_.kind == LinkKind::Net ? &parts_.net : nullptr;
}

void TargetMedia::LogLinkNote(const std::string& text) {
    parts_.connect.Device().Host().OnWarning(text);
}

void TargetMedia::CloseNetConnection() {
    parts_.net.Close();
}

void TargetMedia::Attach(LinkKind kind, LLink* link) {
    if (kind == LinkKind::Net) parts_.net.Attach(link);
    if (kind == LinkKind::Usb && parts_.usb) parts_.usb->Attach(link);
}

std::string TargetMedia::LinkName(LinkKind kind) const {
    if (kind == LinkKind::Serial) return target_.device;
    return parts_.net.peer.empty() ? target_.host : parts_.net.peer;
}

}  // namespace

LConnection::LConnection(LEventLoop& loop, platform::HidBackend* hidBackend, LFileDialogs& files,
                         LConnectionHost& host)
    : loop_(loop),
      hidBackend_(hidBackend),
      files_(files),
      host_(host),
      parts_(std::make_unique<Parts>(*this, loop, target_)),
      links_(loop, parts_->media) {
    links_.sequences = &sequences_;
    links_.answerTaker = [this](const LLinkAnswer& answer) { return TakeAnswer(answer); };
    for (int i = 0; i < kSeqTimerCount; ++i) {
        const auto timer = static_cast<SeqTimer>(i);
        timers_[std::size_t(i)] = loop_.AddTimer([this, timer] { sequences_.OnTimer(timer); });
    }
    sequences_.events = this;
    presetNames[0] = "Default Preset";  // F00 never changes
    editor_.AddListener(*this);
    lookTimer_ = loop_.AddTimer([this] { Look(); });
    readTimer_ = loop_.AddTimer([this] { ReadIfWanted(); });
}

LConnection::~LConnection() {
    CloseLink();
    links_.answerTaker = nullptr;
    // The loop may outlive the connection: none of its timers fires for it.
    for (const LEventLoop::TimerId timer : timers_) loop_.StopTimer(timer);
}

std::optional<std::string> LConnection::PrepareMedium(const LinkTarget& target,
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

void LConnection::ResetForConnect() {
    parts_->connect.ending = false;
    failed.reset();
    failure.clear();
    found = namesRead = storeComplete = presetFileSent = false;
    uploadComplete = uploadWritten = downloadComplete = offline = false;
    readsComplete = 0;
    owed_ = false;
    readWanted_ = false;
    readSource_ = "device";
}

bool LConnection::Await(const std::function<bool()>& done) {
    using Clock = LEventLoop::Clock;
    std::uint64_t seen = stepsSent;
    auto limit = [this] {
        const auto linkBound =
            std::chrono::milliseconds(std::int64_t(LinkTimeoutMs()) * (LinkMaxRetries() + 2));
        return Clock::now() + std::max<Clock::duration>(kStallFloor, linkBound);
    };
    auto deadline = limit();
    for (;;) {
        const auto abandoned = [this] { return host_.Abandoned(); };
        loop_.RunUntil([&] { return done() || !Running() || stepsSent != seen || abandoned(); },
                       deadline);
        if (!Running() || LEventLoop::Interrupted() || abandoned()) return false;
        if (done()) return true;
        if (stepsSent != seen) {
            seen = stepsSent;
            deadline = limit();
            continue;
        }
        Fail(FailureKind::LinkLost, "the processor stopped answering");
        return false;
    }
}

void LConnection::OnOffline() {
    offline = true;
    owed_ = false;
    DropOwnRequests();
    LinkLost();
}

void LConnection::Fail(FailureKind kind, std::string why) {
    if (failed) return;
    failed = kind;
    failure = std::move(why);
    host_.OnFailure(kind, failure);
}

void LConnection::NoAnswer() {
    // A closed or flooded link is no silence: say what ended it.
    const LinkFailure cause = links_.Failure();
    if (cause == LinkFailure::PeerClosed || cause == LinkFailure::Flooded ||
        cause == LinkFailure::BadReply) {
        Fail(FailureKind::LinkLost, LinkLostReason());
        return;
    }
    Fail(FailureKind::NoProcessor, "no processor answered as device ID " +
                                       std::to_string(GetDeviceId()) + " on " + links_.LinkName());
}

void LConnection::LinkLost() {
    // Not after an end the program asked for, nor after a download, whose
    // processor restarts.
    if (parts_->connect.ending || downloadComplete) return;
    Fail(FailureKind::LinkLost, LinkLostReason());
}

std::string LConnection::LinkLostReason() const {
    switch (links_.Failure()) {
        case LinkFailure::NoReply:
            return "the processor stopped answering";
        case LinkFailure::PeerClosed:
            return "the processor closed the connection";
        case LinkFailure::Flooded:
            return "more came over the link than a processor sends: the link was closed";
        case LinkFailure::PortFailed:
            return "the serial port failed: " + links_.LinkName();
        case LinkFailure::BadReply:
            return "the processor sent replies that do not fit what was asked: the link was "
                   "closed";
        case LinkFailure::None:
            break;
    }
    return EnglishText("SID_LINK_BROKEN") + ": the connection to the processor was lost";
}

// ---- the end ----

void LConnection::EndLink(WaitingFrames waiting) {
    parts_->connect.ending = true;
    loop_.StopTimer(lookTimer_);
    loop_.StopTimer(readTimer_);
    readWanted_ = false;
    // An interrupted command steps no further: the acknowledgement in
    // flight would otherwise be answered with the next block.
    if (waiting == WaitingFrames::Drop)
        for (const LEventLoop::TimerId timer : timers_) loop_.StopTimer(timer);
    // The loop runs on after an interruption: the reply in flight reaches the
    // link through it, and only then does the end command go out.
    links_.EndLink(waiting,
                   [this](const std::function<bool()>& done, LEventLoop::Clock::time_point until) {
                       loop_.RunUntil(done, until, false);
                   });
    DropOwnRequests();
    owed_ = false;
}

void LConnection::CloseLink() {
    parts_->connect.ending = true;
    loop_.StopTimer(lookTimer_);
    loop_.StopTimer(readTimer_);
    readWanted_ = false;
    links_.ReleaseAll();
    parts_->net.Close();
    DropOwnRequests();
    owed_ = false;
}

// ---- LMainServices ----

void LConnection::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    if (links_.ActiveLink() == nullptr) return;
    if (packet.code != mcs::KeepAlive && packet.code != mcs::ReadLevels) ++stepsSent;
    owed_ = true;
    links_.SendCmd(packet, urgent, frameMode);
}

LPresetNameList* LConnection::RecallPresetList() {
    return &parts_->names;
}

void LConnection::StartTimer(SeqTimer timer) {
    const SeqTimerSpec spec = SeqTimerSpecOf(timer);
    loop_.StartTimer(timers_[static_cast<std::size_t>(timer)], std::chrono::milliseconds(spec.ms),
                     spec.repeat);
}

void LConnection::StopTimer(SeqTimer timer) {
    loop_.StopTimer(timers_[static_cast<std::size_t>(timer)]);
}

LConnectWindow* LConnection::ConnectWindow() {
    return &parts_->connect;
}

LProgressWindow* LConnection::Progress() {
    return &parts_->progress;
}

LLockDialogs* LConnection::LockDialogs() {
    return &parts_->lock;
}

LMainFace* LConnection::Face() {
    return &parts_->face;
}

LFileDialogs& LConnection::FileDialogs() {
    return files_;
}

void LConnection::ShowInfo(std::string_view sidKey, std::string_view detail) {
    host_.OnWarning(EnglishText(sidKey) + (detail.empty() ? "" : ": " + std::string(detail)));
}

void LConnection::ReportFailure(const SequenceFailure& f) {
    const std::string text = EnglishText(f.sidKey);
    Fail(f.kind, text.empty() ? f.detail : f.detail.empty() ? text : text + ": " + f.detail);
}

}  // namespace ostrel::device
