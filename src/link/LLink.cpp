#include "LLink.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <system_error>

#include "LCmd.h"
#include "LReplies.h"
#include "WorkerSignals.h"

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<LLinkId> g_nextLinkId{1};

// The keep-alive and status request 0x12, no payload: 10 02 00 id 01 12 10 03 xor.
BSTM BuildKeepAlive(std::uint8_t deviceId) {
    return LCmd::BuildFrame(LCmd(deviceId, mcs::KeepAlive), kFrameFull);
}

}  // namespace

struct LLink::Session {
    // Written and read on the GUI thread (Close, and the posted calls that
    // check it); atomic because an error can also be raised on the worker.
    std::atomic<bool> closed{false};
    // Set while the owner's OnLinkFrame runs, to catch a Close from inside it.
    std::atomic<bool> delivering{false};
    // Reports of dropped frames posted and not yet handled: a peer that
    // sends nothing but strays is counted, not queued without bound.
    std::atomic<int> dropReports{0};
};

LLink::LLink(LLinkOwner& owner, platform::MessageTarget& target)
    : owner_(owner), target_(target), id_(g_nextLinkId++) {
    txBuffer_.reserve(LFramer::kMaxFrame);
    txScratch_.reserve(LFramer::kMaxFrame);
}

LLink::~LLink() {
    Shutdown();
}

bool LLink::Open() {
    if (running_) return false;
    if (thread_.joinable()) thread_.join();  // a worker that ended on its own
    stopping_ = false;
    canceller_.Reset();
    stopEvent_.Reset();
    txEvent_.Reset();
    retryCount_ = 0;
    session_ = std::make_shared<Session>();
    {
        std::lock_guard q(qmutex_);
        keepAliveDue_ = Clock::now() + std::chrono::milliseconds(keepAliveIntervalMs_.load());
        if (!rxPending_.empty()) rxEvent_.Set();
    }
    WakeWorker();
    running_ = true;
    try {
        thread_ = std::thread(&LLink::ThreadProc, this, session_);
    } catch (const std::system_error&) {
        running_ = false;
        session_->closed = true;
        return false;
    }
    return true;
}

void LLink::Close() {
    Shutdown();
}

void LLink::Shutdown() {
    if (session_) {
        // Joining from inside this link's own delivery would wait forever for
        // a worker that waits for us: the owner must defer the close.
        assert(!(session_->delivering && target_.IsTargetThread()));
        session_->closed = true;
    }
    if (!thread_.joinable()) return;
    stopping_ = true;
    canceller_.Cancel();  // frees a worker blocked in a delivery
    stopEvent_.Set();
    WakeWorker();
    thread_.join();
    running_ = false;
}

void LLink::RequestStop() {
    stopping_ = true;
    stopEvent_.Set();
    WakeWorker();
}

void LLink::SendBytes(const std::uint8_t* bytes, std::uint32_t count) {
    if (!running_ || count == 0) return;
    SendFrame(BSTM(bytes, bytes + count));
}

void LLink::SendFrame(const BSTM& frame) {
    if (!running_ || frame.empty()) return;
    std::lock_guard q(qmutex_);
    HandOverLocked(frame);
}

void LLink::HandOverLocked(const BSTM& frame) {
    txOut_.push_back(frame);
    OnHandOver(frame);
    txEvent_.Set();
    WakeWorker();
}

void LLink::OnData(const std::uint8_t* bytes, std::uint32_t count) {
    if (count == 0) return;
    {
        std::lock_guard q(qmutex_);
        // Past the bound the oldest input goes: the framer finds its way back
        // to the next frame start in what is left.
        std::size_t excess = rxPending_.size() + count > kRxPendingMax
                                 ? rxPending_.size() + count - kRxPendingMax
                                 : 0;
        if (excess > 0) {
            const std::size_t old = std::min(excess, rxPending_.size());
            rxPending_.erase(rxPending_.begin(),
                             rxPending_.begin() + static_cast<std::ptrdiff_t>(old));
            bytes += excess - old;
            count -= static_cast<std::uint32_t>(excess - old);
            rxDropped_ += excess;
            if (rxDropped_ >= kOverflowBreakBytes) overflowBroken_ = true;
        }
        rxPending_.insert(rxPending_.end(), bytes, bytes + count);
    }
    rxEvent_.Set();
    WakeWorker();
}

std::size_t LLink::RxDropped() const {
    std::lock_guard q(qmutex_);
    return rxDropped_;
}

std::size_t LLink::RxPending() const {
    std::lock_guard q(qmutex_);
    return rxPending_.size();
}

void LLink::OnByte(std::uint8_t byte) {
    LLinkOwner* owner = &owner_;
    const LLinkId id = id_;
    PostToGui([owner, id, byte] { owner->OnLinkByte(id, byte); });
}

void LLink::OnError(int code, int argument) {
    LLinkOwner* owner = &owner_;
    const LLinkId id = id_;
    PostToGui([owner, id, code, argument] { owner->OnLinkError(id, code, argument); });
}

void LLink::PostToGui(std::function<void()> fn) {
    std::shared_ptr<Session> session = session_;
    if (!session) return;
    target_.Post([session, fn = std::move(fn)] {
        if (!session->closed) fn();  // a closed link's late report is stale
    });
}

void LLink::SetTimeout(std::uint32_t ms) {
    askedTimeoutMs_ = ms;
    timeoutMs_ = Scaled(ms);
}

// The scale is for the waits for answers: once a request has its answer,
// the silence is the owner's turn and takes the time-out as asked (ThreadProc).
void LLink::SetTimeScale(double scale) {
    timeScale_ = IsTimeScale(scale) ? scale : 1.0;
    timeoutMs_ = Scaled(askedTimeoutMs_);
}

std::uint32_t LLink::Scaled(std::uint32_t ms) const {
    const double scale = timeScale_;
    if (scale == 1.0) return ms;
    if (scale > 1.0) {
        const double longer = static_cast<double>(ms) * scale;
        const double most = std::numeric_limits<std::uint32_t>::max();
        return static_cast<std::uint32_t>(std::min(longer, most));
    }
    const auto scaled = static_cast<std::uint32_t>(ms * scale);
    return std::max(scaled, std::min(ms, kScaledTimeoutFloorMs));
}

std::size_t LLink::QueuedCount() const {
    std::lock_guard q(qmutex_);
    return queue_.Size();
}

BSTM LLink::QueuedFrame(std::size_t i) const {
    std::lock_guard q(qmutex_);
    return i < queue_.Size() ? queue_.At(i) : BSTM{};
}

bool LLink::IsBusy() const {
    std::lock_guard q(qmutex_);
    return queue_.Busy();
}

bool LLink::HasUnwritten() const {
    std::lock_guard q(qmutex_);
    return !txOut_.empty();
}

bool LLink::SilenceCounts() const {
    std::lock_guard q(qmutex_);
    // Silence is counted against a request that went out. Before the first
    // write there is none; and a request handed over in the instant the wait
    // ended has not been written yet: the next wait takes it at once, and
    // its own silence starts from its write.
    return txOut_.empty() && !txBuffer_.empty();
}

bool LLink::OwnerWasBehind() {
    // Bytes that reach the link through the owner's thread (a socket's) and
    // requests it hands over wait in its queue while it is busy: what it had
    // yet to do when the time-out ended is done before this call runs there.
    if (SendToGui([] {}) == platform::SendResult::Cancelled) return true;  // the link closes
    std::lock_guard q(qmutex_);
    return !rxPending_.empty() || !txOut_.empty();
}

std::uint8_t LLink::PendingByte(std::size_t i) const {
    std::lock_guard q(qmutex_);
    return i < txBuffer_.size() ? txBuffer_[i] : 0;
}

// --- worker ---

void LLink::ThreadProc(std::shared_ptr<Session> session) {
    (void)session;  // keeps the session token alive as long as the worker
    platform::BlockEndingSignals();
    auto lastActivity = Clock::now();
    platform::Event* events[] = {&rxEvent_, &txEvent_, &stopEvent_};
    for (;;) {
        if (stopping_) break;
        // The reply time-out measures silence: it runs from the last received
        // hand-over, transmission or time-out, read afresh for every wait.
        // Once the request has its answer the silence is the owner's turn (a
        // sequence's pause, its next step): the time-out as asked, whatever
        // the scale, which is for the waits for answers.
        const std::uint32_t silenceMs =
            pairing_.Awaiting() ? AnswerWaitMs() : askedTimeoutMs_.load();
        const auto silenceDue = lastActivity + std::chrono::milliseconds(silenceMs);
        auto due = silenceDue;
        Clock::time_point keepAliveDue = Clock::time_point::max();
        if (keepAliveEnabled_) {
            std::lock_guard q(qmutex_);
            keepAliveDue = keepAliveDue_;
        }
        due = std::min(due, keepAliveDue);
        const auto now = Clock::now();
        const auto waitMs =
            due <= now ? 0 : std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
        const int fired = WaitForEvents(
            events, static_cast<int>(std::min<long long>(waitMs, std::numeric_limits<int>::max())));
        if (stopping_) break;
        if (fired == 0) {
            ProcessRx();
            lastActivity = Clock::now();
        } else if (fired == 1) {
            retryCount_ = 0;
            WritePending();
            lastActivity = Clock::now();
        } else if (fired == 2) {
            break;
        } else if (fired == platform::Event::kTimedOut) {
            const auto t = Clock::now();
            if (t >= keepAliveDue) {
                {
                    // A periodic tick: the next one an interval on, unless a
                    // hand-over has already moved it.
                    std::lock_guard q(qmutex_);
                    if (keepAliveDue_ == keepAliveDue)
                        keepAliveDue_ = t + std::chrono::milliseconds(keepAliveIntervalMs_.load());
                }
                PostToGui([this] { KeepAliveTimer(); });
            }
            if (t >= silenceDue) {
                // A worker woken well past its time was kept from running
                // (a machine busy with other work): the answer may be in
                // hand unread, and the line is no slower than the machine.
                // The wait starts again, and the pace waits past such a
                // stall for a while.
                const bool wokeLate =
                    pairing_.Awaiting() &&
                    t - silenceDue >
                        std::max<Clock::duration>(kLateWake, (silenceDue - lastActivity) / 4);
                if (wokeLate)
                    pace_.Stalled(std::chrono::duration_cast<LAnswerPace::Duration>(t - silenceDue),
                                  t);
                // A reply whose held start turns out to be no frame is found
                // now, before the silence counts as no reply.
                if (!FlushFramer() && SilenceCounts() && !wokeLate && !OwnerWasBehind()) Silence();
                lastActivity = Clock::now();
            }
        } else {
            break;  // a failed wait ends the worker without a report
        }
    }
    running_ = false;
}

int LLink::WaitForEvents(std::span<platform::Event* const> events, int timeoutMs) {
    return platform::Event::WaitAny(events, timeoutMs);
}

void LLink::ProcessRx() {
    std::lock_guard l(lock_);
    for (;;) {
        bool report = false;
        {
            std::lock_guard q(qmutex_);
            if (rxPending_.empty()) return;
            // A small piece at a time: the rest waits under the bound, where
            // a flood pushes out the oldest bytes instead of piling up frames.
            const auto n = static_cast<std::ptrdiff_t>(std::min(kRxChunk, rxPending_.size()));
            rxScratch_.assign(rxPending_.begin(), rxPending_.begin() + n);
            rxPending_.erase(rxPending_.begin(), rxPending_.begin() + n);
            report = overflowBroken_ && !overflowReported_;
            if (report) overflowReported_ = true;
        }
        // Reported once; the owner closes the link as broken.
        if (report) OnError(kLinkErrorOverflow, 0);
        for (std::uint8_t b : rxScratch_) {
            if (stopping_) return;
            OnByte(b);
        }
        rxScratch_.clear();
    }
}

void LLink::WritePending() {
    std::lock_guard l(lock_);
    for (;;) {
        {
            std::lock_guard q(qmutex_);
            if (txOut_.empty()) return;
            txBuffer_.swap(txOut_.front());
            txOut_.pop_front();
            txPending_ = true;
            txScratch_.assign(txBuffer_.begin(), txBuffer_.end());
        }
        // In flight before its bytes go: an answer that comes at once is its own.
        pairing_.Written(txScratch_);
        writtenAt_ = Clock::now();
        probeUnanswered_ = false;
        Write(txScratch_.data(), txScratch_.size());
    }
}

void LLink::ResendPending(bool evenIfEmpty) {
    if (!TakeResend(evenIfEmpty)) return;
    std::lock_guard l(lock_);
    WriteResend();
}

bool LLink::TakeResend(bool evenIfEmpty) {
    {
        std::lock_guard q(qmutex_);
        // An answered keep-alive on an idle link is the keep-alive tick's to
        // repeat: resending it too would put two on the line at once (the
        // serial link's silence and tick are both two seconds).
        const bool keepAliveRuns = keepAliveEnabled_ && !keepAliveOff_;
        const std::uint8_t code = txBuffer_.size() > kFrameCodeAt ? txBuffer_[kFrameCodeAt] : 0;
        if (keepAliveRuns && !queue_.Busy() && queue_.Empty() && code == mcs::KeepAlive)
            return false;
        // The end command goes once: a copy could end the next connection.
        if (code == mcs::EndConnection) return false;
        txScratch_.assign(txBuffer_.begin(), txBuffer_.end());
        resendPending_ = txPending_;
    }
    return !txScratch_.empty() && (resendPending_ || evenIfEmpty);  // else nothing pending
}

void LLink::WriteResend() {
    // A copy of a request given up is no request: nothing waits for its answer.
    if (resendPending_) pairing_.Resent();
    Write(txScratch_.data(), txScratch_.size());
}

void LLink::ResendAfterFailedTry() {
    bool end = false;
    {
        std::lock_guard q(qmutex_);
        // A request handed over meanwhile goes next: it is asked for now.
        if (!txPending_ || !txOut_.empty()) return;
        // The end command goes once, whatever became of its answer.
        end = txBuffer_.size() > kFrameCodeAt && txBuffer_[kFrameCodeAt] == mcs::EndConnection;
        if (!end) {
            txScratch_.assign(txBuffer_.begin(), txBuffer_.end());
            resendPending_ = true;
        }
    }
    if (end) {
        retryCount_ = 0;
        AbandonRequest(kLinkErrorEndUnanswered);
        return;
    }
    WriteResend();
}

void LLink::ReportNoReply() {
    AbandonRequest(kLinkErrorNoReply);
}

void LLink::AbandonRequest(int error) {
    int deviceId = 0;
    {
        std::lock_guard q(qmutex_);
        if (txBuffer_.size() > kFrameRequestIdAt) deviceId = txBuffer_[kFrameRequestIdAt];
        txPending_ = false;
    }
    pairing_.Abandoned();
    OnError(error, deviceId);
}

void LLink::DropFrame(const BSTM& frame, LAnswerPairing::Verdict verdict) {
    ++framesDropped_;
    constexpr int kDropReportsMax = 64;
    if (session_ && session_->dropReports < kDropReportsMax) {
        ++session_->dropReports;
        LLinkOwner* owner = &owner_;
        const LLinkId id = id_;
        std::shared_ptr<Session> session = session_;
        PostToGui([owner, id, session, copy = frame] {
            --session->dropReports;
            owner->OnLinkFrameDropped(id, copy);
        });
    }
    switch (verdict) {
        case LAnswerPairing::Verdict::FailedTry:
            ResendAfterFailedTry();
            break;
        case LAnswerPairing::Verdict::GiveUp:
        case LAnswerPairing::Verdict::Conflict:
            retryCount_ = 0;
            AbandonRequest(kLinkErrorBadReply);
            break;
        default:
            break;
    }
}

std::uint32_t LLink::AnswerWaitMs() {
    const std::uint32_t ceilingMs = timeoutMs_;
    const BSTM& request = pairing_.Request();
    if (!Pacing() || request.size() <= kFrameCodeAt) return ceilingMs;
    const std::uint8_t kind = request[kFrameCodeAt];
    // A job asked about may still be under way: the whole time-out. So does
    // the last wait before the link gives up, and a restart's.
    if (mcs::RestartsProcessor(kind) || pairing_.Probed() || retryCount_ >= maxRetries_)
        return ceilingMs;
    const LAnswerPace::Duration ceiling = std::chrono::milliseconds(ceilingMs);
    LAnswerPace::Duration wait;
    const auto now = Clock::now();
    const std::uint8_t pace = mcs::PaceKind(kind);
    if (mcs::IsLongJob(kind) && !pace_.Knows(pace))
        // Not timed yet: the processor is asked, at the pace of the status's
        // own answers, whether it is done (no copy goes before the ceiling).
        wait = pace_.Wait(mcs::PaceKind(mcs::kStatusProbe), ceiling, 0, now);
    else
        wait = pace_.Wait(pace, ceiling, retryCount_, now);
    return static_cast<std::uint32_t>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void LLink::Silence() {
    const BSTM& request = pairing_.Request();
    if (pairing_.Awaiting() && request.size() > kFrameCodeAt) {
        const std::uint8_t kind = request[kFrameCodeAt];
        if (kind == mcs::EndConnection) {
            // Never written again: no more is owed, and the end goes on.
            retryCount_ = 0;
            AbandonRequest(kLinkErrorEndUnanswered);
            return;
        }
        // A long job may still be under way: the processor is asked, once a
        // copy, rather than given the job again; a status that goes
        // unanswered too leaves the rest to the silence rule.
        if (mcs::IsLongJob(kind) && !pairing_.Probed() && !probeUnanswered_ &&
            retryCount_ < maxRetries_) {
            WriteProbe();
            return;
        }
        if (pairing_.Probed()) probeUnanswered_ = true;
    }
    OnSilence();
}

void LLink::WriteProbe() {
    const BSTM probe = LCmd::BuildFrame(LCmd(deviceId_, mcs::kStatusProbe), kFrameFull);
    std::lock_guard l(lock_);
    pairing_.ProbeWritten();
    ++probesWritten_;
    Write(probe.data(), probe.size());
}

void LLink::ResendLongJob() {
    // The processor has answered what came after the job: it is done with
    // it, and the job's answer was lost (or the job itself was).
    if (retryCount_ >= maxRetries_) {
        retryCount_ = 0;
        ReportNoReply();
        return;
    }
    ++retryCount_;
    ResendAfterFailedTry();
}

void LLink::OnSilence() {
    if (retryCount_ >= maxRetries_) {
        retryCount_ = 0;
        ReportNoReply();
    } else {
        ResendPending();
        ++retryCount_;
    }
}

// --- protocol layer ---

void LLink::QueueSend(const BSTM& frame, bool urgent) {
    if (!running_ || frame.empty()) return;
    std::lock_guard q(qmutex_);
    const auto now = Clock::now();
    if (keepAliveEnabled_)
        keepAliveDue_ = now + std::chrono::milliseconds(keepAliveIntervalMs_.load());
    if (queue_.Submit(frame, urgent)) {
        sendTime_ = now;
        HandOverLocked(frame);
    }
}

void LLink::SendNext() {
    std::lock_guard q(qmutex_);
    if (auto next = queue_.Next()) {
        sendTime_ = Clock::now();
        HandOverLocked(*next);
    }
}

void LLink::ClearQueue() {
    std::lock_guard q(qmutex_);
    queue_.Clear();
}

void LLink::FrameByte(std::uint8_t byte) {
    framer_.SetMode(framerMode_);
    framer_.Push(byte, [this](const BSTM& frame) { return DeliverFrame(frame); });
    DropTooLong();
}

bool LLink::FlushFramer() {
    std::lock_guard l(lock_);
    const bool delivered =
        framer_.Flush([this](const BSTM& frame) { return DeliverFrame(frame); }) > 0;
    DropTooLong();
    return delivered;
}

void LLink::DropTooLong() {
    while (tooLongSeen_ < framer_.TooLong()) {
        ++tooLongSeen_;
        DropFrame(framer_.LastTooLong(), pairing_.TakeTooLong(maxRetries_));
    }
    // A frame of length zero the framer does not hand on: the pairing judges
    // it as it judges one the serial framer hands on (a damaged answer).
    while (lengthZeroSeen_ < framer_.LengthZero()) {
        ++lengthZeroSeen_;
        DropFrame(framer_.LastLengthZero(), pairing_.Take(framer_.LastLengthZero(), maxRetries_));
    }
}

bool LLink::CheckByteHolds(const BSTM& frame) {
    if (checkOff_ || frame.size() < kFrameOverhead || framerMode_ != LFramer::Mode::Frames)
        return true;
    std::uint8_t check = 0;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) check ^= frame[i];
    if (check == frame.back()) {
        checkPassed_ = true;
        return true;
    }
    if (checkPassed_ || ++checkMisses_ < kCheckMissesToTrust) return false;
    // No answer has held its check byte yet, and the first have all missed:
    // this processor computes it otherwise, and is read without the test.
    checkOff_ = true;
    LLinkOwner* owner = &owner_;
    const LLinkId id = id_;
    PostToGui([owner, id] {
        owner->OnLinkNote(id,
                          "The processor's answers do not end in the XOR of their bytes: they "
                          "are read without that check from now on");
    });
    return true;
}

bool LLink::DeliverFrame(const BSTM& frame) {
    // A byte changed on the line: the frame is no answer of any use.
    if (!CheckByteHolds(frame)) {
        DropFrame(frame, pairing_.TakeDamaged(maxRetries_));
        return true;
    }
    const std::size_t copies = std::size_t(pairing_.CopiesWritten());
    const LAnswerPairing::Verdict verdict = pairing_.Take(frame, maxRetries_);
    // The status probe's answer is the link's own: no frame dropped.
    if (verdict == LAnswerPairing::Verdict::ProbeDone) return true;
    if (verdict == LAnswerPairing::Verdict::ProbeAnswered) {
        // The job was done when the status came: how long it takes, as near
        // as this processor tells (its own answer was lost).
        const BSTM& job = pairing_.Request();
        const auto now = Clock::now();
        if (copies == 1 && job.size() > kFrameCodeAt)
            pace_.Answered(mcs::PaceKind(job[kFrameCodeAt]),
                           std::chrono::duration_cast<LAnswerPace::Duration>(now - writtenAt_), now,
                           false);
        ResendLongJob();
        return true;
    }
    if (verdict != LAnswerPairing::Verdict::Answer) {
        DropFrame(frame, verdict);
        return true;
    }
    ++answersHeard_;
    const LCmd reply(frame, kFrameFull);
    const LCmd asked(pairing_.Request(), kFrameFull);
    // Timed only when one copy went: a copy's answer looks the same.
    if (copies == 1 && !mcs::IsRefusal(reply)) {
        const auto now = Clock::now();
        pace_.Answered(mcs::PaceKind(asked.code),
                       std::chrono::duration_cast<LAnswerPace::Duration>(now - writtenAt_), now,
                       !mcs::IsLongJob(asked.code));
    }
    Clock::time_point sent;
    {
        std::lock_guard q(qmutex_);
        sent = sendTime_;
        // A refused request is answered for good: silence does not write it
        // again, as it does an answered one (the processor might take the
        // copy), nor counts against it; the link is as before its first write.
        if (mcs::IsRefusal(reply)) {
            txBuffer_.clear();
            txPending_ = false;
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    const auto limit = static_cast<long long>(std::numeric_limits<std::uint32_t>::max());
    const auto elapsed = static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, limit));
    if (DeliverToOwner({frame, reply, asked, elapsed}) == platform::SendResult::Cancelled)
        return false;
    SendNext();
    return true;
}

platform::SendResult LLink::DeliverToOwner(const LLinkAnswer& answer) {
    LLinkOwner* owner = &owner_;
    const LLinkId id = id_;
    return SendToGui([&] { owner->OnLinkFrame(id, answer); });
}

platform::SendResult LLink::SendToGui(const std::function<void()>& fn) {
    Session* session = session_.get();
    return target_.Send(
        [&] {
            session->delivering = true;
            fn();
            session->delivering = false;
        },
        canceller_);
}

void LLink::KeepAliveTimer() {
    if (!running_ || keepAliveOff_) return;
    {
        std::lock_guard q(qmutex_);
        if (queue_.Busy() || !queue_.Empty()) return;
    }
    SetTimeout(KeepAliveTimeoutMs());
    framerMode_ = LFramer::Mode::Frames;
    QueueSend(BuildKeepAlive(deviceId_), false);
}

void CloseRetiredLinks(std::vector<std::unique_ptr<LLink>>& retired, LLinkId delivering) {
    for (auto it = retired.begin(); it != retired.end();) {
        if ((*it)->Id() == delivering) {
            ++it;
            continue;
        }
        (*it)->Close();
        it = retired.erase(it);
    }
}
