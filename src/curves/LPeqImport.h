#pragma once
// Parametric filters from a room-measurement program onto a channel's PEQ
// bands, and the channel's bands back in the same text.
//
// The text is the one measurement programs and system-wide equalisers write:
// one filter a line ("Filter  1: ON  PK  Fc 63.5 Hz  Gain -5.2 dB  Q 4.32"),
// header and blank lines around them, "Preamp: -4.5 dB" for the gain in
// front. Each filter becomes one of the processor's eleven band types and is
// snapped to the device's grid: the 1/30-octave frequency index, the nearest
// entry of the Q table, the 0.1 dB gain step. What the processor cannot take
// is refused whole, with the line and why, before anything changes. The cost
// of the snapping is rated with the program's own curve maths: the largest
// difference between the file's filters and the snapped bands over
// 20 Hz..20 kHz.
//
// Both front ends call this: the window's "Import Filters..." and
// `ostrel peq import` / `ostrel peq export`. No Qt here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LUnitRecords.h"

class LUnitControl;

namespace ostrel {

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
};

// One band as the import leaves it.
struct ImportedBand {
    int band = 0;  // 0-based
    FileFilter file;
    PEQ_PARAM device;
    bool bypass = false;
};

struct PeqImport {
    int channel = 0;                  // 0..3 inputs A..D, 4..11 outputs 1..8
    std::vector<ImportedBand> bands;  // bands 0.. in file order
    std::optional<double> preampDb;   // "Preamp:", the channel gain's change
    // The largest |file - device| of the summed responses over the grid
    // points from 20 Hz to 20 kHz, and where it lies.
    double largestDifferenceDb = 0;
    double largestDifferenceAtHz = 0;
};

struct PeqImportResult {
    std::optional<PeqImport> import;  // nothing when refused
    int line = 0;                     // the line at fault; 0 for the file as a whole
    std::string error;                // why, in English
    // "line 7: ..." or the reason alone.
    std::string Message() const;
};

// Bands of a channel: 8 for an input, 9 for an output.
int PeqBandCount(int channel);

// Reads, maps and snaps the text for `channel` (0..11), and rates the result.
PeqImportResult ImportPeqText(std::string_view text, int channel);

// The band's response as the device draws it (the bands' curve maths), and
// the file filter's with its own values: the largest difference of the sums.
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

// The band packets the window's band editor sends to set the targets on a
// channel whose model is `model`, in order: for a band whose type changes,
// first the band with the new type and the Q that type takes (twice when the
// Q changes: the change handler runs once nested and once more), then the
// band as targeted. `ostrel` sends these, so both send the same bytes.
std::vector<PeqBandTarget> PeqEditorSends(const LUnitControl& model, int channel,
                                          const std::vector<PeqBandTarget>& targets);

// ---- The channel gain that "Preamp:" changes (slider positions -280..120) ----
// dB of a gain slider position: 0.1 dB steps down to -20 dB, 0.5 dB below.
double ChannelGainDb(int position);
// The position nearest to `db`; nothing beyond -60..+12 dB (by more than half a step).
std::optional<int> ChannelGainPosition(double db);
// The channel gain position after the import's preamp, from `currentPosition`
// (the same when the file has no preamp); nothing, and why, when it would
// leave -60..+12 dB.
std::optional<int> PreampGainPosition(const PeqImport& import, int currentPosition,
                                      std::string& why);

// The panel lock (in force for a user who connected with the user password)
// holds a channel's EQ, and its gain, as it holds the window's controls of
// them: why the import may not go onto `channel`, or nothing. `lockMask` is
// the unit status's, `inputFlags`/`outputFlags` its panel-lock flag bytes 0
// and 1; the gain counts only when the file has a preamp.
std::optional<std::string> PeqPanelLockHolds(const PeqImport& import, std::uint8_t lockMask,
                                             std::uint8_t inputFlags, std::uint8_t outputFlags);

// ---- Texts ----
// The English name of a band type ("Peak", "Low Shelf", ..., "Bandstop").
std::string PeqTypeName(int type);
// A filter as the file gives it ("ON  PK   Fc     63.50 Hz  Gain  -5.20 dB  Q   4.320").
std::string FileFilterText(const FileFilter& filter);
// A band's frequency, gain and Q ("62.5Hz  Gain  -5.2 dB  Q   4.20").
std::string PeqBandValuesText(const PEQ_PARAM& band);
// The per-band report: the file's values, the device's, and the largest
// difference; `channelName` names the channel ("out.3").
std::string FormatImportReport(const PeqImport& import, const std::vector<PeqBandTarget>& targets,
                               std::string_view channelName);
// The channel's bands as filter text, one line a band (OFF for a bypassed
// band), which this import reads back to the same bands.
std::string ExportPeqText(const LUnitControl& model, int channel, std::string_view channelName);

}  // namespace ostrel
