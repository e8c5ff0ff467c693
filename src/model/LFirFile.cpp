#include "LFirFile.h"

#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

namespace ostrel {

namespace {

// atof in the C locale, whatever locale the application runs in.
double CDecimal(const char* text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, c);
}

bool Accepted(std::uint8_t b) {
    return (b >= 0x01 && b <= 0x45) || b == 'e' || b == 0x7E || b == 0x7F || b == 0xFE || b == 0xFF;
}

}  // namespace

std::string_view FirFileMessage(FirFileError error) {
    switch (error) {
        case FirFileError::coefficient:
            return "SID_INFO_ERROR_FIR_COEFF";  // "FIR Coefficient Error!!"
        case FirFileError::tapsOver2048:
            return "SID_INFO_ERROR_TAP_OVER_2048";  // "Taps Over Maximum 2048!!"
        case FirFileError::tapsOver1024:
            return "SID_INFO_ERROR_TAP_OVER_1024";  // "Taps Over Maximum 1024!!"
        case FirFileError::none:
            break;
    }
    return {};
}

void FirCoefficientReader::EndToken() {
    if (length_ > 0 && static_cast<std::uint8_t>(token_[0]) != 0x7F) {
        token_[length_] = '\0';
        const float v = static_cast<float>(CDecimal(token_));
        values_.push_back(v);
    }
    length_ = 0;
}

bool FirCoefficientReader::Feed(std::uint8_t b) {
    if (stopped_) return false;
    if (++bytes_ > kFirFileMaxBytes) {
        rejected_ = true;
        stopped_ = true;
        return false;
    }
    if (b == 0x00 || b == '\r') return true;  // skipped; CR dropped by the text stream
    if (b == 0x1A) {                          // Ctrl-Z ends a text-mode file
        Finish();
        return false;
    }
    if (!Accepted(b)) {
        rejected_ = true;
        stopped_ = true;
        return false;
    }
    if (b == ',' || b == '\n' || b == '\t') {
        EndToken();
    } else if (length_ == kFirTokenMax) {
        // Longer than any coefficient written by a tool: a damaged file.
        rejected_ = true;
        stopped_ = true;
        return false;
    } else {
        token_[length_++] = static_cast<char>(b);
    }
    if (OverLimit()) stopped_ = true;
    return !stopped_;
}

void FirCoefficientReader::Finish() {
    if (stopped_) return;
    // A file whose last line has no line feed still ends its last value.
    EndToken();
    stopped_ = true;
}

bool IsAcceptableFirCoefficient(float value) {
    return std::isfinite(value) && std::fabs(value) <= kFirCoefficientMax;
}

bool FirCoefficientsBad(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (!IsAcceptableFirCoefficient(values[i])) return true;
    return false;
}

FirFileContents CheckFirCoefficientRead(const FirCoefficientReader& reader, bool input) {
    FirFileContents out;
    if (reader.Rejected()) {
        out.error = FirFileError::coefficient;
        return out;
    }
    const auto& v = reader.Values();
    const bool over = reader.OverLimit();
    const bool bad = FirCoefficientsBad(v.data(), v.size());
    if (v.empty()) {
        // An empty file would leave the channel without a filter at all.
        out.error = FirFileError::coefficient;
    } else if (input) {
        if (over)
            out.error = FirFileError::tapsOver2048;
        else if (bad)
            out.error = FirFileError::coefficient;
    } else {
        if (bad)
            out.error = FirFileError::coefficient;
        else if (over)
            out.error = FirFileError::tapsOver1024;
    }
    if (out.error == FirFileError::none) out.values = v;
    return out;
}

FirFileContents ReadFirCoefficientFile(std::string_view bytes, bool input) {
    FirCoefficientReader reader(input ? kFirFileInputLimit : kFirFileOutputLimit);
    bool more = true;
    for (char ch : bytes)
        if (!(more = reader.Feed(static_cast<std::uint8_t>(ch)))) break;
    if (more) reader.Finish();
    return CheckFirCoefficientRead(reader, input);
}

}  // namespace ostrel
