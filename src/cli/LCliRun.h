#pragma once
// `ostrel` as a function: the program's main() and the tests run it alike.

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "HidBackend.h"

namespace ostrel::cli {

// What the command line meets of its process.
struct CliIo {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // The progress bar shows only on a terminal.
    bool errIsTerminal = false;
    // An environment variable, or nothing.
    std::function<std::optional<std::string>(const char* name)> env;
    // A password typed at a prompt without echo; nothing without a terminal.
    std::function<std::optional<std::string>()> promptPassword;
    // The USB device access (hidapi in the program; a fake in tests); null: no USB.
    platform::HidBackend* hidBackend = nullptr;
};

// Runs one command line (the arguments after the program's name); returns the
// exit status.
int RunOstrel(std::span<const std::string> args, CliIo& io);

}  // namespace ostrel::cli
