#pragma once
// The panel lock: the user password and which of twelve functions a user who
// connects with it may not change. Also keeps the three lock flag bytes the
// processor last reported, for the main window's restrictions.

#include <array>
#include <cstdint>
#include <functional>

#include "LDialogFrame.h"

class QCheckBox;
class QLineEdit;

class TfmPanelLockSetup : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmPanelLockSetup(QWidget* parent = nullptr);

    // One row of the dialog: flag byte, bit, label caption, check box, picture.
    struct Row {
        int byte;
        std::uint8_t bit;
        const char* caption;
        const char* checkBox;
        const char* picture;
    };
    static const std::array<Row, 12> kRows;

    // Flag byte 0..2; 0 for any other index.
    std::uint8_t GetLockFlags(int index) const;
    void SetLockFlags(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    // The unit status reply's lock state byte (lockbits::PanelSet: a user
    // lock is set).
    void SetLockActive(std::uint8_t state) { lockState = state; }
    std::uint8_t GetLockActive() const { return lockState; }
    void SetConfirmResult(std::uint8_t result) { confirmResult = result; }

    // What this dialog needs of the machine lock setup it was opened from,
    // handed over by the lock dialog set at start: the administrator
    // password typed there, and closing it once both locks are sent. And of
    // the confirmation box: ask the question, the answer coming back through
    // SetConfirmResult.
    std::function<QString()> adminPassword;
    std::function<void()> closeLockSetup;
    std::function<void(const QString&)> askConfirmation;
    // Clears the three bytes, then sets the bit of every ticked box.
    void CollectLockFlags();

    void btnOKClick();
    void btnDeleteClick();
    void btnExitClick();

    QCheckBox* CheckBox(int row) const { return checkBoxes[std::size_t(row)]; }
    QLabel* StatusPicture(int row) const { return pictures[std::size_t(row)]; }

    QLineEdit* edName;
    QLabel* lblLockPassword;
    QLabel* lbLock;
    QLabel* lbState;
    QLabel* imLock;
    QLabel* imUnLock;
    QPushButton* btnOK;
    QPushButton* btnDelete;
    QPushButton* btnExit;

  protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

  private:
    std::array<std::uint8_t, 3> lockFlags{};
    std::uint8_t lockState = 0;
    std::uint8_t confirmResult = 0;
    std::array<QCheckBox*, 12> checkBoxes{};
    std::array<QLabel*, 12> pictures{};
};

extern TfmPanelLockSetup* fmPanelLockSetup;
