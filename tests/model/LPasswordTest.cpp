// The one password rule of both front ends: its upper case keeps a password's
// length and sends only what the code page holds, its four bytes, and what it
// refuses. The window's boxes and ostrel against it: tests/cli/window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LPassword.h"

namespace l_password_test {

using namespace ostrel;

namespace {

PasswordCode Code(std::string_view typed, NameCodePage page) {
    EncodedPassword p;
    EncodePassword(typed, page, p);
    return p.bytes;
}

EncodedPassword::Problem ProblemOf(std::string_view typed, NameCodePage page) {
    EncodedPassword p;
    EncodePassword(typed, page, p);
    return p.problem;
}

}  // namespace

TEST(Password, LettersTurnToTheirOneUpperCaseWhereTheCodePageHoldsIt) {
    struct Case {
        NameCodePage page;
        std::string typed, turned;
    };
    const Case cases[] = {
        {NameCodePage::cp1252, "zq7x", "ZQ7X"},
        {NameCodePage::cp1252, "Ab1!", "AB1!"},
        {NameCodePage::cp1252, "äöüé", "ÄÖÜÉ"},
        {NameCodePage::cp1252, "ÿœšž", "ŸŒŠŽ"},
        {NameCodePage::cp1251, "жяёў", "ЖЯЁЎ"},
        {NameCodePage::cp1250, "łőţź", "ŁŐŢŹ"},
        {NameCodePage::cp1254, "ığşi", "IĞŞI"},  // dotless i is I; i is I, not İ
        {NameCodePage::cp1253, "ςσάώ", "ΣΣΆΏ"},
        {NameCodePage::cp1253, "µ", "Μ"},  // the micro sign has its capital here ...
        {NameCodePage::cp1252, "µ", "µ"},  // ... and none in 1252: it stays
        {NameCodePage::cp1258, "ơưạỹ", "ƠƯẠỸ"},
        {NameCodePage::cp1258, "ǵḅ", "ǴḄ"},   // composed of a letter and its mark
        {NameCodePage::cp936, "ǎɑⅰ", "ǎɑⅠ"},  // GBK has the small pinyin letters alone
        {NameCodePage::cp932, "ａｚαж", "ＡＺΑЖ"},
        // Upper cases of more than one character: the letter stays.
        {NameCodePage::cp1252, "maß", "MAß"},
        {NameCodePage::cp949, "ŉ", "ŉ"},
        // A capital the page lacks: the letter stays.
        {NameCodePage::cp949, "ⓐ", "ⓐ"},
        {NameCodePage::cp1253, "ΐΰ", "ΐΰ"},
        // No case; bytes that are no UTF-8 stay as they are.
        {NameCodePage::cp936, "中1", "中1"},
        {NameCodePage::cp1252,
         "a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"},
        {NameCodePage::cp1252, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.page)) + " " + c.typed);
        EXPECT_EQ(PasswordUpperCase(c.typed, c.page), c.turned);
        // Turned once is turned for good: a box turns its text at every key.
        EXPECT_EQ(PasswordUpperCase(c.turned, c.page), c.turned);
    }
}

TEST(Password, FourBytesInTheCodePageZeroFilled) {
    struct Case {
        NameCodePage page;
        std::string typed;
        PasswordCode bytes;
        EncodedPassword::Problem problem;
    };
    using P = EncodedPassword::Problem;
    const Case cases[] = {
        {NameCodePage::cp1252, "ab", {'A', 'B', 0, 0}, P::None},
        {NameCodePage::cp1252, "", {0, 0, 0, 0}, P::None},
        {NameCodePage::cp1252, "zq7x", {'Z', 'Q', '7', 'X'}, P::None},
        {NameCodePage::cp1252, "äß", {0xC4, 0xDF, 0, 0}, P::None},
        {NameCodePage::cp1251, "ж1", {0xC6, '1', 0, 0}, P::None},
        {NameCodePage::cp936, "中a", {0xD6, 0xD0, 'A', 0}, P::None},
        // Code page 1258 sends a Vietnamese letter as its base and its mark.
        {NameCodePage::cp1258, "ạ1", {'A', 0xF2, '1', 0}, P::None},
        // Longer: the first four bytes, never half a character, and the reason.
        {NameCodePage::cp1252, "abcde", {'A', 'B', 'C', 'D'}, P::TooManyCharacters},
        {NameCodePage::cp936, "中文中文", {0xD6, 0xD0, 0xCE, 0xC4}, P::TooManyBytes},
        {NameCodePage::cp936, "a中文", {'A', 0xD6, 0xD0, 0}, P::TooManyBytes},
        {NameCodePage::cp1252, "a中", {'A', '?', 0, 0}, P::MissingCharacter},
        // No box takes a control character.
        {NameCodePage::cp1252, "a\tb", {'A', '\t', 'B', 0}, P::ControlCharacter},
        {NameCodePage::cp1252, "a\xc2\x85", {'A', '?', 0, 0}, P::ControlCharacter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.page)) + " " + c.typed);
        EXPECT_EQ(Code(c.typed, c.page), c.bytes);
        EXPECT_EQ(ProblemOf(c.typed, c.page), c.problem);
    }
}

TEST(Password, WipeSecretClearsTheText) {
    std::string text = "ZQ7X";
    const char* data = text.data();
    WipeSecret(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(std::string(data, 4), std::string(4, '\0'));
    PasswordCode code = {'Z', 'Q', '7', 'X'};
    WipeSecret(code);
    EXPECT_EQ(code, (PasswordCode{}));
}

}  // namespace l_password_test
