#pragma once
// What a curve object (Plot) needs of the response plot control it draws on.
// The Qt control LMyFFTDrawHpLp6dB implements it; tests use a recording fake.
// Colours are platform colour values 0x00BBGGRR.

#include <cstdint>

namespace ostrel {

using TColor = std::uint32_t;

// Curve drawing styles of the plot control.
enum TMyPlotStyle { psLine = 0 };

class LPlotView {
  public:
    virtual ~LPlotView() = default;

    // Adds or replaces curve `id` (x of point i is i). True when the id existed.
    virtual bool FFTDraw(const double* y, int n, int id, TColor colour, int style) = 0;
    // Removes curve `id`; true when it was there.
    virtual bool RemovePlot(int id) = 0;
    // Sets block slot i and draws it: y = gain in dB, x = log-frequency index,
    // kind 0 numbered square, 1 numbered dot, 2 "LPF", 3 "HPF".
    virtual void DrawBlock(double gain, double x, TColor colour, int i, bool hidden, int kind) = 0;
    // The values that slot i's parameter box shows.
    virtual void SetBlockParameter(int i, double frequency, double gain, double q, int code) = 0;
    // The selected band's parameter box.
    virtual void DrawParam(int type, double gain, double x, float frequency, double q,
                           TColor colour) = 0;
    // The selected band's curve, drawn filled.
    virtual void DrawCurveFill(int type, const double* y, int n) = 0;
    virtual void SetCurveDisplay(bool on) = 0;
    // Brings the main page to the screen after a change.
    virtual void UpdateCurvePage() = 0;
};

}  // namespace ostrel
