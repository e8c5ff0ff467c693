#include "LAnswerPairing.h"

#include "LCmd.h"
#include "LReplies.h"

namespace {

// Requests whose answer is the processor's memory: asked twice, answered the
// same. (A level or status answer changes with time.)
bool AnswersFromMemory(std::uint8_t request) {
    switch (request) {
        case mcs::NextChunk:
        case mcs::ReadPresetChunk:
        case mcs::ReadFirBlock:
        case mcs::ReadPresetName:
        case mcs::ReadPresetFlags:
        case mcs::ReadEeprom:
        case mcs::Identify:
            return true;
        default:
            return false;
    }
}

}  // namespace

void LAnswerPairing::Written(const BSTM& request) {
    request_.assign(request.begin(), request.end());
    awaiting_ = !request_.empty();
    refusalMayFollow_ = false;
    probed_ = false;
    copies_ = 1;
    misfits_ = 0;
    failedTries_ = 0;
}

void LAnswerPairing::Resent() {
    if (request_.empty()) return;
    probed_ = false;
    if (awaiting_)
        ++copies_;
    else
        ++owed_;  // asked for after the answer came: it comes once more
}

void LAnswerPairing::Abandoned() {
    awaiting_ = false;
    refusalMayFollow_ = false;
    owed_ = 0;
    lateCopies_ = 0;
    probesOwed_ = 0;
    probed_ = false;
}

LAnswerPairing::Verdict LAnswerPairing::Take(const BSTM& frame, int maxRetries) {
    if (owed_ > 0 && frame == lastAnswer_) {
        --owed_;
        return Verdict::Stray;
    }
    // A frame of length zero holds no code: what stands where the code would
    // be is its end, and no request is answered by that.
    const bool holdsCode = frame.size() > kFrameCodeAt && frame[kFrameLenAt] > 0;
    const LCmd reply(frame, kFrameFull);
    if (probesOwed_ > 0 && holdsCode && reply.code == mcs::kStatusProbe &&
        mcs::ReplyHolds(reply.code, reply.data)) {
        --probesOwed_;
        // A status asked for itself is answered alike by either answer.
        const bool statusAsked =
            request_.size() > kFrameCodeAt && request_[kFrameCodeAt] == mcs::kStatusProbe;
        if (!statusAsked) {
            if (!awaiting_ || !probed_) return Verdict::ProbeDone;
            probed_ = false;
            return Verdict::ProbeAnswered;
        }
    }
    if (holdsCode && frame != lastAnswer_ && answered_.size() > kFrameCodeAt &&
        AnswersFromMemory(answered_[kFrameCodeAt]) &&
        mcs::ReplyFits(LCmd(answered_, kFrameFull), reply)) {
        // Two answers of one request that differ: which is the processor's?
        Abandoned();
        answered_.clear();
        return Verdict::Conflict;
    }
    if (!awaiting_) {
        // A refusal after the answer taken: the request written last was
        // refused (once; a second refusal is a copy's).
        if (holdsCode && refusalMayFollow_ && mcs::IsRefusal(reply)) {
            refusalMayFollow_ = false;
            lastAnswer_ = frame;
            owed_ = 0;
            return Verdict::Answer;
        }
        if (lateCopies_ > 0) --lateCopies_;
        return Verdict::Stray;
    }
    // A frame of length zero in place of the answer: the answer, damaged.
    if (!holdsCode) return Fail(maxRetries);
    const LCmd asked(request_, kFrameFull);
    if (mcs::IsRefusal(reply) || mcs::ReplyFits(asked, reply)) {
        awaiting_ = false;
        refusalMayFollow_ = !mcs::IsRefusal(reply);
        lastAnswer_ = frame;
        answered_ = request_;
        // The device answers in order: an answer still owed to the request
        // before came before this one, or was lost. So did every late answer
        // of a copy, where this answer is one no request before could have.
        owed_ = 0;
        if (!mcs::IsRefusal(reply) && reply.code != mcs::Ack) lateCopies_ = 0;
        lateCopies_ += copies_ - 1;
        return Verdict::Answer;
    }
    // The request's own reply, damaged: no other request has its code and
    // a size that no reply of it has. A reply of the right size that repeats
    // another chunk or block is a late copy of an earlier answer, a stray.
    const std::uint8_t expected = mcs::AnswerCode(asked.code);
    if (reply.code == expected && expected != mcs::Ack && !mcs::ReplyHolds(reply.code, reply.data))
        return Fail(maxRetries);
    // The late answer of a copy of a request before: nothing to hold against
    // the request in flight.
    if (lateCopies_ > 0) {
        --lateCopies_;
        return Verdict::Stray;
    }
    return Miss(maxRetries);
}

LAnswerPairing::Verdict LAnswerPairing::TakeTooLong(int maxRetries) {
    // A start longer than any frame answered the request in flight, wrongly,
    // rather than not at all.
    return awaiting_ ? Fail(maxRetries) : Verdict::Stray;
}

LAnswerPairing::Verdict LAnswerPairing::TakeDamaged(int maxRetries) {
    // Whatever the damage changed (its code, its size, a byte of its
    // payload), it is the answer of the request in flight gone wrong on the
    // line, or nothing that is owed.
    return awaiting_ ? Fail(maxRetries) : Verdict::Stray;
}

LAnswerPairing::Verdict LAnswerPairing::Miss(int maxRetries) {
    // The request keeps waiting for its own answer until its time-out: a
    // stray frame costs no request. A device that answers every copy wrongly
    // is given up once the request has drawn more misfits than the retries.
    if (++misfits_ <= maxRetries) return Verdict::Misfit;
    Abandoned();
    return Verdict::GiveUp;
}

LAnswerPairing::Verdict LAnswerPairing::Fail(int maxRetries) {
    if (++failedTries_ <= maxRetries) return Verdict::FailedTry;
    Abandoned();
    return Verdict::GiveUp;
}
