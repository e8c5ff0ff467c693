#pragma once
// A channel's response for the API: the sections the window's response plot
// adds up (the PEQ bands, the FIR, the crossovers of an output), computed by
// the curve maths of src/curves from the model, and read at log-spaced
// points from 20 Hz to 20 kHz. No Qt.

#include <vector>

#include "LMainServices.h"

class LUnitControl;

namespace ostrel::service {

struct ChannelCurve {
    std::vector<double> freqHz;
    std::vector<double> magnitudeDb;
    std::vector<double> phaseDegrees;
};

// `services` gives the FIR coefficients and tap counts the device read.
ChannelCurve ComputeChannelCurve(const LUnitControl& model, LMainServices& services, int channel,
                                 int points = 256);

}  // namespace ostrel::service
