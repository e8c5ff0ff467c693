#include "TestPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>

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
    // The limit counts the time this thread was given, not the wall's. With
    // the tick, a turn of the loop comes at least every millisecond: a longer
    // gap is a loaded machine holding the thread (or one long turn of a
    // handler), and counts as kLongestTurnMs at most. The window's own
    // timers run on this thread and are held with it, so a limit that
    // counted the hold would end a wait the program had no time to finish
    // (a scan of four 100 ms steps seen failing a 5 s limit under ASan).
    // A wait that never ends still ends: every turn counts.
    constexpr qint64 kLongestTurnMs = 50;
    qint64 counted = 0, last = 0;
    while (!pred()) {
        const qint64 now = t.elapsed();
        counted += std::min(now - last, kLongestTurnMs);
        last = now;
        if (counted > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Pump(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

void Soon(std::function<void()> fn) {
    Soon(QCoreApplication::instance(), std::move(fn));
}

void Soon(QObject* context, std::function<void()> fn) {
    // The timer is the context's child: it goes with it, fn unrun.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    auto call = std::make_shared<std::function<void()>>(std::move(fn));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, call] {
        // fn may run loops of its own, in which the timer can go: it runs
        // from a copy of its own.
        const auto run = call;
        timer->deleteLater();
        (*run)();
    });
    timer->start(0);
}

}  // namespace testsupport
