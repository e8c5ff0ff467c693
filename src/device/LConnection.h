#pragma once
// The processor as the command line reaches it: one link (network, serial or
// USB) on the command line's event thread, the parameter model, and the
// device sequences of src/sequences on top, with stand-ins for the windows
// they drive: a connect attempt in place of the connect window, a progress
// bar on a terminal in place of the progress window, a password source in
// place of the unlock dialog. A failure ends the command with its kind; what
// the window shows and goes on after is kept for the command to print. No Qt.

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HidBackend.h"
#include "LEventLoop.h"
#include "LLinkKeeper.h"
#include "LSequenceHost.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace ostrel::device {

// Where the processor is.
struct LinkTarget {
    LinkKind kind = LinkKind::Net;
    std::string host;           // network: a name or an address
    std::uint16_t port = 9761;  // network: the device's TCP port
    std::string device;         // serial: the terminal device; USB: a hidraw path or empty
};

// The password of a locked processor, asked for when the device wants it;
// nothing, and why, when there is none to give.
using PasswordSource = std::function<std::optional<std::string>(std::string& why)>;

// How the progress is shown: the step, the steps in all, the language key of
// what is going on. Called often; the receiver throttles.
using ProgressSink = std::function<void(int position, int maximum, std::string_view sidKey)>;

class LConnection : public LSequenceHost, private LSequenceEvents {
  public:
    // Parts of the device (stand-ins, media) that need its state.
    struct Parts;

  private:
    // First: the owner of the link takes the media from the parts.
    LEventLoop& loop_;
    platform::HidBackend* hidBackend_;
    LFileDialogs& files_;
    LinkTarget target_;
    std::unique_ptr<Parts> parts_;
    LLinkKeeper links_;

  public:
    // hidBackend: the USB device access (hidapi in the program, a fake in
    // tests); files: the files the command names, in place of the file dialogs.
    LConnection(LEventLoop& loop, platform::HidBackend* hidBackend, LFileDialogs& files);
    ~LConnection() override;
    LConnection(const LConnection&) = delete;
    LConnection& operator=(const LConnection&) = delete;

    LSequences& Sequences() { return sequences_; }
    // The owner of the link, for a program that also sends on behalf of
    // others (the service's forwarded clients: LLinkKeeper::answerTaker).
    LLinkKeeper& Keeper() { return links_; }
    LUnitControl& Model() { return model_; }
    PasswordSource password;
    ProgressSink progress;
    // Once it holds, Await gives up (a program that ends meanwhile).
    std::function<bool()> abandon;
    // What the window's shell would show (the level replies); none in `ostrel`.
    LMainFace* face = nullptr;

    // Forgets how the last connection went (its failure, what it read), so
    // that a program that keeps the processor connects the same device again.
    void ResetForConnect();

    // Makes the medium ready (the TCP connection, the serial port checked,
    // the USB device found); a reason when it cannot be.
    std::optional<std::string> PrepareMedium(const LinkTarget& target,
                                             std::chrono::milliseconds timeout);
    // The connect sequence on the prepared medium.
    void StartConnect();

    // How the command failed, once it has, and why, for the user.
    std::optional<FailureKind> failed;
    std::string failure;
    bool Running() const { return !failed; }
    // Ends the command with this kind of failure, unless it has ended already.
    void Fail(FailureKind kind, std::string why);
    // The attempt found no device (silence, a foreign ID, a failed open).
    void NoAnswer();
    // The connection broke while the command used it.
    void LinkLost();
    bool found = false;  // the device answered the identify request
    bool namesRead = false;
    int readsComplete = 0;
    bool storeComplete = false;
    bool presetFileSent = false;
    bool uploadComplete = false, uploadWritten = false;
    bool downloadComplete = false;
    bool offline = false;
    // What the window shows and goes on after (the FIR coefficients'), in English.
    std::vector<std::string> warnings;
    // The preset names the recall list would show: [0] F00, [n] Un.
    std::array<std::string, 31> presetNames;
    // The panel-lock flag bytes the unit status gave (inputs, outputs, presets).
    std::array<std::uint8_t, 3> panelLockFlags{};
    // Requests sent other than the keep-alive and the level poll: a stalled
    // sequence sends none.
    std::uint64_t stepsSent = 0;

    // Ends the link cleanly, as the window's exit does (LLinkKeeper::EndLink:
    // the end command, the wait until the link has settled, the close), with
    // the command line's loop running meanwhile. After an interruption the
    // frames waiting behind the request in flight are dropped, and the
    // sequences hear no timer either.
    void EndLink(WaitingFrames waiting);
    // Closes the link now.
    void CloseLink();

    // Runs the loop until done() holds; false when the command failed, was
    // interrupted or the sequence stalled (sent nothing for the longer of two
    // minutes and the link's whole retry time).
    bool Await(const std::function<bool()>& done);
    // Runs `edit` on the model, whose setters send what the window sends for
    // the same edit, then reads the parameter image back once the processor
    // has answered every request (the queue keeps their order); false when
    // the link failed meanwhile.
    bool SendEdit(const std::function<void(LUnitControl&)>& edit);
    int LinkTimeoutMs() const { return links_.LinkTimeoutMs(); }
    int LinkMaxRetries() const { return links_.LinkMaxRetries(); }
    std::string LinkName() const { return links_.LinkName(); }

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
    LMainFace* Face() override { return face; }
    LFileDialogs& FileDialogs() override;
    void ShowInfo(std::string_view sidKey, std::string_view detail = {}) override;
    void ReportFailure(const SequenceFailure& failure) override;
    void SetLoading(bool on) override { loading_ = on; }

    // Why a connection ended that the command did not end: the cause the
    // link told, in words for the user.
    std::string LinkLostReason() const;

  private:
    // LSequenceEvents
    void OnPresetNamesRead() override { namesRead = true; }
    void OnReadComplete() override { ++readsComplete; }
    void OnStoreComplete() override { storeComplete = true; }
    void OnPresetFileSent() override { presetFileSent = true; }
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
};

}  // namespace ostrel::device
