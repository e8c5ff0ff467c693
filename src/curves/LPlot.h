#pragma once
// The curve object behind one response plot: 48 filter sections whose
// responses add up to a channel's curve, and the operations that hand curves,
// band blocks and the selected band's parameter box to the plot control.
// Nothing here repaints: the caller ends a change with UpdateCurvePage.

#include <vector>

#include "LPlotSection.h"
#include "LPlotView.h"

namespace ostrel {

// Section roles in the Plot of a channel page (inputs have 8 bands, outputs 9).
inline constexpr int kPlotSections = 48;
inline constexpr int kOutputFirSection = 30;
inline constexpr int kInputFirSection = 31;
inline constexpr int kHighPassSection = 31;  // outputs: high-pass / low cut
inline constexpr int kLowPassSection = 32;   // outputs: low-pass / high cut
inline constexpr int kSummedSections = 33;   // sections 0..32 add up to the total
inline constexpr int kTotalSection = 33;
inline constexpr int kCrossoverStageFirst = 34;  // 34..38: crossover scratch stages
inline constexpr int kOverlayFirst = 39;         // 39 + k: copy of channel k of the side

// Block kinds of the plot control.
enum BlockKind { blockBand = 1, blockLowPass = 2, blockHighPass = 3 };

class Plot {
  public:
    // Every section starts flat (a high shelf of 0 dB at 1 kHz, Q 0.4).
    // plotControl is not owned; a null control draws nothing.
    explicit Plot(LPlotView* plotControl);

    // Sets the phase flag of every section; nothing is recomputed.
    void SetPhaseMode(bool on);
    // Block of section i at the section's frequency, `gain` high (taken from
    // the band even when the section is flat), with its parameter values.
    void DrawSectionBlock(int i, double gain, int kind);
    // Section 33 = sum of sections 0..32 (in phase mode wrapped into
    // (-18, 18]), drawn as id 33 in the channel's colour.
    bool DrawTotal(int colourIndex);
    bool DrawSection(int i, TColor colour);
    bool RemoveCurve(int i);
    // Shows section i's parameter box and filled curve, or hides them. A
    // negative i is taken as 0.
    void ShowSectionParam(int type, int i, double gain, double q, bool show);

    int sectionCount = kPlotSections;
    bool phaseMode = false;
    LPlotView* plotControl;
    std::vector<PlotSection> sections;

  private:
    static bool IsSection(int i) { return i >= 0 && i < kPlotSections; }
};

}  // namespace ostrel
