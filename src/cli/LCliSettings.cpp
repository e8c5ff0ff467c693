#include "LCliSettings.h"

#include <unistd.h>

#include <algorithm>

#include "LChannelName.h"
#include "LCliFiles.h"
#include "LCmd.h"
#include "LFirBudget.h"
#include "LLanguage.h"
#include "LLinkGroups.h"
#include "LNameCodec.h"
#include "LPresetFile.h"
#include "LQuietServices.h"
#include "LSettingEdits.h"

namespace ostrel::cli {

namespace {

using settings::Setting;

constexpr std::size_t kSettingsFileMax = 1 << 20;
constexpr std::size_t kPresetNameBytes = 14;

using QuietServices = ostrel::LQuietServices;

std::string Blankless(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// NAME=VALUE; blanks around the name, and around a value but a name's, go.
bool TakeAssignment(std::string_view line, const std::string& where, std::vector<Assignment>& out,
                    std::string& why) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        why = where + ": '" + std::string(line) + "' is no NAME=VALUE";
        return false;
    }
    auto a = NamedAssignment(Blankless(line.substr(0, equals)),
                             std::string(line.substr(equals + 1)), where, why);
    if (!a) return false;
    out.push_back(std::move(*a));
    return true;
}

}  // namespace

std::optional<Assignment> NamedAssignment(const std::string& name, std::string text,
                                          const std::string& where, std::string& why) {
    if (const std::string control = FirstControlCharacter(text); !control.empty()) {
        why = where + ": the value of " + name + " holds a control character (" + Escaped(control) +
              ")";
        return std::nullopt;
    }
    const Setting* s = settings::Find(name);
    if (s == nullptr) {
        why = where + ": no setting is called '" + name + "' (ostrel names lists them)";
        return std::nullopt;
    }
    if (std::string_view(s->row->key) != "name") text = Blankless(text);
    if (text.empty()) {
        why = where + ": " + name + " has no value; it takes " + settings::Takes(*s->row);
        return std::nullopt;
    }
    Assignment a;
    a.setting = s;
    a.text = std::move(text);
    a.where = where;
    return a;
}

std::optional<std::vector<Assignment>> ReadAssignments(const std::vector<std::string>& args,
                                                       const std::optional<std::string>& file,
                                                       std::FILE* in, std::string& why) {
    std::vector<Assignment> out;
    if (!file) {
        for (std::size_t k = 0; k < args.size(); ++k)
            if (!TakeAssignment(args[k], "argument " + std::to_string(k + 1), out, why))
                return std::nullopt;
        return out;
    }
    BSTM bytes;
    if (*file == CommandFiles::kStdio) {
        if (::isatty(::fileno(in))) {
            why = "standard input is a terminal: redirect the file to it";
            return std::nullopt;
        }
        bytes.resize(kSettingsFileMax + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    } else {
        int error = 0;
        const FileReadStatus status = ReadRegularFile(*file, 0, kSettingsFileMax, bytes, &error);
        if (status != FileReadStatus::Ok) {
            why = "cannot read " + *file + ": " +
                  (status == FileReadStatus::WrongSize ? "it is longer than 1 MiB"
                                                       : FileReadReason(error));
            return std::nullopt;
        }
    }
    if (bytes.size() > kSettingsFileMax) {
        why = "standard input holds more than 1 MiB";
        return std::nullopt;
    }
    const std::string shown = *file == CommandFiles::kStdio ? "standard input" : *file;
    return ParseAssignmentText(std::string(bytes.begin(), bytes.end()), shown, why);
}

std::optional<std::vector<Assignment>> ParseAssignmentText(const std::string& text,
                                                           const std::string& shown,
                                                           std::string& why) {
    std::vector<Assignment> out;
    std::size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        const auto end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string bare = Blankless(line);
        if (bare.empty() || bare.front() == '#') continue;
        if (!TakeAssignment(line, "line " + std::to_string(number) + " of " + shown, out, why))
            return std::nullopt;
    }
    if (out.empty()) {
        why = shown + " holds no NAME=VALUE";
        return std::nullopt;
    }
    return out;
}

Check FirstRefusal(const std::vector<Assignment>& assignments,
                   const std::vector<settings::Verdict>& verdicts, std::string& why) {
    for (std::size_t k = 0; k < verdicts.size() && k < assignments.size(); ++k) {
        const settings::Verdict& v = verdicts[k];
        if (v.Ok()) continue;
        const Assignment& a = assignments[k];
        if (v.refusal == settings::Refusal::Locked) {
            why = v.why;
            return Check::Locked;
        }
        why = a.where + ": " + a.setting->name + "=" + a.text + ": " + v.why;
        return v.refusal == settings::Refusal::OverBudget ? Check::OverBudget : Check::Refused;
    }
    return Check::Ok;
}

std::vector<const Setting*> PrintedAfterSet(const std::vector<Assignment>& assignments,
                                            const std::vector<const Setting*>& moved) {
    std::vector<const Setting*> printed;
    auto add = [&printed](const Setting* s) {
        if (std::find(printed.begin(), printed.end(), s) == printed.end()) printed.push_back(s);
    };
    for (const Assignment& a : assignments) {
        add(a.setting);
        for (const Setting* s : moved)
            if (s->row == a.setting->row && s->target.index == a.setting->target.index) add(s);
    }
    for (const Setting* s : moved) add(s);
    return printed;
}

std::optional<std::string> PresetNameBytes(const std::string& name, std::string& why) {
    // Nothing in a name may steer the terminal that shows it; the messages
    // show what they quote escaped, as the output does.
    if (const std::string control = FirstControlCharacter(name); !control.empty()) {
        why =
            "the name holds a control character (" + Escaped(control) + "): a preset name is text";
        return std::nullopt;
    }
    if (const std::string stray = FirstStrayByte(name); !stray.empty()) {
        why = "the name holds a byte that is no UTF-8 (" + Escaped(stray) +
              "): a preset name is text";
        return std::nullopt;
    }
    if (const std::string missing = FirstMissingCharacter(name); !missing.empty()) {
        why = "the name holds a character the processor cannot keep: \"" + missing +
              "\" (code page " + std::to_string(static_cast<int>(GetNameCodePage())) + ")";
        return std::nullopt;
    }
    // As the name dialog keeps it: cut at a character boundary to 14 bytes,
    // then blank-padded.
    std::string bytes = EncodeName(name, kPresetNameBytes);
    bytes.resize(kPresetNameBytes, ' ');
    return bytes;
}

bool SendAssignments(const std::vector<Assignment>& assignments, LCliDevice& device,
                     settings::LSettingEditor& editor, std::string_view source) {
    // The edits in order; a new link group is applied as the link window's
    // Set applies it: the copies and masks, then 0x12, whose answer starts
    // the window's whole re-read (preset flags, names, FIR image, parameters).
    std::vector<Assignment> batch;
    bool reread = false;
    for (std::size_t k = 0; k < assignments.size();) {
        const Assignment& a = assignments[k];
        if (std::string_view(a.setting->row->key) != "link") {
            batch.push_back(a);
            ++k;
            continue;
        }
        editor.Apply(batch, source);
        batch.clear();
        const int reads = device.readsComplete;
        const settings::Snapshot before = editor.Take();
        // The groups given one after the other in one Set, as the link window's.
        std::vector<Assignment> link;
        for (; k < assignments.size() && assignments[k].setting->row == a.setting->row; ++k)
            link.push_back(assignments[k]);
        editor.Apply(link, source);
        if (before.image == device.Model().image) continue;
        device.Sequences().readBeyondNames = true;
        device.Sequences().ExpectChangeAck();
        device.Model().main.SendCmd(CM_MCS_CMD(device.GetDeviceId(), mcs::KeepAlive), true,
                                    kFrameFull);
        if (!device.Await([&device, reads] { return device.readsComplete > reads; })) return false;
        reread = true;
    }
    if (batch.empty() && reread) return true;
    return device.SendEdit(
        [&batch, &editor, source](LUnitControl&) { editor.Apply(batch, source); });
}

std::vector<const Setting*> MovedSince(const settings::Snapshot& before, LUnitControl& model,
                                       std::string_view source) {
    struct Moved : settings::LSettingListener {
        std::vector<const Setting*> settings;
        void OnSettingChanged(const settings::Change& c) override { settings.push_back(c.setting); }
    } moved;
    settings::LSettingEditor editor(model);
    editor.AddListener(moved);
    editor.Announce(before, source);
    return moved.settings;
}

void PrintSettings(Output& out, const LUnitControl& model,
                   const std::vector<const Setting*>& picked) {
    Json doc = Json::object();
    for (const Setting* s : picked) {
        if (s->row->writeOnly) continue;
        const std::string value = s->row->show(model, s->target);
        out.Line(s->name + "=" + value);
        doc[s->name] = value;
    }
    out.Doc()["settings"] = std::move(doc);
}

struct FileSettings::Parts {
    QuietServices quiet;
    LUnitControl model{quiet};
    BSTM unitFir;  // the FIR image of a unit file's preset
};

FileSettings::FileSettings() : parts_(std::make_unique<Parts>()) {}
FileSettings::~FileSettings() = default;

const LUnitControl& FileSettings::Model() const {
    return parts_->model;
}

std::optional<std::string> FileSettings::Load(const std::string& path, std::optional<int> preset,
                                              std::FILE* in) {
    BSTM bytes;
    const bool stdio = path == CommandFiles::kStdio;
    const std::string shown = stdio ? "standard input" : path;
    if (stdio) {
        if (::isatty(::fileno(in))) return "standard input is a terminal: redirect the file to it";
        bytes.resize(kUnitFileSize + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    } else {
        int error = 0;
        const FileReadStatus status =
            ReadRegularFile(path, kPresetFileSize, kUnitFileSize, bytes, &error);
        if (status == FileReadStatus::CannotOpen)
            return "cannot read " + path + ": " + FileReadReason(error);
        if (status != FileReadStatus::Ok) return shown + " is no preset file and no unit file";
    }
    LUnitControl& model = parts_->model;
    model.LoadDefaults();
    std::span<const std::uint8_t> fir;
    if (bytes.size() == kPresetFileSize && IsPresetFile(bytes)) {
        if (preset) return shown + " is a preset file: --preset belongs to a unit file";
        std::copy(bytes.begin() + kMagicSize, bytes.begin() + kPresetFileFirOffset,
                  model.image.begin() + kPresetImageFirst);
        fir = std::span<const std::uint8_t>(bytes).subspan(kPresetFileFirOffset, kFirImageSize);
    } else {
        UnitFileContents unitFile;
        if (bytes.size() != kUnitFileSize || !ParseUnitFile(bytes, unitFile))
            return shown + " is no preset file and no unit file";
        if (!preset) return shown + " is a unit file: name one of its presets with --preset N";
        const BSTM& record = unitFile.records[std::size_t(*preset - 1)];
        if (std::all_of(record.begin(), record.begin() + kUnitRecordFirOffset,
                        [](std::uint8_t b) { return b == kEmptyRecordByte; }))
            return "preset " + std::to_string(*preset) + " of " + shown + " is empty";
        std::copy(record.begin() + 1, record.begin() + kUnitRecordFirOffset, model.image.begin());
        parts_->unitFir.assign(record.begin() + kUnitRecordFirOffset,
                               record.begin() + kUnitRecordFirOffset + kFirImageSize);
        fir = parts_->unitFir;
    }
    // As the window holds a loaded file: every field within its range, the
    // coefficients each channel's memory in the file holds.
    model.ClampLoadedImage();
    for (int c = 0; c < unit::kChannels; ++c)
        DecodeFirSlot(c, fir.subspan(FirSlotOffset(c), std::size_t(FirCapacity(c)) * 4),
                      FirCoefficients(model, c));
    return std::nullopt;
}

std::vector<const Setting*> ComparedSettings(bool aLive, bool bLive) {
    std::vector<const Setting*> compared;
    for (const Setting& s : settings::All())
        if ((aLive && bLive) || settings::InPresetFile(s)) compared.push_back(&s);
    return compared;
}

int PrintDiff(Output& out, const LUnitControl& a, const LUnitControl& b,
              const std::vector<const Setting*>& compared, const LUnitControl& unitOf) {
    Json differences = Json::array();
    for (const Setting* s : compared) {
        // Equal values compare equal whatever unit each side shows them in,
        // and both are shown in one.
        if (s->row->current(a, s->target) == s->row->current(b, s->target)) continue;
        const settings::Compared shown = settings::CompareShown(*s, a, b, unitOf.GetDelayUnit());
        const std::string &va = shown.a, &vb = shown.b;
        out.Line(s->name + ": " + va + " -> " + vb);
        differences.push_back(Json::object({{"name", s->name}, {"a", va}, {"b", vb}}));
    }
    const bool differ = !differences.empty();
    out.Doc()["differences"] = std::move(differences);
    return out.Done(differ ? kRefused : kDone);
}

std::string Quoted(const std::string& text) {
    std::string quoted(1, '\'');
    quoted += Escaped(text);
    quoted += '\'';
    return quoted;
}

int RunOfflineSettings(const Invocation& inv, CliIo& io) {
    const bool live = std::find(inv.args.begin(), inv.args.end(), kLive) != inv.args.end() ||
                      (inv.id == Command::Show && inv.args.empty());
    const bool offline =
        inv.id == Command::Names || ((inv.id == Command::Show || inv.id == Command::Diff) && !live);
    if (!offline) return -1;
    Output out(io.out, io.err, inv.json, inv.command);
    if (inv.id == Command::Names) {
        std::vector<const Setting*> picked;
        std::string why;
        if (inv.args.empty())
            for (const Setting& s : settings::All()) picked.push_back(&s);
        else
            picked = settings::Match(inv.args[0], why);
        if (picked.empty()) return out.Fail(kUsage, Quoted(inv.args[0]) + ": " + why);
        Json names = Json::array();
        for (const Setting* s : picked) {
            out.Line({s->name, settings::Takes(*s->row)});
            names.push_back(Json::object({{"name", s->name}, {"takes", settings::Takes(*s->row)}}));
        }
        out.Doc()["names"] = std::move(names);
        return out.Done();
    }
    FileSettings sides[2];
    for (std::size_t k = 0; k < inv.args.size(); ++k)
        if (auto problem = sides[k].Load(inv.args[k], inv.unitPreset, io.in))
            return out.Fail(ExitStatus(FailureKind::Refused), *problem);
    if (inv.id == Command::Show) {
        std::vector<const Setting*> held;
        for (const Setting& s : settings::All())
            if (settings::InPresetFile(s)) held.push_back(&s);
        out.Doc()["file"] = inv.args[0];
        PrintSettings(out, sides[0].Model(), held);
        return out.Done();
    }
    return PrintDiff(out, sides[0].Model(), sides[1].Model(), ComparedSettings(false, false),
                     sides[0].Model());
}

}  // namespace ostrel::cli
