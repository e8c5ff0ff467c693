/*
 * Runs the settings commands that need no processor, and offers the helpers that the live ones
 * share. These are reading set's assignments, printing settings as lines and a document, loading a
 * file's settings into a model, and printing a diff. RunOfflineSettings decides whether the
 * command is offline. If it is, it loads each file argument into its own FileSettings and passes
 * the models to PrintSettings, or to PrintDiff with the list from ComparedSettings. FileSettings
 * must be loaded before its Model() is read.
 */
#include "LCliSettings.h"

#include <unistd.h>

#include <algorithm>

#include "LChannelName.h"
#include "LCmd.h"
#include "LDeviceFiles.h"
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

// The size limit of a settings file (1 MiB).
constexpr std::size_t kSettingsFileMax = 1 << 20;

using QuietServices = ostrel::LQuietServices;

}  // namespace

std::optional<std::vector<Assignment>> ReadAssignments(const std::vector<std::string>& args,
                                                       const std::optional<std::string>& file,
                                                       std::FILE* in, std::string& why) {
    std::vector<Assignment> out;
    // Without a file, each argument is one assignment, named by its 1-based position in messages.
    // The first one refused ends the read with nothing.
    if (!file) {
        for (std::size_t k = 0; k < args.size(); ++k)
            if (!TakeAssignment(args[k], "argument " + std::to_string(k + 1), out, why))
                return std::nullopt;
        return out;
    }
    BSTM bytes;
    if (*file == device::CommandFiles::kStdio) {
        // A terminal on standard input would wait for typing, so it is refused instead.
        if (::isatty(::fileno(in))) {
            why = "standard input is a terminal: redirect the file to it";
            return std::nullopt;
        }
        // Reading one byte past the limit lets the check below tell a 1 MiB input from a longer
        // one. fread's count then trims the buffer to what arrived.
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
    // Standard input read one byte over the limit lands here. For example, 1 MiB plus 1 byte is
    // refused.
    if (bytes.size() > kSettingsFileMax) {
        why = "standard input holds more than 1 MiB";
        return std::nullopt;
    }
    const std::string shown = *file == device::CommandFiles::kStdio ? "standard input" : *file;
    return ParseAssignmentText(std::string(bytes.begin(), bytes.end()), shown, why);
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

// The quiet services are declared before the model that takes them, so they are built first.
// unitFir keeps a unit record's FIR bytes alive while Load spans them.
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

// The kind of file is chosen by its size first. A file of exactly kPresetFileSize that
// IsPresetFile accepts is a preset file. Otherwise the file must be exactly kUnitFileSize and
// parse as a unit file.
std::optional<std::string> FileSettings::Load(const std::string& path, std::optional<int> preset,
                                              std::FILE* in) {
    BSTM bytes;
    const bool stdio = path == device::CommandFiles::kStdio;
    const std::string shown = stdio ? "standard input" : path;
    if (stdio) {
        if (::isatty(::fileno(in))) return "standard input is a terminal: redirect the file to it";
        // One byte over the unit file size, so a longer input fails the size check below.
        bytes.resize(kUnitFileSize + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    } else {
        int error = 0;
        // Sizes below the preset file's or above the unit file's come back as a status other than
        // Ok or CannotOpen.
        const FileReadStatus status =
            ReadRegularFile(path, kPresetFileSize, kUnitFileSize, bytes, &error);
        if (status == FileReadStatus::CannotOpen)
            return "cannot read " + path + ": " + FileReadReason(error);
        if (status != FileReadStatus::Ok) return shown + " is no preset file and no unit file";
    }
    LUnitControl& model = parts_->model;
    // Defaults first, so any image bytes the file does not cover hold default values, not a
    // previous load's.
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
        // --preset is 1-based: --preset 1 picks records[0].
        const BSTM& record = unitFile.records[std::size_t(*preset - 1)];
        // A record whose bytes before its FIR all equal kEmptyRecordByte holds no preset.
        if (std::all_of(record.begin(), record.begin() + kUnitRecordFirOffset,
                        [](std::uint8_t b) { return b == kEmptyRecordByte; }))
            return "preset " + std::to_string(*preset) + " of " + shown + " is empty";
        // The record's first byte is not copied. Bytes 1 up to the FIR offset land at the start of
        // the image.
        std::copy(record.begin() + 1, record.begin() + kUnitRecordFirOffset, model.image.begin());
        parts_->unitFir.assign(record.begin() + kUnitRecordFirOffset,
                               record.begin() + kUnitRecordFirOffset + kFirImageSize);
        fir = parts_->unitFir;
    }
    // As the window holds a loaded file: every field within its range, the
    // coefficients each channel's memory in the file holds.
    model.ClampLoadedImage();
    // Each channel's slot spans its FIR capacity times 4 bytes. For example, a capacity of 10
    // gives 40 bytes from FirSlotOffset(c).
    for (int c = 0; c < unit::kChannels; ++c)
        DecodeFirSlot(c, fir.subspan(FirSlotOffset(c), std::size_t(FirCapacity(c)) * 4),
                      FirCoefficients(model, c));
    return std::nullopt;
}

// With both sides live, every setting is compared. With a file on either side, only the settings a
// preset file holds are compared.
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
        // Only settings that differ reach here, both shown in unitOf's delay unit.
        const settings::Compared shown = settings::CompareShown(*s, a, b, unitOf.GetDelayUnit());
        const std::string &va = shown.a, &vb = shown.b;
        out.Line(s->name + ": " + va + " -> " + vb);
        differences.push_back(Json::object({{"name", s->name}, {"a", va}, {"b", vb}}));
    }
    const bool differ = !differences.empty();
    out.Doc()["differences"] = std::move(differences);
    // A diff with any difference ends with kRefused, so a script can branch on the status.
    return out.Done(differ ? kRefused : kDone);
}

int RunOfflineSettings(const Invocation& inv, CliIo& io) {
    // A side is live when kLive is among the arguments. A show without arguments also reads the
    // processor.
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
    // Each argument loads into the side of its index, and the first file that fails ends the
    // command.
    FileSettings sides[2];
    for (std::size_t k = 0; k < inv.args.size(); ++k)
        if (auto problem = sides[k].Load(inv.args[k], inv.unitPreset, io.in))
            return out.Fail(ExitStatus(FailureKind::Refused), *problem);
    // show FILE prints only the settings a preset file holds, from the first side.
    if (inv.id == Command::Show) {
        std::vector<const Setting*> held;
        for (const Setting& s : settings::All())
            if (settings::InPresetFile(s)) held.push_back(&s);
        out.Doc()["file"] = inv.args[0];
        PrintSettings(out, sides[0].Model(), held);
        return out.Done();
    }
    // Both sides are files here, so the file settings are compared, in the first file's delay
    // unit.
    return PrintDiff(out, sides[0].Model(), sides[1].Model(), ComparedSettings(false, false),
                     sides[0].Model());
}

}  // namespace ostrel::cli
