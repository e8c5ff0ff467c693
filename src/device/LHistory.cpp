#include "LHistory.h"

#include <utility>

#include "LQuietServices.h"

namespace ostrel::device {

namespace {

// A step of settings on several channels is called so in the menu.
constexpr const char* kManySettings = "Edit";

// A setting's value as `ostrel get` prints it, were the model to hold it.
std::string ShownValue(const settings::Setting& s, const settings::Value& value,
                       const LUnitControl& model) {
    LQuietServices quiet;
    LUnitControl scratch(quiet);
    scratch.image = model.image;
    s.row->apply(scratch, s.target, value);
    return s.row->show(scratch, s.target);
}

}  // namespace

LHistory::LHistory(LConnection& connection) : c_(connection) {
    c_.AddListener(*this);
}

LHistory::~LHistory() {
    c_.RemoveListener(*this);
}

void LHistory::OnSettingChanged(const settings::Change& c) {
    if (c.source == "device") {
        processorMoved_ = true;
        return;
    }
    if (walking_ || !edits::Tracked(*c.setting)) return;
    pending_.push_back({c.setting, c.beforeValue, c.afterValue});
}

void LHistory::OnChangesEnd() {
    edits::Changes changes = std::move(pending_);
    pending_.clear();
    if (std::exchange(processorMoved_, false)) {
        // The processor holds another state than the steps were made on.
        history_.Clear();
        return;
    }
    if (!changes.empty()) history_.Push({std::move(changes), kManySettings});
}

std::vector<LHistory::Shown> LHistory::Steps() const {
    const LUnitControl& model = c_.Model();
    std::vector<Shown> out;
    // Oldest first: every step undone on a copy, then walked forward.
    edits::History walk = history_;
    while (walk.CanUndo()) walk.Undone();
    for (const edits::Step* step = walk.NextRedo(); step != nullptr; step = walk.NextRedo()) {
        Shown shown;
        shown.caption = edits::Caption(step->changes, model, false, step->fallback);
        for (const edits::Change& change : step->changes)
            shown.settings.push_back({change.setting->name,
                                      ShownValue(*change.setting, change.before, model),
                                      ShownValue(*change.setting, change.after, model)});
        out.push_back(std::move(shown));
        walk.Redone();
    }
    return out;
}

bool LHistory::Undo(bool& nothing) {
    return Walk(edits::Side::Before, nothing);
}

bool LHistory::Redo(bool& nothing) {
    return Walk(edits::Side::After, nothing);
}

bool LHistory::Walk(edits::Side side, bool& nothing) {
    const edits::Step* step =
        side == edits::Side::Before ? history_.NextUndo() : history_.NextRedo();
    nothing = step == nullptr;
    if (nothing) return false;
    const edits::Changes changes = step->changes;
    // Through the one owner of edits, the exact steps the model held, judged
    // whole before anything is sent.
    std::vector<settings::LSettingEditor::Move> moves;
    for (const edits::Move& move : edits::Plan(changes, side, c_.Model()))
        moves.push_back({edits::PartsOf(move, side), move.block});
    walking_ = true;
    const bool done = c_.Restore(moves, "undo", edits::ChangesLinks(changes));
    walking_ = false;
    if (!done) {
        if (c_.failed == FailureKind::Refused && c_.Online()) TakeBack(changes, side);
        return false;
    }
    if (side == edits::Side::Before)
        history_.Undone();
    else
        history_.Redone();
    return true;
}

void LHistory::TakeBack(const edits::Changes& changes, edits::Side side) {
    // The processor refused part of the walk and took the rest (the model
    // holds what it took, read back): what it took goes back to the values
    // before the walk, so that it holds the step the history says, as the
    // window takes a walk back.
    const edits::Side back = side == edits::Side::Before ? edits::Side::After : edits::Side::Before;
    const LUnitControl& model = c_.Model();
    edits::Changes through;
    for (const edits::Change& change : changes) {
        const settings::Setting& s = *change.setting;
        const settings::Value& was = back == edits::Side::Before ? change.before : change.after;
        if (!s.row->writeOnly && !(s.row->current(model, s.target) == was))
            through.push_back(change);
    }
    if (through.empty()) return;
    std::vector<settings::LSettingEditor::Move> moves;
    for (const edits::Move& move : edits::Plan(through, back, model))
        moves.push_back({edits::PartsOf(move, back), move.block});
    // The walk's failure is what the client is told, with what became of it.
    const std::optional<FailureKind> kind = c_.failed;
    std::string why = c_.failure;
    walking_ = true;
    const bool takenBack = c_.Restore(moves, "undo", edits::ChangesLinks(through));
    walking_ = false;
    c_.failed = kind;
    c_.failure = why + (takenBack ? "; what it had taken of it was taken back"
                                  : "; taking back what it had taken failed too: " + c_.failure);
}

}  // namespace ostrel::device
