#pragma once
// FIR coefficient files (.csv, .txt): decimal numbers separated by commas,
// tabs or line feeds, coefficient 0 first. The reader sees the file as the
// text-mode stream did on the original platform: carriage returns dropped,
// a Ctrl-Z byte ending the file. A refused file yields no values at all, so
// the caller changes nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ostrel {

inline constexpr int kFirFileInputLimit = 2048;
inline constexpr int kFirFileOutputLimit = 1024;
inline constexpr float kFirCoefficientMax = 50.0f;  // a larger value is a damaged file
inline constexpr std::size_t kFirTokenMax = 51;     // characters of one value
// Far above any file of 2048 values; keeps a device node or a stray huge
// file from being read for ever.
inline constexpr std::size_t kFirFileMaxBytes = 4u << 20;

enum class FirFileError {
    none,
    coefficient,   // a letter F..Z / a..d / f..z, a byte 0x80..0xFD, a value outside -50..50,
                   // a value that is no finite float, a value longer than 51 characters,
                   // a file without any value, a file over 4 MiB
    tapsOver2048,  // an input file with more than 2048 values
    tapsOver1024,  // an output file with more than 1024 values
};

// The language key of an error ("" for none).
std::string_view FirFileMessage(FirFileError error);

// Reads the file byte by byte. Feed() returns false once reading must stop
// (a rejected byte, the end-of-file byte, or one value more than the limit).
class FirCoefficientReader {
  public:
    explicit FirCoefficientReader(int limit) : limit_(limit) {}
    bool Feed(std::uint8_t byte);
    // Ends the stream: a last value with no separator after it is taken too.
    void Finish();
    const std::vector<float>& Values() const { return values_; }
    bool Rejected() const { return rejected_; }
    bool OverLimit() const { return static_cast<int>(values_.size()) > limit_; }

  private:
    void EndToken();
    int limit_;
    std::vector<float> values_;
    char token_[kFirTokenMax + 1]{};
    std::size_t length_ = 0;
    std::size_t bytes_ = 0;
    bool rejected_ = false;
    bool stopped_ = false;
};

// True for the values a coefficient file or a FIR image may carry: finite
// and within -50.0..50.0. A tap of -1000 is as loud as one of +1000: the
// bound holds both ways.
bool IsAcceptableFirCoefficient(float value);
// True when any of the values is not acceptable.
bool FirCoefficientsBad(const float* values, std::size_t count);

struct FirFileContents {
    std::vector<float> values;  // empty unless error is none
    FirFileError error = FirFileError::none;
};

// The whole check of a file's bytes for an input (limit 2048: the count is
// checked before the values) or an output (limit 1024: the values first).
FirFileContents ReadFirCoefficientFile(std::string_view bytes, bool input);

// The same from an incremental reader that has been fed and finished.
FirFileContents CheckFirCoefficientRead(const FirCoefficientReader& reader, bool input);

}  // namespace ostrel
