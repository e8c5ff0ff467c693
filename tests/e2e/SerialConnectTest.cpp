// The serial connect of the main window on the real termios port, against the
// simulated device behind a pseudo-terminal.
#include <gtest/gtest.h>

#include "E2eRig.h"
#include "LComm.h"
#include "PtyDevice.h"
#include "TestPump.h"

namespace serial_connect_test {

using namespace testsupport;

using e2e::Rig;

namespace {

struct SerialRig : Rig {
    devsim::DeviceSim ptyDevice;
    devsim::PtyDevice pty{ptyDevice};

    SerialRig() {
        pty.WithDevice([](devsim::DeviceSim& d) { d.image[unit::kPresetName] = 'S'; });
        w.SetComPortName(pty.SlavePath());
    }
    // The destructor body runs before the members and the base are destroyed, so every link is
    // released while the pseudo-terminal and the window still exist.
    ~SerialRig() { w.links.ReleaseAll(); }
    // The refresh count is taken before ConnectCom, so only a refresh that comes after the connect
    // counts. The result is true if one arrives within 20 s of pumping.
    bool ConnectComAndRead() {
        const int refreshes = face.refreshes;
        w.ConnectCom();
        return PumpUntil([&] { return face.refreshes > refreshes; }, 20s);
    }
};

TEST(SerialConnect, ReadsTheWholeUnitOverThePort) {
    SerialRig rig;
    ASSERT_TRUE(rig.pty.IsOpen());
    ASSERT_TRUE(rig.ConnectComAndRead());
    EXPECT_NE(rig.w.comLink(), nullptr);
    EXPECT_TRUE(rig.w.sequences->connected && rig.w.sequences->online);
    EXPECT_EQ(rig.w.unitControl->image,
              rig.pty.WithDevice([](devsim::DeviceSim& d) { return d.image; }));
    // Edits go out over the port.
    rig.w.unitControl->SetGain(2, 233);
    // Polls the simulator's image until the 16-bit value at that offset reads 233. This shows that
    // the SetGain call reached the device over the pseudo-terminal.
    ASSERT_TRUE(PumpUntil([&] {
        return rig.pty.WithDevice([](devsim::DeviceSim& d) {
            return unit::ReadU16(d.image, 16 + 2 * 90 + unit::kInGain);
        }) == 233;
    }));
}

// With a path that cannot be opened, no link is kept. The connect window's linkBroken count goes
// to exactly 1, and the connecting flag is left false.
TEST(SerialConnect, APortThatDoesNotOpenReportsLinkBroken) {
    SerialRig rig;
    rig.w.SetComPortName("/dev/no-such-port0");
    rig.w.ConnectCom();
    EXPECT_EQ(rig.w.comLink(), nullptr);
    EXPECT_EQ(rig.connectWindow.linkBroken, 1);
    EXPECT_FALSE(rig.w.sequences->connecting);
}

TEST(SerialConnect, APortThatVanishesWhileConnectedEndsInLinkBroken) {
    SerialRig rig;
    ASSERT_TRUE(rig.ConnectComAndRead());
    // The port disappears under a live link. Within 3 s the break must be reported, the link
    // dropped, both connected and online cleared, and the modal shown once.
    rig.pty.Vanish();
    ASSERT_TRUE(PumpUntil([&] { return rig.connectWindow.linkBroken > 0; }, 3s));
    EXPECT_EQ(rig.w.comLink(), nullptr);
    EXPECT_FALSE(rig.w.sequences->connected || rig.w.sequences->online);
    EXPECT_EQ(rig.connectWindow.modalShows, 1);
}

TEST(SerialConnect, ASilentPortMovesTheScanOn) {
    SerialRig rig;
    rig.connectWindow.visible = true;
    rig.pty.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.w.ConnectCom();  // 100 ms and 3 retries while connecting
    ASSERT_NE(rig.w.comLink(), nullptr);
    // The silent device never answers, so the open link gives up. The scan moves on, recording
    // scan 0 as the only entry, and no COM link is left.
    ASSERT_TRUE(PumpUntil([&] { return !rig.connectWindow.scans.empty(); }, 3s));
    EXPECT_EQ(rig.connectWindow.scans, std::vector<int>{0});
    EXPECT_EQ(rig.w.comLink(), nullptr);
}

}  // namespace

}  // namespace serial_connect_test
