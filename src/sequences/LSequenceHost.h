#pragma once
// What the sequences need of the program that runs them - the editor's main
// window, or the command line: the model's services (send, device ID, FIR
// arrays), the link, a clock, and the windows (or their stand-ins) that show
// what happens. Every call runs on the program's one event thread. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LFileUi.h"
#include "LMainServices.h"
#include "LSequenceFailure.h"
#include "LSequenceUi.h"

namespace ostrel {

// The three links a program may hold. The send path and the link settings
// use the serial link when there is one, else the USB link, else the network.
enum class LinkKind { Serial, Usb, Net };
// One link is open at a time; were there several, the serial link would be
// the one in use, then USB, then the network.
inline constexpr LinkKind kLinkOrder[] = {LinkKind::Serial, LinkKind::Usb, LinkKind::Net};

// The timers of the sequences. The program runs them and calls
// LSequences::OnTimer when one fires; starting a running timer starts it
// again from zero. All are one-shot but the preset load count.
enum class SeqTimer : int {
    ComScan,          // a reply of another device ends the scan attempt
    Disconnect,       // close the link once what is queued on it is written
    LinkBroken,       // the USB device went away: end the connection
    UnlockPrompt,     // the unlock prompt, a second after the machine-lock status
    ProcessShow,      // the read's progress window shows
    PresetLoadCount,  // the bar moves on while the device loads a preset
    Upload,           // an upload's last record is in: write the file
    UploadEnd,        // a moment after the file: leave the stored-preset reads
    DownloadEnd,      // the download's last reply: restart the device
    IdentityRefused,  // tell a refused identity once the delivery has returned
    FirRefused,       // tell a refused FIR read once the delivery has returned
};
// FirRefused stays the last timer: a new one goes before it.
inline constexpr int kSeqTimerCount = static_cast<int>(SeqTimer::FirRefused) + 1;

struct SeqTimerSpec {
    int ms;
    bool repeat;
};

constexpr SeqTimerSpec SeqTimerSpecOf(SeqTimer timer) {
    switch (timer) {
        case SeqTimer::ComScan:
            return {1, false};
        case SeqTimer::Disconnect:
            return {300, false};
        case SeqTimer::LinkBroken:
            return {300, false};
        case SeqTimer::UnlockPrompt:
            return {1000, false};
        case SeqTimer::ProcessShow:
            return {100, false};
        case SeqTimer::PresetLoadCount:
            return {10, true};
        case SeqTimer::Upload:
            return {300, false};
        case SeqTimer::UploadEnd:
            return {300, false};
        case SeqTimer::DownloadEnd:
            return {1, false};
        case SeqTimer::IdentityRefused:
            return {0, false};
        case SeqTimer::FirRefused:
            return {0, false};
    }
    return {0, false};
}

// The link as the sequences see it: LLinkKeeper in a program, a fake in
// tests. Every call runs on the program's event thread.
class LSequenceLink {
  public:
    virtual ~LSequenceLink() = default;
    virtual bool HasLink(LinkKind kind) const = 0;
    // The link in use (kLinkOrder), or none.
    std::optional<LinkKind> ActiveKind() const {
        for (LinkKind kind : kLinkOrder)
            if (HasLink(kind)) return kind;
        return std::nullopt;
    }
    // Creates the link of the kind and opens it, after closing an old link of
    // that kind; the network link also starts its TCP connection. False when
    // the link does not open (it is gone again then).
    virtual bool OpenLink(LinkKind kind) = 0;
    // Closes and deletes the link of the kind, if there is one. Inside the
    // link's own frame delivery the close is deferred until it has returned.
    virtual void ReleaseLink(LinkKind kind) = 0;
    // Ends the network link's TCP connection once its last frames are written.
    virtual void CloseNetConnection() {}
    // The settings of the active link; nothing without one.
    virtual void SetLinkTimeout(int ms) = 0;
    virtual void SetLinkMaxRetries(int count) = 0;
    virtual void SetKeepAliveOff(bool off) = 0;
    // The active link's time-out and retry count; 0 without a link.
    virtual int LinkTimeoutMs() const = 0;
    virtual int LinkMaxRetries() const = 0;
    // The active link holds frames queued, or handed over and not written.
    virtual bool LinkHasPending() const = 0;
    // Forgets the requests that wait behind the one in flight (a transfer
    // the processor refused: nothing more of it goes).
    virtual void DropWaitingFrames() {}
    // How the window names the active link: the serial port, "USB", or
    // "IP : " and the device address.
    virtual std::string LinkName() const = 0;
};

class LSequenceHost : public LMainServices {
  public:
    // ---- The link ----
    virtual LSequenceLink& Link() = 0;
    // Takes a new device ID (1..254; anything else changes nothing) and
    // shows it where the program shows it.
    virtual void SetDeviceId(int id) = 0;

    // ---- The clock ----
    virtual void StartTimer(SeqTimer timer) = 0;
    virtual void StopTimer(SeqTimer timer) = 0;

    // ---- What shows the sequences; each may be null but the file dialogs ----
    virtual LConnectWindow* ConnectWindow() = 0;
    virtual LProgressWindow* Progress() = 0;
    virtual LLockDialogs* LockDialogs() = 0;
    virtual LMainFace* Face() = 0;
    virtual LFileDialogs& FileDialogs() = 0;
    // The information box with the text of a language key (and a detail
    // line); it must not block inside a frame delivery. The sequences show
    // here what they go on after (a FIR coefficient out of range).
    virtual void ShowInfo(std::string_view sidKey, std::string_view detail = {}) = 0;
    // What ended a sequence. The window shows its message as any other.
    virtual void ReportFailure(const SequenceFailure& failure) {
        ShowInfo(failure.sidKey, failure.detail);
    }
    // The loading flag around a refresh of the controls.
    virtual void SetLoading(bool on) = 0;
    // The window itself: its title back to the program's name, enabled again
    // (and brought forward).
    virtual void ShowOfflineTitle() {}
    virtual void EnableWindow(bool /*activate*/) {}
};

// Milestones of the sequences, for a program that waits on them (the command
// line). The window follows the same steps through its face and dialogs.
class LSequenceEvents {
  public:
    virtual ~LSequenceEvents() = default;
    // The device answered the identify request (before the type check).
    virtual void OnIdentity(std::string_view /*text*/) {}
    // The unit status was read: lock mask and lock state.
    virtual void OnUnitStatus(std::uint8_t /*lockMask*/, std::uint8_t /*lockState*/) {}
    // The 30 preset names are in (the read goes on with the FIR image unless
    // LSequences::readBeyondNames is off).
    virtual void OnPresetNamesRead() {}
    // The parameter image is read (after a connect, a recall, a factory
    // default or a change): the model holds the device's settings.
    virtual void OnReadComplete() {}
    // The device acknowledged a preset store.
    virtual void OnStoreComplete() {}
    // A preset file sent to the live settings is done.
    virtual void OnPresetFileSent() {}
    // An upload is over; `written` when the unit file was written.
    virtual void OnUploadComplete(bool /*written*/) {}
    // A download is over: the device restarts, the link ends next.
    virtual void OnDownloadComplete() {}
    // The connection ended (a requested end, a broken link or a refusal).
    virtual void OnOffline() {}
    // The processor refused a request (its answer 0x02), before the refusal
    // is told: every refusal, also those of a run told once.
    virtual void OnRefused(std::uint8_t /*request*/) {}
    // The same with the whole request refused (code and payload), just
    // before OnRefused: for whoever must know which of its packets it was.
    virtual void OnRefusedRequest(const LCmd& /*request*/) {}
};

}  // namespace ostrel
