#pragma once
// Internal to the curve code: the tabulated grid and the value guards shared
// by the IIR and FIR response loops.

#include <array>

#include "LPlotSection.h"

namespace ostrel {

struct CurveGrid {
    std::array<double, kCurvePoints> freq;                    // Hz, as w * 48000 / pi
    std::array<double, kCurvePoints> omega;                   // radians per sample at 96 kHz
    std::array<double, kCurvePoints> cos1, sin1, cos2, sin2;  // of w and 2w
    std::array<double, kCurvePoints> cosHalf, sinHalf;        // of w / 2
};
const CurveGrid& Grid();

// 20 log10(magnitude), kept within the curve floor and ceiling (zero and
// not-a-number give the floor).
double MagnitudeToDb(double magnitude);
// atan(im / re) in phase units; 0 where both are 0.
double ArctanUnits(double im, double re);

}  // namespace ostrel
