#pragma once
// The journal of a simulator run: the request frames the simulated device
// received, in order, normalised, and the fixtures that keep what a journey
// sent (tests/fixtures/journals). Plain C++ without Qt: the window's journeys
// and a front end without Qt compare their journals with the same fixtures.
//
// A journal fixture is text: lines starting with '#' are comments, every
// other line is one frame as lowercase hex without spaces.
//
// With OSTREL_RECORD_JOURNALS=1 in the environment the Matches* checks write
// their fixture instead of comparing (and say so on standard output);
// otherwise a missing fixture fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LCmd.h"

namespace journal {

using Frame = std::vector<std::uint8_t>;
using Journal = std::vector<Frame>;

// The requests that count in a journal, in order: without the window's timer
// requests (level poll, keep-alive), the link's resends and its status probes.
Journal Normalise(std::span<const Frame> requests);

// Request codes from the first that is not a keep-alive on: a link left idle
// before the step a test looks at sends keep-alives of its own (one, or more
// on a slow run), which are not the step's.
// (Inline: the rigs that only read codes link no journal.)
inline std::vector<int> AfterIdleKeepAlives(std::vector<int> codes) {
    const auto first =
        std::find_if(codes.begin(), codes.end(), [](int code) { return code != mcs::KeepAlive; });
    codes.erase(codes.begin(), first);
    return codes;
}

// A frame's request code; -1 for a frame too short to have one.
inline int CodeOf(const Frame& frame) {
    return frame.size() > kFrameCodeAt ? frame[kFrameCodeAt] : -1;
}

// The frames of a journal from `from` on: what a step sent after the mark.
inline Journal Since(const Journal& frames, std::size_t from) {
    return Journal(frames.begin() + std::ptrdiff_t(std::min(from, frames.size())), frames.end());
}

// The journal without the requests of the codes `left` (what another
// program sends with time rather than with the steps: a daemon's looks at
// the processor while its link is idle).
inline Journal Without(const Journal& frames, std::span<const int> left) {
    Journal kept;
    for (const Frame& f : frames) {
        if (std::find(left.begin(), left.end(), CodeOf(f)) == left.end()) kept.push_back(f);
    }
    return kept;
}

// Lowercase hex, two digits a byte, no separators.
std::string ToHex(std::span<const std::uint8_t> bytes);
// Hex digits of either case, an even count and nothing else; nullopt otherwise.
std::optional<Frame> FromHex(std::string_view text);

// Fixture text: every line of `header` as a comment, then one frame a line.
std::string FormatFixture(std::string_view header, const Journal& frames);
// The frames of a fixture text; nullopt with the line at fault in *error.
std::optional<Journal> ParseFixture(std::string_view text, std::string* error = nullptr);

// Where two journals part: nullopt when they are equal, else the first
// differing index, both frames there in hex and both lengths.
std::optional<std::string> FirstDifference(const Journal& expected, const Journal& actual);
// Whether `actual` holds every request of `expected` in its order, with
// nothing between them but requests of the codes `others` (another program's
// on the same processor: its reads, its own edits) and copies of the request
// just matched (a resend on a loaded machine); what follows the last of
// them is not looked at. The first request missing or the first stray one,
// told in words, else nothing.
std::optional<std::string> InOrderAmid(const Journal& expected, const Journal& actual,
                                       std::span<const int> others);
// The same for two byte strings (a file against its fixture).
std::optional<std::string> FirstByteDifference(std::span<const std::uint8_t> expected,
                                               std::span<const std::uint8_t> actual);

// SHA-256 of the bytes, lowercase hex.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// A file of the fixture folder (tests/fixtures/journals in the source tree).
std::filesystem::path FixturePath(std::string_view name);
// OSTREL_RECORD_JOURNALS=1: the checks below write their fixtures.
bool Recording();

// The journal against fixture `name`. `header` says which journey it is; it
// goes into the fixture, followed by how to re-record it.
testing::AssertionResult MatchesJournal(std::string_view name, std::string_view header,
                                        const Journal& journal);
// A written file against fixture `name`, byte for byte.
testing::AssertionResult MatchesFile(std::string_view name, std::span<const std::uint8_t> bytes);
// A file too large to keep against the SHA-256 kept in fixture `name` (one
// hex line under a comment header).
testing::AssertionResult MatchesDigest(std::string_view name, std::string_view header,
                                       std::span<const std::uint8_t> bytes);

}  // namespace journal
