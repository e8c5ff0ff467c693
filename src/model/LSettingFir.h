#pragma once
// The rows of the settings table for an output's FIR settings (its mode,
// and what the designer's OK and the file column's bypass button store) and
// for the link groups: what they show, read, hold and do, and when the
// window's controls cannot make such an edit in the state the processor is
// in. Only LSettingTable.cpp includes this. No Qt here.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LSettingTable.h"

namespace ostrel::settings::rows {

using Parsed = std::optional<Value>;

std::string ShowLink(const LUnitControl& m, Target t);
Parsed ParseLink(std::string_view text, const LUnitControl& m, Target t, std::string& why);
Value CurrentLink(const LUnitControl& m, Target t);
void ApplyLink(LUnitControl& m, Target t, const Value& v);

// One FIR field of an output: mode, type, window, low cut, high cut, taps.
enum class FirField { mode, type, window, lowCut, highCut, taps };
template <FirField F>
std::string ShowFir(const LUnitControl& m, Target t);
template <FirField F>
Parsed ParseFir(std::string_view text, const LUnitControl& m, Target t, std::string& why);
template <FirField F>
Value CurrentFir(const LUnitControl& m, Target t);
template <FirField F>
void ApplyFir(LUnitControl& m, Target t, const Value& v);

// The range of the designer's low cut or high cut.
template <FirField F>
Range CutRange();

// The words of fir.type.
std::vector<std::string> FirTypeWords();

// A channel's coefficients. As a text, the values the channel holds
// ("23:0.5,0.25,..."): its tap count, a colon, the coefficients without the
// zeros that end them; "none" for a designed output. Or the path of a
// coefficient file, read and checked as its File button reads it, whose
// value holds the FIR name the button gives (8 bytes) before the values.
std::string ShowFirFile(const LUnitControl& m, Target t);
std::string BriefFirFile(const LUnitControl& m, Target t);
Parsed ParseFirFile(std::string_view text, const LUnitControl& m, Target t, std::string& why);
Value CurrentFirFile(const LUnitControl& m, Target t);
void ApplyFirFile(LUnitControl& m, Target t, const Value& v);
std::optional<std::string> BlockedFirFile(const LUnitControl& m, Target t, const Value& v);

// The designer's OK: the parts' type, window, cuts and taps (the list's
// item, for a designed type) in one design, the fields not given as the
// designer shows the record; and when the designer is not there to use.
void ApplyFirDesignParts(LUnitControl& m, int channel, std::span<const Part> parts);
std::optional<std::string> BlockedFirDesign(const LUnitControl& m, int channel);

// Why the window's control cannot make the edit of an FIR field now (the
// designer works in mode FIR alone, a file filter only in its column...);
// nothing when it can.
template <FirField F>
std::optional<std::string> BlockedFir(const LUnitControl& m, Target t, const Value& v);

}  // namespace ostrel::settings::rows
