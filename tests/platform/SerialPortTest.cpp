// The termios port on a pseudo-terminal: line settings, the wait and its
// wake-up, reads and writes, and a hang-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

#include "SerialPort.h"

namespace serial_port_test {

using namespace std::chrono_literals;
using platform::OpenSerialDevice;
using platform::SerialPort;
using platform::SerialRefusal;
using Result = SerialPort::WaitResult;

namespace {

// The master side of a pseudo-terminal; the port opens the slave.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0 &&
            ::ptsname_r(master, name, sizeof name) == 0)
            slave = name;
    }
    ~Pty() { CloseMaster(); }
    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    int master = -1;
    std::string slave;
};

TEST(SerialPort, SetsTheLineAndRefusesWhatTermiosLacks) {
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.slave));
    EXPECT_TRUE(port.SetLine(115200, 8, SerialPort::kParityNone, SerialPort::kOneStopBit));
    EXPECT_EQ(port.BaudRate(), 115200);
    EXPECT_TRUE(port.SetLine(57600, 7, SerialPort::kParityEven, SerialPort::kTwoStopBits));
    EXPECT_EQ(port.BaudRate(), 57600);
    for (auto [baud, bits, parity, stop] : {std::tuple{128000, 8, 0, 0}, std::tuple{9600, 9, 0, 0},
                                            std::tuple{9600, 8, 5, 0}, std::tuple{9600, 8, 0, 3}}) {
        EXPECT_FALSE(port.SetLine(baud, bits, parity, stop)) << baud << " " << bits;
        EXPECT_EQ(port.BaudRate(), 57600);  // unchanged
    }
    port.Close();
    EXPECT_EQ(port.BaudRate(), 0);
}

TEST(SerialPort, WaitsForInputOrAWakeUpAndReadsWhatCame) {
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.slave));
    EXPECT_EQ(port.Wait(20), Result::TimedOut);

    std::thread waker([&] {
        std::this_thread::sleep_for(30ms);
        port.Wake();
    });
    EXPECT_EQ(port.Wait(5000), Result::Woken);
    waker.join();
    port.Wake();  // a wake-up before the wait is not lost
    EXPECT_EQ(port.Wait(5000), Result::Woken);
    EXPECT_EQ(port.Wait(0), Result::TimedOut);  // and it is consumed

    const std::uint8_t out[] = {0x10, 0x02, 0x0D, 0x0A, 0x11, 0x13};  // raw: nothing translated
    ASSERT_EQ(::write(pty.master, out, sizeof out), static_cast<ssize_t>(sizeof out));
    ASSERT_EQ(port.Wait(5000), Result::Readable);
    std::uint8_t in[16];
    ASSERT_EQ(port.Read(in, sizeof in), 6);
    EXPECT_EQ(0, std::memcmp(in, out, sizeof out));
    EXPECT_EQ(port.Read(in, sizeof in), 0);  // nothing more, no wait

    ASSERT_TRUE(port.Write(out, sizeof out));
    std::uint8_t echo[16];
    ASSERT_EQ(::read(pty.master, echo, sizeof echo), 6);
    EXPECT_EQ(0, std::memcmp(echo, out, sizeof out));
}

TEST(SerialPort, WhatWasWrittenLastLeavesBeforeTheClose) {
    // The end command goes out just before a link closes: the close must not
    // throw it away before the other side has read it. The bytes cross the
    // terminal in a kernel worker of their own, so a close that discards the
    // output loses them now and then: many rounds show it.
    constexpr int kRounds = 200;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        Pty pty;
        SerialPort port;
        ASSERT_TRUE(port.Open(pty.slave));
        ASSERT_TRUE(port.SetLine(115200, 8, SerialPort::kParityNone, SerialPort::kOneStopBit));
        const std::uint8_t end[] = {0x10, 0x02, 0x00, 0x01, 0x01, 0x11, 0x10, 0x03, 0x10};
        ASSERT_TRUE(port.Write(end, sizeof end));
        port.Close();

        std::uint8_t got[32];
        std::size_t have = 0;
        pollfd p{pty.master, POLLIN, 0};
        while (have < sizeof end && ::poll(&p, 1, 200) == 1) {
            const ssize_t n = ::read(pty.master, got + have, sizeof got - have);
            if (n <= 0) break;
            have += static_cast<std::size_t>(n);
        }
        if (have != sizeof end || std::memcmp(got, end, sizeof end) != 0) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << kRounds << " rounds";
}

TEST(SerialPort, AHangUpIsAPortFailure) {
    Pty pty;
    SerialPort port;
    ASSERT_TRUE(port.Open(pty.slave));
    pty.CloseMaster();
    std::uint8_t in[4];
    Result r = port.Wait(1000);
    if (r == Result::Readable)
        EXPECT_EQ(port.Read(in, sizeof in), -1);
    else
        EXPECT_EQ(r, Result::PortFailed);
    const std::uint8_t out[] = {1};
    EXPECT_FALSE(port.Write(out, 1));
}

TEST(SerialPort, OpensOnlyAFreeTerminalAndSaysWhyNot) {
    Pty pty;
    SerialPort first, second, other;
    EXPECT_FALSE(other.Open("/dev/null"));
    EXPECT_EQ(other.LastRefusal(), SerialRefusal::NotTerminal);
    EXPECT_FALSE(other.Open("/dev/no-such-port"));
    EXPECT_EQ(other.LastRefusal(), SerialRefusal::CannotOpen);
    EXPECT_EQ(other.LastError(), ENOENT);
    EXPECT_FALSE(other.IsOpen());
    ASSERT_TRUE(first.Open(pty.slave));
    // Held: an unprivileged open is refused by the exclusive hold (EBUSY), a
    // privileged one by the lock; either way the port is in use.
    EXPECT_FALSE(second.Open(pty.slave));
    EXPECT_EQ(second.LastRefusal(), SerialRefusal::InUse);
    SerialRefusal why{};
    int error = 0;
    EXPECT_EQ(OpenSerialDevice(pty.slave, why, error), -1);
    EXPECT_EQ(why, SerialRefusal::InUse);
    first.Close();
    EXPECT_TRUE(second.Open(pty.slave));
    EXPECT_EQ(second.LastRefusal(), SerialRefusal::None);
}

}  // namespace

}  // namespace serial_port_test
