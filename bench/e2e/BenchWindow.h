#pragma once
// A real main window for the measuring programs, with fakes of the windows its
// sequences drive (they answer at once), and what the programs share: the
// event loop run as the application runs it, and the network defaults aimed
// at a simulated device on loopback.

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "FMain.h"
#include "LFileUi.h"
#include "MainTestFakes.h"
#include "NetDevice.h"
#include "NetDeviceAim.h"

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

class FileDialogs : public ostrel::LFileDialogs {
  public:
    std::optional<std::string> ChooseSaveFile(ostrel::PcFileKind) override { return path; }
    std::optional<std::string> ChooseOpenFile(ostrel::PcFileKind) override { return path; }
    bool ConfirmOverwrite(const std::string&) override { return true; }
    std::optional<std::string> path;
};

struct Editor {
    maintest::FakeConnectWindow connectWindow;
    maintest::FakeProgress progress;
    maintest::FakeInfo info;
    maintest::FakeLockDialogs lockDialogs;
    maintest::FakeFace face;
    FileDialogs dialogs;
    TfmMain w;

    Editor() {
        w.connectWindow = &connectWindow;
        w.progress = &progress;
        w.information = &info;
        w.lockDialogs = &lockDialogs;
        w.face = &face;
        w.fileDialogs = &dialogs;
        progress.maximum = 0;
    }
    ~Editor() { w.ReleaseAllLinks(); }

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
