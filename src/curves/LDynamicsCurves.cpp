/*
 * Computes the dynamics transfer curves from control positions and draws them through the page
 * interface, along with the compressor's side-chain response. The Plot*Curve entry points first
 * read every control the page offers for the channel. If one is missing they return false before
 * drawing anything. Otherwise they show the transfer points, draw the side chain for the
 * compressor, and set the title and header. The curve builders themselves take only integers and
 * need no page.
 */
#include "LDynamicsCurves.h"

#include "LConvert.h"
#include "LCurveTables.h"
#include "LPlot.h"

namespace ostrel {

namespace {

constexpr TColor kSideChainColour = 0xFFFFFF;  // white
constexpr int kSideChainSection = 0;

// The threshold dot sits just right of and below the corner (T, T), so that
// it stays visible beside a hard knee.
XYPoint ThresholdDot(float t) {
    return {static_cast<double>(t) + 0.2, static_cast<double>(t) - 0.4};
}

// The device's curve maths is single precision; the points are handed on as doubles.
float ThresholdDb(int position) {
    // Example: position -20 gives -10 dB.
    return static_cast<float>(position * 0.5);
}

}  // namespace

TransferCurve CompLimitTransfer(int thresholdPosition, int kneeDb, int ratioIndex) {
    const float k = static_cast<float>(kneeDb);
    const float t = ThresholdDb(thresholdPosition);
    float a = 0.0f;
    float b = 0.0f;
    // The limit row leaves a and b at 0, so the curve above the knee stays flat at T.
    if (ClampRatioIndex(ratioIndex) != kRatioLimitIndex) {
        const float r = static_cast<float>(RatioValueAt(ratioIndex));
        // a raises the output at input +20 dB by (20 - T)/R above T, which gives the top segment
        // slope 1/R; b = K/R is the same rise at T + K. Example: T = -10, K = 5 and a ratio value
        // of 2 give the points (20, 5), (-5, -7.5), (-15, -15), (-100, -100).
        a = (20.0f - t) / r;
        b = k / r;
    }
    TransferCurve c;
    c.curve = {{20.0, t + a}, {t + k, t + b}, {t - k, t - k}, {kTransferMinDb, kTransferMinDb}};
    c.dot = ThresholdDot(t);
    return c;
}

TransferCurve GateTransfer(int thresholdPosition, int ratioIndex) {
    const float t = ThresholdDb(thresholdPosition);
    float d = 0.0f;
    if (ClampRatioIndex(ratioIndex) != kRatioLimitIndex)
        d = (t + 100.0f) / static_cast<float>(RatioValueAt(ratioIndex));
    TransferCurve c;
    c.curve = {{20.0, 20.0}, {t, t}, {t - d, kTransferMinDb}};
    c.dot = ThresholdDot(t);
    return c;
}

TransferCurve InitialCompLimitTransfer() {
    return {{{20, 20}, {-10, -10}, {-10, -10}, {-100, -100}}, {19.8, 20.4}};
}

TransferCurve InitialGateTransfer() {
    return {{{20, 20}, {-90, -90}, {-90, -100}}, {-89.8, -90.4}};
}

void ShowTransfer(LTransferView& view, const TransferCurve& curve) {
    // Each channel is cleared before its points are added, so repeated calls replace the curve
    // rather than accumulate points.
    view.ClearChannel(kTransferCurveChannel);
    for (const XYPoint& p : curve.curve) view.AddPoint(kTransferCurveChannel, p.x, p.y);
    view.ClearChannel(kThresholdDotChannel);
    view.AddPoint(kThresholdDotChannel, curve.dot.x, curve.dot.y);
}

void SetSideChainSection(Plot& plot, int type, int freqIndex) {
    plot.sections[kSideChainSection].SetFilter(0.0, IndexToFreq(freqIndex), SideChainQ(type),
                                               SideChainCode(type));
}

void DrawSideChainCurve(Plot& plot, int type, int freqIndex) {
    SetSideChainSection(plot, type, freqIndex);
    plot.ShowSectionParam(0, kSideChainSection, 0, 0, false);
    plot.DrawSection(kSideChainSection, kSideChainColour);
    // The page refresh is skipped when the plot has no plot control.
    if (plot.plotControl) plot.plotControl->UpdateCurvePage();
}

std::string DynamicsHeader(DynProc proc, int channel) {
    // Outputs are channels 4..11, so channel + 45 yields the characters '1'..'8' (channel 6 gives
    // "Out 3"); inputs 0..3 give 'A'..'D'.
    if (proc == DynProc::limit) return "Out " + std::string(1, static_cast<char>(channel + 45));
    return "In " + std::string(1, static_cast<char>('A' + channel));
}

std::string DynamicsTitle(DynProc proc, int channel, const std::string& sidText) {
    return DynamicsHeader(proc, channel) + "  " + sidText;
}

namespace {

// Compressor and limiter: threshold, knee and ratio of the channel.
bool PlotKneeCurve(LDynamicsCurvePage& page, DynProc proc, int channel, const char* sidKey) {
    const auto threshold = page.PartnerPosition(proc, dynThreshold, channel);
    const auto knee = page.PartnerPosition(proc, dynKnee, channel);
    const auto ratio = page.PartnerPosition(proc, dynRatio, channel);
    std::optional<int> scType, scFreq;
    Plot* sideChain = nullptr;
    if (proc == DynProc::comp) {
        scType = page.PartnerPosition(proc, dynScType, channel);
        scFreq = page.PartnerPosition(proc, dynScFreq, channel);
        sideChain = page.SideChainPlot();
        // The compressor also needs its side-chain controls and plot; the limiter has none.
        if (!scType || !scFreq || !sideChain) return false;
    }
    LTransferView* view = page.TransferPlot(proc);
    // All checks come before any drawing, so a false return leaves the plots and labels unchanged.
    if (!threshold || !knee || !ratio || !view) return false;
    if (sideChain) DrawSideChainCurve(*sideChain, *scType, *scFreq);
    ShowTransfer(*view, CompLimitTransfer(*threshold, *knee, *ratio));
    page.SetTitle(proc, DynamicsTitle(proc, channel, page.LangString(sidKey)));
    page.SetHeader(proc, DynamicsHeader(proc, channel));
    return true;
}

}  // namespace

bool PlotCompCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel) {
    if (!unit::IsInput(channel) || !PlotKneeCurve(page, DynProc::comp, channel, "SID_COMP"))
        return false;
    channels.comp = channel;
    return true;
}

bool PlotLimitCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel) {
    if (!unit::IsOutput(channel) || !PlotKneeCurve(page, DynProc::limit, channel, "SID_LIMIT"))
        return false;
    channels.limit = channel;
    return true;
}

bool PlotGateCurve(LDynamicsCurvePage& page, DynamicsChannels channels, int channel) {
    if (!unit::IsInput(channel)) return false;
    const auto threshold = page.PartnerPosition(DynProc::gate, dynThreshold, channel);
    const auto ratio = page.PartnerPosition(DynProc::gate, dynRatio, channel);
    LTransferView* view = page.TransferPlot(DynProc::gate);
    if (!threshold || !ratio || !view) return false;
    ShowTransfer(*view, GateTransfer(*threshold, *ratio));
    page.SetTitle(DynProc::gate,
                  DynamicsTitle(DynProc::gate, channel, page.LangString("SID_GATE")));
    page.SetHeader(DynProc::gate, DynamicsHeader(DynProc::gate, channel));
    channels.gate = channel;
    return true;
}

}  // namespace ostrel
