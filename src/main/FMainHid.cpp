// The USB HID medium of the main window: the HID controller's handlers (find
// the processor, check it out, notice its removal, feed its input reports to
// the USB link) and the HID writer of the link's worker.
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <system_error>

#include "FMain.h"
#include "HidapiBackend.h"
#include "LHidReport.h"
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
    {
        std::lock_guard l(hidDeviceMutex);
        hidDevice.reset();
    }
    HidCtl.reset();  // closes what the old controller had out
    hidBackend = std::move(backend);
    HidCtl = MakeHidController(*hidBackend);
    HidCtl->DeviceChange();
}

bool TfmMain::HidCtlEnumerate(const platform::HidDevicePtr& device, int index) {
    // One processor at a time: while one is out, another of the same kind is
    // left alone, so the open link keeps its device.
    if (device->VendorID() != ostrel::kHidVendorId || device->ProductID() != ostrel::kHidProductId)
        return true;
    if (hidDevice) return true;
    platform::HidDevicePtr out;
    if (!HidCtl->CheckOutByIndex(out, index)) return true;
    {
        std::lock_guard l(hidDeviceMutex);
        hidDevice = std::move(out);
    }
    if (auto* status = findChild<QLabel*>("lbStatus")) status->setText("Detect HID");
    return true;
}

void TfmMain::HidCtlDeviceChange() {
    HidCtl->Enumerate();
}

void TfmMain::HidCtlDeviceUnplug(const platform::HidDevicePtr& device) {
    if (device->VendorID() != ostrel::kHidVendorId || device->ProductID() != ostrel::kHidProductId)
        return;
    // Only the removal of the device in use ends anything: another processor
    // pulled out meanwhile was never ours.
    if (device != hidDevice) return;
    platform::HidDevicePtr old;
    {
        std::lock_guard l(hidDeviceMutex);
        old = std::move(hidDevice);
    }
    HidCtl->CheckIn(old);
    auto* status = findChild<QLabel*>("lbStatus");
    if (isVisible() && status && status->text() == "Detect HID") status->setText("OffLine");
    sequences->UsbDeviceGone();  // the link-broken handling ends the connection
}

void TfmMain::HidCtlDeviceData(platform::HidDevice& /*device*/, std::uint8_t reportId,
                               const std::uint8_t* data, std::size_t size) {
    // Reports that come in while no USB link exists are neither logged nor passed on.
    if (!usbLink) return;
    const ostrel::HidInputFrame in = ostrel::TakeHidInputReport(reportId, data, size);
    if (!in.frame.empty())
        usbLink->OnData(in.frame.data(), static_cast<std::uint32_t>(in.frame.size()));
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
// waits for the GUI thread, and the traffic line is posted to it.
void TfmMain::WriteHid(const std::uint8_t* bytes, std::size_t count) {
    platform::HidDevicePtr device;
    {
        std::lock_guard l(hidDeviceMutex);
        device = hidDevice;
    }
    if (!device) return;  // pulled out: the link's time-outs follow
    ostrel::HidReport report;
    const std::size_t length =
        ostrel::BuildHidOutputReport(bytes, count, device->Caps().outputReportLength, report);
    if (length == 0) return;
    // The line is queued before the write, so that it stands before the
    // reply's line, which the controller's reader may queue at once.
    linkTarget.Post([this, line = ostrel::HidWriteLine(report, count)] {
        if (usbLink && trafficLog && trafficLog->IsShowing()) trafficLog->AddLine(line);
    });
    // A write to a device being pulled out fails; the silence rule reports it.
    device->WriteReport(report.data(), length);
}
