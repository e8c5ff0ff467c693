#include "LEditHistory.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "LFirBudget.h"
#include "LQuietServices.h"
#include "LSettingEdits.h"

namespace ostrel::edits {

namespace {

using settings::Setting;

bool IsLink(const Setting& s) {
    return std::string_view(s.row->key) == "link";
}

// A copy of a model's settings to try changes on: it sends nothing.
struct Scratch {
    explicit Scratch(const LUnitControl& from) { model.image = from.image; }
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
        for (const Word& w : kWords)
            if (w.part == parts[k]) word = chinese ? w.chinese : w.english;
        const bool channel = k == 1 && (parts[0] == "in" || parts[0] == "out");
        if (!out.empty() && !(chinese && channel)) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

bool Tracked(const Setting& setting) {
    return !std::string_view(setting.row->key).starts_with("interface.");
}

Changes Differences(const LUnitControl& from, const LUnitControl& to) {
    Changes out;
    if (from.image == to.image) return out;
    for (const Setting& s : settings::All()) {
        if (!Tracked(s)) continue;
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
    Move pending{{}, move.together};
    for (const Change& c : move.changes)
        if (c.setting->row->current(m, c.setting->target) != ValueOf(c, side))
            pending.changes.push_back(c);
    return pending;
}

void ApplyMove(const Move& move, Side side, LUnitControl& m) {
    if (move.changes.empty()) return;
    if (move.together) {
        const Setting& first = *move.changes.front().setting;
        const std::vector<settings::Part> parts = PartsOf(move, side);
        first.row->together->apply(m, first.target.channel, parts);
        return;
    }
    for (const Change& c : move.changes)
        if (c.setting->row->current(m, c.setting->target) != ValueOf(c, side))
            c.setting->row->apply(m, c.setting->target, ValueOf(c, side));
}

// Applies in the order given on a copy of the model: whether every setting
// ends on its value.
bool EndsRight(const Moves& moves, Side side, const LUnitControl& model) {
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    for (const Move& move : moves) ApplyMove(Pending(move, side, m), side, m);
    return std::all_of(moves.begin(), moves.end(),
                       [&](const Move& move) { return Pending(move, side, m).changes.empty(); });
}

}  // namespace

std::vector<settings::Part> PartsOf(const Move& move, Side side) {
    std::vector<settings::Part> parts;
    for (const Change& c : move.changes) parts.push_back({c.setting, ValueOf(c, side)});
    return parts;
}

Moves Plan(const Changes& changes, Side side, const LUnitControl& model) {
    Moves moves;
    // Where each channel's together-edit gathers, at its first setting.
    std::vector<std::pair<std::pair<const settings::Together*, int>, std::size_t>> at;
    for (const Change& c : changes) {
        const settings::Together* together = c.setting->row->together;
        if (together) {
            const std::pair key{together, c.setting->target.channel};
            const auto it =
                std::find_if(at.begin(), at.end(), [&](const auto& a) { return a.first == key; });
            if (it != at.end()) {
                moves[it->second].changes.push_back(c);
                continue;
            }
            at.push_back({key, moves.size()});
        }
        moves.push_back({{c}, false});
    }
    // One move holds a together-edit's settings either way; it goes in one
    // frame when its control could have sent both sides' values, else
    // setting by setting (a file filter's type is the file column's).
    for (Move& move : moves) {
        const settings::Together* together = move.changes.front().setting->row->together;
        if (!together || move.changes.size() < 2) continue;
        const auto sends = [&](Side s) {
            return !together->sends || together->sends(PartsOf(move, s));
        };
        move.together = sends(Side::Before) && sends(Side::After);
    }
    if (EndsRight(moves, side, model)) return moves;
    Moves reversed(moves.rbegin(), moves.rend());
    if (EndsRight(reversed, side, model)) return reversed;
    return moves;
}

std::optional<std::string> Refusal(const Changes& changes, Side side, const LUnitControl& model,
                                   std::span<const std::uint8_t> panelLockFlags) {
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    const auto locked = [&](const Setting& s) {
        return panelLockFlags.size() == 3 && settings::PanelLockHolds(s, panelLockFlags.first<3>());
    };
    const auto overBudget = [&](const Setting& s, auto apply) -> std::optional<std::string> {
        const int before = CountFirTapsInUse(m);
        apply();
        if (FirBudgetRefuses(before, CountFirTapsInUse(m) - before))
            return s.name + ": the FIR taps in use would pass the processor's budget";
        return std::nullopt;
    };
    for (const Move& planned : Plan(changes, side, model)) {
        if (planned.together) {
            const Move move = Pending(planned, side, m);
            if (move.changes.empty()) continue;
            for (const Change& c : move.changes)
                if (locked(*c.setting)) return c.setting->name + ": the panel lock holds it";
            const Setting& first = *move.changes.front().setting;
            if (const auto blocked = first.row->together->blocked)
                if (auto why = blocked(m, first.target.channel)) return first.name + ": " + *why;
            if (auto why = overBudget(first, [&] { ApplyMove(move, side, m); })) return why;
            continue;
        }
        for (const Change& c : planned.changes) {
            const settings::Value& value = ValueOf(c, side);
            const Setting& s = *c.setting;
            if (s.row->current(m, s.target) == value) continue;
            if (locked(s)) return s.name + ": the panel lock holds it";
            if (auto blocked = settings::Blocked(s, m, value)) return s.name + ": " + *blocked;
            if (auto why = overBudget(s, [&] { s.row->apply(m, s.target, value); })) return why;
        }
    }
    return std::nullopt;
}

int Apply(const Changes& given, Side side, LUnitControl& model) {
    int applied = 0;
    for (const Move& planned : Plan(given, side, model)) {
        const Move move = Pending(planned, side, model);
        if (move.together) {
            ApplyMove(move, side, model);
            applied += int(move.changes.size());
            continue;
        }
        for (const Change& c : move.changes) {
            const settings::Value& value = ValueOf(c, side);
            const Setting& s = *c.setting;
            if (s.row->current(model, s.target) == value) continue;
            s.row->apply(model, s.target, value);
            ++applied;
        }
    }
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

void History::Push(Step step) {
    if (step.changes.empty()) return;
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    while (steps_.size() > capacity_) steps_.pop_front();
    done_ = steps_.size();
}

void History::Clear() {
    steps_.clear();
    done_ = 0;
}

void Comparison::Begin(const LUnitControl& model) {
    a_ = model.image;
    b_ = model.image;
    shown_ = Shown::B;
}

Changes Comparison::Toward(Shown to, const LUnitControl& model) const {
    if (!Active() || to == Shown::None) return {};
    Scratch target(model);
    target.model.image = to == Shown::A ? a_ : b_;
    return Differences(model, target.model);
}

void Comparison::Keep(const LUnitControl& model) {
    if (shown_ == Shown::A) a_ = model.image;
    if (shown_ == Shown::B) b_ = model.image;
}

}  // namespace ostrel::edits
