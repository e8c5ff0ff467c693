// The reply dispatcher: every frame the device sends comes in here, on the
// GUI thread, while the link's worker waits for it. Handlers may send (the
// requests queue behind the reply) but never wait for a reply.
#include <QMessageBox>

#include "FMain.h"
#include "LCmd.h"
#include "LComm.h"
#include "LNet.h"
#include "LUsb.h"

namespace {

// Reply codes of the device.
enum : std::uint8_t {
    kAck = 0x01,
    kNak = 0x02,
    kConnect = 0x10,
    kIdentity = 0x13,
    kPresetListStart = 0x14,
    kUnitHeader = 0x19,
    kPresetFlags = 0x22,
    kDumpChunk = 0x24,
    kDownloadAck = 0x25,
    kStoredChunk = 0x28,
    kPresetName = 0x29,
    kUnitStatus = 0x2C,
    kPassAnswer = 0x2D,
    kLevels = 0x40,
    kFirBlock = 0x56,
    kPresetFileDone = 0x59,
};

}  // namespace

void TfmMain::ShowInfo(std::string_view sidKey) {
    if (information) {
        information->ShowInformation(sidKey);
        return;
    }
    // No information box yet: a plain box that does not block the caller,
    // with the key's text in the window's language.
    const QString text = GetLangString(sidKey);
    auto* box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void TfmMain::OnFrameReceived(const BSTM& frame, std::uint32_t /*elapsedMs*/) {
    const LCmd reply(frame, kFrameFull);
    const std::uint8_t id = reply.deviceId;
    // Each handler works on its own copy: a handler may run a modal loop.
    const BSTM payload = reply.data;
    const std::span<const std::uint8_t> p(payload);

    // Serial and network are shared media: a reply of another device ends the
    // scan attempt (outside this delivery) and is never handled.
    if ((comLink != nullptr || netLink != nullptr) && id != deviceId) {
        tmComScan.start();
        return;
    }
    // Over USB the one device attached is ours, whatever its ID.
    if (usbLink != nullptr) SetDeviceId(id);

    switch (reply.code) {
        case kAck:
            OnAcknowledge();
            break;
        case kNak:
            break;
        case kConnect:
            if (progressMode == ProgressMode::UnitDownloadFir) {
                progressMode = ProgressMode::None;
                tmDownloadEnd.start();
            } else if (connecting) {
                OnLinkUp();
            }
            // Otherwise the link is up already: a slow device answers the
            // connect and each of its resends, and every further answer
            // would start the identify and the whole read once more.
            break;
        case kIdentity:
            if (connectWindow) connectWindow->ContinueScan(1);
            CheckIdentity(p);
            break;
        case kPresetListStart:
            if (!p.empty()) OnPresetListStart(p[0]);
            break;
        case kUnitHeader:
            unitControl->SetUnitHeader(p);
            RequestPresetBlock(uploadPreset);
            break;
        case kPresetFlags:
            OnPresetFlags(p);
            break;
        case kDumpChunk:
            OnParameterChunk(p);
            break;
        case kDownloadAck:
            if (progress) progress->Advance(1);
            OnPresetChunkAck(p);
            break;
        case kStoredChunk:
            OnStoredPresetChunk(p);
            break;
        case kPresetName:
            OnPresetName(p);
            break;
        case kUnitStatus:
            OnUnitStatus(p);
            break;
        case kPassAnswer:
            if (p.size() >= 2 && p[0] == 0 && lockDialogs) lockDialogs->SetUnlockAnswer(p[1]);
            break;
        case kLevels:
            if (face) face->ShowLevels(p);
            if (progressMode == ProgressMode::PresetFileSent && progress &&
                progress->Position() > 10) {
                progressMode = ProgressMode::None;
                SendCmd(CM_MCS_CMD(deviceId, mcs::KeepAlive), false);
                progress->Close();
            }
            break;
        case kFirBlock:
            if (firReadPreset == 0)
                OnFirBlock(id, p);
            else
                OnUploadFirBlock(id, p);
            break;
        case kPresetFileDone:
            if (!p.empty() && p[0] == 1 && progressMode != ProgressMode::None) {
                SendCmd(CM_MCS_CMD(deviceId, mcs::KeepAlive), false);
                if (progress) progress->Fill();
                progressMode = ProgressMode::None;
                if (progress) progress->Close();
            }
            break;
        default:
            break;
    }
}

// The acknowledgement 0x01 moves the sequence in progress on by one step.
void TfmMain::OnAcknowledge() {
    SequenceState next = SequenceState::Idle;
    switch (sequenceState) {
        case SequenceState::RecallSent:  // the preset is loaded: read it back, FIR image first
            tmPresetLoadCount.stop();
            if (progress) {
                progress->Fill();
                progress->Close();
            }
            SetLinkTimeout(5000);
            StartFirRead(0);
            break;
        case SequenceState::StoreNameSent:  // the name is stored: store the preset itself
            SetLinkTimeout(10000);
            SendCmd(CM_MCS_CMD(deviceId, mcs::StorePreset, std::uint8_t(currentPreset)), true);
            if (progress) progress->SetPosition(1);
            next = SequenceState::StoreSent;
            break;
        case SequenceState::StoreSent:
            if (progress) progress->Fill();
            SendCmd(CM_MCS_CMD(deviceId, mcs::KeepAlive), false);
            if (progress) progress->Close();
            if (face) face->StartLevelPoll();
            break;
        case SequenceState::FactoryDefaultSent:  // factory settings restored: read everything again
        case SequenceState::ChangeSent:          // channel copy or link change: the same
            SetLinkTimeout(5000);
            SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetFlags), true);
            break;
        case SequenceState::PresetSelected:  // a stored preset is selected: read its chunks
            SetLinkTimeout(5000);
            SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetChunk, 0), true);
            break;
        case SequenceState::DownloadStarted: {  // download accepted: write the unit header
            tmPresetLoadCount.stop();
            if (progress) {
                progress->SetPosition(0);
                progress->SetMaximum(38610);
                progress->SetText(ostrel::sid::DownloadPreset);
            }
            next = SequenceState::UnitHeaderWritten;
            BSTM header(30, 0);
            for (std::size_t i = 0; i < 30 && i + 1 < unitHeader.size(); ++i)
                header[i] = unitHeader[i + 1];
            SendCmd(CM_MCS_WRITE_EEPROM(deviceId, 1, header), true);
            break;
        }
        case SequenceState::UnitHeaderWritten:
            SendNextPresetBlock(downloadPreset);
            break;
        case SequenceState::UnlockPending:
            // The unlock prompt is pending: the keep-alive's acknowledgement
            // (or that of an idle resend) must not cancel it, or the read
            // would never go on. The resumed chain (reply 0x22) ends it.
            next = SequenceState::UnlockPending;
            break;
        case SequenceState::Idle:
        default:  // no sequence sets any other value
            if ((progressMode == ProgressMode::PresetFileSent ||
                 progressMode == ProgressMode::UnitDownloadFir) &&
                progress)
                progress->Advance(1);
            break;
    }
    sequenceState = next;
}

void TfmMain::HandleLinkError(int code) {
    // A flooding peer ends an attempt like a silent one, and a connection
    // like any broken link.
    if ((code == kLinkErrorNoReply || code == kLinkErrorOverflow) && connecting) {
        ReleaseActiveLink();
        if (connectWindow) connectWindow->ContinueScan(0);
    }
    if (connected) {
        Disconnect();
        if (connectWindow) {
            connectWindow->ResetProgress();
            connectWindow->LinkBroken();
            connectWindow->ShowModal();
        }
    }
}
