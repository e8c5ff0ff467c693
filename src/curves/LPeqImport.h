#pragma once
// Parametric filters from a room-measurement program onto a channel's PEQ
// bands, and the channel's bands back in the same text.
//
// The text is the one measurement programs and system-wide equalisers write:
// one filter a line ("Filter  1: ON  PK  Fc 63.5 Hz  Gain -5.2 dB  Q 4.32"),
// header and blank lines around them, "Preamp: -4.5 dB" for the gain in
// front, "Channel: L" over the filters of one channel. The filters are the
// audio-equaliser cookbook's (LCookbook.h): each is turned into the
// processor's definition of its band type, then placed on the device's grid
// (1/30-octave frequency index, Q table, 0.1 dB gain step) as the band, among
// the grid points next to it, whose curve lies closest to the file's filter.
// What the processor cannot take is refused whole, with the line and why,
// before anything changes. The result is measured against the file's own
// filters over 20 Hz..20 kHz.
//
// Both front ends call this: the window's "Import Filters..." and
// `ostrel peq import` / `ostrel peq export`; the service takes the same
// structures. No Qt here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LUnitRecords.h"

class LUnitControl;

namespace ostrel {

// Why a file is refused: a key with its values. Its English text (what
// `ostrel` prints) and the window's, in either language, are the language
// table's "SID_EQ_WHY_" + key with %1, %2, ... replaced by the values.
struct PeqReason {
    std::string key;
    std::vector<std::string> values;
    std::string Text() const;  // in English
    bool empty() const { return key.empty(); }
};
// `text` with %1..%9 replaced by the values.
std::string FillPeqReason(std::string_view text, const std::vector<std::string>& values);

// One filter line of the file, as read.
struct FileFilter {
    int line = 0;       // 1-based line of the text
    std::string type;   // as written, in upper case: "PK", "LSC", "HP1", ...
    bool on = true;     // OFF: the band is bypassed
    double freqHz = 0;  // Fc
    double gainDb = 0;  // 0 when the line gives none
    double q = 0;       // from Q, BW Oct or a shelf's slope; the type's default when none
    bool hasGain = false;
    bool hasQ = false;  // a Q (or bandwidth, or slope) was written
    int bandType = 0;   // the processor's band type 0..10 (Peak .. Bandstop)
    // The processor's own corner (or centre) and Q for this filter, before
    // the grid: the cookbook's turned into the processor's definition, or the
    // file's as written (PeqImportOptions::processorValues).
    double processorFreqHz = 0;
    double processorQ = 0;
};

// One band as the import leaves it.
struct ImportedBand {
    int band = 0;  // 0-based
    FileFilter file;
    PEQ_PARAM device;
    bool bypass = false;
    // The largest difference of this band from its file filter alone (the
    // measure below), which the snapping made as small as the grid allows.
    double differenceDb = 0;
};

// How a file is read.
struct PeqImportOptions {
    // The section to take: a name of its "Channel:" lines ("L", "2", ...).
    // Empty: a file whose filters lie in several sections is refused.
    std::string section;
    // The file gives Fc and Q in the processor's own definitions (a file made
    // for this processor by a program that knows them): taken as written,
    // and measured against the processor's curves of those values.
    bool processorValues = false;
};

// The floor of the measure: where a curve lies lower it counts as this, so
// that the depth of a notch or the skirt of a pass does not swamp the figure
// with differences no listener hears.
inline constexpr double kImportRatedFloorDb = -20.0;

struct PeqImport {
    int channel = 0;                  // 0..3 inputs A..D, 4..11 outputs 1..8
    std::vector<ImportedBand> bands;  // bands 0.. in file order
    std::optional<double> preampDb;   // "Preamp:", the channel gain's change
    // The largest |file - device| of the summed responses, each taken no
    // lower than kImportRatedFloorDb, from 20 Hz to 20 kHz, and where it
    // lies: on the curve grid's points, and on a fine grid wherever the
    // difference peaks near its largest and around each filter's frequency
    // (a notch's walls lie between the grid's points). The file's side is its
    // cookbook filters (or, with processorValues, the processor's curves of
    // its values).
    double largestDifferenceDb = 0;
    double largestDifferenceAtHz = 0;
    bool processorValues = false;
    std::string section;  // the section taken; empty when the file has none
    // Lines left out, one note per kind: key "NOTE_..." with the first line,
    // the count of lines and the section's name (PeqNoteText words it).
    std::vector<PeqReason> notes;
    std::vector<std::string> NoteTexts() const;  // in English ("line 3: ...")
};

// A note's text in the language `lang` gives for a key ("SID_EQ_WHY_..."):
// its kind's, then the count of lines when more than one.
std::string PeqNoteText(const PeqReason& note,
                        const std::function<std::string(const std::string& key)>& lang);

struct PeqImportResult {
    std::optional<PeqImport> import;  // nothing when refused
    int line = 0;                     // the line at fault; 0 for the file as a whole
    PeqReason reason;                 // why
    std::string error;                // why, in English
    // The file's sections when it was refused for holding several (and none
    // picked), for a front end to offer them.
    std::vector<std::string> sections;
    // "line 7: ..." or the reason alone.
    std::string Message() const;
};

// Reads, maps and snaps the text for `channel` (0..11), and rates the result.
PeqImportResult ImportPeqText(std::string_view text, int channel,
                              const PeqImportOptions& options = {});

// The grid's band closest to the filter (its type, bypass, and the processor
// shape set): from the neighbouring frequency indexes, Q entries and gain
// steps around the processor's values, and the band that rounds each of the
// file's values alone, on step by step to a band a step or two away while one
// lies closer, until none does: the band whose curve differs least from the
// file's filter by the measure of PeqImport. False, with why, when the filter
// lies beyond what the processor takes.
bool FitBand(const FileFilter& filter, bool processorValues, ImportedBand& band, PeqReason& why);

// The file filter's response (cookbook, or the processor's of its values)
// and the band's (the bands' own curve maths) over 20 Hz..20 kHz: the
// largest difference of the sums, and where it lies (as PeqImport measures).
void RateImport(PeqImport& import);

// What a band is set to, in the order the band editor sets the bands.
struct PeqBandTarget {
    int band = 0;
    PEQ_PARAM value;
    bool bypass = false;
};
// The imported bands, then, with `resetRest`, every band the file leaves
// unfilled as the channel's default band (0 dB), bypassed.
std::vector<PeqBandTarget> PeqImportTargets(const PeqImport& import, bool resetRest);

// The import applied to a channel's model: each target band once, straight
// to its values (its one 0x33: no passing state of a new type with the old
// frequency, no Q a type's rule would bring), in band order, then the
// channel gain the preamp moves (when it moves). Both front ends send this,
// so both send the same bytes. False, with why, when the preamp would take
// the gain beyond its range; nothing is changed then.
bool ApplyPeqImport(LUnitControl& model, const PeqImport& import, bool resetRest, PeqReason& why);

// ---- The channel gain that "Preamp:" changes (slider positions -280..120) ----
// The channel gain position after the import's preamp, from `currentPosition`
// (the same when the file has no preamp); nothing, and why, when it would
// leave -60..+12 dB.
std::optional<int> PreampGainPosition(const PeqImport& import, int currentPosition, PeqReason& why);

// The panel lock (in force for a user who connected with the user password)
// holds a channel's EQ, and its gain, as it holds the window's controls of
// them: why the import may not go onto `channel`, or nothing. `lockMask` is
// the unit status's, `inputFlags`/`outputFlags` its panel-lock flag bytes 0
// and 1; the gain counts only when the file has a preamp.
std::optional<PeqReason> PeqPanelLockHolds(const PeqImport& import, std::uint8_t lockMask,
                                           std::uint8_t inputFlags, std::uint8_t outputFlags);

// ---- Texts ----
// The English name of a band type ("Peak", "Low Shelf", ..., "Bandstop").
std::string PeqTypeName(int type);
// A filter as the file gives it ("ON  PK   Fc     63.50 Hz  Gain  -5.20 dB  Q   4.320").
std::string FileFilterText(const FileFilter& filter);
// A band's frequency, gain and Q ("62.5Hz  Gain  -5.2 dB  Q   4.20").
std::string PeqBandValuesText(const PEQ_PARAM& band);
// The per-band report: the file's values, the device's, and the largest
// difference; `channelName` names the channel ("out.3"). `current`, when
// given, are the channel's bands now, each shown under its new one.
std::string FormatImportReport(const PeqImport& import, const std::vector<PeqBandTarget>& targets,
                               std::string_view channelName,
                               const std::vector<PeqBandTarget>& current = {});
// The channel's bands as filter text, one line a band (OFF for a bypassed
// band), which this import reads back to the same bands.
std::string ExportPeqText(const LUnitControl& model, int channel, std::string_view channelName);

}  // namespace ostrel
