/*
 * Builds the about box: a fixed-size frame holding the product name and version as two bold white
 * labels, and an OK button that accepts the dialog. These texts are set once here; FormShow sets
 * only the caption.
 */
#include "FAbout.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmAbout* fmAbout = nullptr;

TfmAbout::TfmAbout(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmAbout"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(10);
    // The frame takes the size its layout asks for, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    ProductName =
        new QLabel(QStringLiteral("Product Name : Ostrel FIR DSP Processor Editor"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(QStringLiteral("Version : V1.0"), this);
    Version->setObjectName(QStringLiteral("Version"));
    for (QLabel* label : {ProductName, Version}) {
        label->setFont(bold);
        label->setStyleSheet(QStringLiteral("color: white;"));
        outer->addWidget(label);
    }
    outer->addSpacing(12);
    btnOK = MakeButton("btnOK", this);
    // The button text is a literal, not a language text.
    btnOK->setText(QStringLiteral("OK"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    outer->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmAbout::FormShow() {
    setWindowTitle(LangText("SID_ABOUT"));
}
