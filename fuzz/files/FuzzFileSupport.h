/*
 * Stands in for the main window in the file fuzzers: FuzzMain reports that it is loading, gives
 * device id 1 and unit impulses with zeroed tap counts, and checks and counts each packet sent. It
 * aborts on a packet over 53 data bytes or an ExtFir packet past its tap limit. FuzzInformation
 * only counts the messages it is asked to show.
 */
#pragma once
// A main window that drops what it is sent and checks it, for the file fuzzers.

#include <cstdlib>

#include "LCmd.h"
#include "LFileUi.h"
#include "LMainServices.h"

class FuzzMain : public LMainServices {
  public:
    FuzzMain() {
        inputs = UnitImpulses<InputFirArrays>();
        outputs = UnitImpulses<OutputFirArrays>();
    }
    bool IsLoading() const override { return true; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCmd(const LCmd& packet, bool, std::uint8_t) override {
        // Every packet of the protocol fits a one-byte LEN with room to spare.
        if (packet.data.size() > 53) std::abort();
        if (packet.code == mcs::ExtFir) {
            // The tap count is little-endian in data bytes 2 and 3, so bytes 0x00 and 0x08 give
            // 2048.
            const int taps = packet.data[2] | packet.data[3] << 8;
            // A first data byte under 4 allows 2048 taps, any other 1024.
            if (taps > (packet.data[0] < 4 ? 2048 : 1024)) std::abort();
        }
        ++sent;
    }
    // Gives one bit per channel, so channel 3 gives 8.
    int SetCurvePending(int channel) override { return 1 << channel; }
    InputFirArrays& InputFirCoeffs() override { return inputs; }
    OutputFirArrays& OutputFirCoeffs() override { return outputs; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps; }
    LPresetNameList* RecallPresetList() override { return nullptr; }
    LPresetNameList* StorePresetList() override { return nullptr; }

    InputFirArrays inputs;
    OutputFirArrays outputs;
    InputFirTapCounts inputTaps{};
    OutputFirTapCounts outputTaps{};
    long sent = 0;
};

class FuzzInformation : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view, std::string_view) override { ++shown; }
    int shown = 0;
};
