#pragma once
// The windows the main window drives besides those of the sequences
// (src/sequences/LSequenceUi.h), as it sees them: the exit confirmation, the
// link selection grid, the preset dialogs and the interface and test signal
// windows. src/app creates them and hands them to the main window; tests use
// fakes.

#include <cstdint>
#include <string>
#include <string_view>

class LUnitControl;

namespace ostrel {

// The preset and channel-name dialogs.
class LPresetDialogs {
  public:
    virtual ~LPresetDialogs() = default;
    // The store and recall lists, shown modally with their title ("Store
    // Preset", "Recall Preset"); their name dialog stores or recalls.
    virtual void ShowStorePresets(std::string_view title) = 0;
    virtual void ShowRecallPresets(std::string_view title) = 0;
    // The factory-default confirmation: true on OK.
    virtual bool ConfirmFactoryDefault() = 0;
    // The name dialog of one channel, its box holding `name`, and the list
    // of all twelve names; both modal.
    virtual void ShowChannelName(int, const std::string&) {}
    virtual void ShowChannelNameList() {}
};

// The exit confirmation as the main window sees it. Its OK sends the end
// command, calls SetExitConfirmed(true) and closes the main window; Cancel
// calls SetExitConfirmed(false).
class LExitConfirm {
  public:
    virtual ~LExitConfirm() = default;
    virtual void ShowExit(bool modal) = 0;
};

// The link selection window as the main window sees it: the whole refresh
// presses its grid from the stored masks and lets it apply the captions and
// toggles; the Link menu item shows it.
class LLinkGrid {
  public:
    virtual ~LLinkGrid() = default;
    // Presses the buttons of one stored group (master, its mask).
    virtual void ShowLinkGroup(int master, std::uint16_t mask) = 0;
    // Masters show their toggles and plain captions; members lose their toggles.
    virtual void ApplyMasterButtons() = 0;
    // Members' page buttons read "B=A".
    virtual void ApplyLinkCaptions() = 0;
    // Shows the window modally; returns when it closes.
    virtual void ShowModal() = 0;
};

// The interface and test signal windows, as the refresh fills them.
class LSignalDialogs {
  public:
    virtual ~LSignalDialogs() = default;
    // Interface lists, Dante option, the main window's interface labels, and
    // the test signal's button, frequency and level, from the model (loading
    // is set: nothing is sent).
    virtual void UpdateFromModel(const LUnitControl& model) = 0;
    // The Dante option of the interface window (its layout follows at the
    // next showing).
    virtual void SetDanteAvailable(int value) = 0;
};

}  // namespace ostrel
