#include "FInformation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmInformation* fmInformation = nullptr;

TfmInformation::TfmInformation(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmInformation"));
    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {16, 14, 16, 12}, 14);
    // One short line fits the 171-pixel box; a longer text wraps.
    lbMessage = AddMessageRow(inner, group, "lbMessage");
    lbMessage->setMinimumWidth(171);
    lbMessage->setMaximumWidth(320);
    lbMessage->setWordWrap(true);
    btnOK = MakeButton("btnOK", group);
    AddCentredButtons(inner, {btnOK});
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmInformation::FormShow() {
    setWindowTitle(LangText("SID_INFO_TITLE"));
    btnOK->setText(LangText("SID_EXIT_OK"));
}

void TfmInformation::ShowInformation(std::string_view sidKey, std::string_view detail) {
    QString text = LangText(sidKey);
    if (!detail.empty())
        text += '\n' + QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size()));
    ShowText(text);
}

void TfmInformation::ShowText(const QString& text) {
    if (isVisible()) {
        // A second failure while the box is up (from a handler that runs in
        // its loop): a box of its own, so the first message is not lost.
        TfmInformation another(parentWidget());
        another.ShowText(text);
        return;
    }
    lbMessage->setText(text);
    exec();
}
