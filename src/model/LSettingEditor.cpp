/*
 * Checks and applies edits to a processor's settings model and tells listeners what changed. Each
 * check copies the live model's image and FIR coefficients into a scratch model backed by
 * LQuietServices. It tries the edits there against the panel lock, the blocking rules and the FIR
 * tap budget, and only when all pass applies them to the live model. Every change to the live
 * model is bracketed by Take and Announce: Announce rebuilds the old state in the scratch model,
 * compares each setting's value before and after, and reports each difference with its source.
 * known_ holds the last announced state, so Settle can report changes made to the model by other
 * means.
 */
#include "LSettingEditor.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "LFirBudget.h"
#include "LLanguage.h"
#include "LLinkGroups.h"
#include "LQuietServices.h"

namespace ostrel::settings {

// A model that sends nothing, to try edits on and to read a snapshot from.
struct LSettingEditor::Scratch {
    // quiet is declared before model because model is built with a reference to it, and members
    // are constructed in declaration order.
    LQuietServices quiet;
    LUnitControl model{quiet};
};

// A snapshot holds the image and both coefficient arrays; the tap counts are not part of it.
Snapshot SnapshotOf(const LUnitControl& model) {
    return Snapshot{model.image, model.main.InputFirCoeffs(), model.main.OutputFirCoeffs()};
}

void PutSnapshot(const Snapshot& snapshot, LUnitControl& model) {
    model.image = snapshot.image;
    model.main.InputFirCoeffs() = snapshot.inputFir;
    model.main.OutputFirCoeffs() = snapshot.outputFir;
}

// known_ starts as the model's state at construction, so the first Settle reports only what
// changed after that.
LSettingEditor::LSettingEditor(LUnitControl& model)
    : model_(model), known_(SnapshotOf(model)), scratch_(std::make_unique<Scratch>()) {}
LSettingEditor::~LSettingEditor() = default;

// A listener that is already registered is not added again, so it hears each change once.
void LSettingEditor::AddListener(LSettingListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}
void LSettingEditor::RemoveListener(LSettingListener& listener) {
    std::erase(listeners_, &listener);
}

void LSettingEditor::SetPanelLock(bool inForce, std::span<const std::uint8_t, 3> flags) {
    panelLock_ = inForce;
    std::copy(flags.begin(), flags.end(), panelFlags_.begin());
}

// A setting shown on a masters page edits its page's master: the setting with the same key and
// index on the page channel. When the channel is its own page, or no such setting exists, the
// setting itself is edited.
const Setting& LSettingEditor::Edited(const Setting& setting, const LUnitControl& model) {
    if (!setting.row->onMastersPage) return setting;
    const int page = PageChannelOf(model, setting.target.channel);
    if (page == setting.target.channel) return setting;
    const Setting* master = Find(setting.row->key, Target{page, setting.target.index});
    return master ? *master : setting;
}

// Leaves the change applied on scratch, which Check relies on so that later assignments see
// earlier ones. The tests run in order: parse (when checkValue), panel lock, unchanged value,
// blocking, then the FIR budget as taps in use before and after the apply. An unchanged value
// passes at once, and lock, blocking and budget count only when live_.
Verdict LSettingEditor::Judge(Assignment& a, LUnitControl& scratch, bool checkValue) const {
    const Setting& named = *a.setting;
    const Row& row = *named.row;
    if (checkValue) {
        std::string reason;
        const auto value = row.parse(a.text, scratch, named.target, reason);
        if (!value) return {Refusal::Value, reason + "; it takes " + Takes(row)};
        a.value = *value;
    }
    if (live_ && panelLock_ && PanelLockHolds(named, panelFlags_))
        return {Refusal::Locked, "the processor's panel lock does not allow setting " + named.name};
    const Setting& s = Edited(named, scratch);
    if (row.current(scratch, s.target) == a.value) return {};
    if (live_) {
        if (const auto blocked = Blocked(s, scratch, a.value)) return {Refusal::Blocked, *blocked};
    }
    // The window asks the tap budget before a change of FIR cost, for the
    // whole link group; a set is judged whole before anything goes.
    const int before = CountFirTapsInUse(scratch);
    row.apply(scratch, s.target, a.value);
    if (live_ && FirBudgetRefuses(before, CountFirTapsInUse(scratch) - before))
        return {Refusal::OverBudget, EnglishText("SID_INFO_ERROR_FIR_TAPS")};
    return {};
}

// Gives one verdict per assignment, in order. Scratch starts from the live model, and a refused
// assignment is rolled back so the ones after it are judged as if it had never been given.
std::vector<Verdict> LSettingEditor::Check(std::vector<Assignment>& assignments) const {
    LUnitControl& scratch = scratch_->model;
    PutSnapshot(SnapshotOf(model_), scratch);
    std::vector<Verdict> verdicts;
    verdicts.reserve(assignments.size());
    for (std::size_t k = 0; k < assignments.size(); ++k) {
        Assignment& a = assignments[k];
        // If the same setting appears earlier in the set, accepted or not, this one is Twice; it
        // is neither parsed nor tried.
        const bool twice =
            std::any_of(assignments.begin(), assignments.begin() + long(k),
                        [&a](const Assignment& b) { return b.setting == a.setting; });
        if (twice) {
            verdicts.push_back({Refusal::Twice, "given twice in one set"});
            continue;
        }
        const Snapshot kept = SnapshotOf(scratch);
        verdicts.push_back(Judge(a, scratch, true));
        // A refused one leaves the settings as they were for those after it.
        if (!verdicts.back().Ok()) PutSnapshot(kept, scratch);
    }
    return verdicts;
}

// Works all or nothing: a single refusal in Check leaves the live model untouched. Otherwise each
// step gets its own Take and Announce, so listeners hear each assignment or block separately.
std::vector<Verdict> LSettingEditor::Apply(std::vector<Assignment>& assignments,
                                           std::string_view source) {
    std::vector<Verdict> verdicts = Check(assignments);
    if (!std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.Ok(); }))
        return verdicts;
    for (std::size_t k = 0; k < assignments.size();) {
        const Snapshot before = Take();
        const Block* block = assignments[k].setting->row->block;
        if (block && block->wholeUnit) {
            // Settings one control sets at once for the whole processor (the
            // link selection's grid, then Set): those given one after the
            // other go as that control sends them, once.
            std::vector<Part> parts;
            // Gathers consecutive assignments of one whole-unit block into a single restore. The
            // same block appearing again after another setting forms a second group.
            for (; k < assignments.size() && assignments[k].setting->row->block == block; ++k)
                parts.push_back({assignments[k].setting, assignments[k].value});
            block->restore(model_, Target{}, parts);
        } else {
            ApplyOne(*assignments[k].setting, assignments[k].value);
            ++k;
        }
        Announce(before, source);
    }
    return verdicts;
}

// Takes an already parsed value. It is judged without parsing on a fresh copy, then applied to the
// live model only when accepted.
Verdict LSettingEditor::Edit(const Setting& setting, const Value& value, std::string_view source) {
    LUnitControl& scratch = scratch_->model;
    PutSnapshot(SnapshotOf(model_), scratch);
    Assignment a{&setting, {}, value, {}};
    Verdict verdict = Judge(a, scratch, false);
    if (!verdict.Ok()) return verdict;
    const Snapshot before = Take();
    ApplyOne(setting, value);
    Announce(before, source);
    return verdict;
}

Verdict LSettingEditor::EditControl(const Setting& setting, const Value& value,
                                    std::string_view source) {
    const Setting& s = Edited(setting, model_);
    // A changed value goes through Edit. When the model already holds the value, the row's apply
    // still runs on the live model, unjudged and unannounced, and known_ moves to the result so
    // Settle does not report it later.
    if (s.row->current(model_, s.target) != value) return Edit(setting, value, source);
    s.row->apply(model_, s.target, value);
    known_ = SnapshotOf(model_);
    return {};
}

Verdict LSettingEditor::JudgeTogether(std::span<const Part> parts, LUnitControl& m,
                                      std::vector<Part>& edited) const {
    // Callers pass at least one part. Every part must share the first part's together group and
    // channel, and the first part that does not refuses the whole set. Each part is mapped through
    // Edited, and the mapped parts come back in edited for the caller to apply.
    const Setting& first = *parts.front().setting;
    const Together* together = first.row->together;
    // What the window's control edits: on a member's page, its master's.
    edited.clear();
    edited.reserve(parts.size());
    for (const Part& p : parts) {
        const Setting& s = *p.setting;
        if (!together || s.row->together != together || s.target.channel != first.target.channel)
            return {Refusal::Value, s.name + " is not sent in one frame with " + first.name};
        if (live_ && panelLock_ && PanelLockHolds(s, panelFlags_))
            return {Refusal::Locked, "the processor's panel lock does not allow setting " + s.name};
        edited.push_back({&Edited(s, m), p.value});
    }
    // The blocking test and the apply use the channel of the first mapped part, which may be a
    // master's channel rather than the one named.
    const int channel = edited.front().setting->target.channel;
    if (live_ && together->blocked)
        if (const auto why = together->blocked(m, channel)) return {Refusal::Blocked, *why};
    const int before = CountFirTapsInUse(m);
    together->apply(m, channel, edited);
    if (live_ && FirBudgetRefuses(before, CountFirTapsInUse(m) - before))
        return {Refusal::OverBudget, EnglishText("SID_INFO_ERROR_FIR_TAPS")};
    return {};
}

Verdict LSettingEditor::EditTogether(std::span<const Part> parts, std::string_view source) {
    if (parts.empty()) return {};
    LUnitControl& scratch = scratch_->model;
    PutSnapshot(SnapshotOf(model_), scratch);
    std::vector<Part> edited;
    // The parts are judged on the scratch copy; the mapped parts that come back are then applied
    // to the live model in a single call.
    if (Verdict verdict = JudgeTogether(parts, scratch, edited); !verdict.Ok()) return verdict;
    const Snapshot before = Take();
    edited.front().setting->row->together->apply(model_, edited.front().setting->target.channel,
                                                 edited);
    Announce(before, source);
    return {};
}

// Runs in two passes. The first runs every move on the scratch copy, checking the panel lock and
// FIR budget move by move, so a refusal anywhere leaves the live model untouched. The second pass
// repeats the moves on the live model. Each pass recomputes which parts still differ, since an
// earlier move may already have set them.
Verdict LSettingEditor::Restore(std::span<const Move> moves, std::string_view source,
                                const std::function<void(std::size_t)>& sent) {
    const auto pending = [](const Move& move, const LUnitControl& m) {
        std::vector<Part> parts;
        for (const Part& p : move.parts)
            if (p.setting->row->current(m, p.setting->target) != p.value) parts.push_back(p);
        return parts;
    };
    // A block move restores its parts in one call, with channel -1 for a whole-unit block and
    // index -1 unless the block is per index. Otherwise each part is applied alone and rechecked
    // first, since applying one part may already have set another.
    const auto restore = [](const Move& move, const std::vector<Part>& parts, LUnitControl& m) {
        if (move.block) {
            const Setting& first = *parts.front().setting;
            move.block->restore(m,
                                Target{move.block->wholeUnit ? -1 : first.target.channel,
                                       move.block->perIndex ? first.target.index : -1},
                                parts);
            return;
        }
        for (const Part& p : parts)
            if (p.setting->row->current(m, p.setting->target) != p.value)
                p.setting->row->apply(m, p.setting->target, p.value);
    };
    // The whole walk on a copy first.
    {
        LUnitControl& scratch = scratch_->model;
        PutSnapshot(SnapshotOf(model_), scratch);
        for (const Move& move : moves) {
            const std::vector<Part> parts = pending(move, scratch);
            if (parts.empty()) continue;
            for (const Part& p : parts)
                if (live_ && panelLock_ && PanelLockHolds(*p.setting, panelFlags_))
                    return {Refusal::Locked, p.setting->name + ": the panel lock holds it"};
            const int before = CountFirTapsInUse(scratch);
            restore(move, parts, scratch);
            if (live_ && FirBudgetRefuses(before, CountFirTapsInUse(scratch) - before))
                return {Refusal::OverBudget, parts.front().setting->name + ": " +
                                                 EnglishText("SID_INFO_ERROR_FIR_TAPS")};
        }
    }
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const std::vector<Part> parts = pending(moves[k], model_);
        if (parts.empty()) continue;
        // sent gets the move's index before the move is applied, and only for moves that still
        // change something.
        if (sent) sent(k);
        const Snapshot before = Take();
        restore(moves[k], parts, model_);
        Announce(before, source);
    }
    return {};
}

void LSettingEditor::ApplyOne(const Setting& setting, const Value& value) {
    // Maps to the master before comparing, so the no-change test reads the value that would
    // actually be written.
    const Setting& s = Edited(setting, model_);
    // An unchanged value sends nothing, as the window's boxes turn it away.
    if (s.row->current(model_, s.target) == value) return;
    s.row->apply(model_, s.target, value);
}

// Lets the caller change the live model directly; whatever differs afterwards is announced under
// source.
void LSettingEditor::Write(std::string_view source,
                           const std::function<void(LUnitControl&)>& write) {
    const Snapshot before = Take();
    write(model_);
    Announce(before, source);
}

Snapshot LSettingEditor::Take() const {
    return SnapshotOf(model_);
}

// Reports whatever differs from the state known_ last recorded, such as changes made to the model
// outside this editor.
void LSettingEditor::Settle(std::string_view source) {
    const Snapshot before = known_;
    Announce(before, source);
}

void LSettingEditor::Announce(const Snapshot& before, std::string_view source) {
    // known_ moves to the current state even when there are no listeners, so a later Settle does
    // not report the same change. This overwrites the scratch model with the old state, so no
    // trial may be in progress.
    known_ = SnapshotOf(model_);
    if (listeners_.empty() || before == known_) return;
    LUnitControl& old = scratch_->model;
    PutSnapshot(before, old);
    // Values compare as the model holds them, so that a delay shown in
    // another unit after a change of the delay unit is no change of its own.
    for (const Setting& s : All()) {
        Value was = s.row->current(old, s.target), now = s.row->current(model_, s.target);
        if (was == now) continue;
        const Change change{&s,     Brief(s, old),  Brief(s, model_),
                            source, std::move(was), std::move(now)};
        // Iterates over a copy, so a listener can add or remove listeners during the call without
        // disturbing this loop.
        for (LSettingListener* listener : std::vector<LSettingListener*>(listeners_))
            listener->OnSettingChanged(change);
    }
}

const Setting* Find(std::string_view key, Target target) {
    using Key = std::tuple<std::string_view, int, int>;
    // The index is built once, on the first call, from All(). When two settings share a key,
    // channel and index, the first in All() is kept; a missing key returns null.
    static const std::map<Key, const Setting*> byKey = [] {
        std::map<Key, const Setting*> keys;
        for (const Setting& s : All())
            keys.emplace(Key{s.row->key, s.target.channel, s.target.index}, &s);
        return keys;
    }();
    const auto it = byKey.find(Key{key, target.channel, target.index});
    return it == byKey.end() ? nullptr : it->second;
}

}  // namespace ostrel::settings
