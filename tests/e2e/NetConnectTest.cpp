// The whole connect and read over the real network side: discovery finds the
// simulated device on loopback, the connect opens the TCP client, and every
// request and reply travels through the sockets (with the UDP copies).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTcpSocket>
#include <algorithm>
#include <optional>

#include "FMain.h"
#include "LNet.h"
#include "MainTestFakes.h"
#include "NetDevice.h"
#include "NetDeviceAim.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

using namespace testsupport;

namespace {

class NetRig {
  public:
    NetRig() {
        EXPECT_TRUE(device.Start());
        saved_ = TfmMain::DefaultNetSettings();
        maintest::AimAt(device);
        w.emplace();
        w->connectWindow = &connectWindow;
        w->progress = &progress;
        w->information = &info;
        w->lockDialogs = &lockDialogs;
        w->face = &face;
        progress.maximum = 0;
    }
    ~NetRig() {
        w->ReleaseAllLinks();
        w.reset();
        TfmMain::DefaultNetSettings() = saved_;
    }

    devsim::DeviceSim sim;
    devsim::NetDevice device{sim};
    maintest::FakeConnectWindow connectWindow;
    maintest::FakeProgress progress;
    maintest::FakeInfo info;
    maintest::FakeLockDialogs lockDialogs;
    maintest::FakeFace face;
    std::optional<TfmMain> w;

  private:
    TfmMain::NetSettings saved_;
};

TEST(NetConnect, DiscoversConnectsAndReadsTheUnitOverTheSockets) {
    NetRig rig;
    TfmMain& w = *rig.w;
    rig.device.WithDevice([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, 16 + 2 * 90 + unit::kInGain, 222);  // input C gain
    });
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }, 8s));
    const int refreshes = rig.face.refreshes;
    w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes > refreshes; }, 8s));
    EXPECT_TRUE(w.connected && w.online);
    EXPECT_EQ(rig.face.linkName, "IP : 127.0.0.1");
    EXPECT_EQ(w.unitControl->GetGain(2), 222);
    const auto image = rig.device.WithDevice([](devsim::DeviceSim& d) { return d.image; });
    EXPECT_EQ(w.unitControl->image, image);

    // Every request went over TCP and, an address being chosen, as a UDP copy.
    const auto requests = rig.device.WithDevice([](devsim::DeviceSim& d) { return d.requests; });
    ASSERT_GT(requests.size(), 60u);
    const auto copies = rig.device.UdpReceived();
    for (const BSTM& r : {requests.front(), requests.back()}) {
        EXPECT_NE(std::find(copies.begin(), copies.end(), r), copies.end());
    }

    // An edit travels the same way.
    w.unitControl->SetGain(5, 300);
    ASSERT_TRUE(PumpUntil(
        [&] {
            return rig.device.WithDevice(
                [&](devsim::DeviceSim& d) { return d.image == w.unitControl->image; });
        },
        8s));

    w.Disconnect();
    EXPECT_EQ(w.netLink, nullptr);
    EXPECT_EQ(w.ClientSocket->state(), QAbstractSocket::UnconnectedState);
}

}  // namespace
