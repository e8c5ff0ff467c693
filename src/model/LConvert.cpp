#include "LConvert.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace ostrel {

namespace {
constexpr double kThirdOctaveStep = 1.023373891996775;  // 2^(1/30)
constexpr int kIndexOf1kHz = 170;
}  // namespace

int FreqToIndex(double hz) {
    const double x = hz == 0.0 ? -7.0 : std::log(hz * 0.001);
    const double y = x / std::log(kThirdOctaveStep) + kIndexOf1kHz;
    int n = static_cast<int>(y);
    if (y - n > 0.5) ++n;
    return n;
}

double IndexToFreq(int index) {
    return 1000.0 * std::pow(kThirdOctaveStep, index - kIndexOf1kHz);
}

int GainToCode(double db) {
    return static_cast<int>(db * 10.0) + 120;
}

double CodeToGain(int code) {
    return (code - 120) * 0.1;
}

int QToIndex(double q) {
    double n = std::log(128.0 / q) / std::log(1.0596);
    char text[64];
    std::snprintf(text, sizeof text, "%1.10f", n);
    const char* point = std::strchr(text, '.');
    if (point != nullptr && point[1] > '4' && point[1] <= '9') n += 1.0;
    return 100 - static_cast<int>(n);
}

int DelayToSamples(double value, int unit) {
    switch (unit) {
        case kDelayMs:
            return static_cast<int>(value * 96.0);
        case kDelayMeter:
            return static_cast<int>(value * 96.0 * 1000.0 / kSpeedOfSoundMps);
        case kDelayFeet:
            return static_cast<int>(value * 96.0 * 1000.0 / kSpeedOfSoundMps * kMetersPerFoot);
        default:
            return 0;
    }
}

std::string MixGainText(int position) {
    char text[32];
    if (position >= 0) {
        std::snprintf(text, sizeof text, "+%3.1fdB", position * 0.1);
    } else {
        const int n = -position;
        const double value = n <= 200 ? n * 0.1 : (n - 200) * 0.5 + 20.0;
        std::snprintf(text, sizeof text, "-%3.1fdB",
                      static_cast<double>(static_cast<float>(value)));
    }
    return text;
}

bool IsNumericText(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ')) return false;
    }
    return true;
}

std::string RemoveSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out.push_back(c);
    return out;
}

std::string WideToAnsi(std::string_view text) {
    return std::string(text);
}

}  // namespace ostrel
