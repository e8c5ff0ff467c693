#pragma once
// `ostrel peq import` and `ostrel peq export`: filter text from a
// measurement program onto a channel's PEQ bands, and back. The reading,
// mapping and snapping are the window's (LPeqImport); this side reads the
// file, tells the report, and sends the bands as the window's import sends
// them (LPeqImport's ApplyPeqImport), or writes them into a preset file. No
// Qt.

#include <cstdio>
#include <optional>
#include <string>

#include "LAssignments.h"
#include "LCliArgs.h"
#include "LCliOutput.h"
#include "LCliRun.h"
#include "LPeqImport.h"

class LUnitControl;

namespace ostrel::cli {

using device::ApplyPeqImport;

// The filter text of FILE ("-": standard input), at most 1 MiB; why not, when
// it cannot be read.
std::optional<std::string> ReadFilterText(const std::string& path, std::FILE* in,
                                          std::string& text);

// Reads and snaps the command's file for its channel; on a refusal tells it
// (status 1) and gives nothing.
std::optional<PeqImport> TakeFilterFile(const Invocation& inv, std::FILE* in, Output& out,
                                        int& status);

// Where an import went.
enum class PeqOutcome { DryRun, Sent, Written };

// The report of an import on the output, lines and document alike;
// `gainBefore`/`gainAfter` are the channel gain positions when known;
// `current`, the processor's bands now (a dry run with a link), shown beside.
void TellPeqImport(Output& out, const Invocation& inv, const PeqImport& import,
                   std::optional<int> gainBefore, std::optional<int> gainAfter, PeqOutcome outcome,
                   const std::vector<PeqBandTarget>& current = {});

// `peq import --dry-run` (reads no processor, sends nothing) and
// `peq import --into FILE.prs` (the preset file's bands instead of a processor's).
int RunPeqImportOffline(const Invocation& inv, CliIo& io);

}  // namespace ostrel::cli
