// What the parameter model needs of the main window: the curve pending bits.
#include "FMain.h"

int TfmMain::SetCurvePending(int channel) {
    if (channel < 0 || channel >= 12) return 0;
    const int bit = 1 << channel;
    // An input marks the four input pages and the input overview; an output
    // the eight output pages and the output overview (its own page too).
    const bool input = channel < 4;
    for (int page = input ? 0 : 4; page < (input ? 4 : 12); ++page) overlayMasks[page] |= bit;
    (input ? inputOverviewMask : outputOverviewMask) |= bit;
    return bit;
}
