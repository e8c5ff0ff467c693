#include "LPassword.h"

#include <algorithm>

#include "LUtf8.h"

namespace ostrel {

namespace {

// Unicode's simple upper-case mapping of the lower-case letters that the
// name code pages hold: runs of letters that move by the same distance, every
// letter or every second one. Whether the code page of the run holds the
// upper case is asked of the page itself (a Greek capital mu is no letter of
// code page 1252).
struct CaseRun {
    char32_t first;
    char32_t last;
    std::int32_t shift;
    char32_t step;
};
constexpr CaseRun kCaseRuns[] = {
    {0x0061, 0x007A, -32, 1},   // ASCII
    {0x00B5, 0x00B5, 743, 1},   // micro sign: Greek capital mu
    {0x00E0, 0x00F6, -32, 1},   // Latin-1
    {0x00F8, 0x00FE, -32, 1},   //
    {0x00FF, 0x00FF, 121, 1},   // y with diaeresis
    {0x0101, 0x012F, -1, 2},    // Latin Extended-A
    {0x0131, 0x0131, -232, 1},  // dotless i: I
    {0x0133, 0x0137, -1, 2},    //
    {0x013A, 0x0148, -1, 2},    //
    {0x014B, 0x0177, -1, 2},    //
    {0x017A, 0x017E, -1, 2},    //
    {0x01A1, 0x01A1, -1, 1},    // Vietnamese o and u with horn
    {0x01B0, 0x01B0, -1, 1},    //
    {0x01CE, 0x01DC, -1, 2},    // pinyin vowels with caron
    {0x01F5, 0x01F5, -1, 1},    // g with acute
    {0x01F9, 0x01FF, -1, 2},    //
    {0x03AC, 0x03AC, -38, 1},   // Greek with tonos
    {0x03AD, 0x03AF, -37, 1},   //
    {0x03B1, 0x03C1, -32, 1},   // Greek
    {0x03C2, 0x03C2, -31, 1},   // final sigma
    {0x03C3, 0x03CB, -32, 1},   //
    {0x03CC, 0x03CC, -64, 1},   //
    {0x03CD, 0x03CE, -63, 1},   //
    {0x0430, 0x044F, -32, 1},   // Cyrillic
    {0x0450, 0x045F, -80, 1},   //
    {0x0491, 0x0491, -1, 1},    // ghe with upturn
    {0x1E01, 0x1E95, -1, 2},    // Latin Extended Additional (code page 1258 composes them)
    {0x1EA1, 0x1EFF, -1, 2},    // Vietnamese
    {0x2170, 0x217F, -16, 1},   // small Roman numerals
    {0x24D0, 0x24E9, -26, 1},   // circled letters
    {0xFF41, 0xFF5A, -32, 1},   // full-width letters
};

char32_t UnicodeUpperCase(char32_t code) {
    for (const CaseRun& run : kCaseRuns)
        if (code >= run.first && code <= run.last && (code - run.first) % run.step == 0)
            return static_cast<char32_t>(static_cast<std::int32_t>(code) + run.shift);
    return code;
}

bool PageHolds(char32_t code, NameCodePage page) {
    std::string utf8;
    AppendUtf8(utf8, code);
    return FirstMissingCharacter(utf8, page).empty();
}

}  // namespace

char32_t PasswordUpperCase(char32_t code, NameCodePage page) {
    const char32_t upper = UnicodeUpperCase(code);
    if (upper == code) return code;
    // Only where the page can send it, so that a box shows what it sends.
    return PageHolds(upper, page) ? upper : code;
}

std::string PasswordUpperCase(std::string_view utf8, NameCodePage page) {
    std::string out;
    out.reserve(utf8.size() + 4);  // one buffer: no copy of the text left behind
    while (!utf8.empty()) {
        const Utf8Char c = NextUtf8(utf8);
        if (c.length == 0) {
            out += utf8[0];
            utf8.remove_prefix(1);
            continue;
        }
        AppendUtf8(out, PasswordUpperCase(c.code, page));
        utf8.remove_prefix(c.length);
    }
    return out;
}

EncodedPassword::~EncodedPassword() {
    WipeSecret(bytes);
}

void EncodePassword(std::string_view utf8, NameCodePage page, EncodedPassword& out) {
    WipeSecret(out.bytes);
    out.problem = EncodedPassword::Problem::None;
    std::string upper = PasswordUpperCase(utf8, page);
    std::size_t characters = 0;
    bool control = false;
    for (std::string_view rest = upper; !rest.empty(); ++characters) {
        const Utf8Char c = NextUtf8(rest);
        control = control || (c.length > 0 && IsControlCharacter(c.code));
        rest.remove_prefix(std::max<std::size_t>(c.length, 1));
    }
    // The code page's bytes of the whole text, so that a longer one is known
    // as such; the processor gets the first four.
    std::string coded = EncodeName(upper, upper.size() * 4, page);
    if (control)
        out.problem = EncodedPassword::Problem::ControlCharacter;
    else if (!FirstMissingCharacter(upper, page).empty())
        out.problem = EncodedPassword::Problem::MissingCharacter;
    else if (characters > kPasswordSize)
        out.problem = EncodedPassword::Problem::TooManyCharacters;
    else if (coded.size() > kPasswordSize)
        out.problem = EncodedPassword::Problem::TooManyBytes;
    std::string first = EncodeName(upper, kPasswordSize, page);
    for (std::size_t i = 0; i < first.size() && i < out.bytes.size(); ++i)
        out.bytes[i] = static_cast<std::uint8_t>(first[i]);
    WipeSecret(first);
    WipeSecret(coded);
    WipeSecret(upper);
}

std::string PasswordProblemText(EncodedPassword::Problem problem, NameCodePage page) {
    const std::string number = std::to_string(static_cast<int>(page));
    switch (problem) {
        case EncodedPassword::Problem::None:
            break;
        case EncodedPassword::Problem::ControlCharacter:
            return "the password holds a control character, which no password box takes";
        case EncodedPassword::Problem::MissingCharacter:
            return "the password holds a character that code page " + number + " cannot hold";
        case EncodedPassword::Problem::TooManyCharacters:
            return "the password is longer than the processor's " + std::to_string(kPasswordSize) +
                   " characters";
        case EncodedPassword::Problem::TooManyBytes:
            return "the password takes more than the processor's " + std::to_string(kPasswordSize) +
                   " bytes in code page " + number;
    }
    return {};
}

void WipeSecret(void* data, std::size_t size) {
    volatile auto* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void WipeSecret(std::string& text) {
    WipeSecret(text.data(), text.size());
    text.clear();
}

void WipeSecret(PasswordCode& bytes) {
    WipeSecret(bytes.data(), bytes.size());
}

}  // namespace ostrel
