/*
 * Checks that a QtMessageTarget built on the test thread treats that thread as its target, so a
 * Send from a worker blocks until the call has run there. The test thread pumps
 * QCoreApplication::processEvents for up to five seconds, and the call is delivered through the Qt
 * event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <thread>

#include "QtMessageTarget.h"

namespace qt_message_target_test {

using platform::QtMessageTarget;
using platform::SendCanceller;
using platform::SendResult;

TEST(QtMessageTarget, WorkerSendRunsOnTheGuiThreadThroughTheEventLoop) {
    QObject context;
    QtMessageTarget gui(&context);
    SendCanceller canceller;
    std::atomic<bool> done{false};
    std::thread::id ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(gui.IsTargetThread());
        EXPECT_EQ(gui.Send([&] { ranOn = std::this_thread::get_id(); }, canceller),
                  SendResult::Delivered);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000) QCoreApplication::processEvents();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(gui.IsTargetThread());
}

}  // namespace qt_message_target_test
