// The XY plot of the transfer curves, rendered offscreen and checked by
// pixels; the geometry's ticks and labels. With OSTREL_RENDER_DIR set, the
// pictures are also written there as PNG files for a look by eye.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "LXYPlot.h"

namespace lxy_plot_test {

using namespace ostrel;

namespace {

QImage Render(LXYPlot& plot) {
    QImage img(plot.size(), QImage::Format_RGB32);
    plot.render(&img);
    return img;
}

// True when a pixel within `radius` of the value's pixel has the colour.
bool NearColour(const QImage& img, const LXYPlot& plot, double x, double y, QRgb colour,
                int radius = 1) {
    const QPointF c = plot.ToPixel(x, y);
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q(int(c.x()) + dx, int(c.y()) + dy);
            if (img.rect().contains(q) && img.pixel(q) == colour) return true;
        }
    return false;
}

void SaveIfAsked(const QImage& img, const char* name) {
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    if (dir != nullptr) {
        EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir) + "/" + name));
    }
}

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kDot = qRgb(255, 128, 128);
const QRgb kBlack = qRgb(0, 0, 0);

TEST(XYPlotGeometry, TicksAndLabels) {
    const xyplot::Axis x{-100, 120, 20};
    const std::vector<double> ticks = xyplot::Ticks(x);
    EXPECT_EQ(ticks, (std::vector<double>{-100, -80, -60, -40, -20, 0, 20}));
    EXPECT_EQ(xyplot::Ticks({-100, 120, 10}).size(), 13u);
    EXPECT_TRUE(xyplot::Ticks({0, 10, 0}).empty());
    EXPECT_EQ(xyplot::TickLabel(-100), "-100");
    EXPECT_EQ(xyplot::TickLabel(0), "0");
    EXPECT_EQ(xyplot::TickLabel(2.5), "2.5");
}

TEST(XYPlotGeometry, AxisEndsMapToTheAreaEdges) {
    const xyplot::Area a = xyplot::PlotArea(390, 260);
    const xyplot::Axis ax{-100, 120, 20};
    EXPECT_DOUBLE_EQ(xyplot::ScreenX(a, ax, -100), a.left);
    EXPECT_DOUBLE_EQ(xyplot::ScreenX(a, ax, 20), a.left + a.width - 1);
    EXPECT_DOUBLE_EQ(xyplot::ScreenY(a, ax, -100), a.top + a.height - 1);
    EXPECT_DOUBLE_EQ(xyplot::ScreenY(a, ax, 20), a.top);
    EXPECT_DOUBLE_EQ(xyplot::ScreenX(a, ax, 1e300), 1e6);
    EXPECT_GT(xyplot::PlotArea(0, 0).width, 0);
}

TEST(XYPlot, DrawsTheCurveAndTheThresholdDot) {
    LXYPlot plot;
    plot.resize(390, 260);
    SetupTransferPlot(plot, InitialCompLimitTransfer());
    // Limit setting at -20 dB with a 6 dB knee.
    ShowTransfer(plot, CompLimitTransfer(-40, 6, 15));
    const QImage img = Render(plot);
    EXPECT_TRUE(NearColour(img, plot, 0, -20, kWhite));    // the flat part
    EXPECT_TRUE(NearColour(img, plot, -60, -60, kWhite));  // the unity part
    EXPECT_TRUE(NearColour(img, plot, -24, -25, kWhite));  // on the knee's chord
    EXPECT_TRUE(NearColour(img, plot, -19.8, -20.4, kDot, 0));
    EXPECT_FALSE(NearColour(img, plot, -60, 0, kWhite, 3));  // nothing above the unity line
    EXPECT_FALSE(NearColour(img, plot, 10, 10, kWhite, 2));  // the initial curve is gone
    // Outside the area: the background, apart from labels.
    EXPECT_EQ(img.pixel(plot.width() - 2, 2), kBlack);
    SaveIfAsked(img, "xyplot_comp.png");
}

TEST(XYPlot, GateAndTheInitialPictures) {
    LXYPlot plot;
    plot.resize(810, 230);
    SetupTransferPlot(plot, InitialGateTransfer());
    QImage img = Render(plot);
    EXPECT_TRUE(NearColour(img, plot, -90, -95, kWhite));  // the full gate's drop
    EXPECT_TRUE(NearColour(img, plot, -89.8, -90.4, kDot, 0));
    ShowTransfer(plot, GateTransfer(-80, 5));  // 1:2.0 at -40 dB
    img = Render(plot);
    EXPECT_TRUE(NearColour(img, plot, -55, -70, kWhite));
    EXPECT_FALSE(NearColour(img, plot, -90, -95, kWhite, 2));
    SaveIfAsked(img, "xyplot_gate.png");
}

TEST(XYPlot, ChannelIndexesAreKeptInRange) {
    LXYPlot plot;
    plot.AddPoint(-1, 0, 0);
    plot.ClearChannel(1000);
    EXPECT_EQ(plot.ChannelCount(), 0);
    plot.AddPoint(3, 1, 2);
    EXPECT_EQ(plot.ChannelCount(), 4);
    EXPECT_EQ(plot.ChannelAt(3).points.size(), 1u);
    plot.ClearChannel(3);
    EXPECT_TRUE(plot.ChannelAt(3).points.empty());
}

}  // namespace

}  // namespace lxy_plot_test
