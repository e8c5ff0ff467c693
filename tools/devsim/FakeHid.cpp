/*
 * Each plugged device is a Node that the backend's path map and every handle opened on it share,
 * and the node's mutex guards its flags, its queue and the DeviceSim itself. A write hands the
 * frame in an output report to the device at once. It queues each resulting transmission as
 * zero-padded input reports, each stamped with the time it becomes readable. A read takes the
 * oldest report once that time has come, and otherwise sleeps on the condition variable until then
 * or until its timeout. Unplug and FailNextRead change the node under the same lock and wake any
 * waiting reader.
 */
#include "FakeHid.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace devsim {

using Clock = std::chrono::steady_clock;

struct FakeHidBackend::Node {
    platform::HidDeviceInfo info;
    FakeHidBackend::Options options;
    DeviceSim* device = nullptr;
    std::mutex mutex;  // everything below, and the device
    std::condition_variable cv;
    bool plugged = true;
    bool linkDown = false;
    // The errno value the next read fails with; 0 means no failure is pending.
    int failRead = 0;
    std::deque<std::pair<Clock::time_point, BSTM>> inbox;  // input reports and when they are due
    // A later write's answers are due no earlier than this, so a delayed transmission also delays
    // every answer queued behind it.
    Clock::time_point busyUntil{};  // the device answers in order: not before its last answer
    std::vector<BSTM> reports;      // output reports written
};

namespace {

class FakeHandle : public platform::HidHandle {
  public:
    explicit FakeHandle(std::shared_ptr<FakeHidBackend::Node> node) : node_(std::move(node)) {}

    platform::HidCaps Caps() const override {
        platform::HidCaps caps;
        // Both lengths count the ID byte, so 64 data bytes give 65-byte reports.
        caps.inputReportLength = caps.outputReportLength = node_->options.reportBytes + 1;
        caps.numberedReports = false;
        return caps;
    }

    int Write(const std::uint8_t* report, std::size_t length, int& error) override {
        auto& n = *node_;
        std::lock_guard l(n.mutex);
        if (!n.plugged) {
            error = ENODEV;
            return -1;
        }
        n.reports.emplace_back(report, report + length);
        // A report of under 2 bytes has no byte after the ID. With the link down the report is
        // still recorded, but the device never sees it.
        if (length < 2 || n.linkDown) return static_cast<int>(length);
        // The device reads the frame of the report (after the ID byte) by its
        // length byte and ignores the rest of the report.
        BSTM data(report + 1, report + length);
        if (data.size() >= 5 && data[0] == 0x10 && data[1] == 0x02)
            data.resize(std::min<std::size_t>(data.size(), data[4] + 8u));
        const auto now = Clock::now();
        // An answer due before this write still waits for the PC's read.
        n.device->answerUnread = !n.inbox.empty() && n.inbox.front().first < now;
        auto due = std::max(now, n.busyUntil);
        for (auto& t : n.device->Receive(data)) {
            // Transmissions after a dropped link are not queued, and later writes stop at the
            // linkDown check.
            if (t.dropLink) {
                n.linkDown = true;
                break;
            }
            // Delays add up: two transmissions of 200 ms each become due 200 and 400 ms after the
            // start.
            due += t.delay;
            // Long transmissions go out as several reports.
            const std::size_t size = n.options.reportBytes;
            // With 64-byte reports, a 100-byte transmission becomes bytes 0..63, then bytes 64..99
            // followed by 28 zeros, both due at once.
            for (std::size_t at = 0; at < t.bytes.size(); at += size) {
                BSTM r(size, 0);
                std::copy_n(t.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            std::min(size, t.bytes.size() - at), r.begin());
                n.inbox.emplace_back(due, std::move(r));
            }
        }
        n.busyUntil = due;
        n.cv.notify_all();
        return static_cast<int>(length);
    }

    int Read(std::uint8_t* buffer, std::size_t length, int timeoutMs, int& error) override {
        auto& n = *node_;
        std::unique_lock l(n.mutex);
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (!n.plugged) {
                error = ENODEV;
                return -1;
            }
            // Checked before the inbox, so the read fails even when a report is ready. The
            // exchange clears the failure so it fires only once.
            if (n.failRead != 0) {
                error = std::exchange(n.failRead, 0);
                return -1;
            }
            const auto now = Clock::now();
            if (!n.inbox.empty() && n.inbox.front().first <= now) {
                BSTM r = std::move(n.inbox.front().second);
                n.inbox.pop_front();
                // A buffer shorter than the report gets its first bytes; the rest of that report
                // is lost.
                const std::size_t k = std::min(length, r.size());
                std::copy_n(r.begin(), k, buffer);
                return static_cast<int>(k);
            }
            // A timeout returns 0 and leaves error untouched.
            if (now >= until) return 0;
            auto wake = until;
            if (!n.inbox.empty()) wake = std::min(wake, n.inbox.front().first);
            // Wakes at the timeout or when the next report falls due, whichever is first, or
            // earlier on a notify.
            n.cv.wait_until(l, wake);
        }
    }

  private:
    std::shared_ptr<FakeHidBackend::Node> node_;
};

}  // namespace

FakeHidBackend::FakeHidBackend() = default;

FakeHidBackend::~FakeHidBackend() = default;

std::string FakeHidBackend::Plug(DeviceSim& device, Options options) {
    auto node = std::make_shared<Node>();
    std::lock_guard l(mutex_);
    // The first device gets path /fake/hidraw0 and stamp 1, because next_ is incremented before
    // the stamp is taken.
    node->info.path = "/fake/hidraw" + std::to_string(next_++);
    node->info.vendorId = options.vendorId;
    node->info.productId = options.productId;
    node->info.product = "DSP 4x8";
    node->info.stamp = static_cast<std::uint64_t>(next_);
    node->options = options;
    node->device = &device;
    // Unplugged nodes stay in the map, so Reports and Find still reach them.
    nodes_[node->info.path] = node;
    return node->info.path;
}

std::shared_ptr<FakeHidBackend::Node> FakeHidBackend::Find(const std::string& path) const {
    std::lock_guard l(mutex_);
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : it->second;
}

void FakeHidBackend::Unplug(const std::string& path) {
    if (auto n = Find(path)) {
        std::lock_guard l(n->mutex);
        // Open handles hold the same node, so their next read or write fails with ENODEV.
        n->plugged = false;
        n->cv.notify_all();
    }
}

void FakeHidBackend::FailNextRead(const std::string& path, int error) {
    if (auto n = Find(path)) {
        std::lock_guard l(n->mutex);
        n->failRead = error;
        n->cv.notify_all();
    }
}

void FakeHidBackend::WithDevice(const std::string& path,
                                const std::function<void(DeviceSim&)>& fn) {
    if (auto n = Find(path)) {
        std::lock_guard l(n->mutex);
        // fn runs with the node's mutex held, so it must not read or write a handle of the same
        // device.
        fn(*n->device);
    }
}

std::vector<BSTM> FakeHidBackend::Reports(const std::string& path) const {
    auto n = Find(path);
    if (!n) return {};
    std::lock_guard l(n->mutex);
    return n->reports;
}

std::vector<platform::HidDeviceInfo> FakeHidBackend::Enumerate() {
    // Copies the node pointers under the backend's lock and checks each node under its own lock,
    // so the two locks are never held together.
    std::vector<std::shared_ptr<Node>> nodes;
    {
        std::lock_guard l(mutex_);
        for (auto& [path, n] : nodes_) nodes.push_back(n);
    }
    std::vector<platform::HidDeviceInfo> out;
    for (auto& n : nodes) {
        std::lock_guard l(n->mutex);
        if (n->plugged) out.push_back(n->info);
    }
    return out;
}

std::unique_ptr<platform::HidHandle> FakeHidBackend::Open(const std::string& path, int& error) {
    auto n = Find(path);
    // An unplugged device is refused with the same ENOENT as an unknown path.
    if (!n || !Present(path)) {
        error = ENOENT;
        return nullptr;
    }
    return std::make_unique<FakeHandle>(n);
}

bool FakeHidBackend::Present(const std::string& path) {
    auto n = Find(path);
    if (!n) return false;
    std::lock_guard l(n->mutex);
    return n->plugged;
}

}  // namespace devsim
