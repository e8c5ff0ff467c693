// The preset image layout, its defaults and the link-group lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeMain.h"
#include "LUnitControl.h"

namespace l_unit_control_test {

namespace {

// Reads a little-endian 16-bit word, with the low byte at `at` and the high byte at `at + 1`. For
// example, bytes 0x03, 0x01 give 0x0103 = 259. The caller must keep `at + 1` inside the image.
std::uint16_t U16(const unit::Image& img, std::size_t at) {
    return img[at] | (img[at + 1] << 8);
}

// Copies exactly n raw bytes, zeros included, so an 8-byte name padded with zeros must be compared
// against a string built with an explicit length.
std::string Text(const unit::Image& img, std::size_t at, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(img.data() + at), n);
}

}  // namespace

// The four input records end at 16 + 4 * 90 = 376, exactly where output 1 begins. The eight output
// records end at 376 + 8 * 106 = 1224, and the fields checked above 1224 (names, test level, delay
// unit) lie outside every channel record.
TEST(UnitLayout, SizesAndOffsets) {
    EXPECT_EQ(unit::kImageSize, 1364u);
    EXPECT_EQ(unit::kInputRecordSize, 90u);
    EXPECT_EQ(unit::kOutputRecordSize, 106u);
    EXPECT_EQ(PEQ_PARAM::kSize, 6u);
    EXPECT_EQ(GATE_PARAM::kSize, 8u);
    EXPECT_EQ(COMP_PARAM::kSize, 14u);
    EXPECT_EQ(LIMIT_PARAM::kSize, 10u);
    EXPECT_EQ(FIR_PARAM::kSize, 16u);
    // Record starts: input c at 16 + 90c, output o at 376 + 106o.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(unit::RecordOffset(c), 16u + 90u * c);
    // Outputs are numbered after the inputs, so output o is channel 4 + o in every per-channel
    // call.
    for (int o = 0; o < 8; ++o) EXPECT_EQ(unit::RecordOffset(4 + o), 376u + 106u * o);
    // Fields inside a record, each ending where the next begins.
    EXPECT_EQ(unit::kInGate + GATE_PARAM::kSize, unit::kInPeq);
    EXPECT_EQ(unit::kInPeq + 8 * PEQ_PARAM::kSize, unit::kInComp);
    EXPECT_EQ(unit::kInComp + COMP_PARAM::kSize, unit::kInFirTaps);
    // The link mask is the last two bytes of a record, which gives the offsets used below: input
    // link at 16 + 88 = 104, output 1's link at 376 + 104 = 480.
    EXPECT_EQ(unit::kInLinkMask + 2, unit::kInputRecordSize);
    EXPECT_EQ(unit::kOutMixGain + 8, unit::kOutFirParam);
    EXPECT_EQ(unit::kOutFirParam + FIR_PARAM::kSize, unit::kOutPeq);
    EXPECT_EQ(unit::kOutPeq + 9 * PEQ_PARAM::kSize, unit::kOutLimit);
    EXPECT_EQ(unit::kOutLimit + LIMIT_PARAM::kSize, unit::kOutGain);
    EXPECT_EQ(unit::kOutLinkMask + 2, unit::kOutputRecordSize);
}

// Bytes 1 to 16 make every field show which bytes it took and in what order. Two-byte fields are
// little-endian (bytes 1, 2 give 0x0201), and one-byte fields take a single byte.
TEST(UnitLayout, RecordsRoundTripInModelOrder) {
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i + 1);
    const auto fir = FIR_PARAM::Read(b);
    EXPECT_EQ(fir.mode, 0x0201);
    EXPECT_EQ(fir.hpFreq, 0x0403);
    EXPECT_EQ(fir.lpFreq, 0x0605);
    EXPECT_EQ(fir.hpSlope, 7);
    EXPECT_EQ(fir.lpSlope, 8);
    EXPECT_EQ(fir.firType, 9);
    EXPECT_EQ(fir.window, 10);
    EXPECT_EQ(fir.lowCut, 0x0C0B);
    EXPECT_EQ(fir.highCut, 0x0E0D);
    EXPECT_EQ(fir.taps, 0x100F);
    std::array<std::uint8_t, 16> out{};
    // Writing must give back the same 16 bytes, so Read and Write agree field for field, with no
    // gap or overlap.
    fir.Write(out);
    EXPECT_EQ(out, b);

    // scFreq comes from bytes 11 and 12 (0x0C0B), so the side-chain fields are the last four bytes
    // of the 14.
    const auto comp = COMP_PARAM::Read(std::span<const std::uint8_t, 14>(b.data(), 14));
    EXPECT_EQ(comp.scFreq, 0x0C0B);
    EXPECT_EQ(comp.scParam, 13);
    EXPECT_EQ(comp.scType, 14);
    const auto peq = PEQ_PARAM::Read(std::span<const std::uint8_t, 6>(b.data(), 6));
    EXPECT_EQ(peq, (PEQ_PARAM{0x0201, 0x0403, 5, 6}));
    EXPECT_EQ(GATE_PARAM::Read(std::span<const std::uint8_t, 8>(b.data(), 8)),
              (GATE_PARAM{0x0201, 0x0403, 0x0605, 0x0807}));
    EXPECT_EQ(LIMIT_PARAM::Read(std::span<const std::uint8_t, 10>(b.data(), 10)),
              (LIMIT_PARAM{0x0201, 0x0403, 0x0605, 0x0807, 0x0A09}));
}

// A fresh control starts from DefaultImage. The 14-byte preset name at offset 2 fills bytes 2 to
// 15, ending where input A's record starts.
TEST(UnitLayout, DefaultImageBytes) {
    FakeMain main;
    const LUnitControl u(main);
    const unit::Image& img = u.image;
    EXPECT_EQ(img, LUnitControl::DefaultImage());
    EXPECT_EQ(U16(img, 0), 0);
    EXPECT_EQ(Text(img, 2, 14), "Default Preset");

    // Literal offsets: input A at 16, input D at 286, output 1 at 376, output 8 at 1118.
    struct Word {
        std::size_t at;
        std::uint16_t value;
    };
    // Each offset is a record start plus a field offset. For example, 106 + 88 is input B's link
    // mask: B's record starts at 16 + 90 = 106.
    for (auto w :
         {Word{26, 99},        Word{28, 15},   Word{30, 0},                     // A gate
          Word{32, 120},       Word{34, 11},   Word{76, 290},                   // A bands 0, 7
          Word{82, 49},        Word{84, 499},  Word{88, 220},  Word{90, 170},   // A comp
          Word{94, 512},       Word{96, 1},    Word{98, 280},  Word{104, 0x1},  // A FIR, gain, link
          Word{106 + 88, 0x2}, Word{374, 0x8},                                  // B and D links
          Word{384, 0x1},      Word{386, 280}, Word{392, 280},                  // out 1 matrix
          Word{394, 2},        Word{396, 0},   Word{398, 300}, Word{404, 110},  // out 1 FIR_PARAM
          Word{406, 300},      Word{408, 512},                                  //
          Word{412, 31},       Word{460, 285},                                  // out 1 bands 0, 8
          Word{464, 15},       Word{466, 49},  Word{468, 499}, Word{472, 220},  // limiter
          Word{474, 280},      Word{476, 0},   Word{478, 0},   Word{480, 0x1}, Word{1126, 0x8},
          Word{1222, 0x80},  // out 8: input D, own link bit
          Word{1224, 0},       Word{1226, 0},  Word{1228, 0},  Word{1350, 0},  Word{1360, 0},
          Word{1362, 0}}) {
        EXPECT_EQ(U16(img, w.at), w.value) << "offset " << w.at;
    }
    EXPECT_EQ(img[36], 35);    // A band 0 Q
    EXPECT_EQ(img[92], 35);    // A side-chain parameter byte
    EXPECT_EQ(img[403], 6);    // out 1 FIR window
    EXPECT_EQ(img[1353], 40);  // test level
    EXPECT_EQ(img[1354], 0);   // delay unit ms
    EXPECT_EQ(img[1355], 1);   // interface-selection mode
    EXPECT_EQ(Text(img, 16, 8), std::string("InA\0\0\0\0\0", 8));
    EXPECT_EQ(Text(img, 1118, 8), std::string("Out8\0\0\0\0", 8));
    EXPECT_EQ(Text(img, 1254, 8), std::string("InAFile\0", 8));
    EXPECT_EQ(Text(img, 1342, 8), "Out8File");

    // The same through the getters.
    for (int o = 0; o < 8; ++o) {
        // Output o defaults to input o % 4, so output 8 (o = 7) takes bit 3, input D, matching the
        // word at 1126.
        EXPECT_EQ(u.GetMixMask(4 + o), 1u << (o % 4));
        EXPECT_EQ(u.GetLimitParam(4 + o), (LIMIT_PARAM{15, 49, 499, 0, 220}));
        EXPECT_EQ(u.GetFirParam(4 + o), (FIR_PARAM{2, 0, 300, 0, 0, 0, 6, 110, 300, 512}));
    }
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(u.GetGateParam(c), (GATE_PARAM{0, 99, 15, 0}));
        EXPECT_EQ(u.GetCompParam(c), (COMP_PARAM{0, 49, 499, 0, 220, 170, 35, 0}));
        EXPECT_EQ(u.GetInputFirTaps(c), 512);
        EXPECT_TRUE(u.GetInputFirBypass(c));
    }
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(u.GetGain(c), 280);
        EXPECT_FALSE(u.GetMute(c));
        EXPECT_FALSE(u.GetPolarity(c));
        // Link bits count from zero on each side: output 8 (channel 11) owns bit 7, 0x80, so every
        // channel starts as a group of itself.
        EXPECT_EQ(u.GetLinkMask(c), 1u << (c < 4 ? c : c - 4));
        EXPECT_EQ(u.GetChannelRecord(c).size(), c < 4 ? 90u : 106u);
    }
    // Band index 8 exists only on outputs, which have nine bands; inputs stop at index 7.
    EXPECT_EQ(u.GetPeqBand(11, 8), (PEQ_PARAM{120, 285, 35, 0}));
    EXPECT_EQ(u.GetPeqBand(3, 4), (PEQ_PARAM{120, 170, 35, 0}));
    EXPECT_EQ(u.GetTestLevel(), 40);
    EXPECT_EQ(u.GetIoSelectMode(), 1);
}

// Mute words hold one bit per channel of a side: 0x0004 mutes input C (bit 2), and 0x0080 mutes
// output 8 (bit 7). The output band-bypass words are one per output: the word at +6 is output 4's
// (channel 7), and its bit 8 is band 8.
TEST(UnitLayout, GettersOfSharedWords) {
    FakeMain main;
    LUnitControl u(main);
    u.SetWord(unit::kInputMute, 0x0004);
    u.SetWord(unit::kOutputMute, 0x0080);
    u.SetWord(unit::kOutputBandBypass + 2 * 3, 0x0100);
    u.SetWord(unit::kInputEqBypass, 0x0009);
    u.image[unit::kOutputPairTypes] = 0x05;
    u.image[unit::kDanteSource] = 0x02;
    u.image[unit::kInputPairTypeCD] = 2;
    EXPECT_TRUE(u.GetMute(2));
    EXPECT_FALSE(u.GetMute(3));
    EXPECT_TRUE(u.GetMute(11));
    EXPECT_TRUE(u.GetPeqBandBypass(7, 8));
    EXPECT_FALSE(u.GetPeqBandBypass(7, 7));
    // Input B reads 0x9 back from the input word, while output 1 reads a word that is still zero.
    EXPECT_EQ(u.GetEqBypassMask(1), 0x9);
    EXPECT_EQ(u.GetEqBypassMask(4), 0x0);
    // 0x05 sets bits 0 and 2, so pairs 0 and 2 read true and pair 1 reads false.
    EXPECT_TRUE(u.GetOutputPairType(0));
    EXPECT_FALSE(u.GetOutputPairType(1));
    EXPECT_TRUE(u.GetOutputPairType(2));
    EXPECT_FALSE(u.GetDanteOutputSource(0));
    EXPECT_TRUE(u.GetDanteOutputSource(1));
    // Only the C/D pair's byte was set; pair 0 reads another place and stays 0.
    EXPECT_EQ(u.GetInputPairType(0), 0);
    EXPECT_EQ(u.GetInputPairType(1), 2);
}

// Indexes outside 0 to 11 come back as zeros or empty views rather than reading past the image.
TEST(UnitLayout, InvalidIndexesReadAsZero) {
    FakeMain main;
    const LUnitControl u(main);
    for (int c : {-1, 12, 1000}) {
        EXPECT_EQ(u.GetGain(c), 0);
        EXPECT_EQ(u.GetLinkGroupMask(c), 0);
        EXPECT_EQ(u.GetLinkCount(c), 0);
        EXPECT_TRUE(u.GetChannelRecord(c).empty());
        EXPECT_EQ(u.GetFirName(c), unit::Name{});
    }
    EXPECT_EQ(u.GetPeqBand(0, 8), (PEQ_PARAM{0, 0, 0, 0}));  // inputs have 8 bands
    EXPECT_EQ(u.GetPeqBand(4, 9), (PEQ_PARAM{0, 0, 0, 0}));
    EXPECT_EQ(u.GetPeqBand(4, -1), (PEQ_PARAM{0, 0, 0, 0}));
    // An input has no FIR_PARAM block, so the getter returns the zero value instead of reading
    // another field.
    EXPECT_EQ(u.GetFirParam(2), FIR_PARAM{});  // an input has none: 16 zero bytes
    EXPECT_EQ(u.GetCompParam(4), COMP_PARAM{});
    EXPECT_EQ(u.GetMixGain(4, 4), 0);
    EXPECT_FALSE(u.IsPresetPresent(30));
    EXPECT_FALSE(u.IsPresetPresent(-1));
}

// The default-band getters are static and do not read the image, so a scrambled image cannot
// change them. LoadDefaults then rewrites all 1364 bytes.
TEST(UnitLayout, DefaultBandSurvivesADump) {
    FakeMain main;
    LUnitControl u(main);
    u.image.fill(0x5A);
    EXPECT_EQ(LUnitControl::GetDefaultPeqBand(0, 1), (PEQ_PARAM{120, 48, 35, 0}));
    EXPECT_EQ(LUnitControl::GetDefaultPeqBand(4, 0), (PEQ_PARAM{120, 31, 35, 0}));
    u.LoadDefaults();
    EXPECT_EQ(u.image, LUnitControl::DefaultImage());
}

TEST(LinkGroup, LookupAndFallbacks) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::uint16_t>> masks;  // channel, LinkMask
        int channel;
        std::uint16_t group;
        int count;
    };
    // For example, channel 8 is output 5, bit 4. Output 2's mask 0x16 holds bits 1, 2 and 4, so
    // the group is 0x16 with a count of 3. A mask without its own bit, or a lower mask that misses
    // the channel, leaves the channel alone. Bits past the side's width stay in the group but are
    // not counted.
    const Case cases[] = {
        {"default: own group", {}, 2, 0x4, 1},
        {"master", {{0, 0x3}, {1, 0x0}}, 0, 0x3, 2},
        {"member found in a lower master", {{0, 0x3}, {1, 0x0}}, 1, 0x3, 2},
        {"member of a master two below", {{0, 0xD}, {2, 0}, {3, 0}}, 3, 0xD, 3},
        {"output member", {{4, 0x1}, {5, 0x16}, {6, 0}, {8, 0}}, 8, 0x16, 3},
        // Nobody holds it: it stands alone, never in the group below it.
        {"no lower holds it: alone", {{5, 0x2}, {6, 0x0}}, 6, 0x4, 1},
        {"no lower holds it, a lower group does not reach it",
         {{4, 0x3}, {5, 0}, {6, 0x8}},
         6,
         0x4,
         1},
        {"first of its side with an empty mask: alone", {{4, 0x0}}, 4, 0x1, 1},
        {"first input with a foreign mask: alone", {{0, 0x6}}, 0, 0x1, 1},
        {"a higher mask that holds it does not count", {{0, 0x1}, {1, 0x0}, {2, 0x6}}, 1, 0x2, 1},
        {"bits beyond the side are not counted", {{0, 0xF1}}, 0, 0xF1, 1},
        {"all outputs",
         {{4, 0xFF}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}},
         11,
         0xFF,
         8},
    };
    for (const auto& c : cases) {
        FakeMain main;
        LUnitControl u(main);
        for (auto [ch, m] : c.masks)
            u.SetWord(LUnitControl::FieldOffset(ch, unit::kInLinkMask, unit::kOutLinkMask), m);
        EXPECT_EQ(u.GetLinkGroupMask(c.channel), c.group) << c.what;
        EXPECT_EQ(u.GetLinkCount(c.channel), c.count) << c.what;
    }
}

// The coefficients live in the main object, not in the control's image: 2048 per input and 1024
// per output, each starting as a unit impulse.
TEST(FirCoefficients, AccessorsCheckTheirIndexes) {
    FakeMain main;
    SetInputFirCoefficient(main, 3, 2047, 0.5f);
    SetOutputFirCoefficient(main, 7, 1023, 0.25f);
    EXPECT_EQ(GetInputFirCoefficient(main, 3, 2047), 0.5f);
    EXPECT_EQ(GetOutputFirCoefficient(main, 7, 1023), 0.25f);
    EXPECT_EQ(GetInputFirCoefficient(main, 0, 0), 1.0f);  // unit impulse at start
    // Out of range: nothing written, zero read.
    SetInputFirCoefficient(main, 4, 0, 9.0f);
    SetInputFirCoefficient(main, 0, 2048, 9.0f);
    SetOutputFirCoefficient(main, 8, 0, 9.0f);
    SetOutputFirCoefficient(main, 0, 1024, 9.0f);
    SetOutputFirCoefficient(main, -1, 0, 9.0f);
    EXPECT_EQ(GetInputFirCoefficient(main, 0, 2048), 0.0f);
    EXPECT_EQ(GetOutputFirCoefficient(main, 0, -1), 0.0f);
    // The first coefficients of input D and output 1 are still 1.0, so writes just past input D
    // and before output 1 did not land there.
    EXPECT_EQ(main.InputFirCoeffs()[3][0], 1.0f);
    EXPECT_EQ(main.OutputFirCoeffs()[0][0], 1.0f);
}

}  // namespace l_unit_control_test
