#pragma once
// Which received frame answers which request: the pairing state of one link,
// kept by its worker. Only the request written last takes an answer, once
// it has gone out, and only a frame that fits it (mcs::ReplyFits) or refuses
// it (0x02). What a frame is, for the link:
//
// - the answer: handed to the owner; the request is answered;
// - a stray: no request waits for it (a second copy of an answer, the answer
//   to a copy written after the request was answered, a report): dropped;
// - a late refusal: a refusal (0x02) after the request written last took
//   its answer. The device answers in order, so it is that request's: the
//   answer taken was the late answer of a copy of the request before (see
//   below), or the device refused a copy written after. It is handed over as
//   that request's refusal, never dropped: a refusal lost is a failure told
//   as a success;
// - a misfit: it does not fit the request in flight (another code, another
//   chunk or block): dropped; the request waits for its time-out, and more
//   misfits than the retries give the request up;
// - a failed try: a damaged answer of the request in flight (its reply code
//   with a size its reply never has, a frame of length zero, a check byte
//   that is not the XOR of the bytes before it), or a start the framer threw
//   away as too long while the request waits: the request is written again
//   at once, each try alike, and past the retries given up;
// - the answer of a status probe (LReplies.h, kStatusProbe) the link wrote
//   while a long job's answer was overdue: the processor answers in order,
//   so the job's answer, not come before it, was lost: the job is written
//   again (ProbeAnswered). Once the job has its answer, the probe's is
//   nothing to act on (ProbeDone);
// - a conflict: a frame that fits the request answered last, one whose answer
//   is the processor's memory (a chunk, a FIR block, a name, the flags, the
//   identity), but differs from the answer taken: that answer cannot be
//   trusted, and the request in flight is given up as a bad reply.
//
// A request written again on silence may be answered once per copy. The
// answers of copies written before the answer came cannot be told from an
// answer that was lost: the device answers in order, so whatever answer of
// that request comes later comes before the next request's own, and looks
// the same. None is expected: after a lost answer the next identical answer
// (every acknowledgement is one) is the next request's, and a late copy that
// comes after the next request went out is taken as its answer (the device
// still gets every request, in order). Each such copy may leave one answer
// late from then on (lateCopies_): a frame that fits no request while one
// may still come is taken as that late answer, a stray, not a misfit of the
// request in flight (a slow processor, or a service between, answering a
// run of acknowledgements late would otherwise end the next read as bad
// replies). An answer only the request in flight has (a chunk, a name)
// shows that everything before it came. Only copies written after the
// answer came (an answered request written again on silence) owe an
// answer, which is dropped as a stray when it comes.
//
// Plain state, no locks: the link calls it on its worker only.

#include <cstdint>

#include "LBstm.h"

class LAnswerPairing {
  public:
    enum class Verdict : std::uint8_t {
        Answer,         // the answer of the request in flight (or its refusal), or
                        // a late refusal of the request answered last
        Stray,          // no request waits for it: dropped
        Misfit,         // not the answer of the request in flight: dropped
        FailedTry,      // a damaged answer of the request in flight: write it again now
        GiveUp,         // the request drew more misfits or failed tries than the retries
        Conflict,       // a second, different answer of the request answered last
        ProbeAnswered,  // the status probe's answer came, the long job's did not
        ProbeDone,      // the status probe's answer, after the long job's: nothing to do
    };

    // A new request goes out: its first copy, just before its bytes are
    // written (an answer that comes at once is its own).
    void Written(const BSTM& request);
    // The request written last goes out again (on silence, or after a failed
    // try): a copy of the request in flight, or of one already answered.
    void Resent();
    // The link gave the request in flight up (no reply, bad replies).
    void Abandoned();
    // The link asked the processor's status while the request in flight
    // waits (a long job): the probe's answer is owed.
    void ProbeWritten() {
        ++probesOwed_;
        probed_ = true;
    }
    // The request in flight has been asked about since its last copy went.
    bool Probed() const { return awaiting_ && probed_; }
    // A whole frame from the framer. maxRetries: the link's retries.
    Verdict Take(const BSTM& frame, int maxRetries);
    // A start the framer threw away as longer than any frame.
    Verdict TakeTooLong(int maxRetries);
    // A whole frame whose check byte is wrong: a damaged answer.
    Verdict TakeDamaged(int maxRetries);

    // A request waits for its answer.
    bool Awaiting() const { return awaiting_; }
    // The request written last (answered or not); empty before the first.
    const BSTM& Request() const { return request_; }
    int CopiesWritten() const { return copies_; }
    // Answers owed to copies written after the request was answered.
    int AnswersOwed() const { return owed_; }
    // Answers that may still come of copies written before their request's
    // answer came.
    int LateCopies() const { return lateCopies_; }
    // The answer taken last and the request it answered; empty before the first.
    const BSTM& LastAnswer() const { return lastAnswer_; }
    const BSTM& LastAnswered() const { return answered_; }

  private:
    Verdict Miss(int maxRetries);
    Verdict Fail(int maxRetries);

    BSTM request_;
    bool awaiting_ = false;          // request_ has gone out and has not had its answer
    bool refusalMayFollow_ = false;  // request_ took an answer that was no refusal
    int copies_ = 0;                 // copies of request_ written while it waited
    int misfits_ = 0;                // frames that did not fit request_
    int failedTries_ = 0;            // damaged answers of request_
    BSTM lastAnswer_;
    BSTM answered_;  // the request lastAnswer_ answered
    int owed_ = 0;
    int lateCopies_ = 0;   // copies written before their request's answer came whose
                           // answers may still come
    int probesOwed_ = 0;   // status probes written whose answers have not come
    bool probed_ = false;  // a probe went since request_'s last copy
};
