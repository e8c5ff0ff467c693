#pragma once
// A processor's connection, for the front ends without a window (`ostrel`,
// `ostreld`): one link (network, serial or USB) on the program's event thread
// (LEventLoop), the device sequences of src/sequences, the parameter model,
// and the one owner of its edits (LSettingEditor) with its listeners. The
// windows the sequences drive have stand-ins here: a connect attempt in place
// of the connect window, the progress, the unlock dialog's question and the
// messages go to the program through LConnectionHost, which names what a
// connection needs of it. A failure ends the operation with its kind. No Qt.
//
// Every operation (Connect, Apply, Edit, Recall, Store, the reads) runs the
// event loop until the processor has answered what it sent, and holds the
// changes the editor announces meanwhile: the listeners hear them once the
// processor holds them, each setting once, from its value before the
// operation to its value after (a value that went and came back is no
// change). An edit the processor acknowledged is held as sent: nothing is
// read back but where the window reads back (a link group set). A
// connection kept current (KeepCurrent) reads the processor again whenever
// one of its answers says that the processor changed by itself.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "HidBackend.h"
#include "LAssignments.h"
#include "LEventLoop.h"
#include "LLinkKeeper.h"
#include "LSequenceHost.h"
#include "LSequences.h"
#include "LSettingEditor.h"
#include "LUnitControl.h"

namespace ostrel::device {

// Where the processor is.
struct LinkTarget {
    LinkKind kind = LinkKind::Net;
    std::string host;           // network: a name or an address
    std::uint16_t port = 9761;  // network: the device's TCP port
    std::string device;         // serial: the terminal device; USB: a hidraw path or empty
};

// What a connect reads of the processor.
enum class ReadScope {
    Names,       // identity, lock state, preset flags and names (as `ostrel info` shows them)
    Parameters,  // the parameter image alone: enough to read or edit a setting
    Everything,  // the window's whole initial read, FIR image included
};

// What a connection needs of the program that runs it. Every call comes on
// the event thread.
class LConnectionHost {
  public:
    virtual ~LConnectionHost() = default;
    // A transfer's progress: the step, the steps in all, the language key of
    // what is going on. Called often; the receiver throttles.
    virtual void OnProgress(int /*position*/, int /*maximum*/, std::string_view /*sidKey*/) {}
    // A question to the user: the password of a locked processor. Nothing,
    // and why, when there is none to give.
    virtual std::optional<std::string> AskPassword(std::string& why) {
        why = "the processor is locked";
        return std::nullopt;
    }
    // A message the connection goes on after (the FIR coefficients'), in English.
    virtual void OnWarning(const std::string& /*text*/) {}
    // What ended an operation (or the connection): its kind and its words.
    virtual void OnFailure(FailureKind /*kind*/, const std::string& /*why*/) {}
    // A level reply 0x40 (the payload: LMeters.h reads it).
    virtual void OnLevels(std::span<const std::uint8_t> /*payload*/) {}
    // The program no longer waits (it ends meanwhile): a wait gives up.
    virtual bool Abandoned() const { return false; }
};

// Hears what moved on the processor, once the processor holds it: each
// setting as the editor announces it (its name, before and after, the
// source: "ostrel", "api", "forward", "undo", "device" for what the
// processor changed itself - a read, a recall, its front panel), then the
// end of the operation.
class LConnectionListener : public settings::LSettingListener {
  public:
    // The last setting of one operation has been told.
    virtual void OnChangesEnd() {}
    // The preset in use, or a stored preset's name, may have changed (a
    // recall, a store, a preset recalled at the processor).
    virtual void OnPresetsChanged() {}
};

class LConnection : public LSequenceHost,
                    private LSequenceEvents,
                    private settings::LSettingListener {
  public:
    // Parts of the connection (stand-ins, media) that need its state.
    struct Parts;

  private:
    // First: the owner of the link takes the media from the parts.
    LEventLoop& loop_;
    platform::HidBackend* hidBackend_;
    LFileDialogs& files_;
    LConnectionHost& host_;
    LinkTarget target_;
    std::unique_ptr<Parts> parts_;
    LLinkKeeper links_;

  public:
    // hidBackend: the USB device access (hidapi in the program, a fake in
    // tests); files: the files the program names, in place of the file
    // dialogs; host: what the program shows and answers.
    LConnection(LEventLoop& loop, platform::HidBackend* hidBackend, LFileDialogs& files,
                LConnectionHost& host);
    ~LConnection() override;
    LConnection(const LConnection&) = delete;
    LConnection& operator=(const LConnection&) = delete;

    LSequences& Sequences() { return sequences_; }
    const LSequences& Sequences() const { return sequences_; }
    // The owner of the link.
    LLinkKeeper& Keeper() { return links_; }
    LUnitControl& Model() { return model_; }
    const LUnitControl& Model() const { return model_; }
    // The one owner of this processor's edits. Its panel lock is the
    // processor's, as the unit status told it.
    settings::LSettingEditor& Editor();
    // What moved, once the processor holds it (see above). A listener stays
    // until removed.
    void AddListener(LConnectionListener& listener);
    void RemoveListener(LConnectionListener& listener);

    // ---- Connecting ----
    // Connects to the target as the window's connect does (the connect
    // window's budget for the attempt, counted as the link counts its
    // time-outs) and reads what `scope` says: false, with the failure, when
    // no processor answered or the read failed. A link held before is
    // closed first. The first read is the model's start: nothing moved; a
    // read after a reconnect tells what differs from what was held.
    bool Connect(const LinkTarget& target, ReadScope scope);
    // The link is up, the processor has answered and no failure of the
    // link has ended it (a refusal or a lock ends an operation, not the link).
    bool Online() const;
    // Holds the processor current for as long as the connection lives (the
    // service): an operation's refusal or lock ends it but not the link, a
    // refused edit has the parameters read back, and while the link is idle
    // the processor's image and its preset in use are looked at in turn, a
    // request every `lookEvery` (none when zero); one that differs from the
    // model (a front panel, a preset recalled at the processor, an edit that
    // went elsewhere) has the processor read whole again. The default looks
    // at the whole (28 chunks and the preset) within a second.
    static constexpr std::chrono::milliseconds kLookEvery{30};
    void KeepCurrent(bool on, std::chrono::milliseconds lookEvery = kLookEvery);
    // No look at the processor, and no read of it, until `quiet` from now
    // (another program's requests are passing through).
    void PauseLooks(std::chrono::milliseconds quiet);
    // Has the processor read whole (ReadWhole) once `quiet` has passed since
    // the last pause and no operation runs, its changes told as `source`'s:
    // the processor changed in a way the model cannot follow. Asked again
    // before it ran, it still runs once.
    void ReadWholeSoon(std::chrono::milliseconds quiet, std::string_view source);
    // Such a read is still to come.
    bool ReadWanted() const { return readWanted_; }

    // ---- Operations: each runs the loop until the processor has answered ----
    // Checks and sends assignments through the editor, as the window sends
    // the same edits (a new link group as the link window's Set applies it:
    // the copies and masks, then 0x12, whose answer starts the window's
    // whole re-read). True once every request is acknowledged; false when
    // one was refused, the link failed or the processor refused the edit
    // before anything was sent (`Check` first to tell why).
    bool Apply(std::vector<Assignment>& assignments, std::string_view source);
    // An edit of several fields at once (a band set whole, an import) through
    // the editor (its Write), then the processor's acknowledgements.
    bool Edit(std::string_view source, const std::function<void(LUnitControl&)>& write);
    // Settings put back as an undo puts them back, each block in its one
    // packet (LSettingEditor::Restore: judged whole first, all or nothing),
    // then the acknowledgements; a link group moved is read back as the
    // window reads it after a link change.
    bool Restore(std::span<const settings::LSettingEditor::Move> moves, std::string_view source,
                 bool linksMoved);
    // Recalls preset 0..30 and reads back what it brought (FIR image and
    // parameters, as the window does).
    bool Recall(int number);
    // Stores the live settings as preset 1..30 under the name's 14 bytes.
    bool Store(int number, const std::string& nameBytes);
    // Reads the parameter image; reads everything as the window does after
    // a link change (preset flags, names, the FIR image, the parameters).
    // What the read finds moved is told as `source`'s.
    bool ReadParameters(std::string_view source = "device");
    bool ReadWhole(std::string_view source = "device");
    // Runs the loop until done() holds; false when the operation failed, was
    // interrupted, abandoned or stalled (sent nothing for the longer of two
    // minutes and the link's whole retry time).
    bool Await(const std::function<bool()>& done);
    // Runs the loop until the processor has answered every request sent
    // through the connection; false as Await. A refused edit of a
    // connection kept current has the parameters read back first.
    bool AwaitAnswers();
    // The changes announced while one lives are held, and told when the
    // outermost ends: an operation of the program's own (a forwarded
    // frame and its effect).
    class Operation {
      public:
        explicit Operation(LConnection& c);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

      private:
        LConnection& c_;
    };
    bool Busy() const { return depth_ > 0; }

    // ---- Requests of others (a forwarded client) ----
    // Sends a request the sequences know nothing of, in turn with the rest
    // (urgent: never merged); `answered` gets its answer before the
    // sequences could see it, or null when none comes (the link ended).
    void SendOwn(const LCmd& request, std::function<void(const LLinkAnswer*)> answered);
    // The effect of a request that another program sent and the processor
    // acknowledged, as an edit of the owner (its announcements, the source
    // named). False when the model cannot follow it (no parameter packet):
    // the caller has it read back.
    bool TakeAcknowledged(const LCmd& request, std::string_view source);

    // ---- The state of the last operation ----
    // How it failed, once it has, and why, for the user.
    std::optional<FailureKind> failed;
    std::string failure;
    bool Running() const { return !failed; }
    // Ends the operation with this kind of failure, unless it has ended already.
    void Fail(FailureKind kind, std::string why);
    // The attempt found no device (silence, a foreign ID, a failed open).
    void NoAnswer();
    // The connection broke while an operation used it.
    void LinkLost();
    bool found = false;  // the device answered the identify request
    bool namesRead = false;
    int readsComplete = 0;
    bool storeComplete = false;
    bool presetFileSent = false;
    bool uploadComplete = false, uploadWritten = false;
    bool downloadComplete = false;
    bool offline = false;
    // The preset names the recall list would show: [0] F00, [n] Un.
    std::array<std::string, 31> presetNames;
    // The panel-lock flag bytes the unit status gave (inputs, outputs, presets).
    std::array<std::uint8_t, 3> panelLockFlags{};
    // Requests sent other than the keep-alive and the level poll: a stalled
    // sequence sends none.
    std::uint64_t stepsSent = 0;

    // Ends the link cleanly, as the window's exit does (LLinkKeeper::EndLink:
    // the end command, the wait until the link has settled, the close), with
    // the loop running meanwhile. After an interruption the frames waiting
    // behind the request in flight are dropped, and the sequences hear no
    // timer either.
    void EndLink(WaitingFrames waiting);
    // Closes the link now.
    void CloseLink();
    int LinkTimeoutMs() const { return links_.LinkTimeoutMs(); }
    int LinkMaxRetries() const { return links_.LinkMaxRetries(); }
    std::string LinkName() const { return links_.LinkName(); }
    // Why a connection ended that the program did not end: the cause the
    // link told, in words for the user.
    std::string LinkLostReason() const;

    // ---- LMainServices ----
    bool IsLoading() const override { return loading_; }
    std::uint8_t GetDeviceId() const override { return links_.DeviceId(); }
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = kFrameFull) override;
    int SetCurvePending(int channel) override { return 1 << channel; }
    InputFirArrays& InputFirCoeffs() override { return inputFir_; }
    OutputFirArrays& OutputFirCoeffs() override { return outputFir_; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps_; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps_; }
    LPresetNameList* RecallPresetList() override;
    LPresetNameList* StorePresetList() override { return nullptr; }

    // ---- LSequenceHost ----
    LSequenceLink& Link() override { return links_; }
    void SetDeviceId(int id) override { links_.SetDeviceId(id); }
    void StartTimer(SeqTimer timer) override;
    void StopTimer(SeqTimer timer) override;
    LConnectWindow* ConnectWindow() override;
    LProgressWindow* Progress() override;
    LLockDialogs* LockDialogs() override;
    LMainFace* Face() override;
    LFileDialogs& FileDialogs() override;
    void ShowInfo(std::string_view sidKey, std::string_view detail = {}) override;
    void ReportFailure(const SequenceFailure& failure) override;
    void SetLoading(bool on) override { loading_ = on; }

    // For the stand-ins of the windows.
    LConnectionHost& Host() { return host_; }

  private:
    // Makes the medium ready (the TCP connection, the serial port checked,
    // the USB device found); a reason when it cannot be.
    std::optional<std::string> PrepareMedium(const LinkTarget& target,
                                             std::chrono::milliseconds timeout);
    // Forgets how the last connection went (its failure, what it read).
    void ResetForConnect();
    // The answer of every request goes through here before the sequences
    // see it: what is owed, and the answers of the connection's own requests.
    bool TakeAnswer(const LLinkAnswer& answer);
    void DropOwnRequests();
    // What the editor announces (the connection is its one listener).
    void OnSettingChanged(const settings::Change& change) override;
    void TellHeld();
    void TellPresetsChanged();
    // The editor's panel lock as the processor's unit status told it.
    void SyncPanelLock();
    // A refused or locked operation of a connection kept current is over
    // once the next begins.
    void ForgetRefusal();
    // The looks of a connection kept current.
    void Look();
    void OnLook(const LLinkAnswer* answer, int step, std::uint64_t steps);
    // The read ReadWholeSoon asked for, when its time has come.
    void ReadIfWanted();
    // After a link group set: 0x12, whose acknowledgement starts the
    // window's whole re-read, as the link window's Set does; what it brings
    // is told as the change's.
    bool ReadAfterLinkChange(std::string_view source);

    // LSequenceEvents
    void OnPresetNamesRead() override { namesRead = true; }
    void OnReadComplete() override;
    void OnStoreComplete() override { storeComplete = true; }
    void OnPresetFileSent() override;
    void OnUploadComplete(bool written) override {
        uploadComplete = true;
        uploadWritten = written;
    }
    void OnDownloadComplete() override { downloadComplete = true; }
    void OnOffline() override;

    bool loading_ = false;
    InputFirArrays inputFir_ = UnitImpulses<InputFirArrays>();
    OutputFirArrays outputFir_ = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inputTaps_ = StartInputFirTaps();
    OutputFirTapCounts outputTaps_ = StartOutputFirTaps();
    LUnitControl model_{*this};
    LSequences sequences_{*this, model_};
    std::array<LEventLoop::TimerId, kSeqTimerCount> timers_{};

    // The one owner of edits, and what it announced that is not told yet.
    settings::LSettingEditor editor_{model_};
    struct Held {
        const settings::Setting* setting;
        std::string before, after;
        settings::Value beforeValue, afterValue;
        std::string source;
    };
    std::vector<Held> held_;
    std::vector<LConnectionListener*> listeners_;
    int depth_ = 0;                // operations under way
    bool started_ = false;         // the model holds a read of the processor
    bool owed_ = false;            // requests sent through the connection wait for answers
    bool presetsChanged_ = false;  // told with the held changes

    // Requests of the connection's own, in the order sent.
    struct Own {
        LCmd request;
        std::function<void(const LLinkAnswer*)> answered;
    };
    std::vector<Own> own_;

    // Kept current: a look at the processor a step at a time (the image's
    // chunks, then the preset in use), and a read once one differs.
    bool keepCurrent_ = false;
    std::chrono::milliseconds lookEvery_{0};
    LEventLoop::TimerId lookTimer_ = 0;
    int lookStep_ = 0;
    bool looking_ = false;
    bool readWanted_ = false;
    std::string wantedSource_;
    LEventLoop::TimerId readTimer_ = 0;
    LEventLoop::Clock::time_point quietUntil_{};
    // Whose changes a read tells (the reads are "device" but where asked otherwise).
    std::string readSource_ = "device";
};

}  // namespace ostrel::device
