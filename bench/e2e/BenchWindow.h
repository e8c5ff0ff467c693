#pragma once
// A real main window for the measuring programs, with fakes of the windows its
// sequences drive (they answer at once; MainRig.h), and the event loop run as
// the application runs it. The simulated device on loopback is MainRig.h's
// SimNetSide.

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "FMain.h"
#include "MainRig.h"

namespace bench {

// Runs the event loop waiting for events, not spinning, so the link's and
// the device's threads have the processor when they need it, until pred
// holds; a 5 ms tick looks at pred meanwhile.
inline bool RunUntil(const std::function<bool()>& pred, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.start(5);
    while (!pred()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The main window with fakes of its sequences' windows; the file dialogs
// answer with `files.path`.
struct Editor : maintest::FakedMain {
    // Connects over the network once discovery has listed the device, and
    // waits for the whole read.
    bool ConnectNetAndRead(int limitMs) {
        if (!RunUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }, 10'000)) return false;
        const int refreshes = face.refreshes;
        w.ConnectNet();
        return RunUntil([&] { return face.refreshes > refreshes; }, limitMs);
    }
};

}  // namespace bench
