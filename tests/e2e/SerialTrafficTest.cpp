// The main window's serial link on the simulated device behind a
// pseudo-terminal, with the traffic window collecting its lines.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>

#include "DeviceSim.h"
#include "FHidData.h"
#include "FMain.h"
#include "FMemo.h"
#include "LCmd.h"
#include "LComm.h"
#include "LSerialCommPort.h"
#include "PtyDevice.h"
#include "TestPump.h"

namespace serial_traffic_test {

using namespace testsupport;

namespace {

// Collects the text of every row of the traffic window's list, in order, so that a whole exchange
// can be compared as one joined string.
QStringList Lines() {
    QStringList out;
    for (int i = 0; i < fmHidData->hbHidData->count(); ++i)
        out << fmHidData->hbHidData->item(i)->text();
    return out;
}

class MainSerial : public testing::Test {
  protected:
    // pty is built from device, which works because device is declared before pty. The traffic
    // windows are created so that fmHidData exists before any test touches it.
    MainSerial() : pty(device) {
        w.CreateTrafficWindows();
        w.comPortName = pty.SlavePath();
    }
    void OpenComLink() {
        // What the serial connect does: a new link on the main window's port.
        ASSERT_TRUE(w.links.OpenLink(ostrel::LinkKind::Serial));
        // Keep-alive is switched off so that only the test's own sends produce traffic lines. This
        // keeps the exact counts of 2 and 4 below stable.
        w.links.SetKeepAliveOff(true);
    }
    devsim::DeviceSim device;
    devsim::PtyDevice pty;
    TfmMain w;
};

TEST_F(MainSerial, TheRealPortIsTheDefaultAndOpensTheNamedDevice) {
    ASSERT_TRUE(pty.IsOpen());
    // By default the window's port is the serial side's own port, opened on the pseudo-terminal's
    // slave path.
    EXPECT_EQ(w.commPort, w.serialSide.port.get());
    EXPECT_EQ(w.serialSide.port->DevicePath(), pty.SlavePath());
    // The port name is read when a link opens, so a new link made after the rename fails to open.
    w.comPortName = "/dev/no-such-port";
    auto* link = new LCommProc(w.links, w.linkTarget, *w.commPort);
    EXPECT_FALSE(link->Open(1, LComm::kDefaultBaud, 8, 0, 0));
    delete link;
}

TEST_F(MainSerial, TrafficLinesShowEachRequestAndReplyWhileTheWindowShows) {
    ASSERT_TRUE(pty.IsOpen());
    OpenComLink();
    w.HidDataClick();
    ASSERT_TRUE(fmHidData->isVisible());
    // One command gives one write line and one read line, so the list holds 2 rows after this
    // first exchange.
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    ASSERT_TRUE(PumpUntil([] { return fmHidData->hbHidData->count() >= 2; }));
    // The device acknowledges the keep-alive: 10 02 01 00 01 01 10 03 00.
    EXPECT_EQ(Lines().join('|').toStdString(),
              "COM W 10 02 00 01 01 12 10 03 13 |COM R 10 02 01 00 01 01 10 03 00 ");

    // Hidden, nothing more is collected; shown again, it goes on.
    fmHidData->hide();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    // The send still completes while the window is hidden. Pending events are processed, and the
    // count must stay at 2.
    ASSERT_TRUE(PumpUntil([&] { return !w.comLink()->IsBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fmHidData->hbHidData->count(), 2);
    w.HidDataClick();
    w.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    // Shown again, the next exchange adds its write and read lines, bringing the list to 4 rows.
    ASSERT_TRUE(PumpUntil([] { return fmHidData->hbHidData->count() >= 4; }));
}

// With no serial link open, logged writes and reads add no rows even though the window is shown.
TEST_F(MainSerial, NoSerialLinkNoComLines) {
    w.HidDataClick();
    w.LogComWrite(BSTM{0x10, 0x02});
    w.LogComRead(BSTM{0x10, 0x02});
    EXPECT_EQ(fmHidData->hbHidData->count(), 0);
}

TEST_F(MainSerial, TheMenuItemsShowBothWindowsWithoutBlocking) {
    w.show();
    w.HidDataClick();
    w.MemoShowClick();
    EXPECT_TRUE(fmHidData->isVisible());
    EXPECT_TRUE(fmMemo->isVisible());
    EXPECT_FALSE(fmHidData->isModal());
    // The traffic window must be centred on the main window, to within 4 pixels of Manhattan
    // distance.
    EXPECT_LE((fmHidData->geometry().center() - w.geometry().center()).manhattanLength(), 4);
}

}  // namespace

}  // namespace serial_traffic_test
