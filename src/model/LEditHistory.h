#pragma once
// Undo, redo and the A/B comparison over the settings table: a change is a
// setting with its value before and after; a step is what one user gesture
// changed; the history is a bounded list of steps with a cursor. A step is
// undone by applying its values before through the table's setters (the
// window's bytes, link groups followed), redone by its values after. The
// comparison keeps two whole settings and switches by the settings that
// differ. No Qt here.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LSettingEditor.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ostrel::edits {

struct Change {
    const settings::Setting* setting = nullptr;
    settings::Value before;
    settings::Value after;
};
using Changes = std::vector<Change>;

// Whether a setting takes part in undo and A/B: one the model keeps a value
// of. The interfaces are sent by their dialog and kept by the processor alone
// (the model learns them only from a read), so they are left out.
bool Tracked(const settings::Setting& setting);

// The tracked settings whose values differ between two models, in the
// table's order (the unit's first, then in.A .. out.8, the link before the
// channel's other rows).
Changes Differences(const LUnitControl& from, const LUnitControl& to);

// Which side of each change to apply.
enum class Side { Before, After };

// What keeps the changes from being applied to `model`, judged on a copy of
// it with each move of their Plan applied in turn: the panel lock in force
// (its three flag bytes; empty span when none is in force), the FIR tap
// budget. Nothing when they can all be applied. (The values are ones the
// processor held: no rule of a control stands in their way.)
std::optional<std::string> Refusal(const Changes& changes, Side side, const LUnitControl& model,
                                   std::span<const std::uint8_t> panelLockFlags);

// One move of a walk: a change alone, or the changes of one block (a PEQ
// band, a crossover filter, a compressor, the FIR settings, the test tone,
// the link groups), which go in the block's one packet straight to their
// values: field by field, a band would sound types and frequencies nobody
// set on the way.
struct Move {
    Changes changes;
    const settings::Block* block = nullptr;
};
using Moves = std::vector<Move>;

// The moves that apply the side's values, in an order that sounds nothing
// nobody set: the link groups first (a member's values go to it alone only
// once it has left its group), then what makes a channel quieter (a mute, a
// bypass, the FIR out of the path, its file filter bypassed), then the
// values, then what opens (a mute or a bypass lifted, the FIR back in the
// path, a file filter run once its coefficients are there); within each,
// the table's order. Where one setter moves another setting of the list
// along, the reverse when that ends right.
Moves Plan(const Changes& changes, Side side, const LUnitControl& model);

// The side's values of a move, as the parts of an edit.
std::vector<settings::Part> PartsOf(const Move& move, Side side);

// Applies a move's side values that the model does not hold yet: a block
// restored in its packet, a setting alone through its row. Returns the
// settings applied.
int ApplyMove(const Move& move, Side side, LUnitControl& model);
// Applies the side's values in Plan order, skipping a setting that already
// holds its value (a member of a link group that its master's edit moved
// along). Returns the settings applied.
int Apply(const Changes& changes, Side side, LUnitControl& model);
// Whether a change of the link groups is among them (its re-read is the caller's).
bool ChangesLinks(const Changes& changes);

// What a step is called in the menu ("Out 3 PEQ 2 frequency"): the setting
// when one changed (the members of a link group that moved with their master
// not counted), else the part of the name the settings share ("Out 3 PEQ 2",
// "In A"), else `fallback`. `chinese` gives the words of the Chinese menu.
std::string Caption(const Changes& changes, const LUnitControl& model, bool chinese,
                    const std::string& fallback);

struct Step {
    Changes changes;
    std::string fallback;  // the command of the gesture ("Copy"), for a step of many settings
};

// The steps of one processor's settings (or of the demo model), oldest
// first, with a cursor: the steps before it are done, those after it undone.
// A new step drops the undone ones; beyond the capacity the oldest go.
class History {
  public:
    static constexpr std::size_t kCapacity = 1000;
    explicit History(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    void Push(Step step);
    void Clear();
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step an undo or a redo would apply; null when there is none.
    const Step* NextUndo() const { return CanUndo() ? &steps_[done_ - 1] : nullptr; }
    const Step* NextRedo() const { return CanRedo() ? &steps_[done_] : nullptr; }
    // Moves the cursor once the step has been applied.
    void Undone() {
        if (CanUndo()) --done_;
    }
    void Redone() {
        if (CanRedo()) ++done_;
    }
    std::size_t Size() const { return steps_.size(); }
    std::size_t Done() const { return done_; }

  private:
    std::size_t capacity_;
    std::deque<Step> steps_;
    std::size_t done_ = 0;
};

// Two whole settings to listen to in turn. Begin keeps the current settings
// as A while the editing goes on as B; a switch keeps the side shown as it
// stands (Keep), applies the settings in which the other side differs
// (Toward) and marks it shown (Show); End leaves the side shown as it is.
class Comparison {
  public:
    enum class Shown { None, A, B };
    bool Active() const { return shown_ != Shown::None; }
    Shown ShownSide() const { return shown_; }
    void Begin(const LUnitControl& model);
    // The changes that bring `model` to the side kept as `to`.
    Changes Toward(Shown to, const LUnitControl& model) const;
    // The side shown takes the settings as they stand.
    void Keep(const LUnitControl& model);
    void Show(Shown to) { shown_ = to; }
    void End() { shown_ = Shown::None; }

  private:
    Shown shown_ = Shown::None;
    settings::Snapshot a_{}, b_{};
};

}  // namespace ostrel::edits
