#include "LCliRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "LCliArgs.h"
#include "LCliDevice.h"
#include "LCliDiscover.h"
#include "LCliLoop.h"
#include "LCliOutput.h"
#include "LLanguage.h"
#include "LNameCodec.h"
#include "LPresetFile.h"

namespace ostrel::cli {

namespace {

using namespace std::chrono_literals;
using Clock = LCliLoop::Clock;

constexpr auto kTcpConnect = 4000ms;     // the window's connecting time-out over the network
constexpr auto kUsbNetAttempt = 6000ms;  // the connect window's budget of an attempt
constexpr auto kSerialAttempt = 10000ms;
constexpr auto kExitDrain = 3000ms;  // how long the window's exit waits for the end command
constexpr auto kStallFloor = 120s;   // a sequence that sends nothing this long has stalled
constexpr std::size_t kPasswordFileMax = 4096;
constexpr std::size_t kPresetNameBytes = 14;
constexpr std::uint8_t kPanelStore = 0x01, kPanelRecall = 0x02;  // panel-lock flag byte 2

// The exit status of each kind of failure.
constexpr struct {
    FailureKind kind;
    Status status;
} kFailureStatus[] = {
    {FailureKind::Refused, kRefused},         {FailureKind::Locked, kRefused},
    {FailureKind::NoProcessor, kNoProcessor}, {FailureKind::LinkLost, kNoProcessor},
    {FailureKind::WrongUnit, kNoProcessor},   {FailureKind::Interrupted, kInterrupted},
};

int StatusOf(FailureKind kind) {
    for (const auto& row : kFailureStatus)
        if (row.kind == kind) return row.status;
    return kNoProcessor;
}

std::string English(std::string_view key) {
    if (key.empty()) return {};
    return std::string(LookupLangString(EnglishTable(), key));
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// The code page of names, as the editor chooses it: the setting codePage of
// [names] in its settings file, else the one of the locale.
void ChooseCodePage(CliIo& io) {
    auto env = [&](const char* name) { return io.env ? io.env(name) : std::nullopt; };
    std::string dir;
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty())
        dir = *x;
    else if (auto h = env("HOME"); h && !h->empty())
        dir = *h + "/.config";
    BSTM bytes;
    if (!dir.empty() &&
        ReadRegularFile(dir + "/Ostrel/Editor.conf", 0, 64 * 1024, bytes) == FileReadStatus::Ok) {
        std::string section;
        std::string text(bytes.begin(), bytes.end());
        std::size_t at = 0;
        while (at <= text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string line = text.substr(at, end - at);
            at = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                section = line.substr(1, line.size() - 2);
                continue;
            }
            const auto eq = line.find('=');
            if (section != "names" || eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            if (key != "codePage") continue;
            std::string value = line.substr(eq + 1);
            value.erase(0, value.find_first_not_of(' '));
            try {
                if (auto page = NameCodePageOfNumber(std::stoi(value))) {
                    SetNameCodePage(*page);
                    return;
                }
            } catch (...) {
            }
        }
    }
    std::string locale = "C";
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (auto v = env(name); v && !v->empty()) {
            locale = *v;
            break;
        }
    }
    SetNameCodePage(NameCodePageOfLocale(locale));
}

// The first line of the password file; nothing when it cannot be read.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& why) {
    BSTM bytes;
    if (ReadRegularFile(path, 0, kPasswordFileMax, bytes) != FileReadStatus::Ok) {
        why = "cannot read the password file " + path + " (a regular file of at most 4096 bytes)";
        return std::nullopt;
    }
    std::string text(bytes.begin(), bytes.end());
    std::fill(bytes.begin(), bytes.end(), 0);
    const auto end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

// A path the command will write: refused now, before anything is sent, when
// it cannot be written.
std::optional<std::string> CheckWritable(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) return "no folder " + dir.string() + " for " + path;
    if (fs::exists(target, ec)) {
        if (fs::is_directory(target, ec)) return path + " is a folder";
        if (::access(path.c_str(), W_OK) != 0) return "cannot write " + path;
    }
    if (::access(dir.c_str(), W_OK) != 0) return "cannot create a file in " + dir.string();
    return std::nullopt;
}

int Discover(const Invocation& inv, CliIo& io) {
    Output out(io.out, io.err, inv.json, inv.command);
    DiscoverOptions options;
    options.targets = inv.to;
    std::string error;
    const std::vector<DiscoveredProcessor> found = DiscoverProcessors(options, error);
    if (LCliLoop::Interrupted()) return out.Fail(kInterrupted, "interrupted");
    if (!error.empty()) return out.Fail(kNoProcessor, error);
    Json::List list;
    for (const DiscoveredProcessor& p : found) {
        out.Line(p.address + "\t" + p.identity);
        list.push_back(Json(Json::Object{{"address", p.address}, {"identity", p.identity}}));
    }
    out.Doc().Set("processors", list);
    if (found.empty()) return out.Fail(kNoProcessor, "no processor answered the discovery probes");
    return out.Done();
}

// The information box of the device, for the file writers.
class DeviceInformation : public LInformation {
  public:
    explicit DeviceInformation(LCliDevice& d) : d_(d) {}
    void ShowInformation(std::string_view key, std::string_view detail) override {
        d_.ReportFailure({FailureKind::Refused, key, std::string(detail)});
    }

  private:
    LCliDevice& d_;
};

// One device command from the link to its end.
class Session {
  public:
    Session(const Invocation& inv, CliIo& io)
        : inv_(inv),
          io_(io),
          out_(io.out, io.err, inv.json, inv.command),
          device_(loop_, io.hidBackend),
          bar_(io.err) {}

    int Run();

  private:
    int Prepare();
    bool Connect();
    int Operate();
    int Finish();
    // Runs the loop until done() holds; false when the command failed, was
    // interrupted or the sequence stalled.
    bool Await(const std::function<bool()>& done);
    int Failed();
    void EndConnection();
    // The messages the window shows and goes on after (the FIR coefficients'), on stderr.
    void SayWarnings() const {
        for (const std::string& text : device_.warnings) out_.Say(text);
    }
    std::string PresetLabel(int n) const {
        char text[8];
        std::snprintf(text, sizeof text, n == 0 ? "F%02d" : "U%02d", n);
        return text;
    }
    std::string PresetName(int n) const {
        return Trimmed(DecodeName(device_.presetNames[std::size_t(n)]));
    }

    const Invocation& inv_;
    CliIo& io_;
    Output out_;
    LCliLoop loop_;
    LCliDevice device_;
    ProgressBar bar_;
    DeviceInformation info_{device_};
    std::string path_;           // the file of read, write, backup, restore
    std::string storeName_;      // the 14 name bytes of store
    int preset_ = 0;             // recall, store
    bool transferring_ = false;  // write or restore has begun to send
    std::optional<std::string> password_;
};

int Session::Run() {
    if (const int status = Prepare(); status != kDone) return status;
    if (!Connect()) return Failed();
    const int status = Operate();
    if (status != kDone) return status;
    return Finish();
}

int Session::Prepare() {
    const std::string& cmd = inv_.command;
    preset_ = inv_.preset;
    if (cmd == "store") {
        const std::string& name = inv_.args[1];
        const std::string missing = FirstMissingCharacter(name);
        if (!missing.empty())
            return out_.Fail(kUsage, "the name holds a character the processor cannot keep: \"" +
                                         missing + "\" (code page " +
                                         std::to_string(static_cast<int>(GetNameCodePage())) + ")");
        // As the name dialog keeps it: cut at a character boundary to 14
        // bytes, then blank-padded.
        storeName_ = EncodeName(name, kPresetNameBytes);
        storeName_.resize(kPresetNameBytes, ' ');
    }
    if (cmd == "read" || cmd == "backup") {
        path_ = FileNameWithExtension(inv_.args[0], cmd == "read" ? "prs" : "unt");
        if (auto problem = CheckWritable(path_))
            return out_.Fail(kRefused, English(sid::InfoErrorSaveFile) + ": " + *problem);
    }
    if (cmd == "write") {
        path_ = inv_.args[0];
        BSTM file;
        if (ReadFileOfSize(path_, kPresetFileSize, file) != FileReadStatus::Ok ||
            !IsPresetFile(file))
            return out_.Fail(kRefused,
                             English(sid::InfoErrorFile) + ": " + path_ + " is no preset file");
    }
    if (cmd == "restore") {
        path_ = inv_.args[0];
        BSTM file;
        UnitFileContents contents;
        if (ReadFileOfSize(path_, kUnitFileSize, file) != FileReadStatus::Ok ||
            !ParseUnitFile(file, contents))
            return out_.Fail(kRefused,
                             English(sid::InfoErrorDownload) + ": " + path_ + " is no unit file");
    }
    if (inv_.passwordFile) {
        std::string why;
        password_ = ReadPasswordFile(*inv_.passwordFile, why);
        if (!password_) return out_.Fail(kRefused, why);
    }
    device_.deviceId = static_cast<std::uint8_t>(inv_.deviceId);
    device_.filePath = path_;
    device_.password = [this]() -> std::optional<std::string> {
        if (password_) return password_;
        if (io_.env)
            if (auto v = io_.env("OSTREL_PASSWORD")) return v;
        if (io_.promptPassword) return io_.promptPassword();
        return std::nullopt;
    };
    if (io_.errIsTerminal &&
        (cmd == "read" || cmd == "write" || cmd == "backup" || cmd == "restore"))
        device_.progress = [this](int position, int maximum, std::string_view key) {
            bar_.Show(position, maximum, key);
        };
    return kDone;
}

bool Session::Connect() {
    if (auto problem = device_.PrepareMedium(*inv_.link, kTcpConnect)) {
        device_.Fail(FailureKind::NoProcessor, *problem);
        return false;
    }
    device_.Sequences().readBeyondNames = inv_.command != "info";
    device_.StartConnect();
    // The connect window gives an attempt its budget to find the device.
    const auto budget = inv_.link->kind == LinkKind::Serial ? kSerialAttempt : kUsbNetAttempt;
    loop_.RunUntil([this] { return device_.found || !device_.Running(); }, Clock::now() + budget);
    if (LCliLoop::Interrupted()) return false;
    if (!device_.found) {
        device_.NoAnswer();
        return false;
    }
    if (inv_.command == "info") return Await([this] { return device_.namesRead; });
    return Await([this] { return device_.readsComplete > 0; });
}

bool Session::Await(const std::function<bool()>& done) {
    std::uint64_t seen = device_.stepsSent;
    auto limit = [this] {
        const auto linkBound = std::chrono::milliseconds(std::int64_t(device_.LinkTimeoutMs()) *
                                                         (device_.LinkMaxRetries() + 2));
        return Clock::now() + std::max<Clock::duration>(kStallFloor, linkBound);
    };
    auto deadline = limit();
    for (;;) {
        loop_.RunUntil([&] { return done() || !device_.Running() || device_.stepsSent != seen; },
                       deadline);
        if (!device_.Running() || LCliLoop::Interrupted()) return false;
        if (done()) return true;
        if (device_.stepsSent != seen) {
            seen = device_.stepsSent;
            deadline = limit();
            continue;
        }
        device_.Fail(FailureKind::LinkLost, "the processor stopped answering");
        return false;
    }
}

void Session::EndConnection() {
    // As the link button ends it: the end command, then the link closes once
    // what is queued on it has been written.
    device_.Sequences().EndConnection();
    const auto limit = std::chrono::milliseconds(device_.Sequences().DisconnectWaitLimitMs()) + 2s;
    loop_.RunUntil([this] { return device_.offline; }, Clock::now() + limit);
    device_.CloseLink();
}

int Session::Failed() {
    bar_.End();
    if (LCliLoop::Interrupted()) {
        device_.EndAsExit(kExitDrain);
        return out_.Fail(StatusOf(FailureKind::Interrupted),
                         transferring_ ? "interrupted: the processor may hold a partial "
                                         "transfer; send it again"
                                       : "interrupted");
    }
    // A refusal of a processor that stays connected (no stored preset to back
    // up, a file that cannot be written) ends the connection as the link
    // button does; the sequences end it themselves when they refuse (a
    // password, an identity).
    if (device_.failed == FailureKind::Refused && device_.Sequences().online && !device_.endSent)
        EndConnection();
    // What the sequences queued last (the end command of a refusal) goes out
    // before the link closes, and a device that talks has answered it.
    loop_.RunUntil(
        [this] {
            return device_.offline ||
                   (device_.found ? device_.LinkSettled() : !device_.LinkHasPending());
        },
        Clock::now() + kExitDrain);
    device_.CloseLink();
    SayWarnings();
    return out_.Fail(StatusOf(device_.failed.value_or(FailureKind::NoProcessor)),
                     device_.failure.empty() ? "failed" : device_.failure);
}

int Session::Operate() {
    const std::string& cmd = inv_.command;
    LSequences& seq = device_.Sequences();
    // A panel lock in force (the user's password) holds what the window's
    // locked menus and buttons hold.
    if (seq.lockMask & 0x02) {
        const std::uint8_t presets = device_.panelLockFlags[2];
        const bool held = cmd == "read" || cmd == "write" || cmd == "backup" || cmd == "restore" ||
                          (cmd == "store" && (presets & kPanelStore)) ||
                          (cmd == "recall" && (presets & kPanelRecall));
        if (held) {
            EndConnection();
            return out_.Fail(StatusOf(FailureKind::Locked),
                             "the processor's panel lock does not allow '" + cmd + "'");
        }
    }
    if (cmd == "info") return kDone;
    if (cmd == "read") {
        if (!SavePresetFile(device_.Model(), device_.FileDialogs(), info_)) return Failed();
        return kDone;
    }
    if (cmd == "write") {
        transferring_ = true;
        if (!seq.OpenPresetFile()) return Failed();
        if (!Await([this] { return device_.presetFileSent; })) return Failed();
        return kDone;
    }
    if (cmd == "recall") {
        const int reads = device_.readsComplete;
        seq.RecallPreset(preset_);
        if (!Await([this, reads] { return device_.readsComplete > reads; })) return Failed();
        return kDone;
    }
    if (cmd == "store") {
        seq.StorePreset(preset_ - 1, storeName_);
        if (!Await([this] { return device_.storeComplete; })) return Failed();
        return kDone;
    }
    if (cmd == "backup") {
        seq.StartUpload();
        if (!Await([this] { return device_.uploadComplete; })) return Failed();
        if (!device_.uploadWritten) {
            device_.Fail(FailureKind::Refused, English(sid::InfoErrorSaveFile));
            return Failed();
        }
        return kDone;
    }
    if (cmd == "restore") {
        transferring_ = true;
        if (!seq.DownloadUnitFile()) return Failed();
        if (!Await([this] { return device_.downloadComplete; })) return Failed();
        transferring_ = false;
        // The processor restarts; the link ends by itself.
        loop_.RunUntil([this] { return device_.offline; }, Clock::now() + 10s);
        device_.CloseLink();
        return kDone;
    }
    return out_.Fail(kUsage, "unknown command '" + cmd + "'");
}

int Session::Finish() {
    bar_.End();
    const std::string& cmd = inv_.command;
    LSequences& seq = device_.Sequences();
    LUnitControl& model = device_.Model();
    if (cmd != "restore") EndConnection();
    SayWarnings();
    Json& doc = out_.Doc();
    doc.Set("link", device_.LinkName());
    doc.Set("deviceId", int(device_.deviceId));
    if (cmd == "info") {
        const int current = seq.currentPreset;
        doc.Set("identity", seq.identity);
        doc.Set("currentPreset",
                Json(Json::Object{{"number", current},
                                  {"label", PresetLabel(current)},
                                  {"name", PresetName(std::clamp(current, 0, 30))}}));
        const bool machineSet = seq.lockState & 0x01, panelSet = seq.lockState & 0x02;
        doc.Set("lock", Json(Json::Object{{"machineLockSet", machineSet},
                                          {"panelLockSet", panelSet},
                                          {"panelLockInForce", bool(seq.lockMask & 0x02)}}));
        out_.Line("Processor:      " + seq.identity);
        out_.Line("Link:           " + device_.LinkName() + ", device ID " +
                  std::to_string(device_.deviceId));
        out_.Line("Current preset: " + PresetLabel(current) + " " +
                  PresetName(std::clamp(current, 0, 30)));
        std::string lock = machineSet ? "machine lock set" : "no machine lock";
        lock += panelSet ? ", panel lock set" : ", no panel lock";
        if (seq.lockMask & 0x02) lock += " (in force for this connection)";
        out_.Line("Lock:           " + lock);
        Json::List presets;
        for (int n = 0; n <= 30; ++n) {
            const bool stored = n == 0 || model.IsPresetPresent(n - 1);
            presets.push_back(Json(Json::Object{{"number", n},
                                                {"label", PresetLabel(n)},
                                                {"name", PresetName(n)},
                                                {"stored", stored}}));
            out_.Line(PresetLabel(n) + "  " + (stored ? "stored  " : "empty   ") + PresetName(n));
        }
        doc.Set("presets", presets);
    } else if (cmd == "read" || cmd == "backup") {
        doc.Set("file", path_);
        out_.Line((cmd == "read" ? "Saved the live settings to " : "Saved the unit to ") + path_);
    } else if (cmd == "write") {
        doc.Set("file", path_);
        out_.Line("Sent " + path_ + " to the live settings");
    } else if (cmd == "restore") {
        doc.Set("file", path_);
        out_.Line("Sent " + path_ + " to the processor; it restarts");
    } else if (cmd == "recall") {
        doc.Set("preset", preset_);
        out_.Line("Recalled " + PresetLabel(preset_));
    } else if (cmd == "store") {
        const std::string name = Trimmed(DecodeName(storeName_));
        doc.Set("preset", preset_);
        doc.Set("name", name);
        out_.Line("Stored " + PresetLabel(preset_) + " \"" + name + "\"");
    }
    return out_.Done();
}

}  // namespace

int RunOstrel(std::span<const std::string> args, CliIo& io) {
    std::string error;
    const Invocation inv = ParseArguments(args, error);
    if (inv.help) {
        std::fputs((inv.command.empty() ? GeneralHelp() : CommandHelp(inv.command)).c_str(),
                   io.out);
        return kDone;
    }
    if (inv.version) {
        std::fputs(VersionText().c_str(), io.out);
        return kDone;
    }
    if (!error.empty()) {
        // One line, as every other refusal; a document too for a script.
        Output out(io.out, io.err, inv.json, inv.command);
        return out.Fail(kUsage, error + " (see ostrel --help)");
    }
    ChooseCodePage(io);
    if (inv.command == "discover") return Discover(inv, io);
    Session session(inv, io);
    return session.Run();
}

}  // namespace ostrel::cli
