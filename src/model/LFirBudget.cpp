/*
 * Prices each channel's FIR in taps and tests a change against the shared budget.
 * CountFirTapsInUse adds up ChannelFirCost over every channel. ChannelFirCost reads an input's tap
 * and bypass words from its record, or an output's FIR_PARAM, and hands them to InputFirCost or
 * OutputFirCost. ChannelFirRunTaps differs only for outputs, where the mode decides whether the
 * filter counts. FirBudgetRefuses weighs a caller's count plus a change against kFirTapBudget.
 */
#include "LFirBudget.h"

#include <algorithm>

#include "LUnitControl.h"

namespace ostrel {

int FirCapacity(int channel) {
    // Channels 0..3 are inputs and 4..11 outputs; any other number has no capacity, so
    // ClampFirTaps brings every count for it to 0.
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

namespace {
bool RunsFir(int mode) {
    return mode == FIR_PARAM::kModeFir || mode == FIR_PARAM::kModeIirFir;
}
}  // namespace

int OutputFirCost(int mode, int firType, int tapsField) {
    // A designed filter's cost grows with its index: a tapsField of 3 costs 3 * 32 + 256 = 352
    // taps in any mode.
    if (firType >= FIR_PARAM::kTypeLowPass && firType <= FIR_PARAM::kTypeBandPass)
        return tapsField * 32 + 256;
    if (firType >= FIR_PARAM::kTypeFile && RunsFir(mode))
        return std::clamp(tapsField, 0, kOutputFirCapacity);
    return 0;
}

int OutputFirRunTaps(int mode, int firType, int tapsField) {
    return RunsFir(mode) ? OutputFirCost(mode, firType, tapsField) : 0;
}

bool FirBudgetRefuses(int tapsInUse, int delta) {
    if (delta < 0) return false;
    // Widened so a large count plus delta cannot overflow int: 4000 + 100 = 4100 is refused, while
    // 4000 + 96 = 4096 is accepted.
    return static_cast<long long>(tapsInUse) + delta > kFirTapBudget;
}

int ChannelFirCost(const LUnitControl& model, int channel) {
    if (unit::IsInput(channel)) {
        const std::size_t r = unit::RecordOffset(channel);
        return InputFirCost(model.Word(r + unit::kInFirTaps), model.Word(r + unit::kInFirBypass));
    }
    if (unit::IsOutput(channel)) {
        const FIR_PARAM fir = model.GetFirParam(channel);
        return OutputFirCost(fir.mode, fir.firType, fir.taps);
    }
    return 0;
}

int ChannelFirRunTaps(const LUnitControl& model, int channel) {
    if (unit::IsOutput(channel)) {
        const FIR_PARAM fir = model.GetFirParam(channel);
        return OutputFirRunTaps(fir.mode, fir.firType, fir.taps);
    }
    return ChannelFirCost(model, channel);
}

int CountFirTapsInUse(const LUnitControl& model) {
    int total = 0;
    for (int c = 0; c < unit::kChannels; ++c) total += ChannelFirCost(model, c);
    return total;
}

}  // namespace ostrel
