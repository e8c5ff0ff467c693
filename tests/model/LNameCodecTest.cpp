#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LNameCodec.h"

using namespace ostrel;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Every test leaves the program's code page as it found it.
class NameCodec : public ::testing::Test {
  protected:
    ~NameCodec() override { SetNameCodePage(NameCodePage::windows1252); }
};

}  // namespace

TEST_F(NameCodec, CodePageFollowsTheLanguageName) {
    EXPECT_EQ(NameCodePageOf("ChineseGB"), NameCodePage::gbk);
    EXPECT_EQ(NameCodePageOf("English"), NameCodePage::windows1252);
    EXPECT_EQ(NameCodePageOf("ChineseBIG5"), NameCodePage::windows1252);
    EXPECT_EQ(GetNameCodePage(), NameCodePage::windows1252);
}

TEST_F(NameCodec, ChineseNamesTravelAsGbkAndAreCutAtACharacterBoundary) {
    // "低音炮左右": five double-byte characters, 10 bytes; 8 bytes keep four.
    const std::string name = "低音炮左右";
    const std::string gbk = EncodeName(name, 8, NameCodePage::gbk);
    EXPECT_EQ(gbk, "\xB5\xCD\xD2\xF4\xC5\xDA\xD7\xF3");
    EXPECT_EQ(DecodeName(Bytes(gbk), NameCodePage::gbk), "低音炮左");
    // An odd room never splits a character: "ab" and three characters fit 8,
    // the fourth would need bytes 9 and 10.
    EXPECT_EQ(EncodeName("ab低音炮左", 8, NameCodePage::gbk), "ab\xB5\xCD\xD2\xF4\xC5\xDA");
    EXPECT_EQ(EncodeName("a低音炮左", 8, NameCodePage::gbk).size(), 7u);
    // Mixed with ASCII, 14 bytes of a preset name.
    EXPECT_EQ(DecodeName(Bytes(EncodeName("Sub 低音 L", 14, NameCodePage::gbk)), NameCodePage::gbk),
              "Sub 低音 L");
}

TEST_F(NameCodec, EnglishNamesTravelAsWindows1252) {
    EXPECT_EQ(EncodeName("Café €5", 8, NameCodePage::windows1252),
              "Caf\xE9 \x80"
              "5");
    EXPECT_EQ(DecodeName(Bytes("Caf\xE9 \x80"
                               "5"),
                         NameCodePage::windows1252),
              "Café €5");
    // A character the code page lacks becomes '?', one byte each.
    EXPECT_EQ(EncodeName("低音L", 8, NameCodePage::windows1252), "??L");
    EXPECT_EQ(EncodeName("LongerThanEight", 8, NameCodePage::windows1252), "LongerTh");
}

TEST_F(NameCodec, DamagedBytesDecodeWithoutLosingTheRest) {
    // A name cut inside a character by an older program: its lead byte
    // alone at the end, then the zero padding.
    const std::vector<std::uint8_t> cut = {'a', 'b', 0xB5, 0xCD, 0xD2, 0, 'x', 'y'};
    EXPECT_EQ(DecodeName(cut, NameCodePage::gbk), "ab低?");
    // A byte that starts no GBK character, followed by a good one.
    EXPECT_EQ(DecodeName(Bytes("\xFF\xB5\xCD"), NameCodePage::gbk), "?低");
    // Unassigned in Windows-1252.
    EXPECT_EQ(DecodeName(Bytes("A\x81"
                               "B"),
                         NameCodePage::windows1252),
              "A?B");
    // Invalid UTF-8 typed in (cannot happen from a Qt box, but a file name may).
    EXPECT_EQ(EncodeName("A\xC3", 8, NameCodePage::gbk), "A?");
    EXPECT_EQ(DecodeName({}, NameCodePage::gbk), "");
}

TEST_F(NameCodec, TheProgramsCodePageIsTheDefault) {
    SetNameCodePage(NameCodePage::gbk);
    const unit::Name field = NameField("低音炮左右");
    EXPECT_EQ(DecodeName(field), "低音炮左");
    SetNameCodePage(NameCodePage::windows1252);
    const unit::Name latin = NameField("Low");
    EXPECT_EQ(latin, (unit::Name{'L', 'o', 'w', 0, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeName(latin), "Low");
}
