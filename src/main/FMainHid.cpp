// The USB HID medium of the main window: the HID controller's handlers (find
// the processor, check it out, notice its removal, feed its input reports to
// the USB link) and the HID writer of the link's worker.
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <system_error>

#include "FMain.h"
#include "HidapiBackend.h"
#include "LUsb.h"

std::unique_ptr<platform::HidBackend> TfmMain::MakeHidBackend() {
    return std::make_unique<platform::HidapiBackend>();
}

std::unique_ptr<platform::HidController> TfmMain::MakeHidController(platform::HidBackend& backend) {
    auto ctl = std::make_unique<platform::HidController>(backend, linkTarget);
    ctl->OnEnumerate = [this](const platform::HidDevicePtr& d, int i) {
        return HidCtlEnumerate(d, i);
    };
    ctl->OnDeviceChange = [this] { HidCtlDeviceChange(); };
    ctl->OnDeviceUnplug = [this](const platform::HidDevicePtr& d) { HidCtlDeviceUnplug(d); };
    ctl->OnDeviceData = [this](platform::HidDevice& d, std::uint8_t id, const std::uint8_t* data,
                               std::size_t size) { HidCtlDeviceData(d, id, data, size); };
    ctl->OnDeviceDataError = [this](platform::HidDevice& d, int error) {
        HidCtlDeviceDataError(d, error);
    };
    // The line is queued before the write, so that it stands before the
    // reply's line, which the controller's reader may queue at once.
    hid.onWrite = [this](std::string line) {
        linkTarget.Post([this, line = std::move(line)] {
            if (usbLink() && trafficLog && trafficLog->IsShowing()) trafficLog->AddLine(line);
        });
    };
    if (tmHidPoll == nullptr) {
        tmHidPoll = new QTimer(this);
        tmHidPoll->setObjectName("tmHidPoll");
        tmHidPoll->setInterval(kHidPollMs);
        connect(tmHidPoll, &QTimer::timeout, this, [this] {
            if (HidCtl) HidCtl->Poll();
        });
        tmHidPoll->start();
        // The first enumeration once the window (and its status label) exists.
        QTimer::singleShot(0, this, [this] {
            if (HidCtl) HidCtl->DeviceChange();
        });
    }
    return ctl;
}

void TfmMain::UseHidBackend(std::unique_ptr<platform::HidBackend> backend) {
    hid.Forget();
    HidCtl.reset();  // closes what the old controller had out
    hidBackend = std::move(backend);
    HidCtl = MakeHidController(*hidBackend);
    HidCtl->DeviceChange();
}

bool TfmMain::HidCtlEnumerate(const platform::HidDevicePtr& device, int index) {
    if (hid.Offer(*HidCtl, device, index))
        if (auto* status = findChild<QLabel*>("lbStatus")) status->setText("Detect HID");
    return true;
}

void TfmMain::HidCtlDeviceChange() {
    HidCtl->Enumerate();
}

void TfmMain::HidCtlDeviceUnplug(const platform::HidDevicePtr& device) {
    if (!hid.Unplugged(*HidCtl, device)) return;
    auto* status = findChild<QLabel*>("lbStatus");
    if (isVisible() && status && status->text() == "Detect HID") status->setText("OffLine");
    sequences->UsbDeviceGone();  // the link-broken handling ends the connection
}

void TfmMain::HidCtlDeviceData(platform::HidDevice& /*device*/, std::uint8_t reportId,
                               const std::uint8_t* data, std::size_t size) {
    // Reports that come in while no USB link exists are neither logged nor passed on.
    if (!usbLink()) return;
    const ostrel::HidInputFrame in = hid.Input(usbLink(), reportId, data, size);
    if (trafficLog && trafficLog->IsShowing()) trafficLog->AddLine(in.line);
}

void TfmMain::HidCtlDeviceDataError(platform::HidDevice& /*device*/, int error) {
    // The link is not told: its time-outs handle the missing reply.
    const QString text =
        "READ ERROR: " + QString::fromStdString(std::system_category().message(error));
    if (showHidMessage)
        showHidMessage(text);
    else
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
}

// Runs on the USB link's worker thread, holding the link's lock: it never
// waits for the GUI thread.
void TfmMain::WriteHid(const std::uint8_t* bytes, std::size_t count) {
    hid.Write(bytes, count);
}
