#pragma once
// The processor's USB interface, in process: a HID device (the processor's
// vendor and product IDs) with 64-byte input and output reports and no report
// IDs, behind the HidController's backend interface. Each output report's frame
// goes to the simulated device; each of its transmissions comes back as
// input reports of the full report length, zero-padded. Devices can be
// plugged in and pulled out, and a read can be made to fail.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "DeviceSim.h"
#include "HidBackend.h"
#include "LHidReport.h"

namespace devsim {

class FakeHidBackend : public platform::HidBackend {
  public:
    struct Options {
        std::uint16_t vendorId = ostrel::kHidVendorId;
        std::uint16_t productId = ostrel::kHidProductId;
        std::size_t reportBytes = 64;  // data bytes of every report, after the ID byte
    };

    FakeHidBackend();
    ~FakeHidBackend() override;

    // Plugs a device in that answers with `device`; returns its path.
    std::string Plug(DeviceSim& device, Options options);
    std::string Plug(DeviceSim& device) { return Plug(device, Options{}); }
    // Pulls it out: reads and writes of open handles fail from now on.
    void Unplug(const std::string& path);
    // The next read of the device fails with this errno value (device stays).
    void FailNextRead(const std::string& path, int error);
    // Every output report written to the device, whole (ID byte first).
    std::vector<BSTM> Reports(const std::string& path) const;
    // Runs fn with the device under the medium's lock (the link's worker
    // writes to it concurrently).
    void WithDevice(const std::string& path, const std::function<void(DeviceSim&)>& fn);

    std::vector<platform::HidDeviceInfo> Enumerate() override;
    std::unique_ptr<platform::HidHandle> Open(const std::string& path, int& error) override;
    bool Present(const std::string& path) override;

    struct Node;  // one plugged device (shared with its open handles)

  private:
    std::shared_ptr<Node> Find(const std::string& path) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Node>> nodes_;  // plugged and pulled
    int next_ = 0;
};

}  // namespace devsim
