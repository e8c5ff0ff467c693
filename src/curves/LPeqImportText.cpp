// The rating of an import with the bands' own curve maths, the report and
// the export text.
#include <array>
#include <cmath>

#include "LConvert.h"
#include "LCookbook.h"
#include "LCurveTables.h"
#include "LPeqImport.h"
#include "LPeqTables.h"
#include "LPlotSection.h"
#include "LSettingValues.h"
#include "LUnitControl.h"

namespace ostrel {
namespace {

// The text's name of each band type, as the export writes it and the import
// reads it back. A first-order all-pass has no name in the measurement
// programs; "AP1" is ours.
constexpr std::array<const char*, 11> kFileTypes = {"PK",  "LSC", "HSC", "LP1", "LPQ", "HP1",
                                                    "HPQ", "AP1", "AP",  "BP",  "NO"};

// A type outside the names table reads as type 0, so indexing that table with the result stays
// within it.
int KnownType(int type) {
    return type >= 0 && type < static_cast<int>(settings::PeqTypeNames().size()) ? type : 0;
}

// From 1000 Hz up the text is in kHz with two decimals, below in Hz with one: 1500 gives
// "1.50kHz", 250 gives "250.0Hz".
std::string FreqText(double hz) {
    return hz >= 1000 ? FormatC("%.2fkHz", hz * 0.001) : FormatC("%.1fHz", hz);
}

// The type name is padded to ten columns so the band values that follow start in the same place on
// every line.
std::string DeviceValues(const PEQ_PARAM& b, bool bypass) {
    return FormatC("%-10s ", settings::PeqTypeNames()[std::size_t(KnownType(b.type))]) +
           PeqBandValuesText(b) + (bypass ? "  bypassed" : "");
}

}  // namespace

// A filter without gain gets blanks where the gain field would be, so its Q still comes after the
// same gap.
std::string FileFilterText(const FileFilter& f) {
    std::string s = FormatC("%-3s %-4s Fc %9.2f Hz", f.on ? "ON" : "OFF", f.type.c_str(), f.freqHz);
    s += f.hasGain ? FormatC("  Gain %6.2f dB", f.gainDb) : std::string(17, ' ');
    s += FormatC("  Q %7.3f", f.q);
    return s;
}

// Fc, gain and Q are read back from the band's codes through the converters, so the text shows
// what the processor plays, not what the file asked for.
std::string PeqBandValuesText(const PEQ_PARAM& b) {
    return FormatC("%9s  Gain %+5.1f dB  Q %6.2f", FreqText(IndexToFreq(b.freq)).c_str(),
                   CodeToGain(b.gain), PeqQAt(b.q));
}

std::string PeqTypeName(int type) {
    return settings::PeqTypeNames()[std::size_t(KnownType(type))];
}

// Each target gets one line: its file side is the last imported band with the same band number, or
// a reset note when none has it; each matching entry of `current` adds an indented line beneath.
// Bands are numbered from 1.
std::string FormatImportReport(const PeqImport& import, const std::vector<PeqBandTarget>& targets,
                               std::string_view channelName,
                               const std::vector<PeqBandTarget>& current) {
    std::string out = "Filters for " + std::string(channelName) + " (file -> processor):\n";
    for (const PeqBandTarget& t : targets) {
        std::string fileSide = "(not in the file: reset)";
        for (const ImportedBand& b : import.bands)
            if (b.band == t.band) fileSide = FileFilterText(b.file);
        out += FormatC("Band %d  %-58s -> %s\n", t.band + 1, fileSide.c_str(),
                       DeviceValues(t.value, t.bypass).c_str());
        for (const PeqBandTarget& now : current)
            if (now.band == t.band)
                out += FormatC("        %-58s    %s\n", "(the processor's now)",
                               DeviceValues(now.value, now.bypass).c_str());
    }
    if (import.preampDb)
        out += FormatC("Preamp %+.1f dB: the channel gain changes by as much\n", *import.preampDb);
    if (!import.section.empty()) out += "Section '" + import.section + "' of the file\n";
    for (const std::string& note : import.NoteTexts()) out += "Note: " + note + "\n";
    if (import.processorValues) out += "Fc and Q read as the processor's own, not converted\n";
    // The largest difference is the one stored in the import, over the whole chain rather than per
    // band.
    out += FormatC("Largest difference, 20 Hz to 20 kHz: %.2f dB at %s\n",
                   import.largestDifferenceDb, FreqText(import.largestDifferenceAtHz).c_str());
    return out;
}

// Each band is converted from the processor's shape back to cookbook Fc and Q; the gain is written
// as the code gives it, and a bypassed band is marked OFF.
std::string ExportPeqText(const LUnitControl& model, int channel, std::string_view channelName) {
    // In the cookbook's forms, as the programs and equalisers that read
    // such text mean them: they play the bands as the processor does.
    std::string out =
        "Filter Settings file\n\nEqualiser: Ostrel\nNotes: " + std::string(channelName) + "\n";
    for (int b = 0; b < unit::BandCount(channel); ++b) {
        const PEQ_PARAM p = model.GetPeqBand(channel, b);
        const BandShape c =
            CookbookShapeOfProcessor(p.type, IndexToFreq(p.freq), CodeToGain(p.gain), PeqQAt(p.q));
        out += FormatC("Filter %2d: %-3s %-4s Fc %9.2f Hz  Gain %5.1f dB  Q %8.4f\n", b + 1,
                       model.GetPeqBandBypass(channel, b) ? "OFF" : "ON",
                       kFileTypes[KnownType(p.type)], c.freqHz, CodeToGain(p.gain), c.q);
    }
    return out;
}

}  // namespace ostrel
