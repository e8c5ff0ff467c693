#pragma once
// The road of a dynamics edit from a partner control (slider or up-down) of
// the compressor, gate or limiter page to the model: the value texts, the
// field setters, the mirror into the link group's controls and the change
// handlers. The main window wires its controls to LDynamicsHandlers and
// implements LDynamicsPage; everything here runs on the GUI thread.

#include <optional>
#include <string>

#include "LDynamicsTables.h"
#include "LUnitRecords.h"

class LUnitControl;

namespace ostrel {

namespace settings {
class LSettingEditor;
}

// ---- Value texts of the boxes, as the handlers and mirrors write them ----
std::string ThresholdText(int position);          // "%+1.1fdB" of p * 0.5: "+0.0dB", "-0.5dB"
std::string TimeText(int position, bool padded);  // "%3dms" / "%dms" of p + 1
std::string RatioText(int index, DynProc proc);   // "1:2.0"; row 15 "Max" (gate) or "Limit"
std::string KneeText(int knee);                   // "%ddB"
std::string ScFreqText(int index);                // " %4.1fHz" below 1 kHz, else "%4.2fKHz"
std::string ScTypeText(int type);                 // the CompEqTypeNames label
// The text of a field of a processor for a control position (the gate's
// attack and release are not padded, the others are).
std::string DynFieldText(DynProc proc, int kind, int value);

// ---- Field setters ----
// Replace one field of a record by a control position. False (record
// unchanged) for a kind the record does not have.
bool ApplyCompField(COMP_PARAM& comp, int kind, int value);
bool ApplyGateField(GATE_PARAM& gate, int kind, int value);
bool ApplyLimitField(LIMIT_PARAM& limit, int kind, int value);

// The channel's record with one field replaced goes to the model's setter,
// which stores it in the whole link group and sends it. While the main window
// is loading, or for a channel of the wrong side or an unknown kind, nothing
// happens.
void SetCompField(LUnitControl& model, int channel, int kind, int value);
void SetGateField(LUnitControl& model, int channel, int kind, int value);
void SetLimitField(LUnitControl& model, int channel, int kind, int value);

// Channel suffix character of a control name: 'A'..'D' for inputs 0..3,
// '1'..'8' for outputs 4..11; 0 for anything else.
char DynChannelChar(int channel);

// Names of a field's controls: the value box ("cvdCompThresholdInB") and the
// partner ("isCompThresholdInB", "udLimitKneeOut3"); empty when the
// processor has no such field or the channel is of the other side.
std::string DynBoxName(DynProc proc, int kind, int channel);
std::string DynPartnerName(DynProc proc, int kind, int channel);
// True when the field's partner is an up-down (compressor and limiter ratio
// and knee), false for a slider.
bool DynPartnerIsUpDown(DynProc proc, int kind);

// ---- What the handlers need of the main window's dynamics pages ----
class LDynamicsPage {
  public:
    virtual ~LDynamicsPage() = default;
    virtual void SetLoading(bool on) = 0;
    // The value box of a field of a channel; false when the page has none.
    virtual bool HasValueBox(DynProc proc, int kind, int channel) const = 0;
    virtual void SetValueText(DynProc proc, int kind, int channel, const std::string& text) = 0;
    // The partner control of a field; nullopt when the page has none.
    virtual std::optional<int> PartnerPosition(DynProc proc, int kind, int channel) const = 0;
    virtual void SetPartnerPosition(DynProc proc, int kind, int channel, int position) = 0;
    // Switch the one-shot compressor / limiter curve timers on.
    virtual void StartCompDisplay() = 0;
    virtual void StartLimitDisplay() = 0;
    // Draws the gate transfer curve from a threshold position and ratio row.
    virtual void DrawGateCurve(int thresholdPosition, int ratioIndex) = 0;
    // Writes the gate page's title label for the channel.
    virtual void SetGateTitle(int channel) = 0;
};

// The main window's members that hold the channel each dynamics page edits
// (and its level meters show) and the one its curve timer draws next.
struct DynamicsChannels {
    int& comp;       // 0..3
    int& gate;       // 0..3
    int& limit;      // 4..11
    int& compDisp;   // 0..3
    int& limitDisp;  // 4..11
};

// Their values at start, for owners and tests.
struct DynamicsChannelValues {
    int comp = 0;
    int gate = 0;
    int limit = 4;
    int compDisp = 0;
    int limitDisp = 4;
    DynamicsChannels Refs() { return {comp, gate, limit, compDisp, limitDisp}; }
};

class LDynamicsHandlers {
  public:
    LDynamicsHandlers(LUnitControl& model, LDynamicsPage& page, DynamicsChannels channels)
        : model(model), page(page), channels(channels) {}

    // Copies a position into the partner controls and value boxes of the
    // channel's link group, with the loading flag set so that their change
    // handlers return at once. Threshold, attack, release and the side-chain
    // fields go to every member, the edited channel included; ratio and knee
    // skip the edited channel (its up-down takes the value itself).
    void MirrorToLinked(DynProc proc, int channel, int kind, int value);

    // Change handlers; channel is the sender's Tag, the position its new
    // Position (an up-down's new value, before it takes it).
    void CompSliderChanged(int channel, int kind, int position);   // kinds 0, 1, 2, 5, 6
    void CompUpDownChanging(int channel, int kind, int value);     // kinds 3, 4
    void GateSliderChanged(int channel, int kind, int position);   // kinds 0..3
    void LimitSliderChanged(int channel, int kind, int position);  // kinds 0, 1, 2
    void LimitUpDownChanging(int channel, int kind, int value);    // kinds 3, 4

    // The owner of edits the handlers store through; none: the model's setters.
    settings::LSettingEditor* editor = nullptr;

  private:
    bool Loading() const;
    void SetField(DynProc proc, int channel, int kind, int value);

    LUnitControl& model;
    LDynamicsPage& page;
    DynamicsChannels channels;
};

}  // namespace ostrel
