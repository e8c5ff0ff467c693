// The journal of a simulator run and its fixture text, without Qt: what is
// left out, how frames are written and read back, and how a difference is
// reported.

#include <gtest/gtest.h>

#include <string>

#include "DeviceSim.h"
#include "LCmd.h"
#include "RequestJournal.h"

namespace request_journal_test {

using journal::Frame;
using journal::Journal;

namespace {

Frame Req(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}

TEST(RequestJournal, LeavesOutTimerRequestsResendsAndStatusProbesOnly) {
    devsim::DeviceSim d;
    const Frame status = Req(CM_MCS_CMD(1, mcs::ReadUnitStatus));
    const Frame name = Req(CM_MCS_CMD(1, mcs::ReadPresetName, 3));
    const Frame levels = Req(CM_MCS_CMD(1, mcs::ReadLevels));
    const Frame keepAlive = Req(CM_MCS_CMD(1, mcs::KeepAlive));
    const Frame store = Req(CM_MCS_CMD(1, mcs::StorePreset, 5));
    struct Case {
        const char* what;
        Journal sent;
        Journal kept;
    };
    const Case cases[] = {
        {"timer requests",
         {Req(CM_MCS_CMD(1, mcs::Connect)), levels, status, keepAlive, levels, name},
         {Req(CM_MCS_CMD(1, mcs::Connect)), status, name}},
        // The codes as payload bytes, and a device ID of 0x40, stay.
        {"codes elsewhere in the frame",
         {Req(CM_MCS_CMD(1, mcs::ReadPresetName, mcs::KeepAlive)),
          Req(CM_MCS_CMD(0x40, mcs::NextChunk, mcs::ReadLevels))},
         {Req(CM_MCS_CMD(1, mcs::ReadPresetName, mcs::KeepAlive)),
          Req(CM_MCS_CMD(0x40, mcs::NextChunk, mcs::ReadLevels))}},
        {"resends", {status, status, status, keepAlive, name, name}, {status, name}},
        // Written again after another frame: sent again, not resent.
        {"a request again after a timer request",
         {status, levels, status, keepAlive, status},
         {status, status, status}},
        {"the same code with another payload",
         {name, Req(CM_MCS_CMD(1, mcs::ReadPresetName, 4))},
         {name, Req(CM_MCS_CMD(1, mcs::ReadPresetName, 4))}},
        // The status asked while a long job's answer was overdue, and the
        // job written again after it, are the link's; the status asked by a
        // sequence stays.
        {"a long job's status probe",
         {status, store, status, store, name, status},
         {status, store, name, status}},
    };
    for (const Case& c : cases) {
        d.requests.clear();
        for (const Frame& f : c.sent) d.Receive(f);
        ASSERT_EQ(d.requests.size(), c.sent.size()) << c.what;
        EXPECT_EQ(journal::Normalise(d.requests), c.kept) << c.what;
    }
}

TEST(RequestJournal, FixtureTextRoundTrip) {
    const Journal frames = {
        {0x10, 0x02, 0x00, 0x01, 0x01, 0x10, 0x10, 0x03, 0x03}, {}, {0x00, 0xff, 0xab}};
    const std::string text = journal::FormatFixture("Journey: connect\n\nsecond line", frames);
    EXPECT_EQ(text,
              "# Journey: connect\n#\n# second line\n"
              "100200010110100303\n\n00ffab\n");
    // An empty frame writes an empty line, which reads as nothing: a journal
    // never holds one (the simulator records whole frames only).
    EXPECT_EQ(journal::ParseFixture(text), (Journal{frames[0], frames[2]}));
    // Upper case and CR LF line ends read as well.
    EXPECT_EQ(journal::ParseFixture("# x\r\n00FFAB\r\n"), (Journal{{0x00, 0xff, 0xab}}));
}

TEST(RequestJournal, ABadLineIsNamed) {
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c :
         {Case{"# a\n0011\n001\n", "line 3 is not hex: 001"},
          Case{"00 11\n", "line 1 is not hex: 00 11"}, Case{"0g\n", "line 1 is not hex: 0g"},
          Case{"#\n 00\n", "line 2 is not hex:  00"}}) {
        std::string error;
        EXPECT_FALSE(journal::ParseFixture(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(RequestJournal, ADifferenceNamesItsFrameBothSidesAndBothLengths) {
    const Journal base = {{0x01}, {0x02, 0x03}, {0x04}};
    struct Case {
        Journal actual;
        const char* report;  // nullptr: equal
    };
    const Case cases[] = {
        {base, nullptr},
        {{{0x01}, {0x02, 0x33}, {0x04}},
         "the journals part at frame 1 (counted from 0) of 3 expected and 3 sent\n"
         "  expected: 0203\n  sent:     0233"},
        {{{0x01}, {0x02, 0x03}},
         "the journals part at frame 2 (counted from 0) of 3 expected and 2 sent\n"
         "  expected: 04\n  sent:     (nothing more)"},
        {{{0x01}, {0x02, 0x03}, {0x04}, {0x11}},
         "the journals part at frame 3 (counted from 0) of 3 expected and 4 sent\n"
         "  expected: (nothing more)\n  sent:     11"},
        {{},
         "the journals part at frame 0 (counted from 0) of 3 expected and 0 sent\n"
         "  expected: 01\n  sent:     (nothing more)"},
    };
    for (const Case& c : cases) {
        const auto diff = journal::FirstDifference(base, c.actual);
        if (c.report == nullptr) {
            EXPECT_FALSE(diff) << *diff;
        } else {
            ASSERT_TRUE(diff);
            EXPECT_EQ(*diff, c.report);
        }
    }
}

TEST(RequestJournal, AFileDifferenceShowsTheBytesAroundIt) {
    std::vector<std::uint8_t> expected(40);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = std::uint8_t(i);
    auto written = expected;
    written[20] = 0xEE;
    EXPECT_EQ(*journal::FirstByteDifference(expected, written),
              "the files part at byte 20 of 40 expected and 40 written; bytes from 12:\n"
              "  expected: 0c0d0e0f101112131415161718191a1b\n"
              "  written:  0c0d0e0f10111213ee15161718191a1b");
    written = expected;
    written.resize(3);
    EXPECT_EQ(*journal::FirstByteDifference(expected, written),
              "the files part at byte 3 of 40 expected and 3 written; bytes from 0:\n"
              "  expected: 000102030405060708090a0b0c0d0e0f\n"
              "  written:  000102");
    EXPECT_FALSE(journal::FirstByteDifference(expected, expected));
}

TEST(RequestJournal, Sha256OfTheStandardVectors) {
    auto sha = [](const std::string& s) {
        return journal::Sha256Hex(
            std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    };
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Many whole blocks.
    EXPECT_EQ(sha(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(RequestJournal, AMissingFixtureFails) {
    if (journal::Recording()) GTEST_SKIP() << "recording writes fixtures instead";
    const auto result = journal::MatchesJournal("no-such-journey.journal", "", {});
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("no fixture"), std::string::npos);
}

}  // namespace

}  // namespace request_journal_test
