// A name fits its field by its bytes in the code page of names, and a
// refusal tells the limit in characters of the name's own script.
#include <gtest/gtest.h>

#include <string>

#include "LNameFit.h"

namespace l_name_fit_test {

using namespace ostrel;

TEST(NameFit, TheLimitIsTheFieldsBytesToldInTheNamesScript) {
    const std::string han7 = "音乐会演出之夜";  // 7 characters, 14 bytes in 936
    const std::string han8 = han7 + "好";       // 8 characters, 16 bytes
    const std::string cyr = "Вечер концерта";   // 14 characters, 14 bytes in 1251
    struct Case {
        std::string name;
        NameCodePage page;
        bool fits;
        std::string says;  // part of the refusal
    } cases[] = {
        {"", NameCodePage::cp1252, true, ""},
        {"Band night 2026", NameCodePage::cp1252, false,
         "at most 14 characters, and this one has 15"},
        {"Band night 202", NameCodePage::cp1252, true, ""},
        {"Crème brûlée!!", NameCodePage::cp1252, true, ""},  // one byte a character in 1252
        {std::string(40, 'x'), NameCodePage::cp1252, false, "this one has 40"},
        {han7, NameCodePage::cp936, true, ""},
        {han8, NameCodePage::cp936, false,
         "at most 7 characters of this script (14 bytes in code page 936, two a character), and "
         "this one has 8"},
        {"Hall " + han7, NameCodePage::cp936, false,
         "at most 14 bytes in code page 936 (14 single-byte characters, or 7 double-byte ones), "
         "and this one takes 19"},
        {cyr, NameCodePage::cp1251, true, ""},
        {cyr + "!", NameCodePage::cp1251, false, "at most 14 characters, and this one has 15"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameFits(c.name, 14, c.page), c.fits) << c.name;
        const auto why = NameTooLong(c.name, 14, "a preset name", c.page);
        EXPECT_EQ(why.has_value(), !c.fits) << c.name;
        if (why) {
            EXPECT_EQ(why->rfind("a preset name holds ", 0), 0u) << *why;
            EXPECT_NE(why->find(c.says), std::string::npos) << *why;
        }
    }
    // A whole body's worth is measured without a look at each character's bytes.
    EXPECT_FALSE(NameFits(std::string(1 << 20, 'x'), 14, NameCodePage::cp936));
}

}  // namespace l_name_fit_test
