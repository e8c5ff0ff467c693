// The sequences without a window, end to end: a real network link over the
// in-memory medium to the simulated device, its worker handing every frame
// to a queued event thread (the test's), and the sequences' timers on a small
// timer wheel of that thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "LLinkKeeper.h"
#include "LNet.h"
#include "LPresetFile.h"
#include "MemoryMedium.h"
#include "QueuedMessageTarget.h"
#include "SequenceRig.h"
#include "TempDir.h"

namespace l_sequences_sim_test {

using namespace seqtest;
using namespace std::chrono_literals;
using devsim::DeviceSim;

namespace {

using Clock = std::chrono::steady_clock;

// The network medium of the simulated device, as a program gives it to
// the one owner of its links.
class SimMedia : public ostrel::LLinkMedia {
  public:
    explicit SimMedia(devsim::MemoryMedium& medium) : medium_(medium) {}
    LCommPort* SerialPort() override { return nullptr; }
    LLinkWriter* UsbWriter() override { return nullptr; }
    LLinkWriter* NetWriter() override { return &medium_; }
    void LinkOpened(LinkKind, LLink& link) override {
        medium_.Connect([&link](const std::uint8_t* b, std::size_t n) {
            link.OnData(b, static_cast<std::uint32_t>(n));
        });
    }
    void LinkReleased(LinkKind) override { medium_.Disconnect(); }
    std::string LinkName(LinkKind) const override { return "IP : 127.0.0.1"; }

  private:
    devsim::MemoryMedium& medium_;
};

// The fake host with a real network link to the device, held by the owner
// of the links the programs use, and timers that run on the event thread.
class SimSequenceHost : public FakeSequenceHost {
  public:
    ~SimSequenceHost() override { Shutdown(); }

    // ---- The link ----
    ostrel::LSequenceLink& Link() override { return keeper; }
    void SetDeviceId(int id) override {
        FakeSequenceHost::SetDeviceId(id);
        keeper.SetDeviceId(id);
    }
    std::uint8_t GetDeviceId() const override { return keeper.DeviceId(); }
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        FakeSequenceHost::SendCmd(packet, urgent, frameMode);
        keeper.SendCmd(packet, urgent, frameMode);
    }

    // ---- The timer wheel ----
    void StartTimer(SeqTimer timer) override {
        FakeSequenceHost::StartTimer(timer);
        due_[timer] = Clock::now() + std::chrono::milliseconds(ostrel::SeqTimerSpecOf(timer).ms);
        timerStarted_ = true;
    }
    void StopTimer(SeqTimer timer) override {
        FakeSequenceHost::StopTimer(timer);
        due_.erase(timer);
    }

    // Runs the event thread - the link's deliveries and the timers as they
    // fall due - until pred holds or the limit passes; returns pred().
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 30s) {
        const auto end = Clock::now() + limit;
        for (;;) {
            RunDueTimers();
            if (pred()) return true;
            const auto now = Clock::now();
            if (now >= end) return false;
            // Until the next timer falls due, or one is started meanwhile; and
            // a look at pred now and then, for what changes on other threads.
            auto until = std::min(end, now + 50ms);
            for (const auto& [timer, at] : due_) until = std::min(until, at);
            timerStarted_ = false;
            gui.ProcessUntil([&] { return timerStarted_ || pred(); },
                             std::chrono::ceil<std::chrono::milliseconds>(until - now));
        }
    }

    // The link closed, its worker joined, late calls dropped.
    void Shutdown() {
        due_.clear();
        keeper.ReleaseAll();
        gui.ProcessPending();
    }

    DeviceSim device;
    devsim::MemoryMedium medium{device};
    platform::QueuedMessageTarget gui;
    SimMedia media{medium};
    ostrel::LLinkKeeper keeper{gui, media};

  private:
    void RunDueTimers() {
        const auto now = Clock::now();
        std::vector<SeqTimer> ready;
        for (const auto& [timer, at] : due_)
            if (at <= now) ready.push_back(timer);
        for (SeqTimer timer : ready) {
            const auto it = due_.find(timer);
            if (it == due_.end() || it->second > now) continue;  // stopped or restarted meanwhile
            const ostrel::SeqTimerSpec spec = ostrel::SeqTimerSpecOf(timer);
            if (spec.repeat)
                it->second = now + std::chrono::milliseconds(spec.ms);
            else
                due_.erase(it);
            sequences->OnTimer(timer);
        }
    }

    std::map<SeqTimer, Clock::time_point> due_;
    bool timerStarted_ = false;
};

struct SimRig {
    SimSequenceHost host;
    LUnitControl model{host};
    ostrel::LSequences seq{host, model};
    EventLog events;
    testsupport::TempDir dir;

    SimRig() {
        host.sequences = &seq;
        host.keeper.sequences = &seq;
        seq.events = &events;
    }
    ~SimRig() { host.Shutdown(); }

    template <class Fn>
    auto Device(Fn&& fn) {
        return host.medium.WithDevice(std::forward<Fn>(fn));
    }
    // A whole unit's upload or download under a loaded sanitizer run takes
    // more than the usual half minute; a milestone that comes is never waited for
    // longer than it takes.
    static constexpr std::chrono::milliseconds kTransferLimit = 120s;
    bool Await(const std::string& event) {
        return host.PumpUntil([&] { return events.Has(event); }, kTransferLimit);
    }
    // Waits for the milestone, and for the link to have nothing left to do.
    bool AwaitIdle(const std::string& event) {
        return Await(event) &&
               host.PumpUntil([&] { return !host.keeper.LinkHasPending(); }, kTransferLimit);
    }
    bool ConnectAndRead() {
        seq.Connect(LinkKind::Net);
        return AwaitIdle("read");
    }
};

// Writes the words of a channel's FIR slot into a device FIR image (first
// byte least significant) and ends it with the end word when it has room.
void PutChannel(DeviceSim::FirImage& fir, int channel, const std::vector<float>& coeffs) {
    std::size_t at = DeviceSim::FirSlotOffset(channel);
    const std::size_t end = at + DeviceSim::FirSlotSize(channel);
    for (float c : coeffs) {
        const auto w = std::bit_cast<std::uint32_t>(c);
        for (int i = 0; i < 4; ++i) fir[at++] = std::uint8_t(w >> (8 * i));
    }
    std::fill(fir.begin() + std::ptrdiff_t(at), fir.begin() + std::ptrdiff_t(end), 0xFF);
}

// n coefficients in steps of 1/64 from `first`: exact in a float, within the
// range the device runs.
std::vector<float> Ramp(int n, float first) {
    std::vector<float> c;
    for (int k = 0; k < n; ++k) c.push_back(first + float(k % 200) / 64.0f);
    return c;
}

// A channel's tap count in an image: an input's own word, an output's FIR record.
void SetTaps(unit::Image& image, int channel, int taps) {
    const std::size_t at = unit::IsInput(channel)
                               ? unit::RecordOffset(channel) + unit::kInFirTaps
                               : unit::RecordOffset(channel) + unit::kOutFirParam + 14;
    unit::WriteU16(image, at, std::uint16_t(taps));
}

// A stored preset n whose FIR image holds coefficients in a few channels and
// whose tap counts say how many.
void StoreOnDevice(DeviceSim& d, int n, std::uint16_t gain) {
    auto& slot = d.presets[std::size_t(n - 1)];
    slot.present = true;
    slot.image = LUnitControl::DefaultImage();
    slot.image[0] = slot.image[1] = 0xFF;  // the device's mark of a stored preset
    slot.image[unit::kPresetName] = std::uint8_t('A' + n);
    unit::WriteU16(slot.image, unit::RecordOffset(0) + unit::kInGain, gain);
    DeviceSim::FirImage& fir = d.fir[std::size_t(n)];
    fir.fill(0xFF);
    const struct {
        int channel;
        int taps;
    } filled[] = {{1, 300 + n}, {5, 1024}, {11, 37 + n}};
    for (const auto& f : filled) {
        PutChannel(fir, f.channel, Ramp(f.taps, 0.25f * float(n)));
        SetTaps(slot.image, f.channel, f.taps);
    }
}

// The unit file of the device's state, as the model's serialiser writes it.
BSTM UnitFileOf(DeviceSim& d) {
    FakeMain main;
    LUnitControl content(main);
    std::copy_n(d.memory.begin(), content.unitHeader.size(), content.unitHeader.begin());
    std::vector<BSTM> fir(unit::kPresets, LUnitControl::EmptyFirImage());
    for (int p = 0; p < unit::kPresets; ++p) {
        if (!d.presets[std::size_t(p)].present) continue;
        content.presetFlags[std::size_t(p)] = 1;
        content.presets[std::size_t(p)] = {std::uint8_t(p + 1), d.presets[std::size_t(p)].image};
        fir[std::size_t(p)].assign(d.fir[std::size_t(p + 1)].begin(),
                                   d.fir[std::size_t(p + 1)].end());
    }
    return content.SerializeUnit(fir);
}

// Ends the link as the programs do, the rig's event thread running meanwhile;
// how long it took.
Clock::duration EndLink(SimRig& r, ostrel::WaitingFrames waiting) {
    const auto start = Clock::now();
    r.host.keeper.EndLink(waiting, [&](const std::function<bool()>& done, Clock::time_point until) {
        r.host.PumpUntil(done, std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
    });
    return Clock::now() - start;
}

// The codes of the requests the device takes from now on, answered or not,
// without the keep-alives the link sends of its own.
class Taken {
  public:
    explicit Taken(SimRig& r) : r_(r) {
        r_.Device([this](DeviceSim& d) {
            d.beforeRequest = [this](DeviceSim&, const BSTM& frame) {
                if (frame[5] != mcs::KeepAlive) codes_.push_back(frame[5]);
            };
        });
    }
    ~Taken() {
        r_.Device([](DeviceSim& d) { d.beforeRequest = nullptr; });
    }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    std::vector<std::uint8_t> Codes() {
        return r_.Device([this](DeviceSim&) { return codes_; });
    }

  private:
    SimRig& r_;
    std::vector<std::uint8_t> codes_;  // under the device's lock
};

// The link idle, without keep-alives of its own from now on.
void Quiet(SimRig& r) {
    r.host.keeper.SetKeepAliveOff(true);
    ASSERT_TRUE(r.host.PumpUntil([&] { return r.host.keeper.LinkSettled(); }));
}

// Gain edits of five channels: the first in flight, its answer held a
// moment, the others waiting behind it. The link waits its whole time-outs
// (a test scale: unpaced), so that the held answer is no lost one.
void QueueGainEdits(SimRig& r) {
    Quiet(r);
    r.host.keeper.ActiveLink()->SetTimeScale(LLink::kMaxTimeScale);
    r.Device([](DeviceSim& d) {
        d.delay = 100ms;
        d.SetFault(devsim::Fault::Late, 1);
    });
    for (std::uint8_t ch = 0; ch < 5; ++ch)
        r.host.SendCmd(CM_MCS_CMD(1, mcs::Gain, ch, 0x2C, 0x01), false, kFrameFull);
    ASSERT_EQ(r.host.keeper.ActiveLink()->QueuedCount(), 4u);
}

// Where two byte strings first differ (their size when one is the other's start).
std::size_t FirstDifference(const BSTM& a, const BSTM& b) {
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return std::size_t(m.first - a.begin());
}

}  // namespace

// The clean end of a link (LLinkKeeper::EndLink) over a real link: one end
// command, the link released as soon as its answer is in, the sequences
// hearing nothing meanwhile. A released link writes nothing more, so the
// device's requests are all there is.
TEST(LinkEnd, AnInterruptedTransferDropsWhatWaitsAndEndsOnTheEndCommandsAnswer) {
    SimRig r;
    ASSERT_TRUE(r.ConnectAndRead());
    Taken taken(r);
    QueueGainEdits(r);
    r.events.events.clear();
    const auto took = EndLink(r, ostrel::WaitingFrames::Drop);
    EXPECT_EQ(taken.Codes(), (std::vector<std::uint8_t>{mcs::Gain, mcs::EndConnection}));
    EXPECT_FALSE(r.host.keeper.HasLink(LinkKind::Net));
    // Its answer ended the wait: a wait for the link's time-out would have
    // ended in its report of no reply.
    EXPECT_EQ(r.host.keeper.Failure(), ostrel::LinkFailure::None);
    EXPECT_LT(took, ostrel::LLinkKeeper::kEndLimit);
    EXPECT_TRUE(r.events.events.empty());
}

TEST(LinkEnd, AnExitSendsWhatIsQueuedThenOneEndCommand) {
    SimRig r;
    ASSERT_TRUE(r.ConnectAndRead());
    Taken taken(r);
    QueueGainEdits(r);
    EndLink(r, ostrel::WaitingFrames::Send);
    EXPECT_EQ(taken.Codes(), (std::vector<std::uint8_t>{mcs::Gain, mcs::Gain, mcs::Gain, mcs::Gain,
                                                        mcs::Gain, mcs::EndConnection}));
    EXPECT_EQ(r.host.keeper.Failure(), ostrel::LinkFailure::None);
    EXPECT_FALSE(r.host.keeper.HasLink(LinkKind::Net));
}

TEST(LinkEnd, AnEndCommandAlreadySentIsTheOneThatGoes) {
    for (const auto waiting : {ostrel::WaitingFrames::Send, ostrel::WaitingFrames::Drop}) {
        SimRig r;
        ASSERT_TRUE(r.ConnectAndRead());
        Taken taken(r);
        QueueGainEdits(r);
        r.seq.SendEndCommand();  // as the exit dialog's OK sends it
        EndLink(r, waiting);
        EXPECT_EQ(taken.Codes(),
                  (std::vector<std::uint8_t>{mcs::Gain, mcs::Gain, mcs::Gain, mcs::Gain, mcs::Gain,
                                             mcs::EndConnection}));
    }
}

TEST(LinkEnd, ASilentDeviceGetsTheEndCommandOnceAndTheLinkGoesOnceItsAnswerIsOverdue) {
    SimRig r;
    ASSERT_TRUE(r.ConnectAndRead());
    Quiet(r);
    Taken taken(r);
    r.Device([](DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    const auto took = EndLink(r, ostrel::WaitingFrames::Drop);
    EXPECT_EQ(taken.Codes(), std::vector<std::uint8_t>{mcs::EndConnection});
    // The link's own report ended the wait, once the end command's answer
    // was overdue as the keep-alive's answers come (the read ended with
    // one): not at the end's limit, and with no failure, since the end was
    // asked for.
    EXPECT_EQ(r.host.keeper.Failure(), ostrel::LinkFailure::None);
    EXPECT_LT(took, ostrel::LLinkKeeper::kEndLimit);
    EXPECT_FALSE(r.host.keeper.HasLink(LinkKind::Net));
}

TEST(LinkEnd, TheLastRequestsLostAnswerCostsItsPaceAndTheEndCommandFollows) {
    // A backup's closing select, an edit sent last: its answer lost, it goes
    // again at the pace of the answers before it, and the end command after.
    SimRig r;
    ASSERT_TRUE(r.ConnectAndRead());
    Quiet(r);
    Taken taken(r);
    devsim::OddAnswer lost;
    lost.request = mcs::Gain;
    lost.occurrence = 1;
    lost.twist = devsim::Twist::Lost;
    r.Device([&](DeviceSim& d) { d.AnswerOddlyFromNow(lost); });
    r.host.SendCmd(CM_MCS_CMD(1, mcs::Gain, 0, 0x2C, 0x01), true, kFrameFull);
    const auto took = EndLink(r, ostrel::WaitingFrames::Send);
    EXPECT_EQ(taken.Codes(), (std::vector<std::uint8_t>{mcs::Gain, mcs::Gain, mcs::EndConnection}));
    EXPECT_EQ(r.host.keeper.Failure(), ostrel::LinkFailure::None);
    EXPECT_LT(took, ostrel::LLinkKeeper::kEndLimit);
}

TEST(LinkEnd, ARefusalAtTheEndIsToldAsAWarningWhereTheWorkIsWholeAndAFailureElse) {
    {
        SCOPED_TRACE("the end command refused: the work is whole");
        SimRig r;
        ASSERT_TRUE(r.ConnectAndRead());
        Quiet(r);
        devsim::OddAnswer refused;
        refused.request = mcs::EndConnection;
        refused.twist = devsim::Twist::Refused;
        r.Device([&](DeviceSim& d) { d.AnswerOddlyFromNow(refused); });
        r.host.windows.info.shown.clear();
        EXPECT_LT(EndLink(r, ostrel::WaitingFrames::Send), ostrel::LLinkKeeper::kEndLimit);
        EXPECT_EQ(r.host.windows.info.shown,
                  std::vector<std::string>{std::string(ostrel::sid::InfoErrorCmd)});
        EXPECT_TRUE(r.host.failures.empty());
    }
    {
        SCOPED_TRACE("an edit still waiting refused: the work is not whole");
        SimRig r;
        ASSERT_TRUE(r.ConnectAndRead());
        Taken taken(r);
        QueueGainEdits(r);
        devsim::OddAnswer refused;
        refused.request = mcs::Gain;
        refused.occurrence = 3;  // of those after the one in flight
        refused.twist = devsim::Twist::Refused;
        r.Device([&](DeviceSim& d) { d.AnswerOddlyFromNow(refused); });
        r.host.windows.info.shown.clear();
        EndLink(r, ostrel::WaitingFrames::Send);
        ASSERT_EQ(r.host.failures.size(), 1u);
        EXPECT_EQ(r.host.failures[0].kind, ostrel::FailureKind::Refused);
        EXPECT_NE(r.host.failures[0].detail.find("refused"), std::string::npos);
        EXPECT_EQ(taken.Codes().back(), mcs::EndConnection);
    }
}

TEST(LinkEnd, ADeviceThatNeverAnsweredGetsNoEndCommand) {
    SimRig r;
    Taken taken(r);
    r.Device([](DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    r.seq.Connect(LinkKind::Net);
    ASSERT_TRUE(r.host.PumpUntil([&] { return !taken.Codes().empty(); }));
    const auto took = EndLink(r, ostrel::WaitingFrames::Drop);
    EXPECT_EQ(taken.Codes(), std::vector<std::uint8_t>{mcs::Connect});
    EXPECT_LT(took, ostrel::LLinkKeeper::kEndLimit);
    EXPECT_FALSE(r.host.keeper.HasLink(LinkKind::Net));
}

TEST(SequencesOverALink, RepliesOfTheRightSizeForWhatWasNotAskedEndTheReadWithinTheRetries) {
    // Each answer is well framed and of its size, but names another chunk,
    // block or preset than the one asked for: the read asks again no more
    // than the link's retries, whatever the device says, and the connection
    // ends with its reason and the message.
    struct Case {
        const char* name;
        std::uint8_t request;
        std::function<void(BSTM&)> rename;
    };
    const Case cases[] = {
        {"always name 0", mcs::ReadPresetName, [](BSTM& p) { p[0] = 0; }},
        {"a name past the list", mcs::ReadPresetName, [](BSTM& p) { p[0] = 31; }},
        {"always FIR block 0", mcs::ReadFirBlock,
         [](BSTM& p) {
             p[1] = 0;
             p[2] = 0;
         }},
        {"the FIR block's bytes swapped", mcs::ReadFirBlock,
         [](BSTM& p) { std::swap(p[1], p[2]); }},
        {"always chunk 0", mcs::NextChunk, [](BSTM& p) { p[0] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig r;
        int asked = 0;
        r.Device([&](DeviceSim& d) {
            PutChannel(d.fir[0], 0, Ramp(100, 0.5f));  // a FIR read of more than one block
            d.replyPayload = [&c, &asked](std::uint8_t code, const BSTM& payload) {
                if (code != c.request) return payload;
                BSTM renamed = payload;
                // The first answer is true: asked for the first chunk, block
                // or name, some of the wrong answers would be right.
                if (asked++ > 0) c.rename(renamed);
                return renamed;
            };
        });
        r.seq.Connect(LinkKind::Net);
        ASSERT_TRUE(r.Await("offline"));
        EXPECT_FALSE(r.events.Has("read"));
        EXPECT_EQ(r.host.keeper.Failure(), ostrel::LinkFailure::BadReply);
        EXPECT_EQ(r.host.windows.info.shown, std::vector<std::string>{"SID_INFO_ERROR_REPLY"});
        const int sent = r.Device([&](DeviceSim& d) {
            return int(std::count_if(d.requests.begin(), d.requests.end(),
                                     [&](const BSTM& f) { return f[5] == c.request; }));
        });
        constexpr int kRetries = 3;  // the connection's, after its first request
        EXPECT_LE(sent, 2 + kRetries);
    }
}

TEST(SequencesOverALink, AConnectReadsTheDevicesSettingsAndFirImageIntoTheModel) {
    SimRig r;
    r.Device([&](DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(3) + unit::kInGain, 234);
        d.image[unit::kDelayUnit] = 2;
        d.presets[4].present = true;
        const std::string name = "Front of House";
        std::copy(name.begin(), name.end(), d.presets[4].image.begin() + unit::kPresetName);
        d.currentPreset = 5;
        PutChannel(d.fir[0], 0, Ramp(100, 0.5f));      // input A: 100 coefficients and the end
        PutChannel(d.fir[0], 1, Ramp(2047, 1.0f));     // input B: its end in input C's first block
        PutChannel(d.fir[0], 6, Ramp(1024, 3.0f));     // output 3: full, no end word
        d.fir[0][DeviceSim::FirSlotOffset(9)] = 0x00;  // output 6: one word of zero, then the end
        for (int i = 1; i < 4; ++i) d.fir[0][DeviceSim::FirSlotOffset(9) + std::size_t(i)] = 0;
    });
    ASSERT_TRUE(r.ConnectAndRead());
    EXPECT_EQ(r.events.events, (std::vector<std::string>{"identity Ostrel V010 DSP 4x8",
                                                         "status 0/0", "names", "read"}));

    const auto [image, fir] = r.Device([](DeviceSim& d) { return std::pair(d.image, d.fir[0]); });
    EXPECT_EQ(r.model.image, image);
    EXPECT_EQ(r.seq.currentPreset, 5);
    EXPECT_EQ(r.model.presetFlags[4], 1);
    EXPECT_EQ(std::count(r.model.presetFlags.begin(), r.model.presetFlags.end(), 1), 1);
    EXPECT_EQ(r.host.recall.rows[5], "Front of House");
    // Every channel as the model's own decoder reads the device's slot:
    // coefficients, zeros after the end word, the identity for an empty one.
    for (int c = 0; c < unit::kChannels; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c));
        const bool input = unit::IsInput(c);
        std::vector<float> expect(input ? kInputFirMaxTaps : kOutputFirMaxTaps);
        ostrel::DecodeFirSlot(
            c,
            std::span<const std::uint8_t>(fir).subspan(ostrel::FirSlotOffset(c), expect.size() * 4),
            expect);
        const std::span<const float> got =
            input ? std::span<const float>(r.host.inputCoeffs[std::size_t(c)])
                  : std::span<const float>(r.host.outputCoeffs[std::size_t(c - 4)]);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expect.begin()));
    }
    EXPECT_EQ(r.host.inputCoeffs[0][99], Ramp(100, 0.5f)[99]);
    EXPECT_EQ(r.host.inputCoeffs[2][0], 1.0f);  // not swallowed by input B's end
    EXPECT_EQ(r.host.outputCoeffs[5][0], 0.0f);
    EXPECT_EQ(r.host.outputCoeffs[7][0], 1.0f);
}

TEST(SequencesOverALink, AStoredPresetComesBackWithItsRecall) {
    SimRig r;
    ASSERT_TRUE(r.ConnectAndRead());
    r.model.SetGain(2, 190);
    r.seq.StorePreset(5, "Stage Left");
    ASSERT_TRUE(r.AwaitIdle("stored"));
    r.Device([&](DeviceSim& d) {
        EXPECT_TRUE(d.presets[5].present);
        EXPECT_EQ(d.presets[5].image, d.image);
        EXPECT_EQ(unit::ReadU16(d.presets[5].image, unit::RecordOffset(2) + unit::kInGain), 190);
        EXPECT_EQ(d.currentPreset, 6);
    });

    r.model.SetGain(2, 90);
    ASSERT_TRUE(r.host.PumpUntil([&] {
        return r.Device([](DeviceSim& d) {
            return unit::ReadU16(d.image, unit::RecordOffset(2) + unit::kInGain);
        }) == 90;
    }));
    r.events.events.clear();
    r.seq.RecallPreset(6);
    ASSERT_TRUE(r.AwaitIdle("read"));
    EXPECT_EQ(r.model.GetGain(2), 190);
    EXPECT_EQ(r.seq.currentPreset, 6);
    EXPECT_EQ(r.seq.sequenceState, SequenceState::Idle);
    const auto stored = r.Device([](DeviceSim& d) { return d.presets[5].image; });
    EXPECT_TRUE(std::equal(r.model.image.begin() + 2, r.model.image.end(), stored.begin() + 2));
    EXPECT_EQ(r.model.GetPresetName()[0], 'S');
}

TEST(SequencesOverALink, AnUploadedUnitFileIsTheDevicesAndDownloadsOntoAnEmptyDevice) {
    SimRig r;
    r.Device([](DeviceSim& d) {
        for (std::size_t i = 0; i < unit::kUnitHeaderSize; ++i)
            d.memory[i] = std::uint8_t(0xA0 + i);
        StoreOnDevice(d, 2, 120);
        StoreOnDevice(d, 7, 170);
    });
    ASSERT_TRUE(r.ConnectAndRead());

    // Upload: the file is the one the serialiser makes of the device's state.
    r.host.windows.files.path = r.dir.path + "/unit";
    r.seq.StartUpload();
    ASSERT_TRUE(r.AwaitIdle("uploaded"));
    const std::string path = r.dir.path + "/unit.unt";
    BSTM file;
    ASSERT_EQ(ostrel::ReadFileOfSize(path, ostrel::kUnitFileSize, file),
              ostrel::FileReadStatus::Ok);
    const BSTM expect = r.Device([](DeviceSim& d) { return UnitFileOf(d); });
    ASSERT_EQ(file.size(), expect.size());
    EXPECT_EQ(FirstDifference(file, expect), file.size()) << "the files differ";

    // Download onto a device that holds no preset and whose FIR memory is
    // neither empty nor the file's.
    r.Device([](DeviceSim& d) {
        for (auto& p : d.presets) p = {};
        for (std::size_t n = 1; n < d.fir.size(); ++n) d.fir[n].fill(0x00);
        d.memory.fill(0);
    });
    r.host.windows.files.path = path;
    ASSERT_TRUE(r.seq.DownloadUnitFile());
    ASSERT_TRUE(r.Await("downloaded"));
    ASSERT_TRUE(r.Await("offline"));
    EXPECT_FALSE(r.host.keeper.HasLink(LinkKind::Net));

    ostrel::UnitFileContents contents;
    ASSERT_TRUE(ostrel::ParseUnitFile(file, contents));
    r.Device([&](DeviceSim& d) {
        EXPECT_TRUE(d.resetRequested);
        EXPECT_TRUE(
            std::equal(d.memory.begin() + 1, d.memory.begin() + 31, contents.header.begin() + 1));
        for (int p = 0; p < unit::kPresets; ++p) {
            SCOPED_TRACE("preset " + std::to_string(p + 1));
            const BSTM& record = contents.records[std::size_t(p)];
            const auto& slot = d.presets[std::size_t(p)];
            EXPECT_EQ(slot.present, record[1] == 0xFF);
            if (slot.present) {
                EXPECT_TRUE(std::equal(slot.image.begin(),
                                       slot.image.begin() + ostrel::kUnitRecordImageSize,
                                       record.begin() + 1));
            }
            EXPECT_TRUE(std::equal(d.fir[std::size_t(p + 1)].begin(),
                                   d.fir[std::size_t(p + 1)].end(),
                                   record.begin() + ostrel::kUnitRecordFirOffset));
        }
    });
}

}  // namespace l_sequences_sim_test
