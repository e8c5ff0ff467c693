#include "LSettingEdits.h"

#include <algorithm>

#include "LCmd.h"

namespace ostrel {

void SetEqBypass(LUnitControl& model, int channel, bool bypass) {
    if (!unit::IsChannel(channel)) return;
    const bool input = unit::IsInput(channel);
    const int i = input ? channel : channel - unit::kInputs,
              n = input ? unit::kInputs : unit::kOutputs;
    std::uint16_t word = model.GetEqBypassMask(channel);
    const unsigned group = model.GetLinkGroupMask(channel) | (1u << i);
    for (int j = 0; j < n; ++j) {
        if (!((group >> j) & 1u)) continue;
        word = bypass ? std::uint16_t(word | (1u << j)) : std::uint16_t(word & ~(1u << j));
    }
    model.SetWord(input ? unit::kInputEqBypass : unit::kOutputEqBypass, word);
    model.main.SendCmd(CM_MCS_CMD(model.main.GetDeviceId(), mcs::EqBypass,
                                  static_cast<std::uint8_t>(channel), bypass ? 1 : 0),
                       false);
}

int PeqQIndexAfterEdit(int channel, int band, int type, int storedType, int qIndex) {
    if (!PeqQGroupB(type) && type != storedType)
        return LUnitControl::GetDefaultPeqBand(channel, band).q;
    if (PeqQGroupB(type) && type == storedType) return std::min(qIndex, kPeqGroupBQIndex);
    if (PeqQGroupB(type)) return kPeqShelfQIndex;
    return qIndex;
}

void EditPeqBand(LUnitControl& model, int channel, int band, PeqField field, int value) {
    if (!unit::IsChannel(channel) || band < 0 || band >= unit::BandCount(channel)) return;
    PEQ_PARAM peq = model.GetPeqBand(channel, band);
    bool bypass = model.GetPeqBandBypass(channel, band);
    const int storedType = peq.type;
    switch (field) {
        case PeqField::freq:
            peq.freq = static_cast<std::uint16_t>(value);
            break;
        case PeqField::gain:
            peq.gain = static_cast<std::uint16_t>(value);
            break;
        case PeqField::q:
            peq.q = static_cast<std::uint8_t>(value);
            break;
        case PeqField::type:
            peq.type = static_cast<std::uint8_t>(value);
            break;
        case PeqField::bypass:
            bypass = value != 0;
            break;
    }
    peq.q =
        static_cast<std::uint8_t>(PeqQIndexAfterEdit(channel, band, peq.type, storedType, peq.q));
    model.SetPeqBand(channel, band, peq, bypass);
}

void EditCut(LUnitControl& model, int output, bool highPass, int freqIndex, int slope) {
    if (!unit::IsOutput(output)) return;
    FIR_PARAM fir = model.GetFirParam(output);
    if (highPass) {
        fir.hpFreq = static_cast<std::uint16_t>(freqIndex);
        fir.hpSlope = static_cast<std::uint8_t>(slope);
        model.SetHighPass(output, fir);
    } else {
        fir.lpFreq = static_cast<std::uint16_t>(freqIndex);
        fir.lpSlope = static_cast<std::uint8_t>(slope);
        model.SetLowPass(output, fir);
    }
}

}  // namespace ostrel
