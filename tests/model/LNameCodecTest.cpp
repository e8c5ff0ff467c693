#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LNameCodec.h"

namespace l_name_codec_test {

using namespace ostrel;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Every test leaves the program's code page as it found it.
class NameCodec : public ::testing::Test {
  protected:
    ~NameCodec() override { SetNameCodePage(NameCodePage::cp1252); }
};

}  // namespace

TEST_F(NameCodec, CodePageFollowsTheSystemLocale) {
    struct Case {
        const char* locale;
        int page;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", 936},
        {"zh_SG", 936},
        {"zh", 936},
        {"zh_TW.Big5", 950},
        {"zh_HK.UTF-8", 950},
        {"ja_JP.UTF-8", 932},
        {"ko_KR.EUC-KR", 949},
        {"ru_RU.UTF-8", 1251},
        {"uk_UA", 1251},
        {"sr_RS", 1251},
        {"sr_RS@latin", 1250},
        {"pl_PL.UTF-8", 1250},
        {"cs_CZ", 1250},
        {"el_GR.UTF-8", 1253},
        {"tr_TR", 1254},
        {"he_IL", 1255},
        {"ar_EG.UTF-8", 1256},
        {"lt_LT", 1257},
        {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},
        {"de_DE@euro", 1252},
        {"en_US.UTF-8", 1252},
        {"C.UTF-8", 1252},
        {"POSIX", 1252},
        {"", 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(NameCodePageOfLocale(c.locale)), c.page) << c.locale;
    EXPECT_EQ(NameCodePageOfNumber(950), NameCodePage::cp950);
    EXPECT_EQ(NameCodePageOfNumber(1258), NameCodePage::cp1258);
    EXPECT_EQ(NameCodePageOfNumber(437), std::nullopt);
    EXPECT_EQ(NameCodePageOfNumber(0), std::nullopt);
    EXPECT_EQ(GetNameCodePage(), NameCodePage::cp1252);
}

TEST_F(NameCodec, EveryCodePageCarriesItsOwnScript) {
    struct Case {
        NameCodePage page;
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {NameCodePage::cp936, "主音箱A",
         "\xD6\xF7\xD2\xF4\xCF\xE4"
         "A"},
        {NameCodePage::cp950, "主音箱", "\xA5\x44\xAD\xB5\xBD\x63"},
        {NameCodePage::cp932, "ｱ音", "\xB1\x89\xB9"},  // one-byte katakana, then a kanji
        {NameCodePage::cp949, "음향", "\xC0\xBD\xC7\xE2"},
        {NameCodePage::cp1251, "Зал", "\xC7\xE0\xEB"},
        {NameCodePage::cp1250, "Sál Ł", "S\xE1l \xA3"},
        {NameCodePage::cp1253, "Ηχείο", "\xC7\xF7\xE5\xDF\xEF"},
        {NameCodePage::cp1255, "רמקול", "\xF8\xEE\xF7\xE5\xEC"},
        {NameCodePage::cp874, "ลำโพง", "\xC5\xD3\xE2\xBE\xA7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeName(c.name, 14, c.page), c.bytes) << c.name;
        EXPECT_EQ(DecodeName(Bytes(c.bytes), c.page), c.name) << c.name;
        EXPECT_EQ(FirstMissingCharacter(c.name, c.page), "") << c.name;
    }
    // The first character a page has no place for, as the user typed it.
    EXPECT_EQ(FirstMissingCharacter("Sub 低音", NameCodePage::cp1252), "低");
    EXPECT_EQ(FirstMissingCharacter("Café", NameCodePage::cp1251), "é");
    EXPECT_EQ(FirstMissingCharacter("음향ก", NameCodePage::cp949), "ก");
    EXPECT_EQ(FirstMissingCharacter("", NameCodePage::cp936), "");
}

TEST_F(NameCodec, ChineseNamesTravelAsGbkAndAreCutAtACharacterBoundary) {
    // "低音炮左右": five double-byte characters, 10 bytes; 8 bytes keep four.
    const std::string name = "低音炮左右";
    const std::string gbk = EncodeName(name, 8, NameCodePage::cp936);
    EXPECT_EQ(gbk, "\xB5\xCD\xD2\xF4\xC5\xDA\xD7\xF3");
    EXPECT_EQ(DecodeName(Bytes(gbk), NameCodePage::cp936), "低音炮左");
    // An odd room never splits a character: "ab" and three characters fit 8,
    // the fourth would need bytes 9 and 10.
    EXPECT_EQ(EncodeName("ab低音炮左", 8, NameCodePage::cp936), "ab\xB5\xCD\xD2\xF4\xC5\xDA");
    EXPECT_EQ(EncodeName("a低音炮左", 8, NameCodePage::cp936).size(), 7u);
    // Mixed with ASCII, 14 bytes of a preset name.
    EXPECT_EQ(
        DecodeName(Bytes(EncodeName("Sub 低音 L", 14, NameCodePage::cp936)), NameCodePage::cp936),
        "Sub 低音 L");
}

TEST_F(NameCodec, EnglishNamesTravelAsWindows1252) {
    EXPECT_EQ(EncodeName("Café €5", 8, NameCodePage::cp1252),
              "Caf\xE9 \x80"
              "5");
    EXPECT_EQ(DecodeName(Bytes("Caf\xE9 \x80"
                               "5"),
                         NameCodePage::cp1252),
              "Café €5");
    // A character the code page lacks becomes '?', one byte each.
    EXPECT_EQ(EncodeName("低音L", 8, NameCodePage::cp1252), "??L");
    EXPECT_EQ(EncodeName("LongerThanEight", 8, NameCodePage::cp1252), "LongerTh");
}

TEST_F(NameCodec, DamagedBytesDecodeWithoutLosingTheRest) {
    // A name cut inside a character by an older program: its lead byte
    // alone at the end, then the zero padding.
    const std::vector<std::uint8_t> cut = {'a', 'b', 0xB5, 0xCD, 0xD2, 0, 'x', 'y'};
    EXPECT_EQ(DecodeName(cut, NameCodePage::cp936), "ab低?");
    // A byte that starts no GBK character, followed by a good one.
    EXPECT_EQ(DecodeName(Bytes("\xFF\xB5\xCD"), NameCodePage::cp936), "?低");
    // Unassigned in Windows-1252.
    EXPECT_EQ(DecodeName(Bytes("A\x81"
                               "B"),
                         NameCodePage::cp1252),
              "A?B");
    // Invalid UTF-8 typed in (cannot happen from a Qt box, but a file name may).
    EXPECT_EQ(EncodeName("A\xC3", 8, NameCodePage::cp936), "A?");
    EXPECT_EQ(DecodeName({}, NameCodePage::cp936), "");
}

TEST_F(NameCodec, TheProgramsCodePageIsTheDefault) {
    SetNameCodePage(NameCodePage::cp936);
    const unit::Name field = NameField("低音炮左右");
    EXPECT_EQ(DecodeName(field), "低音炮左");
    SetNameCodePage(NameCodePage::cp1252);
    const unit::Name latin = NameField("Low");
    EXPECT_EQ(latin, (unit::Name{'L', 'o', 'w', 0, 0, 0, 0, 0}));
    EXPECT_EQ(DecodeName(latin), "Low");
}

}  // namespace l_name_codec_test
