#include "LPassword.h"

#include <algorithm>

namespace ostrel {

namespace {

// One UTF-8 character at the front of `in`: its code point and length, or a
// length of 0 when the bytes there are no UTF-8.
std::pair<char32_t, std::size_t> NextCodePoint(std::string_view in) {
    const auto b0 = static_cast<unsigned char>(in[0]);
    if (b0 < 0x80) return {b0, 1};
    const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (length == 0 || b0 > 0xF4 || in.size() < length) return {0, 0};
    char32_t code = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(in[i]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {0, 0};
    return {code, length};
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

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
        auto [code, length] = NextCodePoint(utf8);
        if (length == 0) {
            out += utf8[0];
            utf8.remove_prefix(1);
            continue;
        }
        AppendUtf8(out, PasswordUpperCase(code, page));
        utf8.remove_prefix(length);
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
        const auto [code, length] = NextCodePoint(rest);
        control = control || (length > 0 && (code < 0x20 || (code >= 0x7F && code <= 0x9F)));
        rest.remove_prefix(std::max<std::size_t>(length, 1));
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
