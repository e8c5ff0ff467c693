#pragma once
// Settings by name on the command line (get, set, show, diff): the
// assignments read from the arguments or a file and checked before anything
// is sent, the image of a preset or unit file, and the lines and documents
// that print settings. The names, values and edits are the table's
// (src/model/LSettingTable.h).

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LCliArgs.h"
#include "LCliOutput.h"
#include "LCliRun.h"
#include "LSettingTable.h"

namespace ostrel::cli {

// One NAME=VALUE of set: the setting, the text as given, where it was given
// ("argument 2", "line 7 of FILE") and, once checked, its value.
struct Assignment {
    const settings::Setting* setting = nullptr;
    std::string text;
    std::string where;
    settings::Value value;
};

// One assignment of a setting by its name, its text as given (blanks around
// it go but for a name's); nothing, and why, for a name that is no setting,
// an empty value or a control character.
std::optional<Assignment> NamedAssignment(const std::string& name, std::string text,
                                          const std::string& where, std::string& why);

// Reads set's assignments: the arguments, or the lines of a file (- standard
// input; blank lines and lines that begin with # are skipped). Nothing and
// the reason when a line is no NAME=VALUE of a setting that set changes.
// The lines of a settings text as ReadAssignments reads a file's, `shown`
// naming it in the reasons.
std::optional<std::vector<Assignment>> ParseAssignmentText(const std::string& text,
                                                           const std::string& shown,
                                                           std::string& why);

std::optional<std::vector<Assignment>> ReadAssignments(const std::vector<std::string>& args,
                                                       const std::optional<std::string>& file,
                                                       std::FILE* in, std::string& why);

// Checks every value in order against the image as the earlier ones leave
// it (a delay follows the delay unit set before it); the image is not
// changed. Against the live processor (`live`) also whether the window's
// control could make each edit in that state, and the FIR tap budget.
// Refused (a wrong value, or an edit the window cannot make now) or
// OverBudget, with the reason, at the first that fails.
enum class Check { Ok, Refused, OverBudget };
Check CheckAssignments(std::vector<Assignment>& assignments, const LUnitControl& model, bool live,
                       std::string& why);

// Applies them to the live model in order; an assignment that changes
// nothing sends nothing, as the window's boxes turn such a value away.
void ApplyAssignments(const std::vector<Assignment>& assignments, LUnitControl& model);

// A preset name as the processor keeps it (14 bytes in the code page of
// names, cut at a character boundary, blank-padded); nothing, and why, for
// a name with a control character, a stray byte or a character the code
// page cannot hold.
std::optional<std::string> PresetNameBytes(const std::string& name, std::string& why);

// The panel lock in force holds one of them (as the window disables its
// controls): the refusal; nothing when it holds none.
std::optional<std::string> PanelLockRefusal(const std::vector<Assignment>& assignments,
                                            LCliDevice& device);

// Sends checked assignments to the live processor as the window sends the
// same edits, and reads the parameter image back once every request is
// answered: a new link group as the link window's Set applies it (the copies
// and masks, then 0x12, whose answer starts the window's whole re-read), the
// others through the table's setters. False when the link failed meanwhile.
bool SendAssignments(const std::vector<Assignment>& assignments, LCliDevice& device);

// The settings an edit of `s` moves: s itself and, for a setting that
// follows link groups, the same setting of every channel of its group.
std::vector<const settings::Setting*> MovedSettings(const settings::Setting& s,
                                                    const LUnitControl& model);

// Prints settings as NAME=VALUE lines, or as the object "settings" of the document.
void PrintSettings(Output& out, const LUnitControl& model,
                   const std::vector<const settings::Setting*>& picked);

// The settings a file holds (a preset file, or preset N of a unit file), in
// a model that sends nothing; nothing and the reason when the file cannot be
// read or is neither.
class FileSettings {
  public:
    FileSettings();
    ~FileSettings();
    std::optional<std::string> Load(const std::string& path, std::optional<int> preset,
                                    std::FILE* in);
    const LUnitControl& Model() const;
    bool live = false;  // the settings of the processor, not of a file

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The settings of `all` that both sides hold (a file holds no delay unit,
// interfaces or EQ bypass) in show order.
std::vector<const settings::Setting*> ComparedSettings(bool aLive, bool bLive);

// diff's lines (NAME: A -> B) or document; the status: 0 none differ, 1 some do.
int PrintDiff(Output& out, const LUnitControl& a, const LUnitControl& b,
              const std::vector<const settings::Setting*>& compared);

// A name or pattern as a message quotes it: 'text', escaped.
std::string Quoted(const std::string& text);

// The settings commands that need no link (names, show FILE, diff of two
// files): their status; -1 for a command that reads the processor.
int RunOfflineSettings(const Invocation& inv, CliIo& io);

}  // namespace ostrel::cli
