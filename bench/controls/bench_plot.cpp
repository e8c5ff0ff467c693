// One full repaint of a channel plot (8 curves of 4096 points, 9 blocks, the
// selected band's box and fill) beside the bare cost of drawing the same 8
// curves as plain polylines onto a cleared image of the same size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "LMyFFTDrawPhase.h"

namespace {

using ostrel::LMyFFTDrawHpLp6dB;

constexpr int kN = 4096, kW = 1070, kH = 255, kCurves = 8;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench_controls";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
}

double IndexFreq(int i) {
    return std::pow(10.0, i * std::log10(48000.0) / kN);
}
double FreqIndex(double hz) {
    return kN * std::log10(hz) / std::log10(48000.0);
}

std::vector<double> Bell(double hz, double db, double q) {
    std::vector<double> y(kN);
    for (int i = 0; i < kN; ++i) {
        const double o = std::log2(IndexFreq(i) / hz) * q * 2.0;
        y[i] = db / (1.0 + o * o);
    }
    return y;
}

std::vector<std::vector<double>> Curves() {
    std::vector<std::vector<double>> c;
    for (int k = 0; k < kCurves; ++k)
        c.push_back(Bell(60 * std::pow(2.2, k), 9 - 2.5 * k, 0.7 + 0.3 * k));
    return c;
}

struct Fixture {
    LMyFFTDrawHpLp6dB plot;
    std::vector<std::vector<double>> curves = Curves();
    std::vector<double> sel = Bell(900, 6, 1);
    QImage target{kW, kH, QImage::Format_RGB32};

    Fixture() {
        ostrel::ApplyMainWindowPlotSettings(plot, kW, kH);
        for (int k = 0; k < kCurves; ++k)
            plot.FFTDraw(curves[k].data(), kN, 33 + k, 0x0000FF + 0x201000 * k, 0);
        for (int b = 0; b < 9; ++b) {
            const double hz = 40 * std::pow(2, b), db = b % 2 ? 4.0 : -3.0;
            plot.DrawBlock(db, FreqIndex(hz), 0x00FFFF, b, false, b == 0 ? 3 : 1);
            plot.SetBlockParameter(b, hz, db, 1.0, 1);
        }
        plot.DrawParam(0, 6, FreqIndex(900), 900, 1, 0x00FFFF);
        plot.DrawCurveFill(0, sel.data(), kN);
        plot.SetCurveDisplay(true);
        Repaint();
    }
    // Everything drawn again (curves, labels, titles, overlays) and the
    // control painted into an image, as a paint event does.
    void Repaint() {
        plot.Redraw();
        plot.render(&target);
    }
};

void BM_FullRepaint(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    for (auto _ : state) {
        f.Repaint();
        benchmark::DoNotOptimize(f.target.constBits());
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// As in a drag: the selected band's curve changes every time, so the fill
// path is built again.
void BM_FullRepaintNewFill(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    int k = 0;
    for (auto _ : state) {
        f.sel[0] = (k++ & 1) * 0.01;
        f.plot.DrawCurveFill(0, f.sel.data(), kN);
        f.Repaint();
        benchmark::DoNotOptimize(f.target.constBits());
    }
}
BENCHMARK(BM_FullRepaintNewFill)->Unit(benchmark::kMicrosecond);

// The parts of a repaint: the curve layer alone, the overlay pass (blocks,
// boxes, fill) with the labels, and the copy of the pages to the control.
void BM_PartCurveLayer(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    for (auto _ : state) f.plot.DrawAllPlots();
}
BENCHMARK(BM_PartCurveLayer)->Unit(benchmark::kMicrosecond);

void BM_PartLabelsAndTitles(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    for (auto _ : state) {
        f.plot.DrawXAxisLabels();
        f.plot.DrawYAxisLabels();
        f.plot.DrawTitles();
    }
}
BENCHMARK(BM_PartLabelsAndTitles)->Unit(benchmark::kMicrosecond);

void BM_PartOverlays(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    for (auto _ : state) f.plot.BlockPaint();
}
BENCHMARK(BM_PartOverlays)->Unit(benchmark::kMicrosecond);

void BM_PartCopyToControl(benchmark::State& state) {
    EnsureApp();
    Fixture f;
    for (auto _ : state) f.plot.render(&f.target);
}
BENCHMARK(BM_PartCopyToControl)->Unit(benchmark::kMicrosecond);

void BM_BarePolylines(benchmark::State& state) {
    EnsureApp();
    const auto curves = Curves();
    std::vector<std::vector<QPointF>> pts(kCurves);
    const double w = kW - 54, h = kH - 25;  // about the main page of the control
    for (int k = 0; k < kCurves; ++k)
        for (int i = 0; i < kN; ++i)
            pts[k].emplace_back(std::trunc((i - 966.0) * w / (3840 - 966)),
                                std::trunc(h - (curves[k][i] + 18) * h / 36));
    QImage img(kW, kH, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::black);
        QPainter p(&img);
        for (int k = 0; k < kCurves; ++k) {
            p.setPen(QPen(QColor(255, 32 * k, 0), 2));
            p.drawPolyline(pts[k].data(), kN);
        }
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_BarePolylines)->Unit(benchmark::kMicrosecond);

}  // namespace
