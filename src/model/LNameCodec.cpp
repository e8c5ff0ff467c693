#include "LNameCodec.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>

namespace ostrel {

namespace {

std::atomic<NameCodePage> currentPage{NameCodePage::windows1252};

const char* IconvName(NameCodePage page) {
    return page == NameCodePage::gbk ? "GBK" : "WINDOWS-1252";
}

// One conversion descriptor for one call: names are short and rare, and a
// descriptor of one's own needs no lock.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; false when it is not one whole convertible unit.
    bool Convert(std::string_view in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial state
        char buffer[16];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
            srcLeft != 0)
            return false;
        out.assign(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

  private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence that begins with lead byte b (0: not a lead byte).
std::size_t Utf8Length(unsigned char b) {
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

}  // namespace

NameCodePage NameCodePageOf(std::string_view languageName) {
    return languageName == "ChineseGB" ? NameCodePage::gbk : NameCodePage::windows1252;
}

void SetNameCodePage(NameCodePage page) {
    currentPage.store(page);
}

NameCodePage GetNameCodePage() {
    return currentPage.load();
}

std::string EncodeName(std::string_view utf8, std::size_t maxBytes, NameCodePage page) {
    Converter to(IconvName(page), "UTF-8");
    std::string out;
    std::string character;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
        if (n == 0 || i + n > utf8.size()) n = 1;
        if (!to.Ok() || !to.Convert(utf8.substr(i, n), character)) character.assign(1, '?');
        if (out.size() + character.size() > maxBytes) break;
        out += character;
        i += n;
    }
    return out;
}

std::string EncodeName(std::string_view utf8, std::size_t maxBytes) {
    return EncodeName(utf8, maxBytes, GetNameCodePage());
}

std::string DecodeName(std::span<const std::uint8_t> bytes, NameCodePage page) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    const std::string_view in(reinterpret_cast<const char*>(bytes.data()),
                              static_cast<std::size_t>(end - bytes.begin()));
    Converter from("UTF-8", IconvName(page));
    std::string out;
    std::string character;
    std::size_t i = 0;
    while (i < in.size()) {
        // A GBK character is one byte below 0x80, else two.
        std::size_t n =
            page == NameCodePage::gbk && static_cast<unsigned char>(in[i]) >= 0x81 ? 2 : 1;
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

unit::Name NameField(std::string_view utf8) {
    const std::string bytes = EncodeName(utf8, unit::kNameSize);
    unit::Name field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

}  // namespace ostrel
