// The edits a processor takes waiting are bounded, in process: past them a
// client's edit (a PATCH, a recall, a store, an undo, a redo) is told at once
// to come back (503 with Retry-After) and never runs; the forwarded port's
// jobs are not held to the bound, and every job taken runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "LApi.h"
#include "LProcessor.h"

namespace l_edit_queue_test {

using namespace ostrel::service;

TEST(EditQueue, EditsPastTheBoundAreToldToComeBackUndoAndRedoToo) {
    // A processor that is not there: its thread takes the jobs offline.
    ProcessorSpec spec;
    spec.name = "hall";
    spec.link.kind = ostrel::LinkKind::Net;
    spec.link.host = "127.0.0.1";
    spec.link.port = 1;
    auto processor = std::make_shared<LProcessor>(0, spec, nullptr);
    processor->Start();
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
        {"PATCH", "/devices/hall/settings", "", R"({"out.1.mute": "on"})"},
        {"POST", "/devices/hall/presets/3/recall", "", ""},
        {"POST", "/devices/hall/presets/4/store", "", R"({"name": "Band night"})"},
        {"POST", "/devices/0/undo", "", ""},
        {"POST", "/devices/0/redo", "", ""},
    };
    for (const ApiRequest& r : edits) {
        int answers = 0;
        ApiResult got;
        HandleApi(list, false, r, [&](ApiResult result) {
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

}  // namespace l_edit_queue_test
