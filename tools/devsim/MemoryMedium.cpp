/*
 * In Threaded mode, Write queues each write for a device thread that Run drives; in Inline mode,
 * Write hands the bytes straight to Process. Process feeds the bytes to the DeviceSim under
 * deviceMutex_ and delivers each transmission through the sink, waiting out a delay only on the
 * device thread. mutex_ guards the queue and flags, and sinkMutex_ lets Disconnect wait out a
 * delivery.
 */
#include "MemoryMedium.h"

namespace devsim {

MemoryMedium::MemoryMedium(DeviceSim& device, Mode mode) : device_(device), mode_(mode) {
    // Inline mode has no thread, and Process runs on the writer.
    if (mode_ == Mode::Threaded) thread_ = std::thread([this] { Run(); });
}

MemoryMedium::~MemoryMedium() {
    {
        std::lock_guard l(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void MemoryMedium::Connect(Sink sink) {
    std::lock_guard s(sinkMutex_);
    sink_ = std::move(sink);
}

void MemoryMedium::Disconnect() {
    std::lock_guard s(sinkMutex_);
    sink_ = nullptr;
}

void MemoryMedium::Restore() {
    {
        std::lock_guard l(mutex_);
        dropped_ = false;
    }
    // Also clears the device's fault, which may be what dropped the link.
    WithDevice([](DeviceSim& d) { d.SetFault(Fault::None); });
}

bool MemoryMedium::LinkDropped() const {
    std::lock_guard l(mutex_);
    return dropped_;
}

std::size_t MemoryMedium::BytesWritten() const {
    std::lock_guard l(mutex_);
    return bytesWritten_;
}

void MemoryMedium::Write(const std::uint8_t* bytes, std::size_t count) {
    BSTM data(bytes, bytes + count);
    {
        std::lock_guard l(mutex_);
        bytesWritten_ += count;
        // Bytes written to a dropped link are still counted.
        if (dropped_) return;  // a dead link swallows what is written
        if (mode_ == Mode::Threaded) {
            // The early flag is true while an earlier write is queued or the one in hand has not
            // had its answer delivered; Process hands it to answerUnread.
            inbox_.emplace_back(std::move(data), !inbox_.empty() || (processing_ && !answered_));
            cv_.notify_all();
            return;
        }
    }
    Process(data, false);
}

bool MemoryMedium::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock l(mutex_);
    return cv_.wait_for(l, limit, [&] { return inbox_.empty() && !processing_; });
}

void MemoryMedium::Run() {
    std::unique_lock l(mutex_);
    for (;;) {
        cv_.wait(l, [&] { return stop_ || !inbox_.empty(); });
        if (stop_) return;
        auto [data, early] = std::move(inbox_.front());
        inbox_.pop_front();
        // processing_ stays set until Process returns, so WaitIdle also waits out a transmission's
        // delay.
        processing_ = true;
        answered_ = false;
        l.unlock();
        Process(data, true, early);
        l.lock();
        processing_ = false;
        cv_.notify_all();
    }
}

void MemoryMedium::Process(const BSTM& bytes, bool mayWait, bool early) {
    std::vector<Transmission> out;
    {
        std::lock_guard d(deviceMutex_);
        device_.answerUnread = early;
        out = device_.Receive(bytes);
    }
    for (auto& t : out) {
        if (t.dropLink) {
            std::lock_guard l(mutex_);
            dropped_ = true;
            return;
        }
        if (mayWait && t.delay.count() > 0) {
            std::unique_lock l(mutex_);
            // The destructor's stop_ ends the wait early and drops the remaining transmissions
            // undelivered.
            if (cv_.wait_for(l, t.delay, [&] { return stop_; })) return;
        }
        {
            std::lock_guard l(mutex_);
            answered_ = true;
        }
        Deliver(t.bytes);
    }
}

void MemoryMedium::Deliver(const BSTM& bytes) {
    std::lock_guard s(sinkMutex_);
    if (sink_ && !bytes.empty()) sink_(bytes.data(), bytes.size());
}

bool MemoryCommPort::Open(int, int, int, int, int, LCommPortSink& sink) {
    // The sink is captured by reference and must live until Close disconnects it.
    medium_.Connect([&sink](const std::uint8_t* b, std::size_t n) { sink.OnPortData(b, n); });
    return true;
}

}  // namespace devsim
