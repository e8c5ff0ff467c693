// The reply dispatcher and the clock of the sequences: every frame the device
// sends comes in here while the link's worker waits for it. Handlers may send
// (the requests queue behind the reply) but never wait for a reply.
#include "LSequences.h"

#include <cstdio>
#include <string>

#include "LCmd.h"
#include "LLinkOwner.h"
#include "LReplies.h"
#include "LUnitControl.h"

namespace ostrel {

namespace {

// Reply codes of the device: most are the code of the request they answer.
enum : std::uint8_t {
    kAck = mcs::Ack,
    kNak = mcs::Nak,
    kConnect = mcs::Connect,
    kIdentity = mcs::Identify,
    kPresetListStart = mcs::PresetListStart,
    kUnitHeader = mcs::ReadEeprom,
    kPresetFlags = mcs::ReadPresetFlags,
    kDumpChunk = mcs::DumpChunk,
    kDownloadAck = mcs::Download,
    kStoredChunk = mcs::ReadPresetChunk,
    kPresetName = mcs::ReadPresetName,
    kUnitStatus = mcs::ReadUnitStatus,
    kPassAnswer = mcs::PassSubmit,
    kLevels = mcs::ReadLevels,
    kFirBlock = mcs::ReadFirBlock,
    kPresetFileDone = mcs::PresetFileDone,
};

}  // namespace

LSequences::LSequences(LSequenceHost& host, LUnitControl& model) : host_(host), model_(model) {}

void LSequences::SendCmd(const LCmd& packet) {
    // A sequence's request is never merged with another or dropped by the
    // send queue (only edits from the controls are): it goes as urgent.
    host_.SendCmd(packet, true);
}

void LSequences::ReleaseActiveLink() {
    if (const auto kind = Link().ActiveKind()) Link().ReleaseLink(*kind);
}

void LSequences::OnFrame(const LCmd& reply, const LCmd& request) {
    const std::uint8_t id = reply.deviceId;
    // Each handler works on its own copy: a handler may run a modal loop.
    const BSTM payload = reply.data;
    const std::span<const std::uint8_t> p(payload);
    LProgressWindow* progress = host_.Progress();

    // Serial and network are shared media: a reply of another device ends the
    // scan attempt (outside this delivery) and is never handled.
    if ((Link().HasLink(LinkKind::Serial) || Link().HasLink(LinkKind::Net)) &&
        id != host_.GetDeviceId()) {
        host_.StartTimer(SeqTimer::ComScan);
        return;
    }
    // Over USB the one device attached is ours, whatever its ID.
    if (Link().HasLink(LinkKind::Usb)) host_.SetDeviceId(id);

    if (reply.code != kNak) refusalTold_ = false;
    switch (reply.code) {
        case kAck:
            OnAcknowledge(request.code);
            break;
        case kNak:
            if (events) events->OnRefusedRequest(request);
            OnRefusal(request.code);
            break;
        case kConnect:
            if (progressMode == ProgressMode::UnitDownloadFir) {
                progressMode = ProgressMode::None;
                host_.StartTimer(SeqTimer::DownloadEnd);
            } else if (connecting) {
                OnLinkUp();
            }
            // Otherwise the link is up already: a slow device answers the
            // connect and each of its resends, and every further answer
            // would start the identify and the whole read once more.
            break;
        case kIdentity:
            if (LConnectWindow* window = host_.ConnectWindow()) window->ContinueScan(1);
            CheckIdentity(p);
            break;
        case kPresetListStart:
            OnPresetListStart(p[0]);
            break;
        case kUnitHeader:
            model_.SetUnitHeader(p);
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
            if (p[0] == 0)
                if (LLockDialogs* lock = host_.LockDialogs()) lock->SetUnlockAnswer(p[1]);
            break;
        case kLevels: {
            if (LMainFace* face = host_.Face()) face->ShowLevels(p);
            // A preset file's parameters are through once more than ten of
            // their acknowledgements came before a level reply. The bar counts
            // them; a program without one has the sequences count.
            const int acknowledged = progress ? progress->Position() : presetFileAcks_;
            if (progressMode == ProgressMode::PresetFileSent && acknowledged > 10) {
                progressMode = ProgressMode::None;
                SendCmd(CM_MCS_CMD(Id(), mcs::KeepAlive));
                if (progress) progress->Close();
                PresetFileDone();
            }
            break;
        }
        case kFirBlock:
            ReadFirBlock(p, firReadPreset == 0);
            break;
        case kPresetFileDone:
            if (p[0] == 1 && progressMode != ProgressMode::None) {
                const bool presetFile = progressMode == ProgressMode::PresetFileSent;
                SendCmd(CM_MCS_CMD(Id(), mcs::KeepAlive));
                if (progress) progress->Fill();
                progressMode = ProgressMode::None;
                if (progress) progress->Close();
                if (presetFile) PresetFileDone();
            }
            break;
        default:
            break;
    }
}

void LSequences::PresetFileDone() {
    if (events) events->OnPresetFileSent();
}

namespace {

// The request whose acknowledgement a step waits for.
bool AcknowledgesStep(SequenceState state, std::uint8_t request) {
    switch (state) {
        case SequenceState::RecallSent:
            return request == mcs::RecallPreset;
        case SequenceState::StoreNameSent:
            return request == mcs::PresetName;
        case SequenceState::StoreSent:
            return request == mcs::StorePreset;
        case SequenceState::FactoryDefaultSent:
        case SequenceState::DownloadStarted:
            return request == mcs::StartDownload;
        case SequenceState::ChangeSent:
            return request == mcs::CopyChannel || request == mcs::KeepAlive;
        case SequenceState::PresetSelected:
            return request == mcs::ReadDump;
        case SequenceState::UnitHeaderWritten:
            return request == mcs::WriteEeprom;
        case SequenceState::UnlockPending:
        case SequenceState::Idle:
        default:
            return true;
    }
}

}  // namespace

// The acknowledgement 0x01 moves the sequence in progress on by one step.
void LSequences::OnAcknowledge(std::uint8_t request) {
    LProgressWindow* progress = host_.Progress();
    // An acknowledgement of a request sent before the step began.
    if (!AcknowledgesStep(sequenceState, request)) return;
    SequenceState next = SequenceState::Idle;
    switch (sequenceState) {
        case SequenceState::RecallSent:  // the preset is loaded: read it back, FIR image first
            host_.StopTimer(SeqTimer::PresetLoadCount);
            if (progress) {
                progress->Fill();
                progress->Close();
            }
            Link().SetLinkTimeout(5000);
            StartFirRead(0);
            break;
        case SequenceState::StoreNameSent:  // the name is stored: store the preset itself
            Link().SetLinkTimeout(10000);
            SendCmd(CM_MCS_CMD(Id(), mcs::StorePreset, std::uint8_t(currentPreset)));
            if (progress) progress->SetPosition(1);
            next = SequenceState::StoreSent;
            break;
        case SequenceState::StoreSent:
            if (progress) progress->Fill();
            SendCmd(CM_MCS_CMD(Id(), mcs::KeepAlive));
            if (progress) progress->Close();
            if (LMainFace* face = host_.Face()) face->StartLevelPoll();
            if (events) events->OnStoreComplete();
            break;
        case SequenceState::FactoryDefaultSent:  // factory settings restored: read everything again
        case SequenceState::ChangeSent:          // channel copy or link change: the same
            readFollowsChange = sequenceState == SequenceState::ChangeSent;
            Link().SetLinkTimeout(5000);
            SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetFlags));
            break;
        case SequenceState::PresetSelected:  // a stored preset is selected: read its chunks
            Link().SetLinkTimeout(5000);
            SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetChunk, 0));
            break;
        case SequenceState::DownloadStarted: {  // download accepted: write the unit header
            host_.StopTimer(SeqTimer::PresetLoadCount);
            if (progress) {
                progress->SetPosition(0);
                progress->SetMaximum(38610);
                progress->SetText(sid::DownloadPreset);
            }
            next = SequenceState::UnitHeaderWritten;
            BSTM header(30, 0);
            for (std::size_t i = 0; i < 30 && i + 1 < unitHeader.size(); ++i)
                header[i] = unitHeader[i + 1];
            SendCmd(CM_MCS_WRITE_EEPROM(Id(), 1, header));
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
            if (progressMode == ProgressMode::PresetFileSent) ++presetFileAcks_;
            if ((progressMode == ProgressMode::PresetFileSent ||
                 progressMode == ProgressMode::UnitDownloadFir) &&
                progress)
                progress->Advance(1);
            break;
    }
    sequenceState = next;
}

namespace {

// The requests of the read that follows a connect, a recall, a factory
// default or a change: the model holds part of the processor's settings
// until it ends.
bool ReadsTheProcessor(std::uint8_t request, std::uint8_t firReadPreset) {
    switch (request) {
        case mcs::ReadUnitStatus:
        case mcs::ReadPresetFlags:
        case mcs::PresetListStart:
        case mcs::ReadPresetName:
        case mcs::NextChunk:
            return true;
        case mcs::ReadFirBlock:
            return firReadPreset == 0;  // the live filters, not a stored preset's
        default:
            return false;
    }
}

}  // namespace

void LSequences::OnRefusal(std::uint8_t request) {
    if (events) events->OnRefused(request);
    LProgressWindow* progress = host_.Progress();
    LMainFace* face = host_.Face();
    // Before the identity is taken the connect is an attempt still: a
    // processor that refuses it (or its identify) is no processor to talk to.
    const bool attempt = (connecting && !connected) || (connected && !online);
    // A read refused half way leaves a model that is neither the processor's
    // nor what was there: the connection ends, and the window is the user's.
    const bool readCut = online && ReadsTheProcessor(request, firReadPreset);
    // The step that waited for this request's acknowledgement: nothing
    // follows it now.
    bool presetStep = false;  // a recall, a store or the factory settings
    if (sequenceState != SequenceState::Idle && sequenceState != SequenceState::UnlockPending &&
        AcknowledgesStep(sequenceState, request)) {
        if (sequenceState == SequenceState::DownloadStarted ||
            sequenceState == SequenceState::UnitHeaderWritten)
            downloadPreset = 0;
        const bool recallOrStore = sequenceState == SequenceState::RecallSent ||
                                   sequenceState == SequenceState::StoreNameSent ||
                                   sequenceState == SequenceState::StoreSent;
        // The window shows what the processor still holds.
        if (recallOrStore) GivePresetShownBack(sequenceState == SequenceState::StoreSent);
        presetStep = recallOrStore || sequenceState == SequenceState::FactoryDefaultSent;
        sequenceState = SequenceState::Idle;
    }
    host_.StopTimer(SeqTimer::PresetLoadCount);
    // The progress window the FIR read shows a moment after its first block
    // must not open over the message now: nothing more comes to close it.
    host_.StopTimer(SeqTimer::ProcessShow);
    const bool transfer =
        progressMode != ProgressMode::None ||
        (downloadPreset >= 1 && downloadPreset <= unit::kPresets && !unitRecords.empty()) ||
        (uploadPreset >= 1 && uploadPreset <= unit::kPresets);
    if (transfer) {
        // What of the transfer still waits is not sent: the processor said no.
        Link().DropWaitingFrames();
        progressMode = ProgressMode::None;
        downloadPreset = 0;
        unitRecords.clear();
        uploadPreset = 0xFF;
        firReadPreset = 0;
    }
    if (progress) progress->Close();
    if (face) face->SetWindowEnabled(true);
    if (transfer) host_.EnableWindow(false);
    if (presetStep && online && !transfer) {
        // The processor kept its preset: the meters its step stopped go on,
        // and the recall's long wait for a preset to load is over.
        Link().SetLinkTimeout(5000);
        if (face) face->StartLevelPoll();
    }
    if (readCut) readingParameters = false;
    if (!refusalTold_) {
        refusalTold_ = true;
        host_.ReportFailure({FailureKind::Refused, sid::InfoErrorCmd, RefusalDetail(request)});
    }
    if (attempt) {
        ReleaseActiveLink();
        if (LConnectWindow* window = host_.ConnectWindow()) window->ContinueScan(0);
    } else if (readCut && Link().ActiveKind()) {
        // As the link button ends it: the end command, then the link closes.
        EndConnection();
    }
}

void LSequences::OnRefusedAtEnd(std::uint8_t request) {
    if (events) events->OnRefused(request);
    // The end command, and what closes a command's work (the status after a
    // read or a store, a backup's closing select): what was made is whole,
    // and the refusal is a warning. Anything else was still being taken by
    // the processor (a preset file's last parameters): the work is not whole.
    const bool whole = request == mcs::EndConnection || request == mcs::KeepAlive ||
                       request == mcs::ReadDump || request == mcs::ReadLevels;
    if (whole)
        host_.ShowInfo(sid::InfoErrorCmd, RefusalDetail(request));
    else
        host_.ReportFailure({FailureKind::Refused, sid::InfoErrorCmd, RefusalDetail(request)});
}

std::string LSequences::RefusalDetail(std::uint8_t request) {
    const char* name = mcs::RequestName(request);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", request);
    std::string detail = "The processor refused ";
    detail += name ? std::string(name) + " (" + code + ")" : std::string(code);
    return detail;
}

void LSequences::OnLinkError(int code) {
    // A flooding peer, one that closed the connection or one whose replies
    // do not fit, ends an attempt like a silent one, and a connection like
    // any broken link.
    if ((code == kLinkErrorNoReply || code == kLinkErrorOverflow || code == kLinkErrorPeerClosed ||
         code == kLinkErrorBadReply) &&
        connecting) {
        ReleaseActiveLink();
        if (LConnectWindow* window = host_.ConnectWindow()) window->ContinueScan(0);
    }
    if (connected) {
        const bool told = quietEnd_;
        Disconnect();
        if (told) return;
        // Replies that do not fit are no lost link: the user is told why the
        // connection ended before the connect window opens again.
        if (code == kLinkErrorBadReply)
            host_.ReportFailure({FailureKind::LinkLost, sid::InfoErrorReply, {}});
        ReportLinkBroken();
    }
}

void LSequences::ReportLinkBroken() {
    if (LConnectWindow* window = host_.ConnectWindow()) {
        window->ResetProgress();
        window->LinkBroken();
        window->ShowModal();
    }
}

void LSequences::OnTimer(SeqTimer timer) {
    if (!SeqTimerSpecOf(timer).repeat) host_.StopTimer(timer);
    switch (timer) {
        case SeqTimer::ComScan:
            ComScanTick();
            break;
        case SeqTimer::Disconnect:
            DisconnectTick();
            break;
        case SeqTimer::LinkBroken:
            LinkBrokenTick();
            break;
        case SeqTimer::UnlockPrompt:
            if (sequenceState == SequenceState::UnlockPending)
                if (LLockDialogs* lock = host_.LockDialogs()) lock->ShowUnlock();
            break;
        case SeqTimer::ProcessShow:
            if (LProgressWindow* progress = host_.Progress()) progress->ShowModal();
            break;
        case SeqTimer::PresetLoadCount:
            if (LProgressWindow* progress = host_.Progress()) progress->Advance(1);
            break;
        case SeqTimer::Upload:
            UploadTick();
            break;
        case SeqTimer::UploadEnd:
            UploadEndTick();
            break;
        case SeqTimer::DownloadEnd:
            DownloadEndTick();
            break;
        case SeqTimer::IdentityRefused:
            // The box is modal: it shows after the delivery that refused the
            // identity has returned, so the end command went out already.
            // The link goes down while the box shows, not once the user has
            // closed it: an answered end command is not written again on
            // every time-out, nor is the connection kept meanwhile.
            host_.StartTimer(SeqTimer::Disconnect);
            host_.ReportFailure({FailureKind::WrongUnit, refusedIdentityKey_, {}});
            break;
        case SeqTimer::FirRefused:
            host_.ShowInfo(sid::InfoErrorFirCoeff);
            break;
    }
}

}  // namespace ostrel
