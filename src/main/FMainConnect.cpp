// Connect, identify and the initial read: from a closed link to a filled
// editor, and back. Each reply handler sends the next request of the chain.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <charconv>

#include "FMain.h"
#include "LCmd.h"
#include "LComm.h"
#include "LConstants.h"
#include "LNet.h"
#include "LUsb.h"
#include "SerialPortList.h"

namespace {

constexpr int kConnectTimeoutMs = 100;
constexpr int kConnectTimeoutNetMs = 4000;  // the TCP connection is made meanwhile
constexpr int kConnectRetries = 3;
constexpr std::string_view kUnitType = "Ostrel";          // identity: the unit's type
constexpr std::string_view kUnitVersion = "Ostrel V010";  // identity: type and version
constexpr std::size_t kUnitStatusSize = 10;               // bytes 5..9 are read

}  // namespace

TfmMain::SequenceTimers::SequenceTimers(TfmMain& m) {
    struct Timer {
        QTimer& timer;
        int ms;
        bool single;
        void (TfmMain::*tick)();
    };
    for (const Timer& t : {Timer{m.tmComScan, 1, true, &TfmMain::tmComScanTimer},
                           Timer{m.tmDisconnect, 300, true, &TfmMain::tmDisconnectTimer},
                           Timer{m.tmLinkBroken, 300, true, &TfmMain::tmLinkBrokenTimer},
                           Timer{m.tmUnlockPrompt, 1000, true, &TfmMain::tmUnlockPromptTimer},
                           Timer{m.tmProcessShow, 100, true, &TfmMain::tmProcessShowTimer},
                           Timer{m.tmPresetLoadCount, 10, false, &TfmMain::tmPresetLoadCountTimer},
                           Timer{m.tmUpload, 300, true, &TfmMain::tmUploadTimer},
                           Timer{m.tmDownloadEnd, 1, true, &TfmMain::tmDownloadEndTimer}}) {
        t.timer.setInterval(t.ms);
        t.timer.setSingleShot(t.single);
        QObject::connect(&t.timer, &QTimer::timeout, &m, t.tick);
    }
}

int TfmMain::ComPortNumber(const std::string& name) {
    // A device path from the system's port list (/dev/ttyUSB0): the number it
    // ends in, counted from 1.
    if (!name.empty() && name.front() == '/') return platform::SerialPortNumber(name);
    // "COM3".."COM98"; a longer name carries the number in characters 8 and 9.
    std::string_view digits;
    if (name.size() <= 5)
        digits = name.size() > 3 ? std::string_view(name).substr(3) : std::string_view();
    else
        digits = std::string_view(name).substr(7, 2);
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return port;
}

void TfmMain::ConnectCom() {
    connected = false;
    ReleaseLink(comLink);
    // Without a port to open the attempt fails like a port that does not open.
    if (commPort != nullptr) {
        comLink = new LCommProc(*this, linkTarget, *commPort);
        comLink->SetDeviceId(deviceId);
        if (!comLink->Open(ComPortNumber(comPortName), LComm::kDefaultBaud, 8, 0, 0))
            ReleaseLink(comLink);
    }
    if (comLink == nullptr) {
        // The window says "Link Broken"; the attempt runs on until its budget ends.
        if (connectWindow) connectWindow->LinkBroken();
        return;
    }
    SetLinkTimeout(kConnectTimeoutMs);
    SetLinkMaxRetries(kConnectRetries);
    connecting = true;
    SendCmd(CM_MCS_CMD(deviceId, mcs::Connect), true);
}

void TfmMain::ConnectUsb() {
    connected = false;
    ReleaseLink(usbLink);
    usbLink = new LUsbProc(*this, linkTarget, *hidWriter);
    usbLink->SetDeviceId(deviceId);
    if (!usbLink->Open()) {
        ReleaseLink(usbLink);
        if (connectWindow) connectWindow->ContinueScan(0);
        return;
    }
    SetLinkTimeout(kConnectTimeoutMs);
    SetLinkMaxRetries(kConnectRetries);
    connecting = true;
    SendCmd(CM_MCS_CMD(deviceId, mcs::Connect), true);
}

void TfmMain::ConnectNet() {
    connected = false;
    ReleaseLink(netLink);
    netLink = new LNetProc(*this, linkTarget, *netWriter);
    netLink->SetDeviceId(deviceId);
    if (!netLink->Open()) {
        ReleaseLink(netLink);
        if (connectWindow) connectWindow->ContinueScan(0);
        return;
    }
    ActivateClientSocket();
    SetLinkTimeout(kConnectTimeoutNetMs);
    SetLinkMaxRetries(kConnectRetries);
    connecting = true;
    SendCmd(CM_MCS_CMD(deviceId, mcs::Connect), true);
}

void TfmMain::Disconnect() {
    if (comLink) {
        ReleaseLink(comLink);
    } else if (usbLink) {
        ReleaseLink(usbLink);
    } else if (netLink) {
        ReleaseLink(netLink);
        DeactivateClientSocket();
    }
    // Whatever was running ends with the link: a step left pending would
    // otherwise run on the first acknowledgement of the next connection.
    const bool wasOnline = connected || online;
    sequenceState = SequenceState::Idle;
    progressMode = ProgressMode::None;
    firReadPreset = 0;
    connecting = false;
    tmPresetLoadCount.stop();
    tmUnlockPrompt.stop();
    tmProcessShow.stop();
    connected = false;
    online = false;
    // The window returns to its offline face when a device had answered.
    const bool found = connectWindow ? connectWindow->IsDeviceFound() : wasOnline;
    if (!found) return;
    if (progress) progress->Close();
    setWindowTitle(QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                   QString::fromUtf8(ostrel::ProductVersion));
    // The HID controller looks for the device again.
    if (face)
        face->RescanUsbDevices();
    else if (HidCtl)
        HidCtl->DeviceChange();
    if (face) {
        face->SetConnectCaption(false);
        face->SetLinkButton(false, false, true);
        face->SetAddressControlsEnabled(true);
        face->SetLinkName("Disconnected");
        face->SetWindowEnabled(true);
        face->StopLevelPoll();
        face->ResetMeters();
        face->ResetDspLoadAlarm();
    }
    setEnabled(true);
}

void TfmMain::OnLinkUp() {
    SetLinkTimeout(kConnectTimeoutMs);
    connecting = false;
    connected = true;
    if (face) face->SetAddressControlsEnabled(false);
    SendCmd(CM_MCS_CMD(deviceId, mcs::Identify), true);
    SetKeepAliveOff(false);
    SetLinkMaxRetries(kConnectRetries);
    SetLinkTimeout(5000);
}

void TfmMain::CheckIdentity(std::span<const std::uint8_t> payload) {
    const std::string text(payload.begin(), payload.end());
    std::string_view error;
    if (!text.starts_with(kUnitType))
        error = ostrel::sid::InfoErrorUnit;
    else if (!text.starts_with(kUnitVersion))
        error = ostrel::sid::InfoErrorVersion;
    if (!error.empty()) {
        SendCmd(CM_MCS_CMD(deviceId, mcs::EndConnection), true);
        SetKeepAliveOff(true);
        if (connectWindow) connectWindow->Hide();
        connected = false;
        // The box is modal: show it after this delivery has returned, so the
        // link is not held (0x11 goes out now), then take the link down.
        QTimer::singleShot(0, this, [this, error] {
            ShowInfo(error);
            tmDisconnect.start();
        });
        return;
    }
    if (face) {
        face->SetLinkButton(true, true, false);
        face->SetConnectCaption(true);
        std::string name = "USB";
        if (comLink) {
            name = comPortName;
        } else if (!usbLink) {
            name = "IP : " + std::to_string(ipAddress[0]) + '.' + std::to_string(ipAddress[1]) +
                   '.' + std::to_string(ipAddress[2]) + '.' + std::to_string(ipAddress[3]);
        }
        face->SetLinkName(name);
    }
    online = true;
    SetLinkTimeout(usbLink && !comLink ? 5000 : 1000);
    SendCmd(CM_MCS_CMD(deviceId, mcs::ReadUnitStatus), true);
}

void TfmMain::OnUnitStatus(std::span<const std::uint8_t> payload) {
    // A short status reads its missing bytes as 0 (no lock) so the read goes on.
    std::array<std::uint8_t, kUnitStatusSize> status{};
    std::copy_n(payload.begin(), std::min(payload.size(), status.size()), status.begin());
    lockMask = status[5];
    lockState = status[9];
    if (lockDialogs) {
        lockDialogs->SetLockState(lockState);
        if (lockState & 0x02)
            lockDialogs->SetPanelLockFlags(std::span<const std::uint8_t, 3>(status.data() + 6, 3));
    }
    if ((lockMask & 0x02) && face) face->SetMenusLocked(true);
    if (lockMask & 0x01) {
        // The machine lock: the read goes on only after the password.
        sequenceState = SequenceState::UnlockPending;
        tmUnlockPrompt.start();
        return;
    }
    SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetFlags), false);
}

void TfmMain::tmUnlockPromptTimer() {
    tmUnlockPrompt.stop();
    if (sequenceState == SequenceState::UnlockPending && lockDialogs) lockDialogs->ShowUnlock();
}

void TfmMain::OnPresetFlags(std::span<const std::uint8_t> payload) {
    if (sequenceState == SequenceState::UnlockPending)
        sequenceState = SequenceState::Idle;  // unlocked: the read goes on
    SendCmd(CM_MCS_CMD(deviceId, mcs::PresetListStart), true);
    unitControl->SetPresetFlags(payload);
    unitControl->ResetPresetLists();
}

void TfmMain::OnPresetListStart(std::uint8_t preset) {
    // 0 (factory) or a stored preset 1..30; anything else is not shown as a
    // preset number ("U255"), and the read goes on.
    if (preset <= unit::kPresets) currentPreset = preset;
    SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetName, 0), true);
}

void TfmMain::OnPresetName(std::span<const std::uint8_t> payload) {
    if (payload.empty() || payload[0] >= 31) return;
    int i = payload[0];
    unitControl->SetPresetListName(i + 1, payload);
    if (i + 1 == currentPreset) unitControl->SetPresetName(payload.subspan(1));
    ++i;
    if (i < 30) {
        SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetName, std::uint8_t(i)), true);
        return;
    }
    StartFirRead(0);
}

void TfmMain::OnParameterChunk(std::span<const std::uint8_t> payload) {
    if (payload.empty()) return;
    unitControl->ParseDumpChunk(payload);
    const int c = payload[0];
    if (c < LUnitControl::kLastChunk) {
        SendCmd(CM_MCS_CMD(deviceId, mcs::NextChunk, std::uint8_t(c + 1)), true);
        if (progress) progress->SetPosition(c);
        return;
    }
    if (progress) progress->SetPosition(LUnitControl::kChunks);
    SendCmd(CM_MCS_CMD(deviceId, mcs::KeepAlive), false);
    // A short read can end before the window's delayed showing: it must not open now.
    tmProcessShow.stop();
    if (progress) progress->Close();
    if (face) {
        face->UpdateAllFromModel();
        face->StartLevelPoll();
        face->SetLinkButton(true, true, true);
    }
}

void TfmMain::rzbMenuLinkClick() {
    if (face) face->SetLinkButton(online, false, false);
    if (!online) {
        if (face) face->SetConnectCaption(true);
        if (connectWindow) {
            connectWindow->StartScan();
            connectWindow->ShowModal();
        }
        return;
    }
    // Nothing new joins the queue behind the end command.
    if (face) face->StopLevelPoll();
    SetKeepAliveOff(true);
    SendCmd(CM_MCS_CMD(deviceId, mcs::EndConnection), true);
    if (face) face->SetConnectCaption(false);
    tmDisconnect.start();
}

void TfmMain::tmDisconnectTimer() {
    tmDisconnect.stop();
    LLink* link = ActiveLink();
    if (link == nullptr) {
        disconnectWaitMs = 0;
        return;
    }
    // What the sequence queued before it asked for the disconnect (the lock
    // set-up's user lock and end command behind a slow acknowledgement) goes
    // out first. Nothing new joins the queue meanwhile; a device that stops
    // answering makes the link report it, which ends the link as broken.
    const bool pending = link->QueuedCount() > 0 || link->HasUnwritten();
    if (pending && disconnectWaitMs < DisconnectWaitLimitMs()) {
        if (face) face->StopLevelPoll();
        SetKeepAliveOff(true);
        disconnectWaitMs += tmDisconnect.interval();
        tmDisconnect.start();
        return;
    }
    disconnectWaitMs = 0;
    Disconnect();
    if (connectWindow) connectWindow->LinkBroken();
    if (pending) {
        // Frames were left unwritten: the user must not take the device's
        // state for what was asked. The connect window says the link broke.
        if (connectWindow) {
            connectWindow->ResetProgress();
            connectWindow->ShowModal();
        }
    }
}

int TfmMain::DisconnectWaitLimitMs() const {
    // The link's own time-out with every retry, and some room for the queue.
    const LLink* link = ActiveLink();
    if (link == nullptr) return 0;
    return static_cast<int>(link->GetTimeout()) * (link->GetMaxRetries() + 2) + 1000;
}

bool TfmMain::DrainActiveLink(int limitMs) {
    if (face) face->StopLevelPoll();
    SetKeepAliveOff(true);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        LLink* link = ActiveLink();
        if (link == nullptr) return true;
        if (link->QueuedCount() == 0 && !link->HasUnwritten()) return true;
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
}

void TfmMain::tmLinkBrokenTimer() {
    tmLinkBroken.stop();
    if (ActiveLink() == nullptr) return;
    Disconnect();
    if (connectWindow) {
        connectWindow->ResetProgress();
        connectWindow->LinkBroken();
        connectWindow->ShowModal();
    }
}

void TfmMain::tmComScanTimer() {
    tmComScan.stop();
    if (connectWindow == nullptr || !connectWindow->IsVisible()) return;
    for (LLink* link : {static_cast<LLink*>(comLink), static_cast<LLink*>(usbLink),
                        static_cast<LLink*>(netLink)}) {
        if (link == nullptr) continue;
        if (link == comLink) ReleaseLink(comLink);
        if (link == usbLink) ReleaseLink(usbLink);
        if (link == netLink) ReleaseLink(netLink);
        connectWindow->ContinueScan(0);
    }
}

void TfmMain::tmProcessShowTimer() {
    tmProcessShow.stop();
    if (progress) progress->ShowModal();
}
