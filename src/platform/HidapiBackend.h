#pragma once
// HidBackend on hidapi's hidraw back end (Linux).

#include "HidBackend.h"

namespace platform {

class HidapiBackend : public HidBackend {
  public:
    HidapiBackend();
    ~HidapiBackend() override;
    std::vector<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, int& error) override;
    bool Present(const std::string& path) override;

    // The report descriptor of a hidraw node, from sysfs (readable without
    // opening the node); empty when it cannot be read.
    static std::vector<std::uint8_t> ReadReportDescriptor(const std::string& path);
};

}  // namespace platform
