/*
 * Checks LCmd, the packet type that builds and parses the link frame: a 10 02 start, two ID bytes,
 * LEN (the code plus the payload), the code, the payload, a 10 03 end and a check byte. Build
 * cases compare whole frames byte for byte. Parse cases feed byte vectors, including damaged,
 * short and empty ones, through the (bytes, mode) constructor. The fixed-packet helpers are
 * checked for their code and payload layout, and the request-name table for its known codes.
 */
#include <gtest/gtest.h>

#include <random>

#include "LCmd.h"

namespace l_cmd_test {

namespace {

// Uses full mode, the only mode here whose output carries delimiters and a check byte; raw mode
// gives the payload alone (see FrameModes).
BSTM Frame(const LCmd& c) {
    return LCmd::BuildFrame(c, kFrameFull);
}

LCmd WithPayload(std::uint8_t id, std::uint8_t code, BSTM payload) {
    LCmd c(id, code);
    c.data = std::move(payload);
    return c;
}

}  // namespace

TEST(LCmd, GoldenFrames) {
    struct Case {
        const char* what;
        LCmd packet;
        BSTM frame;
    };
    // Requests put 00 at byte 2 and the device ID at byte 3. LEN counts the code plus the payload,
    // so the gain case has LEN 4. The 10 03 inside the fourth payload goes out with no escaping,
    // so LEN alone marks the true end.
    const Case cases[] = {
        {"discovery", LCmd(1, 0x16), {0x10, 0x02, 0x00, 0x01, 0x01, 0x16, 0x10, 0x03, 0x17}},
        {"keep-alive id 7", LCmd(7, 0x12), {0x10, 0x02, 0x00, 0x07, 0x01, 0x12, 0x10, 0x03, 0x15}},
        {"gain ch 4 code 0x118",
         WithPayload(1, 0x34, {0x04, 0x18, 0x01}),
         {0x10, 0x02, 0x00, 0x01, 0x04, 0x34, 0x04, 0x18, 0x01, 0x10, 0x03, 0x2D}},
        {"payload holding 10 03",
         CM_MCS_CMD(1, 0x2A, 0x10, 0x03),
         {0x10, 0x02, 0x00, 0x01, 0x03, 0x2A, 0x10, 0x03, 0x10, 0x03, 0x3A}},
        {"three bytes",
         CM_MCS_CMD(2, 0x56, 0, 0x34, 0x12),
         {0x10, 0x02, 0x00, 0x02, 0x04, 0x56, 0x00, 0x34, 0x12, 0x10, 0x03, 0x77}},
    };
    for (const auto& c : cases) {
        const BSTM frame = Frame(c.packet);
        EXPECT_EQ(frame, c.frame) << c.what;
        // Frame size is the payload plus the code byte plus a fixed overhead; for discovery, 9 = 0
        // + 1 + 8.
        EXPECT_EQ(frame.size(), c.packet.data.size() + 1 + kFrameOverhead) << c.what;
        std::uint8_t check = 0;
        // The check byte is the XOR of every byte before it: for discovery,
        // 10^02^00^01^01^16^10^03 gives 0x17.
        for (std::size_t i = 0; i + 1 < frame.size(); ++i) check ^= frame[i];
        EXPECT_EQ(check, frame.back()) << c.what;
    }
    // DiscoveryFrame must equal the hand-built request for device 1, code 0x16.
    EXPECT_EQ(DiscoveryFrame(), cases[0].frame);
}

TEST(LCmd, FrameModes) {
    const CM_MCS_CMD p(1, 0x20, 5);
    // A packet with no payload gives an empty raw frame, and modes 2 and -1 build nothing at all.
    EXPECT_EQ(LCmd::BuildFrame(p, kFrameRaw), BSTM{5});
    EXPECT_TRUE(LCmd::BuildFrame(LCmd(1, 0x12), kFrameRaw).empty());
    EXPECT_TRUE(LCmd::BuildFrame(p, 2).empty());
    EXPECT_TRUE(LCmd::BuildFrame(p, -1).empty());

    const LCmd empty;
    EXPECT_EQ(empty.deviceId, 0);
    EXPECT_EQ(empty.code, 0);
    EXPECT_TRUE(empty.data.empty());
}

TEST(LCmd, GenericPacketOverloads) {
    // The overloads take zero to three payload bytes after the ID and code, and keep them in
    // order.
    EXPECT_EQ(CM_MCS_CMD(3, 0x11).data, BSTM{});
    EXPECT_EQ(CM_MCS_CMD(3, 0x29, 7).data, (BSTM{7}));
    EXPECT_EQ(CM_MCS_CMD(3, 0x2A, 1, 2).data, (BSTM{1, 2}));
    EXPECT_EQ(CM_MCS_CMD(3, 0x56, 1, 2, 3).data, (BSTM{1, 2, 3}));
    EXPECT_EQ(CM_MCS_CMD(3, 0x56, 1, 2, 3).code, 0x56);
    EXPECT_EQ(CM_MCS_CMD(3, 0x56, 1, 2, 3).deviceId, 3);
}

TEST(LCmd, ParseCases) {
    struct Case {
        const char* what;
        BSTM bytes;
        int mode;
        std::uint8_t id, code;
        BSTM data;
    };
    // Replies carry the ID at byte 2 and 00 at byte 3, the reverse of requests, and the final byte
    // is never checked. With no 10 02 start, or no 10 03 where LEN puts it, the ID stays 0 and the
    // code is taken from byte 0, yet the payload still follows LEN. A LEN past the end keeps the
    // ID and clips the payload to the bytes given, here bytes 6 to 9. Raw and unknown modes copy
    // every byte into data.
    const Case cases[] = {
        {"reply with any check byte",
         {0x10, 0x02, 0x05, 0x00, 0x03, 0x13, 0x41, 0x42, 0x10, 0x03, 0xEE},
         kFrameFull,
         5,
         0x13,
         {0x41, 0x42}},
        {"payload holding 10 03 found by LEN",
         {0x10, 0x02, 0x01, 0x00, 0x05, 0x28, 0x10, 0x03, 0x10, 0x03, 0x10, 0x03, 0x00},
         kFrameFull,
         1,
         0x28,
         {0x10, 0x03, 0x10, 0x03}},
        {"no payload",
         {0x10, 0x02, 0x09, 0x00, 0x01, 0x12, 0x10, 0x03, 0x00},
         kFrameFull,
         9,
         0x12,
         {}},
        {"bad delimiters: code is byte 0",
         {0x10, 0x02, 0x05, 0x00, 0x02, 0x13, 0x41, 0x10, 0x04, 0x00},
         kFrameFull,
         0,
         0x10,
         {0x41}},
        {"garbage start",
         {0x55, 0x02, 0x05, 0x00, 0x02, 0x13, 0x41, 0x10, 0x03, 0x00},
         kFrameFull,
         0,
         0x55,
         {0x41}},
        {"LEN beyond the bytes given",
         {0x10, 0x02, 0x05, 0x00, 0xFF, 0x13, 0x41, 0x10, 0x03, 0x00},
         kFrameFull,
         5,
         0x13,
         {0x41, 0x10, 0x03, 0x00}},
        {"LEN 0", {0x10, 0x02, 0x05, 0x00, 0x00, 0x13, 0x10, 0x03, 0x00}, kFrameFull, 5, 0x13, {}},
        {"empty", {}, kFrameFull, 0, 0, {}},
        {"one byte", {0x33}, kFrameFull, 0, 0x33, {}},
        {"short but delimited", {0x10, 0x02, 0x10, 0x03, 0x00}, kFrameFull, 0x10, 0, {}},
        {"raw mode copies", {0x10, 0x02, 0x05}, kFrameRaw, 0, 0, {0x10, 0x02, 0x05}},
        {"other mode copies", {1, 2}, 7, 0, 0, {1, 2}},
    };
    // The short delimited case shows that byte 2 is read as the ID even when no code byte at index
    // 5 exists, so the code stays 0.
    for (const auto& c : cases) {
        const LCmd p(c.bytes, c.mode);
        EXPECT_EQ(p.deviceId, c.id) << c.what;
        EXPECT_EQ(p.code, c.code) << c.what;
        EXPECT_EQ(p.data, c.data) << c.what;
    }
}

TEST(LCmd, RoundTrip) {
    // Lengths 0 to 59 with payload bytes mixing 0x10 and 0x03 check that LEN, not a search for 10
    // 03, bounds the payload.
    for (int len = 0; len < 60; ++len) {
        LCmd p(0x42, 0x5A);
        for (int i = 0; i < len; ++i) p.AddByte(static_cast<std::uint8_t>(i % 3 == 0 ? 0x10 : 3));
        BSTM frame = Frame(p);
        frame[2] = p.deviceId;  // as the device answers: its ID in byte 2
        const LCmd back(frame, kFrameFull);
        EXPECT_EQ(back.deviceId, 0x42);
        EXPECT_EQ(back.code, 0x5A);
        EXPECT_EQ(back.data, p.data);
    }
}

TEST(LCmd, ParsingNeverReadsPastTheBytesGiven) {
    // Each slice is copied into a buffer of exactly its size, so ASan sees any
    // read beyond it; every prefix of a real frame and random bytes alike.
    const BSTM frame = Frame(CM_MCS_CMD(1, 0x56, 1, 2, 3));
    // Every prefix from empty to the whole frame is tried. The payload starts after six header
    // bytes, so an n-byte prefix can hold at most n - 6 of them.
    for (std::size_t n = 0; n <= frame.size(); ++n) {
        const BSTM part(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
        const LCmd p(part, kFrameFull);
        EXPECT_LE(p.data.size(), n > 6 ? n - 6 : 0);
    }
    // A fixed seed keeps the random inputs the same on every run.
    std::mt19937 rng(1);
    for (int i = 0; i < 2000; ++i) {
        BSTM bytes(rng() % 40);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        // Odd rounds force a 10 02 start so that the header parsing is reached and not only the
        // rejection path.
        if (bytes.size() > 1 && i % 2) bytes[0] = 0x10, bytes[1] = 0x02;
        const LCmd p(bytes, kFrameFull);
        EXPECT_LE(p.data.size(), bytes.size());
    }
}

TEST(LCmd, FixedPackets) {
    const ostrel::PasswordCode pw = {'1', '2', '3', '4'};
    const std::uint8_t flags[3] = {7, 8, 9};
    const float coeffs[14] = {1.0f, -2.0f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 99.0f, 99.0f};
    const std::uint8_t header[3] = {0xAA, 0xBB, 0xCC};
    struct Case {
        const char* what;
        LCmd p;
        std::uint8_t code;
        BSTM data;
    };
    // Multi-byte addresses go low byte first, so 0x0201 becomes 01 02, followed by the count 3 and
    // the bytes themselves.
    const Case cases[] = {
        {"mcu reset", CM_MCS_MCU_RESET(1), 0x04, {}},
        {"read eeprom", CM_MCS_READ_EEPROM(1, 0, 31), 0x19, {0, 0, 31}},
        {"write eeprom",
         CM_MCS_WRITE_EEPROM(1, 0x0201, header),
         0x1A,
         {0x01, 0x02, 3, 0xAA, 0xBB, 0xCC}},
        {"download", CM_MCS_DOWNLOAD(1, 27, 29, header), 0x25, {27, 29, 0xAA, 0xBB, 0xCC}},
        {"pass submit", CM_MCS_PASS_SUBMIT(1, 2, pw), 0x2D, {2, '1', '2', '3', '4'}},
        {"set lock", CM_MCS_SET_LOCK(1, pw, 3), 0x2F, {'1', '2', '3', '4', 3}},
        {"work mode", CM_MCS_WORK_MODE(1, 1, 170, 40), 0x39, {1, 170, 40}},
        {"panel lock",
         CM_MCS_SET_USER_LOCK(1, pw, flags, 1),
         0x5C,
         {'1', '2', '3', '4', 7, 8, 9, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p.code, c.code) << c.what;
        EXPECT_EQ(c.p.data, c.data) << c.what;
        EXPECT_EQ(c.p.deviceId, 1) << c.what;
    }

    // 0x4E: ch, chunk, taps lo, taps hi, then 12 floats MSB first; the 13th is not sent.
    const CM_MCS_EXT_FIR ext(1, 5, 2, 0x0200, coeffs);
    EXPECT_EQ(ext.code, 0x4E);
    ASSERT_EQ(ext.data.size(), 4u + 12 * 4);
    // Taps 0x0200 become 00 02, and 1.0f, -2.0f and 0.5f appear as the IEEE 754 patterns 3F800000,
    // C0000000 and 3F000000.
    EXPECT_EQ(BSTM(ext.data.begin(), ext.data.begin() + 16),
              (BSTM{5, 2, 0x00, 0x02, 0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0x3F, 0, 0, 0}));
    // The twelfth coefficient, 0.25f, ends the payload as 3E800000.
    EXPECT_EQ(BSTM(ext.data.end() - 4, ext.data.end()), (BSTM{0x3E, 0x80, 0, 0}));

    // 0x5A with 12 coefficients is the largest packet: 53 payload bytes, 62-byte frame.
    const CM_MCS_FIR_EXT_EEPROM eep(1, 30, 11, 3, 1024, coeffs);
    EXPECT_EQ(eep.code, 0x5A);
    // 1024 goes out low byte first as 00 04. Five header bytes plus 12 four-byte floats give 53,
    // and 53 + 1 + 8 gives the frame size.
    EXPECT_EQ(BSTM(eep.data.begin(), eep.data.begin() + 5), (BSTM{30, 11, 3, 0x00, 0x04}));
    EXPECT_EQ(eep.data.size(), 53u);
    EXPECT_EQ(Frame(eep).size(), 62u);
    // A short last chunk carries only what is left.
    EXPECT_EQ(CM_MCS_EXT_FIR(1, 0, 0, 2, std::span(coeffs, 2)).data.size(), 4u + 8);
}

TEST(LCmd, RequestNames) {
    // Every code listed must have a name, while 0x37, which is not listed, must give nullptr.
    for (std::uint8_t code :
         {0x04, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x19, 0x1A, 0x20, 0x21, 0x22,
          0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2C, 0x2D, 0x2F, 0x30, 0x31,
          0x32, 0x33, 0x34, 0x35, 0x36, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
          0x40, 0x41, 0x4B, 0x4C, 0x4E, 0x4F, 0x56, 0x58, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E}) {
        EXPECT_NE(mcs::RequestName(code), nullptr) << int(code);
    }
    EXPECT_EQ(mcs::RequestName(0x37), nullptr);
}

}  // namespace l_cmd_test
