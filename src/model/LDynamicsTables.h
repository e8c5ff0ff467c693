#pragma once
// Fixed tables of the dynamics processors (input compressor with its
// side-chain equaliser, input gate, output limiter): ratio labels and values,
// side-chain filter types, field kinds and the ranges of the page controls.
// Plain data, read by the model, the curves, the value boxes and the tests.

#include <array>
#include <cstddef>

#include "LDeviceFacts.h"

namespace ostrel {

// ---- Ratio ----
// The record stores the row 0..15; row 15 is the limit setting, shown "Limit"
// (compressor, limiter) or "Max" (gate). Its value 20.1 only exists so that a
// typed ratio above 20 finds a row: the curves treat row 15 as infinite.
inline constexpr int kRatioRows = 16;
inline constexpr int kRatioLimitIndex = 15;
inline constexpr std::array<const char*, kRatioRows> RatioNames = {
    "1.0", "1.1", "1.3", "1.5", "1.7", "2.0", "2.5", "3.0",
    "3.5", "4.0", "5.0", "6.0", "8.0", "10",  "20",  "Limit"};
inline constexpr std::array<double, kRatioRows> RatioValues = {
    1.0, 1.1, 1.3, 1.5, 1.7, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 8.0, 10.0, 20.0, 20.1};

// ---- Side-chain equaliser of the compressor ----
// Labels as the value box shows them (blanks included), the filter code the
// response plot designs (10 flat, 9 HP 1st order, 4 HP 2nd, 8 LP 1st, 5 LP
// 2nd, 6 band pass) and its Q. The device receives the row index.
inline constexpr int kCompEqTypes = 10;
inline constexpr std::array<const char*, kCompEqTypes> CompEqTypeNames = {
    "Bypass", " LC-6 ", "LC-12 ", " HC-6 ", "HC-12 ",
    " 1.0  ", " 2.0  ", " 3.0  ", " 5.0  ", " 10.0 "};
inline constexpr std::array<int, kCompEqTypes> CompEqTypeCodes = {10, 9, 4, 8, 5, 6, 6, 6, 6, 6};
inline constexpr std::array<double, kCompEqTypes> CompEqTypeQ = {0.71, 0.71, 0.71, 0.71, 0.71,
                                                                 1,    2,    3,    5,    10};

// ---- Field kinds ----
// How the field setters and the mirror operations name a field of a record.
enum DynField {
    dynThreshold = 0,
    dynAttack = 1,
    dynRelease = 2,
    dynRatio = 3,
    dynKnee = 4,    // compressor, limiter
    dynScFreq = 5,  // compressor: side-chain frequency index
    dynScType = 6,  // compressor: side-chain type
};
inline constexpr int kCompFields = 7;   // kinds 0..6
inline constexpr int kGateFields = 4;   // kinds 0..3
inline constexpr int kLimitFields = 5;  // kinds 0..4

enum class DynProc { comp, gate, limit };

// ---- Control positions ----
// A threshold position is half-dB steps: level = p * 0.5 dB; the record
// stores p + 180. Attack and release positions are ms - 1.
inline constexpr int kThresholdOffset = 180;
struct DynRange {
    int min;
    int max;
};
inline constexpr DynRange kCompThresholdRange{-180, 40};  // -90..+20 dB
inline constexpr DynRange kGateThresholdRange{-180, 0};   // -90..0 dB
inline constexpr DynRange kAttackRange{0, 998};           // 1..999 ms
inline constexpr DynRange kReleaseRange{9, 2999};         // 10..3000 ms
inline constexpr DynRange kRatioRange{0, 15};
inline constexpr DynRange kKneeRange{0, 12};               // whole dB
inline constexpr DynRange kScFreqRange{0, kFreqIndexMax};  // the frequency grid
inline constexpr DynRange kScTypeRange{0, 9};

// Range of the partner control of a field; {0, 0} for a kind the processor lacks.
constexpr DynRange DynFieldRange(DynProc proc, int kind) {
    switch (kind) {
        case dynThreshold:
            return proc == DynProc::gate ? kGateThresholdRange : kCompThresholdRange;
        case dynAttack:
            return kAttackRange;
        case dynRelease:
            return kReleaseRange;
        case dynRatio:
            return kRatioRange;
        case dynKnee:
            return proc == DynProc::gate ? DynRange{0, 0} : kKneeRange;
        case dynScFreq:
            return proc == DynProc::comp ? kScFreqRange : DynRange{0, 0};
        case dynScType:
            return proc == DynProc::comp ? kScTypeRange : DynRange{0, 0};
        default:
            return {0, 0};
    }
}

constexpr int DynFieldCount(DynProc proc) {
    return proc == DynProc::comp ? kCompFields
                                 : (proc == DynProc::gate ? kGateFields : kLimitFields);
}

// Lookups that keep an index from the device, a file or a control inside the
// tables: out of range is clamped to the nearest row.
constexpr int ClampRatioIndex(int i) {
    return i < 0 ? 0 : (i > kRatioLimitIndex ? kRatioLimitIndex : i);
}
constexpr double RatioValueAt(int i) {
    return RatioValues[static_cast<std::size_t>(ClampRatioIndex(i))];
}
constexpr const char* RatioNameAt(int i) {
    return RatioNames[static_cast<std::size_t>(ClampRatioIndex(i))];
}
constexpr int ClampCompEqType(int t) {
    return t < 0 ? 0 : (t >= kCompEqTypes ? kCompEqTypes - 1 : t);
}
constexpr const char* CompEqTypeNameAt(int t) {
    return CompEqTypeNames[static_cast<std::size_t>(ClampCompEqType(t))];
}

}  // namespace ostrel
