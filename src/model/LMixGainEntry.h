#pragma once
// A mix gain typed into a matrix value box: -60..0 dB onto the two-slope
// scale of the mix up-down (position -280..0: 0.1 dB steps down to -20 dB,
// 0.5 dB steps below). A typed value is cut toward zero onto the step.

#include <optional>
#include <string_view>

namespace ostrel {

// The up-down position for the text, or nullopt when the text is refused or
// names the position already shown (the box is then restored).
std::optional<int> DecideMixGainEntry(std::string_view text, int currentPosition);

}  // namespace ostrel
