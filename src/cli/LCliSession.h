#pragma once
// One device command of `ostrel` (every command but discover), from the link
// to its end: the steps of each command are a row of one table.

#include "LCliArgs.h"
#include "LCliRun.h"

namespace ostrel::cli {

// Runs the command of a checked command line; returns the exit status.
int RunDeviceCommand(const Invocation& inv, CliIo& io);

}  // namespace ostrel::cli
