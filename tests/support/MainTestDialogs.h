#pragma once
// Fakes of the main window's own dialogs for the window's tests: they keep
// what they were asked and answer at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LMainDialogs.h"
#include "MainTestFakes.h"

namespace maintest {

// A lock dialog that keeps the panel lock's flag bytes as the real one does.
struct PanelLockFlags : FakeLockDialogs {
    std::uint8_t GetPanelLockFlags(int i) const override { return flags[i]; }
};

// The preset dialogs, of which only the channel-name dialog is asked for:
// the channels it was asked for, in order.
struct ChannelNameDialogs : ostrel::LPresetDialogs {
    void ShowStorePresets(std::string_view) override {}
    void ShowRecallPresets(std::string_view) override {}
    bool ConfirmFactoryDefault() override { return false; }
    void ShowChannelName(int channel, const std::string&) override { asked.push_back(channel); }
    std::vector<int> asked;
};

}  // namespace maintest
