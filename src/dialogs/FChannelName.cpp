#include "FChannelName.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "LDialogHost.h"
#include "LFitText.h"
#include "LNameCheck.h"
#include "LNameCodec.h"

TfmChannelName* fmChannelName = nullptr;

std::array<std::uint8_t, 8> ChannelNameBytes(const QString& text) {
    return ostrel::NameField(text.toStdString());
}

QString ChannelNameText(std::span<const std::uint8_t> bytes) {
    return QString::fromStdString(
        ostrel::DecodeName(bytes.first(std::min<std::size_t>(bytes.size(), 8))));
}

QString CurrentChannelName(int channel) {
    const std::uint8_t* bytes =
        ostrel::dialogHost != nullptr ? ostrel::dialogHost->GetChannelName(channel) : nullptr;
    return bytes != nullptr ? ChannelNameText(std::span(bytes, 8)) : QString();
}

void ApplyChannelName(int channel, const std::array<std::uint8_t, 8>& name) {
    if (ostrel::dialogHost == nullptr) return;
    char text[9] = {};
    std::copy(name.begin(), name.end(), text);
    ostrel::dialogHost->SetChannelName(channel, text);
}

void SetUpChannelNameBox(QLineEdit* box) {
    box->setMaxLength(8);
    // The device keeps 8-bit names: no input method composing other scripts.
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    constexpr int kPadding = 3;
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    const QFontMetrics fm = box->fontMetrics();
    box->setMinimumWidth(fm.horizontalAdvance(QString(8, QChar('W'))) +
                         ostrel::LineEditChromeWidth(box) + 2 * kPadding);
    // The box centres the font's line; accents over capitals and tails
    // reach beyond it, and must not touch the frame either.
    const QRect tall = fm.tightBoundingRect(QString::fromUtf8("\u00c9\u00c7\u00d1|gjpqy"));
    const int beyond = std::max({0, -tall.top() - fm.ascent(), tall.bottom() + 1 - fm.descent()});
    box->setMinimumHeight(
        std::max(box->sizeHint().height(), fm.height() + 2 * (beyond + frame + kPadding)));
    ostrel::KeepTextWhole(box);
}

TfmChannelName::TfmChannelName(QWidget* parent) : LDialogFrame(TitleBar::NoButtons, parent) {
    setObjectName(QStringLiteral("fmChannelName"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    QGroupBox* group = MakeGroupBox("GroupBox1", this);
    outer->addWidget(group);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(16, 12, 16, 12);
    inner->setSpacing(10);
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
    edName->installEventFilter(this);
    row->addWidget(edName, 1);
    inner->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    btnOK = MakeButton("btnOK", group);
    bnCancel = MakeButton("bnCancel", group);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(bnCancel);
    buttons->addStretch();
    inner->addLayout(buttons);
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
    if (index >= 0 && index < 4)
        lbChannel->setText(QStringLiteral("In") + QChar('A' + index) + QStringLiteral(" :"));
    else if (index >= 4 && index < 12)
        lbChannel->setText(QStringLiteral("Out%1 :").arg(index - 3));
}

void TfmChannelName::SetName(const std::string& name) {
    QString text = QString::fromStdString(name).left(8);
    while (text.endsWith(' ') || text.endsWith('\r')) text.chop(1);
    edName->setText(text);
}

bool TfmChannelName::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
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
    accept();
    // Applied (and sent) even when unchanged: the user confirmed it.
    ApplyChannelName(channel, name);
}

void TfmChannelName::bnCancelClick() {
    reject();
}
