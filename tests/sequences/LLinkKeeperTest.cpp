// The one owner of the links, as every program uses it: the send path and the
// settings go to the active link, a link released inside its own delivery is
// closed only once that delivery has returned, a late report of a link let go
// of is dropped, and the cause of a link's end is kept for the program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceSim.h"
#include "LComm.h"
#include "LLinkKeeper.h"
#include "LNet.h"
#include "LUsb.h"
#include "QueuedMessageTarget.h"
#include "SequenceRig.h"

namespace l_link_keeper_test {

using namespace seqtest;
using namespace std::chrono_literals;
using ostrel::LinkFailure;
using ostrel::LLinkKeeper;

namespace {

// Every medium at once, recording what each writes.
class RecordingMedia : public ostrel::LLinkMedia, public LCommPort {
  public:
    class Writer : public LLinkWriter {
      public:
        void Write(const std::uint8_t* bytes, std::size_t count) override {
            std::lock_guard l(mutex_);
            frames_.emplace_back(bytes, bytes + count);
        }
        std::vector<BSTM> Frames() {
            std::lock_guard l(mutex_);
            return frames_;
        }

      private:
        std::mutex mutex_;
        std::vector<BSTM> frames_;
    };

    // LLinkMedia
    LCommPort* SerialPort() override { return withSerial ? this : nullptr; }
    LLinkWriter* UsbWriter() override { return &usb; }
    LLinkWriter* NetWriter() override { return &net; }
    void LinkOpened(LinkKind kind, LLink&) override { opened.push_back(kind); }
    void LinkReleased(LinkKind kind) override { released.push_back(kind); }
    std::string LinkName(LinkKind kind) const override {
        return kind == LinkKind::Serial ? "/dev/ttyS0" : "IP : x";
    }
    // LCommPort
    bool Open(int, int, int, int, int, LCommPortSink&) override { return true; }
    void Close() override {}
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        serial.Write(bytes, count);
    }
    int BaudRate() const override { return LComm::kDefaultBaud; }

    bool withSerial = true;
    Writer serial, usb, net;
    std::vector<LinkKind> opened, released;
};

// A frame as the link hands it to its owner, answering `request`.
void Deliver(ostrel::LLinkKeeper& keeper, LLinkId link, const BSTM& frame,
             const LCmd& request = LCmd(1, mcs::KeepAlive)) {
    keeper.OnLinkFrame(link, {frame, LCmd(frame, kFrameFull), request, 0});
}

struct KeeperRig {
    platform::QueuedMessageTarget gui;
    RecordingMedia media;
    LLinkKeeper keeper{gui, media};
    SequenceRig seq;

    KeeperRig() { keeper.sequences = &seq.seq; }
    ~KeeperRig() {
        keeper.ReleaseAll();
        gui.ProcessPending();
    }
    // Runs the event thread until pred holds (it may change on a worker).
    bool Eventually(const std::function<bool()>& pred) {
        for (int i = 0; i < 500 && !pred(); ++i) gui.ProcessFor(10ms);
        return pred();
    }
    // A reply of the device, through the link's own worker and framer.
    // The device's answer, once the request it answers has gone out.
    void Reply(LLink& link, std::uint8_t code, const BSTM& payload = {}) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (link.HasUnwritten() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const BSTM frame = devsim::DeviceSim::BuildReply(keeper.DeviceId(), code, payload);
        link.OnData(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }
};

TEST(LinkKeeper, TheSendPathAndTheSettingsAddressSerialElseUsbElseNetwork) {
    KeeperRig r;
    // No link: nothing to send to, nothing to set, nothing breaks.
    r.keeper.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
    r.keeper.SetLinkTimeout(100);
    EXPECT_EQ(r.keeper.LinkTimeoutMs(), 0);

    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
    r.keeper.SetLinkTimeout(4000);
    r.keeper.SetLinkMaxRetries(3);
    r.keeper.SetKeepAliveOff(true);
    EXPECT_EQ(r.keeper.NetLink()->GetTimeout(), 4000u);
    EXPECT_EQ(r.keeper.NetLink()->GetMaxRetries(), 3);
    EXPECT_TRUE(r.keeper.NetLink()->GetKeepAliveOff());
    EXPECT_EQ(r.keeper.LinkName(), "IP : x");

    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Usb));
    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Serial));
    EXPECT_EQ(r.media.opened, (std::vector{LinkKind::Net, LinkKind::Usb, LinkKind::Serial}));
    r.keeper.SetLinkTimeout(1000);
    r.keeper.SetKeepAliveOff(false);
    EXPECT_TRUE(r.keeper.SetDeviceId(7));
    EXPECT_FALSE(r.keeper.SetDeviceId(255));
    EXPECT_EQ(r.keeper.DeviceId(), 7);
    EXPECT_EQ(r.keeper.ComLink()->GetTimeout(), 1000u);
    EXPECT_EQ(r.keeper.ComLink()->GetDeviceId(), 7);
    EXPECT_EQ(r.keeper.NetLink()->GetTimeout(), 4000u);
    EXPECT_EQ(r.keeper.NetLink()->GetDeviceId(), 1);
    EXPECT_EQ(r.keeper.LinkName(), "/dev/ttyS0");

    r.keeper.SendCmd(CM_MCS_CMD(7, mcs::Identify), true);
    EXPECT_TRUE(r.Eventually([&] { return !r.media.serial.Frames().empty(); }));
    EXPECT_TRUE(r.media.usb.Frames().empty());
    EXPECT_TRUE(r.media.net.Frames().empty());

    // Released, the serial link leaves the USB link as the active one.
    r.keeper.ReleaseLink(LinkKind::Serial);
    EXPECT_EQ(r.keeper.ActiveLink(), r.keeper.UsbLink());
    EXPECT_EQ(r.keeper.LinkName(), "USB");
}

TEST(LinkKeeper, TheTestTimeScaleComesFromTheEnvironmentAndEachLinkTakesIt) {
    // Scaled down for a test of a late answer, never below the floor (a
    // time-out asked shorter stays as asked); scaled up for a test whose
    // point is no time-out; anything else: the time-outs as asked.
    struct Row {
        const char* value;
        double scale;
        std::uint32_t asked, timeOut;
    };
    const Row rows[] = {
        {"0.02", 0.02, 10'000, LLink::kScaledTimeoutFloorMs},
        {"0.5", 0.5, 1'500, LLink::kScaledTimeoutFloorMs},
        {"0.02", 0.02, 500, 500},
        {"0.5", 0.5, 4'000, 2'000},
        {"5", 5.0, 1'000, 5'000},
        {"10", 10.0, 50'000, 500'000},
        {"11", 1.0, 1'000, 1'000},
        {"0", 1.0, 1'000, 1'000},
        {"-2", 1.0, 1'000, 1'000},
        {"2x", 1.0, 1'000, 1'000},
        {"", 1.0, 1'000, 1'000},
    };
    const char* variable = LLinkKeeper::kTimeScaleVariable;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.value + "\"");
        ::setenv(variable, row.value, 1);
        KeeperRig r;
        ::unsetenv(variable);
        EXPECT_EQ(r.keeper.TimeScale(), row.scale);
        ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
        EXPECT_EQ(r.keeper.ActiveLink()->Scaled(row.asked), row.timeOut);
    }
}

TEST(LinkKeeper, ALinkWithoutItsMediumDoesNotOpen) {
    KeeperRig r;
    r.media.withSerial = false;
    EXPECT_FALSE(r.keeper.OpenLink(LinkKind::Serial));
    EXPECT_FALSE(r.keeper.HasLink(LinkKind::Serial));
    EXPECT_TRUE(r.media.opened.empty());
    // The link that did not open still names the attempt.
    EXPECT_EQ(r.keeper.LinkName(), "/dev/ttyS0");
}

TEST(LinkKeeper, AReleaseInsideTheLinksOwnDeliveryClosesItOnceTheDeliveryHasReturned) {
    KeeperRig r;
    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
    LLink* link = r.keeper.NetLink();
    r.keeper.SendCmd(CM_MCS_CMD(1, mcs::Identify), true);  // frame mode, a request in flight
    bool inDelivery = false, stillRunning = false;
    // The identity reply tells the connect window the device answered; its
    // handling lets the link go, there and then.
    r.seq.host.windows.connectWindow.onScan = [&](std::uint8_t) {
        inDelivery = true;
        r.keeper.ReleaseLink(LinkKind::Net);
        stillRunning = link->IsRunning();
    };
    r.Reply(*link, mcs::Identify, BSTM{'O', 's', 't', 'r', 'e', 'l'});
    ASSERT_TRUE(r.Eventually([&] { return inDelivery; }));
    EXPECT_TRUE(stillRunning);  // a close there would wait for the very call that ran
    EXPECT_EQ(r.keeper.NetLink(), nullptr);
    EXPECT_EQ(r.media.released, std::vector{LinkKind::Net});
    // The posted close runs once the delivery has returned: the worker is
    // joined without anything waiting for it.
    r.gui.ProcessFor(50ms);
}

TEST(LinkKeeper, ALateErrorOfALinkLetGoOfIsDropped) {
    KeeperRig r;
    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
    r.seq.seq.connected = true;
    r.keeper.OnLinkError(r.keeper.NetLink()->Id() + 1000, kLinkErrorNoReply, 1);
    EXPECT_NE(r.keeper.NetLink(), nullptr);
    EXPECT_TRUE(r.seq.seq.connected);
    EXPECT_EQ(r.keeper.Failure(), LinkFailure::None);
}

TEST(LinkKeeper, KeepsWhyTheLinkEndedUntilTheNextOpen) {
    struct Case {
        int code;
        LinkFailure failure;
    };
    for (const Case c : {Case{kLinkErrorNoReply, LinkFailure::NoReply},
                         Case{kLinkErrorOverflow, LinkFailure::Flooded},
                         Case{kLinkErrorPeerClosed, LinkFailure::PeerClosed},
                         Case{kLinkErrorPortEvents, LinkFailure::PortFailed},
                         Case{kLinkErrorWaitFailed, LinkFailure::PortFailed},
                         Case{kLinkErrorCloseTimeout, LinkFailure::None}}) {
        SCOPED_TRACE(c.code);
        KeeperRig r;
        ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
        r.seq.seq.connected = true;
        r.keeper.OnLinkError(r.keeper.NetLink()->Id(), c.code, 0);
        // The sequences end the connection on every error of the open link.
        EXPECT_FALSE(r.seq.seq.connected);
        EXPECT_EQ(r.keeper.Failure(), c.failure);
        ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
        EXPECT_EQ(r.keeper.Failure(), LinkFailure::None);
    }
}

TEST(LinkKeeper, AnEndingLinkHearsNothingAndTakesNoFurtherRequest) {
    KeeperRig r;
    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
    const LLinkId id = r.keeper.NetLink()->Id();
    // The device has answered on this link: it is owed the end command.
    Deliver(r.keeper, id, devsim::DeviceSim::BuildReply(1, 0x01, BSTM{0}));
    r.keeper.SendCmd(CM_MCS_CMD(1, mcs::Identify), true);  // in flight, never answered
    ASSERT_TRUE(r.Eventually([&] { return !r.media.net.Frames().empty(); }));
    r.seq.seq.connecting = r.seq.seq.connected = true;
    int pumped = 0;
    r.keeper.EndLink(ostrel::WaitingFrames::Send,
                     [&](const std::function<bool()>& done, std::chrono::steady_clock::time_point) {
                         ++pumped;
                         EXPECT_FALSE(done());  // the identify request still waits for its answer
                         r.keeper.SendCmd(CM_MCS_CMD(1, mcs::KeepAlive), false);
                         r.keeper.OnLinkError(id, kLinkErrorNoReply, 1);
                         EXPECT_TRUE(done());  // the link gave up: nothing more comes of it
                         Deliver(r.keeper, id, devsim::DeviceSim::BuildReply(1, 0x10, {}));
                     });
    EXPECT_EQ(pumped, 1);
    // The end command went through the sequences' host, once.
    EXPECT_EQ(r.seq.host.Requests(), (std::vector<Sent>{{mcs::EndConnection, {}, true}}));
    EXPECT_TRUE(r.seq.seq.connecting);  // the connect reply was not heard
    EXPECT_TRUE(r.seq.seq.connected);   // nor the error
    EXPECT_EQ(r.keeper.Failure(), LinkFailure::NoReply);
    EXPECT_EQ(r.keeper.ActiveLink(), nullptr);
    EXPECT_EQ(r.media.released, std::vector{LinkKind::Net});
    EXPECT_EQ(r.media.net.Frames().size(), 1u);  // the identify request, and no keep-alive
}

// A report on a request before the end command, posted by the link as the
// end began (the silence after an answered request, while ostrel's unlock
// prompt held the event thread), reaches the keeper while the end command
// still waits to be written: the end command still goes out. A link that
// broke ends the wait at once.
TEST(LinkKeeper, AnEarlierRequestsReportDoesNotKeepTheEndCommandFromTheDevice) {
    struct Case {
        int code;
        bool endWritten;
    };
    const Case cases[] = {
        {kLinkErrorNoReply, true},
        {kLinkErrorBadReply, true},
        {kLinkErrorPeerClosed, false},
        {kLinkErrorOverflow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        KeeperRig r;
        ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Net));
        LLink& link = *r.keeper.NetLink();
        const LLinkId id = link.Id();
        // The device answers a request on the link: it is owed the end command.
        const LCmd identify = CM_MCS_CMD(1, mcs::Identify);
        r.keeper.SendCmd(identify, true);
        devsim::DeviceSim device;
        const auto answer = device.Receive(LCmd::BuildFrame(identify, kFrameFull));
        ASSERT_EQ(answer.size(), 1u);
        ASSERT_TRUE(r.Eventually([&] { return !r.media.net.Frames().empty(); }));
        link.OnData(answer[0].bytes.data(), static_cast<std::uint32_t>(answer[0].bytes.size()));
        ASSERT_TRUE(r.Eventually([&] { return link.AnswersHeard() == 1 && !link.IsBusy(); }));
        // The link's worker is held in its next delivery to the event thread
        // (a refusal after the answer) until the end begins: the end command
        // waits there, not yet written.
        r.Reply(link, mcs::Nak);
        r.seq.host.onSend = [&](const LCmd& packet, bool urgent, std::uint8_t mode) {
            r.keeper.SendCmd(packet, urgent, mode);
        };
        int pumped = 0;
        const auto pump = [&](const std::function<bool()>& done,
                              std::chrono::steady_clock::time_point until) {
            if (++pumped == 1) {
                EXPECT_TRUE(link.HasUnwritten());
                r.keeper.OnLinkError(id, c.code, 1);
            }
            if (done()) return;
            using std::chrono::milliseconds;
            const auto left = until - std::chrono::steady_clock::now();
            r.gui.ProcessUntil(done, std::chrono::ceil<milliseconds>(left));
        };
        r.keeper.EndLink(ostrel::WaitingFrames::Drop, pump);
        const std::vector<BSTM> written = r.media.net.Frames();
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.back() == LCmd::BuildFrame(CM_MCS_CMD(1, mcs::EndConnection), kFrameFull),
                  c.endWritten);
        if (!c.endWritten) {
            EXPECT_EQ(pumped, 1);
        }
        EXPECT_EQ(r.keeper.ActiveLink(), nullptr);
    }
}

TEST(LinkKeeper, TheDeviceIdIsTheKeepersAndReachesEveryNewLink) {
    KeeperRig r;
    EXPECT_EQ(r.keeper.DeviceId(), 1);
    for (int refused : {0, 255, -3}) EXPECT_FALSE(r.keeper.SetDeviceId(refused)) << refused;
    EXPECT_EQ(r.keeper.DeviceId(), 1);
    EXPECT_TRUE(r.keeper.SetDeviceId(42));
    ASSERT_TRUE(r.keeper.OpenLink(LinkKind::Usb));
    EXPECT_EQ(r.keeper.UsbLink()->GetDeviceId(), 42);
}

}  // namespace

}  // namespace l_link_keeper_test
