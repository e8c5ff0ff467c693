#pragma once
// Fixed item lists of the main window's drop-downs and its ratio labels.

#include <algorithm>
#include <array>

namespace ostrel {

// Crossover slope list; slope code = item index + 1 (0 = bypassed).
inline constexpr std::array<const char*, 20> kSlopeItems = {
    "BW -6",  "BL -6",  "BW -12", "BL -12", "LR -12", "BW -18", "BL -18",
    "BW -24", "BL -24", "LR -24", "BW -30", "BL -30", "BW -36", "BL -36",
    "LR -36", "BW -42", "BL -42", "BW -48", "BL -48", "LR -48"};

// The test tone window: its signals (the word the image keeps) and the
// frequencies of the sine list (the sine index).
inline constexpr std::array<const char*, 4> kTestSignals = {"Analog Input", "Pink Noise",
                                                            "White Noise", "Sine Wave"};
inline constexpr int kTestSignalSine = 3;
inline constexpr std::array<const char*, 31> kTestSineFrequencies = {
    "20Hz",  "25Hz",   "31.5Hz",  "40Hz",   "50Hz",    "63Hz",   "80Hz",    "100Hz",
    "125Hz", "160Hz",  "200Hz",   "250Hz",  "315Hz",   "400Hz",  "500Hz",   "630Hz",
    "800Hz", "1KHz",   "1.25KHz", "1.6KHz", "2KHz",    "2.5KHz", "3.15KHz", "4KHz",
    "5KHz",  "6.3KHz", "8KHz",    "10KHz",  "12.5KHz", "16KHz",  "20KHz"};
// The level slider: -80..0, half a dB a step; the image keeps its negative.
inline constexpr int kTestLevelSteps = 80;

// Output processing modes (FIR_PARAM mode).
inline constexpr std::array<const char*, 3> kModeItems = {"       IIR", "       FIR",
                                                          "  IIR + FIR"};

// FIR types the designer offers (4, from a file, has no item).
inline constexpr std::array<const char*, 4> kFirTypeItems = {"BYPASS", "LOW PASS", "HIGH PASS",
                                                             "BAND PASS"};

inline constexpr std::array<const char*, 11> kFirWindowItems = {
    "  RECT  ", "BARTLETT", "HANNING ", "HAMMING ", "BLACKMAN", "  SINE  ",
    "  SINC  ", "NUTTALL ", " KAISER ", "BLACK-NU", " HARRIS "};

// Taps list: item i is i x 32 + 256 taps.
inline constexpr int kFirTapsItems = 25;
inline constexpr int FirTapsOfItem(int i) {
    return i * 32 + 256;
}
// The item a record's taps field shows. A designed record (type 1..3) holds
// the item itself; a BYPASS or file record holds a tap count, shown as the
// nearest length (256 below the list, 1024 above it; halfway, the longer).
inline constexpr int FirTapsItemOf(int firType, int tapsField) {
    if (firType >= 1 && firType <= 3) return std::clamp(tapsField, 0, kFirTapsItems - 1);
    const int count = std::clamp(tapsField, FirTapsOfItem(0), FirTapsOfItem(kFirTapsItems - 1));
    return (count - FirTapsOfItem(0) + 16) / 32;
}

// Ratio labels by stored ratio index; 15 is the limit ("Limit" / "Max").
inline constexpr std::array<const char*, 16> kRatioLabels = {
    "1.0", "1.1", "1.3", "1.5", "1.7", "2.0", "2.5", "3.0",
    "3.5", "4.0", "5.0", "6.0", "8.0", "10",  "20",  "Limit"};

// Side-chain EQ types of the compressor, blanks included.
inline constexpr std::array<const char*, 10> kCompEqTypeLabels = {
    "Bypass", " LC-6 ", "LC-12 ", " HC-6 ", "HC-12 ",
    " 1.0  ", " 2.0  ", " 3.0  ", " 5.0  ", " 10.0 "};

}  // namespace ostrel
