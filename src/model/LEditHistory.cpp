#include "LEditHistory.h"

#include <algorithm>
#include <string_view>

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

std::optional<std::string> Refusal(const Changes& changes, Side side, const LUnitControl& model,
                                   std::span<const std::uint8_t> panelLockFlags) {
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    for (const Change& c : changes) {
        const settings::Value& value = ValueOf(c, side);
        const Setting& s = *c.setting;
        if (s.row->current(m, s.target) == value) continue;
        if (panelLockFlags.size() == 3 && settings::PanelLockHolds(s, panelLockFlags.first<3>()))
            return s.name + ": the panel lock holds it";
        if (auto blocked = settings::Blocked(s, m, value)) return s.name + ": " + *blocked;
        const int before = CountFirTapsInUse(m);
        s.row->apply(m, s.target, value);
        if (FirBudgetRefuses(before, CountFirTapsInUse(m) - before))
            return s.name + ": the FIR taps in use would pass the processor's budget";
    }
    return std::nullopt;
}

namespace {

// Applies in the order given on a copy of the model: whether every setting
// ends on its value.
bool EndsRight(const Changes& changes, Side side, const LUnitControl& model) {
    Scratch scratch(model);
    LUnitControl& m = scratch.model;
    for (const Change& c : changes) {
        const Setting& s = *c.setting;
        if (s.row->current(m, s.target) != ValueOf(c, side))
            s.row->apply(m, s.target, ValueOf(c, side));
    }
    return std::all_of(changes.begin(), changes.end(), [&](const Change& c) {
        return c.setting->row->current(m, c.setting->target) == ValueOf(c, side);
    });
}

}  // namespace

Changes Ordered(const Changes& changes, Side side, const LUnitControl& model) {
    if (EndsRight(changes, side, model)) return changes;
    Changes reversed(changes.rbegin(), changes.rend());
    if (EndsRight(reversed, side, model)) return reversed;
    return changes;
}

int Apply(const Changes& given, Side side, LUnitControl& model) {
    const Changes changes = Ordered(given, side, model);
    int applied = 0;
    for (const Change& c : changes) {
        const settings::Value& value = ValueOf(c, side);
        const Setting& s = *c.setting;
        if (s.row->current(model, s.target) == value) continue;
        s.row->apply(model, s.target, value);
        ++applied;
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
