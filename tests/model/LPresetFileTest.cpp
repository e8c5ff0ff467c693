/*
 * Checks the preset and unit file model against fixed bytes: the layout constants and where each
 * channel's FIR slot sits, how slots and coefficient arrays are held to a range, how a chosen name
 * gets its extension, exact-size reads and replacing writes on a real disk, and a unit file built
 * record by record and parsed back. Word and Slot build slots from float words padded with 0xFF.
 * Each FileIo test gets its own temporary directory, made in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "LPresetFile.h"
#include "LUnitControl.h"

namespace l_preset_file_test {

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// Lays out the float's bit pattern least significant byte first, so 50.0f (0x42480000) becomes
// {0x00, 0x00, 0x48, 0x42}, the form of the literal words below.
BSTM Word(float v) {
    const auto w = std::bit_cast<std::uint32_t>(v);
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(w >> 24)};
}

// Joins the words, then pads with 0xFF to the slot size. That is 8192 bytes (2048 floats) for
// channels 0 to 3 and 4096 bytes (1024 floats) after, the array sizes the decode test uses.
BSTM Slot(int channel, std::vector<BSTM> words) {
    BSTM slot;
    for (auto& w : words) slot.insert(slot.end(), w.begin(), w.end());
    slot.resize(channel < 4 ? 8192 : 4096, 0xFF);
    return slot;
}

// As the first word of a slot an all-FF word marks the channel empty; anywhere later it reads as
// 0.
const BSTM kFF{0xFF, 0xFF, 0xFF, 0xFF};

class FileIo : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
        std::string t = (fs::temp_directory_path() / "ostrel-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    static void Put(const std::string& path, const BSTM& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static BSTM Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return BSTM(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
};

}  // namespace

// The constants agree. The preset file is a 16-byte magic plus the body (16 + 66886 = 66902). A
// unit record is 1 + 1350 + 65536 + 2 bytes, and the unit file is 47 header bytes plus 30 records.
// Slots count in 4096-byte blocks, two per channel below 4 and one after, so channel 11 starts at
// block 8 + 7 = 15.
TEST(PresetFileLayout, SizesAndPlaces) {
    EXPECT_EQ(kPresetFileSize, 66902u);
    EXPECT_EQ(kPresetBodySize, 66886u);
    EXPECT_EQ(kUnitRecordSize, 66889u);
    EXPECT_EQ(kUnitFileSize, 2006717u);
    EXPECT_EQ(kFileMagic.size(), kMagicSize);
    EXPECT_EQ(FirSlotOffset(1), 8192u);
    EXPECT_EQ(FirSlotOffset(4), 32768u);
    EXPECT_EQ(FirSlotOffset(11), 32768u + 7 * 4096);
    EXPECT_EQ(FirFirstBlock(3), 6);
    EXPECT_EQ(FirFirstBlock(4), 8);
    EXPECT_EQ(FirFirstBlock(11), 15);
}

// The cases show the rule: a first FF word makes the slot Empty, and a later one reads 0. Any
// value outside −50 to 50, an infinity or a NaN, wherever it stands, makes it Refused. Both Empty
// and Refused leave the unit impulse {1, 0, ...}, so "50.5 later" keeps none of its 0.1.
TEST(FirSlot, DecodesAndRefuses) {
    struct Case {
        const char* what;
        int channel;
        std::vector<BSTM> words;
        FirSlotResult result;
        std::vector<float> head;  // expected first coefficients; the rest 0
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"coefficients", 0, {Word(0.5f), Word(0.25f)}, FirSlotResult::Coefficients, {0.5f, 0.25f}},
        {"FF inside reads 0",
         5,
         {Word(0.5f), kFF, Word(0.3f)},
         FirSlotResult::Coefficients,
         {0.5f, 0.0f, 0.3f}},
        {"all FF", 0, {}, FirSlotResult::Empty, {1.0f}},
        {"50.0 accepted", 4, {BSTM{0x00, 0x00, 0x48, 0x42}}, FirSlotResult::Coefficients, {50.0f}},
        {"50.5 later",
         4,
         {Word(0.1f), BSTM{0x00, 0x00, 0x4A, 0x42}},
         FirSlotResult::Refused,
         {1.0f}},
        // Word 0 is held to the same rule as any other: only the end word
        // there means an empty channel.
        {"50.5 first",
         4,
         {BSTM{0x00, 0x00, 0x4A, 0x42}, Word(0.1f)},
         FirSlotResult::Refused,
         {1.0f}},
        {"-60 first", 6, {Word(-60.0f)}, FirSlotResult::Refused, {1.0f}},
        {"-1e30 first", 0, {Word(-1e30f), Word(0.5f)}, FirSlotResult::Refused, {1.0f}},
        {"infinity first", 11, {Word(inf)}, FirSlotResult::Refused, {1.0f}},
        {"NaN first", 6, {Word(nan)}, FirSlotResult::Refused, {1.0f}},
        {"FF first, a value after it", 3, {kFF, Word(0.5f)}, FirSlotResult::Empty, {1.0f}},
        {"-50.0 first accepted", 4, {Word(-50.0f)}, FirSlotResult::Coefficients, {-50.0f}},
        {"infinity later", 1, {Word(0.1f), Word(inf)}, FirSlotResult::Refused, {1.0f}},
        {"-infinity later", 1, {Word(0.1f), Word(-inf)}, FirSlotResult::Refused, {1.0f}},
        {"NaN later", 6, {Word(0.1f), Word(nan)}, FirSlotResult::Refused, {1.0f}},
        {"-50.0 accepted",
         6,
         {Word(0.5f), Word(-50.0f)},
         FirSlotResult::Coefficients,
         {0.5f, -50.0f}},
        {"-50.0001 later", 6, {Word(0.5f), Word(-50.0001f)}, FirSlotResult::Refused, {1.0f}},
        {"-1e30 later", 0, {Word(0.5f), Word(-1e30f)}, FirSlotResult::Refused, {1.0f}},
    };
    for (const auto& c : cases) {
        // Prefilled with 7.0, so any entry the decode left unwritten would show in the comparison.
        std::vector<float> coeffs(c.channel < 4 ? 2048 : 1024, 7.0f);  // stale values
        const BSTM slot = Slot(c.channel, c.words);
        EXPECT_EQ(DecodeFirSlot(c.channel, slot, coeffs), c.result) << c.what;
        std::vector<float> expect(coeffs.size(), 0.0f);
        std::copy(c.head.begin(), c.head.end(), expect.begin());
        EXPECT_EQ(coeffs, expect) << c.what;
    }
}

// CheckFirSlot works on the bytes in place. A Refused or Empty slot is rewritten all 0xFF, and an
// accepted one, FF word inside and all, stays byte for byte.
TEST(FirSlot, TheSameRuleHoldsForSlotBytesAndForCoefficientsRead) {
    // Bytes kept for a later send: a refused or empty slot becomes all FF.
    BSTM refused = Slot(5, {Word(0.5f), Word(-1e30f)});
    EXPECT_EQ(CheckFirSlot(5, refused), FirSlotResult::Refused);
    EXPECT_EQ(refused, BSTM(4096, 0xFF));
    BSTM first = Slot(5, {Word(60.0f), Word(0.5f)});
    EXPECT_EQ(CheckFirSlot(5, first), FirSlotResult::Refused);
    EXPECT_EQ(first, BSTM(4096, 0xFF));
    BSTM empty = Slot(5, {});
    EXPECT_EQ(CheckFirSlot(5, empty), FirSlotResult::Empty);
    EXPECT_EQ(empty, BSTM(4096, 0xFF));
    const BSTM fine = Slot(1, {Word(-50.0f), kFF, Word(0.25f)});
    BSTM kept = fine;
    EXPECT_EQ(CheckFirSlot(1, kept), FirSlotResult::Coefficients);
    EXPECT_EQ(kept, fine);

    // Coefficients already in an array (read from the device).
    std::vector<float> coeffs(1024, 0.0f);
    // The same range holds for floats already read: −50.5 at index 700 turns the whole array into
    // the unit impulse, while an array of −50.0, the edge, is kept.
    coeffs[0] = 0.5f;
    coeffs[700] = -50.5f;
    EXPECT_EQ(CheckFirCoefficients(coeffs), FirSlotResult::Refused);
    std::vector<float> impulse(1024, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_EQ(coeffs, impulse);
    coeffs.assign(1024, -50.0f);
    EXPECT_EQ(CheckFirCoefficients(coeffs), FirSlotResult::Coefficients);
    EXPECT_EQ(coeffs[1023], -50.0f);
    // A first coefficient the device holds but cannot run is damage as a
    // later one is: the identity, and the user is told.
    for (float first : {-60.0f, 60.0f, std::numeric_limits<float>::quiet_NaN()}) {
        coeffs.assign(1024, 0.0f);
        coeffs[0] = first;
        EXPECT_EQ(CheckFirCoefficients(coeffs), FirSlotResult::Refused) << first;
        EXPECT_EQ(coeffs, impulse);
    }
}

// An ending equal to the extension in all lower or all upper case is kept, lowered. Any other
// ending gets ".ext" appended: mixed case, a later suffix, or a directory named like the
// extension.
TEST(FileName, ExtensionRule) {
    struct Case {
        const char *chosen, *ext, *name;
    };
    for (auto c :
         {Case{"live.PRS", "prs", "live.prs"}, Case{"live", "prs", "live.prs"},
          Case{"live.Prs", "prs", "live.Prs.prs"}, Case{"live.prs", "prs", "live.prs"},
          Case{"rig.UNT", "unt", "rig.unt"}, Case{"/home/a.prs/x", "prs", "/home/a.prs/x.prs"},
          Case{"a.prs.old", "prs", "a.prs.old.prs"}, Case{"a.unt", "prs", "a.unt.prs"}}) {
        EXPECT_EQ(FileNameWithExtension(c.chosen, c.ext), c.name) << c.chosen;
    }
}

// Only exactly the asked size is read: one byte short or long gives WrongSize. A missing path, a
// directory or a FIFO gives CannotOpen, and the test returning at all shows the FIFO was not left
// waiting for a writer.
TEST_F(FileIo, ReadsOnlyFilesOfTheExactSize) {
    Put(Path("ok"), BSTM(100, 7));
    Put(Path("short"), BSTM(99, 7));
    Put(Path("long"), BSTM(101, 7));
    BSTM out{1, 2, 3};
    EXPECT_EQ(ReadFileOfSize(Path("short"), 100, out), FileReadStatus::WrongSize);
    EXPECT_EQ(ReadFileOfSize(Path("long"), 100, out), FileReadStatus::WrongSize);
    EXPECT_EQ(ReadFileOfSize(Path("missing"), 100, out), FileReadStatus::CannotOpen);
    EXPECT_EQ(ReadFileOfSize(dir.string(), 100, out), FileReadStatus::CannotOpen);
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadFileOfSize(Path("fifo"), 100, out), FileReadStatus::CannotOpen);
    EXPECT_EQ(out, (BSTM{1, 2, 3}));  // untouched on failure
    EXPECT_EQ(ReadFileOfSize(Path("ok"), 100, out), FileReadStatus::Ok);
    EXPECT_EQ(out, BSTM(100, 7));
}

// The 10 old bytes give way to the 20 new ones, the 0640 mode set beforehand survives, and a
// directory of one entry shows no temporary file remains.
TEST_F(FileIo, SaveReplacesAndLeavesNoTemporaryFile) {
    const std::string p = Path("a.prs");
    Put(p, BSTM(10, 1));
    ::chmod(p.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(WriteFileReplacing(p, BSTM(20, 2), &error)) << error;
    EXPECT_EQ(Get(p), BSTM(20, 2));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // an existing file keeps its mode
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// The link stays a link, and the bytes land in the file it points to in another directory.
TEST_F(FileIo, SaveFollowsASymbolicLink) {
    fs::create_directory(dir / "real");
    const std::string real = (dir / "real" / "b.prs").string();
    Put(real, BSTM(3, 1));
    fs::create_symlink(real, dir / "link.prs");
    ASSERT_TRUE(WriteFileReplacing(Path("link.prs"), BSTM(4, 9)));
    EXPECT_TRUE(fs::is_symlink(dir / "link.prs"));
    EXPECT_EQ(Get(real), BSTM(4, 9));
}

TEST_F(FileIo, FailedSaveKeepsTheOldFileAndSaysWhy) {
    const std::string p = Path("keep.unt");
    Put(p, BSTM(10, 5));
    // Root ignores permission bits, so these two failures can only be provoked for other users.
    if (::geteuid() != 0) {
        // A directory we may not write to: the temporary file cannot be made.
        ::chmod(dir.c_str(), 0500);
        std::string error;
        EXPECT_FALSE(WriteFileReplacing(p, BSTM(20, 6), &error));
        EXPECT_FALSE(error.empty());
        ::chmod(dir.c_str(), 0700);
        EXPECT_EQ(Get(p), BSTM(10, 5));
        // A read-only file is not replaced behind its owner's back.
        ::chmod(p.c_str(), 0400);
        // With the file at 0400 the save is refused, though the directory is writable again.
        EXPECT_FALSE(WriteFileReplacing(p, BSTM(20, 6), &error));
        ::chmod(p.c_str(), 0600);
        EXPECT_EQ(Get(p), BSTM(10, 5));
    }
    // The target is a directory: the rename fails after the data was written.
    fs::create_directory(dir / "sub.unt");
    Put((dir / "sub.unt" / "x").string(), BSTM(1, 1));
    std::string error;
    // Here the data is written before the rename fails, so the error names the replace. The
    // directory's own file is untouched, and two entries (keep.unt, sub.unt) show the temporary
    // was removed.
    EXPECT_FALSE(WriteFileReplacing(Path("sub.unt"), BSTM(20, 6), &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_EQ(Get((dir / "sub.unt" / "x").string()), BSTM(1, 1));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    EXPECT_FALSE(WriteFileReplacing(Path("nodir/x.prs"), BSTM(1, 1)));
}

// Builds a file by hand: the magic, header bytes 0 to 30, then records numbered p + 1 in their
// first byte. Every record shares the same image and FIR bytes except preset 7 (p = 6), which is
// written empty.
TEST(UnitFile, RecordsAndParse) {
    BSTM file;
    AppendFileMagic(file);
    for (int i = 0; i < 31; ++i) file.push_back(static_cast<std::uint8_t>(i));
    const BSTM image(1364, 0x21), fir(kFirImageSize, 0x42);
    for (int p = 0; p < kUnitPresets; ++p)
        AppendUnitRecord(file, p != 6, static_cast<std::uint8_t>(p + 1), image,
                         p != 6 ? fir : BSTM{});
    ASSERT_EQ(file.size(), kUnitFileSize);
    ASSERT_TRUE(IsUnitFile(file));
    UnitFileContents c;
    ASSERT_TRUE(ParseUnitFile(file, c));
    EXPECT_EQ(c.header[30], 30);
    ASSERT_EQ(c.records.size(), 30u);
    EXPECT_EQ(c.records[2][0], 3);
    EXPECT_EQ(c.records[2][1350], 0x21);
    EXPECT_EQ(c.records[2][1351], 0x42);
    // Preset 7 is empty: 1351 bytes of 0x64, then an all-FF FIR image, then CR LF.
    const BSTM& empty = c.records[6];
    EXPECT_TRUE(std::all_of(empty.begin(), empty.begin() + 1351, [](auto b) { return b == 0x64; }));
    EXPECT_TRUE(
        std::all_of(empty.begin() + 1351, empty.end() - 2, [](auto b) { return b == 0xFF; }));
    EXPECT_EQ(empty[66887], 0x0D);
    EXPECT_EQ(empty[66888], 0x0A);

    // A stored record's damaged values come back in range, the rest byte for byte.
    BSTM damaged(file);
    // This is where the fourth record starts. The image goes one byte past it, after the record's
    // number byte.
    const std::size_t record4 = kUnitRecordsOffset + 3 * kUnitRecordSize;
    BSTM stored(LUnitControl::DefaultImage().begin(), LUnitControl::DefaultImage().end());
    // Three damaged values: byte 0 at 0xFF, record 2's input gain at 0xFFFF and record 9's slope
    // byte at 99.
    stored[0] = 0xFF;
    unit::WriteU16(stored, unit::RecordOffset(2) + unit::kInGain, 0xFFFF);
    stored[unit::RecordOffset(9) + unit::kOutFirParam + 6] = 99;  // high-pass slope
    std::copy_n(stored.begin(), kUnitRecordImageSize, damaged.begin() + record4 + 1);
    UnitFileContents fromDamaged;
    ASSERT_TRUE(ParseUnitFile(damaged, fromDamaged));
    const BSTM& r = fromDamaged.records[3];
    // Parsing brings the gain to 400 and the slope to 20. Byte 0 keeps its 0xFF, as stored still
    // holds it when the images are compared below.
    EXPECT_EQ(unit::ReadU16(r, 1 + unit::RecordOffset(2) + unit::kInGain), 400);
    EXPECT_EQ(r[1 + unit::RecordOffset(9) + unit::kOutFirParam + 6], 20);
    unit::WriteU16(stored, unit::RecordOffset(2) + unit::kInGain, 400);
    stored[unit::RecordOffset(9) + unit::kOutFirParam + 6] = 20;
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + kUnitRecordImageSize, r.begin() + 1));
    EXPECT_EQ(BSTM(r.begin() + kUnitRecordFirOffset, r.end()),
              BSTM(damaged.begin() + record4 + kUnitRecordFirOffset,
                   damaged.begin() + record4 + kUnitRecordSize));

    // Short, long and foreign files are refused and leave the result alone.
    BSTM shortFile(file.begin(), file.end() - 1), longFile(file), foreign(file);
    longFile.push_back(0x0A);
    foreign[3] = 'x';
    for (const BSTM& bad : {shortFile, longFile, foreign}) {
        UnitFileContents keep;
        EXPECT_FALSE(IsUnitFile(bad));
        EXPECT_FALSE(ParseUnitFile(bad, keep));
        EXPECT_TRUE(keep.records.empty());
    }
    EXPECT_FALSE(IsPresetFile(file));
}

}  // namespace l_preset_file_test
