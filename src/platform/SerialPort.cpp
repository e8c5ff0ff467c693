/*
 * A termios serial device is driven here by one worker thread. OpenSerialDevice claims the
 * descriptor and its flock, and Open adds TIOCEXCL and raw, non-blocking settings. SetLine maps
 * the caller's numbers onto termios flags. Wait polls the port together with an eventfd, so a Wake
 * from another thread can interrupt it, and it records a hang-up in hangUp_ for Read to tell a
 * zero-byte read from a dead port. Failures land in lastError_ and lastRefusal_; Close drains
 * output for a time derived from the rate before flushing and releasing exclusivity.
 */
#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace platform {

namespace {

struct RateCode {
    int baud;
    speed_t code;
};
// These are the only rates SetLine accepts and the only codes BaudRate turns back into a number.
constexpr RateCode kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// A rate not in the table, such as 14400, returns false and leaves code untouched.
bool RateToCode(int baud, speed_t& code) {
    for (const auto& r : kRates) {
        if (r.baud == baud) {
            code = r.code;
            return true;
        }
    }
    return false;
}

// A code not in the table gives 0, the same value BaudRate returns for a closed port.
int CodeToRate(speed_t code) {
    for (const auto& r : kRates)
        if (r.code == code) return r.baud;
    return 0;
}

}  // namespace

int OpenSerialDevice(const std::string& path, SerialRefusal& why, int& error) {
    why = SerialRefusal::None;
    error = 0;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        why = error == EBUSY ? SerialRefusal::InUse : SerialRefusal::CannotOpen;
        return -1;
    }
    // tcgetattr fails on anything that is not a terminal, which is how a regular file is refused;
    // the flock is only tried on a terminal.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        error = errno;
        why = SerialRefusal::NotTerminal;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        why = error == EWOULDBLOCK ? SerialRefusal::InUse : SerialRefusal::CannotOpen;
    }
    // On any refusal the descriptor is closed here, so the caller is left owning nothing.
    if (why == SerialRefusal::None) return fd;
    ::close(fd);
    return -1;
}

SerialPort::SerialPort() {
    // The eventfd outlives Open and Close, so Wake works while no port is open; if creating it
    // fails, wakeFd_ stays -1 and Wake does nothing.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

SerialPort::~SerialPort() {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool SerialPort::Open(const std::string& path) {
    // Closing first releases the previous port's lock and exclusivity before the new path is
    // tried; a failed Open leaves the object closed.
    Close();
    const int fd = OpenSerialDevice(path, lastRefusal_, lastError_);
    if (fd < 0) return false;
    // TIOCEXCL keeps out later opens (except a privileged one); the lock
    // holds for every user.
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        lastError_ = errno;
        lastRefusal_ = SerialRefusal::CannotOpen;
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores carrier detect and CREAD enables the receiver; hardware and software flow
    // control are both cleared.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN 0 with VTIME 0 makes read return at once with whatever is there, which Read relies on
    // to treat 0 as nothing waiting.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        lastError_ = errno;
        lastRefusal_ = SerialRefusal::CannotOpen;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // A hang-up seen on a previous port must not make Read fail on this one.
    hangUp_ = false;
    path_ = path;
    return true;
}

// Every argument is checked before the port is touched, so a rejected value leaves the settings as
// they were.
bool SerialPort::SetLine(int baudRate, int dataBits, int parity, int stopBits) {
    if (fd_ < 0) return false;
    speed_t code{};
    if (!RateToCode(baudRate, code)) return false;
    tcflag_t size = 0;
    switch (dataBits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    // One and a half stop bits exist only for 5 data bits; termios has two.
    if (stopBits != kOneStopBit && stopBits != kOnePointFiveStopBits && stopBits != kTwoStopBits)
        return false;
    if (parity < kParityNone || parity > kParitySpace) return false;

    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        lastError_ = errno;
        return false;
    }
    if (::cfsetispeed(&tio, code) != 0 || ::cfsetospeed(&tio, code) != 0) {
        lastError_ = errno;
        return false;
    }
    // Clearing all size, parity and stop flags first means a change from, say, 7E2 to 8N1 leaves
    // no bit behind.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= size;
    // Both 1.5 and 2 map to CSTOPB.
    if (stopBits != kOneStopBit) tio.c_cflag |= CSTOPB;
    switch (parity) {
        case kParityOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case kParityEven:
            tio.c_cflag |= PARENB;
            break;
        case kParityMark:
            // CMSPAR makes parity sticky: with PARODD the bit is always 1 (mark), without it
            // always 0 (space).
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case kParitySpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        lastError_ = errno;
        return false;
    }
    return true;
}

void SerialPort::Purge() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // Discarding the output at once would drop what was written last if it
    // has not left yet: on a pseudo-terminal, whatever the other side has not
    // read. So the output queue gets the time its bytes take at the port's
    // rate (10 bits a byte), and 50 ms more.
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
        // The clamp to 50 keeps a zero rate from dividing by zero. Example: 960 bytes queued at
        // 9600 baud give 50 + 960*10*1000/9600 = 1050 ms.
        const long long baud = std::max(BaudRate(), 50);
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(50 + queued * 10LL * 1000 / baud);
        // Checks every millisecond and stops early once the queue empties; queued keeps the last
        // count seen, and stays 0 if the ioctl failed.
        while (::ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::tcflush(fd_, queued > 0 ? TCIOFLUSH : TCIFLUSH);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    // TCIOFLUSH only when bytes remain after the wait; TIOCNXCL lifts the exclusivity before the
    // descriptor closes.
    fd_ = -1;
    path_.clear();
}

int SerialPort::BaudRate() const {
    if (fd_ < 0) return 0;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) return 0;
    return CodeToRate(::cfgetospeed(&tio));
}

SerialPort::WaitResult SerialPort::Wait(int timeoutMs) {
    // With fd_ at -1 poll ignores that entry, so only a Wake or the timeout ends the wait.
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int n = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) {
        lastError_ = errno;
        // An interrupted poll reads as Woken so the caller simply loops.
        return errno == EINTR ? WaitResult::Woken : WaitResult::WaitFailed;
    }
    if (n == 0) return WaitResult::TimedOut;
    // Set on every return after a timeout, so it reflects only the latest Wait.
    hangUp_ = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        // Reading resets the eventfd counter, so several Wake calls before one Wait give a single
        // Woken.
        [[maybe_unused]] const auto got = ::read(wakeFd_, &count, sizeof count);
    }
    // Input first: a port that hangs up may still hold bytes worth reading.
    if (fds[0].revents & POLLIN) return WaitResult::Readable;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        lastError_ = fds[0].revents & POLLNVAL ? EBADF : EIO;
        return WaitResult::PortFailed;
    }
    return WaitResult::Woken;
}

void SerialPort::Wake() {
    if (wakeFd_ < 0) return;
    const std::uint64_t one = 1;
    // Adds 1 to the counter; the eventfd stays readable until Wait drains it.
    [[maybe_unused]] const auto put = ::write(wakeFd_, &one, sizeof one);
}

long SerialPort::Read(std::uint8_t* buffer, std::size_t capacity) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, capacity);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) {
            // Raw mode with VMIN 0: nothing there, unless the port hung up.
            if (!hangUp_) return 0;
            lastError_ = EIO;
            return -1;
        }
        // A signal retries the read; EAGAIN from the non-blocking descriptor just means no data.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        lastError_ = errno;
        return -1;
    }
}

bool SerialPort::Write(const std::uint8_t* bytes, std::size_t count, int timeoutMs) {
    if (fd_ < 0) return false;
    using Clock = std::chrono::steady_clock;
    // The budget covers the whole write: after a partial write, a full queue waits only for the
    // time that is left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            return false;
        }
        // The driver's queue is full: wait for room, within the budget.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            lastError_ = ETIMEDOUT;
            return false;
        }
        pollfd pfd{fd_, POLLOUT, 0};
        // A poll that times out or is interrupted loops back; the next pass writes again or finds
        // left <= 0.
        if (::poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            lastError_ = errno;
            return false;
        }
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            lastError_ = EIO;
            return false;
        }
    }
    return true;
}

}  // namespace platform
