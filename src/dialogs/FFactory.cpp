#include "FFactory.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FMain.h"

TfmFactory* fmFactory = nullptr;

TfmFactory::TfmFactory(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmFactory"));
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
    lbMessage = new QLabel(group);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setMinimumWidth(250);  // the question fits on one line
    lbMessage->setMaximumWidth(320);
    lbMessage->setWordWrap(true);
    lbMessage->setAlignment(Qt::AlignCenter);
    message->addWidget(lbMessage, 1);
    inner->addLayout(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    btnOK = MakeButton("btnOK", group);
    bnCancel = MakeButton("bnCancel", group);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(bnCancel);
    buttons->addStretch();
    inner->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfmFactory::btnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfmFactory::bnCancelClick);
}

void TfmFactory::FormShow() {
    setWindowTitle(LangText("SID_INFO_TITLE"));
    lbMessage->setText(LangText("SID_FACTORY_DEFAULT"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    bnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmFactory::btnOKClick() {
    if (startFactoryDefault)
        startFactoryDefault();
    else if (fmMain != nullptr)
        fmMain->StartFactoryDefault();
    accept();
}

void TfmFactory::bnCancelClick() {
    reject();
}
