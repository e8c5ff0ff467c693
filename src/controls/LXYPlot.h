#pragma once
// A small XY plot with fixed axes and a few point channels, each drawn as a
// polyline in its own colour, width and line style, with optional point
// symbols. The dynamics pages show their transfer curves on it (channel 0 the
// curve, channel 1 the threshold dot). Geometry lives in LXYPlotGeometry.h.

#include <QColor>
#include <QPointF>
#include <QWidget>
#include <vector>

#include "LDynamicsCurves.h"
#include "LXYPlotGeometry.h"

class LXYPlot : public QWidget, public ostrel::LTransferView {
    Q_OBJECT
  public:
    struct Channel {
        QColor colour = Qt::white;
        int lineWidth = 1;
        Qt::PenStyle lineStyle = Qt::SolidLine;
        bool symbols = false;
        int symbolSize = 3;  // half the symbol's width, in pixels
        int symbolPenWidth = 1;
        std::vector<QPointF> points;
    };

    explicit LXYPlot(QWidget* parent = nullptr);

    // ---- LTransferView ----
    // A channel index beyond the channels present adds channels up to it;
    // a negative index is ignored.
    void ClearChannel(int channel) override;
    void AddPoint(int channel, double x, double y) override;

    Channel& ChannelAt(int channel);  // adds channels up to it (channel >= 0)
    int ChannelCount() const { return static_cast<int>(channels.size()); }

    ostrel::xyplot::Axis xAxis;
    ostrel::xyplot::Axis yAxis;
    QColor background = Qt::black;
    QColor gridColour{0x30, 0x30, 0x30};
    QColor axisColour{0x80, 0x80, 0x80};
    QColor labelColour{0xC0, 0xC0, 0xC0};

    // Pixel of a value in the control as it is now sized.
    QPointF ToPixel(double x, double y) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<Channel> channels;
};

// The dynamics pages' set-up: axes -100..+20 dB (labels every 20 dB across,
// every 10 dB up), channel 0 a white solid line of width 2 without symbols,
// channel 1 the threshold dot in light red (a dotted line of width 5 with
// symbols of size 5 and pen width 3). Shows the given initial curve.
void SetupTransferPlot(LXYPlot& plot, const ostrel::TransferCurve& initial);
