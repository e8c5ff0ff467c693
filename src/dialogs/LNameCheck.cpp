/*
 * Holds a name box to a byte limit through a validator, and checks text against the code page of
 * names. When a character is missing, the message goes to the callback stored by
 * SetNameRefusalBox; until one is set, or if an empty one is set, a plain message box over the
 * given parent shows it.
 */
#include "LNameCheck.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QValidator>
#include <utility>

#include "LDialogFrame.h"
#include "LNameCodec.h"
#include "LNameFit.h"

namespace {
std::function<void(const QString&)> refusalBox;

class NameFieldValidator : public QValidator {
  public:
    NameFieldValidator(std::size_t maxBytes, QObject* parent)
        : QValidator(parent), maxBytes_(maxBytes) {}
    State validate(QString& input, int&) const override {
        // Invalid rather than Intermediate, so Qt drops the key or paste that would pass maxBytes
        // and the box keeps its earlier text.
        return ostrel::NameFits(input.toStdString(), maxBytes_) ? Acceptable : Invalid;
    }

  private:
    std::size_t maxBytes_;
};
}  // namespace

void HoldNameToField(QLineEdit* box, std::size_t maxBytes) {
    box->setValidator(new NameFieldValidator(maxBytes, box));
}

void SetNameRefusalBox(std::function<void(const QString&)> show) {
    refusalBox = std::move(show);
}

QString MissingCharacterMessage(const QString& character) {
    // An empty character gives 0; otherwise the first code point, printed as at least four
    // upper-case hex digits, so U+41 becomes "0041".
    const char32_t code = character.isEmpty() ? 0 : character.toUcs4().value(0);
    return LangText("SID_INFO_ERROR_NAME_CHAR")
        .arg(character)
        .arg(QStringLiteral("%1").arg(static_cast<uint>(code), 4, 16, QChar('0')).toUpper())
        .arg(static_cast<int>(ostrel::GetNameCodePage()));
}

bool NameFitsCodePage(const QString& text, QWidget* parent) {
    const std::string missing = ostrel::FirstMissingCharacter(text.toStdString());
    if (missing.empty()) return true;
    const QString message = MissingCharacterMessage(QString::fromStdString(missing));
    if (refusalBox)
        refusalBox(message);
    else
        QMessageBox::information(parent, QString(), message);
    return false;
}
