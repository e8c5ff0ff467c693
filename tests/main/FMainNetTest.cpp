// The main window's network side against the simulated device on loopback:
// discovery fills the address list, frames go over TCP (and as a UDP copy
// once an address is chosen), short reads resend, and UDP frames are taken
// only from the device's frame port.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <algorithm>
#include <thread>

#include "FMain.h"
#include "LCmd.h"
#include "LNet.h"
#include "LNetStream.h"
#include "LTrafficLog.h"
#include "NetDevice.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_main_net_test {

using namespace testsupport;

namespace {

using netd::Ipv4;

class TrafficLog : public LTrafficLog {
  public:
    bool IsShowing() const override { return showing; }
    void AddLine(const std::string& line) override { lines.push_back(line); }
    bool Has(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    bool showing = true;
    std::vector<std::string> lines;
};

BSTM Concat(const std::vector<BSTM>& parts) {
    BSTM all;
    for (const BSTM& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool Contains(const std::vector<BSTM>& list, const BSTM& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A request whose reply the window takes without a further step.
const BSTM kLevelRequest = LCmd::BuildFrame(CM_MCS_CMD(1, mcs::ReadLevels), kFrameFull);

class NetSide : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.Start());
        saved_ = TfmMain::DefaultNetSettings();
        auto& s = TfmMain::DefaultNetSettings();
        s.deviceTcpPort = device.TcpPort();
        s.deviceUdpPort = device.UdpPort();
        s.frameSourcePort = device.FrameSendPort();
        // Discovery goes to loopback only: the request to the device's port,
        // the probes to 127.0.0.1 itself (no broadcast address).
        s.discoveryGroup = {127, 0, 0, 1};
        s.discoveryGroupPort = device.UdpPort();
        s.hostAddresses = [] { return std::vector<Ipv4>{{127, 0, 0, 1}}; };
        s.probeTarget = [](const Ipv4& a) { return a; };
    }
    void TearDown() override { TfmMain::DefaultNetSettings() = saved_; }

    // The main window's network link, opened as its connect opens it (on
    // the window's own writer, the TCP client connecting to the device).
    LNetProc* Connect(TfmMain& w) {
        EXPECT_TRUE(w.links.OpenLink(ostrel::LinkKind::Net));
        EXPECT_TRUE(PumpUntil([&] {
            return device.ClientConnected() &&
                   w.ClientSocket->state() == QAbstractSocket::ConnectedState;
        }));
        // No test here waits for a reply time-out: on a loaded machine the
        // default 800 ms could pass and add a resend the test does not expect.
        w.links.SetLinkTimeout(60'000);
        return w.netLink();
    }
    std::size_t TcpBytes() const { return Concat(device.TcpReceived()).size(); }
    // The window found the (silent) device, logs its traffic and has sent it
    // a level request, which stays in flight.
    void ConnectAndAskForLevels(TfmMain& w, TrafficLog& log) {
        ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
        w.trafficLog = &log;
        Connect(w);
        w.SendCmd(CM_MCS_CMD(1, mcs::ReadLevels), true);
        ASSERT_TRUE(PumpUntil([&] { return TcpBytes() == kLevelRequest.size(); }));
    }

    devsim::DeviceSim sim;
    devsim::NetDevice device{sim};

  private:
    TfmMain::NetSettings saved_;
};

TEST_F(NetSide, TheLinkGoesStraightToTheDeviceWhateverProxyIsSet) {
    // A proxy named for every connection of the program (as one the system
    // or the environment names would be): the device link passes it by, the
    // discovery too. Through it, the link would never come up (nothing
    // listens there).
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 nowhere = closed.serverPort();
    closed.close();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), nowhere));
    const auto restore =
        qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

    TfmMain w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
    Connect(w);
    w.SendCmd(CM_MCS_CMD(1, mcs::ReadLevels), true);
    EXPECT_TRUE(PumpUntil([&] { return TcpBytes() == kLevelRequest.size(); }));
}

TEST_F(NetSide, DiscoveryAtStartSelectsTheAnsweringDevice) {
    TfmMain w;
    EXPECT_TRUE(w.rzcIpAddress->isHidden());
    EXPECT_FALSE(w.sbIpScan->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->count() > 0; }));
    // The answer to the multicast request comes too, and changes nothing.
    EXPECT_TRUE(PumpUntil([&] { return device.ProbesAnswered() >= 2; }));
    Pump(150ms);
    ASSERT_EQ(w.rzcIpAddress->count(), 1);
    EXPECT_EQ(w.rzcIpAddress->itemText(0), "127.0.0.1");
    EXPECT_EQ(w.rzcIpAddress->currentIndex(), 0);
    EXPECT_FALSE(w.rzcIpAddress->isHidden());
    EXPECT_FALSE(w.lbIp->isHidden());
    EXPECT_TRUE(w.sbIpScan->isEnabled());
    EXPECT_EQ(w.ipAddress, (Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_EQ(w.clientPort, device.TcpPort());
    EXPECT_EQ(w.udpBindingIp, (Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.udpBindingPort, device.UdpPort());
    EXPECT_EQ(w.networkSetup->edIp[0]->text(), "127");
    EXPECT_EQ(w.networkSetup->edIp[3]->text(), "1");
    const auto udp = device.UdpReceived();
    EXPECT_TRUE(Contains(udp, netd::DiscoveryProbe()));
    EXPECT_TRUE(Contains(udp, netd::DiscoveryRequest()));
}

TEST_F(NetSide, FramesGoOverTcpWithAUdpCopyOnceAnAddressIsChosen) {
    TfmMain w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
    TrafficLog log;
    w.trafficLog = &log;
    QStringList scanTexts;
    w.showScanText = [&](const QString& text) { scanTexts << text; };
    Connect(w);
    EXPECT_EQ(scanTexts, (QStringList{"Network Connecting", "Connecting IP:127.0.0.1"}));
    w.SendCmd(CM_MCS_CMD(1, mcs::ReadLevels), true);
    // The reply came through TCP and the link, which is free again.
    ASSERT_TRUE(PumpUntil([&] { return !w.netLink()->IsBusy(); }));
    EXPECT_EQ(Concat(device.TcpReceived()), kLevelRequest);
    ASSERT_TRUE(PumpUntil([&] { return Contains(device.UdpReceived(), kLevelRequest); }));
    EXPECT_TRUE(log.Has("NET W 10 02 00 01 01 40 10 03 "));
    EXPECT_TRUE(log.Has("NET R 10 02 01 00 "));
    EXPECT_FALSE(log.Has("NET RW"));
    EXPECT_EQ(w.netStream.LastFrame(), kLevelRequest);
}

TEST_F(NetSide, BeforeAnyAddressIsChosenFramesGoOverTcpOnly) {
    device.SetAnswerDiscovery(false);
    TfmMain w;
    Pump(150ms);
    ASSERT_EQ(w.rzcIpAddress->currentIndex(), -1);
    w.clientAddress = "127.0.0.1";  // typed in the setup window
    // Point the copies at the device too: only the missing selection keeps them back.
    w.udpBindingIp = {127, 0, 0, 1};
    w.udpBindingPort = device.UdpPort();
    Connect(w);
    w.SendCmd(CM_MCS_CMD(1, mcs::ReadLevels), true);
    ASSERT_TRUE(PumpUntil([&] { return !w.netLink()->IsBusy(); }));
    Pump(50ms);
    EXPECT_EQ(Concat(device.TcpReceived()), kLevelRequest);
    EXPECT_FALSE(Contains(device.UdpReceived(), kLevelRequest));
}

TEST_F(NetSide, TheWriterNeverWaitsForTheGuiThreadAndKeepsFrameOrder) {
    device.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    TfmMain w;
    w.clientAddress = "127.0.0.1";
    w.ActivateClientSocket();
    ASSERT_TRUE(PumpUntil([&] { return device.ClientConnected(); }));
    std::vector<BSTM> frames;
    for (int i = 0; i < 200; ++i) {
        frames.push_back(LCmd::BuildFrame(
            CM_MCS_CMD(1, 0x34, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)),
            kFrameFull));
    }
    // Written from another thread while the GUI thread runs no events: a
    // writer that waited for the GUI thread would hang this join.
    std::thread worker([&] {
        for (const BSTM& f : frames) w.WriteNet(f.data(), f.size());
    });
    worker.join();
    const BSTM expected = Concat(frames);
    ASSERT_TRUE(PumpUntil([&] { return TcpBytes() >= expected.size(); }));
    EXPECT_EQ(Concat(device.TcpReceived()), expected);
}

TEST_F(NetSide, AFrameThatAnswersNothingShowsAsDroppedInTheTrafficWindow) {
    device.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    TfmMain w;
    TrafficLog log;
    ConnectAndAskForLevels(w, log);
    // A unit status, well formed, while a level request waits for its answer.
    const BSTM stray = devsim::DeviceSim::BuildReply(1, mcs::ReadUnitStatus, BSTM(10, 0));
    ASSERT_TRUE(device.SendTcp(stray));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("DROP "); }));
    EXPECT_TRUE(log.Has("DROP 10 02 01 00 0B 2C "));
    EXPECT_EQ(w.links.FramesDropped(), 1u);
    EXPECT_TRUE(w.netLink()->IsBusy());           // the level request still waits
    EXPECT_EQ(TcpBytes(), kLevelRequest.size());  // and was not sent again
}

TEST_F(NetSide, AShortReadWritesTheLastFrameAgainOverTcpOnly) {
    device.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    TfmMain w;
    TrafficLog log;
    ConnectAndAskForLevels(w, log);
    ASSERT_TRUE(PumpUntil([&] { return Contains(device.UdpReceived(), kLevelRequest); }));
    const auto udpBefore = device.UdpReceived().size();

    ASSERT_TRUE(device.SendTcp({0x10, 0x02, 0x01, 0x00}));  // 4 bytes
    ASSERT_TRUE(PumpUntil([&] { return TcpBytes() == 2 * kLevelRequest.size(); }));
    Pump(50ms);
    EXPECT_EQ(Concat(device.TcpReceived()), Concat({kLevelRequest, kLevelRequest}));
    EXPECT_EQ(device.UdpReceived().size(), udpBefore);  // no UDP copy of the resend
    EXPECT_TRUE(w.netLink()->IsBusy());                 // the 4 bytes never reached the link
    EXPECT_TRUE(log.Has("NET R 10 02 01 00 "));
    EXPECT_TRUE(log.Has("NET RW 10 02 00 01 01 40 10 03 "));
}

TEST_F(NetSide, TheRestOfABurstCutByTheReadBoundIsNoRequestToSendAgain) {
    // A wake-up reads at most 4096 bytes: a burst of 4096 + K leaves K bytes
    // for the next read, which are the rest of the burst, not the device
    // asking for the last frame again.
    device.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    TfmMain w;
    TrafficLog log;
    ConnectAndAskForLevels(w, log);
    auto reads = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [](const std::string& l) { return l.rfind("NET R ", 0) == 0; });
    };
    for (std::size_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        const auto before = reads();
        ASSERT_TRUE(device.SendTcp(BSTM(ostrel::LNetStream::kReadMax + k, 0x55)));
        ASSERT_TRUE(PumpUntil([&] { return reads() >= before + 2; }));
        Pump(50ms);
        EXPECT_EQ(TcpBytes(), kLevelRequest.size());  // nothing written again
        EXPECT_FALSE(log.Has("NET RW "));
    }
}

TEST_F(NetSide, UdpFramesOnlyFromTheDeviceFramePortAndWhole) {
    device.WithDevice([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    TfmMain w;
    TrafficLog log;
    ConnectAndAskForLevels(w, log);
    ASSERT_TRUE(w.netLink()->IsBusy());
    const std::uint16_t mainPort = w.IdUDPServer->localPort();
    const BSTM reply = devsim::DeviceSim::BuildReply(1, 0x13, BSTM{'O', 's'});

    BSTM oversized(263, 0);  // its LEN 255 says 263 bytes, longer than any frame
    oversized[0] = 0x10;
    oversized[1] = 0x02;
    oversized[4] = 0xFF;
    BSTM cut(reply.begin(), reply.end() - 1);
    BSTM padded = reply;
    padded.push_back(0);
    for (const BSTM& garbage : {cut, padded, oversized, BSTM{'h', 'e', 'l', 'l', 'o'}, BSTM{}}) {
        ASSERT_TRUE(device.SendDatagram(mainPort, garbage));
    }
    // A whole frame from a port that is not the device's frame port.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(reinterpret_cast<const char*>(reply.data()),
                           static_cast<qint64>(reply.size()), QHostAddress::LocalHost, mainPort);
    Pump(300ms);
    EXPECT_TRUE(w.netLink()->IsBusy());  // nothing reached the link
    EXPECT_FALSE(log.Has("UDP R"));
    EXPECT_EQ(w.rzcIpAddress->count(), 1);
    EXPECT_EQ(w.ipAddress, (Ipv4{127, 0, 0, 1}));

    // A whole frame from the device's frame port is shown, and goes no
    // further: datagrams are easy to forge, and the replies come over TCP.
    ASSERT_TRUE(device.SendDatagram(mainPort, reply));
    ASSERT_TRUE(PumpUntil([&] { return log.Has("UDP R 10 02 01 00 "); }));
    Pump(100ms);
    EXPECT_TRUE(w.netLink()->IsBusy());  // nothing reached the link
}

TEST_F(NetSide, AnAnswerOutsideADiscoveryIsRefused) {
    TfmMain w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
    // The start's scan and its wait for late answers end.
    ASSERT_TRUE(PumpUntil([&] { return !w.tmHostCheck->isActive() && !w.DiscoveryOpen(); }, 8s));
    // 127.0.1.0 would sort before 127.0.0.1 (the last octet decides first).
    QUdpSocket spoof;
    ASSERT_TRUE(spoof.bind(QHostAddress("127.0.1.0"), device.UdpPort()));
    spoof.writeDatagram("x", 1, QHostAddress::LocalHost, w.IdUDPServer->localPort());
    ASSERT_TRUE(PumpUntil([&] { return w.udpRefused == 1; }));
    EXPECT_EQ(w.rzcIpAddress->count(), 1);
    EXPECT_EQ(w.ipAddress, (Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_EQ(w.udpBindingIp, (Ipv4{127, 0, 0, 1}));

    // A scan opens the door again, for the probes and a short wait.
    w.sbIpScanClick();
    spoof.writeDatagram("x", 1, QHostAddress::LocalHost, w.IdUDPServer->localPort());
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->findText("127.0.1.0") >= 0; }));
}

TEST_F(NetSide, WhileConnectedTheCopiesStayWithTheDeviceOfTheTcpLink) {
    TfmMain w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
    Connect(w);
    QUdpSocket spoof;
    ASSERT_TRUE(spoof.bind(QHostAddress("127.0.1.0"), device.UdpPort()));
    // A scan while connected: the spoofed answer sorts first and joins the
    // list, but the device in use stays selected and keeps the copies.
    w.sbIpScanClick();
    spoof.writeDatagram("x", 1, QHostAddress::LocalHost, w.IdUDPServer->localPort());
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->findText("127.0.1.0") >= 0; }));
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->findText("127.0.0.1") >= 0; }));
    EXPECT_EQ(w.rzcIpAddress->currentText(), "127.0.0.1");
    EXPECT_EQ(w.udpBindingIp, (Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    // The user picks the stranger: that is the next connect's address, the
    // copies of this link still go to its device.
    w.rzcIpAddress->setCurrentIndex(w.rzcIpAddress->findText("127.0.1.0"));
    emit w.rzcIpAddress->activated(w.rzcIpAddress->currentIndex());
    EXPECT_EQ(w.clientAddress, "127.0.1.0");
    w.SendCmd(CM_MCS_CMD(1, mcs::ReadLevels), true);
    ASSERT_TRUE(PumpUntil([&] { return Contains(device.UdpReceived(), kLevelRequest); }));
    Pump(100ms);
    EXPECT_FALSE(spoof.hasPendingDatagrams());
}

TEST_F(NetSide, RefusedDatagramsAreReadABatchAtATime) {
    device.SetAnswerDiscovery(false);
    TfmMain w;
    Pump(50ms);
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    const BSTM frame = devsim::DeviceSim::BuildReply(1, 0x40, BSTM(42, 0));
    constexpr int kSent = 150;
    for (int i = 0; i < kSent; ++i)
        stranger.writeDatagram(reinterpret_cast<const char*>(frame.data()),
                               static_cast<qint64>(frame.size()), QHostAddress::LocalHost,
                               w.IdUDPServer->localPort());
    // One read event takes a batch and leaves the rest for later events, so
    // a flood never holds the window.
    ASSERT_TRUE(w.IdUDPServer->hasPendingDatagrams());
    w.IdUDPServerUDPRead();
    EXPECT_EQ(w.udpRefused, 64u);
    ASSERT_TRUE(PumpUntil([&] { return w.udpRefused == kSent; }));
    EXPECT_EQ(w.rzcIpAddress->count(), 0);
}

TEST_F(NetSide, AnswersKeepTheListInOrderAndEntryZeroIsTheDevice) {
    device.SetAnswerDiscovery(false);
    TfmMain w;
    Pump(50ms);
    w.DiscoveryAnswer({192, 168, 1, 50});
    EXPECT_EQ(w.rzcIpAddress->count(), 1);
    EXPECT_EQ(w.rzcIpAddress->currentIndex(), 0);
    EXPECT_EQ(w.clientAddress, "192.168.1.50");
    EXPECT_EQ(w.clientPort, device.TcpPort());
    EXPECT_EQ(w.udpBindingIp, (Ipv4{192, 168, 1, 50}));
    EXPECT_EQ(w.udpBindingPort, device.UdpPort());

    w.DiscoveryAnswer({192, 168, 1, 20});
    auto items = [&] {
        QStringList l;
        for (int i = 0; i < w.rzcIpAddress->count(); ++i) l << w.rzcIpAddress->itemText(i);
        return l;
    };
    EXPECT_EQ(items(), (QStringList{"192.168.1.20", "192.168.1.50"}));
    EXPECT_EQ(w.rzcIpAddress->currentIndex(), 0);
    EXPECT_EQ(w.ipAddress, (Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(w.clientAddress, "192.168.1.20");
    EXPECT_EQ(w.networkSetup->edIp[3]->text(), "20");

    w.DiscoveryAnswer({10, 0, 0, 9});
    w.DiscoveryAnswer({192, 168, 1, 5});
    EXPECT_EQ(items(), (QStringList{"192.168.1.5", "10.0.0.9", "192.168.1.20", "192.168.1.50"}));
    EXPECT_EQ(w.ipAddress, (Ipv4{192, 168, 1, 5}));
    // The user picks another device, then the same device answers again.
    w.rzcIpAddress->setCurrentIndex(2);
    emit w.rzcIpAddress->activated(2);
    EXPECT_EQ(w.ipAddress, (Ipv4{192, 168, 1, 20}));
    EXPECT_EQ(w.clientAddress, "192.168.1.20");
    EXPECT_EQ(w.udpBindingIp, (Ipv4{192, 168, 1, 20}));  // the copies follow the device
    EXPECT_EQ(w.networkSetup->edIp[0]->text(), "192");
    w.DiscoveryAnswer({192, 168, 1, 50});
    EXPECT_EQ(w.rzcIpAddress->count(), 4);
    EXPECT_EQ(w.rzcIpAddress->currentIndex(), 2);
    EXPECT_EQ(w.ipAddress, (Ipv4{192, 168, 1, 20}));
}

TEST_F(NetSide, AScanProbesEveryEntryInTurnAndLogsEvenWhenHidden) {
    TfmMain::DefaultNetSettings().hostAddresses = [] {
        return std::vector<Ipv4>{{127, 0, 0, 1}, {127, 0, 0, 1}};
    };
    TfmMain w;
    ASSERT_TRUE(PumpUntil([&] { return w.rzcIpAddress->currentIndex() == 0; }));
    TrafficLog log;
    log.showing = false;
    w.trafficLog = &log;
    w.tmHostCheck->stop();
    Pump(50ms);
    const int answeredBefore = device.ProbesAnswered();

    w.sbIpScanClick();
    EXPECT_EQ(w.rzcIpAddress->count(), 0);
    EXPECT_TRUE(w.tmHostCheck->isActive());
    EXPECT_EQ(w.broadcastTable.hostCount, 3);
    w.tmHostCheckTimer();
    w.tmHostCheckTimer();
    EXPECT_TRUE(w.tmHostCheck->isActive());
    w.tmHostCheckTimer();  // past the last entry
    EXPECT_FALSE(w.tmHostCheck->isActive());
    ASSERT_GE(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], "127.0.0.1");
    EXPECT_EQ(log.lines[1], "127.0.0.1");
    EXPECT_EQ(log.lines[2], "Scan Host 0/3: 127.0.0.1, ListIndex = -1");
    EXPECT_TRUE(log.Has("Scan Host 1/3: 127.0.0.1, ListIndex = "));
    EXPECT_TRUE(log.Has("Scan Host 2/3: 127.0.0.1, ListIndex = "));
    // Three probes and three requests, each answered; the list refills.
    EXPECT_TRUE(PumpUntil([&] { return device.ProbesAnswered() == answeredBefore + 6; }));
    EXPECT_TRUE(PumpUntil([&] { return w.rzcIpAddress->count() == 1; }));
}

}  // namespace

}  // namespace f_main_net_test
