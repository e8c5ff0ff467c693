// Connect, identify and the initial read: from a closed link to a model that
// holds the device's settings, and back. Each reply handler sends the next
// request of the chain.
#include <algorithm>
#include <vector>

#include "LCmd.h"
#include "LConstants.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace ostrel {

namespace {

constexpr int kConnectTimeoutMs = 100;
constexpr int kConnectTimeoutNetMs = 4000;  // the TCP connection is made meanwhile
constexpr int kConnectRetries = 3;
constexpr std::string_view kUnitType = "Ostrel";          // identity: the unit's type
constexpr std::string_view kUnitVersion = "Ostrel V010";  // identity: type and version

}  // namespace

void LSequences::Connect(LinkKind kind) {
    connected = false;
    if (!Link().OpenLink(kind)) {
        if (LConnectWindow* window = host_.ConnectWindow()) {
            // A serial port that does not open: the window says "Link Broken"
            // and the attempt runs on until its budget ends.
            if (kind == LinkKind::Serial)
                window->LinkBroken();
            else
                window->ContinueScan(0);
        }
        return;
    }
    Link().SetLinkTimeout(kind == LinkKind::Net ? kConnectTimeoutNetMs : kConnectTimeoutMs);
    Link().SetLinkMaxRetries(kConnectRetries);
    connecting = true;
    SendCmd(CM_MCS_CMD(Id(), mcs::Connect));
}

void LSequences::Disconnect() {
    if (const auto kind = Link().ActiveKind()) {
        Link().ReleaseLink(*kind);
        if (*kind == LinkKind::Net) Link().CloseNetConnection();
    }
    // Whatever was running ends with the link: a step left pending would
    // otherwise run on the first acknowledgement of the next connection.
    // An unlock dialog still waiting for its answer closes without a word.
    if (sequenceState == SequenceState::UnlockPending)
        if (LLockDialogs* lock = host_.LockDialogs()) lock->CloseUnlock();
    quietEnd_ = false;
    const bool wasOnline = connected || online;
    sequenceState = SequenceState::Idle;
    progressMode = ProgressMode::None;
    firReadPreset = 0;
    connecting = false;
    host_.StopTimer(SeqTimer::PresetLoadCount);
    host_.StopTimer(SeqTimer::UnlockPrompt);
    host_.StopTimer(SeqTimer::ProcessShow);
    connected = false;
    online = false;
    // The window returns to its offline face when a device had answered.
    LConnectWindow* window = host_.ConnectWindow();
    const bool found = window ? window->IsDeviceFound() : wasOnline;
    if (found) {
        if (LProgressWindow* progress = host_.Progress()) progress->Close();
        host_.ShowOfflineTitle();
        if (LMainFace* face = host_.Face()) {
            // The HID controller looks for the device again.
            face->RescanUsbDevices();
            face->SetConnectCaption(false);
            face->SetLinkButton(false, false, true);
            face->SetAddressControlsEnabled(true);
            face->SetLinkName("Disconnected");
            face->SetWindowEnabled(true);
            face->StopLevelPoll();
            face->ResetMeters();
            face->ResetDspLoadAlarm();
        }
        host_.EnableWindow(false);
    }
    readingParameters = false;
    readFollowsChange = false;
    if (events) events->OnOffline();
}

void LSequences::OnLinkUp() {
    Link().SetLinkTimeout(kConnectTimeoutMs);
    connecting = false;
    connected = true;
    if (LMainFace* face = host_.Face()) face->SetAddressControlsEnabled(false);
    SendCmd(CM_MCS_CMD(Id(), mcs::Identify));
    Link().SetKeepAliveOff(false);
    Link().SetLinkMaxRetries(kConnectRetries);
    Link().SetLinkTimeout(5000);
}

void LSequences::CheckIdentity(std::span<const std::uint8_t> payload) {
    identity.assign(payload.begin(), payload.end());
    if (events) events->OnIdentity(identity);
    std::string_view error;
    if (!identity.starts_with(kUnitType))
        error = sid::InfoErrorUnit;
    else if (!identity.starts_with(kUnitVersion))
        error = sid::InfoErrorVersion;
    if (!error.empty()) {
        SendEndCommand();
        Link().SetKeepAliveOff(true);
        if (LConnectWindow* window = host_.ConnectWindow()) window->Hide();
        connected = false;
        // Told once this delivery has returned, so the link is not held (0x11
        // goes out now); then the link goes down.
        refusedIdentityKey_ = error;
        host_.StartTimer(SeqTimer::IdentityRefused);
        return;
    }
    if (LMainFace* face = host_.Face()) {
        face->SetLinkButton(true, true, false);
        face->SetConnectCaption(true);
        face->SetLinkName(Link().LinkName());
    }
    online = true;
    const bool usb = Link().ActiveKind() == LinkKind::Usb;
    Link().SetLinkTimeout(usb ? 5000 : 1000);
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadUnitStatus));
}

void LSequences::OnUnitStatus(std::span<const std::uint8_t> payload) {
    // A status holds its ten bytes (a shorter one is no reply, LReplies.h).
    lockMask = payload[5];
    lockState = payload[9];
    if (LLockDialogs* lock = host_.LockDialogs()) {
        lock->SetLockState(lockState);
        if (lockState & lockbits::PanelSet) lock->SetPanelLockFlags(payload.subspan<6, 3>());
    }
    if (events) events->OnUnitStatus(lockMask, lockState);
    if (lockMask & lockbits::PanelInForce)
        if (LMainFace* face = host_.Face()) face->SetMenusLocked(true);
    if (lockMask & lockbits::MachineInForce) {
        // The machine lock: the read goes on only after the password.
        sequenceState = SequenceState::UnlockPending;
        host_.StartTimer(SeqTimer::UnlockPrompt);
        return;
    }
    if (parametersOnly) return StartParameterRead();
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetFlags));
}

void LSequences::SubmitUnlockPassword(const PasswordCode& password) {
    SendCmd(CM_MCS_PASS_SUBMIT(Id(), 0, password));
}

void LSequences::ResumeAfterUnlock() {
    if (parametersOnly) {
        sequenceState = SequenceState::Idle;  // unlocked: what reply 0x22 ends otherwise
        return StartParameterRead();
    }
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetFlags));
}

void LSequences::CancelUnlock() {
    // No password is awaited any more, and the end of this connection has
    // been told (a time-out's message) or asked for (Cancel): a link that
    // fails meanwhile ends it without another word.
    if (sequenceState == SequenceState::UnlockPending) sequenceState = SequenceState::Idle;
    quietEnd_ = true;
    SendEndCommand();
    StartDisconnect();
}

void LSequences::OnPresetFlags(std::span<const std::uint8_t> payload) {
    if (sequenceState == SequenceState::UnlockPending)
        sequenceState = SequenceState::Idle;  // unlocked: the read goes on
    SendCmd(CM_MCS_CMD(Id(), mcs::PresetListStart));
    model_.SetPresetFlags(payload);
    model_.ResetPresetLists();
}

void LSequences::OnPresetListStart(std::uint8_t preset) {
    // 0 (factory) or a stored preset 1..30; anything else is not shown as a
    // preset number ("U255"), and the read goes on.
    if (preset <= unit::kPresets) currentPreset = preset;
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetName, 0));
}

void LSequences::OnPresetName(std::span<const std::uint8_t> payload) {
    // The index is the one asked for (LReplies.h); no other goes on.
    if (payload[0] >= 31) return;
    int i = payload[0];
    model_.SetPresetListName(i + 1, payload);
    if (i + 1 == currentPreset) model_.SetPresetName(payload.subspan(1));
    ++i;
    if (i < 30) {
        SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetName, std::uint8_t(i)));
        return;
    }
    if (events) events->OnPresetNamesRead();
    if (readBeyondNames) StartFirRead(0);
}

void LSequences::StartParameterRead() {
    readingParameters = true;
    SendCmd(CM_MCS_CMD(Id(), mcs::NextChunk, 0));
}

void LSequences::OnParameterChunk(std::span<const std::uint8_t> payload) {
    model_.ParseDumpChunk(payload);
    LProgressWindow* progress = host_.Progress();
    const int c = payload[0];
    if (c < LUnitControl::kLastChunk) {
        SendCmd(CM_MCS_CMD(Id(), mcs::NextChunk, std::uint8_t(c + 1)));
        if (progress) progress->SetPosition(c);
        return;
    }
    if (progress) progress->SetPosition(LUnitControl::kChunks);
    SendCmd(CM_MCS_CMD(Id(), mcs::KeepAlive));
    // A short read can end before the window's delayed showing: it must not open now.
    host_.StopTimer(SeqTimer::ProcessShow);
    if (progress) progress->Close();
    if (LMainFace* face = host_.Face()) {
        face->UpdateAllFromModel();
        face->StartLevelPoll();
        face->SetLinkButton(true, true, true);
    }
    readingParameters = false;
    if (events) events->OnReadComplete();
    readFollowsChange = false;
}

void LSequences::SendEndCommand() {
    SendCmd(CM_MCS_CMD(Id(), mcs::EndConnection));
}

void LSequences::EndConnection() {
    // Nothing new joins the queue behind the end command.
    if (LMainFace* face = host_.Face()) face->StopLevelPoll();
    Link().SetKeepAliveOff(true);
    SendEndCommand();
    StartDisconnect();
}

void LSequences::DisconnectTick() {
    if (!Link().ActiveKind()) {
        disconnectWaitMs = 0;
        return;
    }
    // What the sequence queued before it asked for the disconnect (the lock
    // set-up's user lock and end command behind a slow acknowledgement) goes
    // out first. Nothing new joins the queue meanwhile; a device that stops
    // answering makes the link report it, which ends the link as broken.
    const bool pending = Link().LinkHasPending();
    if (pending && disconnectWaitMs < DisconnectWaitLimitMs()) {
        if (LMainFace* face = host_.Face()) face->StopLevelPoll();
        Link().SetKeepAliveOff(true);
        disconnectWaitMs += SeqTimerSpecOf(SeqTimer::Disconnect).ms;
        host_.StartTimer(SeqTimer::Disconnect);
        return;
    }
    disconnectWaitMs = 0;
    Disconnect();
    LConnectWindow* window = host_.ConnectWindow();
    if (window) window->LinkBroken();
    if (pending && window) {
        // Frames were left unwritten: the user must not take the device's
        // state for what was asked. The connect window says the link broke.
        window->ResetProgress();
        window->ShowModal();
    }
}

int LSequences::DisconnectWaitLimitMs() const {
    if (!Link().ActiveKind()) return 0;
    return Link().LinkTimeoutMs() * (Link().LinkMaxRetries() + 2) + 1000;
}

void LSequences::UsbDeviceGone() {
    if (Link().HasLink(LinkKind::Usb)) host_.StartTimer(SeqTimer::LinkBroken);
}

void LSequences::LinkBrokenTick() {
    if (!Link().ActiveKind()) return;
    Disconnect();
    ReportLinkBroken();
}

void LSequences::ComScanTick() {
    LConnectWindow* window = host_.ConnectWindow();
    if (window == nullptr || !window->IsVisible()) return;
    // The links of the attempt that ended, as they were: the scan's next
    // attempt may open a new one meanwhile.
    std::vector<LinkKind> ended;
    for (LinkKind kind : kLinkOrder)
        if (Link().HasLink(kind)) ended.push_back(kind);
    for (LinkKind kind : ended) {
        Link().ReleaseLink(kind);
        window->ContinueScan(0);
    }
}

}  // namespace ostrel
