// A handler that fails on a processor's thread: its request is answered 500
// (once), the failure logged on one escaped line, and the thread serves on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "LApi.h"
#include "LProcessor.h"

namespace l_handler_guard_test {

using namespace ostrel::service;

TEST(HandlerGuard, AFailedHandlerIsAnswered500AndTheProcessorGoesOn) {
    // A processor that is not there: its thread takes the jobs offline.
    ProcessorSpec spec;
    spec.name = "hall";
    spec.link.kind = ostrel::LinkKind::Net;
    spec.link.host = "127.0.0.1";
    spec.link.port = 1;
    auto processor = std::make_shared<LProcessor>(0, spec, nullptr);
    processor->Start();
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

}  // namespace l_handler_guard_test
