#pragma once
// A line edit as the value box of a typed-value entry (LDynamicsEntry.h).
// The text goes as UTF-8: a character outside ASCII is in no entry's
// character set, so it is refused like any other stray character.

#include <QLineEdit>

#include "LDynamicsEntry.h"

class LLineEditEntryBox : public ostrel::LEntryBox {
  public:
    explicit LLineEditEntryBox(QLineEdit& edit) : edit(edit) {}
    std::string Text() const override { return edit.text().toStdString(); }
    void SetText(const std::string& text) override { edit.setText(QString::fromStdString(text)); }
    void CaretToEnd() override { edit.end(false); }

  private:
    QLineEdit& edit;
};
