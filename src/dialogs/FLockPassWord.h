#pragma once
// The unlock prompt of a connection to a locked processor. It submits what
// the user typed and polls for the processor's answer every 100 ms; it never
// compares a password itself.

#include <QTimer>
#include <cstdint>
#include <functional>

#include "LDialogFrame.h"

class QLineEdit;

class TfmLockPassWord : public LDialogFrame {
    Q_OBJECT
  public:
    explicit TfmLockPassWord(QWidget* parent = nullptr);

    // Reply 0x2D's answer: 0 wrong, 1 full access, 2 restricted access.
    void SetAnswer(std::uint8_t value) { answer = value; }

    void RzBmpButton1Click();  // OK
    void bnCancelClick();
    void tmCheckTimer();
    void tmCmdTimer();
    // The connection ended meanwhile: closes without a word or a request.
    void CloseQuietly();

    static constexpr std::uint8_t kWaiting = 255;
    static constexpr int kMaxTicks = 30;  // the 31st tick (about 3.1 s) gives up

    std::int8_t checkTicks = 0;
    std::uint8_t answer = kWaiting;

    QLineEdit* edName;
    QLabel* lblLockPassword;
    QPushButton* btnOK;
    QPushButton* bnCancel;
    QTimer tmCheck;  // 100 ms, polls the answer
    QTimer tmCmd;    // 100 ms after an accepted password: the read goes on

    // The fixed English messages ("Password Error!!", "Check Time Out!") as
    // an information box; tests put their own here.
    std::function<void(const QString&)> showMessage;

  public slots:
    // Escape or the window's close: the same as Cancel, so a connection is
    // never left waiting for a password.
    void reject() override;

  protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

  private:
    void ResetEntry();
};

extern TfmLockPassWord* fmLockPassWord;
