#pragma once
// The HID device controller of the main window: lists the HID devices, hands
// one out for use (check-out) and takes it back (check-in), notices arrival
// and removal, reads input reports on a thread of its own and delivers them,
// and its read errors, to the GUI thread. Plain C++ over a HidBackend; the
// events run on the GUI thread through a MessageTarget.
//
// The system raises no hot-plug events through hidapi: the owner calls Poll
// on a timer (cheap: one enumeration), and a read that fails because the
// device went away polls at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HidBackend.h"
#include "MessageTarget.h"

namespace platform {

class HidController;

// One device of the controller's list. Shared, so that a link's worker that
// still holds it while the GUI thread checks it in after an unplug only sees
// its writes fail.
class HidDevice {
  public:
    ~HidDevice();
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    const HidDeviceInfo& Info() const { return info_; }
    std::uint16_t VendorID() const { return info_.vendorId; }
    std::uint16_t ProductID() const { return info_.productId; }
    bool IsCheckedOut() const { return checkedOut_; }
    // The report lengths of the open device; zeros when it is not checked out.
    HidCaps Caps() const;
    // Writes one output report, byte 0 the report ID; from any thread. False
    // when the device is not open or the system refused the write.
    bool WriteReport(const std::uint8_t* report, std::size_t length);

  private:
    friend class HidController;
    explicit HidDevice(HidDeviceInfo info) : info_(std::move(info)) {}
    void Close();  // GUI thread: stops the reader, closes the handle

    HidDeviceInfo info_;
    std::atomic<bool> checkedOut_{false};
    mutable std::mutex mutex_;  // handle_, caps_
    std::shared_ptr<HidHandle> handle_;
    HidCaps caps_;
    std::thread reader_;
    std::shared_ptr<std::atomic<bool>> stopReader_;
    std::uint64_t session_ = 0;  // GUI thread; a report of an older session is stale
};

using HidDevicePtr = std::shared_ptr<HidDevice>;

class HidController {
  public:
    HidController(HidBackend& backend, MessageTarget& target);
    ~HidController();
    HidController(const HidController&) = delete;
    HidController& operator=(const HidController&) = delete;

    // Events, all on the GUI thread.
    // One call per listed device during Enumerate; false ends the enumeration.
    std::function<bool(const HidDevicePtr& device, int index)> OnEnumerate;
    // Devices were added or removed (after the unplug events).
    std::function<void()> OnDeviceChange;
    // A device was removed; its handle is closed after the handler returns.
    std::function<void(const HidDevicePtr& device)> OnDeviceUnplug;
    // An input report of a checked-out device: the report ID and the data after it.
    std::function<void(HidDevice& device, std::uint8_t reportId, const std::uint8_t* data,
                       std::size_t size)>
        OnDeviceData;
    // Reading a checked-out device failed (an errno value); reading stops.
    std::function<void(HidDevice& device, int error)> OnDeviceDataError;

    // Calls OnEnumerate for each device of the current list; returns how many.
    int Enumerate();
    // Opens the listed device at index and starts reading it. False when the
    // index is out of range, the device is already out, or it cannot be opened.
    bool CheckOutByIndex(HidDevicePtr& device, int index);
    // Stops reading, closes the device and clears the pointer.
    void CheckIn(HidDevicePtr& device);
    // Re-reads the device list: an unplug event per device gone, then the
    // device-change event, also when nothing changed.
    void DeviceChange();
    // Re-reads the device list and raises the events only when it changed.
    // Returns true when it did.
    bool Poll();

    std::size_t Count() const { return devices_.size(); }
    HidDevicePtr Device(int index) const;
    // Milliseconds a reader waits in one read before it looks at its stop flag.
    static constexpr int kReadSliceMs = 50;

  private:
    bool Refresh(bool force);
    void StartReader(const HidDevicePtr& device);
    struct ReaderArgs;
    static void ReadLoop(const ReaderArgs& args);
    void CloseDevice(const HidDevicePtr& device);

    HidBackend& backend_;
    MessageTarget& target_;
    std::vector<HidDevicePtr> devices_;
    std::uint64_t nextSession_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // posted calls check it
};

}  // namespace platform
