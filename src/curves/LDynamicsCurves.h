#pragma once
// Static transfer curves of the dynamics processors (output level over input
// level, both in dB) with the dot that marks the threshold, and the response
// of the compressor's side-chain filter. The curves are computed from control
// positions: threshold in half-dB steps, knee in dB, ratio row 0..15.

#include <optional>
#include <string>
#include <vector>

#include "LDynamics.h"
#include "LDynamicsTables.h"

namespace ostrel {

class Plot;

// The transfer plots' axes: input and output level, -100..+20 dB.
inline constexpr double kTransferMinDb = -100.0;
inline constexpr double kTransferMaxDb = 20.0;
inline constexpr double kTransferXLabelStepDb = 20.0;
inline constexpr double kTransferYLabelStepDb = 10.0;
// Plot channels: the curve and the threshold dot.
inline constexpr int kTransferCurveChannel = 0;
inline constexpr int kThresholdDotChannel = 1;

struct XYPoint {
    double x;
    double y;
    bool operator==(const XYPoint&) const = default;
};

struct TransferCurve {
    std::vector<XYPoint> curve;  // 4 points (compressor, limiter) or 3 (gate)
    XYPoint dot;                 // 0.2 dB right of and 0.4 dB below (T, T)
};

// Compressor and limiter: unity below T - K, a straight chord through the knee
// to (T + K, T + K/R), then slope 1/R to input +20 dB; row 15 is flat at T.
TransferCurve CompLimitTransfer(int thresholdPosition, int kneeDb, int ratioIndex);
// Gate (a downward expander): unity above T; below it the output falls R dB
// per dB and reaches -100 dB at T - (T + 100) / R; row 15 drops straight down.
TransferCurve GateTransfer(int thresholdPosition, int ratioIndex);
// What the plots show before the first drawing.
TransferCurve InitialCompLimitTransfer();
TransferCurve InitialGateTransfer();

// What a transfer plot offers: per plot channel, remove all points and add one.
class LTransferView {
  public:
    virtual ~LTransferView() = default;
    virtual void ClearChannel(int channel) = 0;
    virtual void AddPoint(int channel, double x, double y) = 0;
};
// Replaces the plot's curve and dot.
void ShowTransfer(LTransferView& view, const TransferCurve& curve);

// Section 0 of the side-chain curve object: 0 dB, the grid frequency of the
// index, the type's Q and filter code (an unknown type is flat).
void SetSideChainSection(Plot& plot, int type, int freqIndex);
// Sets section 0, hides the band display, draws section 0 in white and puts
// the plot on the screen.
void DrawSideChainCurve(Plot& plot, int type, int freqIndex);

// Page titles: "In A  RMS Compressor", "Out 3  Peak Limit" (sidText is the
// language text of SID_COMP, SID_GATE or SID_LIMIT); headers "In A", "Out 3".
std::string DynamicsHeader(DynProc proc, int channel);
std::string DynamicsTitle(DynProc proc, int channel, const std::string& sidText);

// ---- The curve operations of the dynamics pages ----
// What they read and write on the main window: the channel's control
// positions (nullopt for a missing control), the plots, the title labels and
// the language texts.
class LDynamicsCurvePage {
  public:
    virtual ~LDynamicsCurvePage() = default;
    virtual std::optional<int> PartnerPosition(DynProc proc, int kind, int channel) const = 0;
    virtual LTransferView* TransferPlot(DynProc proc) = 0;
    virtual Plot* SideChainPlot() = 0;
    virtual void SetTitle(DynProc proc, const std::string& title) = 0;
    virtual void SetHeader(DynProc proc, const std::string& header) = 0;
    virtual std::string LangString(const std::string& key) const = 0;
};

// Draw the channel's curve from its controls (the compressor also its
// side-chain response), write the page's title and header and make the
// channel the page's current one. A missing control, plot, or a channel of
// the wrong side: nothing is drawn or changed, false.
bool PlotCompCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel);
bool PlotGateCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel);
bool PlotLimitCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel);

}  // namespace ostrel
