/*
 * Works out, orders and applies the setting changes behind undo, redo and the A/B comparison, and
 * names them for the menu. Differences compares two models setting by setting. Plan gathers the
 * changes of one block into a single move, sorts the moves by phase (links, quieter, values,
 * opens) with a stable sort, and checks on a scratch copy that the order ends on every value,
 * trying the reverse order if it does not. ApplyMove and Apply skip any setting the model already
 * holds, and Refusal replays the plan on a scratch copy. History keeps a capped deque of steps
 * with a cursor, and Comparison keeps two snapshots and reaches them through Differences.
 */
#include "LEditHistory.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "LFirBudget.h"
#include "LQuietServices.h"
#include "LSettingEdits.h"

namespace ostrel::edits {

namespace {

using settings::Setting;
using settings::SnapshotOf;

// A link setting is known by its row's key alone. Plan puts it in the first phase, and
// ChangesLinks and Caption look for it.
bool IsLink(const Setting& s) {
    return std::string_view(s.row->key) == "link";
}

// A copy of a model's settings to try changes on: it sends nothing.
struct Scratch {
    // Members are built in the order they are declared, so quiet exists before model binds to it;
    // only then does the body copy the snapshot of `from` into model.
    explicit Scratch(const LUnitControl& from) { settings::PutSnapshot(SnapshotOf(from), model); }
    LQuietServices quiet;
    LUnitControl model{quiet};
};

const settings::Value& ValueOf(const Change& c, Side side) {
    return side == Side::Before ? c.before : c.after;
}

// The words of a setting's name in the menu, English and Chinese.
struct Word {
    std::string_view part, english, chinese;
};
// Each dot-separated part of a setting name is looked up here. A part with no entry, such as a
// channel number or letter, is spoken as it stands.
constexpr Word kWords[] = {
    {"in", "In", "输入"},
    {"out", "Out", "输出"},
    {"gain", "gain", "增益"},
    {"polarity", "polarity", "相位"},
    {"mute", "mute", "静音"},
    {"delay", "delay", "延时"},
    {"unit", "unit", "单位"},
    {"eq", "EQ", "EQ"},
    {"peq", "PEQ", "PEQ"},
    {"type", "type", "类型"},
    {"freq", "frequency", "频率"},
    {"q", "Q", "Q"},
    {"bypass", "bypass", "旁通"},
    {"gate", "gate", "噪声门"},
    {"comp", "compressor", "压缩器"},
    {"limit", "limiter", "限幅器"},
    {"threshold", "threshold", "阈值"},
    {"attack", "attack", "启动时间"},
    {"release", "release", "释放时间"},
    {"ratio", "ratio", "比率"},
    {"knee", "knee", "拐点"},
    {"sc", "side chain", "侧链"},
    {"hp", "high-pass", "高通"},
    {"lp", "low-pass", "低通"},
    {"slope", "slope", "斜率"},
    {"mix", "mix", "混音"},
    {"fir", "FIR", "FIR"},
    {"mode", "mode", "模式"},
    {"window", "window", "窗函数"},
    {"lowcut", "low cut", "低切"},
    {"highcut", "high cut", "高切"},
    {"taps", "taps", "阶数"},
    {"name", "name", "名称"},
    {"source", "source", "信号源"},
    {"link", "link", "联动"},
};

// Every dot splits the name and empty parts are kept: "a." gives "a" and "", and an empty name
// gives one empty part.
std::vector<std::string_view> Parts(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0; at <= name.size();) {
        const std::size_t dot = std::min(name.find('.', at), name.size());
        parts.push_back(name.substr(at, dot - at));
        at = dot + 1;
    }
    return parts;
}

// "out.3.peq.2.freq" -> "Out 3 PEQ 2 frequency"; a channel's number or
// letter stays with its side ("输出3").
std::string Spoken(std::span<const std::string_view> parts, bool chinese) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        std::string_view word = parts[k];
        // If no entry matches, the part itself is used.
        for (const Word& w : kWords)
            if (w.part == parts[k]) word = chinese ? w.chinese : w.english;
        // Only the part right after "in" or "out" counts as the channel. In Chinese no blank goes
        // before it, so "out.3" becomes "输出3", while in English it becomes "Out 3".
        const bool channel = k == 1 && (parts[0] == "in" || parts[0] == "out");
        if (!out.empty() && !(chinese && channel)) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

// Any key under "interface." is left out of undo and A/B.
bool Tracked(const Setting& setting) {
    return !std::string_view(setting.row->key).starts_with("interface.");
}

Changes Differences(const LUnitControl& from, const LUnitControl& to) {
    Changes out;
    // Equal snapshots give no changes without reading each setting.
    if (SnapshotOf(from) == SnapshotOf(to)) return out;
    for (const Setting& s : settings::All()) {
        if (!Tracked(s)) continue;
        // Both values are read through the setting's row, and only the settings that differ are
        // listed, in settings::All() order.
        settings::Value before = s.row->current(from, s.target);
        settings::Value after = s.row->current(to, s.target);
        if (before == after) continue;
        out.push_back({&s, std::move(before), std::move(after)});
    }
    return out;
}

namespace {

// The settings of the move that do not hold the side's value yet.
Move Pending(const Move& move, Side side, const LUnitControl& m) {
    // The block is kept, so a block move stays a block move even when fewer of its changes are
    // pending.
    Move pending{{}, move.block};
    for (const Change& c : move.changes)
        if (c.setting->row->current(m, c.setting->target) != ValueOf(c, side))
            pending.changes.push_back(c);
    return pending;
}

// Applies in the order given on a copy of the model: whether every setting
// ends on its value.
bool EndsRight(const Moves& moves, Side side, const LUnitControl& model) {
    // All moves are applied first and checked afterwards, because a later move can drag along a
    // setting that an earlier move had already set.
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    for (const Move& move : moves) ApplyMove(move, side, m);
    return std::all_of(moves.begin(), moves.end(),
                       [&](const Move& move) { return Pending(move, side, m).changes.empty(); });
}

// Where a move goes in a walk: the link groups, then what makes quieter,
// the values, what opens.
enum Phase { kLinks, kQuieter, kValues, kOpens };

const Change* Find(const Move& move, std::string_view key) {
    for (const Change& c : move.changes)
        if (std::string_view(c.setting->row->key) == key) return &c;
    return nullptr;
}

// The phase is decided by the move's first change alone.
Phase PhaseOf(const Move& move, const Moves& moves, Side side, const LUnitControl& model) {
    const Setting& first = *move.changes.front().setting;
    const std::string_view key = first.row->key;
    const int channel = first.target.channel;
    if (key == "link") return kLinks;
    const int to = ValueOf(move.changes.front(), side).step;
    // Off and on: a mute, the EQ's or an input FIR's bypass.
    if (key == "mute" || key == "eq.bypass" || key == "fir.bypass") return to ? kQuieter : kOpens;
    if (key == "fir.mode") {
        // Going to IIR mode takes the FIR out of the path. Leaving IIR puts it back, so that
        // opens; a switch between other modes only changes values.
        if (to == FIR_PARAM::kModeIir) return kQuieter;
        return model.GetFirParam(channel).mode == FIR_PARAM::kModeIir ? kOpens : kValues;
    }
    if (first.row->block != nullptr && key.starts_with("fir.")) {
        // The FIR settings: BYPASS before the coefficients change under them,
        // unless coefficients that run come (the processor runs what it is
        // sent), a file filter once its coefficients are there.
        const Change* type = Find(move, "fir.type");
        // The end type comes from the move's own fir.type change if it has one, else from the
        // model.
        const int endType = type ? ValueOf(*type, side).step : model.GetFirParam(channel).firType;
        if (endType == FIR_PARAM::kTypeFile) return kOpens;
        if (endType != FIR_PARAM::kTypeBypass) return kValues;
        for (const Move& other : moves) {
            const Change* file = Find(other, "fir.file");
            if (file == nullptr || file->setting->target.channel != channel) continue;
            const settings::Value& v = ValueOf(*file, side);
            // The step counts floats, and the bytes are copied only when their length is exactly
            // step × 4. Step 3 with 12 bytes is copied; with 8 bytes the three floats stay zero. A
            // negative step gives an empty list.
            std::vector<float> values(std::size_t(std::max(v.step, 0)));
            if (v.bytes.size() == values.size() * sizeof(float))
                std::memcpy(values.data(), v.bytes.data(), v.bytes.size());
            // A bypassed FIR opens when this channel gets a file whose coefficients are not a unit
            // impulse; otherwise the move is quieter.
            if (!values.empty() && !IsUnitImpulse(values)) return kOpens;
        }
        return kQuieter;
    }
    return kValues;
}

}  // namespace

std::vector<settings::Part> PartsOf(const Move& move, Side side) {
    std::vector<settings::Part> parts;
    for (const Change& c : move.changes) parts.push_back({c.setting, ValueOf(c, side)});
    return parts;
}

int ApplyMove(const Move& given, Side side, LUnitControl& m) {
    // Filtering first means the count returned leaves out settings already at their value, and a
    // block with nothing pending sends nothing.
    const Move move = Pending(given, side, m);
    if (move.changes.empty()) return 0;
    if (move.block) {
        const Setting& first = *move.changes.front().setting;
        // The target is built the same way Plan keys a block: channel -1 for a whole-unit block,
        // and index -1 unless the block is per index.
        const settings::Target target{move.block->wholeUnit ? -1 : first.target.channel,
                                      move.block->perIndex ? first.target.index : -1};
        move.block->restore(m, target, PartsOf(move, side));
        return int(move.changes.size());
    }
    int applied = 0;
    for (const Change& c : move.changes) {
        const settings::Value& value = ValueOf(c, side);
        const Setting& s = *c.setting;
        // Each setting is checked again just before it is applied, because an earlier apply in
        // this loop may have moved it along, for example a link member.
        if (s.row->current(m, s.target) == value) continue;
        s.row->apply(m, s.target, value);
        ++applied;
    }
    return applied;
}

Moves Plan(const Changes& changes, Side side, const LUnitControl& model) {
    Moves moves;
    // Where each block gathers, at its first setting.
    struct Key {
        const settings::Block* block;
        int channel, index;
        bool operator==(const Key&) const = default;
    };
    // Maps each block key to the index of its move in `moves`.
    std::vector<std::pair<Key, std::size_t>> at;
    for (const Change& c : changes) {
        const settings::Block* block = c.setting->row->block;
        if (block) {
            // Changes of one block on the same channel and index join one move. The same
            // per-channel block on two channels makes two moves.
            const Key key{block, block->wholeUnit ? -1 : c.setting->target.channel,
                          block->perIndex ? c.setting->target.index : -1};
            const auto it =
                std::find_if(at.begin(), at.end(), [&](const auto& a) { return a.first == key; });
            if (it != at.end()) {
                moves[it->second].changes.push_back(c);
                continue;
            }
            at.push_back({key, moves.size()});
        }
        moves.push_back({{c}, block});
    }
    std::vector<std::pair<Phase, Move>> phased;
    // PhaseOf is given the unsorted list so it can find a fir.file change in any move.
    for (Move& move : moves) phased.push_back({PhaseOf(move, moves, side, model), std::move(move)});
    // The stable sort keeps the table's order within each phase.
    std::stable_sort(phased.begin(), phased.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    moves.clear();
    for (auto& [phase, move] : phased) moves.push_back(std::move(move));
    if (EndsRight(moves, side, model)) return moves;
    Moves reversed(moves.rbegin(), moves.rend());
    if (EndsRight(reversed, side, model)) return reversed;
    // If neither order ends right, the sorted order is still returned.
    return moves;
}

std::optional<std::string> Refusal(const Changes& changes, Side side, const LUnitControl& model,
                                   std::span<const std::uint8_t> panelLockFlags) {
    // Moves are applied on the scratch copy in turn, so each check sees the effect of the moves
    // before it.
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    for (const Move& planned : Plan(changes, side, model)) {
        const Move move = Pending(planned, side, m);
        if (move.changes.empty()) continue;
        for (const Change& c : move.changes)
            if (panelLockFlags.size() == 3 &&
                settings::PanelLockHolds(*c.setting, panelLockFlags.first<3>()))
                return c.setting->name + ": the panel lock holds it";
        // The FIR budget is judged on the taps this move adds to the count before it. The first
        // move refused names the message after its first setting.
        const int before = CountFirTapsInUse(m);
        ApplyMove(move, side, m);
        if (FirBudgetRefuses(before, CountFirTapsInUse(m) - before))
            return move.changes.front().setting->name +
                   ": the FIR taps in use would pass the processor's budget";
    }
    return std::nullopt;
}

int Apply(const Changes& given, Side side, LUnitControl& model) {
    int applied = 0;
    // Plan is made against the real model, and ApplyMove checks the model again as each move
    // lands.
    for (const Move& planned : Plan(given, side, model)) applied += ApplyMove(planned, side, model);
    return applied;
}

bool ChangesLinks(const Changes& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const Change& c) { return IsLink(*c.setting); });
}

std::string Caption(const Changes& changes, const LUnitControl& model, bool chinese,
                    const std::string& fallback) {
    // A member's setting that moved with its master's names nothing new.
    std::vector<const Setting*> lead;
    // A channel setting other than the link is dropped when the same row and index changed on the
    // channel's link master in the same list.
    for (const Change& c : changes) {
        const Setting& s = *c.setting;
        const int channel = s.target.channel;
        bool follows = false;
        if (unit::IsChannel(channel) && !IsLink(s)) {
            const int master = LinkMasterOf(model, channel);
            for (const Change& o : changes)
                follows |= master != channel && o.setting->row == s.row &&
                           o.setting->target.channel == master &&
                           o.setting->target.index == s.target.index;
        }
        if (!follows) lead.push_back(&s);
    }
    if (lead.empty()) return fallback;
    // The words shared at the start of every lead name. "out.3.peq.2.freq" and "out.3.peq.2.q"
    // share "out.3.peq.2"; a single lead keeps its whole name.
    std::vector<std::string_view> common = Parts(lead.front()->name);
    for (const Setting* s : lead) {
        const std::vector<std::string_view> parts = Parts(s->name);
        std::size_t n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
        common.resize(n);
    }
    // A lone "out" or "in" names no channel: the command says more.
    if (common.size() < 2 && (lead.size() > 1 || common.empty())) return fallback;
    return Spoken(common, chinese);
}

// An empty step is ignored. Undone steps past the cursor are dropped, the oldest are trimmed down
// to the capacity, and the cursor moves to the end. With done 1 of 3 steps, the new step becomes
// the second.
void History::Push(Step step) {
    if (step.changes.empty()) return;
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    while (steps_.size() > capacity_) steps_.pop_front();
    done_ = steps_.size();
}

// Both the steps and the cursor are reset.
void History::Clear() {
    steps_.clear();
    done_ = 0;
}

// A and B both start as the current settings, and B is shown, so editing goes on in B.
void Comparison::Begin(const LUnitControl& model) {
    a_ = SnapshotOf(model);
    b_ = a_;
    shown_ = Shown::B;
}

// The chosen snapshot is put into a scratch copy and compared with the model. An inactive
// comparison, or None, gives no changes.
Changes Comparison::Toward(Shown to, const LUnitControl& model) const {
    if (!Active() || to == Shown::None) return {};
    Scratch target(model);
    settings::PutSnapshot(to == Shown::A ? a_ : b_, target.model);
    return Differences(model, target.model);
}

// When nothing is shown, neither side is updated.
void Comparison::Keep(const LUnitControl& model) {
    if (shown_ == Shown::A) a_ = SnapshotOf(model);
    if (shown_ == Shown::B) b_ = SnapshotOf(model);
}

}  // namespace ostrel::edits
