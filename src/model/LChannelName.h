#pragma once
// The channels' names on the command line and in setting names: the inputs
// are in.A .. in.D and the outputs out.1 .. out.8, as the window's captions
// letter and number them. Channel numbers are the model's: 0..3 the inputs,
// 4..11 the outputs.

#include <optional>
#include <string>
#include <string_view>

#include "LUnitRecords.h"

namespace ostrel {

// "in.A" for 0, "out.8" for 11; empty for a number that is no channel.
inline std::string ChannelName(int channel) {
    if (unit::IsInput(channel)) return std::string("in.") + char('A' + channel);
    if (unit::IsOutput(channel)) return std::string("out.") + char('1' + channel - unit::kInputs);
    return {};
}

// The suffix of the window's controls of a channel and the name its pages
// and dialogs show: "InA".."InD", "Out1".."Out8"; empty for no channel.
inline std::string ChannelSuffix(int channel) {
    if (unit::IsInput(channel)) return std::string("In") + char('A' + channel);
    if (unit::IsOutput(channel)) return "Out" + std::to_string(channel - unit::kInputs + 1);
    return {};
}

// The channel a name stands for, exactly as ChannelName prints it (the
// input's letter in upper case); nothing for any other text.
inline std::optional<int> ParseChannelName(std::string_view text) {
    if (text.size() == 4 && text.starts_with("in.") && text[3] >= 'A' &&
        text[3] < 'A' + unit::kInputs)
        return text[3] - 'A';
    if (text.size() == 5 && text.starts_with("out.") && text[4] >= '1' &&
        text[4] < '1' + unit::kOutputs)
        return unit::kInputs + (text[4] - '1');
    return std::nullopt;
}

}  // namespace ostrel
