// Overlays of the response plot: band blocks, parameter boxes, the selected
// band's filled curve, the free text and the vertical line. Each is kept as a
// record and composited onto a fresh copy of the curve layer in one pass.

#include <QPainterPath>
#include <algorithm>
#include <cstring>

#include "LMyFFTDrawHpLp6dB.h"
#include "LMyFFTDrawPrivate.h"

namespace ostrel {

using namespace plotgeo;

namespace {
bool ValidSlot(int i) {
    return i >= 0 && i < LMyFFTDrawHpLp6dB::kBlockSlots;
}
}  // namespace

plotgeo::BoxClass LMyFFTDrawHpLp6dB::BoxClassOf(int type, bool) const {
    return BoxClassHpLp(type);
}

void LMyFFTDrawHpLp6dB::PaintOverlays() {
    TPaintPage& pg = *mainPage_;
    boxTexts_.clear();
    overlaysValid_ = true;
    if (pg.Bitmap.size() != curves_.size()) pg.Bitmap = QImage(curves_.size(), curves_.format());
    if (pg.Bitmap.isNull()) return;
    // A plain copy of the curve layer; both images have the same size and format.
    std::memcpy(pg.Bitmap.bits(), curves_.constBits(), curves_.sizeInBytes());
    QPainter p(&pg.Bitmap);
    // The labels of the blocks drawn, placed together: one that would lie on
    // another's steps aside, the blocks themselves stay where they are.
    std::vector<int> drawn;
    std::vector<ShownLabel> labels;
    std::vector<QFont> fonts;
    std::vector<BlockLabel> places;
    for (int i = 0; i < kBlockSlots; ++i) {
        const Block& b = blocks_[i];
        // Kinds 0 to 3 have a shape and a label; any other draws nothing.
        if (b.hidden || b.kind < 0 || b.kind > 3 || !BlockNearPage(b)) continue;
        QFont f;
        const ShownLabel l = BlockLabelOf(i, b, f);
        drawn.push_back(i);
        labels.push_back(l);
        fonts.push_back(f);
        const QPoint at = BlockPoint(b);
        places.push_back({at.x(),
                          at.y(),
                          {l.box.left(), l.box.top(), l.box.left() + l.box.width(),
                           l.box.top() + l.box.height()}});
    }
    const std::vector<Rect> placed =
        PlaceBlockLabels(places, pg.Bitmap.width(), pg.Bitmap.height());
    blockLabels_.clear();
    for (std::size_t k = 0; k < drawn.size(); ++k) {
        ShownLabel& l = labels[k];
        l.box.moveTo(placed[k].left, placed[k].top);
        DrawBlockShape(p, blocks_[drawn[k]], l, fonts[k]);
        blockLabels_.push_back(l);
    }
    if (line_.on) {
        const int sx = TruncPixel(ScreenX(line_.x));
        QPen pen(ToQColor(kClRed), 1, Qt::DotLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        GdiLine(p, sx, 0, sx, height() - 10);
        if (line_.square) {
            p.setPen(CosmeticPen(kClYellow));
            p.setBrush(Qt::NoBrush);
            p.drawRect(sx - 4, line_.squareY - 4, 8, 8);
        }
    }
    if (!text_.text.isEmpty()) {
        QFont f(text_.font);
        f.setPixelSize(std::max(1, PointsToPixels(text_.size)));
        p.setFont(f);
        p.setPen(ToQColor(text_.colour));
        p.drawText(text_.x, text_.y + QFontMetrics(f).ascent(), text_.text);
    }
    if (curveDisplay_) {
        ShowParamOn(p, BoxClassOf(param_.type, true), param_.gain, param_.x, param_.frequency,
                    param_.q, param_.colour);
        if (!fillValid_) BuildFill();
        if (!fillLayer_.isNull()) p.drawImage(fillLayerPos_, fillLayer_);
    }
}

void LMyFFTDrawHpLp6dB::BuildFill() {
    fillValid_ = true;
    fillOutline_.clear();
    fillPolygon_.clear();
    const Axes a = Geometry();
    const std::vector<PointD> pts = FillPoints(a, fillCurve_.data(), kFillPoints);
    if (pts.empty()) return;
    // A cardinal spline of tension 0.5 through the integer points, as cubic
    // segments; then the straight closing segments of the box type.
    const std::vector<PointD> bez = CardinalToBezier(pts);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(bez[0].x, bez[0].y);
    for (std::size_t k = 1; k + 2 < bez.size(); k += 3)
        path.cubicTo(bez[k].x, bez[k].y, bez[k + 1].x, bez[k + 1].y, bez[k + 2].x, bez[k + 2].y);
    // Flattened once: the outline is the spline alone, the filled figure is
    // the spline followed by the straight segments, closed back to its start.
    const QList<QPolygonF> outline = path.toSubpathPolygons();
    std::vector<PointD> flat;
    if (!outline.isEmpty())
        for (const QPointF& q : outline.front()) flat.push_back({q.x(), q.y()});
    const double xl = a.ScreenX(10), xr = a.ScreenX(20000), y0 = a.ScreenY(0),
                 yt = a.ScreenY(yMax_), yb = a.ScreenY(yMin_);
    std::vector<PointD> closed = flat;
    for (const PointD& q : FillSegments(param_.type, param_.gain, xl, xr, y0, yt, yb))
        closed.push_back({std::clamp(q.x, -kPixelLimit, kPixelLimit),
                          std::clamp(q.y, -kPixelLimit, kPixelLimit)});
    // Only what can change a pixel of the page is kept for the per-paint pass.
    for (const PointD& q : ThinForPage(flat, a.w, a.h)) fillOutline_.emplace_back(q.x, q.y);
    closed.push_back(closed.front());  // the closing edge stays exact
    for (const PointD& q : ThinForPage(closed, a.w, a.h)) fillPolygon_.emplace_back(q.x, q.y);

    // Outline and fill are drawn once into a transparent layer over the part
    // of the page they cover. Two blends of one colour make the same pixels
    // as one blend of their sum, so each paint pass composites the layer once.
    fillLayer_ = QImage();
    if (fillPolygon_.size() < 3) return;
    const QRect area = QPolygonF(QList<QPointF>(fillPolygon_.begin(), fillPolygon_.end()))
                           .boundingRect()
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1)
                           .intersected(QRect(0, 0, a.w, a.h));
    if (area.isEmpty()) return;
    fillLayer_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    fillLayer_.fill(Qt::transparent);
    fillLayerPos_ = area.topLeft();
    QPainter p(&fillLayer_);
    p.translate(-area.topLeft());
    // Alpha 30 of mid grey: the curve's outline, then the fill over it.
    const QColor grey(128, 128, 128, 30);
    QPen pen(grey, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The outline is one stroke: each of its pixels takes the colour once,
    // however often its segments meet there. On the empty layer that is a copy.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (fillOutline_.size() >= 2)
        p.drawPolyline(fillOutline_.data(), static_cast<int>(fillOutline_.size()));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawPolygon(fillPolygon_.data(), static_cast<int>(fillPolygon_.size()), Qt::OddEvenFill);
}

bool LMyFFTDrawHpLp6dB::BlockNearPage(const Block& b) const {
    const double sx = ScreenX(b.x), sy = ScreenY(b.y);
    if (!IsFinite(sx) || !IsFinite(sy)) return false;
    // Shape, number and box all lie within 100 pixels of the point: a block
    // further off the page (the unused slots sit at the origin) changes nothing.
    constexpr double kReach = 100;
    return sx >= -kReach && sy >= -kReach && sx <= curves_.width() + kReach &&
           sy <= curves_.height() + kReach;
}

QPoint LMyFFTDrawHpLp6dB::BlockPoint(const Block& b) const {
    return {TruncPixel(ScreenX(b.x)), TruncPixel(ScreenY(b.y))};
}

LMyFFTDrawHpLp6dB::ShownLabel LMyFFTDrawHpLp6dB::BlockLabelOf(int i, const Block& b,
                                                              QFont& font) const {
    const double sx = ScreenX(b.x), sy = ScreenY(b.y);
    font = this->font();
    ShownLabel l{i, QString(), QRect()};
    QPoint at;
    if (b.kind <= 1) {
        font.setPixelSize(PointsToPixels(11));
        l.text = QString::number(i + 1);
        at = QPoint(TruncPixel(sx - 3), TruncPixel(sy - 23));
    } else {
        font.setPixelSize(PointsToPixels(8));
        l.text = b.kind == 2 ? QStringLiteral("LPF") : QStringLiteral("HPF");
        at = QPoint(TruncPixel(sx - 8), TruncPixel(sy - 20));
    }
    const QFontMetrics fm(font);
    l.box = QRect(at, QSize(fm.horizontalAdvance(l.text), fm.height()));
    return l;
}

void LMyFFTDrawHpLp6dB::DrawBlockShape(QPainter& p, const Block& b, const ShownLabel& label,
                                       const QFont& labelFont) {
    const QPoint at = BlockPoint(b);
    const int x = at.x(), y = at.y();
    const QColor c = ToQColor(b.colour);
    // The platform drew a 6-pixel shape with a 5-pixel pen: a solid 10-pixel
    // square or dot in the slot's colour.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (b.kind == 1) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(QRectF(x - 5, y - 5, 10, 10));
        p.setRenderHint(QPainter::Antialiasing, false);
    } else {
        p.fillRect(x - 5, y - 5, 10, 10, c);
    }
    p.setPen(ToQColor(kClWhite));
    p.setFont(labelFont);
    p.drawText(label.box.left(), label.box.top() + QFontMetrics(labelFont).ascent(), label.text);
    // The other bands' boxes; the selected band's (same x and gain) is drawn
    // with the filled curve.
    if (b.kind == 1 && parameterDisplay_ && (param_.x != b.x || param_.gain != b.y))
        ShowParamOn(p, BoxClassOf(BlockBoxType(b.code), false), b.y, b.x,
                    static_cast<float>(b.frequency), b.q, kClWhite);
}

void LMyFFTDrawHpLp6dB::ShowParamOn(QPainter& p, BoxClass c, double gain, double x,
                                    double frequency, double q, TColor colour) {
    const double sx = ScreenX(x), sy = ScreenY(gain);
    if (!IsFinite(sx) || !IsFinite(sy)) return;
    QFont f = font();
    f.setPixelSize(PointsToPixels(8));
    p.setFont(f);
    p.setPen(ToQColor(colour));
    const int ascent = QFontMetrics(f).ascent();
    for (const BoxLine& l : ParamBoxLines(c, sx, sy, gain, frequency, q)) {
        const QString t = QString::fromStdString(l.text);
        boxTexts_.push_back(t);
        p.drawText(l.x, l.y + ascent, t);
    }
}

void LMyFFTDrawHpLp6dB::DrawBlock(double gain, double x, TColor colour, int i, bool hidden,
                                  int kind) {
    if (!ValidSlot(i)) return;
    Block& b = blocks_[i];
    b.x = x, b.y = gain, b.colour = colour;
    SetBlockPosition(ScreenX(x), ScreenY(gain), i);
    b.kind = kind, b.hidden = hidden;
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::SetBlockPosition(double sx, double sy, int i) {
    if (!ValidSlot(i)) return;
    Block& b = blocks_[i];
    b.sx = sx, b.sy = sy;
    b.screen = IsFinite(sx) && IsFinite(sy) ? QPoint(TruncPixel(sx), TruncPixel(sy)) : QPoint();
}

void LMyFFTDrawHpLp6dB::SetBlockParameter(int i, double frequency, double gain, double q,
                                          int code) {
    if (!ValidSlot(i)) return;
    Block& b = blocks_[i];
    b.frequency = frequency, b.gain = gain, b.q = q, b.code = code;
    InvalidateOverlays();
}

QPoint LMyFFTDrawHpLp6dB::GetBlockPos(int i) const {
    return ValidSlot(i) ? blocks_[i].screen : QPoint();
}

void LMyFFTDrawHpLp6dB::BlockPaint() {
    PaintOverlays();
}
void LMyFFTDrawHpLp6dB::TextPaint() {
    PaintOverlays();
}
void LMyFFTDrawHpLp6dB::LinePaint() {
    PaintOverlays();
}
void LMyFFTDrawHpLp6dB::CuveDisplayPaint() {
    PaintOverlays();
}

void LMyFFTDrawHpLp6dB::DrawParam(int type, double gain, double x, float frequency, double q,
                                  TColor colour) {
    param_ = Param{type, gain, x, frequency, q, colour};
    InvalidateFill();
}

void LMyFFTDrawHpLp6dB::ShowParam(int type, double gain, double x, float frequency, double q,
                                  TColor colour) {
    // Straight onto the shown page; the next overlay pass starts afresh.
    if (!overlaysValid_) PaintOverlays();
    if (mainPage_->Bitmap.isNull()) return;
    QPainter p(&mainPage_->Bitmap);
    ShowParamOn(p, BoxClassOf(type, false), gain, x, frequency, q, colour);
}

void LMyFFTDrawHpLp6dB::SetParameterDisplay(bool on) {
    parameterDisplay_ = on;
    InvalidateOverlays();
    update();  // the boxes come and go on the toggle, not at some later redraw
}

void LMyFFTDrawHpLp6dB::DrawCurveFill(int, const double* y, int n) {
    n = y ? std::clamp(n, 0, kFillPoints) : 0;
    std::copy(y, y + n, fillCurve_.begin());
    InvalidateFill();
}

void LMyFFTDrawHpLp6dB::SetCurveDisplay(bool on) {
    curveDisplay_ = on;
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawTextA(int x, int y, int size, TColor colour, const QString& fontName,
                                  const QString& text) {
    text_ = FreeText{x, y, size, fontName, colour, text};
    InvalidateOverlays();
}

void LMyFFTDrawHpLp6dB::DrawLine(double x, TColor colour, bool square) {
    line_.x = x, line_.colour = colour, line_.square = square, line_.on = true;
    line_.squareY = TruncPixel(ScreenY(-3));
    InvalidateOverlays();
}

}  // namespace ostrel
