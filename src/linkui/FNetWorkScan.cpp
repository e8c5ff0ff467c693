#include "FNetWorkScan.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <chrono>
#include <utility>

#include "SerialPortList.h"

TfmNetwork* fmNetwork = nullptr;

namespace {

constexpr int kClientWidth = 359;
constexpr int kClientHeight = 150;

// Stable insertion by port number, as each port is appended: going down from
// the end, it passes every entry with a higher number. ttyS10 after ttyS4.
void InsertSorted(std::vector<std::string>& list, std::string name) {
    const int number = platform::SerialPortIndex(name);
    list.push_back(std::move(name));
    for (std::size_t i = list.size() - 1; i > 0; --i) {
        if (number >= platform::SerialPortIndex(list[i - 1])) break;
        std::swap(list[i], list[i - 1]);
    }
}

}  // namespace

QString TfmNetwork::EnglishText(std::string_view key) {
    static const std::pair<std::string_view, const char*> table[] = {
        {"SID_CONNECT", "Connect"},
        {"SID_START_SCAN", "Scanning"},
        {"SID_DEMO", "Demo"},
        {"SID_SET", "Set"},
        {"SID_SCAN_USB", "Scan USB"},
        {"SID_SCAN_NET", "Scan Ethernet"},
        {"SID_SCAN", "Scanning"},
        {"SID_NO_DEVICE", "No Device found."},
        {"SID_LINK_BROKEN", "Link Broken"},
    };
    for (const auto& [k, text] : table)
        if (k == key) return QString::fromUtf8(text);
    return QString();
}

TfmNetwork::TfmNetwork(LNetworkScanHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      host_(host) {
    setObjectName("fmNetwork");
    setFixedSize(kClientWidth, kClientHeight);

    lblScan = new QLabel(QStringLiteral("No Device found."), this);
    lblScan->setObjectName("lblScan");
    lblScan->setGeometry(16, 16, 260, 24);
    lblDeviceID = new QLabel(this);
    lblDeviceID->setObjectName("lblDeviceID");
    lblDeviceID->setGeometry(284, 16, 60, 24);
    lblDeviceID->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* l : {lblScan, lblDeviceID}) l->setStyleSheet("color: white;");

    pbScan = new QProgressBar(this);
    pbScan->setObjectName("pbScan");
    pbScan->setGeometry(16, 52, 327, 18);
    pbScan->setTextVisible(false);
    pbScan->setRange(0, 1);
    pbScan->setValue(0);

    cbCOM = new QComboBox(this);
    cbCOM->setObjectName("cbCOM");
    cbCOM->setVisible(false);

    const auto button = [this](const char* name, int left, void (TfmNetwork::*click)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(left, 100, 99, 32);
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    btnOK = button("btnOK", 16, &TfmNetwork::btnOKClick);
    btnExit = button("btnExit", 130, &TfmNetwork::btnExitClick);
    btnId = button("btnId", 244, &TfmNetwork::btnIdClick);

    struct Timer {
        QTimer& timer;
        int ms;
        void (TfmNetwork::*tick)();
    };
    for (const Timer& t : {Timer{tmConnect, kStepMs, &TfmNetwork::tmConnectTimer},
                           Timer{tmRunUsbConnect, kStepMs, &TfmNetwork::tmRunUsbConnectTimer},
                           Timer{tmRunNetConnect, kStepMs, &TfmNetwork::tmRunNetConnectTimer},
                           Timer{tmRunComConnect, kStepMs, &TfmNetwork::tmRunComConnectTimer},
                           Timer{tmLinkBroken, kStepMs, &TfmNetwork::tmLinkBrokenTimer}}) {
        t.timer.setInterval(t.ms);
        t.timer.setSingleShot(true);
        connect(&t.timer, &QTimer::timeout, this, t.tick);
    }
    tmBudgetLook.setInterval(
        static_cast<int>(std::chrono::milliseconds(ostrel::LSilenceBudget::kLook).count()));
    connect(&tmBudgetLook, &QTimer::timeout, this, &TfmNetwork::tmBudgetLookTimer);
}

int TfmNetwork::Candidates() const {
    return cbCOM->count() + extraCandidates;
}

void TfmNetwork::showEvent(QShowEvent* event) {
    FormShow();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
}

void TfmNetwork::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(58, 66, 82));
    g.setColorAt(1, QColor(18, 22, 30));
    p.fillRect(rect(), g);
}

void TfmNetwork::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as the window manager's close does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfmNetwork::closeEvent(QCloseEvent* event) {
    // Demo's way out, and the window manager's close, which it offers
    // whatever the window asks for: the window leaves offline. Once the
    // device has answered, the window closes by itself and the connection
    // goes on behind it.
    if (scanMode == 0 && isVisible()) LeaveOffline();
    QDialog::closeEvent(event);
}

void TfmNetwork::FormShow() {
    setWindowTitle(host_.LangString("SID_CONNECT"));
    btnOK->setText(host_.LangString("SID_START_SCAN"));
    btnExit->setText(host_.LangString("SID_DEMO"));
    btnId->setText(host_.LangString("SID_SET"));
}

void TfmNetwork::ShowModal() {
    if (isVisible()) return;  // already open (and perhaps modal): it shows the new state
    // Closed, but its modal run has not returned yet: the read's progress
    // window, opened over it, runs its own loop inside it. Qt refuses a
    // second run then, and a link lost in that moment would leave the user
    // without the connect window and its "Link Broken".
    if (inModalRun) {
        reopenAfterRun = true;
        return;
    }
    inModalRun = true;
    do {
        reopenAfterRun = false;
        exec();
    } while (reopenAfterRun);
    inModalRun = false;
}

void TfmNetwork::ContinueScan(std::uint8_t mode) {
    scanMode = mode;
    tmConnect.start();
}

void TfmNetwork::LinkBroken() {
    scanMode = 0;
    tmLinkBroken.start();
    host_.CloseProgress();
}

void TfmNetwork::SetButtonsEnabled(bool enabled) {
    for (QPushButton* b : {btnOK, btnId, btnExit}) b->setEnabled(enabled);
}

void TfmNetwork::StopScanTimers() {
    for (QTimer* t :
         {&tmConnect, &tmBudgetLook, &tmRunUsbConnect, &tmRunNetConnect, &tmRunComConnect})
        t->stop();
}

void TfmNetwork::StartBudget(int ms) {
    budget_.Start(std::chrono::milliseconds(ms), host_.AnswersHeard(),
                  ostrel::LSilenceBudget::Clock::now());
    tmBudgetLook.start();
}

bool TfmNetwork::BudgetSpent() {
    const auto now = ostrel::LSilenceBudget::Clock::now();
    budget_.Look(host_.AnswersHeard(), now);
    return budget_.Spent(now);
}

QString TfmNetwork::PortText(const QString& port) const {
    return host_.LangString("SID_SCAN") + port + QStringLiteral(" ......");
}

void TfmNetwork::ShowCounter() {
    const int n = Candidates();
    lblDeviceID->setText(QString::number(scanIndex) + '/' + QString::number(n));
    pbScan->setRange(0, std::max(n, 1));
    pbScan->setValue(scanIndex);
}

void TfmNetwork::ShowNoDevice() {
    // With no candidate at all the bar still fills (a 0..0 range would animate).
    pbScan->setRange(0, std::max(Candidates(), 1));
    pbScan->setValue(pbScan->maximum());
    lblScan->setText(host_.LangString("SID_NO_DEVICE"));
    lblDeviceID->clear();
}

void TfmNetwork::btnOKClick() {
    host_.SendDiscovery();
    Rescan();
}

void TfmNetwork::Rescan() {
    extraCandidates = 0;
    SetButtonsEnabled(false);
    StartScan();
}

void TfmNetwork::StartScan() {
    // A step or run still pending from the previous scan must not act on this one.
    StopScanTimers();
    scanMode = 0;
    std::vector<std::string> ports;
    for (std::string& name : host_.SerialPorts()) InsertSorted(ports, std::move(name));
    cbCOM->clear();
    for (const std::string& name : ports) cbCOM->addItem(QString::fromStdString(name));
    if (cbCOM->count() > 0) cbCOM->setCurrentIndex(0);

    if (host_.HasUsbDevice() || host_.HasNetAddress()) {
        const bool usb = host_.HasUsbDevice();
        extraCandidates = 1;
        scanIndex = 1;
        if (!usb) host_.ActivateClientSocket();
        ShowCounter();
        lblScan->setText(host_.LangString(usb ? "SID_SCAN_USB" : "SID_SCAN_NET"));
        StartBudget(usbNetBudgetMs);
        (usb ? tmRunUsbConnect : tmRunNetConnect).start();
    } else if (cbCOM->count() > 0) {
        scanIndex = 1;
        ShowCounter();
        lblScan->setText(PortText(cbCOM->itemText(0)));
        host_.SetComPortName(cbCOM->itemText(0).toStdString());
        StartBudget(serialBudgetMs);
        tmRunComConnect.start();
    } else {
        ShowNoDevice();
        tmConnect.start();
    }
}

void TfmNetwork::tmRunUsbConnectTimer() {
    tmRunUsbConnect.stop();
    host_.ConnectUsb();
}

void TfmNetwork::tmRunNetConnectTimer() {
    tmRunNetConnect.stop();
    host_.ConnectNet();
}

void TfmNetwork::tmRunComConnectTimer() {
    tmRunComConnect.stop();
    host_.ConnectCom();
}

void TfmNetwork::tmBudgetLookTimer() {
    // What of the time so far was the device's silence decides: the attempt
    // ends at the first look that finds the budget spent.
    if (!BudgetSpent()) return;
    tmBudgetLook.stop();
    tmConnect.start();
}

void TfmNetwork::tmConnectTimer() {
    tmConnect.stop();
    if (scanMode == 1) {
        // The attempt's budget is over with it: a late tick after a later
        // link loss would otherwise scan on behind the "Link Broken" notice.
        tmBudgetLook.stop();
        close();
        return;
    }
    host_.Disconnect();
    const int port = scanIndex + 1 - extraCandidates;  // from 1 in the sorted list
    if (scanIndex >= Candidates() || port < 1 || port > cbCOM->count()) {
        tmBudgetLook.stop();
        SetButtonsEnabled(true);
        ShowNoDevice();
        return;
    }
    ++scanIndex;
    ShowCounter();
    const QString name = cbCOM->itemText(port - 1);
    lblScan->setText(PortText(name));
    host_.SetComPortName(name.toStdString());
    StartBudget(serialBudgetMs);
    tmRunComConnect.start();
}

void TfmNetwork::tmLinkBrokenTimer() {
    tmLinkBroken.stop();
    SetButtonsEnabled(true);
    lblScan->setText(host_.LangString("SID_LINK_BROKEN"));
    lblDeviceID->clear();
}

void TfmNetwork::btnExitClick() {
    close();
}

void TfmNetwork::LeaveOffline() {
    // Offline: nothing of the scan may run on behind the closed window (a
    // serial port that failed to open leaves its budget running), nor an
    // attempt still under way when the window is closed during a scan.
    const bool attempting = !btnExit->isEnabled();
    StopScanTimers();
    if (attempting) host_.Disconnect();
    host_.EnableLinkButton();
}

void TfmNetwork::btnIdClick() {
    host_.OpenNetworkSetup();
}
