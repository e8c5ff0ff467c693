// The API's guard in process, against a processor that is not there (its
// thread takes the jobs offline). A handler that fails on a processor's
// thread: its request is answered 500 (once), the failure logged on one
// escaped line, and the thread serves on. The edits a processor takes
// waiting are bounded: past them a client's edit (a PATCH, a recall, a store,
// an undo, a redo) is told at once to come back (503 with Retry-After) and
// never runs; the forwarded port's jobs are not held to the bound, and every
// job taken runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

#include "LApi.h"
#include "LProcessor.h"

namespace l_handler_guard_test {

using namespace ostrel::service;

std::shared_ptr<LProcessor> Unreachable() {
    ProcessorSpec spec;
    spec.name = "hall";
    spec.link.kind = ostrel::LinkKind::Net;
    spec.link.host = "127.0.0.1";
    spec.link.port = 1;
    auto processor = std::make_shared<LProcessor>(0, spec, nullptr);
    processor->Start();
    return processor;
}

TEST(HandlerGuard, AFailedHandlerIsAnswered500AndTheProcessorGoesOn) {
    auto processor = Unreachable();
    testing::internal::CaptureStderr();

    // The job alone holds the answer, as a route's job does.
    std::promise<ApiResult> failed;
    ASSERT_EQ(processor->Job([answer = AnswerOnce([&](ApiResult r) {
                                  failed.set_value(std::move(r));
                              })](LProcessorCore&) {
        (void)answer;  // let go of unanswered
        throw std::runtime_error("a fault \xff in the handler");
    }),
              LProcessor::Queued::Taken);
    auto result = failed.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ApiResult r = result.get();
    EXPECT_EQ(r.status, 500u);
    EXPECT_NE(r.body.find("\"error\":\"internal error\""), std::string::npos) << r.body;

    // The thread serves on.
    std::promise<bool> ran;
    ASSERT_TRUE(processor->Read([&](LProcessorCore& core) { ran.set_value(core.Online()); }));
    auto next = ran.get_future();
    ASSERT_EQ(next.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_FALSE(next.get());
    processor->Stop();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ostreld: a request to the processor hall failed: a fault \\xff in the "
                       "handler\n"),
              std::string::npos)
        << err;

    // Given once, whoever calls, and never again when let go of.
    int answers = 0;
    {
        const Answer once = AnswerOnce([&](ApiResult) { ++answers; });
        once(ApiResult{});
        once(ApiResult{});
    }
    EXPECT_EQ(answers, 1);
}

TEST(HandlerGuard, EditsPastTheBoundAreToldToComeBackUndoAndRedoToo) {
    auto processor = Unreachable();
    const ProcessorList list{processor};

    // The thread held in a job until let go: the others wait.
    std::promise<void> holding, release;
    auto held = holding.get_future();
    auto released = release.get_future().share();
    ASSERT_EQ(processor->Job([&holding, released](LProcessorCore&) {
        holding.set_value();
        released.wait();
    }),
              LProcessor::Queued::Taken);
    ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready);

    std::atomic<int> ran{0};
    for (std::size_t k = 0; k < LProcessor::kMaxJobs; ++k)
        ASSERT_EQ(processor->Job([&ran](LProcessorCore&) { ++ran; }), LProcessor::Queued::Taken)
            << k;
    EXPECT_EQ(processor->Job([&ran](LProcessorCore&) { ++ran; }), LProcessor::Queued::Full);
    EXPECT_EQ(processor->Job([&ran](LProcessorCore&) { ++ran; }, LProcessor::Bound::None),
              LProcessor::Queued::Taken);

    // Through the API: answered at once, on the caller's thread.
    const ApiRequest edits[] = {
        {"PATCH", "/devices/hall/settings", "", R"({"out.1.mute": "on"})", {}},
        {"POST", "/devices/hall/presets/3/recall", "", "", {}},
        {"POST", "/devices/hall/presets/4/store", "", R"({"name": "Band night"})", {}},
        {"POST", "/devices/0/undo", "", "", {}},
        {"POST", "/devices/0/redo", "", "", {}},
    };
    for (const ApiRequest& r : edits) {
        int answers = 0;
        ApiResult got;
        HandleApi(list, false, Caller{}, r, [&](ApiResult result) {
            ++answers;
            got = std::move(result);
        });
        ASSERT_EQ(answers, 1) << r.method << " " << r.path;
        EXPECT_EQ(got.status, 503u) << r.path << ": " << got.body;
        EXPECT_NE(got.body.find("\"error\":\"busy\""), std::string::npos) << got.body;
        ASSERT_EQ(got.headers.size(), 1u) << r.path;
        EXPECT_EQ(got.headers[0].first, "Retry-After");
        EXPECT_EQ(got.headers[0].second, "1");
    }

    release.set_value();
    processor->Stop();
    // Every job taken ran; none refused did.
    EXPECT_EQ(ran.load(), int(LProcessor::kMaxJobs) + 1);
}

}  // namespace l_handler_guard_test
