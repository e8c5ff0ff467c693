#include "LSerialCommPort.h"

bool LSerialCommPort::Open(int /*port*/, int baudRate, int dataBits, int parity, int stopBits,
                           LCommPortSink& sink) {
    // Another link still holding this port keeps it.
    if (port_.IsOpen()) return false;
    if (!port_.Open(DevicePath())) return false;
    if (!port_.SetLine(baudRate, dataBits, parity, stopBits)) {
        port_.Close();
        return false;
    }
    port_.Purge();
    sink_ = &sink;
    return true;
}

void LSerialCommPort::Close() {
    port_.Close();  // purges both queues first
    sink_ = nullptr;
}

void LSerialCommPort::Write(const std::uint8_t* bytes, std::size_t count) {
    // A failed write shows as silence: the resends and the no-reply error
    // follow, or the wait notices the port is gone.
    (void)port_.Write(bytes, count);
}

LCommPort::Io LSerialCommPort::WaitIo(int timeoutMs) {
    switch (port_.Wait(timeoutMs)) {
        case platform::SerialPort::WaitResult::Readable:
            break;
        case platform::SerialPort::WaitResult::Woken:
            return Io::Ready;
        case platform::SerialPort::WaitResult::TimedOut:
            return Io::TimedOut;
        case platform::SerialPort::WaitResult::PortFailed:
            return Io::PortFailed;
        case platform::SerialPort::WaitResult::WaitFailed:
            return Io::WaitFailed;
    }
    // Everything the driver holds now, in order, in one hand-over per read.
    for (;;) {
        const long n = port_.Read(buffer_.data(), buffer_.size());
        if (n < 0) return Io::PortFailed;
        if (n == 0) return Io::Ready;
        if (sink_) sink_->OnPortData(buffer_.data(), static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < buffer_.size()) return Io::Ready;
    }
}
