#pragma once
// The media of the command line's links, without Qt: the TCP connection of
// the network link, the check of a serial port before its link opens it,
// and the USB device of the USB link (the HID controller over hidapi, or a
// fake in tests).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "HidBackend.h"
#include "HidController.h"
#include "LEventLoop.h"
#include "LHidMedium.h"
#include "LLink.h"
#include "LLinkOwner.h"
#include "LNetStream.h"

namespace ostrel::device {

// The TCP connection to the device. The link's worker writes each frame
// through it; the event thread reads the stream by the network link's rules
// (LNetStream: a bounded read per wake-up, the short-read resend), and tells
// the link when the device closes the connection.
class NetMedium : public LLinkWriter {
  public:
    explicit NetMedium(LEventLoop& loop) : loop_(loop) {}
    ~NetMedium() override;
    NetMedium(const NetMedium&) = delete;
    NetMedium& operator=(const NetMedium&) = delete;

    // Connects to host:port within the time; a reason when it cannot.
    std::optional<std::string> Connect(const std::string& host, std::uint16_t port,
                                       std::chrono::milliseconds timeout);
    // Received bytes go to this link from now on (null: nowhere).
    void Attach(LLink* link) { link_ = link; }
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    void Close();
    // The device's address as the window shows it ("IP : a.b.c.d").
    std::string peer;

  private:
    void OnReadable();
    void WriteAll(const std::uint8_t* bytes, std::size_t count);

    LEventLoop& loop_;
    int fd_ = -1;
    LLink* link_ = nullptr;  // event thread
    std::mutex writeMutex_;  // the worker's writes and the event thread's resends
    LNetStream stream_;
    std::array<std::uint8_t, LNetStream::kReadMax> buffer_{};  // event thread
};

// A serial device the link may open: a terminal that no other program holds.
// A reason when it is not.
std::optional<std::string> CheckSerialDevice(const std::string& path);

// The processor on USB: the first HID device with its vendor and product IDs
// (or the one at the path given), checked out for the link by the USB
// medium's rules (LHidMedium). Its input reports go to the link; its removal
// is told.
class UsbMedium {
  public:
    UsbMedium(LEventLoop& loop, platform::HidBackend& backend);
    ~UsbMedium();
    UsbMedium(const UsbMedium&) = delete;
    UsbMedium& operator=(const UsbMedium&) = delete;

    // Finds and opens the device; a reason when there is none.
    std::optional<std::string> Find(const std::string& path);
    void Attach(LLink* link) { link_ = link; }
    LLinkWriter& Writer() { return hid_; }
    std::function<void()> onGone;  // the device in use was pulled out

  private:
    LEventLoop& loop_;
    std::unique_ptr<platform::HidController> controller_;
    LHidMedium hid_;
    std::string wanted_;
    LLink* link_ = nullptr;
    LEventLoop::TimerId poll_ = 0;
};

}  // namespace ostrel::device
