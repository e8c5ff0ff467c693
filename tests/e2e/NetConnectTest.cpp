// The whole connect and read over the real network side: discovery finds the
// simulated device on loopback, the connect opens the TCP client, and every
// request and reply travels through the sockets (with the UDP copies).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "FMain.h"
#include "LNet.h"
#include "MainTestFakes.h"
#include "NetDevice.h"
#include "NetDeviceAim.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace net_connect_test {

using namespace testsupport;

namespace {

class NetRig {
  public:
    NetRig() {
        EXPECT_TRUE(device.Start());
        saved_ = TfmMain::DefaultNetSettings();
        maintest::AimAt(device);
        w.emplace();
        fakes.Attach(*w);
        fakes.progress.maximum = 0;
    }
    ~NetRig() {
        w->links.ReleaseAll();
        w.reset();
        TfmMain::DefaultNetSettings() = saved_;
    }

    devsim::DeviceSim sim;
    devsim::NetDevice device{sim};
    maintest::FakeWindows fakes;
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
    const int refreshes = rig.fakes.face.refreshes;
    w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return rig.fakes.face.refreshes > refreshes; }, 8s));
    EXPECT_TRUE(w.sequences->connected && w.sequences->online);
    EXPECT_EQ(rig.fakes.face.linkName, "IP : 127.0.0.1");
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
    EXPECT_EQ(w.netLink(), nullptr);
    EXPECT_EQ(w.ClientSocket->state(), QAbstractSocket::UnconnectedState);
}

TEST(NetConnect, AFloodOfFramesOverTcpIsBoundedAndEndsTheLinkAsBroken) {
    NetRig rig;
    TfmMain& w = *rig.w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }, 8s));
    const int refreshes = rig.fakes.face.refreshes;
    w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return rig.fakes.face.refreshes > refreshes; }, 8s));
    ASSERT_TRUE(w.sequences->connected);

    // Well-formed level replies as fast as the socket takes them, capped so
    // that a window without a bound cannot eat the machine.
    const BSTM level = devsim::DeviceSim::BuildReply(w.GetDeviceId(), 0x40, BSTM(42, 0));
    BSTM burst;
    for (int i = 0; i < 1000; ++i) burst.insert(burst.end(), level.begin(), level.end());
    std::atomic<bool> stop{false};
    std::thread flooder([&] {
        for (int sent = 0; !stop && sent < 600 && rig.device.SendTcp(burst); ++sent) {
        }
    });
    std::size_t mostWaiting = 0;
    const bool broken = PumpUntil(
        [&] {
            if (w.netLink()) mostWaiting = std::max(mostWaiting, w.netLink()->RxPending());
            return rig.fakes.connectWindow.linkBroken > 0;
        },
        60s);
    stop = true;
    rig.device.DropClient();
    flooder.join();
    ASSERT_TRUE(broken);
    EXPECT_LE(mostWaiting, LLink::kRxPendingMax);
    EXPECT_FALSE(w.sequences->connected);
    EXPECT_EQ(w.netLink(), nullptr);
    EXPECT_EQ(w.ClientSocket->state(), QAbstractSocket::UnconnectedState);
}

}  // namespace

}  // namespace net_connect_test
