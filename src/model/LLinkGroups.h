#pragma once
// Link groups as the main window shows them: the channels a group holds and
// the page-button caption of a member. The masks and the group lookup are the
// model's (LUnitControl::GetLinkMask, GetLinkGroupMask).

#include <string>
#include <vector>

class LUnitControl;

namespace ostrel {

// The channels of `channel`'s link group, ascending, the channel itself
// always included; empty for a number outside 0..11.
std::vector<int> LinkGroupChannels(const LUnitControl& model, int channel);

// The channel whose page the window shows for `channel`: a member of a link
// group shows its master's page (the lowest channel whose mask holds it), a
// channel no mask holds (masks out of step) its own; `channel` itself for a
// number outside 0..11.
int PageChannelOf(const LUnitControl& model, int channel);

// Caption of a page button: "InA".."Out8" for a master (master == member),
// else member and master by letter or digit alone: "B=A", "3=1".
std::string MenuLinkCaption(int master, int member);

}  // namespace ostrel
