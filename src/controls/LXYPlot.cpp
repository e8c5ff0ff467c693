/*
 * Draws the XY plot. Channels hold points in value units, and each paint maps them to pixels
 * through the pure geometry functions, so a resize needs no stored pixel state. ClearChannel and
 * AddPoint edit one channel's point list and schedule a repaint. paintEvent fills the background,
 * draws the grid lines and tick labels of both axes, frames the area, then draws each channel in
 * index order clipped to the area, so a later channel lies over an earlier one. SetupTransferPlot
 * styles the two dynamics channels and hands the plot to ShowTransfer for the initial curve.
 */
#include "LXYPlot.h"

#include <QPainter>

#include "LColor.h"

using namespace ostrel;

namespace {
constexpr std::uint32_t kThresholdDotColour = 8421631;  // 0x8080FF: red 255, green 128, blue 128
// Channel indexes are capped at 64, so no index from the owner can grow the vector without bound.
constexpr int kMaxChannels = 64;
}  // namespace

LXYPlot::LXYPlot(QWidget* parent) : QWidget(parent) {
    // The paint fills the whole rect first, so Qt need not clear the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LXYPlot::Channel& LXYPlot::ChannelAt(int channel) {
    // The index is clamped to 0..63 and turned into a size: channel 5 needs six entries and
    // returns channels[5]. A negative index would give channel 0 here, which is why ClearChannel
    // and AddPoint check the range themselves.
    const auto n = static_cast<std::size_t>(std::clamp(channel, 0, kMaxChannels - 1)) + 1;
    if (channels.size() < n) channels.resize(n);
    return channels[n - 1];
}

void LXYPlot::ClearChannel(int channel) {
    if (channel < 0 || channel >= kMaxChannels) return;
    ChannelAt(channel).points.clear();
    update();
}

void LXYPlot::AddPoint(int channel, double x, double y) {
    if (channel < 0 || channel >= kMaxChannels) return;
    ChannelAt(channel).points.emplace_back(x, y);
    update();
}

QPointF LXYPlot::ToPixel(double x, double y) const {
    const xyplot::Area a = xyplot::PlotArea(width(), height());
    return {xyplot::ScreenX(a, xAxis, x), xyplot::ScreenY(a, yAxis, y)};
}

void LXYPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background);
    const xyplot::Area a = xyplot::PlotArea(width(), height());
    const QRectF area(a.left, a.top, a.width, a.height);
    const QFontMetrics fm = p.fontMetrics();

    // Grid and labels.
    for (double v : xyplot::Ticks(xAxis)) {
        const double sx = xyplot::ScreenX(a, xAxis, v);
        p.setPen(gridColour);
        p.drawLine(QPointF(sx, area.top()), QPointF(sx, area.bottom()));
        const QString label = QString::fromStdString(xyplot::TickLabel(v));
        p.setPen(labelColour);
        p.drawText(QRectF(sx - 30, area.bottom() + 3, 60, fm.height()),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }
    for (double v : xyplot::Ticks(yAxis)) {
        const double sy = xyplot::ScreenY(a, yAxis, v);
        p.setPen(gridColour);
        p.drawLine(QPointF(area.left(), sy), QPointF(area.right(), sy));
        const QString label = QString::fromStdString(xyplot::TickLabel(v));
        p.setPen(labelColour);
        p.drawText(QRectF(0, sy - fm.height() / 2.0, a.left - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
    }
    p.setPen(axisColour);
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(0, 0, -1, -1));

    // Channels in order, clipped to the plot area.
    p.setClipRect(area);
    for (const Channel& c : channels) {
        // An empty channel draws nothing; a single point gets no line but may still get its
        // symbol.
        if (c.points.empty()) continue;
        std::vector<QPointF> px;
        px.reserve(c.points.size());
        for (const QPointF& v : c.points) px.push_back(ToPixel(v.x(), v.y()));
        if (px.size() > 1) {
            QPen pen(c.colour, c.lineWidth, c.lineStyle, Qt::FlatCap, Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(px.data(), static_cast<int>(px.size()));
        }
        if (c.symbols) {
            p.setPen(QPen(c.colour, c.symbolPenWidth));
            p.setBrush(c.colour);
            for (const QPointF& q : px) p.drawEllipse(q, c.symbolSize, c.symbolSize);
        }
    }
}

void SetupTransferPlot(LXYPlot& plot, const TransferCurve& initial) {
    plot.xAxis = {kTransferMinDb, kTransferMaxDb - kTransferMinDb, kTransferXLabelStepDb};
    plot.yAxis = {kTransferMinDb, kTransferMaxDb - kTransferMinDb, kTransferYLabelStepDb};
    // ChannelAt grows the vector up to each index, so a channel can be styled before any of its
    // points arrive.
    LXYPlot::Channel& curve = plot.ChannelAt(kTransferCurveChannel);
    curve.colour = Qt::white;
    curve.lineWidth = 2;
    curve.lineStyle = Qt::SolidLine;
    curve.symbols = false;
    LXYPlot::Channel& dot = plot.ChannelAt(kThresholdDotChannel);
    dot.colour = ToQColor(kThresholdDotColour);
    dot.lineWidth = 5;
    dot.lineStyle = Qt::DotLine;
    dot.symbols = true;
    dot.symbolSize = 5;
    dot.symbolPenWidth = 3;
    ShowTransfer(plot, initial);
}
