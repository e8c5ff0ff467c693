/*
 * Imports a filter text into one channel's parametric EQ bands without a processor attached, and
 * builds the report of such an import. ReadFilterText loads the text from a file or standard input
 * under a 1 MiB cap. TakeFilterFile parses it with ImportPeqText and turns every problem into a
 * failed Output. Without --into, or with --dry-run, RunPeqImportOffline only reports the import.
 * Otherwise it loads a preset file's image into an LUnitControl model with quiet services, applies
 * the import, copies the image back and replaces the file. TellPeqImport fills both the text
 * report and the JSON document.
 */
#include "LCliPeq.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LDeviceFiles.h"
#include "LPeqTables.h"
#include "LPresetFile.h"
#include "LQuietServices.h"
#include "LUnitControl.h"

namespace ostrel::cli {

namespace {

// A filter text is a few hundred bytes; anything much larger is no such text.
constexpr std::size_t kFilterTextMax = 1 << 20;

// Every dB, Hz and Q value in the document goes through this, so they appear as strings with two
// decimals.
std::string Db(double db) {
    return FormatC("%.2f", db);
}

// Each setting appears both as its raw index or code and as its converted value, for example
// freqIndex beside freqHz.
Json BandDocument(const PEQ_PARAM& b, bool bypass) {
    return Json::object({{"type", PeqTypeName(b.type)},
                         {"typeIndex", int(b.type)},
                         {"freqIndex", int(b.freq)},
                         {"freqHz", Db(IndexToFreq(b.freq))},
                         {"gainCode", int(b.gain)},
                         {"gainDb", Db(CodeToGain(b.gain))},
                         {"qIndex", int(b.q)},
                         {"q", Db(PeqQAt(b.q))},
                         {"bypass", bypass}});
}

// The size of a regular file too large for a filter text, as the reason.
std::string TooLarge(const std::string& path) {
    // The size is looked up again only for the message; if that lookup fails, the message carries
    // no number. A file of 3145728 bytes shows as 3.0 MiB.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return "cannot read " + path + ": " +
           (ec ? std::string("it is larger than a filter text can be")
               : FormatC("it holds %.1f MiB, more than a filter text's 1 MiB",
                         double(size) / (1 << 20)));
}

}  // namespace

std::optional<std::string> ReadFilterText(const std::string& path, std::FILE* in,
                                          std::string& text) {
    BSTM bytes;
    if (path == device::CommandFiles::kStdio) {
        if (::isatty(::fileno(in))) return "standard input is a terminal: redirect the file to it";
        // One byte more than the cap is requested, so that a longer input can be detected; the
        // buffer then shrinks to what fread actually returned.
        bytes.assign(kFilterTextMax + 1, 0);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    } else {
        int error = 0;
        const FileReadStatus status = ReadRegularFile(path, 0, kFilterTextMax + 1, bytes, &error);
        // WrongSize is taken to mean the file exceeds the cap, and TooLarge reports it with its
        // size.
        if (status == FileReadStatus::WrongSize) return TooLarge(path);
        if (status != FileReadStatus::Ok)
            return "cannot read " + path + ": " + FileReadReason(error);
    }
    // This check covers both sources; for standard input it is the only size check.
    if (bytes.size() > kFilterTextMax)
        return (path == device::CommandFiles::kStdio ? std::string("standard input") : path) +
               " is larger than a filter text can be";
    text.assign(bytes.begin(), bytes.end());
    return std::nullopt;
}

std::optional<PeqImport> TakeFilterFile(const Invocation& inv, std::FILE* in, Output& out,
                                        int& status) {
    // args[1] is the path, which may be the marker for standard input; the invocation must carry
    // at least two arguments.
    const std::string& path = inv.args[1];
    std::string text;
    if (auto problem = ReadFilterText(path, in, text)) {
        status = out.Fail(kRefused, *problem);
        return std::nullopt;
    }
    PeqImportOptions options;
    options.section = inv.section;
    options.processorValues = inv.processorValues;
    PeqImportResult result = ImportPeqText(text, inv.channel, options);
    if (!result.import) {
        // The message names the source as the user gave it, with the marker shown as standard
        // input.
        const std::string shown = path == device::CommandFiles::kStdio ? "standard input" : path;
        status = out.Fail(kRefused, shown + ": " + result.Message());
        return std::nullopt;
    }
    return std::move(result.import);
}

void TellPeqImport(Output& out, const Invocation& inv, const PeqImport& import,
                   std::optional<int> gainBefore, std::optional<int> gainAfter, PeqOutcome outcome,
                   const std::vector<PeqBandTarget>& current) {
    // The targets are derived again from the import, with inv.resetRest taking part, so the report
    // and the document list the same bands.
    const std::vector<PeqBandTarget> targets = PeqImportTargets(import, inv.resetRest);
    std::string report = FormatImportReport(import, targets, ChannelName(import.channel), current);
    // The gain line appears only when both gains are known and the file carries a preamp value.
    if (gainBefore && gainAfter && import.preampDb)
        report += "Channel gain: " + GainText(*gainBefore) + " -> " + GainText(*gainAfter) + "\n";
    report += outcome == PeqOutcome::Sent      ? "Sent the bands to the processor\n"
              : outcome == PeqOutcome::Written ? "Wrote the bands into " + *inv.into + "\n"
                                               : std::string("Nothing sent (--dry-run)\n");
    out.File(report);
    Json& doc = out.Doc();
    doc["channel"] = ChannelName(import.channel);
    Json bands = Json::array();
    for (const PeqBandTarget& t : targets) {
        // The document numbers bands from 1, while t.band counts from 0.
        Json band = Json::object({{"band", t.band + 1}});
        // A target band with no imported band gets no file or differenceDb fields.
        for (const ImportedBand& b : import.bands)
            if (b.band == t.band) {
                band["file"] = FileFilterText(b.file);
                band["differenceDb"] = Db(b.differenceDb);
            }
        band["device"] = BandDocument(t.value, t.bypass);
        // A band with no current value gets no current field; RunPeqImportOffline passes none.
        for (const PeqBandTarget& now : current)
            if (now.band == t.band) band["current"] = BandDocument(now.value, now.bypass);
        bands.push_back(band);
    }
    doc["bands"] = bands;
    if (import.preampDb) doc["preampDb"] = Db(*import.preampDb);
    if (gainBefore) doc["gainBefore"] = GainText(*gainBefore);
    if (gainAfter) doc["gainAfter"] = GainText(*gainAfter);
    doc["largestDifferenceDb"] = Db(import.largestDifferenceDb);
    doc["largestDifferenceAtHz"] = Db(import.largestDifferenceAtHz);
    doc["processorValues"] = import.processorValues;
    if (!import.section.empty()) doc["section"] = import.section;
    Json notes = Json::array();
    for (const std::string& note : import.NoteTexts()) notes.push_back(Json(note));
    doc["notes"] = notes;
    doc["sent"] = outcome == PeqOutcome::Sent;
}

int RunPeqImportOffline(const Invocation& inv, CliIo& io) {
    Output out(io.out, io.err, inv.json, inv.command);
    int status = kDone;
    const auto import = TakeFilterFile(inv, io.in, out, status);
    if (!import) return status;
    // Without --into there is nothing to write, so the import is only reported, just as with
    // --dry-run.
    if (!inv.into || inv.dryRun) {
        TellPeqImport(out, inv, *import, std::nullopt, std::nullopt, PeqOutcome::DryRun);
        return out.Done();
    }
    // The preset file's image bytes are the model's 2..1349; its FIR image
    // and everything else stay as they are.
    const std::string& path = *inv.into;
    BSTM file;
    int error = 0;
    const FileReadStatus read =
        ReadRegularFile(path, kPresetFileSize, kPresetFileSize, file, &error);
    if (read == FileReadStatus::CannotOpen)
        return out.Fail(kRefused, "cannot read " + path + ": " + FileReadReason(error));
    // Every read result other than Ok and CannotOpen, and any content that IsPresetFile rejects,
    // gets the same message.
    if (read != FileReadStatus::Ok || !IsPresetFile(file))
        return out.Fail(kRefused, path + " is no preset file");
    LQuietServices host;
    LUnitControl model(host);
    // The copy back uses the same offsets and length, so only the image range of the file can
    // change.
    std::copy_n(file.begin() + kMagicSize, kPresetFileImageSize,
                model.image.begin() + kPresetImageFirst);
    // The gain is read before the import and shifted by kGainMinPosition, the same way as
    // afterwards, for the before and after values.
    const int before = model.GetGain(import->channel) + kGainMinPosition;
    std::string why;
    // A failure here leaves the file untouched, because nothing has been written yet.
    if (!ApplyPeqImport(model, *import, inv.resetRest, why)) return out.Fail(kRefused, why);
    std::copy_n(model.image.begin() + kPresetImageFirst, kPresetFileImageSize,
                file.begin() + kMagicSize);
    std::string writeError;
    if (!WriteFileReplacing(path, file, &writeError))
        return out.Fail(kRefused, "cannot write " + path + ": " + writeError);
    // Only after the write succeeds is the result reported as Written.
    TellPeqImport(out, inv, *import, before, model.GetGain(import->channel) + kGainMinPosition,
                  PeqOutcome::Written);
    out.Doc()["into"] = path;
    return out.Done();
}

}  // namespace ostrel::cli
