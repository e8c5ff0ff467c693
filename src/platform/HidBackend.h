#pragma once
// The device access under HidController: list the HID devices, open one,
// write output reports and read input reports. HidapiBackend is the real one
// (hidapi on hidraw); tests use an in-process fake device. Plain C++.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct HidDeviceInfo {
    std::string path;  // what Open takes (hidraw: /dev/hidrawN)
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string product;
    // Changes when the device node changes under the same path (a new node,
    // or udev granting access after the node appeared), so a poll notices it.
    std::uint64_t stamp = 0;
};

// What the report descriptor says about the reports' sizes.
struct HidCaps {
    // As the report travels through the system: the report ID byte, then the
    // report's data. 0: the device has no such report (or it is not known).
    std::size_t outputReportLength = 0;
    std::size_t inputReportLength = 0;
    // True when the device numbers its reports; then a read returns the report
    // ID as its first byte, else only the data of report 0.
    bool numberedReports = false;
};

class HidHandle {
  public:
    virtual ~HidHandle() = default;
    virtual HidCaps Caps() const = 0;
    // Writes one output report, byte 0 the report ID. Returns the bytes
    // written, or -1 with an errno value in `error`.
    virtual int Write(const std::uint8_t* report, std::size_t length, int& error) = 0;
    // Reads one input report into buffer: returns its length, 0 when none came
    // within timeoutMs, or -1 with an errno value in `error`. Thread-safe
    // against Write (one reader, one writer at a time).
    virtual int Read(std::uint8_t* buffer, std::size_t length, int timeoutMs, int& error) = 0;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;
    // Every HID device present now.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Opens a device listed by Enumerate; null with an errno value in `error`.
    virtual std::unique_ptr<HidHandle> Open(const std::string& path, int& error) = 0;
    // True when the device behind path is still present (a failed read tells
    // an unplugged device from a read error with this).
    virtual bool Present(const std::string& path) = 0;
};

}  // namespace platform
