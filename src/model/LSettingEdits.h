#pragma once
// The edits of the channel pages that take more than one setter call or a
// rule of their own, written once for the window's handlers and for `ostrel
// set`: each writes the model and sends what the window sends for the edit.
// No Qt here.

#include <optional>
#include <span>

#include "LPeqTables.h"
#include "LUnitControl.h"

namespace ostrel {

// The EQ bypass button: the bit of every channel of the link group (the
// clicked one always among them) set or cleared in the side's word, which is
// stored without a packet of its own; then 0x3C for the clicked channel, not
// urgent, sent whether or not the window is loading.
void SetEqBypass(LUnitControl& model, int channel, bool bypass);

// The Q a band takes when the editor's change handler stores it: a band
// becoming a peak, all-pass or band type gets its default Q back; a band that
// is a shelf or a 1st/2nd-order pass keeps a Q of 3.0 at most; a band
// becoming one gets 0.71. `storedType` is the type the model holds.
int PeqQIndexAfterEdit(int channel, int band, int type, int storedType, int qIndex);
inline constexpr int kPeqGroupBQIndex = 35;  // Q 3.0
inline constexpr int kPeqShelfQIndex = 10;   // Q 0.71
// Shelves and the first/second-order passes: their Q is held at 3.0 or below.
inline constexpr bool PeqQGroupB(int type) {
    return type >= 1 && type <= 6;
}

// One field of a PEQ band changed, as the band's box, slider or editor row
// stores it: the Q rule applied, then the band and its bypass bit through
// SetPeqBand.
enum class PeqField { freq, gain, q, type, bypass };
void EditPeqBand(LUnitControl& model, int channel, int band, PeqField field, int value);

// A crossover filter of an output: its frequency index and slope code (0
// bypassed) through SetHighPass or SetLowPass.
void EditCut(LUnitControl& model, int output, bool highPass, int freqIndex, int slope);

// The output's mode drop-down: entering IIR + FIR drops a designed filter
// (BYPASS with a count of 512, the coefficients a unit impulse); the records
// of the link group take the mode, and 0x4C goes for the edited output alone.
// The tap budget is the caller's.
void EditFirMode(LUnitControl& model, int output, int mode);

// What the output page's designer shows of a record: its type (a file filter
// as BYPASS, the list has no item for it), window, cuts within the sliders'
// ranges and the taps item. Only the FIR settings (type .. taps) count.
FIR_PARAM FirDesignOf(const FIR_PARAM& record);
// A cut slider moved to `index`: the other cut follows as the designer's type
// wants it (HIGH PASS pushes the high cut along, BAND PASS stops the moved one
// a step short, LOW PASS pulls the low cut down).
void MoveFirCut(FIR_PARAM& design, bool lowCut, int index);

// The designer's OK with `design` (FIR_PARAM type .. taps, the taps an item
// of the list): a designed filter first names itself "OutNFile"; BYPASS keeps
// the old filter's length as a count (or takes `bypassCount`, an undo's count
// of taps) and leaves a unit impulse behind; then the settings go to the link
// group and 0x4B for the edited output. The tap budget is the caller's.
void ApplyFirDesign(LUnitControl& model, int output, const FIR_PARAM& design,
                    std::optional<int> bypassCount = std::nullopt);

// The bypass button of the output's FIR file column: pressed, type 0;
// raised, the file filter (type 4). The tap budget is the caller's.
void EditFirFileBypass(LUnitControl& model, int output, bool bypass);

// The link selection's Set after one press in its grid: `channel` takes
// `master` (of its side, not above it; itself to stand alone). As the grid
// keeps itself consistent, a channel that was the master of others hands
// them back their own diagonal when it joins another master. Then, master
// by master in ascending order: a new member gets the master's settings
// (0x2A, or copied in the model of a program without a link), and every mask
// that changed is stored and sent (0x3B). False when nothing changed. The
// re-read that follows a change, and the tap budget, are the caller's.
bool EditLinkMaster(LUnitControl& model, int channel, int master);
// The same for several presses in the grid before one Set (a `set` of several
// link groups, an undo of a link change): the presses in order on the grid,
// then its masters' copies and masks once, as the window's Set sends them.
struct LinkPress {
    int channel = 0;
    int master = 0;
};
bool EditLinkMasters(LUnitControl& model, std::span<const LinkPress> presses);
// The master a channel's row of the grid shows: the lowest channel of its group.
int LinkMasterOf(const LUnitControl& model, int channel);

// The test tone window: a signal button (0 analog input, 1 pink noise, 2
// white noise, 3 sine), a frequency of the sine list (which checks the sine
// button first: a change of the signal sends on its own), the level slider
// (the stored byte is the slider's negative, 0..80 in half dB, sent not
// urgent so that a newer level replaces one still waiting). Each sends 0x39
// with the signal, sine index and level the model then holds.
void EditTestSignal(LUnitControl& model, int signal);
void EditTestSineIndex(LUnitControl& model, int sineIndex);
void EditTestLevel(LUnitControl& model, int levelByte);
// The three at once, in one 0x39, as an undo puts them back.
void RestoreTestTone(LUnitControl& model, int signal, int sineIndex, int levelByte);

// An output's coefficient file loaded, as its File button loads one (the
// file read and checked, the tap budget asked, by the caller): the record
// becomes a file filter of `values.size()` taps for the link group, the
// coefficients go to every member's array, the FIR name is sent once for
// every member, then the coefficients of the edited output.
void LoadOutputFirFile(LUnitControl& model, int output, std::span<const float> values,
                       const unit::Name& name);
// The same for an input, as its File button loads one: the coefficients go
// to the input's array, the count to the link group's records, the FIR name
// and the coefficients are sent, then the group's FIR runs (bypass word 0).
void LoadInputFirFile(LUnitControl& model, int input, std::span<const float> values,
                      const unit::Name& name);

// The coefficients a channel holds: its tap count (an input's; an output's
// count when it runs a file or BYPASS; for a designed output, which keeps no
// count of its memory, the coefficients up to the last that is not 0, none
// when the memory is empty) and its array.
int FirCoefficientCount(const LUnitControl& model, int channel);
std::span<float> FirCoefficients(const LUnitControl& model, int channel);
// Coefficient 0 is 1.0 and the others 0: the identity, an empty memory.
bool IsUnitImpulse(std::span<const float> values);

// A channel's coefficients put back as values it held (undo, redo, an A/B
// switch, `set` of the text `show` prints), with nothing of the File button
// around them (no FIR name, no bypass, no check of its column): the processor
// gets them as a file's, the 'N' packets with their count, which it keeps as
// the channel's count and runs (an output's type becomes a file filter); an
// identity then empties the channel's memory (0x58 for its blocks), as an
// identity read from the processor was an empty memory. An identity of the
// count the channel has already sends only the 0x58s, and no values at all
// (a design's empty memory) the 0x58s alone, leaving the counts. The
// channel's own memory alone: each member of a link group has its own.
void RestoreFirCoefficients(LUnitControl& model, int channel, std::span<const float> values);

}  // namespace ostrel
