#pragma once
// The serial link's port on a real terminal device (platform::SerialPort):
// opened by device path, read and written by the link's own worker.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "LComm.h"
#include "SerialPort.h"

class LSerialCommPort : public LCommPort {
  public:
    // The device the link opens, e.g. /dev/ttyUSB0; the port number the link
    // passes to Open only gates the call (the path names the device).
    explicit LSerialCommPort(std::string devicePath)
        : path_([p = std::move(devicePath)] { return p; }) {}
    // The device path is asked for at every Open (the main window's port name).
    explicit LSerialCommPort(std::function<std::string()> devicePath)
        : path_(std::move(devicePath)) {}

    bool Open(int port, int baudRate, int dataBits, int parity, int stopBits,
              LCommPortSink& sink) override;
    void Close() override;
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    int BaudRate() const override { return port_.BaudRate(); }

    bool ReadsOnWorker() const override { return true; }
    Io WaitIo(int timeoutMs) override;
    void Wake() override { port_.Wake(); }

    std::string DevicePath() const { return path_ ? path_() : std::string(); }

  private:
    std::function<std::string()> path_;
    platform::SerialPort port_;
    LCommPortSink* sink_ = nullptr;
    std::array<std::uint8_t, 256> buffer_{};  // worker
};
