#include "PtyDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace devsim {

PtyDevice::PtyDevice(DeviceSim& device) : device_(device) {
    stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    const int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m < 0) return;
    char name[128];
    if (::grantpt(m) != 0 || ::unlockpt(m) != 0 || ::ptsname_r(m, name, sizeof name) != 0) {
        ::close(m);
        return;
    }
    slavePath_ = name;
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeep_ >= 0) {
        // Raw from the start, so nothing the device sends is translated
        // before the link has opened the port.
        termios tio{};
        if (::tcgetattr(slaveKeep_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slaveKeep_, TCSANOW, &tio);
        }
    }
    master_ = m;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

PtyDevice::~PtyDevice() {
    const std::uint64_t one = 1;
    if (stopFd_ >= 0) {
        [[maybe_unused]] const auto n = ::write(stopFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    {
        std::lock_guard w(writeMutex_);
        CloseMaster();
    }
    if (stopFd_ >= 0) ::close(stopFd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void PtyDevice::SetChunking(std::size_t bytes, std::chrono::milliseconds gap) {
    chunk_ = bytes;
    gapMs_ = static_cast<long>(gap.count());
}

void PtyDevice::SetLinePacing(int baud) {
    line_.SetBaud(baud);
}

namespace {

// A sleep overshoots by a scheduler tick or more on a busy machine, and every
// overshoot would count against the editor: sleep to just short of the
// moment, then spin.
void WaitUntil(std::chrono::steady_clock::time_point t) {
    constexpr auto kSpin = std::chrono::microseconds(400);
    if (t - std::chrono::steady_clock::now() > kSpin) std::this_thread::sleep_until(t - kSpin);
    while (std::chrono::steady_clock::now() < t) {
    }
}

}  // namespace

void PtyDevice::Inject(const BSTM& bytes) {
    Send(bytes, std::chrono::steady_clock::now());
}

void PtyDevice::Vanish() {
    std::unique_lock w(writeMutex_);
    dropped_ = true;
    if (!running_) {
        CloseMaster();
        return;
    }
    // The device thread closes the master itself: a descriptor closed while
    // another thread polls it stays open until that poll returns, and the
    // line would not hang up.
    vanishing_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
    vanished_.wait(w, [&] { return master_ < 0 || !running_; });
    CloseMaster();
}

void PtyDevice::CloseMaster() {
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    // The kept slave would hold the line up; a vanished port has no side left.
    if (slaveKeep_ >= 0) {
        ::close(slaveKeep_);
        slaveKeep_ = -1;
    }
}

bool PtyDevice::Pause(std::chrono::milliseconds d) {
    if (d.count() <= 0) return true;
    pollfd p{stopFd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(d.count())) == 0;
}

void PtyDevice::Send(const BSTM& bytes, std::chrono::steady_clock::time_point start) {
    if (line_.Paced()) {
        std::size_t at = 0;
        for (const PacedLine::Group& g : line_.Transmit(start, bytes.size())) {
            WaitUntil(g.out);
            if (!Write(bytes.data() + at, g.count)) return;
            at += g.count;
        }
        return;
    }
    const std::size_t chunk = chunk_ == 0 ? bytes.size() : chunk_.load();
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        if (at > 0 && !Pause(std::chrono::milliseconds(gapMs_.load()))) return;
        if (!Write(bytes.data() + at, std::min(chunk, bytes.size() - at))) return;
    }
}

bool PtyDevice::Write(const std::uint8_t* bytes, std::size_t n) {
    std::lock_guard w(writeMutex_);
    if (master_ < 0) return false;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = ::write(master_, bytes + done, n - done);
        if (k > 0) {
            done += static_cast<std::size_t>(k);
        } else if (k < 0 && errno == EAGAIN) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else if (!(k < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

bool PtyDevice::WaitUntilTaken(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            // Under the lock the reader reads with, so that no read is half
            // counted. A poll of the master also moves on what the slave wrote
            // and the terminal has not yet handed over.
            std::lock_guard w(writeMutex_);
            if (master_ < 0) return true;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 0) >= 0 && !(p.revents & POLLIN) && bytesTaken_ == bytesReceived_)
                return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyDevice::Run() {
    std::uint8_t buf[512];
    // A device's UART takes a request in as it arrives. This thread, asleep in
    // poll, must first be woken, which on a virtual machine can take from tens
    // of microseconds to milliseconds, and on a paced line each wake-up would
    // count as time the editor took. So after an answer on a paced line the
    // device listens actively for a while, by when the editor's next request
    // of a transfer is usually there. It gives the processor up between two
    // looks: the kernel worker that carries the bytes across the terminal may
    // be waiting for this very processor.
    constexpr auto kListen = std::chrono::milliseconds(1);
    std::chrono::steady_clock::time_point listenUntil{};
    for (;;) {
        int m;
        {
            std::lock_guard w(writeMutex_);
            if (vanishing_) {
                CloseMaster();
                vanishing_ = false;
                vanished_.notify_all();
            }
            m = master_;
        }
        pollfd fds[3] = {{stopFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {m, POLLIN, 0}};
        int ready = 0;
        while (ready == 0 && std::chrono::steady_clock::now() < listenUntil) {
            ready = ::poll(fds, 3, 0);
            if (ready == 0) sched_yield();
        }
        listenUntil = {};
        if (ready == 0) ready = ::poll(fds, 3, -1);
        if (ready < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) break;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto n = ::read(wakeFd_, &count, sizeof count);
            continue;
        }
        if (m < 0 || !(fds[2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n;
        {
            std::lock_guard w(writeMutex_);
            if (master_ < 0) continue;
            n = ::read(master_, buf, sizeof buf);
            if (n > 0) bytesReceived_ += static_cast<std::size_t>(n);
        }
        if (n <= 0) {
            // No slave open at this moment (between two links): wait a little.
            if (!Pause(std::chrono::milliseconds(5))) break;
            continue;
        }
        // The device answers at once: its answer starts when the request's
        // last byte is in, which on a paced line is when it has crossed it.
        auto in = std::chrono::steady_clock::now();
        if (line_.Paced()) {
            in = line_.Receive(in, static_cast<std::size_t>(n));
            WaitUntil(in);
        }
        if (dropped_) {
            bytesTaken_ += static_cast<std::size_t>(n);
            continue;
        }
        std::vector<Transmission> out;
        {
            std::lock_guard d(deviceMutex_);
            out = device_.Receive(buf, static_cast<std::size_t>(n));
        }
        bytesTaken_ += static_cast<std::size_t>(n);
        bool stop = false;
        for (auto& t : out) {
            if (t.dropLink) {
                dropped_ = true;  // the device stops answering, the port stays
                break;
            }
            if (t.delay.count() > 0) {
                if (!Pause(t.delay)) {
                    stop = true;
                    break;
                }
                in = std::chrono::steady_clock::now();
            }
            // From the moment the request was in, not from when this thread
            // got round to it: a late wake of the simulator is no time the
            // editor took.
            Send(t.bytes, in);
        }
        if (stop) break;
        if (line_.Paced() && !out.empty()) listenUntil = std::chrono::steady_clock::now() + kListen;
    }
    std::lock_guard w(writeMutex_);
    running_ = false;
    vanished_.notify_all();
}

}  // namespace devsim
