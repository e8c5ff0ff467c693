// The main window's network side: the TCP client and the UDP endpoint, the
// network writer of the link's worker, the TCP and datagram handlers, device
// discovery with its host-check timer, and the address drop-down.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "FMain.h"
#include "FNetworkSetup.h"
#include "LNet.h"
#include "LTrafficLog.h"

namespace {

QHostAddress ToHost(const netd::Ipv4& a) {
    return QHostAddress(static_cast<quint32>(a[0]) << 24 | static_cast<quint32>(a[1]) << 16 |
                        static_cast<quint32>(a[2]) << 8 | a[3]);
}

std::optional<netd::Ipv4> FromHost(const QHostAddress& host) {
    bool ok = false;
    const quint32 v = host.toIPv4Address(&ok);
    if (!ok) return std::nullopt;
    return netd::Ipv4{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                      static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// The PC's own IPv4 addresses, as the host-name lookup gives them: every
// address of the interfaces that are up, loopback left out.
std::vector<netd::Ipv4> InterfaceAddresses() {
    std::vector<netd::Ipv4> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        const auto flags = nic.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            if (auto a = FromHost(entry.ip())) out.push_back(*a);
        }
    }
    return out;
}

QByteArray Bytes(const std::uint8_t* bytes, std::size_t count) {
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count));
}

// The named control of the window, or a new one of that name.
template <class T>
T* AddressControl(TfmMain& main, const char* name) {
    if (auto* found = main.findChild<T*>(name)) return found;
    auto* made = new T(&main);
    made->setObjectName(name);
    return made;
}

// The setup window's view of the main window.
class MainNetworkSetupHost : public LNetworkSetupHost {
  public:
    explicit MainNetworkSetupHost(TfmMain& main) : main_(main) {}
    std::uint8_t GetDeviceId() const override { return main_.GetDeviceId(); }
    void SetDeviceId(int id) override { main_.SetDeviceId(id); }
    bool IsConnected() const override { return main_.IsConnected(); }
    netd::Ipv4 GetIpAddress() const override { return main_.GetIpAddress(); }
    void SetIpAddress(const netd::Ipv4& address) override {
        main_.SetIpAddress(address);
        // Frame copies go to the device the TCP link addresses.
        main_.udpBindingIp = address;
    }
    void SetClientAddress(const std::string& text) override {
        main_.clientAddress = QString::fromStdString(text);
    }
    void ShowIpText(const std::string& text) override {
        if (main_.lbShowIp) main_.lbShowIp->setText(QString::fromStdString(text));
    }
    std::string LangString(std::string_view key) const override {
        return main_.GetLangString(key).toStdString();
    }
    void ShowInformation(std::string_view key) override { main_.ShowInfo(key); }

  private:
    TfmMain& main_;
};

}  // namespace

namespace ostrel {
// The network part of the main window's creation.
void MainStartNetwork(TfmMain& main) {
    main.CreateNetwork();
}
}  // namespace ostrel

TfmMain::NetSettings& TfmMain::DefaultNetSettings() {
    static NetSettings settings;
    return settings;
}

void TfmMain::CreateNetwork() {
    if (ClientSocket != nullptr) return;  // once per window
    netSettings = DefaultNetSettings();

    // The processor is on the local network: its link goes straight to it,
    // never through a proxy the system or the environment names (an HTTP
    // proxy would be asked to tunnel to an address it cannot reach, and the
    // link would never come up). No proxy is looked up at start either.
    ClientSocket = new QTcpSocket(this);
    ClientSocket->setObjectName("ClientSocket");
    ClientSocket->setProxy(QNetworkProxy::NoProxy);
    // The socket keeps no more than a read takes: the rest waits in the
    // system's buffer, and a flood costs no memory here.
    ClientSocket->setReadBufferSize(ostrel::LNetStream::kReadMax);
    connect(ClientSocket, &QTcpSocket::readyRead, this, [this] { ClientSocketRead(); });
    connect(ClientSocket, &QAbstractSocket::stateChanged, this,
            [this](QAbstractSocket::SocketState state) {
                if (!showScanText) return;
                if (state == QAbstractSocket::ConnectingState) {
                    showScanText("Network Connecting");
                } else if (state == QAbstractSocket::ConnectedState) {
                    showScanText("Connecting IP:" + ClientSocket->peerAddress().toString());
                }
            });
    // Socket errors raise nothing and show nothing: a lost connection shows
    // as missing replies, and the link reports those.

    IdUDPServer = new QUdpSocket(this);
    IdUDPServer->setObjectName("IdUDPServer");
    IdUDPServer->setProxy(QNetworkProxy::NoProxy);
    IdUDPServer->bind(QHostAddress::AnyIPv4, 0);
    connect(IdUDPServer, &QUdpSocket::readyRead, this, [this] { IdUDPServerUDPRead(); });

    // The address controls: the window's layout may have placed them already.
    lbIp = AddressControl<QLabel>(*this, "lbIp");
    lbIp->setText("IP : ");
    lbIp->hide();
    rzcIpAddress = AddressControl<QComboBox>(*this, "rzcIpAddress");
    rzcIpAddress->clear();
    rzcIpAddress->hide();
    connect(rzcIpAddress, &QComboBox::activated, this, [this](int i) { rzcIpAddressChange(i); });
    sbIpScan = AddressControl<QToolButton>(*this, "sbIpScan");
    sbIpScan->setEnabled(false);
    lbShowIp = AddressControl<QLabel>(*this, "lbShowIp");

    tmHostCheck = new QTimer(this);
    tmHostCheck->setObjectName("tmHostCheck");
    tmHostCheck->setInterval(500);
    connect(tmHostCheck, &QTimer::timeout, this, [this] { tmHostCheckTimer(); });
    // The wait for discovery answers ends on this thread's turn, after the
    // answers already in the socket are taken (one batch, as a flood gets;
    // the socket's own signal may come after this timer's): a window thread
    // that was busy when the wait ran out has not made the device late.
    tmDiscoveryClose = new QTimer(this);
    tmDiscoveryClose->setObjectName("tmDiscoveryClose");
    tmDiscoveryClose->setSingleShot(true);
    tmDiscoveryClose->setInterval(kDiscoveryAnswerWaitMs);
    connect(tmDiscoveryClose, &QTimer::timeout, this, [this] {
        if (IdUDPServer && IdUDPServer->hasPendingDatagrams()) IdUDPServerUDPRead();
        discoveryOpen = false;
    });

    networkSetupHost = std::make_unique<MainNetworkSetupHost>(*this);
    networkSetup = new TfmNetworkSetup(*networkSetupHost, this);
    fmNetworkSetup = networkSetup;
    connect(networkSetup, &QObject::destroyed, [d = networkSetup] {
        if (fmNetworkSetup == d) fmNetworkSetup = nullptr;
    });

    clientAddress = QString::fromStdString(netd::IpText(netSettings.deviceAddress));
    clientPort = netSettings.deviceTcpPort;
    udpBindingIp = netSettings.deviceAddress;
    udpBindingPort = netSettings.deviceUdpPort;
    ipAddress = netSettings.deviceAddress;

    ShowLocalHostAddress();
    ListBroadcastAddresses();
    SendDiscovery();
    tmHostCheck->start();
}

void TfmMain::WriteNet(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    // The worker holds its link lock here: queue the socket work on the GUI
    // thread and return at once. Queued calls to one object run in order.
    QMetaObject::invokeMethod(
        &netWrites, [this, frame = BSTM(bytes, bytes + count)] { WriteNetNow(frame); },
        Qt::QueuedConnection);
}

void TfmMain::WriteNetNow(const BSTM& frame) {
    netStream.Written(frame.data(), frame.size());
    const QByteArray bytes = Bytes(frame.data(), frame.size());
    if (rzcIpAddress->currentIndex() >= 0) {
        // Once the TCP link is up, the copies go to the device it reaches and
        // nowhere else, whatever the address list says meanwhile.
        QHostAddress to = ToHost(udpBindingIp);
        if (ClientSocket->state() == QAbstractSocket::ConnectedState &&
            FromHost(ClientSocket->peerAddress()))
            to = ClientSocket->peerAddress();
        IdUDPServer->writeDatagram(bytes, to, udpBindingPort);
    }
    // Written while the connection is still being made, the bytes wait in the
    // socket's buffer; without a connection there is nothing to write to.
    if (ClientSocket->state() != QAbstractSocket::UnconnectedState) ClientSocket->write(bytes);
    if (trafficLog && trafficLog->IsShowing() && netLink()) {
        trafficLog->AddLine(TrafficLine("NET W ", frame.data(), frame.size()));
    }
}

void TfmMain::ActivateClientSocket() {
    // The scan opens the connection and the connect routine asks again 100 ms
    // later: a connection that is open or being made is kept, not restarted.
    switch (ClientSocket->state()) {
        case QAbstractSocket::HostLookupState:
        case QAbstractSocket::ConnectingState:
        case QAbstractSocket::ConnectedState:
            return;
        default:
            break;
    }
    ClientSocket->abort();
    ClientSocket->connectToHost(clientAddress, clientPort);
}

void TfmMain::DeactivateClientSocket() {
    // The link's last frames (the end command) are handed to the socket by
    // queued calls: write them before the connection goes.
    FlushNetWrites();
    if (ClientSocket->state() != QAbstractSocket::UnconnectedState) ClientSocket->abort();
}

void TfmMain::FlushNetWrites() {
    QCoreApplication::sendPostedEvents(&netWrites, QEvent::MetaCall);
    if (ClientSocket->state() == QAbstractSocket::ConnectedState) {
        ClientSocket->flush();
        // Loopback and a local network take the few bytes at once; never
        // wait long for a peer that has stopped reading.
        if (ClientSocket->bytesToWrite() > 0) ClientSocket->waitForBytesWritten(200);
    }
}

void TfmMain::ClientSocketRead() {
    // What has arrived, up to the stream's bound: the socket signals again
    // for the rest, after the event loop has run its timers.
    const QByteArray data = ClientSocket->read(ostrel::LNetStream::kReadMax);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const auto n = static_cast<std::size_t>(data.size());
    const bool logging = trafficLog && trafficLog->IsShowing() && netLink();
    if (logging) {
        trafficLog->AddLine(TrafficLine("NET R ", bytes, netd::LoggedByteCount(bytes, n)));
    }
    // No link, or a short read: the device asks for the last frame again.
    const BSTM again = netStream.Read(netLink(), bytes, n);
    if (again.empty()) return;
    ClientSocket->write(Bytes(again.data(), again.size()));
    if (logging) trafficLog->AddLine(TrafficLine("NET RW ", again.data(), again.size()));
}

void TfmMain::IdUDPServerUDPRead() {
    // A flood must neither hold the GUI thread nor cost more than reading the
    // datagram's head: a batch at a time (the socket signals again for the
    // rest), each read into a fixed buffer (a longer datagram is cut, and no
    // frame is that long), the sender checked before anything else.
    constexpr int kBatch = 64;
    std::uint8_t buffer[netd::kMaxDatagramFrame + 1];
    for (int k = 0; k < kBatch && IdUDPServer->hasPendingDatagrams(); ++k) {
        QHostAddress sender;
        quint16 port = 0;
        const qint64 got = IdUDPServer->readDatagram(reinterpret_cast<char*>(buffer), sizeof buffer,
                                                     &sender, &port);
        if (got < 0) continue;
        if (port == netSettings.deviceUdpPort && DiscoveryOpen()) {
            if (const auto source = FromHost(sender))
                DiscoveryAnswer(*source);  // whatever it holds
            continue;
        }
        // Frames over UDP are easy to forge and the device's replies come over
        // TCP: a datagram frame is shown in the traffic window (only from the
        // device's frame port and address, only whole) and goes no further; it
        // never reaches the link, a sequence or the model.
        const auto n = static_cast<std::size_t>(got);
        if (port != netSettings.frameSourcePort || !trafficLog || !trafficLog->IsShowing() ||
            FromHost(sender) != udpBindingIp || !netd::IsFrameDatagram(buffer, n)) {
            ++udpRefused;
            continue;
        }
        trafficLog->AddLine(TrafficLine("UDP R ", buffer, n));
    }
}

void TfmMain::DiscoveryAnswer(const netd::Ipv4& source) {
    std::vector<netd::Ipv4> listed;
    for (int i = 0; i < rzcIpAddress->count(); ++i) {
        if (auto a = netd::ParseIp(rzcIpAddress->itemText(i).toStdString())) listed.push_back(*a);
    }
    const bool first = rzcIpAddress->currentIndex() < 0;  // empty at start and after a scan
    if (netLink()) {
        // Connected (or connecting): the answer joins the list, but the
        // device in use, its TCP address and its frame copies stay.
        if (!netd::AnswerInsertIndex(listed, source)) return;  // listed already
        rzcIpAddress->insertItem(static_cast<int>(*netd::AnswerInsertIndex(listed, source)),
                                 QString::fromStdString(netd::IpText(source)));
        const int inUse =
            rzcIpAddress->findText(QString::fromStdString(netd::IpText(udpBindingIp)));
        if (inUse >= 0) rzcIpAddress->setCurrentIndex(inUse);
        return;
    }
    if (first) {
        rzcIpAddress->clear();
        rzcIpAddress->addItem(QString::fromStdString(netd::IpText(source)));
    } else if (auto at = netd::AnswerInsertIndex(listed, source)) {
        rzcIpAddress->insertItem(static_cast<int>(*at),
                                 QString::fromStdString(netd::IpText(source)));
    } else {
        return;  // listed already
    }
    rzcIpAddress->setCurrentIndex(0);
    // Entry 0 is the device now: the TCP link and the frame copies both go to it.
    ipAddress = netd::ParseIp(rzcIpAddress->itemText(0).toStdString()).value_or(source);
    udpBindingIp = ipAddress;
    udpBindingPort = netSettings.deviceUdpPort;
    clientAddress = QString::fromStdString(GetIpText());
    clientPort = netSettings.deviceTcpPort;
    if (networkSetup) networkSetup->ShowIpAddress();
    if (first) {
        lbIp->show();
        rzcIpAddress->show();
        sbIpScan->setEnabled(true);
    }
}

void TfmMain::SendDiscovery() {
    // Open until the closing timer has run (tmDiscoveryClose above).
    discoveryOpen = true;
    tmDiscoveryClose->start();
    const BSTM request = netd::DiscoveryRequest();
    // Without a multicast route this fails; the probe below still goes out.
    IdUDPServer->writeDatagram(Bytes(request.data(), request.size()),
                               ToHost(netSettings.discoveryGroup), netSettings.discoveryGroupPort);
    if (trafficLog) {
        trafficLog->AddLine(netd::ScanHostLine(broadcastTable.hostIndex, broadcastTable.hostCount,
                                               broadcastTable.Current(),
                                               rzcIpAddress->currentIndex()));
    }
    if (auto target = netd::ParseIp(broadcastTable.Current())) {
        const BSTM probe = netd::DiscoveryProbe();
        IdUDPServer->writeDatagram(Bytes(probe.data(), probe.size()), ToHost(*target),
                                   netSettings.deviceUdpPort);
    }
    udpBindingPort = netSettings.deviceUdpPort;
    clientPort = netSettings.deviceTcpPort;
}

void TfmMain::tmHostCheckTimer() {
    if (broadcastTable.Step()) {
        SendDiscovery();
    } else {
        tmHostCheck->stop();
    }
}

void TfmMain::sbIpScanClick() {
    rzcIpAddress->clear();
    ListBroadcastAddresses();
    SendDiscovery();
    tmHostCheck->start();
}

void TfmMain::rzcIpAddressChange(int index) {
    if (index < 0 || index >= rzcIpAddress->count()) return;
    const auto picked = netd::ParseIp(rzcIpAddress->itemText(index).toStdString());
    if (!picked) return;
    ipAddress = *picked;
    if (networkSetup) {
        networkSetup->ShowIpAddress();
    } else {
        clientAddress = QString::fromStdString(GetIpText());
    }
    SetIpAddress(*picked);
    // Frame copies go to the device the TCP link addresses; while a link is
    // open that is still the device it was opened to.
    if (!netLink()) udpBindingIp = *picked;
}

void TfmMain::ShowLocalHostAddress() {
    const auto addresses =
        netSettings.hostAddresses ? netSettings.hostAddresses() : InterfaceAddresses();
    const auto target = [this](const netd::Ipv4& a) {
        return netSettings.probeTarget ? netSettings.probeTarget(a) : netd::BroadcastOf(a);
    };
    const std::string& entry = broadcastTable.SetLocal(addresses, target);
    if (trafficLog && !entry.empty()) trafficLog->AddLine(entry);
}

void TfmMain::ListBroadcastAddresses() {
    const auto addresses =
        netSettings.hostAddresses ? netSettings.hostAddresses() : InterfaceAddresses();
    const auto target = [this](const netd::Ipv4& a) {
        return netSettings.probeTarget ? netSettings.probeTarget(a) : netd::BroadcastOf(a);
    };
    for (const std::string& entry : broadcastTable.List(addresses, target)) {
        if (trafficLog) trafficLog->AddLine(entry);
    }
}

void TfmMain::NetworkSetupClick() {
    networkSetup->Prepare(IsOnline());
    // Opened by Set of the connect window, which stays on top, the setup
    // window must come up over it and take the keyboard: typed digits must
    // never land in a box the user cannot see.
    QWidget* over = QApplication::activeModalWidget();
    if (over == networkSetup) over = nullptr;
    networkSetup->setWindowFlag(
        Qt::WindowStaysOnTopHint,
        over != nullptr && (over->windowFlags() & Qt::WindowStaysOnTopHint));
    networkSetup->winId();
    if (over != nullptr) {
        over->winId();
        networkSetup->windowHandle()->setTransientParent(over->windowHandle());
    } else if (windowHandle() != nullptr) {
        networkSetup->windowHandle()->setTransientParent(windowHandle());
    }
    QTimer::singleShot(0, networkSetup, [setup = networkSetup] {
        setup->raise();
        setup->activateWindow();
        LNumberBox* first = setup->edIp[0]->isEnabled() ? setup->edIp[0] : setup->edId;
        if (first->isEnabled()) first->setFocus(Qt::ActiveWindowFocusReason);
    });
    networkSetup->exec();
}
