// The main window as the host of the device sequences: the media of its
// links, its timers, its windows.
#include <QMessageBox>

#include "FMain.h"
#include "LConstants.h"
#include "LTrafficLog.h"

using ostrel::LinkKind;
using ostrel::SeqTimer;

namespace {

// What the window gives its links.
class MainLinkMedia : public ostrel::LLinkMedia {
  public:
    // Keeps only a reference to the main window, and every override forwards to it, so the window
    // must outlive the media.
    explicit MainLinkMedia(TfmMain& main) : main_(main) {}
    LCommPort* SerialPort() override { return main_.commPort; }
    int SerialPortNumber() const override { return TfmMain::ComPortNumber(main_.comPortName); }
    LLinkWriter* UsbWriter() override { return main_.hidWriter; }
    LLinkWriter* NetWriter() override { return main_.netWriter; }
    // Only a Net link activates the client socket; a serial or USB link opening does nothing here.
    void LinkOpened(LinkKind kind, LLink&) override {
        if (kind == LinkKind::Net) main_.ActivateClientSocket();
    }
    void CloseNetConnection() override { main_.DeactivateClientSocket(); }
    // Any kind but Serial, USB too, is named by the IP text.
    std::string LinkName(LinkKind kind) const override {
        return kind == LinkKind::Serial ? main_.comPortName : "IP : " + main_.GetIpText();
    }
    void LogComWrite(const BSTM& bytes) override { main_.LogComWrite(bytes); }
    void LogComRead(const BSTM& bytes) override { main_.LogComRead(bytes); }
    void LogDroppedFrame(const BSTM& bytes) override { main_.LogDroppedFrame(bytes); }
    // Notes are dropped while there is no traffic log.
    void LogLinkNote(const std::string& text) override {
        if (main_.trafficLog != nullptr) main_.trafficLog->LogText(text);
    }

  private:
    TfmMain& main_;
};

}  // namespace

std::unique_ptr<ostrel::LLinkMedia> TfmMain::MakeLinkMedia(TfmMain& main) {
    return std::make_unique<MainLinkMedia>(main);
}

// Connects each of the kSeqTimerCount sequence timers, taking its interval and whether it repeats
// from its spec. Call it once: a second call adds a second connection, so each timeout would reach
// OnTimer twice.
void TfmMain::ConnectSequenceTimers() {
    for (int i = 0; i < ostrel::kSeqTimerCount; ++i) {
        const auto timer = static_cast<SeqTimer>(i);
        QTimer& t = SequenceTimer(timer);
        t.setInterval(ostrel::SeqTimerSpecOf(timer).ms);
        t.setSingleShot(!ostrel::SeqTimerSpecOf(timer).repeat);
        // The timer is captured by value, so each connection reports its own timer to
        // sequences->OnTimer.
        QObject::connect(&t, &QTimer::timeout, this, [this, timer] { sequences->OnTimer(timer); });
    }
}

// QTimer::start restarts a running timer, so its interval counts again from now.
void TfmMain::StartTimer(SeqTimer timer) {
    SequenceTimer(timer).start();
}

void TfmMain::StopTimer(SeqTimer timer) {
    SequenceTimer(timer).stop();
}

void TfmMain::ShowOfflineTitle() {
    setWindowTitle(QString::fromUtf8(ostrel::ProductTitle) + ' ' +
                   QString::fromUtf8(ostrel::ProductVersion));
}

void TfmMain::EnableWindow(bool activate) {
    // The window is enabled on every call; it is only activated on request.
    setEnabled(true);
    if (activate) activateWindow();
}

void TfmMain::ShowInfo(std::string_view sidKey, std::string_view detail) {
    if (information) {
        information->ShowInformation(sidKey, detail);
        return;
    }
    // No information box yet: a plain box that does not block the caller,
    // with the key's text in the window's language.
    QString text = GetLangString(sidKey);
    if (!detail.empty())
        text += '\n' + QString::fromUtf8(detail.data(), static_cast<qsizetype>(detail.size()));
    // WA_DeleteOnClose frees the box when it closes, and show() returns at once rather than
    // waiting as exec() would.
    auto* box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}
