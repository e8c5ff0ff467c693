#include "TestPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    // The loop sleeps until an event comes (a queued call from a link's
    // worker, a socket, a timer) and at the latest until this tick, so what
    // changes without an event (a simulator's state) is seen within a
    // millisecond; a waiting test leaves the cores to the ones that work.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!pred()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Pump(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

}  // namespace testsupport
