#pragma once
// `ostrel` as a function: the program's main() and the tests run it alike.

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "HidBackend.h"

namespace ostrel::cli {

// What a password prompt got.
struct PromptAnswer {
    enum class Result {
        NoTerminal,  // there is none to ask on
        NotGiven,    // it ended without a line (Ctrl+D), or the run was interrupted
        Given,
    };
    Result result = Result::NoTerminal;
    std::string text;
};

// What the command line meets of its process.
struct CliIo {
    std::FILE* in = stdin;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    // The progress bar shows only on a terminal.
    bool errIsTerminal = false;
    // An environment variable, or nothing.
    std::function<std::optional<std::string>(const char* name)> env;
    // A password typed at a prompt without echo.
    std::function<PromptAnswer()> promptPassword;
    // The USB device access (hidapi in the program; a fake in tests); null: no USB.
    platform::HidBackend* hidBackend = nullptr;
};

// Runs one command line (the arguments after the program's name); returns the
// exit status.
int RunOstrel(std::span<const std::string> args, CliIo& io);

}  // namespace ostrel::cli
