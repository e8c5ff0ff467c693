#include "HidapiBackend.h"

#include <hidapi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include "HidDescriptor.h"

namespace platform {

namespace {

std::string Narrow(const wchar_t* s) {
    std::string out;
    if (s == nullptr) return out;
    for (; *s; ++s) out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

std::uint64_t NodeStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_ctim.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(st.st_ctim.tv_nsec);
}

// hidapi keeps a per-handle error string that hid_read_timeout and hid_write
// both rewrite, so one handle must not be read and written from two threads.
// The device is opened twice instead: the reader has its own handle.
class HidapiHandle : public HidHandle {
  public:
    HidapiHandle(hid_device* reader, hid_device* writer, HidCaps caps)
        : reader_(reader), writer_(writer), caps_(caps) {}
    ~HidapiHandle() override {
        hid_close(reader_);
        hid_close(writer_);
    }
    HidCaps Caps() const override { return caps_; }
    int Write(const std::uint8_t* report, std::size_t length, int& error) override {
        errno = 0;
        const int n = hid_write(writer_, report, length);
        if (n < 0) error = errno ? errno : EIO;
        return n;
    }
    int Read(std::uint8_t* buffer, std::size_t length, int timeoutMs, int& error) override {
        errno = 0;
        const int n = hid_read_timeout(reader_, buffer, length, timeoutMs);
        // hidapi reports a hang-up of the node without an errno.
        if (n < 0) error = errno ? errno : ENODEV;
        return n;
    }

  private:
    hid_device* reader_;
    hid_device* writer_;
    HidCaps caps_;
};

}  // namespace

namespace {
// hidapi's start-up and shut-down are process-wide; several backends (one per
// main window, several in tests) share them.
std::mutex g_initMutex;
int g_users = 0;
}  // namespace

HidapiBackend::HidapiBackend() {
    std::lock_guard l(g_initMutex);
    if (g_users++ == 0) hid_init();
}

HidapiBackend::~HidapiBackend() {
    std::lock_guard l(g_initMutex);
    if (--g_users == 0) hid_exit();
}

std::vector<HidDeviceInfo> HidapiBackend::Enumerate() {
    std::vector<HidDeviceInfo> out;
    std::set<std::string> seen;  // hidapi lists a node once per top-level usage
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* d = list; d != nullptr; d = d->next) {
        if (d->path == nullptr || !seen.insert(d->path).second) continue;
        HidDeviceInfo info;
        info.path = d->path;
        info.vendorId = d->vendor_id;
        info.productId = d->product_id;
        info.product = Narrow(d->product_string);
        info.stamp = NodeStamp(info.path);
        out.push_back(std::move(info));
    }
    hid_free_enumeration(list);
    return out;
}

std::unique_ptr<HidHandle> HidapiBackend::Open(const std::string& path, int& error) {
    errno = 0;
    hid_device* reader = hid_open_path(path.c_str());
    if (reader == nullptr) {
        error = errno ? errno : ENODEV;
        return nullptr;
    }
    errno = 0;
    hid_device* writer = hid_open_path(path.c_str());
    if (writer == nullptr) {
        error = errno ? errno : ENODEV;
        hid_close(reader);
        return nullptr;
    }
    const auto descriptor = ReadReportDescriptor(path);
    return std::make_unique<HidapiHandle>(reader, writer, ParseReportDescriptor(descriptor));
}

bool HidapiBackend::Present(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

std::vector<std::uint8_t> HidapiBackend::ReadReportDescriptor(const std::string& path) {
    const std::string node = std::filesystem::path(path).filename();
    std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
    if (!in) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace platform
