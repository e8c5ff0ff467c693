// The main window as a user meets it: one step of a band drag on an output's
// response plot, from the mouse event to the repainted plot control (the
// curve is recomputed by the window's 1 ms one-shot after the event), and the
// full refresh that follows a read or a recall (the model written into every
// control, every curve computed again and the shown page repainted).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <cstdlib>
#include <memory>

#include "FMain.h"
#include "LMyFFTDrawPhase.h"
#include "LVclControls.h"
#include "MainTestFakes.h"

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench_window";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Left to the end of the process: the windows' statics go first.
    static auto* app = new QApplication(argc, argv);
    (void)app;
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const QPointF p(at);
    QMouseEvent e(type, p, target->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

struct Window {
    maintest::FakeInfo info;
    TfmMain w;
    Window() {
        w.information = &info;
        w.show();
        Pump(50);
    }
};

// Output 1's page shown, band 3 pressed on its plot.
void BM_BandDragStep(benchmark::State& state) {
    EnsureApp();
    Window win;
    TfmMain& w = win.w;
    w.Control<TRzBmpButton>("rzbMenu", 4)->click();
    w.Control<TRzBmpButton>("rzbEq1", 4)->click();
    Pump(50);
    auto* plot = w.Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 4);
    int paints = 0;
    QObject::connect(plot, &ostrel::LMyFFTDrawHpLp6dB::OnPaint, [&] { ++paints; });
    // The marker's pixel on the main page, and the page's place on the control
    // as the window's hit test sees it: found by pressing about the marker.
    const QPoint marker = plot->MainPage().ControlRect.topLeft() + plot->GetBlockPos(2);
    QPoint at;
    for (int r = 0; r <= 12 && w.peqDragBand != 2; ++r)
        for (int dy = -r; dy <= r && w.peqDragBand != 2; ++dy)
            for (int dx = -r; dx <= r && w.peqDragBand != 2; ++dx) {
                at = marker + QPoint(dx, dy);
                Mouse(plot, QEvent::MouseButtonPress, at, Qt::LeftButton);
                if (w.peqDragBand != 2) Mouse(plot, QEvent::MouseButtonRelease, at, Qt::NoButton);
            }
    if (w.peqDragBand != 2) {
        state.SkipWithError("the press did not catch band 3");
        return;
    }
    Pump(20);
    int k = 0;
    for (auto _ : state) {
        // Up and down by a few dB and sideways, so every step changes the band.
        const QPoint to = at + QPoint(3 * (k % 7), (k % 2 ? -20 : 20));
        ++k;
        const int before = paints;
        Mouse(plot, QEvent::MouseMove, to, Qt::LeftButton);
        while (paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    Mouse(plot, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
BENCHMARK(BM_BandDragStep)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FullRefresh(benchmark::State& state) {
    EnsureApp();
    Window win;
    TfmMain& w = win.w;
    for (auto _ : state) {
        w.UpdateAllFromModel(*w.unitControl);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
