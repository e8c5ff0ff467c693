/*
 * Converts device names between UTF-8 and the Windows code page of the run, using iconv. One
 * atomic holds that page, and every overload without a page argument reads it. Encoding walks the
 * UTF-8 text one character at a time and converts each character alone, so a cut always falls
 * between characters and a character the page lacks is seen on its own. Decoding walks the code
 * page bytes, using the lead-byte ranges to size each character, and turns any byte that fails
 * into '?'. Each walk opens its own iconv descriptor, held in a Converter that closes it when the
 * walk ends.
 */
#include "LNameCodec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "LUtf8.h"

namespace ostrel {

namespace {

// Atomic, so a page stored at start is read without a data race from any thread; it is 1252 until
// SetNameCodePage runs.
std::atomic<NameCodePage> currentPage{NameCodePage::cp1252};

// The only numbers NameCodePageOfNumber accepts.
constexpr std::array kPages = {
    NameCodePage::cp874,  NameCodePage::cp932,  NameCodePage::cp936,  NameCodePage::cp949,
    NameCodePage::cp950,  NameCodePage::cp1250, NameCodePage::cp1251, NameCodePage::cp1252,
    NameCodePage::cp1253, NameCodePage::cp1254, NameCodePage::cp1255, NameCodePage::cp1256,
    NameCodePage::cp1257, NameCodePage::cp1258,
};

// glibc's iconv knows every one of them as CP and the number.
std::string IconvName(NameCodePage page) {
    // For example, cp936 gives "CP936".
    return "CP" + std::to_string(static_cast<int>(page));
}

// Bytes of the character that begins with byte b: the double-byte pages have
// lead bytes, the others one byte per character.
std::size_t CharacterLength(NameCodePage page, unsigned char b) {
    // Only the lead byte is tested here; a bad trail byte is refused later by Convert. In 936,
    // 0xB0 gives 2 and 0x41 gives 1. In 932, 0xA5 gives 1 because it falls between the two lead
    // ranges.
    switch (page) {
        case NameCodePage::cp932:  // 0xA1..0xDF are the one-byte katakana
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        case NameCodePage::cp936:
        case NameCodePage::cp949:
        case NameCodePage::cp950:
            return b >= 0x81 && b <= 0xFE ? 2 : 1;
        default:
            return 1;
    }
}

// Languages by the code page their Windows systems use; the rest use 1252.
struct LanguagePage {
    std::string_view language;
    NameCodePage page;
};
// Looked up by language alone, and the first match wins; zh and sr with @latin are settled before
// this table is read.
constexpr LanguagePage kLanguagePages[] = {
    {"ja", NameCodePage::cp932},  {"ko", NameCodePage::cp949},  {"th", NameCodePage::cp874},
    {"ru", NameCodePage::cp1251}, {"uk", NameCodePage::cp1251}, {"be", NameCodePage::cp1251},
    {"bg", NameCodePage::cp1251}, {"mk", NameCodePage::cp1251}, {"sr", NameCodePage::cp1251},
    {"kk", NameCodePage::cp1251}, {"ky", NameCodePage::cp1251}, {"tg", NameCodePage::cp1251},
    {"tt", NameCodePage::cp1251}, {"mn", NameCodePage::cp1251}, {"ba", NameCodePage::cp1251},
    {"cv", NameCodePage::cp1251}, {"os", NameCodePage::cp1251}, {"pl", NameCodePage::cp1250},
    {"cs", NameCodePage::cp1250}, {"sk", NameCodePage::cp1250}, {"hu", NameCodePage::cp1250},
    {"sl", NameCodePage::cp1250}, {"hr", NameCodePage::cp1250}, {"bs", NameCodePage::cp1250},
    {"ro", NameCodePage::cp1250}, {"sq", NameCodePage::cp1250}, {"el", NameCodePage::cp1253},
    {"tr", NameCodePage::cp1254}, {"az", NameCodePage::cp1254}, {"he", NameCodePage::cp1255},
    {"iw", NameCodePage::cp1255}, {"yi", NameCodePage::cp1255}, {"ar", NameCodePage::cp1256},
    {"fa", NameCodePage::cp1256}, {"ur", NameCodePage::cp1256}, {"lt", NameCodePage::cp1257},
    {"lv", NameCodePage::cp1257}, {"et", NameCodePage::cp1257}, {"vi", NameCodePage::cp1258},
};

// One conversion descriptor for one call: names are short and rare, and a
// descriptor of one's own needs no lock.
class Converter {
  public:
    // iconv_open returns (iconv_t)-1 when it fails; Ok tests for that, and the destructor closes
    // only a descriptor that opened.
    Converter(const std::string& to, const std::string& from)
        : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    // Not copyable, so the descriptor is closed exactly once.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; false when it is not one whole convertible unit.
    bool Convert(std::string_view in, std::string& out) {
        // Resets the shift state, so the previous character leaves nothing behind in the
        // descriptor.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial state
        // Holds the output for one character. An output that does not fit makes iconv fail, and
        // the character is refused.
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // An error, or input left unconverted, refuses the whole unit; no partial output is kept.
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
            srcLeft != 0)
            return false;
        // The Hebrew and Vietnamese pages hold a letter back in case a
        // combining mark follows: let it out.
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        // dst - buffer counts the bytes from both calls, including any letter released by the
        // flush.
        out.assign(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

  private:
    iconv_t cd_;
};

// Walks a UTF-8 text character by character (a byte that is not UTF-8 is a
// character of its own), with each one's bytes in the code page, or none.
template <class Fn>
void ForEachCharacter(std::string_view utf8, NameCodePage page, Fn&& fn) {
    // Opened once for the whole walk. If iconv_open failed, every character is reported with
    // nullptr.
    Converter to(IconvName(page), "UTF-8");
    std::string character;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // A length of 0, for a byte that is not UTF-8, still advances one byte, so the loop always
        // moves forward.
        const std::size_t n = std::max<std::size_t>(NextUtf8(utf8, i).length, 1);
        const bool ok = to.Ok() && to.Convert(utf8.substr(i, n), character);
        // The callback stops the walk by returning false. The character buffer is reused, so the
        // pointer it gets is valid only during that call.
        if (!fn(utf8.substr(i, n), ok ? &character : nullptr)) return;
        i += n;
    }
}

}  // namespace

std::optional<NameCodePage> NameCodePageOfNumber(int number) {
    for (NameCodePage page : kPages)
        if (static_cast<int>(page) == number) return page;
    return std::nullopt;
}

// Cuts @modifier first, then .codeset, then splits at '_'. For "sr_RS@latin": modifier "latin",
// language "sr", territory "RS", which gives 1250.
NameCodePage NameCodePageOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t at = locale.find('@');
    const std::string_view modifier =
        at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    // With no '@', at is npos and substr keeps the whole text.
    locale = locale.substr(0, at);
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    const std::string_view language = locale.substr(0, underscore);
    const std::string_view territory =
        underscore == std::string_view::npos ? std::string_view() : locale.substr(underscore + 1);
    // For Chinese only the territory decides: TW, HK and MO give 950, and any other territory, or
    // none, gives 936.
    if (language == "zh")
        return territory == "TW" || territory == "HK" || territory == "MO" ? NameCodePage::cp950
                                                                           : NameCodePage::cp936;
    if (language == "sr" && modifier == "latin") return NameCodePage::cp1250;
    for (const LanguagePage& entry : kLanguagePages)
        if (entry.language == language) return entry.page;
    // Any language not listed, including "C", falls back to 1252.
    return NameCodePage::cp1252;
}

std::string CharacterLocale() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

void SetNameCodePage(NameCodePage page) {
    currentPage.store(page);
}

NameCodePage GetNameCodePage() {
    return currentPage.load();
}

// The first character that does not fit ends the output, even when later ones would fit. With a
// limit of 3 in 936, "a中b" gives 'a' (1 byte) and 中 (2 bytes); 'b' would make 4, so the result is
// "a中". A '?' counts as one byte.
std::string EncodeName(std::string_view utf8, std::size_t maxBytes, NameCodePage page) {
    std::string out;
    ForEachCharacter(utf8, page, [&](std::string_view, const std::string* bytes) {
        const std::string_view coded = bytes != nullptr ? std::string_view(*bytes) : "?";
        if (out.size() + coded.size() > maxBytes) return false;
        out += coded;
        return true;
    });
    return out;
}

std::string EncodeName(std::string_view utf8, std::size_t maxBytes) {
    return EncodeName(utf8, maxBytes, GetNameCodePage());
}

std::string FirstMissingCharacter(std::string_view utf8, NameCodePage page) {
    std::string missing;
    ForEachCharacter(utf8, page, [&](std::string_view character, const std::string* bytes) {
        if (bytes != nullptr) return true;
        missing = character;
        return false;
    });
    return missing;
}

std::string FirstMissingCharacter(std::string_view utf8) {
    return FirstMissingCharacter(utf8, GetNameCodePage());
}

std::string DecodeName(std::span<const std::uint8_t> bytes, NameCodePage page) {
    // With no zero byte, the whole span is decoded.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view in(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<std::size_t>(end - bytes.begin()));
    Converter from("UTF-8", IconvName(page));
    std::string out;
    std::string character;
    std::size_t i = 0;
    while (i < in.size()) {
        // A lead byte asks for two bytes. If the trail lies past the end, or the pair does not
        // convert, one '?' is written and only the lead byte is consumed.
        const std::size_t n = CharacterLength(page, static_cast<unsigned char>(in[i]));
        if (from.Ok() && i + n <= in.size() && from.Convert(in.substr(i, n), character)) {
            out += character;
            i += n;
        } else {
            out.push_back('?');
            i += 1;  // the next byte may start a character of its own
        }
    }
    return out;
}

std::string DecodeName(std::span<const std::uint8_t> bytes) {
    return DecodeName(bytes, GetNameCodePage());
}

std::string DecodeName(std::string_view bytes) {
    return DecodeName(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The field starts all zeros. EncodeName keeps to kNameSize bytes, so the copy stays inside the
// field and the rest is zero padding.
unit::Name NameField(std::string_view utf8) {
    const std::string bytes = EncodeName(utf8, unit::kNameSize);
    unit::Name field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

}  // namespace ostrel
