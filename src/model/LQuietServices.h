#pragma once
// What a model needs of a program, for a model that only holds settings (of
// a file, or a copy to try edits on): its edits act as the window's do
// offline, with no processor to send to, and it draws nothing. No Qt here.

#include "LMainServices.h"

namespace ostrel {

class LQuietServices : public LMainServices {
  public:
    bool IsLoading() const override { return false; }
    bool Connected() const override { return false; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCmd(const LCmd&, bool, std::uint8_t) override {}
    int SetCurvePending(int channel) override { return 1 << channel; }
    InputFirArrays& InputFirCoeffs() override { return inputFir_; }
    OutputFirArrays& OutputFirCoeffs() override { return outputFir_; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps_; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps_; }
    LPresetNameList* RecallPresetList() override { return nullptr; }
    LPresetNameList* StorePresetList() override { return nullptr; }

    // The coefficient memories and tap counts of another program's model,
    // for a copy of it to try edits on: a channel's coefficients are a
    // setting too.
    void TakeMemoriesOf(LMainServices& from) {
        inputFir_ = from.InputFirCoeffs();
        outputFir_ = from.OutputFirCoeffs();
        inputTaps_ = from.InputFirTaps();
        outputTaps_ = from.OutputFirTaps();
    }

  private:
    // As a program starts: every filter a unit impulse (an empty memory).
    InputFirArrays inputFir_ = UnitImpulses<InputFirArrays>();
    OutputFirArrays outputFir_ = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inputTaps_ = StartInputFirTaps();
    OutputFirTapCounts outputTaps_ = StartOutputFirTaps();
};

}  // namespace ostrel
