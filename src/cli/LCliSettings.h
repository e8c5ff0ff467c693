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
#include "LSettingEditor.h"
#include "LSettingTable.h"

namespace ostrel::cli {

using settings::Assignment;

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

// The first refusal among the verdicts of LSettingEditor::Check, as set
// tells it: Ok when there is none, else its kind and the message.
enum class Check { Ok, Refused, OverBudget, Locked };
Check FirstRefusal(const std::vector<Assignment>& assignments,
                   const std::vector<settings::Verdict>& verdicts, std::string& why);

// The settings set prints: each assigned one, followed by the same setting
// of the other channels that moved with it (its link group), then whatever
// else moved (a new member's copied settings), in show order.
std::vector<const settings::Setting*> PrintedAfterSet(
    const std::vector<Assignment>& assignments, const std::vector<const settings::Setting*>& moved);

// A preset name as the processor keeps it (14 bytes in the code page of
// names, cut at a character boundary, blank-padded); nothing, and why, for
// a name with a control character, a stray byte or a character the code
// page cannot hold.
std::optional<std::string> PresetNameBytes(const std::string& name, std::string& why);

// Sends checked assignments to the live processor through the one editor
// of edits, as the window sends the same edits, and reads the parameter
// image back once every request is answered: a new link group as the link
// window's Set applies it (the copies and masks, then 0x12, whose answer
// starts the window's whole re-read). False when the link failed meanwhile.
bool SendAssignments(const std::vector<Assignment>& assignments, LCliDevice& device,
                     settings::LSettingEditor& editor, std::string_view source);

// The settings that differ from `before` in the model now, in show order
// (told to no other listener).
std::vector<const settings::Setting*> MovedSince(const settings::Snapshot& before,
                                                 LUnitControl& model, std::string_view source);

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

// diff's lines (NAME: A -> B) or document, both sides in the delay unit of
// `unitOf` (the live processor's, else the first file's) and a channel's
// coefficients in short; the status: 0 none differ, 1 some do.
int PrintDiff(Output& out, const LUnitControl& a, const LUnitControl& b,
              const std::vector<const settings::Setting*>& compared, const LUnitControl& unitOf);

// A name or pattern as a message quotes it: 'text', escaped.
std::string Quoted(const std::string& text);

// The settings commands that need no link (names, show FILE, diff of two
// files): their status; -1 for a command that reads the processor.
int RunOfflineSettings(const Invocation& inv, CliIo& io);

}  // namespace ostrel::cli
