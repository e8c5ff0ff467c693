#pragma once
// The link core shared by the three transports (network LNet, USB LUsb,
// serial LComm): one worker thread per open link, the pending request and its
// resends on silence, the hand-over of received bytes, and, for the protocol
// classes (LNetProc, LUsbProc, LCommProc), the send queue, the framer, the
// delivery of frames to the owner and the keep-alive.
//
// Threads. The GUI thread opens, closes, sends and hands in received bytes;
// the worker writes to the medium and feeds the framer. The worker hands each
// frame to the GUI thread with a blocking MessageTarget::Send that Close can
// cancel, then joins the worker: a link is never destroyed with its worker
// alive, and closing never waits for the GUI thread. The queue, the busy flag,
// the pending request and the received bytes sit under one small mutex that is
// never held across a delivery or a write.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "Event.h"
#include "LAnswerPace.h"
#include "LAnswerPairing.h"
#include "LFramer.h"
#include "LLinkOwner.h"
#include "LSendQueue.h"
#include "MessageTarget.h"

class LLink {
  public:
    LLink(LLinkOwner& owner, platform::MessageTarget& target);
    virtual ~LLink();
    LLink(const LLink&) = delete;
    LLink& operator=(const LLink&) = delete;

    LLinkId Id() const { return id_; }

    // Starts the worker; false when it is already running.
    virtual bool Open();
    // Cancels a delivery in progress, stops and joins the worker. Must not be
    // called from inside the owner's OnLinkFrame of this link (defer it).
    virtual void Close();
    // Base behaviour: makes the bytes the pending request and signals the
    // worker to write them. Ignored unless running.
    virtual void SendBytes(const std::uint8_t* bytes, std::uint32_t count);
    virtual void SendFrame(const BSTM& frame);
    // Received bytes from the medium, from any thread; queued in order and
    // fed to OnByte on the worker, in every state of the link. What waits is
    // bounded (kRxPendingMax): past it the oldest bytes are dropped and
    // counted, and a link that keeps overflowing reports kLinkErrorOverflow.
    virtual void OnData(const std::uint8_t* bytes, std::uint32_t count);

    // A device answers one request at a time with at most a frame of 62
    // bytes: anything near this much waiting is a flood, not traffic.
    static constexpr std::size_t kRxPendingMax = 16 * 1024;
    // Bytes the worker takes from the waiting input at a time, so that the
    // bound also holds the frames not yet delivered.
    static constexpr std::size_t kRxChunk = 256;
    // A device never fills the bound; once this much input has been dropped
    // the link counts as broken (a burst of noise costs bytes, not the link).
    static constexpr std::size_t kOverflowBreakBytes = 16 * kRxPendingMax;
    // Received bytes dropped by the bound so far, and bytes waiting now.
    std::size_t RxDropped() const;
    // Frames dropped so far: answers to no request in flight, and frames that
    // did not fit the request in flight.
    std::size_t FramesDropped() const { return framesDropped_; }
    // Frames taken as the answer of a request so far: a count that moves
    // while the device answers (LSilenceBudget).
    std::uint64_t AnswersHeard() const { return answersHeard_; }
    // Status probes written so far: a long job's answer was overdue by its
    // pace (LReplies.h, kStatusProbe).
    std::uint64_t ProbesWritten() const { return probesWritten_; }
    // A processor whose answers never carried the right check byte: they are
    // read without the test (told once to the owner, OnLinkNote).
    bool CheckByteIgnored() const { return checkOff_; }
    // The first answers of a link that all miss their check byte before one
    // has held it: the processor computes it otherwise.
    static constexpr int kCheckMissesToTrust = 3;
    // A worker that wakes this much past the end of a wait for an answer,
    // and past a quarter of the wait's own length, was kept from running:
    // its silence does not count.
    static constexpr std::chrono::milliseconds kLateWake{5};
    std::size_t RxPending() const;
    // One received byte, on the worker. Base: reported to the owner as is.
    virtual void OnByte(std::uint8_t byte);
    // Posts a link error to the owner (dropped if the link is closed first).
    virtual void OnError(int code, int argument);
    virtual void SetTimeout(std::uint32_t ms);

    void SetMaxRetries(int n) { maxRetries_ = n; }
    int GetMaxRetries() const { return maxRetries_; }
    std::uint32_t GetTimeout() const { return timeoutMs_; }
    bool IsRunning() const { return running_; }

    // Protocol-class settings (meaningful once the keep-alive runs).
    void SetKeepAliveOff(bool off) { keepAliveOff_ = off; }
    bool GetKeepAliveOff() const { return keepAliveOff_; }
    void SetDeviceId(std::uint8_t id) { deviceId_ = id; }
    std::uint8_t GetDeviceId() const { return deviceId_; }
    // 2000 ms by default; tests scale it down. Set before Open.
    void SetKeepAliveInterval(std::uint32_t ms) { keepAliveIntervalMs_ = ms; }
    // The reply time-out (SetTimeout) is the longest a request waits for its
    // answer: the ceiling. Within it the link waits as long as the processor
    // takes to answer a request of that kind (LAnswerPace): a request whose
    // answer is overdue by that measure is written again, each further time
    // after twice as long, and only the last wait before the link gives up
    // is the whole time-out. A long job (mcs::IsLongJob) is never written
    // again while the processor may still be at it: the link asks the
    // processor's status instead (kStatusProbe) and writes the job again
    // only once the status has answered and the job has not. A request that
    // restarts the processor waits its whole time-out, and the end command
    // is written once.
    //
    // Tests only: every reply time-out of the link, those set before and
    // after (a file's 50 s, a transfer step's 10 s, the connect's, the
    // keep-alive's), becomes this share of what is asked, but never shorter
    // than kScaledTimeoutFloorMs (a time-out asked shorter stays as asked).
    // 1 (the default): the time-outs as asked. Above 1 (up to
    // kMaxTimeScale) every time-out is that many times as long: a test whose
    // point is no time-out (a refusal) keeps a loaded machine's late turn of
    // its simulator from passing for a silence. Scaled either way, every wait
    // is its whole time-out, unpaced (a long job is still asked about rather
    // than written again): the pace is tested with the time-outs as asked.
    // LLinkKeeper sets it on each link it opens (LLinkKeeper::SetTimeScale).
    // A time-out, scaled or not, that ends while the owner's thread is behind
    // does not count (OwnerWasBehind).
    void SetTimeScale(double scale);
    // The floor is past the pauses the sequences make on their own (an
    // upload's two 300 ms steps, the unlock prompt's second): a time-out
    // shorter than those would write an answered request again there.
    static constexpr std::uint32_t kScaledTimeoutFloorMs = 1000;
    static constexpr double kMaxTimeScale = 10.0;
    // A scale the links take; any other leaves the time-outs as asked.
    static constexpr bool IsTimeScale(double scale) {
        return scale > 0.0 && scale <= kMaxTimeScale;
    }
    // A time-out as this link's scale makes it.
    std::uint32_t Scaled(std::uint32_t ms) const;

    // Snapshot of the send queue, for tests and the traffic window.
    std::size_t QueuedCount() const;
    BSTM QueuedFrame(std::size_t i) const;
    bool IsBusy() const;
    // Frames handed to the worker that it has not written yet.
    bool HasUnwritten() const;
    // Forgets the frames that wait behind the request in flight (an
    // interrupted transfer: what is sent next goes right after that request).
    void DropWaiting() { ClearQueue(); }

  protected:
    // The medium. Called on the worker only, holding lock_.
    virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;

    // A wait for an answer passed in silence (worker), and no status probe
    // was due instead (Silence). Base rule: resend the pending request until
    // the retries are used up, then report no reply.
    virtual void OnSilence();
    // Pieces of the silence rule for the transports' own variants.
    // Writes the pending request if there is one; with evenIfEmpty, the
    // request written last even when it was given up.
    void ResendPending(bool evenIfEmpty = false);
    // Its two halves: the request to write again into txScratch_ (false:
    // none), and the write itself, under lock_.
    bool TakeResend(bool evenIfEmpty);
    void WriteResend();
    void ReportNoReply();  // forgets the pending request, posts error 0
    // Forgets the pending request and posts the error.
    void AbandonRequest(int error);
    int retryCount_ = 0;  // worker only
    std::uint8_t PendingByte(std::size_t i) const;

    // Stops and joins the worker (idempotent). Every concrete class calls it
    // in its destructor, so the worker never runs into a half-destroyed link.
    void Shutdown();
    // Asks the worker to end on its own (a failed medium); Close still joins.
    void RequestStop();

    // --- protocol layer (LNetProc, LUsbProc, LCommProc) ---
    // The protocol classes run the keep-alive with the worker; set before Open.
    void EnableKeepAlive(bool on) { keepAliveEnabled_ = on; }
    void SetFramerMode(LFramer::Mode mode) { framerMode_ = mode; }
    // The queued send: hands the frame over at once when idle, else queues it.
    void QueueSend(const BSTM& frame, bool urgent);
    // Empties the queue (Close of a protocol class).
    void ClearQueue();
    // The framer, for OnByte of a protocol class.
    void FrameByte(std::uint8_t byte);
    bool DeliverFrame(const BSTM& frame);
    LFramer framer_;
    // Hands a complete frame to the owner and, when it returns, sends the next
    // queued frame. Virtual for the serial link's logging and baud check.
    virtual platform::SendResult DeliverToOwner(const LLinkAnswer& answer);
    // The reply time-out the keep-alive sets (5000 ms; 2000 on the serial link).
    virtual std::uint32_t KeepAliveTimeoutMs() const { return 5000; }
    // Hook at every hand-over to the worker (serial: the "COM W " line).
    virtual void OnHandOver(const BSTM& /*frame*/) {}
    // The keep-alive tick, on the GUI thread.
    void KeepAliveTimer();
    // The worker's wait on its events (receive, transmit, stop, in that
    // order of preference). A transport that must also wait on its medium
    // (the serial port) replaces it and WakeWorker, which runs after every
    // signal of those events.
    virtual int WaitForEvents(std::span<platform::Event* const> events, int timeoutMs);
    virtual void WakeWorker() {}
    // Runs fn on the GUI thread and waits for it; Close cancels the wait.
    platform::SendResult SendToGui(const std::function<void()>& fn);
    // Queues fn on the GUI thread; dropped there if the link was closed first.
    void PostToGui(std::function<void()> fn);

    LLinkOwner& owner_;
    platform::MessageTarget& target_;
    std::mutex lock_;  // the worker holds it while it writes and while it feeds the framer

  private:
    struct Session;  // per Open: the token that makes posted calls of a closed link stale
    void ThreadProc(std::shared_ptr<Session> session);
    // Whether a time-out of silence is one for the request written last.
    bool SilenceCounts() const;
    // Whether bytes or a request reached the link once the owner's thread
    // had caught up with its queue (a call there and back). The device's
    // bytes reach a network link through that thread, and a time-out of a
    // second is shorter than the turns a busy window takes on a loaded
    // machine (seconds, in a sanitizer build beside other work): such a
    // silence is the window's, not the device's, and the time-out starts
    // again instead of writing the request once more.
    bool OwnerWasBehind();
    void ProcessRx();
    // How long the request in flight waits now for its answer, in ms.
    std::uint32_t AnswerWaitMs();
    // The waits are paced at the time-outs as asked; a test scale (any but 1)
    // gives every wait its whole scaled time-out, as the test expects it.
    bool Pacing() const { return timeScale_.load() == 1.0; }
    // The silence rule of every link: the end command's silence ends it, a
    // long job's paced silence asks the status; else OnSilence.
    void Silence();
    void WriteProbe();
    // After the status probe's answer came and the long job's did not.
    void ResendLongJob();
    // Whether the frame's last byte is the XOR of those before it, or the
    // processor is read without the test.
    bool CheckByteHolds(const BSTM& frame);
    bool FlushFramer();  // on silence; true when a held frame came out
    // The starts (too long) and frames (of length zero) the framer threw away
    // since the last look.
    void DropTooLong();
    void WritePending();
    void HandOverLocked(const BSTM& frame);  // qmutex_ held
    void SendNext();

    const LLinkId id_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    platform::Event stopEvent_, txEvent_, rxEvent_;
    platform::SendCanceller canceller_;
    std::shared_ptr<Session> session_;

    std::atomic<std::uint32_t> timeoutMs_{800};
    std::atomic<std::uint32_t> askedTimeoutMs_{800};  // before the scale
    std::atomic<double> timeScale_{1.0};
    std::atomic<int> maxRetries_{2};
    std::atomic<bool> keepAliveOff_{false};
    std::atomic<std::uint8_t> deviceId_{1};
    std::atomic<std::uint32_t> keepAliveIntervalMs_{2000};
    bool keepAliveEnabled_ = false;
    std::atomic<LFramer::Mode> framerMode_{LFramer::Mode::Raw};

    // Under qmutex_: shared by the GUI thread and the worker.
    mutable std::mutex qmutex_;
    // Frames handed over and not yet written, oldest first. Every hand-over is
    // written even when the next one follows before the worker woke (a stray
    // or repeated reply can run the queue on twice in one batch of bytes).
    std::deque<BSTM> txOut_;
    BSTM txBuffer_;               // the last frame written
    bool txPending_ = false;      // it is the pending request (not given up)
    bool resendPending_ = false;  // worker: txScratch_ holds a copy of the pending request
    BSTM rxPending_;              // received bytes not yet fed to the framer, at most kRxPendingMax
    std::size_t rxDropped_ = 0;
    bool overflowBroken_ = false;    // kept on overflowing: reported by the worker
    bool overflowReported_ = false;  // once per link
    LSendQueue queue_;
    std::chrono::steady_clock::time_point sendTime_{};      // request in flight handed over
    std::chrono::steady_clock::time_point keepAliveDue_{};  // next keep-alive tick

    // Worker only (under lock_): whose answer a frame may be (LAnswerPairing.h).
    LAnswerPairing pairing_;
    // Worker only: how fast the processor answers (LAnswerPace.h), when the
    // request in flight went out first, and whether its wait now is paced.
    LAnswerPace pace_;
    std::chrono::steady_clock::time_point writtenAt_{};
    bool probeUnanswered_ = false;  // a status probe of the request in flight had no answer
    std::atomic<std::uint64_t> probesWritten_{0};
    // The check byte: held by an answer once, missed by the first answers.
    std::atomic<bool> checkOff_{false};
    bool checkPassed_ = false;
    int checkMisses_ = 0;
    std::size_t tooLongSeen_ = 0;     // the framer's count of starts too long to be frames
    std::size_t lengthZeroSeen_ = 0;  // and of frames of length zero it kept
    // Drops one frame: counted, told to the owner; then acts on the verdict
    // (a failed try writes the request again at once, a give-up ends it
    // with kLinkErrorBadReply).
    void DropFrame(const BSTM& frame, LAnswerPairing::Verdict verdict);
    // A damaged answer: the request in flight goes out again at once.
    void ResendAfterFailedTry();
    std::atomic<std::size_t> framesDropped_{0};
    std::atomic<std::uint64_t> answersHeard_{0};
    std::atomic<int> dropReportsQueued_{0};  // drop reports posted and not yet handled

    BSTM txScratch_;  // worker: copy of the pending request being written
    BSTM rxScratch_;  // worker: received bytes being fed
};

// Closes and drops the links an owner released inside their own delivery,
// once that delivery has returned: all but the one whose delivery is still
// running (delivering; 0 for none), since closing that one would wait for the
// very call that runs. A newer retiree waits for its own turn.
void CloseRetiredLinks(std::vector<std::unique_ptr<LLink>>& retired, LLinkId delivering);
