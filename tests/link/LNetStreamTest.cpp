// The TCP stream's reading rules, as both programs apply them to a read: a
// read longer than 5 bytes goes to the link whole; a shorter one, or any
// read without a link, asks for the last frame written again.

#include <gtest/gtest.h>

#include <chrono>

#include "LNet.h"
#include "LNetStream.h"
#include "LinkTestSupport.h"
#include "QueuedMessageTarget.h"

namespace l_net_stream_test {

using namespace std::chrono_literals;
using linktest::Reply;
using linktest::Request;
using ostrel::LNetStream;

TEST(NetStream, AShortReadAsksForTheLastFrameAgainAndALongerOneGoesToTheLink) {
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    LNetProc link(owner, gui, writer);
    link.SetKeepAliveOff(true);
    ASSERT_TRUE(link.Open());
    link.SendFrameEx(Request(0x13), true);    // frame mode
    ASSERT_TRUE(writer.WaitForCount(1, 3s));  // out: its answer may come
    LNetStream stream;

    // Nothing written yet: nothing to send again.
    EXPECT_TRUE(stream.Read(&link, BSTM(4, 0).data(), 4).empty());
    const BSTM identify = Request(0x13);
    stream.Written(identify.data(), identify.size());
    // Short reads, and reads without a link, never reach the link.
    struct Case {
        std::size_t count;
        bool withLink;
    };
    const BSTM reply = Reply(0x13, BSTM{'O', 's', 't', 'r', 'e', 'l'});
    for (const Case c :
         {Case{0, true}, Case{1, true}, Case{5, true}, Case{6, false}, Case{reply.size(), false}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(stream.Read(c.withLink ? &link : nullptr, reply.data(), c.count), identify);
    }
    EXPECT_EQ(link.RxPending(), 0u);
    EXPECT_TRUE(owner.frames.empty());

    // A whole reply is the link's, and it is delivered.
    EXPECT_TRUE(stream.Read(&link, reply.data(), reply.size()).empty());
    EXPECT_TRUE(gui.ProcessUntil([&] { return !owner.frames.empty(); }, 5000ms));
    ASSERT_EQ(owner.frames.size(), 1u);
    EXPECT_EQ(owner.frames[0].bytes, reply);
    // A frame longer than the last-frame store keeps its first 70 bytes.
    const BSTM longer(100, 0x55);
    stream.Written(longer.data(), longer.size());
    EXPECT_EQ(stream.LastFrame(), BSTM(70, 0x55));
    link.Close();
}

TEST(NetStream, TheRestOfAReadCutByTheBoundIsNoRequestToSendAgain) {
    platform::QueuedMessageTarget gui;
    linktest::RecordingOwner owner;
    linktest::RecordingWriter writer;
    LNetProc link(owner, gui, writer);  // not opened: what it is handed waits in it
    LNetStream stream;
    const BSTM identify = Request(0x13);
    stream.Written(identify.data(), identify.size());
    // A burst of 4096 + K bytes reads as the bound, then the K left over.
    const BSTM burst(LNetStream::kReadMax + 5, 0x55);
    std::size_t handed = 0;
    for (std::size_t k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(stream.Read(&link, burst.data(), LNetStream::kReadMax).empty());
        EXPECT_TRUE(stream.Read(&link, burst.data(), k).empty());
        handed += LNetStream::kReadMax + k;
        EXPECT_EQ(link.RxPending() + link.RxDropped(), handed);  // the rest went to the link
        // Without a link any read asks again, but the rest of a cut one
        // does not ask a second time.
        EXPECT_EQ(stream.Read(nullptr, burst.data(), LNetStream::kReadMax), identify);
        EXPECT_TRUE(stream.Read(nullptr, burst.data(), k).empty());
    }
    // A short read that is all that arrived is the device's request again.
    EXPECT_EQ(stream.Read(&link, burst.data(), 3), identify);
    EXPECT_EQ(link.RxPending() + link.RxDropped(), handed);
}

}  // namespace l_net_stream_test
