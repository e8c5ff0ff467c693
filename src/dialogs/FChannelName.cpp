/*
 * Edits one channel's name. The caller sets the channel and the current name through SetChannel
 * and SetName, and each show focuses the box with its text selected. OK, from the button or Enter
 * in the box, checks the name against the code page and shows it as it will be stored; it then
 * closes the dialog and applies the name.
 */
#include "FChannelName.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "LChannelNames.h"
#include "LNameCheck.h"

TfmChannelName* fmChannelName = nullptr;

TfmChannelName::TfmChannelName(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmChannelName"));
    QGroupBox* group = nullptr;
    QVBoxLayout* inner = BuildGroupColumn(group, {16, 12, 16, 12}, 10);
    lbChannelName = new QLabel(group);
    lbChannelName->setObjectName(QStringLiteral("lbChannelName"));
    inner->addWidget(lbChannelName);
    auto* row = new QHBoxLayout;
    lbChannel = new QLabel(QStringLiteral("InA :"), group);
    lbChannel->setObjectName(QStringLiteral("lbChannel"));
    row->addWidget(lbChannel);
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    SetUpChannelNameBox(edName);
    // The filter turns Enter in the box into a click on OK.
    edName->installEventFilter(this);
    row->addWidget(edName, 1);
    inner->addLayout(row);
    btnOK = MakeButton("btnOK", group);
    bnCancel = MakeButton("bnCancel", group);
    AddCentredButtons(inner, {btnOK, bnCancel}, 18);
    connect(btnOK, &QPushButton::clicked, this, &TfmChannelName::btnOKClick);
    connect(bnCancel, &QPushButton::clicked, this, &TfmChannelName::bnCancelClick);
}

void TfmChannelName::FormShow() {
    setWindowTitle(LangText("SID_CH_NAME"));
    lbChannelName->setText(LangText("SID_CH_NAME"));
    btnOK->setText(LangText("SID_EXIT_OK"));
    bnCancel->setText(LangText("SID_EXIT_CANCEL"));
}

void TfmChannelName::showEvent(QShowEvent* event) {
    LDialogFrame::showEvent(event);
    // Typing replaces the name.
    edName->setEnabled(true);
    edName->setFocus();
    edName->selectAll();
}

void TfmChannelName::SetChannel(int index) {
    channel = index;
    // An index outside 0..11 is still stored in channel, but the label is left as it was.
    if (index >= 0 && index < 4)
        lbChannel->setText(QStringLiteral("In") + QChar('A' + index) + QStringLiteral(" :"));
    else if (index >= 4 && index < 12)
        lbChannel->setText(QStringLiteral("Out%1 :").arg(index - 3));
}

void TfmChannelName::SetName(const std::string& name) {
    // At most the first 8 characters are kept, then trailing blanks and returns are dropped: "Bass
    // \r" shows as "Bass".
    QString text = QString::fromStdString(name).left(8);
    while (text.endsWith(' ') || text.endsWith('\r')) text.chop(1);
    edName->setText(text);
}

bool TfmChannelName::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // click() emits clicked, so Enter goes through btnOKClick and its check; returning
            // true keeps the key from reaching the box or the dialog.
            btnOK->click();
            return true;
        }
    }
    return LDialogFrame::eventFilter(watched, event);
}

void TfmChannelName::btnOKClick() {
    if (!NameFitsCodePage(edName->text(), this)) return;
    const auto name = ChannelNameBytes(edName->text());
    edName->setText(ChannelNameText(name));
    // accept() only hides the dialog here; the name is applied afterwards, in this same call.
    accept();
    // Applied (and sent) even when unchanged: the user confirmed it.
    ApplyChannelName(channel, name);
}

void TfmChannelName::bnCancelClick() {
    reject();
}
