// Dump and stored-preset reassembly, preset flags and names, unit header, FIR images.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "FakeMain.h"
#include "LImageLimits.h"
#include "LUnitControl.h"

namespace l_unit_images_test {

namespace {

// The value is truncated to 8 bits, so the pattern repeats every 256 positions; position 40 gives
// 283, which is stored as 27.
std::uint8_t Pattern(std::size_t pos) {
    return static_cast<std::uint8_t>(pos * 7 + 3);
}

// The pattern as the model keeps it: its out-of-range fields clamped.
unit::Image PatternImage() {
    unit::Image img{};
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = Pattern(i);
    // Expected bytes go through the same clamping the model applies, so raw pattern values that
    // are out of range for a field still compare equal.
    unit::ClampImage(img);
    return img;
}

// The first byte is the chunk number k, followed by the pattern for global positions 50k to
// 50k+49. Chunks 0 to 27 therefore cover positions 0 to 1399 with no gaps or overlaps; chunk 3,
// for example, holds positions 150 to 199.
BSTM Chunk(int k, std::size_t bytes = 50) {
    BSTM p{static_cast<std::uint8_t>(k)};
    for (std::size_t i = 0; i < bytes; ++i) p.push_back(Pattern(50 * k + i));
    return p;
}

// Little-endian float bytes as they stand in a FIR image.
BSTM FloatBytes(float f) {
    // bit_cast keeps the IEEE bits unchanged, and the shifts below take the least significant byte
    // first.
    const auto b = std::bit_cast<std::uint32_t>(f);
    return {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8),
            static_cast<std::uint8_t>(b >> 16), static_cast<std::uint8_t>(b >> 24)};
}

// The range is half-open, [from, to), and every byte in it must be 0xFF; an empty range returns
// true.
bool AllFF(const BSTM& img, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (img[i] != 0xFF) return false;
    return true;
}

}  // namespace

TEST(Dump, ChunksRebuildImageBytesTwoOnward) {
    FakeMain main;
    LUnitControl u(main);
    u.image[0] = 0xAB;
    u.image[1] = 0xCD;
    const unit::Image before = u.image;
    // Chunks 0 to 26 only fill the area: each returns false and leaves the live image alone,
    // including the two bytes set above.
    for (int k = 0; k < 27; ++k) {
        EXPECT_FALSE(u.ParseDumpChunk(Chunk(k)));
        EXPECT_EQ(u.image, before) << "image taken before the last chunk";
    }
    // Chunk 27 completes the dump. Bytes 0 and 1 keep their earlier values, and every byte from 2
    // on takes the clamped pattern value at the same position.
    EXPECT_TRUE(u.ParseDumpChunk(Chunk(27)));
    EXPECT_EQ(u.image[0], 0xAB);
    EXPECT_EQ(u.image[1], 0xCD);
    const unit::Image expected = PatternImage();
    for (std::size_t i = 2; i < unit::kImageSize; ++i) ASSERT_EQ(u.image[i], expected[i]) << i;
    // Parsing a dump never queues a packet.
    EXPECT_TRUE(main.sent.empty());
}

TEST(Dump, AreaKeepsItsContentAndChunksMayRepeat) {
    FakeMain main;
    LUnitControl u(main);
    // The first full dump leaves the whole area filled with the pattern.
    for (int k = 0; k < 28; ++k) u.ParseDumpChunk(Chunk(k));
    // A second dump of only chunk 3 (short) and 27: the rest comes from the area.
    BSTM three{3, 0x11, 0x05};  // Q index and type of input B's fifth band
    u.ParseDumpChunk(three);
    u.ParseDumpChunk(Chunk(27));
    // The two-byte chunk 3 overwrites only positions 150 and 151 (3 * 50); position 152 keeps what
    // the first dump put in the area.
    EXPECT_EQ(u.image[150], 0x11);
    EXPECT_EQ(u.image[151], 0x05);
    EXPECT_EQ(u.image[152], PatternImage()[152]);
}

TEST(Dump, ChunkNumbersBeyondTheAreaComplete) {
    // Chunks 28, 40 and 255 start at 1400, 2000 and 12750, all past the area's last position
    // (1399), yet each one completes the dump as chunk 27 would.
    for (int k : {28, 40, 255}) {
        FakeMain main;
        LUnitControl u(main);
        for (int j = 0; j < 27; ++j) u.ParseDumpChunk(Chunk(j));
        // The area is snapshotted so the test can show that the late chunk wrote nothing into it.
        const auto area = u.chunkArea;
        BSTM late(51, 0x99);
        late[0] = static_cast<std::uint8_t>(k);
        EXPECT_TRUE(u.ParseDumpChunk(late)) << k;  // completes as chunk 27 does
        EXPECT_EQ(u.chunkArea, area) << k;         // its bytes lie beyond the area
    }
}

TEST(Dump, OversizedAndEmptyChunks) {
    FakeMain main;
    LUnitControl u(main);
    // An empty chunk carries no number: it returns false and the image stays at its default.
    EXPECT_FALSE(u.ParseDumpChunk(BSTM{}));
    EXPECT_EQ(u.image, LUnitControl::DefaultImage());
    BSTM big(250, 0x42);  // 249 bytes for chunk 27: only positions up to 1399 exist
    big[0] = 27;
    // Chunk 27 starts at position 1350, so only the first 50 of its 249 bytes fit; the rest are
    // dropped, and the dump still completes.
    EXPECT_TRUE(u.ParseDumpChunk(big));
    EXPECT_EQ(u.chunkArea[1399], 0x42);
    // Position 1363 lies in 1350..1399, so the oversized chunk's byte reaches the image.
    EXPECT_EQ(u.image[1363], 0x42);
}

TEST(StoredPreset, ChunksFillTheSlot) {
    FakeMain main;
    LUnitControl u(main);
    const unit::Image current = u.image;
    // Preset numbers are 1-based: number 7 fills presets[6], and only the final chunk 27 returns
    // true.
    for (int k = 0; k < 27; ++k) EXPECT_FALSE(u.StorePresetChunk(7, Chunk(k)));
    EXPECT_TRUE(u.StorePresetChunk(7, Chunk(27)));
    const auto& slot = u.presets[6];
    EXPECT_EQ(slot.index, 7);
    const unit::Image expected = PatternImage();
    for (std::size_t i = 0; i < unit::kImageSize; ++i) ASSERT_EQ(slot.image[i], expected[i]) << i;
    // Storing a preset leaves the live image as it was.
    EXPECT_EQ(u.image, current);  // the live image is not touched
    // The neighbouring slot is never claimed, so its index stays 0.
    EXPECT_EQ(u.presets[5].index, 0);
}

TEST(StoredPreset, PresetNumberOutOfRangeIsIgnored) {
    FakeMain main;
    LUnitControl u(main);
    // Only numbers 1 to 30 are accepted. Even the completing chunk 27 is refused for 0, 31, -1 and
    // 255.
    for (int n : {0, 31, -1, 255}) {
        EXPECT_FALSE(u.StorePresetChunk(n, Chunk(27))) << n;
    }
    // An empty chunk for a valid preset also returns false.
    EXPECT_FALSE(u.StorePresetChunk(3, BSTM{}));
    for (const auto& slot : u.presets) EXPECT_EQ(slot.index, 0);
    // None of the refused calls wrote anything into the area, so it still equals a
    // value-initialised array.
    EXPECT_EQ(u.chunkArea, decltype(u.chunkArea){});
}

TEST(PresetFlags, OnlyFFMarksAStoredPreset) {
    FakeMain main;
    LUnitControl u(main);
    // There is one flag byte per preset position 0 to 29. Only 0xFF counts as stored, so the 0x01
    // at position 1 reads as not stored.
    BSTM p(30, 0);
    p[0] = 0xFF;
    p[1] = 0x01;
    p[29] = 0xFF;
    u.SetPresetFlags(p);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(u.IsPresetPresent(i), i == 0 || i == 29) << i;
    // A short reply: the missing flags read as not stored.
    u.SetPresetFlags(BSTM{0x00, 0xFF});
    // The second reply replaces the first completely: positions 0 and 29 now read false, and
    // positions 2 to 29, which this reply does not cover, read false as well.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(u.IsPresetPresent(i), i == 1) << i;
    u.SetPresetFlags(BSTM(40, 0xFF));  // extra bytes ignored
    EXPECT_TRUE(u.IsPresetPresent(29));
}

TEST(PresetNames, ListRowsAndCurrentName) {
    FakeMain main;
    LUnitControl u(main);
    // The payload's leading byte is not part of the text, since the row comes from the number
    // argument. The 14 bytes that follow become the row text, with the zero byte shown as a blank.
    BSTM p{0x04, 'A', 0x00, 'B'};
    for (int i = 0; i < 11; ++i) p.push_back('x');
    u.SetPresetListName(5, p);
    // Recall rows are keyed by the preset number (5), while store rows use the number minus one
    // (4).
    EXPECT_EQ(main.recall.rows.at(5), "A Bxxxxxxxxxxx");
    EXPECT_EQ(main.store.rows.at(4), "A Bxxxxxxxxxxx");
    EXPECT_EQ(main.recall.rows.size(), 1u);

    // Short payloads are padded with blanks; out-of-range numbers change nothing.
    u.SetPresetListName(30, BSTM{29, 'Z'});
    // 'Z' is padded with blanks to 14 characters; 30 is the highest number accepted.
    EXPECT_EQ(main.recall.rows.at(30), "Z             ");
    EXPECT_EQ(main.store.rows.at(29), "Z             ");
    // Numbers 31, 0 and -4 are refused, so both lists keep only their two rows.
    u.SetPresetListName(31, p);
    u.SetPresetListName(0, p);
    u.SetPresetListName(-4, p);
    EXPECT_EQ(main.recall.rows.size(), 2u);
    EXPECT_EQ(main.store.rows.size(), 2u);

    // The reset fills all 30 rows of both lists with "Default Preset". Recall keys run 1 to 30 and
    // store keys 0 to 29.
    u.ResetPresetLists();
    EXPECT_EQ(main.recall.rows.size(), 30u);
    EXPECT_EQ(main.recall.rows.begin()->first, 1);
    EXPECT_EQ(main.store.rows.begin()->first, 0);
    EXPECT_EQ(main.store.rows.rbegin()->first, 29);
    for (auto& [row, text] : main.recall.rows) EXPECT_EQ(text, "Default Preset") << row;

    // Without the dialogs nothing breaks.
    main.withLists = false;
    u.ResetPresetLists();
    u.SetPresetListName(1, p);

    // Sixteen bytes are given, but only the first 14 are compared, so 'X' and 'Y' fall past the
    // name.
    const BSTM name{'L', 'i', 'v', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'X', 'Y'};
    u.SetPresetName(name);
    EXPECT_EQ(std::memcmp(u.GetPresetName().data(), name.data(), 14), 0);
    // A shorter name clears the remaining bytes, so nothing is left over from "Live".
    u.SetPresetName(BSTM{'A', 'B'});
    EXPECT_EQ(u.GetPresetName(), (unit::PresetName{'A', 'B'}));
}

TEST(UnitHeader, ThirtyOneBytes) {
    FakeMain main;
    LUnitControl u(main);
    // The payload holds bytes 1 to 40, but only the first 31 are kept, so unitHeader[30] reads 31.
    BSTM p(40);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i + 1);
    u.SetUnitHeader(p);
    EXPECT_EQ(u.unitHeader[0], 1);
    EXPECT_EQ(u.unitHeader[30], 31);
    // A one-byte header zero-fills the rest rather than keeping bytes from the previous header.
    u.SetUnitHeader(BSTM{9});
    EXPECT_EQ(u.unitHeader[0], 9);
    EXPECT_EQ(u.unitHeader[1], 0);
}

// Slot maps a 1-based preset number to its presets entry. The Slot helpers write FIR fields
// straight into that stored image, while CurrentOutputFir edits the live image through GetFirParam
// and SetFirParam.
class FirImage : public ::testing::Test {
  protected:
    FakeMain main;
    LUnitControl u{main};
    unit::Image& Slot(int preset) { return u.presets[static_cast<std::size_t>(preset - 1)].image; }
    void SlotInputTaps(int preset, int input, std::uint16_t taps) {
        unit::WriteU16(Slot(preset), unit::RecordOffset(input) + unit::kInFirTaps, taps);
    }
    void SlotOutputFir(int preset, int output, std::uint8_t type, std::uint16_t taps) {
        // Output o uses record 4 + o. Inside its FIR parameter block, the type byte sits at +8 and
        // the 16-bit tap count at +14.
        const std::size_t r = unit::RecordOffset(4 + output) + unit::kOutFirParam;
        Slot(preset)[r + 8] = type;
        unit::WriteU16(Slot(preset), r + 14, taps);
    }
    void CurrentOutputFir(int output, std::uint8_t type, std::uint16_t taps) {
        FIR_PARAM f = u.GetFirParam(4 + output);
        f.firType = type;
        f.taps = taps;
        u.SetFirParam(4 + output, f);
    }
    // Four inputs of 8192 bytes (2048 floats each) fill bytes 0 to 32767. Eight outputs of 4096
    // bytes (1024 floats each) then fill 32768 to 65535, so Out(7) + 4096 ends the image.
    static constexpr std::size_t In(int i) { return 8192u * i; }
    static constexpr std::size_t Out(int o) { return 32768u + 4096u * o; }
};

TEST_F(FirImage, EmptyImage) {
    const BSTM e = LUnitControl::EmptyFirImage();
    // The empty image is 65536 bytes, all set to 0xFF.
    EXPECT_EQ(e.size(), 65536u);
    EXPECT_TRUE(AllFF(e, 0, e.size()));
}

TEST_F(FirImage, IdentityFiltersAreAllFF) {
    // Every slot holds zeros as its image, so every tap count is 0; coefficient
    // arrays are unit impulses: all identity.
    EXPECT_EQ(u.BuildPresetFirImage(0), LUnitControl::EmptyFirImage());
    // Nonzero tap counts still give an identity, because the coefficient arrays remain unit
    // impulses.
    SlotInputTaps(1, 2, 512);
    SlotOutputFir(1, 3, 4, 1024);
    EXPECT_EQ(u.BuildPresetFirImage(0), LUnitControl::EmptyFirImage());
}

TEST_F(FirImage, InputWithCoefficients) {
    // Preset 2 is index 1 of BuildPresetFirImage. Input 1 has 512 taps, so exactly 512 floats are
    // written from In(1): 0.5, 0.25, then zeros.
    SlotInputTaps(2, 1, 512);
    main.inputCoeffs[1].fill(0.0f);
    main.inputCoeffs[1][0] = 0.5f;
    main.inputCoeffs[1][1] = 0.25f;
    main.inputCoeffs[1][600] = 9.0f;  // beyond the tap count: not written
    const BSTM img = u.BuildPresetFirImage(1);
    ASSERT_EQ(img.size(), 65536u);
    EXPECT_EQ(BSTM(img.begin() + In(1), img.begin() + In(1) + 4), FloatBytes(0.5f));
    EXPECT_EQ(BSTM(img.begin() + In(1) + 4, img.begin() + In(1) + 8), FloatBytes(0.25f));
    EXPECT_EQ(BSTM(img.begin() + In(1) + 8, img.begin() + In(1) + 12), FloatBytes(0.0f));
    EXPECT_EQ(BSTM(img.begin() + In(1) + 511 * 4, img.begin() + In(1) + 512 * 4), FloatBytes(0.0f));
    EXPECT_TRUE(AllFF(img, In(1) + 512 * 4, In(2)));  // 1536 groups of FF
    EXPECT_TRUE(AllFF(img, 0, In(1)));
    EXPECT_TRUE(AllFF(img, In(2), img.size()));
}

TEST_F(FirImage, InputIdentityWhateverItsTapCount) {
    // The loop leaves the tap count at 2048 for the check after it.
    for (std::uint16_t taps : {0, 1, 512, 2048}) {
        SlotInputTaps(3, 0, taps);
        EXPECT_TRUE(AllFF(u.BuildPresetFirImage(2), In(0), In(1))) << taps;
    }
    main.inputCoeffs[0][2047] = 0.1f;  // a tail coefficient breaks the identity at 2048 taps
    // With 2048 taps, the coefficient at index 2047 is inside the filter, so input 0 is no longer
    // FF.
    EXPECT_FALSE(AllFF(u.BuildPresetFirImage(2), In(0), In(1)));
}

TEST_F(FirImage, StoredPresetOutputs) {
    // Type 1 (designed) with an impulse: identity. The test looks at 2 coefficients only.
    SlotOutputFir(4, 0, 1, 64);
    main.outputCoeffs[0][0] = 1.0f;
    main.outputCoeffs[0][5] = 0.3f;
    // Coefficient 5 is 0.3, but only the first two coefficients are examined, so output 0 still
    // reads as an identity.
    EXPECT_TRUE(AllFF(u.BuildPresetFirImage(3), Out(0), Out(1)));
    // Type 1 with (0.2, 0.1, ...) and 64 taps: 64 floats, then FF.
    main.outputCoeffs[0].fill(0.0f);
    main.outputCoeffs[0][0] = 0.2f;
    main.outputCoeffs[0][1] = 0.1f;
    BSTM img = u.BuildPresetFirImage(3);
    EXPECT_EQ(BSTM(img.begin() + Out(0), img.begin() + Out(0) + 4), FloatBytes(0.2f));
    EXPECT_EQ(BSTM(img.begin() + Out(0) + 4, img.begin() + Out(0) + 8), FloatBytes(0.1f));
    // The 64th float is 0.0, written as a value rather than left as FF.
    EXPECT_FALSE(AllFF(img, Out(0) + 63 * 4, Out(0) + 64 * 4));
    EXPECT_TRUE(AllFF(img, Out(0) + 64 * 4, Out(1)));
    // Type 4 (file): the identity test spans all its taps.
    SlotOutputFir(4, 7, 4, 100);
    main.outputCoeffs[7][50] = 0.3f;
    img = u.BuildPresetFirImage(3);
    // The first coefficient is the default impulse, 1.0, and coefficient 50 lands at byte 200 (50
    // * 4). The 100 taps end at byte 400, and FF follows to the image's end, since output 7 is
    // last.
    EXPECT_EQ(BSTM(img.begin() + Out(7), img.begin() + Out(7) + 4), FloatBytes(1.0f));
    EXPECT_EQ(BSTM(img.begin() + Out(7) + 200, img.begin() + Out(7) + 204), FloatBytes(0.3f));
    EXPECT_TRUE(AllFF(img, Out(7) + 400, 65536));
}

TEST_F(FirImage, TapCountsFromTheDeviceAreClamped) {
    // Both tap counts are 0xFFFF. The input is clamped to 2048 floats, whose last ends exactly at
    // In(4); output 7 is clamped to 1024 floats, whose last ends the image.
    SlotInputTaps(5, 3, 0xFFFF);
    SlotOutputFir(5, 7, 4, 0xFFFF);
    main.inputCoeffs[3].fill(0.5f);
    main.outputCoeffs[7].fill(0.5f);
    const BSTM img = u.BuildPresetFirImage(4);
    ASSERT_EQ(img.size(), 65536u);
    EXPECT_EQ(BSTM(img.begin() + In(3) + 2047 * 4, img.begin() + In(4)), FloatBytes(0.5f));
    EXPECT_EQ(BSTM(img.end() - 4, img.end()), FloatBytes(0.5f));
    // Indexes 30 and -1 fall outside 0..29 and give an empty vector.
    EXPECT_TRUE(u.BuildPresetFirImage(30).empty());
    EXPECT_TRUE(u.BuildPresetFirImage(-1).empty());
}

TEST_F(FirImage, CurrentFiltersForThePresetFile) {
    // Setting coefficient 1 to 0.5 on every output keeps all of them from being an identity.
    for (int o = 0; o < 8; ++o) main.outputCoeffs[o][1] = 0.5f;  // none is the identity
    CurrentOutputFir(0, 2, 512);  // designed in the program: not stored
    CurrentOutputFir(1, 0, 26);   // bypassed with a tiny tap count: not stored
    CurrentOutputFir(2, 0, 27);   // bypassed, 27 taps: stored
    CurrentOutputFir(3, 4, 100);  // from a file: stored
    CurrentOutputFir(4, 1, 512);
    CurrentOutputFir(5, 3, 512);
    main.outputCoeffs[6].fill(0.0f);
    main.outputCoeffs[6][0] = 1.0f;
    CurrentOutputFir(6, 4, 300);  // an identity from a file: FF
    const BSTM img = u.BuildCurrentFirImage();
    // Outputs 0 and 1 are entirely FF.
    EXPECT_TRUE(AllFF(img, Out(0), Out(2)));
    // Output 2's 27th float is written, and FF follows it.
    EXPECT_FALSE(AllFF(img, Out(2) + 26 * 4, Out(2) + 27 * 4));
    EXPECT_TRUE(AllFF(img, Out(2) + 27 * 4, Out(3)));
    EXPECT_EQ(BSTM(img.begin() + Out(3) + 4, img.begin() + Out(3) + 8), FloatBytes(0.5f));
    // Output 3's 100 floats end at +400. Outputs 4 and 5 (types 1 and 3) are FF in the current
    // image, while type 1 is written for a stored preset.
    EXPECT_TRUE(AllFF(img, Out(3) + 400, Out(6)));
    // Output 6, an identity from a file, is FF.
    EXPECT_TRUE(AllFF(img, Out(6), Out(7)));
    // Inputs follow the current image's tap counts (512 by default).
    main.inputCoeffs[2][3] = 0.75f;
    const BSTM img2 = u.BuildCurrentFirImage();
    // Coefficient 3 lands at byte 12 of input 2, within its 512 taps.
    EXPECT_EQ(BSTM(img2.begin() + In(2) + 12, img2.begin() + In(2) + 16), FloatBytes(0.75f));
    EXPECT_TRUE(AllFF(img2, In(2) + 512 * 4, In(3)));
    // Inputs 0 and 1 keep impulse coefficients, so both are FF.
    EXPECT_TRUE(AllFF(img2, In(0), In(2)));
}

}  // namespace l_unit_images_test
