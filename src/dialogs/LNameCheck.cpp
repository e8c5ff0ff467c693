#include "LNameCheck.h"

#include <QMessageBox>
#include <utility>

#include "LDialogFrame.h"
#include "LNameCodec.h"

namespace {
std::function<void(const QString&)> refusalBox;
}  // namespace

void SetNameRefusalBox(std::function<void(const QString&)> show) {
    refusalBox = std::move(show);
}

QString MissingCharacterMessage(const QString& character) {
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
