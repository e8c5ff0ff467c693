// The pairing of answers to requests, alone: orders of events (written,
// resent, answered, lost, late, duplicated, stray, damaged, refused,
// conflicting, given up, a long job's status asked) and what each frame is
// for the link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LAnswerPairing.h"
#include "LCmd.h"
#include "LReplies.h"
#include "LinkTestSupport.h"

namespace l_answer_pairing_test {

using linktest::Reply;
using linktest::Request;
using Verdict = LAnswerPairing::Verdict;

namespace {

constexpr int kRetries = 2;

// One event: a request written (`write`), a copy written again (`resend`),
// the request given up (`abandon`), a status probe written (`probe`), a frame
// received (`take`, with the verdict it must draw; `damaged`, one whose
// check byte is wrong) or a start the framer threw away (`tooLong`).
struct Event {
    enum Kind { Write, Resend, Abandon, Probe, Take, Damaged, TooLong } kind;
    BSTM frame;
    Verdict verdict = Verdict::Answer;
};
Event Write(BSTM request) {
    return {Event::Write, std::move(request)};
}
Event Resend() {
    return {Event::Resend, {}};
}
Event Abandon() {
    return {Event::Abandon, {}};
}
Event Take(BSTM frame, Verdict verdict) {
    return {Event::Take, std::move(frame), verdict};
}
Event TooLong(Verdict verdict) {
    return {Event::TooLong, {}, verdict};
}
Event Probe() {
    return {Event::Probe, {}};
}
Event Damaged(Verdict verdict) {
    return {Event::Damaged, {}, verdict};
}

const char* Name(Verdict v) {
    switch (v) {
        case Verdict::Answer:
            return "answer";
        case Verdict::Stray:
            return "stray";
        case Verdict::Misfit:
            return "misfit";
        case Verdict::FailedTry:
            return "failed try";
        case Verdict::GiveUp:
            return "give up";
        case Verdict::Conflict:
            return "conflict";
        case Verdict::ProbeAnswered:
            return "probe answered";
        case Verdict::ProbeDone:
            return "probe done";
    }
    return "";
}

struct Case {
    const char* what;
    std::vector<Event> events;
    bool awaitingAtEnd;
};

// Frames of the cases.
const BSTM kGain = Request(mcs::Gain, {0, 0x10, 0x01});
const BSTM kGainB = Request(mcs::Gain, {1, 0x10, 0x01});
const BSTM kPeq = Request(mcs::Peq, {0, 1, 0, 0, 0, 0, 0, 0, 0});
const BSTM kAck = Reply(mcs::Ack);
const BSTM kNak = Reply(mcs::Nak);
const BSTM kChunk4 = Request(mcs::NextChunk, {4});
const BSTM kChunk5 = Request(mcs::NextChunk, {5});
BSTM ChunkReply(std::uint8_t n, std::uint8_t fill = 0x11) {
    BSTM payload(51, fill);
    payload[0] = n;
    return Reply(mcs::DumpChunk, payload);
}
const BSTM kDownload = Request(mcs::Download, BSTM(52, 0));
const BSTM kDownloadAck = Reply(mcs::Download, {0});
const BSTM kLevels = Reply(mcs::ReadLevels, BSTM(42, 0));
const BSTM kLevelsRequest = Request(mcs::ReadLevels);
const BSTM kLengthZero{0x10, 0x02, 0x01, 0x00, 0x00, 0x10, 0x03, 0x12};
const BSTM kStore = Request(mcs::StorePreset, {5});
const BSTM kStatus = Reply(mcs::kStatusProbe, BSTM(10, 0));

TEST(AnswerPairing, EachOrderOfEventsGivesEachFrameItsPlace) {
    const Case cases[] = {
        {"answered",
         {Write(kGain), Take(kAck, Verdict::Answer), Take(kAck, Verdict::Stray)},
         false},
        {"an answer before any request", {Take(kAck, Verdict::Stray)}, false},
        {"answered twice, the second before the next request",
         {Write(kGain), Take(kAck, Verdict::Answer), Take(kAck, Verdict::Stray), Write(kGainB),
          Take(kAck, Verdict::Answer)},
         false},
        // A lost answer leaves nothing owed: the next identical answer is
        // the next request's, and so for every request after it.
        {"lost, resent, answered; the next requests at their pace",
         {Write(kGain), Resend(), Take(kAck, Verdict::Answer), Write(kGainB),
          Take(kAck, Verdict::Answer), Write(kPeq), Take(kAck, Verdict::Answer), Write(kGain),
          Take(kAck, Verdict::Answer)},
         false},
        {"late: both answers come after the resend, before the next request",
         {Write(kGain), Resend(), Take(kAck, Verdict::Answer), Take(kAck, Verdict::Stray),
          Write(kGainB), Take(kAck, Verdict::Answer)},
         false},
        {"a late chunk after the next chunk was asked for",
         {Write(kChunk4), Resend(), Take(ChunkReply(4), Verdict::Answer), Write(kChunk5),
          Take(ChunkReply(4), Verdict::Stray), Take(ChunkReply(5), Verdict::Answer)},
         false},
        // A slow processor (or a service between) answers each copy late:
        // the acknowledgements of the copies trail the requests, and reach
        // the read after them. More of them than the retries is no device
        // answering wrongly.
        {"copies' answers late behind a run of acknowledgements, then a read",
         {Write(kGain), Resend(), Take(kAck, Verdict::Answer), Write(kGainB), Resend(),
          Take(kAck, Verdict::Answer), Write(kPeq), Resend(), Take(kAck, Verdict::Answer),
          Write(kChunk4), Take(kAck, Verdict::Stray), Take(kAck, Verdict::Stray),
          Take(kAck, Verdict::Stray), Take(ChunkReply(4), Verdict::Answer), Write(kChunk5),
          Take(kLevels, Verdict::Misfit), Take(ChunkReply(5), Verdict::Answer)},
         false},
        // An answer only the request in flight has: every answer before it
        // came, and what does not fit afterwards is a misfit again.
        {"a read's own answer ends the late answers expected",
         {Write(kGain), Resend(), Take(kAck, Verdict::Answer), Write(kChunk4),
          Take(ChunkReply(4), Verdict::Answer), Write(kGainB), Take(kLevels, Verdict::Misfit),
          Take(kLevels, Verdict::Misfit), Take(kLevels, Verdict::GiveUp)},
         false},
        // An answered request written again on silence owes that answer.
        {"an answered request written again",
         {Write(kGain), Take(kAck, Verdict::Answer), Resend(), Write(kGainB),
          Take(kAck, Verdict::Stray), Take(kAck, Verdict::Answer)},
         false},
        {"an owed answer lost: the next request's answer is dropped once",
         {Write(kGain), Take(kAck, Verdict::Answer), Resend(), Write(kGainB),
          Take(kAck, Verdict::Stray), Resend(), Take(kAck, Verdict::Answer), Write(kPeq),
          Take(kAck, Verdict::Answer)},
         false},
        {"a stray of another code while a request waits",
         {Write(kGain), Take(kLevels, Verdict::Misfit), Take(kAck, Verdict::Answer)},
         false},
        {"misfits past the retries give the request up",
         {Write(kGain), Take(kLevels, Verdict::Misfit), Take(kLevels, Verdict::Misfit),
          Take(kLevels, Verdict::GiveUp), Take(kAck, Verdict::Stray)},
         false},
        // A frame of length zero in place of the answer is the answer
        // damaged: written again at once, each try alike.
        {"a frame of length zero is a failed try",
         {Write(kGain), Take(kLengthZero, Verdict::FailedTry), Resend(),
          Take(kAck, Verdict::Answer)},
         false},
        {"a frame of length zero on every try",
         {Write(kGain), Take(kLengthZero, Verdict::FailedTry), Resend(),
          Take(kLengthZero, Verdict::FailedTry), Resend(), Take(kLengthZero, Verdict::GiveUp)},
         false},
        {"a frame of length zero with no request waiting",
         {Write(kGain), Take(kAck, Verdict::Answer), Take(kLengthZero, Verdict::Stray)},
         false},
        // A check byte that is not the XOR of the bytes before it: damaged
        // on the line, whatever else the frame seems to be.
        {"a wrong check byte, then the answer",
         {Write(kChunk4), Damaged(Verdict::FailedTry), Resend(),
          Take(ChunkReply(4), Verdict::Answer), Damaged(Verdict::Stray)},
         false},
        {"a wrong check byte on every try",
         {Write(kChunk4), Damaged(Verdict::FailedTry), Resend(), Damaged(Verdict::FailedTry),
          Resend(), Damaged(Verdict::GiveUp)},
         false},
        // A long job's answer overdue: the status asked. The processor
        // answers in order, so the status's answer first means the job's
        // was lost; after the job's, it asks for nothing.
        {"the status answers, the long job did not: the job goes again",
         {Write(kStore), Probe(), Take(kStatus, Verdict::ProbeAnswered), Resend(),
          Take(kAck, Verdict::Answer)},
         false},
        {"the long job answers, then the status",
         {Write(kStore), Probe(), Take(kAck, Verdict::Answer), Take(kStatus, Verdict::ProbeDone),
          Take(kAck, Verdict::Stray)},
         false},
        {"the status's answer after the next request went out",
         {Write(kStore), Probe(), Take(kAck, Verdict::Answer), Write(kGain),
          Take(kStatus, Verdict::ProbeDone), Take(kAck, Verdict::Answer)},
         false},
        {"the status asked before a copy of the job: its answer asks for nothing",
         {Write(kStore), Probe(), Resend(), Take(kStatus, Verdict::ProbeDone),
          Take(kAck, Verdict::Answer)},
         false},
        {"a status answer with no probe out is a misfit of the job",
         {Write(kStore), Take(kStatus, Verdict::Misfit), Take(kAck, Verdict::Answer)},
         false},
        {"refused", {Write(kGain), Take(kNak, Verdict::Answer), Take(kAck, Verdict::Stray)}, false},
        // A refusal that comes after the request's answer was taken is the
        // request's: the answer taken was the late one of a copy of the
        // request before (or the device refused a copy of its own).
        {"a late copy's answer taken, then the refusal",
         {Write(kGain), Resend(), Take(kAck, Verdict::Answer), Write(kGainB),
          Take(kAck, Verdict::Answer), Take(kNak, Verdict::Answer), Take(kNak, Verdict::Stray),
          Take(kAck, Verdict::Stray)},
         false},
        {"an answered request written again, its copy refused",
         {Write(kGain), Take(kAck, Verdict::Answer), Resend(), Take(kNak, Verdict::Answer)},
         false},
        {"refused twice: the second is a copy's",
         {Write(kGain), Take(kNak, Verdict::Answer), Take(kNak, Verdict::Stray)},
         false},
        {"a refusal after a request given up is no answer",
         {Write(kGain), Abandon(), Take(kNak, Verdict::Stray)},
         false},
        {"a refusal before any request", {Take(kNak, Verdict::Stray)}, false},
        {"a request that asks for data refused",
         {Write(kChunk4), Take(kNak, Verdict::Answer)},
         false},
        // Damaged answers of the request's own code: a failed try each, and
        // past the retries the request is given up.
        {"damaged, then whole",
         {Write(kDownload), Take(Reply(mcs::Download), Verdict::FailedTry), Resend(),
          Take(kDownloadAck, Verdict::Answer)},
         false},
        {"damaged every time",
         {Write(kDownload), Take(Reply(mcs::Download), Verdict::FailedTry), Resend(),
          Take(Reply(mcs::Download), Verdict::FailedTry), Resend(),
          Take(Reply(mcs::Download), Verdict::GiveUp)},
         false},
        {"a chunk one byte short",
         {Write(kChunk4), Take(Reply(mcs::DumpChunk, BSTM(10, 4)), Verdict::FailedTry)},
         true},
        {"a whole chunk of another number is a stray of its request",
         {Write(kChunk5), Take(ChunkReply(4), Verdict::Misfit),
          Take(ChunkReply(5), Verdict::Answer)},
         false},
        {"too long while a request waits",
         {Write(kGain), TooLong(Verdict::FailedTry), Resend(), Take(kAck, Verdict::Answer)},
         false},
        {"too long every time",
         {Write(kGain), TooLong(Verdict::FailedTry), Resend(), TooLong(Verdict::FailedTry),
          Resend(), TooLong(Verdict::GiveUp)},
         false},
        {"too long with no request waiting",
         {Write(kGain), Take(kAck, Verdict::Answer), TooLong(Verdict::Stray)},
         false},
        {"given up: no answer is taken after",
         {Write(kGain), Abandon(), Take(kAck, Verdict::Stray), Write(kGainB),
          Take(kAck, Verdict::Answer)},
         false},
        {"a copy of a request given up owes nothing",
         {Write(kGain), Abandon(), Write(kGainB), Take(kAck, Verdict::Answer)},
         false},
        // Two different answers of a request answered from the processor's
        // memory: neither can be trusted.
        {"a different copy of the chunk answered last",
         {Write(kChunk4), Take(ChunkReply(4), Verdict::Answer),
          Take(ChunkReply(4, 0x22), Verdict::Conflict)},
         false},
        {"a different copy of the chunk answered last, the next one asked for",
         {Write(kChunk4), Take(ChunkReply(4), Verdict::Answer), Write(kChunk5),
          Take(ChunkReply(4, 0x22), Verdict::Conflict), Take(ChunkReply(5), Verdict::Stray)},
         false},
        {"the same copy of the chunk answered last",
         {Write(kChunk4), Take(ChunkReply(4), Verdict::Answer),
          Take(ChunkReply(4), Verdict::Stray)},
         false},
        {"levels change: a second level answer is a stray",
         {Write(kLevelsRequest), Take(kLevels, Verdict::Answer),
          Take(Reply(mcs::ReadLevels, BSTM(42, 5)), Verdict::Stray)},
         false},
        {"each request starts its own count of misfits",
         {Write(kGain), Take(kLevels, Verdict::Misfit), Take(kLevels, Verdict::Misfit),
          Take(kAck, Verdict::Answer), Write(kGainB), Take(kLevels, Verdict::Misfit),
          Take(kLevels, Verdict::Misfit), Take(kAck, Verdict::Answer)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LAnswerPairing pairing;
        int step = 0;
        for (const Event& e : c.events) {
            ++step;
            switch (e.kind) {
                case Event::Write:
                    pairing.Written(e.frame);
                    break;
                case Event::Resend:
                    pairing.Resent();
                    break;
                case Event::Abandon:
                    pairing.Abandoned();
                    break;
                case Event::Take:
                    EXPECT_STREQ(Name(pairing.Take(e.frame, kRetries)), Name(e.verdict))
                        << "event " << step;
                    break;
                case Event::TooLong:
                    EXPECT_STREQ(Name(pairing.TakeTooLong(kRetries)), Name(e.verdict))
                        << "event " << step;
                    break;
                case Event::Probe:
                    pairing.ProbeWritten();
                    break;
                case Event::Damaged:
                    EXPECT_STREQ(Name(pairing.TakeDamaged(kRetries)), Name(e.verdict))
                        << "event " << step;
                    break;
            }
        }
        EXPECT_EQ(pairing.Awaiting(), c.awaitingAtEnd);
    }
}

TEST(AnswerPairing, TheAnswerTakenAndTheCopiesAreKept) {
    LAnswerPairing pairing;
    EXPECT_FALSE(pairing.Awaiting());
    EXPECT_TRUE(pairing.Request().empty());
    pairing.Written(kChunk4);
    pairing.Resent();
    EXPECT_TRUE(pairing.Awaiting());
    EXPECT_EQ(pairing.CopiesWritten(), 2);
    EXPECT_EQ(pairing.Request(), kChunk4);
    EXPECT_EQ(pairing.Take(ChunkReply(4, 0x22), kRetries), Verdict::Answer);
    EXPECT_EQ(pairing.LastAnswer(), ChunkReply(4, 0x22));
    EXPECT_EQ(pairing.AnswersOwed(), 0);  // a lost answer leaves nothing to expect
    EXPECT_EQ(pairing.LateCopies(), 1);   // but the copy's may still come, late
    pairing.Resent();
    EXPECT_EQ(pairing.AnswersOwed(), 1);
}

}  // namespace
}  // namespace l_answer_pairing_test
