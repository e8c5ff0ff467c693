#pragma once
// An in-memory medium between a link and the simulated device: what the
// link's worker writes goes to the device, and what the device sends goes to
// a sink (a link's OnData, or a serial port's reader).
//
// Threaded: the device runs on a thread of its own, so late answers wait
// there and not on the link's worker. Inline: the device answers inside the
// write, on the worker (no delays; the benchmark's mode).

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "DeviceSim.h"
#include "LComm.h"
#include "LLinkOwner.h"

namespace devsim {

class MemoryMedium : public LLinkWriter {
  public:
    enum class Mode { Threaded, Inline };
    using Sink = std::function<void(const std::uint8_t*, std::size_t)>;

    explicit MemoryMedium(DeviceSim& device, Mode mode = Mode::Threaded);
    ~MemoryMedium() override;

    // Where the device's bytes go. Disconnect returns once no delivery runs.
    void Connect(Sink sink);
    void Disconnect();
    // Brings a dropped link back up (the device answers again).
    void Restore();

    // The link's writer (the link's worker thread).
    void Write(const std::uint8_t* bytes, std::size_t count) override;

    // Runs fn with the device under the medium's lock (device state is shared
    // with the device thread).
    template <class Fn>
    auto WithDevice(Fn&& fn) {
        std::lock_guard l(deviceMutex_);
        return fn(device_);
    }
    bool LinkDropped() const;
    std::size_t BytesWritten() const;
    // Waits until the device has taken and answered everything written.
    bool WaitIdle(std::chrono::milliseconds limit);

  private:
    void Run();
    void Process(const BSTM& bytes, bool mayWait, bool early = false);
    void Deliver(const BSTM& bytes);

    DeviceSim& device_;
    const Mode mode_;
    std::mutex deviceMutex_;
    mutable std::mutex mutex_;  // inbox, flags
    std::condition_variable cv_;
    // Writes not yet handled, each with whether it was written before the
    // device had answered the one before it (DeviceSim::answerUnread).
    std::deque<std::pair<BSTM, bool>> inbox_;
    bool stop_ = false;
    bool dropped_ = false;
    bool processing_ = false;
    bool answered_ = false;  // the write in hand has had its answer delivered
    std::size_t bytesWritten_ = 0;
    std::mutex sinkMutex_;  // held while delivering, so Disconnect can wait it out
    Sink sink_;
    std::thread thread_;
};

// A serial port on the in-memory medium, for LComm and LCommProc.
class MemoryCommPort : public LCommPort {
  public:
    explicit MemoryCommPort(MemoryMedium& medium) : medium_(medium) {}
    bool Open(int port, int baudRate, int dataBits, int parity, int stopBits,
              LCommPortSink& sink) override;
    void Close() override { medium_.Disconnect(); }
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        medium_.Write(bytes, count);
    }
    int BaudRate() const override { return baud_; }
    void SetBaudRate(int baud) { baud_ = baud; }

  private:
    MemoryMedium& medium_;
    std::atomic<int> baud_{LComm::kDefaultBaud};
};

}  // namespace devsim
