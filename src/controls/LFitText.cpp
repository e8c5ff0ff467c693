#include "LFitText.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ostrel {

namespace {

int BasePixelSize(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The device pixels that `text` inks when drawn in `font` at `scale` device
// pixels per pixel, with its pen (the start of its baseline) on a device
// pixel; relative to the pen. Null for a text that inks nothing.
QRect InkAroundPen(const QString& text, const QFont& font, qreal scale) {
    static QHash<QString, QRect> measured;
    const QString key =
        text + QChar(0x1f) + font.key() + QChar(0x1f) + QString::number(scale, 'g', 6);
    if (const auto it = measured.constFind(key); it != measured.constEnd()) return it.value();

    const QFontMetricsF fm(font);
    const qreal pad = fm.height() + 4;  // room for accents, tails and overhangs
    const QSize size(static_cast<int>(std::ceil((fm.horizontalAdvance(text) + 2 * pad) * scale)),
                     static_cast<int>(std::ceil((fm.height() + 2 * pad) * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPoint pen(static_cast<int>(std::ceil(pad * scale)),
                     static_cast<int>(std::ceil((pad + fm.ascent()) * scale)));
    {
        QPainter p(&image);
        p.scale(scale, scale);  // as a widget's painter on a surface of that ratio
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(pen) / scale, text);
    }
    int left = size.width(), right = -1, top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const QRect ink = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    if (measured.size() > 4096) measured.clear();  // names and delay values: a bounded few
    return measured.insert(key, ink.translated(-pen)).value();
}

// The pen place nearest `want` that keeps [first, last] of the ink (relative
// to the pen) inside [low, high]; nullopt when it is too long for them.
std::optional<int> PenWithin(int want, int first, int last, int low, int high) {
    const int from = low - first, to = high - last;
    if (from > to) return std::nullopt;
    return std::clamp(want, from, to);
}

}  // namespace

LFitLabel::LFitLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void LFitLabel::KeepInside(QWidget* box, int clear) {
    box_ = box;
    clear_ = clear;
    update();
}

QRect LFitLabel::Room() const {
    QRect room = contentsRect();
    if (box_ != nullptr) {
        QRect inner = box_->contentsRect().adjusted(clear_, clear_, -clear_, -clear_);
        inner.moveTopLeft(mapFrom(window(), box_->mapTo(window(), inner.topLeft())));
        room &= inner;
    }
    return room;
}

void LFitLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the frame and ground a style sheet gives
    const QString shown = text();
    if (shown.isEmpty()) return;
    QPainter p(this);
    // Device pixels: the same text lands on a different pixel grid at a
    // ratio of 1.5, and its ink with it.
    const QTransform toDevice = p.deviceTransform();
    const qreal scale = toDevice.m11() > 0 ? toDevice.m11() : 1.0;
    const QRect room = Room();
    const QPointF roomFrom = toDevice.map(QPointF(room.topLeft()));
    const QPointF roomTo =
        toDevice.map(QPointF(room.topLeft() + QPoint(room.width(), room.height())));
    // Whole device pixels inside the room.
    const int low = static_cast<int>(std::ceil(roomFrom.x() - 1e-6));
    const int high = static_cast<int>(std::floor(roomTo.x() + 1e-6)) - 1;
    const int top = static_cast<int>(std::ceil(roomFrom.y() - 1e-6));
    const int bottom = static_cast<int>(std::floor(roomTo.y() + 1e-6)) - 1;

    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QFont font = this->font();
    const int base = BasePixelSize(font);
    QPoint pen;
    int size = base;
    for (;; --size) {
        font.setPixelSize(size);
        const QRect ink = InkAroundPen(shown, font, scale);
        if (ink.isNull()) return;
        // Where a label puts the text, in device pixels: its start at the
        // room's edge, its line box centred, at the top or at the bottom.
        const QFontMetricsF fm(font);
        const qreal lineFrom = room.top(), lineHeight = room.height();
        qreal baseline = lineFrom + fm.ascent();
        if (align & Qt::AlignVCenter)
            baseline = lineFrom + (lineHeight - fm.ascent() - fm.descent()) / 2 + fm.ascent();
        else if (align & Qt::AlignBottom)
            baseline = lineFrom + lineHeight - fm.descent();
        const int wantY = qRound(toDevice.map(QPointF(0, baseline)).y());
        int wantX = low;
        if (align & Qt::AlignRight)
            wantX = high - ink.right();
        else if (align & Qt::AlignHCenter)
            wantX = (low + high) / 2 - (ink.left() + ink.right()) / 2;
        const auto x = PenWithin(wantX, ink.left(), ink.right(), low, high);
        const auto y = PenWithin(wantY, ink.top(), ink.bottom(), top, bottom);
        if ((x && y) || size <= kSmallestPixelSize) {
            pen = QPoint(x.value_or(low - ink.left()), y.value_or(top - ink.top()));
            break;
        }
    }
    drawnPixelSize_ = size;
    p.setFont(font);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.drawText(toDevice.inverted().map(QPointF(pen)), shown);
}

namespace {

// Sizes a line edit's font to its text whenever either changes.
class TextWhole : public QObject {
  public:
    explicit TextWhole(QLineEdit* box) : QObject(box), box_(box), own_(box->font()) {
        connect(box, &QLineEdit::textChanged, this, [this] { Fit(); });
        box->installEventFilter(this);
        Fit();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::Resize) Fit();
        return QObject::eventFilter(watched, event);
    }

  private:
    void Fit() {
        // The room inside the box's frame and margins, a pixel clear of them.
        const QMargins margins = box_->textMargins();
        const int room =
            box_->width() - LineEditChromeWidth(box_) - margins.left() - margins.right() - 2 * 1;
        QFont font = own_;
        for (int size = BasePixelSize(own_); size > LFitLabel::kSmallestPixelSize; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(box_->text()) <= room) break;
        }
        if (BasePixelSize(font) == BasePixelSize(own_)) font = own_;
        if (box_->font() != font) box_->setFont(font);
    }
    QLineEdit* box_;
    const QFont own_;
};

}  // namespace

int LineEditChromeWidth(const QLineEdit* box) {
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    return 2 * frame + 2 * 2;
}

void KeepTextWhole(QLineEdit* box) {
    // A smaller font must not make the box lower.
    box->setFixedHeight(std::max(box->minimumHeight(), box->sizeHint().height()));
    new TextWhole(box);
}

}  // namespace ostrel
