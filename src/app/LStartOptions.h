#pragma once
// The editor's command line, read before anything of Qt exists: --help and
// --version are answered without a display, and a wrong argument stops the
// program before a window opens. Qt's own options (-platform, -display,
// -style, the -session a session manager adds, ...) are left for Qt.

#include <string>

namespace ostrel {

enum class StartAction { Run, Help, Version, UsageError };

struct StartRequest {
    StartAction action = StartAction::Run;
    std::string error;  // for UsageError: what is wrong, one line
};

// The first --help or --version wins over what follows it; the first wrong
// argument before either is the error.
StartRequest ReadStartOptions(int argc, const char* const* argv);

// What --help prints.
const char* EditorHelpText();

}  // namespace ostrel
