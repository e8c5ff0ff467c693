// Where the USB and serial links differ from the network link.

#include <gtest/gtest.h>

#include <thread>

#include "LComm.h"
#include "LUsb.h"
#include "LinkTestSupport.h"
#include "QueuedMessageTarget.h"

namespace l_transports_test {

using namespace std::chrono_literals;
using linktest::Reply;
using linktest::Request;
using Clock = std::chrono::steady_clock;

namespace {

// The time-out of the USB silence tests: long enough that a loaded machine's
// scheduling cannot make two of them look like six.
constexpr std::chrono::milliseconds kUsbTimeout = 150ms;

// Time from the first write of the request until the no-reply error.
std::chrono::milliseconds UsbSilence(std::uint8_t code) {
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    LUsbProc link(owner, gui, writer);
    link.SetKeepAliveOff(true);
    link.SetTimeout(static_cast<std::uint32_t>(kUsbTimeout.count()));
    link.SetMaxRetries(1);
    EXPECT_TRUE(link.Open());
    link.SendFrameEx(Request(code), true);
    EXPECT_TRUE(gui.ProcessUntil([&] { return !owner.errors.empty(); }, 10s));
    const auto at = Clock::now();
    EXPECT_EQ(writer.Count(), 2u);  // 1 + retries, never during the extra waits
    link.Close();
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - writer.Times()[0]);
}

TEST(UsbLink, ASilentDeviceGetsFourMoreTimeoutsExceptFor0x05) {
    // retries 1: the error follows the 6th silent time-out, or the 2nd while
    // the pending request is 0x05.
    EXPECT_GE(UsbSilence(0x2C), 6 * kUsbTimeout);
    const auto short0x05 = UsbSilence(0x05);
    EXPECT_GE(short0x05, 2 * kUsbTimeout);
    EXPECT_LT(short0x05, 6 * kUsbTimeout);
}

class FakePort : public LCommPort {
  public:
    bool Open(int port, int baudRate, int dataBits, int parity, int stopBits,
              LCommPortSink& sink) override {
        opened = {port, baudRate, dataBits, parity, stopBits};
        sink_ = &sink;
        return !refuse;
    }
    void Close() override {
        sink_ = nullptr;
        ++closes;
    }
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        writer.Write(bytes, count);
    }
    int BaudRate() const override { return baud; }

    void Receive(const BSTM& b) { sink_->OnPortData(b.data(), b.size()); }
    void Fail(int code) { sink_->OnPortFailed(code); }

    std::vector<int> opened;
    bool refuse = false;
    int baud = 115200;
    int closes = 0;
    linktest::RecordingWriter writer;

  private:
    LCommPortSink* sink_ = nullptr;
};

class SerialLink : public testing::Test {
  protected:
    SerialLink() { link.SetKeepAliveOff(true); }
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    FakePort port;
    LCommProc link{owner, gui, port};
};

TEST_F(SerialLink, OpenChecksPortAndRate) {
    EXPECT_FALSE(link.Open(0, 115200, 8, 0, 0));
    EXPECT_FALSE(link.Open(99, 115200, 8, 0, 0));
    EXPECT_FALSE(link.Open(3, 1199, 8, 0, 0));
    EXPECT_FALSE(link.Open(3, 128001, 8, 0, 0));
    EXPECT_TRUE(port.opened.empty());
    port.refuse = true;
    EXPECT_FALSE(link.Open(3, 115200, 8, 0, 0));
    port.refuse = false;
    ASSERT_TRUE(link.Open(12, 115200, 8, 0, 0));
    EXPECT_EQ(port.opened, (std::vector<int>{12, 115200, 8, 0, 0}));
    EXPECT_FALSE(link.Open(12, 115200, 8, 0, 0));
    link.Close();
    EXPECT_EQ(port.closes, 1);
}

TEST_F(SerialLink, LogsEveryHandOverAndEveryFrameAndChecksTheRate) {
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    const BSTM a = Request(0x13), b = Request(0x2C);
    link.SendFrameEx(a, true);
    link.SendFrameEx(b, true);
    ASSERT_TRUE(port.writer.WaitForCount(1, 3s));
    port.Receive(Reply(0x13, {'O'}));
    ASSERT_TRUE(gui.ProcessUntil([&] { return owner.frames.size() == 1; }, 3s));
    port.baud = 57600;                             // the device now answers at another rate
    ASSERT_TRUE(port.writer.WaitForCount(2, 3s));  // b has gone out: its answer may come
    port.Receive(Reply(0x2C, BSTM(10, 0)));
    ASSERT_TRUE(gui.ProcessUntil([&] { return owner.altBaudFrames.size() == 1; }, 3s));
    gui.ProcessFor(10ms);
    EXPECT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.comWrites, (std::vector<BSTM>{a, b}));
    EXPECT_EQ(owner.comReads, (std::vector<BSTM>{Reply(0x13, {'O'}), Reply(0x2C, BSTM(10, 0))}));
}

TEST_F(SerialLink, FreeResendsComeBeforeTheCountedOnes) {
    link.SetTimeout(20);
    link.SetMaxRetries(1);
    link.SetFreeResends(1);
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    link.SendFrameEx(Request(0x10), true);
    ASSERT_TRUE(gui.ProcessUntil([&] { return !owner.errors.empty(); }, 3s));
    EXPECT_EQ(port.writer.Count(), 3u);         // first, free resend, one counted resend
    EXPECT_TRUE(owner.comWrites.size() == 1u);  // resends are not logged
}

TEST_F(SerialLink, FramesOfLengthZeroCompleteAtEightBytes) {
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    // The connect takes any payload; a frame of length zero holds no code
    // (the end's 10 stands where the code would be), so it answers nothing,
    // whether it comes before the request goes out or while it waits.
    const BSTM lenZero{0x10, 0x02, 0x01, 0x00, 0x00, 0x10, 0x03, 0x00};
    port.Receive(lenZero);
    link.SendFrameEx(Request(0x10), true);
    ASSERT_TRUE(port.writer.WaitForCount(1, 3s));
    port.Receive(lenZero);
    // Whole frames, though no answer to anything: the link drops them as such.
    ASSERT_TRUE(gui.ProcessUntil([&] { return owner.dropped.size() == 2; }, 3s));
    EXPECT_EQ(owner.dropped[0], lenZero);
    EXPECT_EQ(owner.dropped[1], lenZero);
    EXPECT_TRUE(owner.frames.empty());
}

TEST_F(SerialLink, KeepAliveSetsTheShortSerialTimeout) {
    link.SetKeepAliveOff(false);
    link.SetKeepAliveInterval(20);
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    ASSERT_TRUE(gui.ProcessUntil([&] { return port.writer.Count() >= 1; }, 3s));
    EXPECT_EQ(port.writer.Writes()[0], Request(0x12));
    EXPECT_EQ(link.GetTimeout(), 2000u);
}

TEST_F(SerialLink, AFailedPortEndsTheWorkerWithAnError) {
    ASSERT_TRUE(link.Open(3, 115200, 8, 0, 0));
    link.SendFrameEx(Request(0x13, {}, 4), true);
    ASSERT_TRUE(port.writer.WaitForCount(1, 3s));
    port.Fail(kLinkErrorWaitFailed);
    ASSERT_TRUE(gui.ProcessUntil([&] { return !owner.errors.empty(); }, 3s));
    EXPECT_EQ(owner.errors[0].code, kLinkErrorWaitFailed);
    EXPECT_EQ(owner.errors[0].argument, 4);
    const auto end = Clock::now() + 3s;
    while (link.IsRunning() && Clock::now() < end) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(link.IsRunning());
    link.Close();
}

}  // namespace

}  // namespace l_transports_test
