/*
 * Edits all twelve channel names in one frame: inputs 0..3 in the left group, outputs 4..11 in the
 * right, with each box stored in boxes_ by channel. FormShow reloads every box from the current
 * names. OK checks every box against the code page first; it then applies, in channel order, only
 * the names that differ from the current ones, and closes.
 */
#include "FChNameList.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "LChannelNames.h"
#include "LDialogHost.h"
#include "LNameCheck.h"

TfmChNameList* fmChNameList = nullptr;

namespace {
// "InA".."InD", "Out1".."Out8": the suffix of the labels and boxes.
QString Suffix(int channel) {
    // Channel 0 gives "InA", 3 gives "InD", 4 gives "Out1" and 11 gives "Out8".
    return channel < 4 ? QStringLiteral("In") + QChar('A' + channel)
                       : QStringLiteral("Out%1").arg(channel - 3);
}
}  // namespace

TfmChNameList::TfmChNameList(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmChNameList"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* sides = new QHBoxLayout;
    sides->setSpacing(12);
    outer->addLayout(sides);
    for (int side = 0; side < 2; ++side) {
        QGroupBox* group = MakeGroupBox(side == 0 ? "gbInput" : "gbOutput", this);
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(14, 12, 14, 12);
        grid->setVerticalSpacing(8);
        // The input side spans channels 0..3 and the output side 4..11. A box's grid row is its
        // channel minus the side's first, so Out1 sits in row 0.
        const int first = side == 0 ? 0 : 4, last = side == 0 ? 4 : 12;
        for (int ch = first; ch < last; ++ch) {
            // Fixed texts, not translated.
            auto* label = new QLabel(Suffix(ch), group);
            label->setObjectName(QStringLiteral("lbChNameList") + Suffix(ch));
            auto* box = new QLineEdit(group);
            box->setObjectName(QStringLiteral("edMatrixChName") + Suffix(ch));
            box->setAlignment(Qt::AlignCenter);
            SetUpChannelNameBox(box);
            // At least 100 pixels wide, or wider if the box setup asked for more.
            box->setFixedWidth(std::max(100, box->minimumWidth()));
            grid->addWidget(label, ch - first, 0);
            grid->addWidget(box, ch - first, 1);
            boxes_[std::size_t(ch)] = box;
        }
        grid->setRowStretch(last - first, 1);
        sides->addWidget(group, 0, Qt::AlignTop);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    btnOK = MakeButton("btnOK", this);
    btnCancel = MakeButton("btnCancel", this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    outer->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfmChNameList::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmChNameList::btnCancelClick);
}

void TfmChNameList::FormShow() {
    // Each show reloads every box, so text left over from a cancelled show is dropped.
    for (int ch = 0; ch < 12; ++ch) {
        boxes_[std::size_t(ch)]->setText(CurrentChannelName(ch));
    }
    setWindowTitle(LangText("SID_CH_NAME_LIST"));
    btnOK->setText(LangText("SID_SET"));
    btnCancel->setText(LangText("SID_EXIT"));
}

void TfmChNameList::btnOKClick() {
    // Every name is checked before the first one is sent.
    for (QLineEdit* box : boxes_) {
        // The first box whose name fails the check takes the focus, and nothing at all is sent.
        if (NameFitsCodePage(box->text(), this)) continue;
        box->setFocus();
        return;
    }
    for (int ch = 0; ch < 12; ++ch) {
        // Without a dialog host nothing more is sent, yet the dialog still closes below.
        if (ostrel::dialogHost == nullptr) break;
        const auto name = ChannelNameBytes(boxes_[std::size_t(ch)]->text());
        // Compared as the device holds names: up to the first NUL.
        if (ChannelNameText(name) == CurrentChannelName(ch)) continue;
        // The box is updated to show the name as it will be stored, before the name is applied.
        boxes_[std::size_t(ch)]->setText(ChannelNameText(name));
        ApplyChannelName(ch, name);
    }
    accept();
}

void TfmChNameList::btnCancelClick() {
    reject();
}
