#include "FPeqRst.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FMain.h"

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
