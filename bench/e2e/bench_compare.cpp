// The A/B switch of a real main window against the simulated device on
// loopback TCP: A and B twenty settings apart (the twelve channel gains and
// eight delays), the time from the click of A or B to the device having
// received the twenty requests and the link being idle again. Ten switches
// each way; prints the median: "goal|<what>|<measured>|<goal>|<ratio>".

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchWindow.h"
#include "FMain.h"

namespace {

using bench::Editor;
using bench::RunUntil;

constexpr int kSettingsApart = 20;
constexpr int kSwitches = 20;

std::size_t Received(maintest::SimNetSide& side) {
    return side.Device([](devsim::DeviceSim& d) { return d.requests.size(); });
}

bool Idle(TfmMain& w) {
    return w.netLink() && !w.netLink()->IsBusy() && w.netLink()->QueuedCount() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    maintest::SimNetSide side(maintest::SimNetSide::Medium::Tcp);
    const char* what = "A/B switch, 20 settings apart, loopback TCP";
    if (!side.Started()) {
        std::printf("goal|%s|no socket|<= 100 ms|-\n", what);
        return 0;
    }
    Editor e;
    TfmMain& w = e.w;
    if (!e.ConnectNetAndRead(30'000) || !RunUntil([&] { return Idle(w); }, 10'000)) {
        std::printf("goal|%s|no connection|<= 100 ms|-\n", what);
        return 0;
    }
    auto* a = w.Find<QAbstractButton>("sbCompareA");
    auto* b = w.Find<QAbstractButton>("sbCompareB");
    a->click();  // these settings are A; B is edited from here
    for (int ch = 0; ch < 12; ++ch) w.unitControl->SetGain(ch, std::uint16_t(200 + ch));
    for (int ch = 0; ch < 8; ++ch) w.unitControl->SetDelay(ch, std::uint16_t(100 + ch));
    RunUntil([&] { return Idle(w); }, 10'000);
    RunUntil([] { return false; }, 50);  // the gesture's end is seen

    std::vector<double> ms;
    for (int k = 0; k < kSwitches; ++k) {
        QAbstractButton* to = k % 2 == 0 ? a : b;
        const std::size_t before = Received(side);
        QElapsedTimer t;
        t.start();
        to->click();
        const bool done =
            RunUntil([&] { return Received(side) >= before + kSettingsApart && Idle(w); }, 10'000);
        if (!done) {
            std::printf("goal|%s|a switch did not reach the device|<= 100 ms|-\n", what);
            return 0;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    std::printf("goal|%s|%.1f ms (median of %d; slowest %.1f ms)|<= 100 ms|%.3g\n", what, median,
                kSwitches, ms.back(), median);
    return 0;
}
