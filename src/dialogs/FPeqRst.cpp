#include "FPeqRst.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FMain.h"

TfmPeqRst* fmPeqRst = nullptr;

TfmPeqRst::TfmPeqRst(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmPeqRst"));
    setFixedSize(272, 174);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(14);
    auto* message = new QHBoxLayout;
    message->addWidget(MakeInfoSymbol(group));
    lbReset = new QLabel(QStringLiteral("Are you sure to RESET EQ ?"), group);
    lbReset->setObjectName(QStringLiteral("lbReset"));
    lbReset->setAlignment(Qt::AlignCenter);
    message->addWidget(lbReset, 1);
    inner->addLayout(message);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    btnOK = MakeButton("btnOK", group);
    btnCancel = MakeButton("btnCancel", group);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    inner->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfmPeqRst::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmPeqRst::btnExitClick);
}

void TfmPeqRst::FormShow() {
    setWindowTitle(LangText("SID_PEQRST"));
    lbReset->setText(LangText("SID_PEQRST_RESET"));
    btnOK->setText(LangText("SID_PEQRST_OK"));
    btnCancel->setText(LangText("SID_PEQRST_CANCEL"));
}

void TfmPeqRst::btnOKClick() {
    hide();
    if (channel_ >= 0 && channel_ < 12 && fmMain != nullptr) fmMain->ResetChannelPeq(channel_);
    done(Accepted);
}

void TfmPeqRst::btnExitClick() {
    done(Rejected);
}

namespace ostrel {

void CreatePeqResetDialog() {
    fmPeqRst = new TfmPeqRst;
    if (fmMain != nullptr) {
        // The dialog's OK resets the channel itself: nothing left to confirm.
        fmMain->confirmPeqReset = [](int channel) {
            fmPeqRst->SetChannel(channel);
            fmPeqRst->exec();
            return false;
        };
    }
}

void DestroyPeqResetDialog() {
    if (fmMain != nullptr) fmMain->confirmPeqReset = nullptr;
    delete fmPeqRst;
    fmPeqRst = nullptr;
}

}  // namespace ostrel
