/*
 * Maps the model's link masks onto channel lists, page choices and button captions for channels
 * 0..11, where 0..3 are inputs and 4..11 outputs; mask bit k stands for channel first+k of the
 * same side.
 */
#include "LLinkGroups.h"

#include "LUnitControl.h"

namespace ostrel {

namespace {

std::string ChannelMark(int channel) {
    // Inputs take letters and outputs take digits counted from 1: 2 gives "C", 5 gives "2".
    return channel < 4 ? std::string(1, static_cast<char>('A' + channel))
                       : std::to_string(channel - 3);
}

}  // namespace

std::vector<int> LinkGroupChannels(const LUnitControl& model, int channel) {
    std::vector<int> out;
    if (channel < 0 || channel > 11) return out;
    const int first = channel < 4 ? 0 : 4;
    const int count = channel < 4 ? 4 : 8;
    // The channel's own bit is added, so channel 6 (bit 2) appears in its own list even when the
    // group mask lacks it.
    const unsigned mask = model.GetLinkGroupMask(channel) | (1u << (channel - first));
    for (int k = 0; k < count; ++k)
        if ((mask >> k) & 1u) out.push_back(first + k);
    return out;
}

int PageChannelOf(const LUnitControl& model, int channel) {
    if (channel < 0 || channel > 11 || model.GetLinkMask(channel) != 0) return channel;
    const bool input = channel < 4;
    const int first = input ? 0 : 4, last = input ? 3 : 11;
    const int bit = channel - first;
    // The scan runs upward, so the lowest holding channel wins.
    for (int c = first; c <= last; ++c)
        if (model.GetLinkMask(c) & (1u << bit)) return c;
    return channel;
}

std::string MenuLinkCaption(int master, int member) {
    if (master == member) return (member < 4 ? "In" : "Out") + ChannelMark(member);
    return ChannelMark(member) + "=" + ChannelMark(master);
}

}  // namespace ostrel
