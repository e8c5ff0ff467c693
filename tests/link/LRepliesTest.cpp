// What each reply must hold to answer its request: the reply code, the
// payload's size (least, or exact where the protocol fixes it) and what of
// the request it repeats. A table of requests and replies, the good ones and
// those one step off.
#include <gtest/gtest.h>

#include "LCmd.h"
#include "LReplies.h"

namespace l_replies_test {
namespace {

LCmd Packet(std::uint8_t code, BSTM payload) {
    LCmd p(1, code);
    p.data = std::move(payload);
    return p;
}

// `head` followed by `count` bytes of 0x11.
BSTM Bytes(BSTM head, std::size_t count) {
    head.insert(head.end(), count, 0x11);
    return head;
}

struct Case {
    const char* what;
    std::uint8_t request;
    BSTM asked;
    std::uint8_t reply;
    BSTM payload;
    bool fits;
};

TEST(Replies, EachFitsItsRequestOnlyWhole) {
    const Case cases[] = {
        // A parameter chunk: the chunk asked for, 50 bytes; the last one 14 to 50.
        {"chunk 5", mcs::NextChunk, {5}, mcs::DumpChunk, Bytes({5}, 50), true},
        {"chunk 4 for 5", mcs::NextChunk, {5}, mcs::DumpChunk, Bytes({4}, 50), false},
        {"chunk 5 short", mcs::NextChunk, {5}, mcs::DumpChunk, Bytes({5}, 49), false},
        {"chunk 5 long", mcs::NextChunk, {5}, mcs::DumpChunk, Bytes({5}, 51), false},
        {"chunk 5 as a stored chunk",
         mcs::NextChunk,
         {5},
         mcs::ReadPresetChunk,
         Bytes({5}, 50),
         false},
        {"chunk 5 acknowledged", mcs::NextChunk, {5}, mcs::Ack, {}, false},
        {"chunk 27, 14 bytes", mcs::NextChunk, {27}, mcs::DumpChunk, Bytes({27}, 14), true},
        {"chunk 27, 50 bytes", mcs::NextChunk, {27}, mcs::DumpChunk, Bytes({27}, 50), true},
        {"chunk 27, 13 bytes", mcs::NextChunk, {27}, mcs::DumpChunk, Bytes({27}, 13), false},
        {"stored chunk 0", mcs::ReadPresetChunk, {0}, mcs::ReadPresetChunk, Bytes({0}, 50), true},
        {"stored chunk 1 for 0",
         mcs::ReadPresetChunk,
         {0},
         mcs::ReadPresetChunk,
         Bytes({1}, 50),
         false},
        // A FIR block: asked low byte first, told high byte first, 52 bytes; 16 in 1260.
        {"block 157",
         mcs::ReadFirBlock,
         {0, 0x9D, 0x00},
         mcs::ReadFirBlock,
         Bytes({0, 0x00, 0x9D}, 52),
         true},
        {"block 157 told low first",
         mcs::ReadFirBlock,
         {0, 0x9D, 0x00},
         mcs::ReadFirBlock,
         Bytes({0, 0x9D, 0x00}, 52),
         false},
        {"block 157 short",
         mcs::ReadFirBlock,
         {0, 0x9D, 0x00},
         mcs::ReadFirBlock,
         Bytes({0, 0x00, 0x9D}, 51),
         false},
        {"block 1260",
         mcs::ReadFirBlock,
         {3, 0xEC, 0x04},
         mcs::ReadFirBlock,
         Bytes({0, 0x04, 0xEC}, 16),
         true},
        {"block 1260 with 52 bytes",
         mcs::ReadFirBlock,
         {3, 0xEC, 0x04},
         mcs::ReadFirBlock,
         Bytes({0, 0x04, 0xEC}, 52),
         false},
        {"no block number", mcs::ReadFirBlock, {0, 0, 0}, mcs::ReadFirBlock, {0, 0}, false},
        // A preset name: the index asked for and 14 bytes.
        {"name 7", mcs::ReadPresetName, {7}, mcs::ReadPresetName, Bytes({7}, 14), true},
        {"name 8 for 7", mcs::ReadPresetName, {7}, mcs::ReadPresetName, Bytes({8}, 14), false},
        {"name 7 short", mcs::ReadPresetName, {7}, mcs::ReadPresetName, Bytes({7}, 13), false},
        {"name 7 long", mcs::ReadPresetName, {7}, mcs::ReadPresetName, Bytes({7}, 15), false},
        // The unit header: as many bytes as asked for, more are not read.
        {"header", mcs::ReadEeprom, {0, 0, 31}, mcs::ReadEeprom, Bytes({}, 31), true},
        {"header and one", mcs::ReadEeprom, {0, 0, 31}, mcs::ReadEeprom, Bytes({}, 32), true},
        {"header short", mcs::ReadEeprom, {0, 0, 31}, mcs::ReadEeprom, Bytes({}, 30), false},
        // Fixed sizes and least sizes.
        {"30 flags", mcs::ReadPresetFlags, {}, mcs::ReadPresetFlags, Bytes({}, 30), true},
        {"29 flags", mcs::ReadPresetFlags, {}, mcs::ReadPresetFlags, Bytes({}, 29), false},
        {"31 flags", mcs::ReadPresetFlags, {}, mcs::ReadPresetFlags, Bytes({}, 31), false},
        {"status", mcs::ReadUnitStatus, {}, mcs::ReadUnitStatus, Bytes({}, 10), true},
        {"status and one", mcs::ReadUnitStatus, {}, mcs::ReadUnitStatus, Bytes({}, 11), true},
        {"status short", mcs::ReadUnitStatus, {}, mcs::ReadUnitStatus, Bytes({}, 9), false},
        {"preset in use", mcs::PresetListStart, {}, mcs::PresetListStart, {3}, true},
        {"no preset in use", mcs::PresetListStart, {}, mcs::PresetListStart, {}, false},
        {"levels", mcs::ReadLevels, {}, mcs::ReadLevels, Bytes({}, 42), true},
        {"levels short", mcs::ReadLevels, {}, mcs::ReadLevels, Bytes({}, 41), false},
        {"levels long", mcs::ReadLevels, {}, mcs::ReadLevels, Bytes({}, 43), false},
        {"password answer", mcs::PassSubmit, {0, 1, 2, 3, 4}, mcs::PassSubmit, {0, 1}, true},
        {"password answer short", mcs::PassSubmit, {0, 1, 2, 3, 4}, mcs::PassSubmit, {0}, false},
        {"chunk 3 taken", mcs::Download, Bytes({3, 4}, 50), mcs::Download, {3}, true},
        {"chunk 2 taken for 3", mcs::Download, Bytes({3, 4}, 50), mcs::Download, {2}, false},
        {"no chunk taken", mcs::Download, Bytes({3, 4}, 50), mcs::Download, {}, false},
        // Any text identifies, any connect reply connects; not another reply.
        {"no identity", mcs::Identify, {}, mcs::Identify, {}, true},
        {"identity acknowledged", mcs::Identify, {}, mcs::Ack, {}, false},
        {"connect", mcs::Connect, {}, mcs::Connect, {}, true},
        {"connect acknowledged", mcs::Connect, {}, mcs::Ack, {}, false},
        // A parameter is acknowledged, refused, or ends a preset file.
        {"gain acknowledged", mcs::Gain, {4, 0x18, 0x01}, mcs::Ack, {}, true},
        {"gain acknowledged with a byte", mcs::Gain, {4, 0x18, 0x01}, mcs::Ack, {0}, true},
        {"gain refused", mcs::Gain, {4, 0x18, 0x01}, mcs::Nak, {}, true},
        {"gain ends a preset file", mcs::Gain, {4, 0x18, 0x01}, mcs::PresetFileDone, {1}, true},
        {"gain, an empty end", mcs::Gain, {4, 0x18, 0x01}, mcs::PresetFileDone, {}, false},
        {"gain answered with a chunk",
         mcs::Gain,
         {4, 0x18, 0x01},
         mcs::DumpChunk,
         Bytes({0}, 50),
         false},
        {"keep-alive answered with levels",
         mcs::KeepAlive,
         {},
         mcs::ReadLevels,
         Bytes({}, 42),
         false},
        // A request of no known code takes any reply that holds.
        {"unknown request", 0x77, {1}, 0x77, {}, true},
        {"unknown request, a name short", 0x77, {1}, mcs::ReadPresetName, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mcs::ReplyFits(Packet(c.request, c.asked), Packet(c.reply, c.payload)), c.fits);
    }
}

TEST(Replies, OnTheirOwnTheyHoldWhatTheirHandlerReads) {
    EXPECT_TRUE(mcs::ReplyHolds(mcs::Ack, {}));
    EXPECT_TRUE(mcs::ReplyHolds(mcs::DumpChunk, Bytes({3}, 50)));
    EXPECT_FALSE(mcs::ReplyHolds(mcs::DumpChunk, {}));
    EXPECT_TRUE(mcs::ReplyHolds(mcs::DumpChunk, BSTM{40}));  // a chunk past the image holds nothing
    EXPECT_FALSE(mcs::ReplyHolds(mcs::ReadFirBlock, BSTM{0}));
    EXPECT_TRUE(
        mcs::ReplyHolds(mcs::ReadFirBlock, BSTM{0, 0x05, 0x00}));  // past the image: no data
    EXPECT_FALSE(mcs::ReplyHolds(mcs::ReadPresetName, BSTM{31}));
    EXPECT_EQ(mcs::ChunkDataSize(27) + 27 * mcs::kChunkDataMax, unit::kImageSize);
    EXPECT_EQ(mcs::FirBlockDataSize(unit::kFirLastBlock) + unit::kFirLastBlock * mcs::kFirBlockData,
              unit::kFirImageSize);
}

}  // namespace
}  // namespace l_replies_test
