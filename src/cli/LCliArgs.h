#pragma once
// The command line of `ostrel`: what it was asked, and the help texts.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LCliDiscover.h"
#include "LCliOutput.h"
#include "LConnection.h"
#include "LDeviceText.h"

namespace ostrel::cli {

enum class Command {
    Discover,
    Info,
    Read,
    Write,
    Recall,
    Store,
    Backup,
    Restore,
    Get,
    Set,
    Show,
    Diff,
    Names,
    PeqImport,
    PeqExport
};

struct Invocation {
    std::optional<device::LinkTarget> link;
    int deviceId = 1;
    bool json = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> passwordFile;
    std::string command;  // as given
    Command id = Command::Info;
    std::vector<std::string> args;
    std::vector<ProbeTarget> to;              // discover --to ADDR[:PORT], as often as given
    int preset = 0;                           // recall, store
    std::optional<std::string> settingsFile;  // set --file FILE
    std::optional<int> unitPreset;            // show, diff: --preset N of a unit file
    int channel = 0;                          // peq: 0..3 in.A..in.D, 4..11 out.1..out.8
    bool dryRun = false;                      // peq import: the report alone, nothing read or sent
    bool resetRest = false;  // peq import: the bands the file leaves out, flat and bypassed
    std::optional<std::string> into;  // peq import: a preset file's bands instead
    std::string section;              // peq import: the file's "Channel:" section to take
    bool processorValues = false;     // peq import: Fc and Q as the processor's own
};

// A number on the command line (LDeviceText.h).
using device::ParseNumber;

// What a show or diff side names for the processor itself.
inline constexpr const char* kLive = "live";

// Parses the arguments (without the program name). A usage error gives its
// reason in `error`.
Invocation ParseArguments(std::span<const std::string> args, std::string& error);

// `ostrel --help`, and `ostrel COMMAND --help`.
// The commands' names as typed ("info", "peq import"), in the help's order.
std::vector<std::string> CommandNames();

std::string GeneralHelp();
std::string CommandHelp(const std::string& command);
std::string VersionText();

}  // namespace ostrel::cli
