#pragma once
// What the settings table makes for the outside: the bash completion script
// (its commands, and the words a value of each setting may be) and the
// manual page's list of names and values. packaging/completion/ostrel and the
// list in packaging/man/ostrel.1 are these texts, and a test holds them so.

#include <string>

namespace ostrel::cli {

std::string CompletionScript();

// The manual's list: for each row of the table its names and what it takes.
std::string ManualSettingsList();

}  // namespace ostrel::cli
