#include "FInformation.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmInformation* fmInformation = nullptr;

TfmInformation::TfmInformation(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmInformation"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(14);
    auto* message = new QHBoxLayout;
    message->addWidget(MakeInfoSymbol(group));
    // One short line fits the 171-pixel box; a longer text wraps.
    lbMessage = new QLabel(group);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setMinimumWidth(171);
    lbMessage->setMaximumWidth(320);
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignCenter);
    message->addWidget(lbMessage, 1);
    inner->addLayout(message);
    btnOK = MakeButton("btnOK", group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    inner->addLayout(buttons);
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
