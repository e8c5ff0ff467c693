#pragma once
// The device sequences: connect, identify, lock check and the initial read;
// preset store, recall and factory default; the FIR image read; the
// whole-unit upload and download; a preset file onto the device. They are
// driven by the device's replies (OnFrame) and by the host's timers
// (OnTimer): each reply handler sends the next request, and the
// acknowledgement 0x01 moves the step in `sequenceState` on. Nothing here
// waits for a reply. The host (the main window, or the command line) owns the
// links and shows what the sequences report. No Qt here.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LBstm.h"
#include "LCmd.h"
#include "LFileCommands.h"
#include "LSequenceHost.h"
#include "LSequenceState.h"
#include "LUnitRecords.h"

class LUnitControl;

namespace ostrel {

class LSequences {
  public:
    LSequences(LSequenceHost& host, LUnitControl& model);
    LSequences(const LSequences&) = delete;
    LSequences& operator=(const LSequences&) = delete;

    // ---- Replies and time (LSequences.cpp) ----
    // A reply from the active link, on the event thread, while the link's
    // worker waits for it to return, and the request it answers. The link has
    // read it and held it to that request (LReplies.h): each handler finds
    // the bytes it reads.
    void OnFrame(const LCmd& reply, const LCmd& request);
    // A link error of the active link (LLinkError).
    void OnLinkError(int code);
    void OnTimer(SeqTimer timer);
    // The acknowledgement 0x01 of a request (its code): when it is the
    // request the step in sequenceState waits for, the step sends its
    // follow-up. Another request's acknowledgement (an edit, a keep-alive
    // still in flight when the step began) moves no step.
    void OnAcknowledge(std::uint8_t request);
    // The processor refused a request (its answer 0x02): the step that
    // waited for it ends at once, with the refusal told (once for a run of
    // refusals) and nothing more of a transfer sent.
    void OnRefusal(std::uint8_t request);
    // A refusal that came while the link ended (LLinkKeeper::EndLink): of the
    // end command itself, or of what was still in flight (a backup's closing
    // select, a preset file's last parameters). Told as every refusal is,
    // "Command Error !!" with the request named: a warning where the work is
    // whole (the end command, a closing status or select), else the
    // command's failure.
    void OnRefusedAtEnd(std::uint8_t request);
    // "The processor refused <name> (0xNN)".
    static std::string RefusalDetail(std::uint8_t request);

    // ---- Connect, identify, the initial read, the end (LSequencesConnect.cpp) ----
    // Opens the link of the kind and sends the connect request; the replies
    // run the rest. A link that does not open is reported to the connect window.
    void Connect(LinkKind kind);
    // Closes the active link and, after a connection, returns to the offline state.
    void Disconnect();
    // Ends a connection as the link button does: the end command 0x11, then
    // the link closes once its queue is written.
    void EndConnection();
    // The end command 0x11, urgent: every end of a connection sends it from
    // here (the link button, a refused identity, the unlock's cancel, the
    // exit, the lock set-ups, and the clean end of a link, LLinkKeeper::EndLink).
    void SendEndCommand();
    // Starts the delayed close of the link (after an end command sent elsewhere).
    void StartDisconnect() { host_.StartTimer(SeqTimer::Disconnect); }
    // The USB device went away: the connection ends shortly.
    void UsbDeviceGone();
    // The machine lock's password (mode 0, the unlock), the read's resumption
    // after the device accepted it, and the unlock's cancel (0x11, then the
    // link closes).
    void SubmitUnlockPassword(const PasswordCode& password);
    void ResumeAfterUnlock();
    void CancelUnlock();
    // How long the delayed close waits for the queue: the link's time-out
    // with every retry, and some room.
    int DisconnectWaitLimitMs() const;

    // ---- Presets (LSequencesPresets.cpp) ----
    // Stores the live settings as preset index + 1 (index 0..29) under the
    // name's bytes (up to 14, in the device's code page).
    void StorePreset(int index, std::string_view name);
    // 0 the factory preset, 1..30 a stored one; then the settings are read back.
    void RecallPreset(int number);
    void StartFactoryDefault();
    // A channel copy or link change was sent: its acknowledgement reads everything again.
    // The copy 0x2A, or the keep-alive 0x12 that follows a link change.
    void ExpectChangeAck() { sequenceState = SequenceState::ChangeSent; }

    // ---- The FIR image read (LSequencesFirRead.cpp) ----
    // Selector 0 the live filters, 1..30 a stored preset.
    void StartFirRead(std::uint8_t selector);
    // Reads the parameter image alone (0x27 from chunk 0), as the initial
    // read ends; OnReadComplete once chunk 27 is in the model.
    void StartParameterRead();

    // ---- Whole-unit transfers and files (LSequencesTransfer.cpp, LSequencesFiles.cpp) ----
    // Upload: every stored preset into a unit file (the file dialog asks where).
    void StartUpload();
    // File > Open: a preset file into the model, and onto the device when connected.
    bool OpenPresetFile();
    // File > Download: a unit file onto the device (refused offline).
    bool DownloadUnitFile();
    // Advances the progress by one, then sends a channel's coefficients as
    // 'Z' packets (0x5A) for stored preset 1..30.
    void SendFirCoefficientsToEeprom(std::uint8_t preset, int channel, int count);

    // ---- State, open to the program and its tests ----
    bool connecting = false;  // a link was opened, the connect reply 0x10 is awaited
    bool connected = false;   // the device answered the connect request
    bool online = false;      // the device's identity was accepted
    SequenceState sequenceState = SequenceState::Idle;  // the step waiting for an acknowledgement
    ProgressMode progressMode = ProgressMode::None;
    int currentPreset = 0;        // 0 factory, 1..30 user presets
    std::uint8_t lockMask = 0;    // unit status byte 5: the locks in force (lockbits)
    std::uint8_t lockState = 0;   // unit status byte 9: the locks set (lockbits)
    bool readBeyondNames = true;  // off: a connect reads no FIR image and no parameters
    // On: a connect reads the parameter image and nothing else (no preset
    // flags, names or FIR image), for a command that edits a setting or two.
    bool parametersOnly = false;
    std::string identity;      // the identity text of the device
    int disconnectWaitMs = 0;  // how long the delayed close has waited for the queue
    LSequenceEvents* events = nullptr;
    // The parameter image is being read (chunk 0 asked, the last not yet in):
    // the model holds part of the device's settings and part of the last.
    bool readingParameters = false;
    // The read under way follows a channel copy or a link change (its
    // acknowledgement started it), not a connect, a recall or a factory
    // default: the device holds what the program sent. Cleared once the
    // read's end has been told (OnReadComplete reads it).
    bool readFollowsChange = false;

    // The FIR read.
    int firCursor = 0;               // next coefficient, 0..16383 over inputs then outputs
    int firBlockOffset = 0;          // offset of the next coefficient in the next block
    int firChannel = 0;              // channel being filled
    std::uint8_t firReadPreset = 0;  // 0 live read, 1..30 the stored preset read

    // The transfers.
    std::uint8_t uploadPreset = 0xFF;  // stored preset being read, 1..30; 0xFF none
    bool uploadFirRefused = false;     // a stored preset's FIR was refused: told at the end
    int downloadPreset = 1;            // unit-file record being sent, 1..31
    std::vector<BSTM> presetFirData = std::vector<BSTM>(30);  // FIR image per device preset
    std::vector<BSTM> unitRecords;                            // records of the loaded unit file
    BSTM unitHeader;                                          // its 31-byte header

  private:
    // Reply handlers.
    void OnLinkUp();
    void CheckIdentity(std::span<const std::uint8_t> payload);
    void OnUnitStatus(std::span<const std::uint8_t> payload);
    void OnPresetFlags(std::span<const std::uint8_t> payload);
    void OnPresetListStart(std::uint8_t preset);
    void OnPresetName(std::span<const std::uint8_t> payload);
    void OnParameterChunk(std::span<const std::uint8_t> payload);
    void ReadFirBlock(std::span<const std::uint8_t> payload, bool live);
    // After a whole image: a channel holding a coefficient outside -50..50
    // becomes the identity; true when one was refused.
    bool CheckReadFirCoefficients();
    void RequestPresetBlock(int preset);
    void OnStoredPresetChunk(std::span<const std::uint8_t> payload);
    void EndOfStoredPreset();
    void OnPresetChunkAck(std::span<const std::uint8_t> payload);
    void SendNextPresetBlock(int record);
    void SendPresetFir(int k, const BSTM& record);
    // The file commands' view of the program (LSequencesFiles.cpp).
    friend class SequenceFileHost;
    void BeginUnitDownload(UnitFileContents contents);
    void ShowUnitDownloadProgress();
    bool WriteUnitFile();
    void PresetFileDone();

    // Timer ticks.
    void ComScanTick();
    void DisconnectTick();
    void LinkBrokenTick();
    void UploadTick();
    void UploadEndTick();
    void DownloadEndTick();

    void SendCmd(const LCmd& packet);
    std::uint8_t Id() const { return host_.GetDeviceId(); }
    LSequenceLink& Link() const { return host_.Link(); }

    void ReleaseActiveLink();
    // Reopens the connect window with the link-broken notice.
    void ReportLinkBroken();

    LSequenceHost& host_;
    LUnitControl& model_;
    std::string_view refusedIdentityKey_;  // told by the IdentityRefused timer
    bool uploadWritten_ = false;           // the upload's unit file was written
    int presetFileAcks_ = 0;               // acknowledgements while a preset file goes out
    bool quietEnd_ = false;     // the connection's end is told already: a failing link adds nothing
    bool refusalTold_ = false;  // a refusal is told; the next answer that is none makes room again
    // What a recall or a store shows before the processor has answered it
    // (the preset in use, a stored preset's flag and name), given back when
    // the processor refuses it: it still holds what it held.
    struct PresetShown {
        int currentPreset = 0;
        int flagIndex = -1;  // the store's preset, or none
        std::uint8_t flag = 0;
        unit::PresetName name{};
    };
    PresetShown presetBefore_;
    void KeepPresetShown(int flagIndex);
    void GivePresetShownBack(bool nameTaken);
    std::array<std::uint8_t, 50> chunkBuffer_{};
};

}  // namespace ostrel
