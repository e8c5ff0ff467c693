/*
 * Keeps the list of HID devices the backend reports. On check-out it opens a device and starts a
 * reader thread for it, and each report or read failure is carried back to the GUI thread through
 * the MessageTarget. Refresh compares a fresh enumeration with the list by path and stamp, raising
 * unplug events before the change event. Every check-out gets a new session number. A posted call
 * drops itself if the controller is gone, the device is freed, or the session has changed. Close
 * and check-in join the reader, so they belong on the GUI thread.
 */
#include "HidController.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "WorkerSignals.h"

namespace platform {

// ---- HidDevice ----

HidDevice::~HidDevice() {
    Close();
}

HidCaps HidDevice::Caps() const {
    std::lock_guard l(mutex_);
    return handle_ ? caps_ : HidCaps{};
}

bool HidDevice::WriteReport(const std::uint8_t* report, std::size_t length) {
    std::lock_guard l(mutex_);
    if (!handle_ || length == 0) return false;
    int error = 0;
    // Only a write of the full length counts as success, and the error value is discarded.
    return handle_->Write(report, length, error) == static_cast<int>(length);
}

void HidDevice::Close() {
    // The flag is raised before the join, so the reader leaves within one read slice plus any
    // presence checks. The join runs outside the mutex, so WriteReport callers are not held
    // meanwhile.
    if (stopReader_) *stopReader_ = true;
    if (reader_.joinable()) reader_.join();
    stopReader_.reset();
    std::lock_guard l(mutex_);
    // The handle is cleared under the mutex, so a later WriteReport from any thread returns false.
    handle_.reset();
    caps_ = {};
    checkedOut_ = false;
}

// ---- HidController ----

struct HidController::ReaderArgs {
    HidController* self;
    // The thread receives copies of these values, so it never reads the HidDevice fields that the
    // GUI thread changes.
    std::weak_ptr<bool> alive;
    MessageTarget* target;
    HidBackend* backend;
    std::shared_ptr<std::atomic<bool>> stop;
    // A weak reference, so a running reader does not keep the device object alive.
    std::weak_ptr<HidDevice> device;
    std::string path;
    std::shared_ptr<HidHandle> handle;
    HidCaps caps;
    // The session at start, compared against the device's session when each posted call runs.
    std::uint64_t session;
};

HidController::HidController(HidBackend& backend, MessageTarget& target)
    : backend_(backend), target_(target) {
    // The event handlers are still empty here, so building the first list raises no events.
    Refresh(false);
}

HidController::~HidController() {
    alive_.reset();  // calls still queued for the GUI thread find no controller
    for (auto& d : devices_) CloseDevice(d);
}

HidDevicePtr HidController::Device(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= devices_.size()) return nullptr;
    return devices_[static_cast<std::size_t>(index)];
}

int HidController::Enumerate() {
    // A handler may check devices out or in; it never changes the list itself.
    const auto list = devices_;
    int n = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ++n;
        // The count includes the device whose handler returned false. For example, five devices
        // with false returned at index 2 gives 3.
        if (OnEnumerate && !OnEnumerate(list[i], static_cast<int>(i))) break;
    }
    return n;
}

bool HidController::CheckOutByIndex(HidDevicePtr& device, int index) {
    HidDevicePtr d = Device(index);
    // On every failure path the caller's pointer is left untouched.
    if (!d || d->checkedOut_) return false;
    int error = 0;
    std::unique_ptr<HidHandle> handle = backend_.Open(d->info_.path, error);
    if (!handle) return false;
    {
        // The handle and caps are set together under the mutex, so Caps and WriteReport never see
        // one without the other.
        std::lock_guard l(d->mutex_);
        d->caps_ = handle->Caps();
        d->handle_ = std::move(handle);
    }
    d->checkedOut_ = true;
    // Sessions start at 1, and CloseDevice sets 0, so no earlier posted call matches a live
    // session.
    d->session_ = nextSession_++;
    StartReader(d);
    device = d;
    return true;
}

void HidController::CheckIn(HidDevicePtr& device) {
    if (!device) return;
    CloseDevice(device);
    device.reset();
}

void HidController::CloseDevice(const HidDevicePtr& device) {
    // The session is cleared before Close, so calls already posted for this device are dropped
    // when they run.
    device->session_ = 0;
    device->Close();
}

void HidController::DeviceChange() {
    Refresh(true);
}

bool HidController::Poll() {
    return Refresh(false);
}

bool HidController::Refresh(bool force) {
    std::vector<HidDeviceInfo> now = backend_.Enumerate();
    std::vector<HidDevicePtr> next;
    std::vector<HidDevicePtr> gone;
    bool changed = false;
    for (auto& info : now) {
        auto it = std::find_if(devices_.begin(), devices_.end(),
                               [&](const HidDevicePtr& d) { return d->info_.path == info.path; });
        // A device is kept when both its path and stamp match, or when it is checked out, whatever
        // its stamp.
        if (it != devices_.end() && ((*it)->info_.stamp == info.stamp || (*it)->checkedOut_)) {
            // The same device; an open one keeps its object whatever happens
            // to the node's attributes.
            next.push_back(*it);
            continue;
        }
        if (it != devices_.end()) gone.push_back(*it);  // a new node under the old path
        next.push_back(HidDevicePtr(new HidDevice(std::move(info))));
        changed = true;
    }
    // Devices no longer enumerated are neither in next nor in gone yet: these are the unplugged
    // ones.
    for (auto& d : devices_)
        if (std::find(next.begin(), next.end(), d) == next.end() &&
            std::find(gone.begin(), gone.end(), d) == gone.end())
            gone.push_back(d);
    changed = changed || !gone.empty();
    // The list is replaced before any handler runs, so handlers already see the new list.
    devices_ = std::move(next);

    const std::weak_ptr<bool> alive = alive_;
    for (auto& d : gone) {
        if (OnDeviceUnplug) OnDeviceUnplug(d);
        if (alive.expired()) return changed;  // a handler deleted the controller
        CloseDevice(d);
    }
    if ((changed || force) && OnDeviceChange) OnDeviceChange();
    return changed;
}

void HidController::StartReader(const HidDevicePtr& device) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    device->stopReader_ = stop;
    ReaderArgs args{this,          alive_,          &target_,           &backend_,
                    stop,          device,          device->info_.path, device->handle_,
                    device->caps_, device->session_};
    // The thread owns its copy of args for its whole run.
    device->reader_ = std::thread([args = std::move(args)] { ReadLoop(args); });
}

void HidController::ReadLoop(const ReaderArgs& a) {
    BlockEndingSignals();
    // Posted calls run on the GUI thread; there they look for the controller
    // and for the device still checked out in the same session.
    auto post = [&a](std::function<void(HidController&, HidDevice&)> fn) {
        a.target->Post([alive = a.alive, self = a.self, device = a.device, session = a.session,
                        fn = std::move(fn)] {
            auto d = device.lock();
            // This recheck runs on the GUI thread, where the session is written.
            if (alive.expired() || !d || d->session_ != session) return;
            fn(*self, *d);
        });
    };
    // Room for the longest report any device sends, whatever its descriptor says.
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(a.caps.inputReportLength, 64) + 4096);
    while (!*a.stop) {
        int error = 0;
        const int n = a.handle->Read(buffer.data(), buffer.size(), kReadSliceMs, error);
        // A report that arrives as stop is raised is not posted.
        if (*a.stop) break;
        if (n == 0) continue;
        if (n > 0) {
            std::uint8_t reportId = 0;
            auto first = buffer.begin();
            // For example, 5 bytes read from a numbered device give one ID byte and 4 bytes of
            // data. An unnumbered device gets ID 0 and all 5 bytes.
            if (a.caps.numberedReports) reportId = *first++;
            std::vector<std::uint8_t> data(first, buffer.begin() + n);
            post([reportId, data = std::move(data)](HidController& c, HidDevice& d) {
                if (c.OnDeviceData) c.OnDeviceData(d, reportId, data.data(), data.size());
            });
            continue;
        }
        if (error == EINTR || error == EAGAIN) continue;
        // A device pulled out fails its read a moment before its node goes:
        // look twice before calling it a read error.
        bool present = a.backend->Present(a.path);
        // Up to four more checks run 50 ms apart. They end early when the device is absent or stop
        // is raised.
        for (int i = 0; present && i < 4 && !*a.stop; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            present = a.backend->Present(a.path);
        }
        if (*a.stop) break;
        if (present) {
            post([error](HidController& c, HidDevice& d) {
                if (c.OnDeviceDataError) c.OnDeviceDataError(d, error);
            });
        } else {
            // Poll finds the device gone, raises its unplug event, then closes it, joining this
            // thread once it has returned.
            post([](HidController& c, HidDevice&) { c.Poll(); });  // the unplug, now
        }
        // Any other failure ends reading for this session. Reading resumes only with a new
        // check-out.
        break;
    }
}

}  // namespace platform
