#pragma once
// The simulated device on a pseudo-terminal: the serial link opens the slave
// (SlavePath) as it would a real port, and the device answers on the master
// from a thread of its own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceSim.h"
#include "PacedLine.h"

namespace devsim {

class PtyDevice {
  public:
    explicit PtyDevice(DeviceSim& device);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // False when no pseudo-terminal could be made.
    bool IsOpen() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }

    // Writes each answer in pieces of `bytes`, `gap` apart (0: whole).
    void SetChunking(std::size_t bytes, std::chrono::milliseconds gap);
    // Runs the line at `baud` with 10 bits a byte (8N1), both ways: a
    // request counts as arrived when its last byte would have, the device
    // answers at once, and its answer leaves byte by byte at the line's rate.
    // After each answer the device listens actively for a moment (a busy
    // thread for up to a millisecond an answer), so that its own wake-up is
    // not counted as the editor's time. 0: no pacing (bytes move as fast as
    // the pseudo-terminal takes them).
    void SetLinePacing(int baud);
    // Bytes the device sends on its own (noise, a stray frame).
    void Inject(const BSTM& bytes);
    // The port vanishes: the master closes and the slave side hangs up.
    // Returns once it has.
    void Vanish();

    template <class Fn>
    auto WithDevice(Fn&& fn) {
        std::lock_guard l(deviceMutex_);
        return fn(device_);
    }
    std::size_t BytesReceived() const { return bytesReceived_; }
    // Returns true once every byte written to the port so far has reached the
    // device (and its answer has started), false if that takes past `limit`.
    // A test that looks at what the device took, once the program on the
    // other side has ended, waits here first: the bytes cross the terminal
    // and wake this side's thread in their own time.
    bool WaitUntilTaken(std::chrono::milliseconds limit);

  private:
    void Run();
    void CloseMaster();  // writeMutex_ held
    // A paced line starts the bytes at `start` or when it is next free,
    // whichever is later.
    void Send(const BSTM& bytes, std::chrono::steady_clock::time_point start);
    bool Pause(std::chrono::milliseconds d);               // false when stopping
    bool Write(const std::uint8_t* bytes, std::size_t n);  // false: the port is gone

    DeviceSim& device_;
    std::mutex deviceMutex_;
    std::mutex writeMutex_;
    int master_ = -1;
    int slaveKeep_ = -1;      // keeps the pty up while no link has it open
    int stopFd_ = -1;         // eventfd
    int wakeFd_ = -1;         // eventfd: Run looks at vanishing_
    bool vanishing_ = false;  // under writeMutex_
    bool running_ = false;    // under writeMutex_: Run is in its loop
    std::condition_variable vanished_;
    std::string slavePath_;
    PacedLine line_;  // its times: the device thread's
    std::atomic<std::size_t> chunk_{0};
    std::atomic<long> gapMs_{0};
    std::atomic<std::size_t> bytesReceived_{0};  // read from the port (under writeMutex_)
    std::atomic<std::size_t> bytesTaken_{0};     // of them, handed to the device
    std::atomic<bool> dropped_{false};
    std::thread thread_;
};

}  // namespace devsim
