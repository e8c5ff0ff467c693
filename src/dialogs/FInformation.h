#pragma once
// The information box: how the program tells the user of a failure. The
// caller writes a language text into lbMessage and shows the box modally.

#include "LDialogFrame.h"
#include "LFileUi.h"

class TfmInformation : public LDialogFrame, public ostrel::LInformation {
    Q_OBJECT
  public:
    explicit TfmInformation(QWidget* parent = nullptr);

    // Writes the key's text (and the detail, if any, on a line of its own)
    // into lbMessage and shows the box modally; returns once it is closed.
    void ShowInformation(std::string_view sidKey, std::string_view detail = {}) override;
    // The same with a text already composed.
    void ShowText(const QString& text);

    QLabel* lbMessage;
    QPushButton* btnOK;

  protected:
    void FormShow() override;
};

extern TfmInformation* fmInformation;
