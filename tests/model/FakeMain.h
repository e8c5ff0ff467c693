#pragma once
// A main window for model tests: records every frame sent (and hands it on,
// when a test asks) and every curve marked pending; holds the FIR arrays and
// two preset lists. FakeMainOf puts the same on an interface that extends
// LMainServices (the sequences' host).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LCmd.h"
#include "LMainServices.h"

struct SentFrame {
    BSTM frame;
    bool urgent;
};

class FakePresetList : public LPresetNameList {
  public:
    void SetPresetName(int row, const std::string& text) override { rows[row] = text; }
    std::map<int, std::string> rows;
};

template <class Services = LMainServices>
class FakeMainOf : public Services {
  public:
    bool IsLoading() const override { return loading; }
    std::uint8_t GetDeviceId() const override { return deviceId; }
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        sent.push_back({LCmd::BuildFrame(packet, frameMode), urgent});
        if (onSend) onSend(packet, urgent, frameMode);
    }
    int SetCurvePending(int channel) override {
        pending.push_back(channel);
        return 1 << channel;
    }
    InputFirArrays& InputFirCoeffs() override { return inputCoeffs; }
    OutputFirArrays& OutputFirCoeffs() override { return outputCoeffs; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps; }
    LPresetNameList* RecallPresetList() override { return withLists ? &recall : nullptr; }
    LPresetNameList* StorePresetList() override { return withLists ? &store : nullptr; }

    bool loading = false;
    std::uint8_t deviceId = 1;
    bool withLists = true;
    std::vector<SentFrame> sent;
    // Called with every frame sent, once it is recorded (a real link behind the fake).
    std::function<void(const LCmd&, bool, std::uint8_t)> onSend;
    std::vector<int> pending;
    InputFirArrays inputCoeffs = UnitImpulses<InputFirArrays>();
    OutputFirArrays outputCoeffs = UnitImpulses<OutputFirArrays>();
    InputFirTapCounts inputTaps{2048, 2048, 2048, 2048};
    OutputFirTapCounts outputTaps{512, 512, 512, 512, 512, 512, 512, 512};
    FakePresetList recall, store;
};

using FakeMain = FakeMainOf<>;
