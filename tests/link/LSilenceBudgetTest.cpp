#include <gtest/gtest.h>

#include <chrono>

#include "LSilenceBudget.h"

namespace l_silence_budget_test {

using namespace std::chrono_literals;
using ostrel::LSilenceBudget;

namespace {

struct BudgetCase {
    const char* what;
    std::chrono::milliseconds gap;  // between two looks of the owner's thread
    int heardEvery;                 // the device talks before every n-th look; 0 never
    std::chrono::milliseconds spentAt;
};

// The wall time at which a 6 s budget is first spent, looks coming every
// `gap` from the start.
std::chrono::milliseconds SpentAt(const BudgetCase& c) {
    const auto start = LSilenceBudget::Clock::time_point{} + 1h;
    std::uint64_t heard = 5;
    LSilenceBudget budget;
    budget.Start(6s, heard, start);
    for (int look = 1; look < 10'000; ++look) {
        const auto now = start + look * c.gap;
        if (c.heardEvery > 0 && look % c.heardEvery == 0) heard += 9;
        budget.Look(heard, now);
        if (budget.Spent(now))
            return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    }
    return 0ms;
}

}  // namespace

TEST(SilenceBudget, CountsTheDevicesSilenceWhileTheOwnerKeptUp) {
    const BudgetCase cases[] = {
        {"silent, looks on time", 100ms, 0, 6000ms},
        {"silent, looks more often", 40ms, 0, 6000ms},
        // A timer's ordinary lateness still counts.
        {"silent, looks a little late", 140ms, 0, 6020ms},
        // A thread 250 ms late at every look: each counts 150 ms.
        {"silent, the owner behind", 350ms, 0, 14000ms},
        {"the device answers at every other look", 100ms, 2, 11900ms},
        // A peer that never stops answering: the guard, eight budgets.
        {"the device answers at every look", 100ms, 1, 48000ms},
        {"answering, the owner behind", 700ms, 1, 48300ms},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpentAt(c).count(), c.spentAt.count());
    }
}

}  // namespace l_silence_budget_test
