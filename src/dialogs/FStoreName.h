#pragma once
// The preset name dialog: the chosen preset's number and name. In store mode
// the name can be edited and OK stores the live settings under it; in recall
// mode it is only shown and OK recalls the preset.

#include <cstdint>
#include <functional>
#include <string>

#include "LDialogFrame.h"

class QLineEdit;

class TfmStoreName : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmStoreName(QWidget* parent = nullptr);

    // The name without its trailing blanks and carriage returns; each byte
    // is one character.
    void SetName(const std::string& name);
    void SetPresetIndex(int index) { presetIndex = index; }
    void SetStoreMode(std::uint8_t mode) { storeMode = mode; }
    // Shows the dialog without making it modal, on top of the list that is
    // shown modally, so that the list can still retarget it.
    void ShowOver(QWidget* list);
    // Open for preset `index` of `list` in `mode`.
    bool Serves(const QWidget* list, int index, std::uint8_t mode) const;
    // Open for a preset of `list`.
    bool OpenFor(const QWidget* list) const;
    // Back above `list` when open for it, which keeps the keys. A window
    // manager raises a clicked list over its own dialogs (openbox stacks a
    // modal window above the other windows of its owner's family); the
    // dialog stands above its list only, never above other programs.
    void KeepAbove(const QWidget* list);
    // In front of its list again with the keys, keeping what was typed (in
    // store mode the entry has the focus and its whole text selected, as
    // when the dialog is activated).
    void BringForward();

    void btnOKClick();
    void bnCancelClick();

    // A preset stored under a name (store mode's OK, index 0..29): the
    // preset dialog set shows the name in both lists.
    std::function<void(int index, const std::string& name)> nameStored;

    // Store mode: 0..29 for U01..U30; recall mode: the preset number 0..30.
    int presetIndex = 0;
    std::uint8_t storeMode = 0;  // 1 store, 0 recall

    QLabel* lblPresetName;
    QLabel* lTitle;
    QLineEdit* edName;
    QPushButton* btnOK;
    QPushButton* bnCancel;

    static constexpr int kNameSize = 14;

  protected:
    void FormShow() override;
    void FormActivate();
    void showEvent(QShowEvent* event) override;
};

extern TfmStoreName* fmStoreName;
