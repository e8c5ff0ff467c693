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

#include "LAssignments.h"
#include "LCliArgs.h"
#include "LCliOutput.h"
#include "LCliRun.h"
#include "LDeviceText.h"
#include "LSettingEditor.h"
#include "LSettingTable.h"

namespace ostrel::cli {

// Settings by name as both front ends take them (LAssignments.h).
using device::Assignment;
using device::Check;
using device::FirstRefusal;
using device::NamedAssignment;
using device::ParseAssignmentText;
using device::PresetNameBytes;
using device::PrintedAfterSet;
using device::Quoted;
using device::TakeAssignment;

// Reads set's assignments: the arguments, or the lines of a file (- standard
// input; blank lines and lines that begin with # are skipped). Nothing and
// the reason when a line is no NAME=VALUE of a setting that set changes.
std::optional<std::vector<Assignment>> ReadAssignments(const std::vector<std::string>& args,
                                                       const std::optional<std::string>& file,
                                                       std::FILE* in, std::string& why);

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

// The settings commands that need no link (names, show FILE, diff of two
// files): their status; -1 for a command that reads the processor.
int RunOfflineSettings(const Invocation& inv, CliIo& io);

}  // namespace ostrel::cli
