#pragma once
// The store and recall lists of the device presets. Both keep the list as
// one 8-bit text of 27-character lines, "     U01=  " and a 14-byte name and
// CR LF, the way the device's names are spliced in; the grid shows that text.

#include <string>

#include "LDialogFrame.h"
#include "LMainServices.h"

class QLabel;
class QTableWidget;
class QVBoxLayout;

class LPresetList : public LDialogFrame, public LPresetNameList {
    Q_OBJECT
  public:
    static constexpr int kLineSize = 27;    // key 8, "=", value 16, CR LF
    static constexpr int kNameOffset = 11;  // key, "=" and two blanks
    static constexpr int kUserPresets = 30;

    // The row's name becomes `text` (cut or padded with blanks to 14 bytes,
    // NUL bytes as blanks); a row outside the list's user presets changes
    // nothing, so F00's line and every other line stay as they are.
    void SetPresetName(int row, const std::string& text) override;
    // The 14 name bytes of list row `row`; empty outside the list.
    std::string PresetName(int row) const;
    const std::string& Text() const { return text_; }
    int Rows() const;

    // Grid row r (1 = the first row below the title row) chosen: opens the
    // name dialog for list row r - 1 over the list (LNameDialogOverList: how
    // it stays above the list and closes with it).
    void vledPresetNameSelectCell(int r);
    // Closes the list.
    void bnCancelClick();

    // The grid of keys and names (vledPresetName). A list is made at start
    // and mostly never opened: the grid is built when the list first shows
    // or when it is first asked for here.
    QTableWidget* vledPresetName();
    // Whether the grid is built yet.
    bool HasPresetGrid() const { return grid_ != nullptr; }

    QLabel* lPresetSelect;
    QPushButton* bnCancel;

    void setVisible(bool visible) override;

  protected:
    // recall: the list starts with the factory preset F00.
    LPresetList(bool recall, const char* objectName);
    void FormShow() override;

  private:
    void ShowRow(int row);
    bool recall_;
    std::string text_;
    QVBoxLayout* column_;
    QTableWidget* grid_ = nullptr;
};
