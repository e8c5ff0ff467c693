/*
 * Provides fakes of the windows that the main window's sequences drive, built on the ostrel UI
 * interfaces. Each fake records calls in public fields and counters and returns at once. Optional
 * std::function hooks (onModal, onScan, onUnlock) run inside the call that would open or advance a
 * window, so a test can act at that moment. FakeWindows owns one of each fake, and Attach points a
 * window's pointers at them, so it must outlive the window's use of them.
 */
#pragma once
// Fakes of the windows the main window's sequences drive: they record what
// they were asked to do and answer at once (no modal loop runs).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LFileUi.h"
#include "LSequenceUi.h"

namespace maintest {

class FakeProgress : public ostrel::LProgressWindow {
  public:
    void SetText(std::string_view key) override { text = key; }
    void SetMaximum(int m) override { maximum = m; }
    void SetPosition(int p) override {
        // With the default maximum of 100, SetPosition(101) or SetPosition(-1) leaves position as
        // it was; once maximum is 0, only 0 is accepted.
        if (p >= 0 && p <= maximum) position = p;  // as the real bar: out of range is ignored
    }
    int Position() const override { return position; }
    int Maximum() const override { return maximum; }
    // Returns without blocking; onModal stands in for whatever a user would do while the modal
    // window is open.
    void ShowModal() override {
        shown = true;
        ++modalShows;
        if (onModal) onModal();
    }
    void ShowModeless() override { shown = true; }
    // Counts every call, even when the window was not shown.
    void Close() override {
        shown = false;
        ++closes;
    }
    std::string text;
    int position = 0;
    int maximum = 100;
    bool shown = false;
    int modalShows = 0;
    int closes = 0;
    std::function<void()> onModal;
};

class FakeInfo : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view key, std::string_view) override {
        shown.emplace_back(key);
    }
    std::vector<std::string> shown;
};

class FakeConnectWindow : public ostrel::LConnectWindow {
  public:
    // Mode 1 sets found and mode 0 clears it, while other modes leave it as it is; onScan runs
    // after that update, so it sees the new value.
    void ContinueScan(std::uint8_t mode) override {
        scans.push_back(mode);
        if (mode == 1) found = true;
        if (mode == 0) found = false;
        if (onScan) onScan(mode);
    }
    // A broken link also forgets the device, so IsDeviceFound reads false until a later scan with
    // mode 1.
    void LinkBroken() override {
        ++linkBroken;
        found = false;
    }
    bool IsDeviceFound() const override { return found; }
    bool IsVisible() const override { return visible; }
    void Hide() override { visible = false; }
    void ResetProgress() override { ++progressResets; }
    void StartScan() override { ++scanStarts; }
    void ShowModal() override { ++modalShows; }
    std::vector<int> scans;
    bool found = false;
    bool visible = false;
    int linkBroken = 0;
    int progressResets = 0;
    int scanStarts = 0;
    int modalShows = 0;
    // Runs at each ContinueScan, as a window's own handling would.
    std::function<void(std::uint8_t mode)> onScan;
};

class FakeLockDialogs : public ostrel::LLockDialogs {
  public:
    // state stays -1 until the window first sets it, which tells "never set" apart from any byte
    // value.
    void SetLockState(std::uint8_t s) override { state = s; }
    void SetPanelLockFlags(std::span<const std::uint8_t, 3> f) override {
        flags = {f[0], f[1], f[2]};
    }
    // A test can answer from onUnlock, because the hook runs inside the call that would show the
    // dialog.
    void ShowUnlock() override {
        ++unlockShows;
        if (onUnlock) onUnlock();
    }
    // Answers accumulate in call order and are never cleared here.
    void SetUnlockAnswer(std::uint8_t a) override { answers.push_back(a); }
    int state = -1;
    std::array<std::uint8_t, 3> flags{};
    int unlockShows = 0;
    std::vector<int> answers;
    std::function<void()> onUnlock;
};

class FakeFace : public ostrel::LMainFace {
  public:
    void UpdateAllFromModel() override { ++refreshes; }
    void ResetMeters() override { ++meterResets; }
    void ShowLevels(std::span<const std::uint8_t>) override { ++levels; }
    void SetMenusLocked(bool l) override { menusLocked = l; }
    void StartLevelPoll() override { levelPoll = true; }
    void StopLevelPoll() override { levelPoll = false; }
    void ResetDspLoadAlarm() override { ++dspResets; }
    // The three flags map in order to onlineCaption, pressed and enabled.
    void SetLinkButton(bool o, bool p, bool e) override {
        onlineCaption = o;
        pressed = p;
        enabled = e;
    }
    void SetConnectCaption(bool c) override { disconnectCaption = c; }
    void SetLinkName(const std::string& t) override { linkName = t; }
    void SetAddressControlsEnabled(bool e) override { addressEnabled = e; }
    void SetPresetLabels(const std::string& n, const std::string& name) override {
        presetNumber = n;
        presetName = name;
    }
    void SetWindowEnabled(bool e) override { windowEnabled = e; }
    void RescanUsbDevices() override { ++usbRescans; }
    void ResetEqCurvesAll() override { ++eqResets; }
    void RepaintPlots() override { ++repaints; }
    int refreshes = 0, eqResets = 0, repaints = 0, meterResets = 0, levels = 0, dspResets = 0,
        usbRescans = 0;
    bool menusLocked = false, levelPoll = false, onlineCaption = false, pressed = false,
         enabled = true, disconnectCaption = false, addressEnabled = true, windowEnabled = true;
    std::string linkName, presetNumber, presetName;
};

// The file dialogs as a user answers them at once: `path` is chosen (while
// it is empty the dialog is cancelled), and an existing file is overwritten.
class FakeFileDialogs : public ostrel::LFileDialogs {
  public:
    std::optional<std::string> ChooseSaveFile(ostrel::PcFileKind) override { return path; }
    std::optional<std::string> ChooseOpenFile(ostrel::PcFileKind) override { return path; }
    bool ConfirmOverwrite(const std::string&) override { return true; }
    std::optional<std::string> path;
};

// Every fake above, and their wiring into a main window (a template, so that
// this header needs no window).
struct FakeWindows {
    FakeConnectWindow connectWindow;
    FakeProgress progress;
    FakeInfo info;
    FakeLockDialogs lockDialogs;
    FakeFace face;
    FakeFileDialogs files;
    // Stores raw addresses of these members in the window; the window must not use them after this
    // object is gone.
    template <class Main>
    void Attach(Main& w) {
        w.connectWindow = &connectWindow;
        w.progress = &progress;
        w.information = &info;
        w.lockDialogs = &lockDialogs;
        w.face = &face;
        w.fileDialogs = &files;
    }
};

}  // namespace maintest
