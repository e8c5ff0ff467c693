#pragma once
// A serial port on POSIX termios, driven by one thread (the serial link's
// worker): open by device path, line settings, raw mode, non-blocking reads
// and writes, purge, and a wait on the port that another thread can wake
// (an eventfd next to the port's descriptor), so the worker's one wait covers
// port input, its transmit event and its stop event without polling.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Why a serial device does not open as a serial link opens it.
enum class SerialRefusal {
    None,
    CannotOpen,   // absent, or not for us (errno says which)
    NotTerminal,  // a file or device that is no terminal
    InUse,        // another program holds it
};

// Opens path as a serial link takes it: for reading and writing,
// non-blocking, never as the controlling terminal, and only a terminal that
// no other program holds. Returns the descriptor (locked with flock, which
// programs that share serial ports agree on), or -1 with the refusal and
// errno. A port another program holds exclusively (TIOCEXCL) refuses the
// open itself with EBUSY, which is also "in use": which of the two a second
// program meets depends on its privileges, not on the port.
int OpenSerialDevice(const std::string& path, SerialRefusal& why, int& error);

class SerialPort {
  public:
    // Line settings as the callers number them.
    enum Parity {
        kParityNone = 0,
        kParityOdd = 1,
        kParityEven = 2,
        kParityMark = 3,
        kParitySpace = 4
    };
    enum StopBits { kOneStopBit = 0, kOnePointFiveStopBits = 1, kTwoStopBits = 2 };

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing terminal device as OpenSerialDevice does, then holds
    // it exclusively, in raw mode. False when it is absent, in use, or no
    // terminal (LastRefusal and LastError say which).
    bool Open(const std::string& path);
    // Baud rate (a standard rate from 50 to 4000000), 5 to 8 data bits,
    // parity and stop bits as numbered above; no flow control. False, with
    // the port unchanged, when a value is not supported or the port refuses.
    bool SetLine(int baudRate, int dataBits, int parity, int stopBits);
    // Discards pending input and output.
    void Purge();
    // Lets what was written last (the end command, as a rule) leave first,
    // for as long as its bytes take on the line, then discards the unread
    // input and closes. Output still held after that (a line stopped by flow
    // control) is discarded, so that the close cannot hang.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // The output rate the port runs at now (read from the port), 0 when closed.
    int BaudRate() const;

    enum class WaitResult {
        Readable,  // input is waiting
        Woken,     // Wake() was called
        TimedOut,
        PortFailed,  // the port reports a hang-up or an error (it vanished)
        WaitFailed,  // the wait itself failed
    };
    // Waits up to timeoutMs (negative: no limit) for input, a wake-up, or a
    // failure of the port. A wake-up is consumed. Readable wins over Woken.
    WaitResult Wait(int timeoutMs);
    // Any thread: makes the current or next Wait return Woken.
    void Wake();

    // Reads what is waiting, without blocking. Returns the count read, 0 when
    // nothing is there, -1 when the port failed.
    long Read(std::uint8_t* buffer, std::size_t capacity);
    // Writes all bytes, waiting for room up to timeoutMs in all. False when
    // the port failed or the time ran out (the rest is dropped).
    bool Write(const std::uint8_t* bytes, std::size_t count, int timeoutMs = 1000);

    // errno of the last failed call, and why the last Open failed.
    int LastError() const { return lastError_; }
    SerialRefusal LastRefusal() const { return lastRefusal_; }

  private:
    int fd_ = -1;
    int wakeFd_ = -1;  // eventfd, for the life of the object
    int lastError_ = 0;
    SerialRefusal lastRefusal_ = SerialRefusal::None;
    bool hangUp_ = false;  // the last Wait saw a hang-up (worker only)
    std::string path_;
};

}  // namespace platform
