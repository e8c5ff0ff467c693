#include "TestPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

namespace testsupport {

bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Lets a link's worker thread run on a machine with few cores.
        std::this_thread::sleep_for(200us);
    }
    return true;
}

void Pump(std::chrono::milliseconds time) {
    PumpUntil([] { return false; }, time);
}

}  // namespace testsupport
