#include "LCliSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCliOutput.h"
#include "LCliPeq.h"
#include "LCliSettings.h"
#include "LCmd.h"
#include "LConnection.h"
#include "LDeviceFiles.h"
#include "LEventLoop.h"
#include "LLanguage.h"
#include "LNameCodec.h"
#include "LPassword.h"
#include "LPresetFile.h"
#include "LSettingEdits.h"
#include "LText.h"

namespace ostrel::cli {

namespace {

using namespace std::chrono_literals;
using Clock = device::LEventLoop::Clock;

using device::ReadScope;

constexpr std::uint8_t kPanelAlways = 0xFF;  // held whenever the panel lock is in force

// The information box of the device, for the file writers.
class DeviceInformation : public LInformation {
  public:
    explicit DeviceInformation(device::LConnection& d) : d_(d) {}
    void ShowInformation(std::string_view key, std::string_view detail) override {
        d_.ReportFailure({FailureKind::Refused, key, std::string(detail)});
    }

  private:
    device::LConnection& d_;
};

class Session;

// What a command does, step by step.
struct Steps {
    Command command;
    // Checks the arguments before anything is sent; a status but kDone ends the run.
    int (Session::*prepare)();
    // Once connected and read; false when it failed.
    bool (Session::*operate)();
    // The result, in lines and in the document.
    void (Session::*report)();
    ReadScope read;          // what the connect reads
    bool progress;           // a bar on a terminal
    std::uint8_t panelLock;  // the bit of panel-lock flag byte 2 that holds it
    bool toProcessor;        // interrupted, the processor may hold a partial transfer
    bool restarts;           // the processor restarts at the end: the link ends by itself
    PcFileKind file;         // the kind of file it reads or writes
    const char* fileDone;    // its line at the end, {} standing for the file
};

// One device command from the link to its end. What the connection asks of
// a program (the password, the progress, the messages it goes on after)
// comes here.
class Session : public device::LConnectionHost {
  public:
    Session(const Steps& steps, const Invocation& inv, CliIo& io)
        : steps_(steps),
          inv_(inv),
          io_(io),
          out_(io.out, io.err, inv.json, inv.command),
          files_(io.in),
          device_(loop_, io.hidBackend, files_, *this),
          bar_(io.err) {}
    ~Session() override {
        if (password_) WipeSecret(*password_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    int Run();

    // ---- The steps of the table ----
    int PrepareNothing() { return kDone; }
    int PrepareSaving();
    int PrepareSending();
    int PrepareName();
    bool Connected() { return true; }
    bool ReadSettings();
    bool WriteSettings();
    bool Recall();
    bool Store();
    bool Backup();
    bool Restore();
    int PrepareGet();
    int PrepareSet();
    int PrepareDiff();
    bool SetSettings();
    int PreparePeqImport();
    bool ImportBands();
    void ReportPeqImport();
    void ReportPeqExport();
    void ReportInfo();
    void ReportGet() { PrintSettings(out_, device_.Model(), picked_); }
    void ReportSet();
    void ReportShow();
    void ReportDiff();
    void ReportFile();
    void ReportRecall();
    void ReportStore();

    // ---- LConnectionHost ----
    void OnProgress(int position, int maximum, std::string_view key) override {
        if (showProgress_) bar_.Show(position, maximum, key);
    }
    std::optional<std::string> AskPassword(std::string& why) override;
    void OnWarning(const std::string& text) override { warnings_.push_back(text); }

  private:
    int PrepareLink();
    bool Connect();
    // The FIR image read too: a setting of the command lies in it.
    bool ReadsFirMemory() const;
    bool PanelLockHolds();
    int Finish();
    bool Await(const std::function<bool()>& done) { return device_.Await(done); }
    int Failed();
    // The messages the window shows and goes on after (the FIR coefficients'), on stderr.
    void SayWarnings() const {
        for (const std::string& text : warnings_) out_.Say(text);
    }
    std::string PresetLabel(int n) const {
        char text[8];
        std::snprintf(text, sizeof text, n == 0 ? "F%02d" : "U%02d", n);
        return text;
    }
    std::string PresetName(int n) const {
        return TrimNamePadding(DecodeName(device_.presetNames[std::size_t(n)]));
    }

    const Steps& steps_;
    const Invocation& inv_;
    CliIo& io_;
    Output out_;
    device::LEventLoop loop_;
    device::CommandFiles files_;
    device::LConnection device_;
    ProgressBar bar_;
    DeviceInformation info_{device_};
    std::string storeName_;      // the 14 name bytes of store
    bool transferring_ = false;  // write or restore has begun to send
    std::optional<std::string> password_;
    std::vector<const settings::Setting*> picked_;  // get
    std::vector<Assignment> assignments_;           // set
    FileSettings sides_[2];                         // diff: A and B, where not live
    int diffStatus_ = kDone;
    std::string lateUsage_;  // set: refused against the live image; nothing was sent
    // set: the settings it moved, as the connection tells them.
    struct Moved : device::LConnectionListener {
        std::vector<const settings::Setting*> settings;
        void OnSettingChanged(const settings::Change& c) override { settings.push_back(c.setting); }
    } moved_;
    // What the window shows and goes on after (the FIR coefficients'), in English.
    std::vector<std::string> warnings_;
    bool showProgress_ = false;
    std::optional<ostrel::PeqImport> import_;     // peq import: the file, read and snapped
    std::vector<ostrel::PeqBandTarget> current_;  // peq import --dry-run: the bands now
    std::optional<int> gainBefore_, gainAfter_;
};

constexpr Steps kSteps[] = {
    {Command::Info, &Session::PrepareNothing, &Session::Connected, &Session::ReportInfo,
     ReadScope::Names, false, 0, false, false, PcFileKind::Preset, nullptr},
    {Command::Read, &Session::PrepareSaving, &Session::ReadSettings, &Session::ReportFile,
     ReadScope::Everything, true, kPanelAlways, false, false, PcFileKind::Preset,
     "Saved the live settings to {}"},
    {Command::Write, &Session::PrepareSending, &Session::WriteSettings, &Session::ReportFile,
     ReadScope::Everything, true, kPanelAlways, true, false, PcFileKind::Preset,
     "Sent {} to the live settings"},
    {Command::Recall, &Session::PrepareNothing, &Session::Recall, &Session::ReportRecall,
     ReadScope::Everything, false, lockbits::Recall, false, false, PcFileKind::Preset, nullptr},
    {Command::Store, &Session::PrepareName, &Session::Store, &Session::ReportStore,
     ReadScope::Everything, false, lockbits::Store, false, false, PcFileKind::Preset, nullptr},
    {Command::Backup, &Session::PrepareSaving, &Session::Backup, &Session::ReportFile,
     ReadScope::Everything, true, kPanelAlways, false, false, PcFileKind::Unit,
     "Saved the unit to {}"},
    {Command::Get, &Session::PrepareGet, &Session::Connected, &Session::ReportGet,
     ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset, nullptr},
    {Command::Set, &Session::PrepareSet, &Session::SetSettings, &Session::ReportSet,
     ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset, nullptr},
    {Command::Show, &Session::PrepareNothing, &Session::Connected, &Session::ReportShow,
     ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset, nullptr},
    {Command::Diff, &Session::PrepareDiff, &Session::Connected, &Session::ReportDiff,
     ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset, nullptr},
    {Command::Restore, &Session::PrepareSending, &Session::Restore, &Session::ReportFile,
     ReadScope::Everything, true, kPanelAlways, true, true, PcFileKind::Unit,
     "Sent {} to the processor; it restarts"},
    {Command::PeqImport, &Session::PreparePeqImport, &Session::ImportBands,
     &Session::ReportPeqImport, ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset,
     nullptr},
    {Command::PeqExport, &Session::PrepareNothing, &Session::Connected, &Session::ReportPeqExport,
     ReadScope::Parameters, false, 0, false, false, PcFileKind::Preset, nullptr},
};

int Session::Run() {
    if (const int status = (this->*steps_.prepare)(); status != kDone) return status;
    if (const int status = PrepareLink(); status != kDone) return status;
    if (!Connect()) return Failed();
    if (PanelLockHolds()) {
        // A panel lock in force (the user's password) holds what the
        // window's locked menus and buttons hold.
        device_.EndLink(WaitingFrames::Send);
        return out_.Fail(ExitStatus(FailureKind::Locked),
                         "the processor's panel lock does not allow '" + inv_.command + "'");
    }
    if (!(this->*steps_.operate)()) {
        if (lateUsage_.empty()) return Failed();
        device_.EndLink(WaitingFrames::Send);
        return out_.Fail(kUsage, lateUsage_);
    }
    // A failure once the work seemed done (the processor refused the
    // restart that ends a restore) is no success either.
    if (!device_.Running()) return Failed();
    return Finish();
}

int Session::PrepareSaving() {
    const std::string& path = inv_.args[0];
    if (path == device::CommandFiles::kStdio && inv_.json)
        return out_.Fail(kUsage, "with --json, stdout holds the document: give " + inv_.command +
                                     " a file, not -");
    if (auto problem = files_.TakeOutput(path))
        return out_.Fail(ExitStatus(FailureKind::Refused),
                         EnglishText(sid::InfoErrorSaveFile) + ": " + *problem);
    return kDone;
}

int Session::PrepareSending() {
    const bool preset = steps_.file == PcFileKind::Preset;
    if (auto problem = files_.TakeInput(inv_.args[0], steps_.file))
        return out_.Fail(
            ExitStatus(FailureKind::Refused),
            EnglishText(preset ? sid::InfoErrorFile : sid::InfoErrorDownload) + ": " + *problem);
    return kDone;
}

int Session::PrepareName() {
    std::string why;
    auto bytes = PresetNameBytes(inv_.args[1], why);
    if (!bytes) return out_.Fail(kUsage, why);
    storeName_ = std::move(*bytes);
    return kDone;
}

int Session::PrepareGet() {
    for (const std::string& pattern : inv_.args) {
        std::string why;
        const auto picked = settings::Match(pattern, why);
        if (picked.empty()) return out_.Fail(kUsage, Quoted(pattern) + ": " + why);
        picked_.insert(picked_.end(), picked.begin(), picked.end());
    }
    return kDone;
}

int Session::PrepareSet() {
    std::string why;
    auto assignments = ReadAssignments(inv_.args, inv_.settingsFile, io_.in, why);
    if (!assignments) return out_.Fail(kUsage, why);
    assignments_ = std::move(*assignments);
    // Checked against the default image now, so that a value of the wrong
    // form or range is refused before the link opens; against the live
    // image again once read (a delay follows the processor's delay unit).
    settings::LSettingEditor& editor = device_.Editor();
    editor.SetLive(false);
    const Check check = FirstRefusal(assignments_, editor.Check(assignments_), why);
    editor.SetLive(true);
    if (check != Check::Ok) return out_.Fail(kUsage, why);
    return kDone;
}

int Session::PrepareDiff() {
    for (int k = 0; k < 2; ++k) {
        const std::string& side = inv_.args[std::size_t(k)];
        if (side == kLive) {
            sides_[k].live = true;
            continue;
        }
        if (auto problem = sides_[k].Load(side, inv_.unitPreset, io_.in))
            return out_.Fail(ExitStatus(FailureKind::Refused), *problem);
    }
    return kDone;
}

bool Session::SetSettings() {
    settings::LSettingEditor& editor = device_.Editor();
    std::string why;
    switch (FirstRefusal(assignments_, editor.Check(assignments_), why)) {
        case Check::Ok:
            break;
        case Check::Refused:
            lateUsage_ = why;
            return false;
        case Check::OverBudget:
            device_.Fail(FailureKind::Refused, why);
            return false;
        case Check::Locked:
            device_.Fail(FailureKind::Locked, why);
            return false;
    }
    device_.AddListener(moved_);
    const bool sent = device_.Apply(assignments_, "ostrel");
    device_.RemoveListener(moved_);
    return sent;
}

// Prints what moved: every setting the set moved, as the processor
// acknowledged it (and a link group's re-read found it).
void Session::ReportSet() {
    PrintSettings(out_, device_.Model(), PrintedAfterSet(assignments_, moved_.settings));
}

void Session::ReportShow() {
    std::vector<const settings::Setting*> all;
    for (const settings::Setting& s : settings::All()) all.push_back(&s);
    PrintSettings(out_, device_.Model(), all);
}

void Session::ReportDiff() {
    const LUnitControl& a = sides_[0].live ? device_.Model() : sides_[0].Model();
    const LUnitControl& b = sides_[1].live ? device_.Model() : sides_[1].Model();
    diffStatus_ = PrintDiff(out_, a, b, ComparedSettings(sides_[0].live, sides_[1].live),
                            sides_[0].live || !sides_[1].live ? a : b);
}

int Session::PrepareLink() {
    if (inv_.passwordFile) {
        std::string why;
        password_ = device::ReadPasswordFile(*inv_.passwordFile, why);
        if (!password_) return out_.Fail(ExitStatus(FailureKind::Refused), why);
    }
    device_.SetDeviceId(inv_.deviceId);
    showProgress_ = io_.errIsTerminal && steps_.progress;
    return kDone;
}

std::optional<std::string> Session::AskPassword(std::string& why) {
    if (password_) return password_;
    // An empty password is none, wherever it comes from.
    if (io_.env)
        if (auto v = io_.env("OSTREL_PASSWORD"); v && !v->empty()) return v;
    PromptAnswer answer = io_.promptPassword ? io_.promptPassword() : PromptAnswer{};
    if (answer.result == PromptAnswer::Result::Given && !answer.text.empty())
        return std::move(answer.text);
    why = answer.result == PromptAnswer::Result::NoTerminal
              ? "the processor is locked: give its password with --password-file FILE or "
                "in OSTREL_PASSWORD"
              : "the processor is locked, and no password was given at the prompt";
    return std::nullopt;
}

bool Session::Connect() {
    return device_.Connect(*inv_.link, ReadsFirMemory() ? ReadScope::Everything : steps_.read);
}

bool Session::ReadsFirMemory() const {
    if (steps_.read != ReadScope::Parameters) return false;
    switch (steps_.command) {
        case Command::Show:
        case Command::Diff:
            return true;
        case Command::Get:
            return std::any_of(picked_.begin(), picked_.end(), [](const settings::Setting* s) {
                return settings::InFirMemory(*s);
            });
        case Command::Set:
            return std::any_of(assignments_.begin(), assignments_.end(), [](const Assignment& a) {
                return settings::InFirMemory(*a.setting);
            });
        default:
            return false;
    }
}

bool Session::PanelLockHolds() {
    if (!(device_.Sequences().lockMask & lockbits::PanelInForce)) return false;
    return steps_.panelLock == kPanelAlways || (device_.panelLockFlags[2] & steps_.panelLock);
}
int Session::Failed() {
    bar_.End();
    if (device::LEventLoop::Interrupted()) {
        device_.EndLink(WaitingFrames::Drop);
        return out_.Fail(ExitStatus(FailureKind::Interrupted),
                         transferring_ ? "interrupted: the processor may hold a partial "
                                         "transfer; send it again"
                                       : "interrupted");
    }
    // What the sequences queued last goes out before the link closes: the
    // end command of a refusal they made themselves (a password, an
    // identity), or else the end command of a processor that talks.
    device_.EndLink(WaitingFrames::Send);
    SayWarnings();
    // Told the failure's own words, but ended by the signal that came meanwhile.
    const FailureKind kind = device::LEventLoop::Interrupted()
                                 ? FailureKind::Interrupted
                                 : device_.failed.value_or(FailureKind::NoProcessor);
    return out_.Fail(ExitStatus(kind), device_.failure.empty() ? "failed" : device_.failure);
}

bool Session::ReadSettings() {
    return SavePresetFile(device_.Model(), device_.FileDialogs(), info_);
}

bool Session::WriteSettings() {
    transferring_ = true;
    return device_.Sequences().OpenPresetFile() && Await([this] { return device_.presetFileSent; });
}

bool Session::Recall() {
    return device_.Recall(inv_.preset);
}

int Session::PreparePeqImport() {
    int status = kDone;
    import_ = TakeFilterFile(inv_, io_.in, out_, status);
    return status;
}

bool Session::ImportBands() {
    // What the window's panel lock holds, ostrel does not send.
    if (auto held = PeqPanelLockHolds(*import_, device_.Sequences().lockMask,
                                      device_.panelLockFlags[0], device_.panelLockFlags[1])) {
        device_.Fail(FailureKind::Locked, held->Text());
        return false;
    }
    LUnitControl& model = device_.Model();
    gainBefore_ = model.GetGain(inv_.channel) + kGainMinPosition;
    std::string why;
    PeqReason reason;
    if (inv_.dryRun) {
        // The bands as the processor holds them now, for the report; nothing is sent.
        current_.clear();
        for (int b = 0; b < unit::BandCount(inv_.channel); ++b)
            current_.push_back(
                {b, model.GetPeqBand(inv_.channel, b), model.GetPeqBandBypass(inv_.channel, b)});
        gainAfter_ = PreampGainPosition(*import_, *gainBefore_, reason);
        return true;
    }
    // A preamp beyond the gain's range refuses the file before a band is sent.
    if (!PreampGainPosition(*import_, *gainBefore_, reason)) {
        device_.Fail(FailureKind::Refused, reason.Text());
        return false;
    }
    // The bands set whole, as the window's band editor sets them: through the
    // one owner of edits, which tells its listeners what moved.
    if (!device_.Edit("ostrel",
                      [&](LUnitControl& m) { ApplyPeqImport(m, *import_, inv_.resetRest, why); }))
        return false;
    gainAfter_ = model.GetGain(inv_.channel) + kGainMinPosition;
    return true;
}

void Session::ReportPeqImport() {
    TellPeqImport(out_, inv_, *import_, gainBefore_, gainAfter_,
                  inv_.dryRun ? PeqOutcome::DryRun : PeqOutcome::Sent, current_);
}

void Session::ReportPeqExport() {
    const std::string name = ChannelName(inv_.channel);
    const std::string text = ExportPeqText(device_.Model(), inv_.channel, name);
    out_.Doc()["channel"] = name;
    out_.Doc()["text"] = text;
    out_.File(text);
}

bool Session::Store() {
    return device_.Store(inv_.preset, storeName_);
}

bool Session::Backup() {
    device_.Sequences().StartUpload();
    if (!Await([this] { return device_.uploadComplete; })) return false;
    if (!device_.uploadWritten)
        device_.Fail(FailureKind::Refused, EnglishText(sid::InfoErrorSaveFile));
    return device_.uploadWritten;
}

bool Session::Restore() {
    transferring_ = true;
    if (!device_.Sequences().DownloadUnitFile()) return false;
    if (!Await([this] { return device_.downloadComplete; })) return false;
    transferring_ = false;
    // The processor restarts; the link ends by itself.
    loop_.RunUntil([this] { return device_.offline; }, Clock::now() + 10s);
    device_.CloseLink();
    return true;
}

int Session::Finish() {
    bar_.End();
    if (!steps_.restarts) device_.EndLink(WaitingFrames::Send);
    // A signal while the link ended (its end command's answer awaited): the
    // work is done, but a program that took the signal ends by it, so that
    // the shell that runs it in a loop stops too.
    if (device::LEventLoop::Interrupted())
        return out_.Fail(ExitStatus(FailureKind::Interrupted),
                         "interrupted while the connection ended; the command itself was done");
    SayWarnings();
    // What the processor refused as the link ended and the work needed (the
    // end command's refusal, where the work is whole, is a warning above).
    if (device_.failed) return out_.Fail(ExitStatus(*device_.failed), device_.failure);
    out_.Doc()["link"] = device_.LinkName();
    out_.Doc()["deviceId"] = int(device_.GetDeviceId());
    (this->*steps_.report)();
    // diff has written its result and has its status.
    if (steps_.command == Command::Diff) return diffStatus_;
    return out_.Done();
}

void Session::ReportInfo() {
    const LSequences& seq = device_.Sequences();
    const LUnitControl& model = device_.Model();
    Json& doc = out_.Doc();
    const int current = seq.currentPreset;
    doc["identity"] = seq.identity;
    doc["currentPreset"] = Json::object({{"number", current},
                                         {"label", PresetLabel(current)},
                                         {"name", PresetName(std::clamp(current, 0, 30))}});
    const bool machineSet = seq.lockState & lockbits::MachineSet,
               panelSet = seq.lockState & lockbits::PanelSet;
    doc["lock"] = Json::object({{"machineLockSet", machineSet},
                                {"panelLockSet", panelSet},
                                {"panelLockInForce", bool(seq.lockMask & lockbits::PanelInForce)}});
    out_.Line("Processor:      " + seq.identity);
    out_.Line("Link:           " + device_.LinkName() + ", device ID " +
              std::to_string(device_.GetDeviceId()));
    out_.Line("Current preset: " + PresetLabel(current) + " " +
              PresetName(std::clamp(current, 0, 30)));
    std::string lock = machineSet ? "machine lock set" : "no machine lock";
    lock += panelSet ? ", panel lock set" : ", no panel lock";
    if (seq.lockMask & lockbits::PanelInForce) lock += " (in force for this connection)";
    out_.Line("Lock:           " + lock);
    Json presets = Json::array();
    for (int n = 0; n <= 30; ++n) {
        const bool stored = n == 0 || model.IsPresetPresent(n - 1);
        presets.push_back(Json::object({{"number", n},
                                        {"label", PresetLabel(n)},
                                        {"name", PresetName(n)},
                                        {"stored", stored}}));
        out_.Line(PresetLabel(n) + "  " + (stored ? "stored  " : "empty   ") + PresetName(n));
    }
    doc["presets"] = presets;
}

void Session::ReportFile() {
    out_.Doc()["file"] = files_.Path();
    // A file saved on stdout is all the output there is.
    if (const auto& bytes = files_.ForStdout()) {
        out_.File(std::string(bytes->begin(), bytes->end()));
        return;
    }
    std::string line = steps_.fileDone;
    line.replace(line.find("{}"), 2, files_.Shown(false));
    out_.Line(line);
}

void Session::ReportRecall() {
    out_.Doc()["preset"] = inv_.preset;
    out_.Line("Recalled " + PresetLabel(inv_.preset));
}

void Session::ReportStore() {
    const std::string name = TrimNamePadding(DecodeName(storeName_));
    out_.Doc()["preset"] = inv_.preset;
    out_.Doc()["name"] = name;
    out_.Line("Stored " + PresetLabel(inv_.preset) + " \"" + name + "\"");
}

}  // namespace

int RunDeviceCommand(const Invocation& inv, CliIo& io) {
    if (const int status = RunOfflineSettings(inv, io); status >= 0) return status;
    for (const Steps& steps : kSteps) {
        if (steps.command != inv.id) continue;
        Session session(steps, inv, io);
        return session.Run();
    }
    Output out(io.out, io.err, inv.json, inv.command);
    return out.Fail(kUsage, "unknown command '" + inv.command + "'");
}

}  // namespace ostrel::cli
