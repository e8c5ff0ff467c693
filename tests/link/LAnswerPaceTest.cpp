// How long a request waits for its answer, learnt from the processor's own
// answer times, with the times given by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "LAnswerPace.h"
#include "LCmd.h"

namespace l_answer_pace_test {

using namespace std::chrono_literals;
using Duration = LAnswerPace::Duration;

namespace {

constexpr Duration kCeiling = 5000ms;

TEST(AnswerPace, TheWaitFollowsTheAnswersWithinTheFloorAndTheCeiling) {
    struct Case {
        const char* what;
        std::vector<Duration> answers;  // of one kind, in order
        int resends;
        Duration ceiling, wait;
    };
    const Case cases[] = {
        {"a kind not answered yet waits the whole time-out", {}, 0, kCeiling, kCeiling},
        // The first answer: its time, and half of it as the spread.
        {"quick answers wait the floor", {1ms}, 0, kCeiling, LAnswerPace::kFloor},
        {"the first answer counts three times itself", {10ms}, 0, kCeiling, 30ms},
        {"a long job waits in proportion", {2000ms}, 0, 10000ms, 6000ms},
        {"and no longer than its time-out", {2000ms}, 0, kCeiling, kCeiling},
        {"each resend doubles the wait", {10ms}, 2, kCeiling, 120ms},
        {"the doubling stops at the time-out", {10ms}, 12, kCeiling, kCeiling},
        {"a time-out below the floor stays", {1ms}, 0, 10ms, 10ms},
        // Steady answers leave little spread; one late answer widens it.
        {"steady answers", std::vector<Duration>(40, 8ms), 0, kCeiling, LAnswerPace::kFloor},
        {"a late one among steady ones",
         [] {
             std::vector<Duration> v(40, 8ms);
             v.push_back(200ms);
             return v;
         }(),
         0, kCeiling, 0ms /* looked at below */},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LAnswerPace pace;
        for (Duration d : c.answers) pace.Answered(mcs::Peq, d);
        EXPECT_EQ(pace.Knows(mcs::Peq), !c.answers.empty());
        const Duration wait = pace.Wait(mcs::Peq, c.ceiling, c.resends);
        if (c.wait > 0ms) {
            EXPECT_EQ(wait, c.wait);
        } else {
            // Mean about 32 ms, spread about 48 ms: overdue past some 200 ms.
            EXPECT_GT(wait, 150ms);
            EXPECT_LT(wait, 400ms);
        }
        EXPECT_GE(wait, std::min(LAnswerPace::kFloor, c.ceiling));
        EXPECT_LE(wait, c.ceiling);
    }
}

TEST(AnswerPace, EachKindKeepsItsOwnTimes) {
    LAnswerPace pace;
    for (int i = 0; i < 10; ++i) {
        pace.Answered(mcs::ReadFirBlock, 2ms);
        pace.Answered(mcs::StorePreset, 3000ms);
    }
    EXPECT_EQ(pace.Wait(mcs::ReadFirBlock, 10s), LAnswerPace::kFloor);
    EXPECT_GT(pace.Wait(mcs::StorePreset, 10s), 3000ms);
    EXPECT_EQ(pace.Wait(mcs::RecallPreset, 50s), 50s);  // never answered
    EXPECT_FALSE(pace.Knows(mcs::RecallPreset));
    // The mean comes to the answers' own time; the spread falls with each
    // answer like the last.
    EXPECT_EQ(pace.Mean(mcs::StorePreset), 3000ms);
    const Duration spread = pace.Spread(mcs::StorePreset);
    pace.Answered(mcs::StorePreset, 3000ms);
    EXPECT_LT(pace.Spread(mcs::StorePreset), spread);
    pace.Clear();
    EXPECT_FALSE(pace.Knows(mcs::ReadFirBlock));
}

TEST(AnswerPace, ALateTurnOfTheLineIsWaitedForAWhileThenForgotten) {
    // Quick answers of a millisecond, then one 80 ms late: the machine
    // stalled. Every quick kind waits past such a stall for a while after,
    // less each half life, and a long job's own slow answer is no stall.
    LAnswerPace pace;
    const LAnswerPace::TimePoint t0{std::chrono::seconds(100)};
    for (int i = 0; i < 40; ++i) {
        pace.Answered(mcs::Peq, 1ms, t0 + i * 1ms);
        pace.Answered(mcs::ReadFirBlock, 2ms, t0 + i * 1ms);
    }
    const auto t1 = t0 + 1s;
    EXPECT_EQ(pace.Wait(mcs::ReadFirBlock, 10s, 0, t1), LAnswerPace::kFloor);
    pace.Answered(mcs::StorePreset, 1000ms, t1, false);
    pace.Answered(mcs::StorePreset, 3000ms, t1, false);
    EXPECT_EQ(pace.LateTurn(t1), 0ms);
    pace.Answered(mcs::Peq, 81ms, t1);
    EXPECT_GE(pace.LateTurn(t1), 75ms);
    EXPECT_GT(pace.Wait(mcs::ReadFirBlock, 10s, 0, t1), 110ms);
    const Duration halfLifeOn =
        pace.Wait(mcs::ReadFirBlock, 10s, 0, t1 + LAnswerPace::kPeakHalfLife);
    EXPECT_GT(halfLifeOn, 55ms);
    EXPECT_LT(halfLifeOn, 70ms);
    EXPECT_EQ(pace.Wait(mcs::ReadFirBlock, 10s, 0, t1 + 30s), LAnswerPace::kFloor);
    // A later turn, smaller than what is left of the first, changes nothing.
    pace.Answered(mcs::Peq, 10ms, t1 + 1s);
    EXPECT_GT(pace.LateTurn(t1 + 1s), 50ms);
    // The link's own worker kept from running is a late turn as well.
    pace.Stalled(300ms, t1 + 2s);
    EXPECT_EQ(pace.LateTurn(t1 + 2s), 300ms);
}

}  // namespace
}  // namespace l_answer_pace_test
