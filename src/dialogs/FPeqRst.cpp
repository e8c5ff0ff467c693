/*
 * A confirmation dialog for resetting one channel's equaliser. FormShow swaps the built-in English
 * text for language text. OK hides the dialog, asks the host to reset channel_ when it is within
 * 0..11, and closes with Accepted. Cancel and Escape close with Rejected.
 */
#include "FPeqRst.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LDialogHost.h"

// Starts as nullptr; nothing here assigns it.
TfmPeqRst* fmPeqRst = nullptr;

TfmPeqRst::TfmPeqRst(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmPeqRst"));
    setFixedSize(272, 174);
    lbReset = BuildMessageBody("lbReset", QStringLiteral("Are you sure to RESET EQ ?"), "btnOK",
                               "btnCancel", btnOK, btnCancel);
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
    // Channels outside 0..11 are skipped silently, but the dialog still closes as Accepted.
    if (channel_ >= 0 && channel_ < 12 && ostrel::dialogHost != nullptr)
        ostrel::dialogHost->ResetChannelPeq(channel_);
    done(Accepted);
}

void TfmPeqRst::btnExitClick() {
    done(Rejected);
}
