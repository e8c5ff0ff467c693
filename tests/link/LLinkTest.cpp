// The link core through LNetProc with its time-outs scaled to milliseconds.
// The test thread is the GUI thread: it pumps a QueuedMessageTarget.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <thread>

#include "LNet.h"
#include "LReplies.h"
#include "LinkTestSupport.h"
#include "QueuedMessageTarget.h"

namespace l_link_test {

using namespace std::chrono_literals;
using linktest::Reply;
using linktest::Request;
using Clock = std::chrono::steady_clock;

namespace {

class NetLink : public testing::Test {
  protected:
    NetLink() {
        link.SetKeepAliveOff(true);
        link.SetKeepAliveInterval(60'000);
        writer.sink = [this](const BSTM& b) {
            link.OnData(b.data(), static_cast<std::uint32_t>(b.size()));
        };
    }
    ~NetLink() override { link.Close(); }

    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 3s) {
        return gui.ProcessUntil(pred, limit);
    }
    // The busy flag falls on the worker after a delivery, with nothing posted.
    bool WaitIdle(std::chrono::milliseconds limit = 3s) {
        const auto end = Clock::now() + limit;
        while (link.IsBusy() && Clock::now() < end) gui.ProcessFor(1ms);
        return !link.IsBusy();
    }
    void Inject(const BSTM& bytes) {
        link.OnData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    LNetProc link{owner, gui, writer};
};

TEST_F(NetLink, SilentDeviceGetsTheRequestOnePlusRetriesTimesThenNoReply) {
    link.SetTimeout(20);
    ASSERT_TRUE(link.Open());
    EXPECT_FALSE(link.Open());  // already running
    const BSTM a = Request(0x13, {}, 7);
    link.SendFrameEx(a, true);
    ASSERT_TRUE(PumpUntil([&] { return !owner.errors.empty(); }));
    const auto errorAt = Clock::now();
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{a, a, a}));
    EXPECT_EQ(owner.errors[0].code, kLinkErrorNoReply);
    EXPECT_EQ(owner.errors[0].argument, 7);  // the abandoned request's device ID
    EXPECT_EQ(owner.errors[0].link, link.Id());
    EXPECT_GE(errorAt - writer.Times()[0], 60ms);  // three silent time-outs

    // The request counts as abandoned: later time-outs write nothing but
    // report again, and the link stays busy (new frames only queue).
    ASSERT_TRUE(PumpUntil([&] { return owner.errors.size() >= 2; }));
    link.SendFrameEx(Request(0x40), false);
    EXPECT_EQ(writer.Count(), 3u);
    EXPECT_TRUE(link.IsBusy());
    EXPECT_EQ(link.QueuedCount(), 1u);
}

TEST_F(NetLink, WithNoRetriesTheFirstTimeoutReports) {
    link.SetTimeout(20);
    link.SetMaxRetries(0);
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x10), true);
    ASSERT_TRUE(PumpUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(writer.Count(), 1u);
}

TEST_F(NetLink, SilenceBeforeTheFirstWriteCountsForNothing) {
    // An open link that has written nothing has no request to resend or to
    // give up: however long it waits, and with no retries, it reports
    // nothing. Its first request's silence then counts from its write.
    link.SetTimeout(20);
    link.SetMaxRetries(0);
    ASSERT_TRUE(link.Open());
    gui.ProcessFor(150ms);
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(writer.Count(), 0u);
    const BSTM a = Request(0x10);
    link.SendFrameEx(a, true);
    ASSERT_TRUE(PumpUntil([&] { return !owner.errors.empty(); }));
    const auto errorAt = Clock::now();
    EXPECT_EQ(writer.Writes(), std::vector<BSTM>{a});
    EXPECT_GE(errorAt - writer.Times()[0], 20ms);
}

// The worker's wait ends on its time-out in the very instant the next
// request is handed over: the timing a loaded machine can give any request.
class HandOverAsTheWaitEnds : public LNetProc {
  public:
    using LNetProc::LNetProc;
    ~HandOverAsTheWaitEnds() override { Shutdown(); }
    std::atomic<bool> armed{false};

  protected:
    int WaitForEvents(std::span<platform::Event* const> events, int timeoutMs) override {
        if (!armed.exchange(false)) return LNetProc::WaitForEvents(events, timeoutMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        while (!HasUnwritten()) std::this_thread::sleep_for(1ms);
        SetTimeout(60'000);  // no silence after this one
        return platform::Event::kTimedOut;
    }
};

TEST(NetLinkTiming, ARequestHandedOverAsTheSilenceEndsIsWrittenAndCostsNoRetry) {
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    HandOverAsTheWaitEnds link{owner, gui, writer};
    link.SetKeepAliveOff(true);
    writer.responder = [](const BSTM& request) { return Reply(request[5], BSTM(10, 0)); };
    writer.sink = [&](const BSTM& b) {
        link.OnData(b.data(), static_cast<std::uint32_t>(b.size()));
    };
    const BSTM a = Request(0x2C), b = Request(0x2D);
    for (const int retries : {3, 0}) {
        SCOPED_TRACE(retries);
        owner.frames.clear();
        link.SetTimeout(60'000);
        link.SetMaxRetries(retries);
        ASSERT_TRUE(link.Open());
        const std::size_t before = writer.Count();
        link.SendFrameEx(a, true);
        ASSERT_TRUE(gui.ProcessUntil([&] { return owner.frames.size() == 1; }, 3s));
        // A stray frame wakes the worker; its next wait is the one that ends
        // as the next request comes.
        link.SetTimeout(20);
        link.armed = true;
        const BSTM stray = Reply(0x77);
        link.OnData(stray.data(), static_cast<std::uint32_t>(stray.size()));
        std::this_thread::sleep_for(40ms);
        link.SendFrameEx(b, true);
        ASSERT_TRUE(gui.ProcessUntil([&] { return owner.frames.size() == 2; }, 3s));
        // The silence was the answered request's, not the new one's: no copy
        // of either, no error.
        const auto writes = writer.Writes();
        EXPECT_EQ(std::vector<BSTM>(writes.begin() + static_cast<std::ptrdiff_t>(before),
                                    writes.begin() + static_cast<std::ptrdiff_t>(before) + 2),
                  (std::vector<BSTM>{a, b}));
        EXPECT_TRUE(owner.errors.empty());
        link.Close();
        owner.errors.clear();
    }
}

TEST_F(NetLink, ReceivedBytesDoNotResetTheRetryCount) {
    link.SetTimeout(60);
    ASSERT_TRUE(link.Open());
    const BSTM a = Request(0x2C);
    link.SendFrameEx(a, true);
    // The owner's thread turns meanwhile: a time-out counts once it has caught up.
    ASSERT_TRUE(PumpUntil([&] { return writer.Count() >= 2; }));  // one resend: retry count 1
    Inject(Reply(0x2C, BSTM(10, 0)));                             // a late reply
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    // The buffer still holds the request: the silence resends it once more
    // (retry 2) and then reports, 3 writes in all. A reset count would make 4.
    ASSERT_TRUE(PumpUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{a, a, a}));
}

TEST_F(NetLink, SendsOutsideTheRunningStateAreIgnored) {
    link.SendFrameEx(Request(0x10), true);
    link.SendFrame(Request(0x10));
    ASSERT_TRUE(link.Open());
    link.Close();
    link.SendFrameEx(Request(0x10), true);
    const std::uint8_t raw[] = {0x10, 0x02};
    link.SendBytes(raw, 2);
    EXPECT_EQ(writer.Count(), 0u);
    EXPECT_FALSE(link.IsBusy());

    // The plain link: bytes go straight to the buffer, and received bytes
    // are reported one by one (there is no framer).
    LNet base(owner, gui, writer);
    base.SendBytes(raw, 2);
    ASSERT_TRUE(base.Open());
    base.SendBytes(raw, 2);
    EXPECT_TRUE(writer.WaitForCount(1, 3s));
    base.OnData(raw, 2);
    EXPECT_TRUE(PumpUntil([&] { return owner.bytes.size() == 2; }));
    EXPECT_EQ(owner.bytes, BSTM(raw, raw + 2));
    EXPECT_TRUE(owner.frames.empty());
    base.Close();
}

TEST_F(NetLink, OneRequestInFlightAndEveryReplySendsTheNext) {
    link.SetTimeout(5000);
    ASSERT_TRUE(link.Open());
    const BSTM a = Request(0x10);
    const BSTM gain4 = Request(0x34, {4, 0x18, 0x01});
    const BSTM gain5 = Request(0x34, {5, 0x18, 0x01});
    link.SendFrameEx(a, true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    EXPECT_TRUE(link.IsBusy());
    link.SendFrameEx(gain4, false);
    link.SendFrameEx(gain5, false);  // another channel: both must reach the device
    EXPECT_EQ(link.QueuedCount(), 2u);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(writer.Count(), 1u);

    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(writer.WaitForCount(n, 3s));     // each answer once its request is out
        Inject(n == 1 ? Reply(0x10) : Reply(0x01));  // the connect is answered in kind
        ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == n; }));
    }
    ASSERT_TRUE(writer.WaitForCount(3, 3s));
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{a, gain4, gain5}));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(link.QueuedCount(), 0u);
}

TEST_F(NetLink, DroppedWaitingFramesNeverGoOutAndTheNextFollowsTheOneInFlight) {
    link.SetTimeout(5000);
    ASSERT_TRUE(link.Open());
    const BSTM inFlight = Request(0x58, {1, 0});
    const BSTM end = Request(0x11);
    link.SendFrameEx(inFlight, true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    link.SendFrameEx(Request(0x58, {2, 0}), true);
    link.SendFrameEx(Request(0x58, {3, 0}), true);
    link.DropWaiting();
    EXPECT_EQ(link.QueuedCount(), 0u);
    EXPECT_TRUE(link.IsBusy());  // the request in flight still awaits its reply
    link.SendFrameEx(end, true);

    Inject(Reply(0x01));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    ASSERT_TRUE(writer.WaitForCount(2, 3s));
    Inject(Reply(0x01));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 2; }));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{inFlight, end}));
}

TEST_F(NetLink, ARepeatedReplyRunsNothingOn) {
    // A device that answers twice: both answers arrive in one hand-over,
    // before the next request has gone out. The second answers nothing: it
    // is dropped, and the next frame waits for its own answer.
    ASSERT_TRUE(link.Open());
    const BSTM a = Request(0x40), b = Request(0x34, {4, 1, 1}), c = Request(0x34, {5, 1, 1});
    link.SendFrameEx(a, false);
    link.SendFrameEx(b, false);
    link.SendFrameEx(c, false);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    const BSTM level = Reply(0x40, BSTM(42, 0));
    Inject(linktest::Cat({level, level}));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1 && owner.dropped.size() == 1; }));
    ASSERT_TRUE(writer.WaitForCount(2, 3s));
    gui.ProcessFor(50ms);
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{a, b}));
    EXPECT_EQ(owner.dropped, (std::vector<BSTM>{level}));
    Inject(Reply(0x01));  // b's answer
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 2; }));
    ASSERT_TRUE(writer.WaitForCount(3, 3s));
    EXPECT_EQ(writer.Writes(), (std::vector<BSTM>{a, b, c}));
}

TEST_F(NetLink, AFrameThatAnswersNothingInFlightIsDroppedAndAsksForNothing) {
    // Frames that are no answer to the request in flight: each is dropped
    // and told, none is delivered, none makes the link write again before
    // its time-out; the request still takes its own answer.
    link.SetTimeout(5000);
    link.SetMaxRetries(3);
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x13), true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    Inject(Reply(0x13, {'O'}));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    const BSTM report = Reply(0x2C, BSTM(10, 0));  // a unit status nobody asked for
    Inject(report);                                // nothing in flight now
    ASSERT_TRUE(PumpUntil([&] { return owner.dropped.size() == 1; }));
    const BSTM name = Request(0x29, {3});
    link.SendFrameEx(name, true);
    ASSERT_TRUE(writer.WaitForCount(2, 3s));
    BSTM otherName(15, ' ');
    otherName[0] = 2;  // the name asked for before
    const std::vector<BSTM> strays = {Reply(0x40, BSTM(42, 0)), Reply(0x29, otherName),
                                      Reply(0x01)};
    for (const BSTM& f : strays) Inject(f);
    ASSERT_TRUE(PumpUntil([&] { return owner.dropped.size() == 1 + strays.size(); }));
    gui.ProcessFor(50ms);
    EXPECT_EQ(writer.Count(), 2u);  // no request went again
    EXPECT_EQ(owner.frames.size(), 1u);
    EXPECT_TRUE(owner.errors.empty());  // three misfits: within the retries
    EXPECT_EQ(link.FramesDropped(), 1 + strays.size());
    // A connect's budget counts only answers as the device's voice (LSilenceBudget).
    EXPECT_EQ(link.AnswersHeard(), 1u);
    BSTM answer(15, ' ');
    answer[0] = 3;
    Inject(Reply(0x29, answer));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 2; }));
    EXPECT_EQ(owner.frames[1].bytes, Reply(0x29, answer));
    EXPECT_EQ(link.AnswersHeard(), 2u);
}

TEST_F(NetLink, MoreMisfitsThanTheRetriesEndTheLinkWithoutWaitingForTheTimeOuts) {
    // A device that keeps answering wrongly: each wrong answer is a misfit of
    // the request in flight, or a failed try of it (a start the framer threw
    // away, written again at once); past the retries the link gives up as a
    // bad reply, long before four time-outs.
    struct Case {
        const char* name;
        BSTM wrong;
        std::size_t writes;
    };
    BSTM tooLong{0x10, 0x02, 0x01, 0x00, 0xF6, 0x25};  // LEN 246: 254 bytes, no frame
    tooLong.resize(254, 0x00);
    for (const Case& c : {Case{"a reply of another code", Reply(0x40, BSTM(42, 0)), 1},
                          Case{"a start too long to be a frame", tooLong, 4}}) {
        SCOPED_TRACE(c.name);
        linktest::RecordingOwner o;
        linktest::RecordingWriter w;
        LNetProc l{o, gui, w};
        l.SetKeepAliveOff(true);
        l.SetTimeout(10'000);
        l.SetMaxRetries(3);
        ASSERT_TRUE(l.Open());
        l.SendFrameEx(Request(0x25, {0, 0}), true);
        ASSERT_TRUE(w.WaitForCount(1, 3s));
        const auto start = Clock::now();
        for (int i = 0; i < 4; ++i) l.OnData(c.wrong.data(), std::uint32_t(c.wrong.size()));
        ASSERT_TRUE(gui.ProcessUntil([&] { return !o.errors.empty(); }, 5s));
        EXPECT_LT(Clock::now() - start, 5s);
        EXPECT_EQ(o.errors[0].code, kLinkErrorBadReply);
        EXPECT_EQ(w.Count(), c.writes);
        EXPECT_TRUE(o.frames.empty());
        l.Close();
    }
}

TEST_F(NetLink, AProcessorWhoseAnswersNeverHoldTheCheckByteIsReadWithoutItFromThenOn) {
    // A processor that leaves its first byte out of the XOR: every answer
    // misses alike. The first misses are damaged answers, written again at
    // once; once as many have missed and none has held, the processor is
    // taken as it is, told once, and nothing is written twice after that.
    writer.responder = [](const BSTM& request) {
        BSTM reply = Reply(mcs::Ack);
        if (request[kFrameCodeAt] == mcs::Identify) reply = Reply(mcs::Identify, {'O', 's'});
        reply.back() ^= 0x10;
        return reply;
    };
    link.SetTimeout(10'000);
    link.SetMaxRetries(3);
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(mcs::Identify), true);
    link.SendFrameEx(Request(mcs::Gain, {0, 0x10, 0x01}), true);
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 2; }));
    EXPECT_TRUE(link.CheckByteIgnored());
    const auto writes = writer.Writes();
    ASSERT_EQ(writes.size(), std::size_t(LLink::kCheckMissesToTrust) + 1);
    for (int i = 0; i < LLink::kCheckMissesToTrust; ++i)
        EXPECT_EQ(writes[std::size_t(i)][5], mcs::Identify);
    EXPECT_EQ(owner.frames[0].bytes[5], mcs::Identify);
    EXPECT_EQ(owner.dropped.size(), std::size_t(LLink::kCheckMissesToTrust) - 1);
    ASSERT_TRUE(PumpUntil([&] { return owner.notes.size() == 1; }));
    EXPECT_NE(owner.notes[0].find("XOR"), std::string::npos);
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(NetLink, RequestsSentFromTheReplyHandlerGoOutWhenItReturns) {
    writer.responder = [](const BSTM& req) {
        BSTM payload(req[5] == 0x29 ? 15 : 1, ' ');  // 0x29: the index and a name
        payload[0] = req.size() > 9 ? req[6] : std::uint8_t{0};
        return Reply(req[5], payload);
    };
    ASSERT_TRUE(link.Open());
    int next = 0;
    owner.onFrame = [&](const BSTM&) {
        if (next < 30) link.SendFrameEx(Request(0x29, {static_cast<std::uint8_t>(next++)}), true);
    };
    link.SendFrameEx(Request(0x14), true);
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 31; }));
    auto writes = writer.Writes();
    ASSERT_EQ(writes.size(), 31u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(writes[static_cast<std::size_t>(i) + 1],
                  Request(0x29, {static_cast<std::uint8_t>(i)}));
}

TEST_F(NetLink, TheLateAnswerToAnIdleResendIsNoReplyToTheNextRequest) {
    // An answered request is written again when the link stays silent; the
    // next request can go out before that copy's answer comes. The answer
    // belongs to the request before: it is no reply of the next one, so it
    // costs the next one no retry, even when it has none left.
    const BSTM status = Request(0x2C);
    const BSTM statusReply = Reply(0x2C, BSTM(10, 0));
    link.SetTimeout(30);
    link.SetMaxRetries(1000);  // a loaded machine's silences before the next request
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(status, true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    Inject(statusReply);
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return writer.Count() >= 2; }));  // written again on silence
    link.SetTimeout(60'000);
    link.SendFrameEx(Request(0x12), false);
    ASSERT_TRUE(PumpUntil([&] { return writer.Writes().back() == Request(0x12); }));
    // No retry left from here on (only now: a silence after the copy, before
    // the next request went, would have no retry either).
    link.SetMaxRetries(0);
    const std::size_t written = writer.Count();

    Inject(statusReply);  // the copy's answer, late
    gui.ProcessFor(50ms);
    EXPECT_EQ(writer.Count(), written);  // nothing written again
    EXPECT_TRUE(owner.errors.empty());
    EXPECT_EQ(owner.frames.size(), 1u);  // and no step made of it
    Inject(Reply(0x01));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 2; }));
    EXPECT_EQ(owner.frames[1].bytes, Reply(0x01));
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(NetLink, ARefusedRequestIsNotWrittenAgainOnSilence) {
    // An answered request is written again when the link stays silent (the
    // test above); a refused one is not: the processor said no, and the copy
    // might be taken.
    link.SetTimeout(30);
    link.SetMaxRetries(1000);  // a loaded machine's silences before the refusal
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(mcs::RecallPreset, {5}), true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    Inject(Reply(mcs::Nak));  // the refusal
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    WaitIdle();
    const std::size_t written = writer.Count();
    gui.ProcessFor(200ms);  // a few silences
    EXPECT_EQ(writer.Count(), written);
    EXPECT_TRUE(owner.errors.empty());
    // The next request goes as ever.
    link.SendFrameEx(Request(0x12), false);
    ASSERT_TRUE(writer.WaitForCount(written + 1, 3s));
    EXPECT_EQ(writer.Writes().back(), Request(0x12));
}

TEST_F(NetLink, ARefusalInOneReadWithTheAnswerBeforeItIsTheRefusalOfTheRequestAnsweredLast) {
    // A request written again on silence, then both its answers: the second
    // is taken for the next request's (the link cannot tell it from a lost
    // answer's), so from there the answers come one ahead. The device's
    // refusal of a request then comes in one read with the answer taken for
    // it, before the owner's next request is written: it is that request's
    // refusal, handed over, not a stray dropped (the transfer would go on as
    // if the processor had taken it).
    link.SetTimeout(30);
    link.SetMaxRetries(1000);  // a loaded machine's silences before the answers
    ASSERT_TRUE(link.Open());
    const BSTM r0 = Request(mcs::KeepAlive);
    const BSTM r1 = Request(mcs::StartDownload);
    const BSTM r2 = Request(mcs::WriteEeprom, {1, 0, 1, 0});
    const BSTM r3 = Request(mcs::Download, BSTM(52, 0));
    owner.onFrame = [&](const BSTM&) {
        const BSTM* next[] = {&r1, &r2, &r3};
        if (owner.frames.size() <= 3) link.SendFrameEx(*next[owner.frames.size() - 1], true);
    };
    link.SendFrameEx(r0, true);
    ASSERT_TRUE(PumpUntil([&] { return writer.Count() >= 2; }));  // written again on silence
    link.SetTimeout(60'000);
    Inject(Reply(mcs::Ack));  // r0's answer: r1 goes
    ASSERT_TRUE(PumpUntil([&] { return writer.Writes().back() == r1; }));
    Inject(Reply(mcs::Ack));  // the copy's answer, taken for r1's: r2 goes
    ASSERT_TRUE(PumpUntil([&] { return writer.Writes().back() == r2; }));
    BSTM both = Reply(mcs::Ack);  // r1's own answer, taken for r2's
    const BSTM nak = Reply(mcs::Nak);
    both.insert(both.end(), nak.begin(), nak.end());  // r2's refusal
    Inject(both);
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 4; }));
    EXPECT_EQ(owner.frames[3].bytes, nak);
    EXPECT_EQ(owner.frames[3].asked, mcs::WriteEeprom);
    EXPECT_TRUE(owner.errors.empty());
}

TEST_F(NetLink, AScaledTimeOutCountsTheDevicesSilenceNotTheOwnersBusyTurn) {
    // The device's bytes reach the link through the owner's thread, as a
    // socket's do. A scaled time-out that ends while that thread is busy,
    // the answer waiting in its queue, writes nothing again: when the answer
    // is taken the request has gone once. A device that is silent indeed is
    // asked again and given up as ever.
    link.SetTimeScale(0.5);
    link.SetTimeout(40);  // 20 ms, below the floor: as asked
    writer.responder = [](const BSTM& req) { return Reply(req[5], BSTM(10, 0)); };  // a status
    writer.sink = [this](const BSTM& b) {
        gui.Post([this, b] { link.OnData(b.data(), static_cast<std::uint32_t>(b.size())); });
    };
    std::size_t writtenAtTheAnswer = 0;
    owner.onFrame = [&](const BSTM&) { writtenAtTheAnswer = writer.Count(); };
    ASSERT_TRUE(link.Open());
    const BSTM a = Request(0x2C);
    link.SendFrameEx(a, true);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    std::this_thread::sleep_for(200ms);  // the owner's busy turn: time-outs end meanwhile
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    EXPECT_EQ(writtenAtTheAnswer, 1u);
    EXPECT_TRUE(owner.errors.empty());

    writer.responder = nullptr;  // silent from now on
    const BSTM b = Request(0x2C, {}, 2);
    link.SendFrameEx(b, true);
    ASSERT_TRUE(PumpUntil([&] { return !owner.errors.empty(); }));
    EXPECT_EQ(owner.errors[0].code, kLinkErrorNoReply);
    const auto writes = writer.Writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), b), 3);  // and two retries
}

TEST_F(NetLink, ElapsedTimeIsTheTimeSinceTheRequestWasHandedOver) {
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x40), false);
    std::this_thread::sleep_for(80ms);
    Inject(Reply(0x40, BSTM(42, 0)));
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 1; }));
    EXPECT_GE(owner.frames[0].elapsedMs, 75u);
    EXPECT_LT(owner.frames[0].elapsedMs, 2000u);
}

TEST_F(NetLink, EveryHandedInByteReachesTheFramerInOrder) {
    // Hand-overs arrive faster than the worker takes them, one byte at a
    // time, from another thread: none may overwrite another.
    ASSERT_TRUE(link.Open());
    for (std::uint8_t i = 0; i < 3; ++i) link.SendFrameEx(Request(0x29, {i}), true);
    auto name = [](std::uint8_t i, std::uint8_t c) {
        BSTM payload(15, ' ');
        payload[0] = i;
        payload[1] = c;
        return Reply(0x29, payload);
    };
    const std::vector<BSTM> replies = {name(0, 'A'), name(1, 'B'), name(2, 'C')};
    std::thread device([&] {
        // Each answer once its request has gone out, a byte at a time.
        for (std::size_t i = 0; i < replies.size(); ++i) {
            if (!writer.WaitForCount(i + 1, 3s)) return;
            for (std::uint8_t b : replies[i]) link.OnData(&b, 1);
        }
    });
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == 3; }));
    device.join();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(owner.frames[i].bytes, replies[i]);
}

TEST_F(NetLink, KeepAliveGoesOutOnAnIdleLinkAndSetsTheLongTimeout) {
    link.SetKeepAliveInterval(30);
    link.SetKeepAliveOff(false);
    link.SetDeviceId(9);
    link.SetTimeout(100);
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(PumpUntil([&] { return writer.Count() >= 1; }));
    EXPECT_EQ(writer.Writes()[0], (BSTM{0x10, 0x02, 0x00, 0x09, 0x01, 0x12, 0x10, 0x03, 0x1B}));
    EXPECT_EQ(link.GetTimeout(), 5000u);
}

TEST_F(NetLink, EveryHandOverRestartsTheKeepAlivePeriod) {
    writer.responder = [](const BSTM& req) {
        return req[5] == 0x40 ? Reply(0x40, BSTM(42, 0)) : Reply(0x01);
    };
    link.SetKeepAliveInterval(150);
    link.SetKeepAliveOff(false);
    ASSERT_TRUE(link.Open());
    std::this_thread::sleep_for(40ms);
    const auto handedOver = Clock::now();
    link.SendFrameEx(Request(0x40), false);  // answered at once
    ASSERT_TRUE(PumpUntil([&] { return writer.Count() >= 2; }));
    const auto writes = writer.Writes();
    const auto times = writer.Times();
    EXPECT_EQ(writes[0], Request(0x40));
    EXPECT_EQ(writes[1], Request(0x12));
    EXPECT_GE(times[1] - handedOver, 145ms);
}

TEST_F(NetLink, NoKeepAliveWhenSuppressedOrBusy) {
    link.SetKeepAliveInterval(20);
    link.SetTimeout(5000);
    ASSERT_TRUE(link.Open());
    gui.ProcessFor(100ms);  // suppressed
    EXPECT_EQ(writer.Count(), 0u);
    link.SetKeepAliveOff(false);
    link.SendFrameEx(Request(0x13), true);  // in flight, unanswered
    gui.ProcessFor(100ms);
    EXPECT_EQ(writer.Writes(), std::vector<BSTM>{Request(0x13)});
}

TEST_F(NetLink, CloseCancelsADeliveryTheGuiThreadNeverRuns) {
    writer.responder = [](const BSTM&) { return Reply(0x01); };
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x12), false);
    ASSERT_TRUE(writer.WaitForCount(1, 3s));
    std::this_thread::sleep_for(30ms);  // the worker now waits in the delivery
    const auto t0 = Clock::now();
    link.Close();
    EXPECT_LT(Clock::now() - t0, 1s);
    EXPECT_FALSE(link.IsRunning());
    gui.ProcessPending();  // the dropped delivery does not run
    EXPECT_TRUE(owner.frames.empty());
}

TEST_F(NetLink, ALateErrorOfAClosedLinkIsStale) {
    link.SetTimeout(5);
    link.SetMaxRetries(0);
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x10), true);
    std::this_thread::sleep_for(80ms);  // errors are posted, not yet handled
    link.Close();
    gui.ProcessPending();
    EXPECT_TRUE(owner.errors.empty());
}

// A device on its own thread that answers every request with the same code
// and payload, in random pieces, after a random short pause. The requests
// carry a code of no fixed reply, so any answer fits them.
class EchoDevice {
  public:
    explicit EchoDevice(LLink& link) : link_(link), thread_([this] { Run(); }) {}
    ~EchoDevice() {
        {
            std::lock_guard l(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Receive(const BSTM& request) {
        {
            std::lock_guard l(mutex_);
            pending_.push_back(request);
        }
        cv_.notify_all();
    }

  private:
    void Run() {
        unsigned seed = 12345;
        auto rnd = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
        for (;;) {
            BSTM req;
            {
                std::unique_lock l(mutex_);
                cv_.wait(l, [&] { return stop_ || !pending_.empty(); });
                if (stop_) return;
                req = std::move(pending_.front());
                pending_.pop_front();
            }
            BSTM reply = Reply(req[5], BSTM(req.begin() + 6, req.end() - 3));
            if (rnd() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rnd() % 300));
            for (std::size_t i = 0; i < reply.size();) {
                std::size_t n = std::min<std::size_t>(reply.size() - i, 1 + rnd() % 12);
                link_.OnData(reply.data() + i, static_cast<std::uint32_t>(n));
                i += n;
            }
        }
    }
    LLink& link_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<BSTM> pending_;
    bool stop_ = false;
    std::thread thread_;
};

TEST_F(NetLink, StressSendsFromTheGuiAgainstRepliesFromTheWorker) {
    constexpr std::uint8_t kAnyCode = 0x77;  // no such request: any reply fits it
    // Sends from the GUI thread, from inside the reply handler and from
    // outside it, race the worker's deliveries and hand-overs: every request
    // must be written exactly once and in order, every reply delivered, and
    // the link must end idle.
    constexpr int kRequests = 3000;
    EchoDevice device(link);
    writer.sink = nullptr;
    writer.responder = [&](const BSTM& req) {
        device.Receive(req);
        return BSTM{};
    };
    // Whole time-outs, unpaced (a test scale): a loaded machine's late turn
    // of the echo device is no lost answer here.
    link.SetTimeScale(LLink::kMaxTimeScale);
    link.SetTimeout(5000);
    ASSERT_TRUE(link.Open());
    int sent = 0;
    auto sendOne = [&] {
        const std::uint8_t lo = static_cast<std::uint8_t>(sent),
                           hi = static_cast<std::uint8_t>(sent >> 8);
        link.SendFrameEx(Request(kAnyCode, {lo, hi}),
                         sent % 3 == 0);  // distinct targets: never replaced
        ++sent;
    };
    owner.onFrame = [&](const BSTM&) {
        if (sent < kRequests && sent % 2 == 0) sendOne();
    };
    while (sent < kRequests) {
        sendOne();
        gui.ProcessPending();
    }
    ASSERT_TRUE(PumpUntil([&] { return owner.frames.size() == kRequests; }, 20s))
        << owner.frames.size() << " replies, " << sent << " sent, " << writer.Count()
        << " written, busy " << link.IsBusy() << " queued " << link.QueuedCount();
    const auto writes = writer.Writes();
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(kRequests));
    for (int i = 0; i < kRequests; ++i) {
        const std::uint8_t lo = static_cast<std::uint8_t>(i),
                           hi = static_cast<std::uint8_t>(i >> 8);
        ASSERT_EQ(writes[static_cast<std::size_t>(i)], Request(kAnyCode, {lo, hi})) << i;
        ASSERT_EQ(owner.frames[static_cast<std::size_t>(i)].bytes, Reply(kAnyCode, {lo, hi})) << i;
    }
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(link.QueuedCount(), 0u);
    link.Close();
}

}  // namespace

}  // namespace l_link_test
