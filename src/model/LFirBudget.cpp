#include "LFirBudget.h"

#include <algorithm>

namespace ostrel {

int FirCapacity(int channel) {
    if (channel >= 0 && channel < 4) return kInputFirCapacity;
    if (channel >= 4 && channel < 12) return kOutputFirCapacity;
    return 0;
}

int ClampFirTaps(int channel, int taps) {
    return std::clamp(taps, 0, FirCapacity(channel));
}

int InputFirCost(int taps, int bypassWord) {
    if (bypassWord != 0) return 0;
    return std::clamp(taps, 0, kInputFirCapacity);
}

int OutputFirCost(int mode, int firType, int tapsField) {
    if (firType >= 1 && firType <= 3) return tapsField * 32 + 256;
    if (firType == 4 && (mode == 1 || mode == 2))
        return std::clamp(tapsField, 0, kOutputFirCapacity);
    return 0;
}

bool FirBudgetRefuses(int tapsInUse, int delta) {
    if (delta <= 0) return false;
    return static_cast<long long>(tapsInUse) + delta > kFirTapBudget;
}

}  // namespace ostrel
