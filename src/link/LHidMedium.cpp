/*
 * Hands the processor's HID device to the USB link. Offer keeps the first matching device the
 * controller checks out; Unplugged and CheckIn hand it back, and Forget drops it without a
 * check-in. The link's worker reads device_ under mutex_ through Device() and writes one padded
 * output report per frame, while Input cuts each input report down to its frame and feeds it to
 * the link.
 */
#include "LHidMedium.h"

#include "LLink.h"

namespace ostrel {

namespace {

bool IsProcessor(const platform::HidDevicePtr& device) {
    return device->VendorID() == kHidVendorId && device->ProductID() == kHidProductId;
}

}  // namespace

bool LHidMedium::Offer(platform::HidController& controller, const platform::HidDevicePtr& device,
                       int index, std::string_view path) {
    if (!IsProcessor(device) || Device() != nullptr) return false;
    if (!path.empty() && device->Info().path != path) return false;
    platform::HidDevicePtr out;
    if (!controller.CheckOutByIndex(out, index)) return false;
    // The lock covers only the store, after the controller's check-out has succeeded.
    std::lock_guard lock(mutex_);
    device_ = std::move(out);
    return true;
}

bool LHidMedium::Unplugged(platform::HidController& controller,
                           const platform::HidDevicePtr& device) {
    if (!IsProcessor(device) || device != Device()) return false;
    CheckIn(controller);
    return true;
}

void LHidMedium::CheckIn(platform::HidController& controller) {
    platform::HidDevicePtr old;
    {
        // The device is taken out under the lock, but the controller's check-in runs after the
        // lock is released.
        std::lock_guard lock(mutex_);
        old = std::move(device_);
    }
    if (old) controller.CheckIn(old);
}

void LHidMedium::Forget() {
    std::lock_guard lock(mutex_);
    device_.reset();
}

HidInputFrame LHidMedium::Input(LLink* link, std::uint8_t reportId, const std::uint8_t* data,
                                std::size_t size) {
    HidInputFrame in = TakeHidInputReport(reportId, data, size);
    if (link != nullptr && !in.frame.empty())
        link->OnData(in.frame.data(), static_cast<std::uint32_t>(in.frame.size()));
    return in;
}

platform::HidDevicePtr LHidMedium::Device() const {
    std::lock_guard lock(mutex_);
    return device_;
}

void LHidMedium::Write(const std::uint8_t* bytes, std::size_t count) {
    const platform::HidDevicePtr device = Device();
    if (!device) return;
    HidReport report;
    const std::size_t length =
        BuildHidOutputReport(bytes, count, device->Caps().outputReportLength, report);
    // A length of 0 means nothing is written and no traffic line is logged. For example, with
    // reportLength 0, 99 frame bytes make a 100-byte report, while 100 frame bytes would need 101
    // bytes.
    if (length == 0) return;
    if (onWrite) onWrite(HidWriteLine(report, count));
    device->WriteReport(report.data(), length);
}

}  // namespace ostrel
