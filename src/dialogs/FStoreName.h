#pragma once
// The preset name dialog: the chosen preset's number and name. In store mode
// the name can be edited and OK stores the live settings under it; in recall
// mode it is only shown and OK recalls the preset. How it stands to the list
// it was opened from (over it with the keys, closed with it) is the rule of
// LNameDialogOverList, which it owns as `overList`.

#include <cstdint>
#include <functional>
#include <string>

#include "LDialogFrame.h"
#include "LNameDialogOverList.h"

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
    // Open over `list` for its preset `index` in `mode`.
    bool Serves(const QWidget* list, int index, std::uint8_t mode) const;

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

    // Not modal, over the list that is shown modally, so that the list can
    // still retarget it; in store mode, with the keys, the entry has the
    // focus and its whole text selected.
    LNameDialogOverList overList{*this, [this] { FormActivate(); }};

  protected:
    void FormShow() override;
    void FormActivate();
    void showEvent(QShowEvent* event) override;
};

extern TfmStoreName* fmStoreName;
