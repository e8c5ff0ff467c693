// The one clamp of the preset image: device dumps, stored presets, files.
#include <gtest/gtest.h>

#include "FakeMain.h"
#include "LImageLimits.h"
#include "LUnitControl.h"

namespace l_image_limits_test {

namespace {

using namespace unit;

// Damages one field: its image offset, its width of 1 or 2 bytes, an out-of-range value, and the
// value ClampImage must leave there.
struct Case {
    const char* what;
    std::size_t at;
    int width;
    std::uint16_t damaged;
    std::uint16_t clamped;
};

// Band picks the input or output PEQ block by channel and steps PEQ_PARAM::kSize bytes per band.
std::size_t In(int c, std::size_t field) {
    return RecordOffset(c) + field;
}
std::size_t Band(int c, int b, std::size_t field) {
    return RecordOffset(c) + (IsInput(c) ? kInPeq : kOutPeq) + PEQ_PARAM::kSize * b + field;
}

// Each field clamps to its nearest limit. Gate release 3 rises to the minimum of 9, compressor
// ratio 200 falls to 15, and PEQ frequency 0x8000 falls to 300.
const Case kCases[] = {
    {"input gain", In(0, kInGain), 2, 0xFFFF, 400},
    {"output gain", In(11, kOutGain), 2, 401, 400},
    {"input delay", In(3, kInDelay), 2, 65281, 65280},
    {"output delay", In(4, kOutDelay), 2, 0xFFFF, 65280},
    {"PEQ gain", Band(0, 0, 0), 2, 241, 240},
    {"PEQ frequency", Band(7, 8, 2), 2, 0x8000, 300},
    {"PEQ Q index", Band(2, 7, 4), 1, 101, 100},
    {"PEQ type", Band(5, 3, 5), 1, 0xFF, 10},
    {"gate attack", In(1, kInGate + 0), 2, 999, 998},
    {"gate release low", In(1, kInGate + 2), 2, 3, 9},
    {"gate ratio", In(1, kInGate + 4), 2, 16, 15},
    {"gate threshold", In(1, kInGate + 6), 2, 181, 180},
    {"comp ratio", In(2, kInComp + 0), 2, 200, 15},
    {"comp release", In(2, kInComp + 4), 2, 3000, 2999},
    {"comp knee", In(2, kInComp + 6), 2, 13, 12},
    {"comp threshold", In(2, kInComp + 8), 2, 221, 220},
    {"comp side-chain freq", In(2, kInComp + 10), 2, 301, 300},
    {"comp side-chain type", In(2, kInComp + 13), 1, 10, 9},
    {"input FIR taps", In(0, kInFirTaps), 2, 4096, 2048},
    {"mix gain", In(6, kOutMixGain + 6), 2, 0xFFFF, 280},
    {"crossover mode", In(8, kOutFirParam + 0), 2, 3, 2},
    {"high-pass freq", In(8, kOutFirParam + 2), 2, 999, 300},
    {"low-pass freq", In(8, kOutFirParam + 4), 2, 999, 300},
    {"high-pass slope", In(8, kOutFirParam + 6), 1, 21, 20},
    {"low-pass slope", In(8, kOutFirParam + 7), 1, 0xFF, 20},
    {"FIR type", In(9, kOutFirParam + 8), 1, 5, 4},
    {"FIR window", In(9, kOutFirParam + 9), 1, 11, 10},
    {"FIR low cut", In(9, kOutFirParam + 10), 2, 301, 300},
    {"FIR high cut", In(9, kOutFirParam + 12), 2, 0xFFFF, 300},
    {"output FIR taps", In(9, kOutFirParam + 14), 2, 1025, 1024},
    {"limiter attack", In(10, kOutLimit + 2), 2, 0xFFFF, 998},
    {"limiter threshold", In(10, kOutLimit + 8), 2, 300, 220},
    {"delay unit", kDelayUnit, 1, 3, 2},
    {"input pair type", kInputPairTypeCD, 1, 0xFF, 2},
};

std::uint16_t Read(const Image& img, const Case& c) {
    return c.width == 2 ? ReadU16(img, c.at) : img[c.at];
}
// One-byte fields keep only the low byte of the value.
void Write(Image& img, const Case& c, std::uint16_t v) {
    if (c.width == 2)
        WriteU16(img, c.at, v);
    else
        img[c.at] = static_cast<std::uint8_t>(v);
}

}  // namespace

// Each case is damaged alone. ClampImage returns 1 for one damaged field, and the result must
// equal the default image with only that field at its limit.
TEST(ImageLimits, EachOutOfRangeFieldIsClampedAndNothingElseMoves) {
    for (const Case& c : kCases) {
        Image img = LUnitControl::DefaultImage();
        Write(img, c, c.damaged);
        Image expected = LUnitControl::DefaultImage();
        Write(expected, c, c.clamped);
        EXPECT_EQ(ClampImage(img), 1) << c.what;
        EXPECT_EQ(img, expected) << c.what;
    }
}

// Values exactly at a limit are valid, so the limits are inclusive: clamping returns 0 and leaves
// every byte as it was.
TEST(ImageLimits, ValidImagesStayByteExact) {
    // The default image and one with every field at its limits.
    Image img = LUnitControl::DefaultImage();
    EXPECT_EQ(ClampImage(img), 0);
    EXPECT_EQ(img, LUnitControl::DefaultImage());
    for (const Case& c : kCases) Write(img, c, c.clamped);
    const Image atLimits = img;
    EXPECT_EQ(ClampImage(img), 0);
    EXPECT_EQ(img, atLimits);
}

// The image travels in chunks of a leading index byte plus kChunkSize bytes, zero-padded past
// kImageSize. Both the dump parser and preset storage clamp what they receive. Preset 4 is stored
// in presets[3].
TEST(ImageLimits, TheDeviceDumpAndStoredPresetsAreClamped) {
    Image damaged = LUnitControl::DefaultImage();
    for (const Case& c : kCases) Write(damaged, c, c.damaged);
    FakeMain main;
    LUnitControl u(main);
    for (int k = 0; k < LUnitControl::kChunks; ++k) {
        BSTM chunk{static_cast<std::uint8_t>(k)};
        for (std::size_t i = 0; i < LUnitControl::kChunkSize; ++i) {
            const std::size_t pos = LUnitControl::kChunkSize * k + i;
            chunk.push_back(pos < kImageSize ? damaged[pos] : 0);
        }
        u.ParseDumpChunk(chunk);
        u.StorePresetChunk(4, chunk);
    }
    for (const Case& c : kCases) {
        EXPECT_EQ(Read(u.image, c), c.clamped) << c.what;
        EXPECT_EQ(Read(u.presets[3].image, c), c.clamped) << c.what;
    }
}

}  // namespace l_image_limits_test
