/*
 * Formats and stores the fields of the compressor, gate and limiter, and runs their page's change
 * handlers. The text functions turn a slider or up-down value into box text. The Apply*Field
 * functions write one field into a parameter record. The Set*Field functions read a channel's
 * record from LUnitControl, apply the field and write the record back unless the model is loading.
 * Each LDynamicsHandlers handler checks the channel side and the field kind, then updates the box
 * text and the display channel. It stores the value through SetField, using the setting editor
 * when one is attached and the model otherwise. MirrorToLinked then copies the value to the
 * channel's link group.
 */
#include "LDynamics.h"

#include <cstdio>

#include "LConvert.h"
#include "LDynamicsEntry.h"
#include "LSettingEditor.h"
#include "LUnitControl.h"

namespace ostrel {

namespace {

// Passes a single int to FormatC with the given format.
std::string FormatInt(const char* format, int value) {
    return FormatC(format, value);
}

// The limiter belongs to the outputs; the compressor and gate belong to the inputs.
bool InRange(DynProc proc, int channel) {
    return proc == DynProc::limit ? unit::IsOutput(channel) : unit::IsInput(channel);
}

// A kind is valid only below the processor's field count from DynFieldCount.
bool KindOf(DynProc proc, int kind) {
    return kind >= 0 && kind < DynFieldCount(proc);
}

}  // namespace

std::string ThresholdText(int position) {
    // Each position is half a dB, always signed: -24 gives "-12.0dB" and 0 gives "+0.0dB".
    return FormatC("%+1.1fdB", position * 0.5);
}

std::string TimeText(int position, bool padded) {
    // Positions count from 0 and times from 1, so position 0 shows "1ms", or "  1ms" when padded
    // to width 3.
    return FormatInt(padded ? "%3dms" : "%dms", position + 1);
}

std::string RatioText(int index, DynProc proc) {
    // The limit index names no ratio: the gate shows "Max", the others show "Limit".
    if (index == kRatioLimitIndex) return proc == DynProc::gate ? "Max" : "Limit";
    return std::string("1:") + RatioNameAt(index);
}

std::string KneeText(int knee) {
    return FormatInt("%ddB", knee);
}

std::string ScFreqText(int index) {
    const double f = IndexToFreq(index);
    // Below 1 kHz the text gets a leading space and one decimal in Hz; from 1 kHz on, two decimals
    // in KHz.
    return f < 1000.0 ? FormatC(" %4.1fHz", f) : FormatC("%4.2fKHz", f * 0.001);
}

std::string ScTypeText(int type) {
    return CompEqTypeNameAt(type);
}

std::string DynFieldText(DynProc proc, int kind, int value) {
    switch (kind) {
        case dynThreshold:
            return ThresholdText(value);
        case dynAttack:
        case dynRelease:
            // Gate times are unpadded; compressor and limiter times are padded to width 3.
            return TimeText(value, proc != DynProc::gate);
        case dynRatio:
            return RatioText(value, proc);
        case dynKnee:
            return KneeText(value);
        case dynScFreq:
            return ScFreqText(value);
        case dynScType:
            return ScTypeText(value);
        // Any other kind gives an empty text.
        default:
            return {};
    }
}

// ---- Field setters ----

bool ApplyCompField(COMP_PARAM& comp, int kind, int value) {
    // The value is narrowed to 16 bits first. The stored threshold still equals value +
    // kThresholdOffset modulo 65536, so a negative threshold position lands where adding before
    // narrowing would put it.
    const auto v = static_cast<std::uint16_t>(value);
    switch (kind) {
        case dynThreshold:
            comp.threshold = static_cast<std::uint16_t>(v + kThresholdOffset);
            return true;
        case dynAttack:
            comp.attack = v;
            return true;
        case dynRelease:
            comp.release = v;
            return true;
        case dynRatio:
            comp.ratio = v;
            return true;
        case dynKnee:
            comp.knee = v;
            return true;
        case dynScFreq:
            comp.scFreq = v;
            return true;
        case dynScType:
            // scType is 8 bits wide, so only the low byte of the value is kept.
            comp.scType = static_cast<std::uint8_t>(v & 0xFF);
            return true;
        // An unknown kind leaves the record untouched and returns false, so the setter writes
        // nothing.
        default:
            return false;
    }
}

bool ApplyGateField(GATE_PARAM& gate, int kind, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    switch (kind) {
        case dynThreshold:
            gate.threshold = static_cast<std::uint16_t>(v + kThresholdOffset);
            return true;
        case dynAttack:
            gate.attack = v;
            return true;
        case dynRelease:
            gate.release = v;
            return true;
        case dynRatio:
            gate.ratio = v;
            return true;
        // The gate record takes no knee or side-chain kinds; those return false.
        default:
            return false;
    }
}

bool ApplyLimitField(LIMIT_PARAM& limit, int kind, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    switch (kind) {
        case dynThreshold:
            limit.threshold = static_cast<std::uint16_t>(v + kThresholdOffset);
            return true;
        case dynAttack:
            limit.attack = v;
            return true;
        case dynRelease:
            limit.release = v;
            return true;
        case dynRatio:
            limit.ratio = v;
            return true;
        case dynKnee:
            limit.knee = v;
            return true;
        // The limiter takes a knee but no side-chain kinds.
        default:
            return false;
    }
}

void SetCompField(LUnitControl& model, int channel, int kind, int value) {
    if (!unit::IsInput(channel)) return;
    COMP_PARAM comp = model.GetCompParam(channel);
    // While the model loads, the edited copy is dropped, so a load is never written back through
    // these setters.
    if (!ApplyCompField(comp, kind, value) || model.main.IsLoading()) return;
    model.SetCompParam(channel, comp);
}

void SetGateField(LUnitControl& model, int channel, int kind, int value) {
    if (!unit::IsInput(channel)) return;
    GATE_PARAM gate = model.GetGateParam(channel);
    if (!ApplyGateField(gate, kind, value) || model.main.IsLoading()) return;
    model.SetGateParam(channel, gate);
}

void SetLimitField(LUnitControl& model, int channel, int kind, int value) {
    if (!unit::IsOutput(channel)) return;
    LIMIT_PARAM limit = model.GetLimitParam(channel);
    if (!ApplyLimitField(limit, kind, value) || model.main.IsLoading()) return;
    model.SetLimitParam(channel, limit);
}

char DynChannelChar(int channel) {
    if (unit::IsInput(channel)) return static_cast<char>('A' + channel);
    // Outputs 4..11 become '1'..'8', since 4 + 45 is the character code of '1'.
    if (unit::IsOutput(channel)) return static_cast<char>(channel + 45);
    // Any other channel gives 0; ControlName checks InRange before calling this.
    return 0;
}

namespace {
const DynEntryRow* RowOf(DynProc proc, int kind) {
    // Searches DynEntryRows in order for the row of this processor and field, and returns nullptr
    // when there is none.
    for (const DynEntryRow& row : DynEntryRows)
        if (row.proc == proc && row.field == kind) return &row;
    return nullptr;
}
std::string ControlName(DynProc proc, int kind, int channel, bool box) {
    const DynEntryRow* row = RowOf(proc, kind);
    if (row == nullptr || !InRange(proc, channel)) return {};
    // The name is the row's box or partner prefix followed by the channel's character, for example
    // the prefix plus 'A' for input 0.
    return std::string(box ? row->boxPrefix : row->partnerPrefix) + DynChannelChar(channel);
}
}  // namespace

std::string DynBoxName(DynProc proc, int kind, int channel) {
    return ControlName(proc, kind, channel, true);
}

std::string DynPartnerName(DynProc proc, int kind, int channel) {
    return ControlName(proc, kind, channel, false);
}

bool DynPartnerIsUpDown(DynProc proc, int kind) {
    const DynEntryRow* row = RowOf(proc, kind);
    // A kind without a row counts as not an up-down.
    return row != nullptr && row->upDown;
}

// ---- Handlers ----

bool LDynamicsHandlers::Loading() const {
    return model.main.IsLoading();
}

namespace {

// The settings of the fields: "comp.threshold" .. "comp.sc.type".
std::string DynSettingKey(DynProc proc, int kind) {
    // Indexed by kind; a kind outside 0..6 gives an empty key.
    static const char* const kFields[] = {"threshold", "attack",  "release", "ratio",
                                          "knee",      "sc.freq", "sc.type"};
    // A processor that is neither comp nor gate takes the "limit." prefix.
    const char* name = proc == DynProc::comp ? "comp." : proc == DynProc::gate ? "gate." : "limit.";
    return kind >= 0 && kind < 7 ? std::string(name) + kFields[kind] : std::string();
}

}  // namespace

void LDynamicsHandlers::SetField(DynProc proc, int channel, int kind, int value) {
    if (editor != nullptr) {
        // With an editor attached, the value goes through the setting named by processor and field
        // for this channel, with source "window", and not to the model. A key that settings::Find
        // does not know changes nothing.
        if (const auto* s = settings::Find(DynSettingKey(proc, kind), {channel, -1}))
            editor->EditControl(*s, {value, {}}, "window");
        return;
    }
    switch (proc) {
        case DynProc::comp:
            SetCompField(model, channel, kind, value);
            break;
        case DynProc::gate:
            SetGateField(model, channel, kind, value);
            break;
        case DynProc::limit:
            SetLimitField(model, channel, kind, value);
            break;
    }
}

void LDynamicsHandlers::MirrorToLinked(DynProc proc, int channel, int kind, int value) {
    if (!InRange(proc, channel) || !KindOf(proc, kind)) return;
    // Link-group bits count from the processor's first channel: bit k is input k, or output
    // kInputs + k for the limiter.
    const int first = proc == DynProc::limit ? unit::kInputs : 0;
    const int count = proc == DynProc::limit ? unit::kOutputs : unit::kInputs;
    const unsigned group = model.GetLinkGroupMask(channel);
    // Ratio and knee skip the changed channel, whose box the up-down handler has already set;
    // other kinds rewrite it along with the rest.
    const bool skipSelf = kind == dynRatio || kind == dynKnee;
    const std::string text = DynFieldText(proc, kind, value);
    // Every linked partner and box is set between SetLoading(true) and SetLoading(false), so the
    // page holds loading mode for the whole loop.
    page.SetLoading(true);
    for (int k = 0; k < count; ++k) {
        const int c = first + k;
        if (!((group >> k) & 1) || (skipSelf && c == channel)) continue;
        page.SetPartnerPosition(proc, kind, c, value);
        page.SetValueText(proc, kind, c, text);
    }
    page.SetLoading(false);
}

void LDynamicsHandlers::CompSliderChanged(int channel, int kind, int position) {
    if (Loading() || !unit::IsInput(channel)) return;
    // Ratio and knee come through CompUpDownChanging, so slider changes for them are ignored here.
    if (kind == dynRatio || kind == dynKnee || !KindOf(DynProc::comp, kind)) return;
    page.StartCompDisplay();
    // Both the display channel and the edited channel follow the moved slider.
    channels.compDisp = channels.comp = channel;
    SetField(DynProc::comp, channels.comp, kind, position);
    MirrorToLinked(DynProc::comp, channels.comp, kind, position);
}

void LDynamicsHandlers::CompUpDownChanging(int channel, int kind, int value) {
    if (Loading() || !unit::IsInput(channel)) return;
    if (kind != dynRatio && kind != dynKnee) return;
    const DynRange range = DynFieldRange(DynProc::comp, kind);
    // A value outside the field's range is dropped before anything changes.
    if (value < range.min || value > range.max) return;
    // Without a value box for this channel, nothing is shown, stored or mirrored.
    if (!page.HasValueBox(DynProc::comp, kind, channel)) return;
    page.SetValueText(DynProc::comp, kind, channel, DynFieldText(DynProc::comp, kind, value));
    page.StartCompDisplay();
    channels.compDisp = channels.comp = channel;
    SetField(DynProc::comp, channels.comp, kind, value);
    MirrorToLinked(DynProc::comp, channels.comp, kind, value);
}

void LDynamicsHandlers::GateSliderChanged(int channel, int kind, int position) {
    if (Loading() || !unit::IsInput(channel) || !KindOf(DynProc::gate, kind)) return;
    channels.gate = channel;
    const bool timeField = kind == dynAttack || kind == dynRelease;
    // A time field sets the title before the checks below, so the title changes even when the
    // curve cannot be drawn; other fields set it only after drawing.
    if (timeField) page.SetGateTitle(channel);
    // The curve needs both the threshold and the ratio of the channel.
    const auto threshold = page.PartnerPosition(DynProc::gate, dynThreshold, channel);
    const auto ratio = page.PartnerPosition(DynProc::gate, dynRatio, channel);
    // A missing threshold or ratio partner, or a missing value box, stops here before any text,
    // curve or store.
    if (!page.HasValueBox(DynProc::gate, kind, channel) || !threshold || !ratio) return;
    page.SetValueText(DynProc::gate, kind, channel, DynFieldText(DynProc::gate, kind, position));
    page.DrawGateCurve(*threshold, *ratio);
    if (!timeField) page.SetGateTitle(channel);
    SetField(DynProc::gate, channels.gate, kind, position);
    MirrorToLinked(DynProc::gate, channels.gate, kind, position);
}

void LDynamicsHandlers::LimitSliderChanged(int channel, int kind, int position) {
    if (Loading() || !unit::IsOutput(channel)) return;
    // A threshold moves the display at once. Attack and release first need a value box and show
    // padded time text. Any other kind returns without storing.
    if (kind == dynThreshold) {
        page.StartLimitDisplay();
        channels.limitDisp = channels.limit = channel;
    } else if (kind == dynAttack || kind == dynRelease) {
        // channels.limit is recorded even when the box check below returns.
        channels.limit = channel;
        if (!page.HasValueBox(DynProc::limit, kind, channel)) return;
        page.SetValueText(DynProc::limit, kind, channel, TimeText(position, true));
        page.StartLimitDisplay();
        channels.limitDisp = channel;
    } else {
        return;
    }
    SetField(DynProc::limit, channels.limit, kind, position);
    MirrorToLinked(DynProc::limit, channels.limit, kind, position);
}

void LDynamicsHandlers::LimitUpDownChanging(int channel, int kind, int value) {
    if (Loading() || !unit::IsOutput(channel)) return;
    if (kind != dynRatio && kind != dynKnee) return;
    const DynRange range = DynFieldRange(DynProc::limit, kind);
    if (value < range.min || value > range.max) return;
    // For the knee, the edited channel is recorded before the box check; for the ratio, only after
    // it.
    if (kind == dynKnee) channels.limit = channel;
    if (!page.HasValueBox(DynProc::limit, kind, channel)) return;
    page.SetValueText(DynProc::limit, kind, channel, DynFieldText(DynProc::limit, kind, value));
    page.StartLimitDisplay();
    channels.limitDisp = channels.limit = channel;
    SetField(DynProc::limit, channels.limit, kind, value);
    MirrorToLinked(DynProc::limit, channels.limit, kind, value);
}

}  // namespace ostrel
