// The link's pace against the simulated device over the in-memory medium: a
// run of requests answered at the processor's own pace, with chosen answers
// lost, damaged or slow, held to a clean run of the same requests. The cases
// count the requests the device took and bound the time by the clean run's
// and a share of the time-out, never by a time of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DeviceSim.h"
#include "LCmd.h"
#include "LNet.h"
#include "LReplies.h"
#include "LinkTestSupport.h"
#include "MemoryMedium.h"
#include "QueuedMessageTarget.h"

namespace l_link_pace_test {

using namespace std::chrono_literals;
using devsim::DeviceSim;
using devsim::MemoryMedium;
using devsim::OddAnswer;
using devsim::Twist;
using Clock = std::chrono::steady_clock;

namespace {

using linktest::FrameOf;

// n requests of one kind, each to its own target (a PEQ band of a channel,
// a FIR chunk of a preset), as a transfer sends them.
std::vector<BSTM> Requests(std::uint8_t code, int n) {
    std::vector<BSTM> out;
    for (int i = 0; i < n; ++i) {
        const auto a = std::uint8_t(i % 12), b = std::uint8_t(i / 12);
        switch (code) {
            case mcs::Peq:
                out.push_back(FrameOf(CM_MCS_CMD(1, mcs::Peq, a, std::uint8_t(b % 8), 0x78)));
                break;
            case mcs::ReadFirBlock:
                out.push_back(FrameOf(CM_MCS_CMD(1, mcs::ReadFirBlock, 0, std::uint8_t(i), 0)));
                break;
            default: {
                LCmd p(1, code);
                p.AddByte(a);
                p.AddByte(b);
                out.push_back(FrameOf(p));
                break;
            }
        }
    }
    return out;
}

// Sends a script of requests one after another, each from the delivery of
// the answer before, as the sequences do.
class ScriptHost : public linktest::RecordingOwner {
  public:
    LLinkSend* link = nullptr;
    std::vector<BSTM> script;
    std::size_t next = 0;
    void SendNext() {
        if (next < script.size()) link->SendFrameEx(script[next++], true);
    }
    void OnLinkFrame(LLinkId id, const LLinkAnswer& answer) override {
        RecordingOwner::OnLinkFrame(id, answer);
        SendNext();
    }
    bool Done() const { return frames.size() >= script.size(); }
};

struct Outcome {
    bool done = false;
    Clock::duration took{};
    std::vector<BSTM> requests;  // as the device took them
    std::vector<Clock::time_point> at;
    std::vector<linktest::RecordingOwner::Error> errors;
    std::vector<std::string> notes;
    std::size_t answers = 0;
    int oddAnswers = 0;
    int lateCopies = 0;  // copies the machine's load explains (DeviceSim::lateCopies)
    std::uint64_t probes = 0;
};

struct Line {
    int timeoutMs = 2000;
    double timeScale = 1.0;  // the link's (LLink::SetTimeScale)
    OddAnswer odd;
    std::function<void(DeviceSim&)> device;
    std::vector<BSTM> first;  // answered before the run's clock starts
};

// A line whose processor loses the answer of the first request of `code`
// (after `first`), with the time-out asked.
Line LosingTheFirst(std::uint8_t code, int timeoutMs, std::vector<BSTM> first = {}) {
    Line s;
    s.timeoutMs = timeoutMs;
    s.first = std::move(first);
    s.odd.twist = Twist::Lost;
    s.odd.request = code;
    s.odd.occurrence = 1;
    return s;
}

Outcome Play(const std::vector<BSTM>& script, const Line& s) {
    DeviceSim device;
    if (s.device) s.device(device);
    std::vector<Clock::time_point> at;
    device.beforeRequest = [&at, then = device.beforeRequest](DeviceSim& d, const BSTM& f) {
        at.push_back(Clock::now());
        if (then) then(d, f);
    };
    MemoryMedium medium{device};
    platform::QueuedMessageTarget gui;
    ScriptHost host;
    LNetProc link{host, gui, medium};
    medium.Connect([&](const std::uint8_t* b, std::size_t n) { link.OnData(b, std::uint32_t(n)); });
    host.link = &link;
    link.SetKeepAliveOff(true);
    link.SetTimeScale(s.timeScale);
    link.SetTimeout(std::uint32_t(s.timeoutMs));
    link.SetMaxRetries(3);
    Outcome out;
    EXPECT_TRUE(link.Open());
    if (!s.first.empty()) {
        host.script = s.first;
        host.SendNext();
        EXPECT_TRUE(gui.ProcessUntil([&] { return host.Done(); }, 30s));
        host.frames.clear();
    }
    medium.WithDevice([&](DeviceSim& d) { d.AnswerOddlyFromNow(s.odd); });
    host.script = script;
    host.next = 0;
    const std::size_t before = medium.WithDevice([](DeviceSim& d) { return d.requests.size(); });
    const auto t0 = Clock::now();
    host.SendNext();
    out.done =
        gui.ProcessUntil([&] { return host.Done() || !host.errors.empty(); }, 60s) && host.Done();
    out.took = Clock::now() - t0;
    gui.ProcessFor(20ms);  // what a last answer brings along
    link.Close();
    medium.Disconnect();
    medium.WithDevice([&](DeviceSim& d) {
        out.requests.assign(d.requests.begin() + std::ptrdiff_t(before), d.requests.end());
        out.at.assign(at.begin() + std::ptrdiff_t(before), at.end());
        out.oddAnswers = d.oddAnswers;
        out.lateCopies = d.lateCopies;
    });
    out.errors = host.errors;
    out.notes = host.notes;
    out.answers = host.frames.size();
    out.probes = link.ProbesWritten();
    return out;
}

bool IsProbe(const BSTM& f) {
    return f.size() > kFrameCodeAt && f[kFrameCodeAt] == mcs::kStatusProbe;
}

// The requests without the status probes and the copies right after their
// own request: what was asked, once each.
std::vector<BSTM> Asked(const std::vector<BSTM>& requests) {
    std::vector<BSTM> out;
    for (const BSTM& f : requests)
        if (!IsProbe(f) && (out.empty() || out.back() != f)) out.push_back(f);
    return out;
}

int Copies(const std::vector<BSTM>& requests) {
    std::vector<BSTM> noProbes;
    for (const BSTM& f : requests)
        if (!IsProbe(f)) noProbes.push_back(f);
    int n = 0;
    for (std::size_t i = 1; i < noProbes.size(); ++i) n += noProbes[i] == noProbes[i - 1];
    return n;
}

// Today's cost of one lost answer would be the whole time-out; the pace
// makes it a small share of it, whatever the machine's load.
Clock::duration ShareOfTimeOut(const Line& s, int losses) {
    return losses * std::chrono::milliseconds(s.timeoutMs) / 4;
}

TEST(PacedLink, AnswersLostOverARunCostTheirPaceNotTheirTimeOut) {
    // Edits answered by an acknowledgement (written again when overdue) and
    // FIR writes to the processor's flash (its status asked first), every
    // 25th answer lost from the start of the run.
    for (const std::uint8_t code : {mcs::Peq, mcs::FirExtEeprom, mcs::ReadFirBlock}) {
        SCOPED_TRACE(mcs::RequestName(code));
        const std::vector<BSTM> script = Requests(code, 150);
        Line clean;
        const Outcome good = Play(script, clean);
        ASSERT_TRUE(good.done);
        Line noisy;
        noisy.odd.twist = Twist::Lost;
        noisy.odd.every = 25;
        const Outcome o = Play(script, noisy);
        ASSERT_TRUE(o.done) << o.errors.size();
        EXPECT_GE(o.oddAnswers, 6);
        EXPECT_EQ(o.answers, script.size());
        // Every request asked for, in order, and each lost answer's again.
        EXPECT_EQ(Asked(o.requests), Asked(good.requests));
        EXPECT_GE(Copies(o.requests), o.oddAnswers);
        EXPECT_LE(Copies(o.requests), Copies(good.requests) + 2 * o.oddAnswers + o.lateCopies);
        if (mcs::IsLongJob(code)) {
            // The flash write was never written again before the processor
            // had answered the status asked after it.
            EXPECT_GE(o.probes, std::uint64_t(o.oddAnswers));
            for (std::size_t i = 1; i < o.requests.size(); ++i)
                EXPECT_FALSE(o.requests[i] == o.requests[i - 1]) << "a copy at once, at " << i;
        }
        EXPECT_LT(o.took, good.took + ShareOfTimeOut(noisy, o.oddAnswers));
    }
}

TEST(PacedLink, ALongJobSlowerThanItsPaceIsAskedAboutNotWrittenAgain) {
    // Stores of 40 ms each, learnt; then one that takes the processor 600 ms.
    Line s;
    s.first = Requests(mcs::StorePreset, 6);
    s.device = [](DeviceSim& d) {
        d.workTime[mcs::StorePreset] = 40ms;
        d.beforeRequest = [seen = 0](DeviceSim& dev, const BSTM& f) mutable {
            if (f[kFrameCodeAt] == mcs::StorePreset && ++seen == 8)
                dev.workTime[mcs::StorePreset] = 600ms;
        };
    };
    const std::vector<BSTM> script = Requests(mcs::StorePreset, 3);
    const Outcome o = Play(script, s);
    ASSERT_TRUE(o.done);
    EXPECT_EQ(Copies(o.requests), 0);
    EXPECT_EQ(Asked(o.requests), script);
    EXPECT_GE(o.probes, 1u);
    EXPECT_EQ(o.answers, script.size());
}

TEST(PacedLink, UnderATestScaleAStoreAnsweredLateIsAskedAboutNotWrittenAgain) {
    // The test scale of the time-outs (a fiftieth, at least a second), the
    // store's 10 s time-out asked: every wait is its whole scaled time-out,
    // and the store, which the processor takes 1.6 s over, is not written
    // again at its end, but the status asked.
    Line s;
    s.timeoutMs = 10000;
    s.timeScale = 0.02;
    s.device = [](DeviceSim& d) { d.workTime[mcs::StorePreset] = 1600ms; };
    const std::vector<BSTM> store = Requests(mcs::StorePreset, 1);
    const Outcome o = Play(store, s);
    ASSERT_TRUE(o.done);
    ASSERT_EQ(o.requests.size(), 2u);
    EXPECT_EQ(o.requests[0], store[0]);
    EXPECT_TRUE(IsProbe(o.requests[1]));
    EXPECT_GE(o.at[1] - o.at[0], 500ms);  // the scaled time-out, not a pace
    EXPECT_EQ(o.answers, 1u);
}

TEST(PacedLink, AKindNotYetAnsweredWaitsItsWholeTimeOut) {
    // The first edit's answer lost: nothing is known of the kind yet.
    const Line s = LosingTheFirst(mcs::Peq, 300);
    const Outcome o = Play(Requests(mcs::Peq, 2), s);
    ASSERT_TRUE(o.done);
    ASSERT_GE(o.requests.size(), 2u);
    EXPECT_EQ(o.requests[1], o.requests[0]);
    // Written again once the time-out passed, as the device saw it (its
    // own late turns taken off), not at a pace of tens of milliseconds.
    EXPECT_GE(o.at[1] - o.at[0], 150ms);
}

TEST(PacedLink, ALongJobNeverAnsweredYetAsksTheStatusAtItsPace) {
    // The status answered once before; the recall, which the processor takes
    // 150 ms over, loses its first answer: the status is asked while it works,
    // answers once it is done, and the recall goes again then, not after its
    // time-out.
    Line s =
        LosingTheFirst(mcs::RecallPreset, 20000, {FrameOf(CM_MCS_CMD(1, mcs::ReadUnitStatus))});
    s.device = [](DeviceSim& d) { d.workTime[mcs::RecallPreset] = 150ms; };
    const std::vector<BSTM> recall{FrameOf(CM_MCS_CMD(1, mcs::RecallPreset, 3))};
    const Outcome o = Play(recall, s);
    ASSERT_TRUE(o.done);
    ASSERT_GE(o.requests.size(), 3u);
    EXPECT_EQ(o.requests[0], recall[0]);
    EXPECT_TRUE(IsProbe(o.requests[1]));
    EXPECT_EQ(o.requests[2], recall[0]);
    // The second load is waited for as long as the first took, not asked about.
    EXPECT_EQ(o.requests.size(), 3u);
    EXPECT_GE(o.took, 300ms);  // the processor loaded the preset twice
    EXPECT_LT(o.took, std::chrono::milliseconds(s.timeoutMs) / 4);
}

TEST(PacedLink, TheRestartAndTheEndCommandAreNotWrittenAgainAtThePace) {
    {
        SCOPED_TRACE("the restart keeps its whole time-out");
        const Line s = LosingTheFirst(mcs::McuReset, 300, Requests(mcs::McuReset, 5));
        const Outcome o = Play(Requests(mcs::McuReset, 1), s);
        ASSERT_TRUE(o.done);
        ASSERT_EQ(o.requests.size(), 2u);
        EXPECT_EQ(o.probes, 0u);
        EXPECT_GE(o.at[1] - o.at[0], 150ms);
    }
    {
        SCOPED_TRACE("the end command goes once");
        const Line s =
            LosingTheFirst(mcs::EndConnection, 1000, {FrameOf(CM_MCS_CMD(1, mcs::KeepAlive))});
        const Outcome o = Play({FrameOf(CM_MCS_CMD(1, mcs::EndConnection))}, s);
        EXPECT_FALSE(o.done);
        EXPECT_EQ(o.requests.size(), 1u);
        ASSERT_EQ(o.errors.size(), 1u);
        EXPECT_EQ(o.errors[0].code, kLinkErrorEndUnanswered);
        // Its own whole time-out, not the keep-alive's pace: its answer (a
        // refusal too) may come late, and is waited for.
        EXPECT_GE(o.took, std::chrono::milliseconds(s.timeoutMs) * 9 / 10);
    }
}

TEST(PacedLink, EachDamagedAnswerIsAFailedTryWrittenAgainAtOnce) {
    struct Case {
        Twist twist;
        std::uint8_t code;
        int tries;       // copies answered so in a row
        bool recovered;  // within the retries (3)
    };
    const Case cases[] = {
        {Twist::Damaged, mcs::ReadFirBlock, 1, true},  {Twist::Damaged, mcs::Peq, 3, true},
        {Twist::Damaged, mcs::ReadFirBlock, 4, false}, {Twist::LengthZero, mcs::Peq, 1, true},
        {Twist::LengthZero, mcs::Peq, 4, false},       {Twist::Short, mcs::ReadFirBlock, 3, true},
        {Twist::Short, mcs::ReadFirBlock, 4, false},   {Twist::TooLong, mcs::Peq, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(mcs::RequestName(c.code)) + " twisted " +
                     std::to_string(int(c.twist)) + ", " + std::to_string(c.tries) + " tries");
        Line s;
        s.timeoutMs = 5000;
        s.odd.twist = c.twist;
        s.odd.request = c.code;
        s.odd.occurrence = 3;
        s.odd.tries = c.tries;
        const std::vector<BSTM> script = Requests(c.code, 5);
        const Outcome o = Play(script, s);
        EXPECT_EQ(o.oddAnswers, c.tries);
        // Written again at once each time: no time-out was waited for.
        EXPECT_LT(o.took, std::chrono::milliseconds(s.timeoutMs) / 2);
        EXPECT_EQ(Asked(o.requests),
                  std::vector<BSTM>(script.begin(), script.begin() + (c.recovered ? 5 : 3)));
        if (c.recovered) {
            EXPECT_TRUE(o.done);
            EXPECT_EQ(Copies(o.requests), c.tries);
        } else {
            ASSERT_EQ(o.errors.size(), 1u);
            EXPECT_EQ(o.errors[0].code, kLinkErrorBadReply);
            EXPECT_EQ(Copies(o.requests), 3);  // the retries
        }
    }
}

}  // namespace
}  // namespace l_link_pace_test
