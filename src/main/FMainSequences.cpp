// The main window as the host of the device sequences: its links, its
// timers, its windows.
#include <QMessageBox>

#include "FMain.h"
#include "LComm.h"
#include "LConstants.h"
#include "LNet.h"
#include "LUsb.h"

using ostrel::LinkKind;
using ostrel::SeqTimer;

bool TfmMain::HasLink(LinkKind kind) const {
    switch (kind) {
        case LinkKind::Serial:
            return comLink != nullptr;
        case LinkKind::Usb:
            return usbLink != nullptr;
        case LinkKind::Net:
            return netLink != nullptr;
    }
    return false;
}

bool TfmMain::OpenLink(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial:
            ReleaseLink(comLink);
            // Without a port to open the attempt fails like a port that does not open.
            if (commPort == nullptr) return false;
            comLink = new LCommProc(*this, linkTarget, *commPort);
            comLink->SetDeviceId(deviceId);
            if (!comLink->Open(ComPortNumber(comPortName), LComm::kDefaultBaud, 8, 0, 0)) {
                ReleaseLink(comLink);
                return false;
            }
            return true;
        case LinkKind::Usb:
            ReleaseLink(usbLink);
            usbLink = new LUsbProc(*this, linkTarget, *hidWriter);
            usbLink->SetDeviceId(deviceId);
            if (!usbLink->Open()) {
                ReleaseLink(usbLink);
                return false;
            }
            return true;
        case LinkKind::Net:
            ReleaseLink(netLink);
            netLink = new LNetProc(*this, linkTarget, *netWriter);
            netLink->SetDeviceId(deviceId);
            if (!netLink->Open()) {
                ReleaseLink(netLink);
                return false;
            }
            ActivateClientSocket();
            return true;
    }
    return false;
}

void TfmMain::ReleaseLink(LinkKind kind) {
    switch (kind) {
        case LinkKind::Serial:
            ReleaseLink(comLink);
            break;
        case LinkKind::Usb:
            ReleaseLink(usbLink);
            break;
        case LinkKind::Net:
            ReleaseLink(netLink);
            break;
    }
}

int TfmMain::LinkTimeoutMs() const {
    const LLink* link = ActiveLink();
    return link ? static_cast<int>(link->GetTimeout()) : 0;
}

int TfmMain::LinkMaxRetries() const {
    const LLink* link = ActiveLink();
    return link ? link->GetMaxRetries() : 0;
}

bool TfmMain::LinkHasPending() const {
    const LLink* link = ActiveLink();
    return link != nullptr && (link->QueuedCount() > 0 || link->HasUnwritten());
}

std::string TfmMain::LinkName() const {
    if (comLink) return comPortName;
    if (usbLink) return "USB";
    return "IP : " + GetIpText();
}

void TfmMain::ConnectSequenceTimers() {
    for (int i = 0; i < ostrel::kSeqTimerCount; ++i) {
        const auto timer = static_cast<SeqTimer>(i);
        QTimer& t = SequenceTimer(timer);
        t.setInterval(ostrel::SeqTimerSpecOf(timer).ms);
        t.setSingleShot(!ostrel::SeqTimerSpecOf(timer).repeat);
        QObject::connect(&t, &QTimer::timeout, this, [this, timer] { sequences->OnTimer(timer); });
    }
}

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
    auto* box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void TfmMain::OnLinkFrame(LLinkId link, const BSTM& frame, std::uint32_t /*elapsedMs*/) {
    // A frame of a link we have let go of (its delivery raced the release).
    if (!OwnsLink(link)) return;
    const LLinkId outer = deliveringLink;
    deliveringLink = link;
    sequences->OnFrame(frame);
    deliveringLink = outer;
}

void TfmMain::OnLinkError(LLinkId link, int code, int /*argument*/) {
    // A late error of a link that has since been replaced or closed.
    if (OwnsLink(link)) sequences->OnLinkError(code);
}
