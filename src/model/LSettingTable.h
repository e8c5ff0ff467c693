#pragma once
// Every setting the window edits, by name: one table that `ostrel get`,
// `set`, `show` and `diff`, the manual's list, the bash completion and the
// tests read. A name is the channel (LChannelName.h), then the setting
// ("out.3.peq.2.freq", "in.A.comp.sc.type", "out.3.mix.B.gain"); a few
// settings of the whole processor stand alone ("delay.unit",
// "interface.in.AB"). A value reads and prints as the window shows it, and a
// typed value becomes the step that the window's box makes of the same text
// (LChannelEntry.h, LBandEntry.h, LDynamicsEntry.h, LMixGainEntry.h); an
// edit goes through the setter the window's handler calls. No Qt here.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LSettingValues.h"
#include "LUnitControl.h"

namespace ostrel::settings {

// Which channels carry a row's settings.
enum class Scope { Unit, Inputs, Outputs, Channels };
// What the '#' of a row's key counts: PEQ bands (1..8 or 1..9), the inputs
// A..D of a mix, the interface pairs.
enum class Index { None, Band, Input, InputPair, OutputPair, DantePair };

// Where a setting lives: its channel (-1 for the unit) and index (-1 for none).
struct Target {
    int channel = -1;
    int index = -1;
};

struct Together;
struct Block;

// A value ready to apply: the step (slider position, code, list item) or, for
// a name, its 8 bytes in the code page of names.
struct Value {
    int step = 0;
    std::string bytes;
    bool operator==(const Value&) const = default;
};

// A row of the table, written with named fields (`.key = "gain", ...`);
// what a row leaves out is none (no index, no lock bit, no rule).
struct Row {
    const char* key;  // after the channel: "gain", "peq.#.freq"; '#' the index
    Scope scope;
    Index index = Index::None;
    const char* field;  // the image field it lives in
    // What a value may be, for the refusals and the manual; for a number,
    // what follows its range's text (Takes).
    const char* takes = "";
    const char* setter;  // what the window calls (or the control that sends)
    // The panel lock's bit that holds it: of flag byte 0 for an input (and
    // for the matrix, lockOutput 0), of byte 1 for an output; 0 none. A
    // setting of the whole processor is held when both bits are set (the
    // delay unit: the delay page's button needs both delay bits); kMenuLock
    // marks one of the menus the panel lock disables outright.
    std::uint8_t lockInput = 0;
    std::uint8_t lockOutput = 0;
    // The value as the window shows it.
    std::string (*show)(const LUnitControl&, Target);
    // The value a text names, judged against the model as it stands; nullopt
    // and the reason when the text is refused.
    std::optional<Value> (*parse)(std::string_view, const LUnitControl&, Target, std::string&);
    // The value the model holds, to tell an edit that changes nothing.
    Value (*current)(const LUnitControl&, Target);
    // Writes the model and sends what the window sends for the edit.
    void (*apply)(LUnitControl&, Target, const Value&);
    // Why the window's control cannot make the edit of the value in the state
    // the model holds; none when it always can.
    std::optional<std::string> (*blocked)(const LUnitControl&, Target, const Value&) = nullptr;
    // Its control stands on the channel page alone, which for a linked
    // member shows the master's controls: the window edits the master.
    bool onMastersPage = false;
    // The words a value is one of (for the completion); none for a number or a text.
    std::vector<std::string> (*words)() = nullptr;
    // An action, not a value kept (a file loaded): `get`, `show`, `diff`
    // and the announcements pass it by.
    bool writeOnly = false;
    // Its control sends it in one frame with other settings of the channel
    // (the FIR designer's OK): how they go together. None when it goes alone.
    const Together* together = nullptr;
    // A number's range: what a typed value must lie in, and the text of it.
    Range (*range)() = nullptr;
    // A short form of the value where `show` prints a long one (a channel's
    // coefficients): what `diff` and the announcements tell. None: show's.
    std::string (*brief)(const LUnitControl&, Target) = nullptr;
    // The packet the setting travels in with others (a PEQ band, a
    // crossover filter, a compressor, the FIR settings, the test tone): an
    // undo restores such settings at once, in the block's one packet.
    const Block* block = nullptr;
    // Shown in the delay unit the model holds: `diff` shows both sides in one.
    bool inDelayUnit = false;
};

std::span<const Row> Rows();

// What a row's value may be: its range's text, then the rest of `takes`.
std::string Takes(const Row& row);

// One setting: a row at a target, and its name.
struct Setting {
    const Row* row = nullptr;
    Target target;
    std::string name;
};

// A setting and its value in an edit of several settings at once.
struct Part {
    const Setting* setting = nullptr;
    Value value;
};

// Settings of one channel that one control sends in one frame, where each
// row alone sends a frame of its own: the FIR designer's OK carries type,
// window, cuts and taps in one 0x4B.
struct Together {
    // Writes the model and sends the control's frames for the parts given
    // (settings of the channel whose rows share this); a field not given goes
    // as the control shows the model's.
    void (*apply)(LUnitControl&, int channel, std::span<const Part>);
    // Why the control cannot be used in the state the model holds; none when
    // it can.
    std::optional<std::string> (*blocked)(const LUnitControl&, int channel) = nullptr;
};

// Settings that travel in one packet, as an undo, a redo or an A/B switch
// restores them: straight to their values, exactly as the model held them
// (no rule of a control in between, such as the Q a band type brings), in
// the one packet of the block, for the link group as its setter sends it.
struct Block {
    // Writes the parts (settings of one channel whose rows share this block,
    // of one index when `perIndex`) and sends the block's packet.
    void (*restore)(LUnitControl&, Target, std::span<const Part>);
    bool perIndex = false;   // one block per band or input (a PEQ band), else per channel
    bool wholeUnit = false;  // one block for every channel (the link selection's Set)
};

// The value of a channel's `fir.file` as its File button loads a file: the
// coefficients and the FIR name the button gives the filter (the file's name).
Value FirFileValue(std::span<const float> values, const unit::Name& name);
// The value of a channel's `fir.file` as the channel holds it: its tap count
// and coefficients, without a name (the name is `fir.name`'s).
Value FirFileValue(std::span<const float> values);

// Whether a setting's value lies in the coefficient memories, which only a
// whole read of the processor (its FIR image) fills.
bool InFirMemory(const Setting& setting);
// Whether a `fir.file` text gives the coefficients themselves (as show
// prints them, or none) rather than the path of a file to load.
bool IsCoefficientText(std::string_view text);

// A setting's value in short (its brief form, else as `show` prints it).
std::string Brief(const Setting& setting, const LUnitControl& model);

// A setting of two models as `diff` prints it: in one delay unit (`delayUnit`,
// for the settings shown in one), in short, and where the short forms are the
// same while the values differ, saying so.
struct Compared {
    std::string a, b;
};
Compared CompareShown(const Setting& setting, const LUnitControl& a, const LUnitControl& b,
                      int delayUnit);

// Every setting in the order `show` prints them: the unit's first, then each
// channel in.A .. out.8 with its rows in table order.
const std::vector<Setting>& All();
// A preset file holds the image up to the test signal: the settings that live
// beyond it (test tone, delay unit, interfaces, EQ bypass) are the live
// processor's alone; nor does it name a coefficient file.
bool InPresetFile(const Setting& setting);

// Why the window's controls cannot make the edit of `value` in the state the
// model holds (the FIR designer works in mode FIR alone, say); nothing when
// they can. Judged against the live processor, the earlier edits applied.
std::optional<std::string> Blocked(const Setting& setting, const LUnitControl& model,
                                   const Value& value);

// Set through a menu command (names, sources, interfaces, link groups) that
// the panel lock disables whatever its flags say.
inline constexpr std::uint8_t kMenuLock = 0xFF;

// Whether the panel lock in force, with its three flag bytes, holds a
// setting as the window disables its controls.
bool PanelLockHolds(const Setting& setting, std::span<const std::uint8_t, 3> flags);

// The setting of a name; nothing when no setting is called so.
const Setting* Find(std::string_view name);
// The settings a pattern picks, in `show` order: a name, or a name with `*`
// standing for one whole part ("in.*.mute", "out.3.peq.*.gain") or, as its
// last part, for the rest ("out.3.*"). Empty, with the reason, when the
// pattern is not such a name or picks nothing.
std::vector<const Setting*> Match(std::string_view pattern, std::string& why);

// Every name a row gives, with '#' and the channel spelled out, for the
// manual and the completion: "in.A..in.D", "out.1..out.8", "N" for 1..9.
std::string KeyPattern(const Row& row);

}  // namespace ostrel::settings
