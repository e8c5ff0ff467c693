#pragma once
// Settings by name as a front end takes them (`ostrel set`, a PATCH, a
// settings text): an assignment NAME=VALUE read and refused with its reason
// before anything is sent, the refusal a set tells first, what a set prints
// back, a preset name as the processor keeps it, and a filter import applied
// as the window's import applies it. The names, values and edits are the
// table's (src/model/LSettingTable.h); the edits go through the connection's
// one editor (LConnection.h). No Qt.

#include <optional>
#include <string>
#include <vector>

#include "LPeqImport.h"
#include "LSettingEditor.h"
#include "LSettingTable.h"

class LUnitControl;

namespace ostrel::device {

using settings::Assignment;

// One assignment of a setting by its name, its text as given (blanks around
// it go but for a name's); nothing, and why, for a name that is no setting,
// an empty value or a control character. `where` names it in the reason.
std::optional<Assignment> NamedAssignment(const std::string& name, std::string text,
                                          const std::string& where, std::string& why);

// One NAME=VALUE (an argument, a line) appended to `out`; blanks around
// the name, and around a value but a name's, go. False, and why, when it is
// no NAME=VALUE of a setting.
bool TakeAssignment(std::string_view line, const std::string& where, std::vector<Assignment>& out,
                    std::string& why);

// The lines of a settings text (blank lines and lines that begin with # are
// skipped), each NAME=VALUE; nothing, and why (`shown` naming the text),
// when a line is no NAME=VALUE of a setting or none is there.
std::optional<std::vector<Assignment>> ParseAssignmentText(const std::string& text,
                                                           const std::string& shown,
                                                           std::string& why);

// The first refusal among the verdicts of LSettingEditor::Check, as set
// tells it: Ok when there is none, else its kind and the message.
enum class Check { Ok, Refused, OverBudget, Locked };
Check FirstRefusal(const std::vector<Assignment>& assignments,
                   const std::vector<settings::Verdict>& verdicts, std::string& why);

// The settings a set shows back: each assigned one, followed by the same
// setting of the other channels that moved with it (its link group), then
// whatever else moved (a new member's copied settings), in show order.
std::vector<const settings::Setting*> PrintedAfterSet(
    const std::vector<Assignment>& assignments, const std::vector<const settings::Setting*>& moved);

// A preset name as the processor keeps it (14 bytes in the code page of
// names, blank-padded); nothing, and why, for a name longer than that, or
// with a control character, a stray byte or a character the code page
// cannot hold.
std::optional<std::string> PresetNameBytes(const std::string& name, std::string& why);

// Applies a filter import to the model as the window's import does
// (LPeqImport's ApplyPeqImport: each band once, then the preamp's channel
// gain), the reason in English. False, with why, when the preamp would take
// the gain out of its range; nothing is changed then.
bool ApplyPeqImport(LUnitControl& model, const PeqImport& import, bool resetRest, std::string& why);

}  // namespace ostrel::device
