/*
 * Channel-page edits that need more than one setter call: each reads the record the model holds,
 * changes the fields the control moves, writes it back through the model's setters and sends its
 * command through `model.main`. The model's image and the coefficient arrays and tap counts held
 * by `model.main` are the shared state every function here works on. Link groups are walked as bit
 * masks over one side's channels, the edited channel's own bit always added. Callers must leave
 * the tap budget to the caller of these functions, and the test tone edits store into the image
 * before sending because the packet reads its values back from the model.
 */
#include "LSettingEdits.h"

#include <algorithm>
#include <array>
#include <string>

#include "LCmd.h"
#include "LFirBudget.h"
#include "LFirPackets.h"
#include "LNameCodec.h"
#include "LPageItems.h"
#include "LPresetFile.h"

namespace ostrel {

// The group mask gets the clicked channel's own bit ORed in, so an unlinked channel still flips
// its bit: side bit 2 with a group mask of 0b0001 becomes 0b0101, and bits 0 and 2 are set or
// cleared together in the side's word before one packet goes for the clicked channel alone.
void SetEqBypass(LUnitControl& model, int channel, bool bypass) {
    if (!unit::IsChannel(channel)) return;
    const bool input = unit::IsInput(channel);
    const int i = unit::SideBit(channel), n = unit::SideCount(channel);
    std::uint16_t word = model.GetEqBypassMask(channel);
    const unsigned group = model.GetLinkGroupMask(channel) | (1u << i);
    for (int j = 0; j < n; ++j) {
        if (!((group >> j) & 1u)) continue;
        word = bypass ? std::uint16_t(word | (1u << j)) : std::uint16_t(word & ~(1u << j));
    }
    model.SetWord(input ? unit::kInputEqBypass : unit::kOutputEqBypass, word);
    model.main.SendCmd(CM_MCS_CMD(model.main.GetDeviceId(), mcs::EqBypass,
                                  static_cast<std::uint8_t>(channel), bypass ? 1 : 0),
                       false);
}

// Cases are tried in order, e.g. type 3 kept with qIndex 40 gives min(40, 35) = 35; type 3 entered
// from type 8 gives 10; type 8 entered from type 3 gives the band's default Q; type 8 kept returns
// qIndex as it stands.
int PeqQIndexAfterEdit(int channel, int band, int type, int storedType, int qIndex) {
    if (!PeqQGroupB(type) && type != storedType)
        return LUnitControl::GetDefaultPeqBand(channel, band).q;
    if (PeqQGroupB(type) && type == storedType) return std::min(qIndex, kPeqGroupBQIndex);
    if (PeqQGroupB(type)) return kPeqShelfQIndex;
    return qIndex;
}

// A channel outside the range or a band outside 0..BandCount-1 writes nothing; `storedType` is
// read before the field is written so a type change can be seen.
void EditPeqBand(LUnitControl& model, int channel, int band, PeqField field, int value) {
    if (!unit::IsChannel(channel) || band < 0 || band >= unit::BandCount(channel)) return;
    PEQ_PARAM peq = model.GetPeqBand(channel, band);
    bool bypass = model.GetPeqBandBypass(channel, band);
    const int storedType = peq.type;
    if (field == PeqField::freq || field == PeqField::gain)
        (field == PeqField::freq ? peq.freq : peq.gain) = static_cast<std::uint16_t>(value);
    else if (field == PeqField::q || field == PeqField::type)
        (field == PeqField::q ? peq.q : peq.type) = static_cast<std::uint8_t>(value);
    else
        bypass = value != 0;
    // The Q rule runs after every field, not only Q or type: a frequency edit on a shelf holding Q
    // index 40 also stores 35.
    peq.q =
        static_cast<std::uint8_t>(PeqQIndexAfterEdit(channel, band, peq.type, storedType, peq.q));
    model.SetPeqBand(channel, band, peq, bypass);
}

// Only the pair of the chosen filter changes; every other field of the record goes back as it was
// read.
void EditCut(LUnitControl& model, int output, bool highPass, int freqIndex, int slope) {
    if (!unit::IsOutput(output)) return;
    FIR_PARAM fir = model.GetFirParam(output);
    if (highPass) {
        fir.hpFreq = static_cast<std::uint16_t>(freqIndex);
        fir.hpSlope = static_cast<std::uint8_t>(slope);
        model.SetHighPass(output, fir);
    } else {
        fir.lpFreq = static_cast<std::uint16_t>(freqIndex);
        fir.lpSlope = static_cast<std::uint8_t>(slope);
        model.SetLowPass(output, fir);
    }
}

// An unchanged mode returns before any write or send, so picking the same item again sends
// nothing.
void EditFirMode(LUnitControl& model, int output, int mode) {
    if (!unit::IsOutput(output)) return;
    FIR_PARAM rec = model.GetFirParam(output);
    if (mode == rec.mode) return;
    rec.mode = static_cast<std::uint16_t>(mode);
    // Only designed types (low pass through band pass) are dropped; the impulse is written to the
    // array before SetFirParam so record and memory agree when the mode command goes out, urgent.
    if (mode == FIR_PARAM::kModeIirFir && rec.firType >= FIR_PARAM::kTypeLowPass &&
        rec.firType <= FIR_PARAM::kTypeBandPass) {
        rec.firType = FIR_PARAM::kTypeBypass;
        rec.taps = 512;
        model.main.OutputFirCoeffs()[std::size_t(output - unit::kInputs)] =
            UnitImpulse<kOutputFirMaxTaps>();
    }
    model.SetFirParam(output, rec);
    model.main.SendCmd(
        CM_MCS_CMD(model.main.GetDeviceId(), mcs::FilterMode, static_cast<std::uint8_t>(output),
                   static_cast<std::uint8_t>(mode)),
        true);
}

// Types above band pass show as BYPASS, yet the taps item is computed from the record's own type,
// so a file filter's count is converted as a file's.
FIR_PARAM FirDesignOf(const FIR_PARAM& record) {
    FIR_PARAM design = record;
    if (design.firType > FIR_PARAM::kTypeBandPass) design.firType = FIR_PARAM::kTypeBypass;
    design.lowCut =
        static_cast<std::uint16_t>(std::clamp<int>(record.lowCut, kFirLowCutMin, kFirLowCutMax));
    design.highCut =
        static_cast<std::uint16_t>(std::clamp<int>(record.highCut, kFirHighCutMin, kFirHighCutMax));
    design.taps = static_cast<std::uint16_t>(FirTapsItemOf(record.firType, record.taps));
    return design;
}

// Worked numbers for low 10, high 20: BAND PASS with the low cut moved to 25 stops at 19; HIGH
// PASS with the same move pushes high to 26; other types let the cuts cross.
void MoveFirCut(FIR_PARAM& design, bool lowCut, int index) {
    int low = design.lowCut, high = design.highCut;
    if (lowCut) {
        low = std::clamp(index, kFirLowCutMin, kFirLowCutMax);
        if (high <= low && design.firType == FIR_PARAM::kTypeHighPass) high = low + 1;
        if (high <= low && design.firType == FIR_PARAM::kTypeBandPass) low = high - 1;
    } else {
        high = std::clamp(index, kFirHighCutMin, kFirHighCutMax);
        if (low >= high && design.firType == FIR_PARAM::kTypeLowPass) low = high - 1;
        if (low >= high && design.firType == FIR_PARAM::kTypeBandPass) high = low + 1;
    }
    design.lowCut = static_cast<std::uint16_t>(low);
    design.highCut = static_cast<std::uint16_t>(high);
}

// `oldType` is taken before the record is overwritten, since the impulse below depends on leaving
// a non-BYPASS type.
void ApplyFirDesign(LUnitControl& model, int output, const FIR_PARAM& design,
                    std::optional<int> bypassCount) {
    if (!unit::IsOutput(output)) return;
    FIR_PARAM rec = model.GetFirParam(output);
    const int oldType = rec.firType;
    rec.firType = design.firType;
    rec.window = design.window;
    rec.lowCut = design.lowCut;
    rec.highCut = design.highCut;
    rec.taps = design.taps;
    if (design.firType >= FIR_PARAM::kTypeLowPass && design.firType <= FIR_PARAM::kTypeBandPass) {
        // N is one-based within the outputs: the first output (index kInputs) is named "Out1File".
        const std::string name = "Out" + std::to_string(output - unit::kInputs + 1) + "File";
        model.SetFirName(output, NameField(name));
    } else if (design.firType == FIR_PARAM::kTypeBypass) {
        // The model still holds the old record here, as only the local copy `rec` was changed.
        const FIR_PARAM old = model.GetFirParam(output);
        const bool count =
            old.firType == FIR_PARAM::kTypeBypass || old.firType == FIR_PARAM::kTypeFile;
        // An undo's count wins, clamped to 0..kOutputFirMaxTaps; otherwise a BYPASS or file record
        // already holds a count, while a designed record holds a list item that FirTapsOfItem
        // turns into one.
        rec.taps = static_cast<std::uint16_t>(
            bypassCount ? std::clamp(*bypassCount, 0, int(kOutputFirMaxTaps))
                        : (count ? old.taps : FirTapsOfItem(old.taps)));
    }
    // Only the move into BYPASS resets the memory; BYPASS to BYPASS keeps the coefficients already
    // there.
    if (oldType != FIR_PARAM::kTypeBypass && design.firType == FIR_PARAM::kTypeBypass)
        model.main.OutputFirCoeffs()[std::size_t(output - unit::kInputs)] =
            UnitImpulse<kOutputFirMaxTaps>();
    model.SetFirSettings(output, rec);
}

// Only the type byte changes; count, cuts and coefficients stay as they were.
void EditFirFileBypass(LUnitControl& model, int output, bool bypass) {
    if (!unit::IsOutput(output)) return;
    FIR_PARAM rec = model.GetFirParam(output);
    rec.firType = static_cast<std::uint8_t>(bypass ? FIR_PARAM::kTypeBypass : FIR_PARAM::kTypeFile);
    model.SetFirSettings(output, rec);
}

// The scan stops before the channel's own bit, so the lowest member of the group wins and a
// channel with no lower member is its own master: group bits 0b1010 for channel 3 of a side
// starting at 0 give master 1.
int LinkMasterOf(const LUnitControl& model, int channel) {
    const int first = unit::SideFirst(channel);
    const LinkMask group = model.GetLinkGroupMask(channel);
    for (int k = 0; first + k < channel; ++k)
        if ((group >> k) & 1u) return first + k;
    return channel;
}

bool EditLinkMaster(LUnitControl& model, int channel, int master) {
    const LinkPress press{channel, master};
    return EditLinkMasters(model, std::span<const LinkPress>(&press, 1));
}

// The grid starts from the masters the model shows now; presses then only rewrite rows, and the
// model is touched in the second pass.
bool EditLinkMasters(LUnitControl& model, std::span<const LinkPress> presses) {
    // The grid: the master each row shows, then the presses and their rule.
    std::array<int, unit::kChannels> row{};
    for (int c = 0; c < unit::kChannels; ++c) row[std::size_t(c)] = LinkMasterOf(model, c);
    bool pressed = false;
    for (const LinkPress& p : presses) {
        const int channel = p.channel, master = p.master;
        if (!unit::IsChannel(channel) || !unit::IsChannel(master)) continue;
        // A press across sides or naming a master above the channel is ignored; when every press
        // is ignored the function returns false with nothing written or sent.
        if (unit::IsInput(master) != unit::IsInput(channel) || master > channel) continue;
        pressed = true;
        row[std::size_t(channel)] = master;
        // As the grid keeps itself consistent: a channel that was the master
        // of others hands them back their own diagonal when it joins another.
        if (master != channel)
            for (int j = channel + 1; j <= unit::SideLast(channel); ++j)
                if (row[std::size_t(j)] == channel) row[std::size_t(j)] = j;
    }
    if (!pressed) return false;
    bool changed = false;
    // Masters go in ascending order; a row can only point to a master at or below it, so each mask
    // is built from rows m..last.
    for (int m = 0; m < unit::kChannels; ++m) {
        const int first = unit::SideFirst(m), last = unit::SideLast(m);
        const LinkMask old = model.GetLinkMask(m);
        LinkMask mask = 0;
        for (int j = m; j <= last; ++j) {
            if (row[std::size_t(j)] != m) continue;
            const auto bit = static_cast<LinkMask>(1u << (j - first));
            mask |= bit;
            // Members already in the old mask get no copy; a new bit marks a change, and a new
            // member other than the master itself takes the master's settings.
            if (old & bit) continue;
            changed = true;
            if (j == m) continue;
            // Online the processor copies; a program without a link copies
            // in its model, onto the new member alone.
            if (!model.main.Connected())
                model.CopyChannel(m, j);
            else
                model.main.SendCmd(
                    CM_MCS_CMD(model.main.GetDeviceId(), mcs::CopyChannel,
                               static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(j)),
                    true, kFrameFull);
        }
        // The mask is read again rather than compared with `old`, and stored only when it differs,
        // which also covers members that left.
        if (mask != model.GetLinkMask(m)) {
            model.SetLinkMask(m, mask);
            changed = true;
        }
    }
    return changed;
}

namespace {

// The packet carries the signal, sine index and level the model holds at send time, so each caller
// stores its value first.
void SendTestTone(LUnitControl& model, bool urgent) {
    model.main.SendCmd(CM_MCS_WORK_MODE(model.main.GetDeviceId(),
                                        static_cast<std::uint8_t>(model.GetTestSignalWord()),
                                        model.GetTestSineIndex(), model.GetTestLevel()),
                       urgent);
}

}  // namespace

void EditTestSignal(LUnitControl& model, int signal) {
    model.SetWord(unit::kTestSignalWord, static_cast<std::uint16_t>(signal));
    SendTestTone(model, true);
}

void EditTestSineIndex(LUnitControl& model, int sineIndex) {
    model.image[unit::kTestSineIndex] = static_cast<std::uint8_t>(sineIndex);
    // Picking a frequency while another signal runs sends twice: once for the signal change, then
    // once more with the new index.
    if (model.GetTestSignalWord() != kTestSignalSine) EditTestSignal(model, kTestSignalSine);
    SendTestTone(model, true);
}

void RestoreTestTone(LUnitControl& model, int signal, int sineIndex, int levelByte) {
    model.SetWord(unit::kTestSignalWord, static_cast<std::uint16_t>(signal));
    model.image[unit::kTestSineIndex] = static_cast<std::uint8_t>(sineIndex);
    model.image[unit::kTestLevel] = static_cast<std::uint8_t>(levelByte);
    SendTestTone(model, true);
}

void EditTestLevel(LUnitControl& model, int levelByte) {
    model.image[unit::kTestLevel] = static_cast<std::uint8_t>(levelByte);
    // Sent not urgent so that a newer level can replace one still queued.
    SendTestTone(model, false);
}

namespace {

// A loaded file's coefficients go to the edited channel's array; every member
// of its link group takes the same coefficients and tap count. Returns how
// many channels the group holds, the edited one among them.
template <class Arrays, class TapCounts>
int CopyFirToLinkGroup(const LUnitControl& model, int channel, std::span<const float> values,
                       Arrays& coeffs, TapCounts& taps) {
    const int count = static_cast<int>(values.size());
    const int self = unit::SideBit(channel);
    // Only the first `values.size()` entries are overwritten; entries beyond them keep what they
    // held.
    std::copy(values.begin(), values.end(), coeffs[std::size_t(self)].begin());
    // The edited channel's bit is ORed in so an unlinked channel still counts one member and gets
    // its tap count.
    const unsigned group = model.GetLinkGroupMask(channel) | (1u << self);
    int members = 0;
    for (int j = 0; j < unit::SideCount(channel); ++j) {
        if (!(group & (1u << j))) continue;
        ++members;
        taps[std::size_t(j)] = count;
        // Members copy from the edited channel's array just filled, not from `values`, so all take
        // the same count of entries.
        if (j != self)
            std::copy_n(coeffs[std::size_t(self)].begin(), count, coeffs[std::size_t(j)].begin());
    }
    return members;
}

}  // namespace

void LoadOutputFirFile(LUnitControl& model, int output, std::span<const float> values,
                       const unit::Name& name) {
    // Empty input or more values than the output memory holds returns with nothing written or
    // sent.
    if (!unit::IsOutput(output) || values.empty() || values.size() > kOutputFirMaxTaps) return;
    const int count = static_cast<int>(values.size());
    FIR_PARAM rec = model.GetFirParam(output);
    rec.firType = FIR_PARAM::kTypeFile;
    rec.taps = static_cast<std::uint16_t>(count);
    // The record becomes a file filter before the arrays are filled; its count equals
    // `values.size()`.
    model.SetFirParam(output, rec);
    const int members = CopyFirToLinkGroup(model, output, values, model.main.OutputFirCoeffs(),
                                           model.main.OutputFirTaps());
    // The edited output's name goes once for each member of its link group, as
    // the window has always sent it.
    for (int k = 0; k < members; ++k) model.SetFirName(output, name);
    SendFirCoefficients(model.main, output, count);
}

void LoadInputFirFile(LUnitControl& model, int input, std::span<const float> values,
                      const unit::Name& name) {
    if (!unit::IsInput(input) || values.empty() || values.size() > kInputFirMaxTaps) return;
    const int count = static_cast<int>(values.size());
    CopyFirToLinkGroup(model, input, values, model.main.InputFirCoeffs(),
                       model.main.InputFirTaps());
    // The input's tap count goes through SetInputFirTaps after the arrays are filled, and bypass
    // word 0 is set last, after the coefficients are sent.
    model.SetInputFirTaps(input, static_cast<std::uint16_t>(count));
    model.SetFirName(input, name);
    SendFirCoefficients(model.main, input, count);
    model.SetInputFirBypass(input, 0);
}

// For a designed output holding [0.5, 0.2, 0, 0, ...] the count is 2; a unit impulse counts 0.
int FirCoefficientCount(const LUnitControl& model, int channel) {
    if (unit::IsInput(channel)) return ClampFirTaps(channel, model.GetInputFirTaps(channel));
    if (!unit::IsOutput(channel)) return 0;
    const FIR_PARAM f = model.GetFirParam(channel);
    if (f.firType < FIR_PARAM::kTypeLowPass || f.firType > FIR_PARAM::kTypeBandPass)
        return ClampFirTaps(channel, f.taps);
    // A design keeps no count of the memory: what a read of it leaves (the
    // coefficients up to the last that is not 0), none when it is empty.
    const std::span<const float> coeffs = FirCoefficients(model, channel);
    if (IsUnitImpulse(coeffs)) return 0;
    auto last = coeffs.size();
    while (last > 0 && coeffs[last - 1] == 0.0f) --last;
    return static_cast<int>(last);
}

// Inputs index the input arrays by channel, outputs by channel minus kInputs; anything else gets
// an empty span.
std::span<float> FirCoefficients(const LUnitControl& model, int channel) {
    if (unit::IsInput(channel)) return model.main.InputFirCoeffs()[std::size_t(channel)];
    if (unit::IsOutput(channel))
        return model.main.OutputFirCoeffs()[std::size_t(channel - unit::kInputs)];
    return {};
}

// An empty span is not an impulse.
bool IsUnitImpulse(std::span<const float> values) {
    return !values.empty() && values[0] == 1.0f &&
           std::all_of(values.begin() + 1, values.end(), [](float v) { return v == 0.0f; });
}

// More values than the channel's capacity returns with nothing done; an empty span counts as
// identity.
void RestoreFirCoefficients(LUnitControl& model, int channel, std::span<const float> values) {
    if (!unit::IsChannel(channel) || values.size() > std::size_t(FirCapacity(channel))) return;
    const int count = static_cast<int>(values.size());
    const bool input = unit::IsInput(channel);
    const bool identity = values.empty() || IsUnitImpulse(values);
    const std::span<float> coeffs = FirCoefficients(model, channel);
    int& taps = input ? model.main.InputFirTaps()[std::size_t(channel)]
                      : model.main.OutputFirTaps()[std::size_t(channel - unit::kInputs)];
    // Values are written and sent unless they are an identity whose count the channel already has;
    // the remainder of the memory is zero-filled so no earlier coefficients linger.
    if (!values.empty() && (!identity || FirCoefficientCount(model, channel) != count)) {
        std::fill(std::copy(values.begin(), values.end(), coeffs.begin()), coeffs.end(), 0.0f);
        taps = count;
        const std::size_t r = unit::RecordOffset(channel);
        if (input) {
            model.SetWord(r + unit::kInFirTaps, static_cast<std::uint16_t>(count));
        } else {
            // An output's record is marked a file filter with the new count so its type matches
            // the coefficients just sent.
            model.image[r + unit::kOutFirParam + 8] = FIR_PARAM::kTypeFile;
            model.SetWord(r + unit::kOutFirParam + 14, static_cast<std::uint16_t>(count));
        }
        SendFirCoefficients(model.main, channel, count);
    }
    // After an identity the memory is reset to the impulse and each of the channel's blocks gets a
    // reset packet, after any coefficient packets; with no values the tap count is left as it was.
    if (!identity) return;
    std::fill(coeffs.begin(), coeffs.end(), 0.0f);
    coeffs[0] = 1.0f;
    if (count > 0) taps = count;
    for (int b = FirFirstBlock(channel); b < FirFirstBlock(channel) + FirBlockCount(channel); ++b)
        model.main.SendCmd(
            CM_MCS_CMD(model.main.GetDeviceId(), mcs::FirBlockReset,
                       static_cast<std::uint8_t>(b & 0xFF), static_cast<std::uint8_t>(b >> 8)),
            true);
}

}  // namespace ostrel
