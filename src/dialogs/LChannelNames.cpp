/*
 * Converts channel names between Qt text and the device's 8-byte name field, reads and applies
 * them through the dialog host when one is set, and prepares a line edit for entering such a name.
 */
#include "LChannelNames.h"

#include <QLineEdit>
#include <QStyle>
#include <algorithm>

#include "LDialogHost.h"
#include "LFitText.h"
#include "LNameCheck.h"
#include "LNameCodec.h"

std::array<std::uint8_t, 8> ChannelNameBytes(const QString& text) {
    return ostrel::NameField(text.toStdString());
}

QString ChannelNameText(std::span<const std::uint8_t> bytes) {
    // Decodes at most the first 8 bytes, however long the span is.
    return QString::fromStdString(
        ostrel::DecodeName(bytes.first(std::min<std::size_t>(bytes.size(), 8))));
}

QString CurrentChannelName(int channel) {
    // Empty both without a host and when the host gives no bytes for the channel.
    const std::uint8_t* bytes =
        ostrel::dialogHost != nullptr ? ostrel::dialogHost->GetChannelName(channel) : nullptr;
    return bytes != nullptr ? ChannelNameText(std::span(bytes, 8)) : QString();
}

void ApplyChannelName(int channel, const std::array<std::uint8_t, 8>& name) {
    if (ostrel::dialogHost == nullptr) return;
    // Nine zeroed chars, so that a full 8-byte name still ends in a NUL.
    char text[9] = {};
    std::copy(name.begin(), name.end(), text);
    ostrel::dialogHost->SetChannelName(channel, text);
}

void SetUpChannelNameBox(QLineEdit* box) {
    HoldNameToField(box, unit::kNameSize);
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
    // How far accents or tails reach past the ascent or descent, 0 when they fit: a top of -14
    // against an ascent of 12 gives 2.
    const int beyond = std::max({0, -tall.top() - fm.ascent(), tall.bottom() + 1 - fm.descent()});
    // The style's own height wins when it is larger.
    box->setMinimumHeight(
        std::max(box->sizeHint().height(), fm.height() + 2 * (beyond + frame + kPadding)));
    ostrel::KeepTextWhole(box);
}
