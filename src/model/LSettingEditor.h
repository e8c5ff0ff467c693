#pragma once
// The one owner of setting edits: every change of a setting, whoever asks
// (the window's controls, `ostrel set`, the service, the filter import, undo),
// goes through an LSettingEditor on the live model. An edit is a setting of
// the table (LSettingTable.h) and a value, as text to read or as the step a
// control already holds. The editor checks it (the value, the name given
// twice, the panel lock, what the window's controls allow in the state the
// processor is in, the FIR tap budget), makes a linked member's edit the one
// the window makes on the page it shows (its master's), writes the model and
// queues the window's requests in the window's order through the model's
// setters, then tells every listener each setting that moved.
//
//     LSettingEditor editor(model);
//     editor.AddListener(history);                    // OnSettingChanged per setting
//     std::vector<Assignment> a = {{Find("out.1.gain"), "-3dB"}};
//     auto verdicts = editor.Check(a);                // per name, nothing sent
//     editor.Apply(a, "ostrel");                      // all or nothing
//     editor.Edit(*Find("out.1.mute"), Value{1}, "window");
//     editor.EditTogether(parts, "window");          // the FIR designer's OK
//     editor.Write("window", [&](LUnitControl& m) { m.SetPeqBand(...); });
//
// A change of the whole image (a recall, a read, a preset file sent) keeps
// its sequence's bytes; its owner takes a Snapshot before and calls
// Announce(snapshot, source) after, which tells the settings that differ.
// No Qt here.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LSettingTable.h"

namespace ostrel::settings {

// One setting that moved: its values before and after, as `ostrel get`
// prints them, and who asked ("window", "ostrel", "import", "undo", a
// service's client...). Valid only during the call.
struct Change {
    const Setting* setting = nullptr;  // setting->name is the name
    std::string before;
    std::string after;
    std::string_view source;
    // The same values as the model holds them: what an undo applies.
    Value beforeValue;
    Value afterValue;
};

class LSettingListener {
  public:
    virtual ~LSettingListener() = default;
    // Once per setting moved, in `show` order within one edit; the model
    // already holds the new value.
    virtual void OnSettingChanged(const Change& change) = 0;
};

// NAME=VALUE: the setting and the value as given; Check fills `value`.
// `where` names it in a message ("argument 2", "line 7 of FILE").
struct Assignment {
    const Setting* setting = nullptr;
    std::string text;
    Value value{};
    std::string where;
};

// Why an assignment is refused; None when it may go.
enum class Refusal {
    None,
    Value,       // not a value of the setting (form, range, list)
    Twice,       // the same name earlier in the same set
    Blocked,     // the window's control cannot make it now (the FIR designer in mode IIR...)
    Locked,      // the panel lock holds it
    OverBudget,  // more FIR taps than the processor runs
};
struct Verdict {
    Refusal refusal = Refusal::None;
    std::string why;  // the reason, for a message after "NAME=VALUE: "
    bool Ok() const { return refusal == Refusal::None; }
};

// The settings as they stood, for Announce: the image and the coefficient
// memories of the channels (what `fir.file` holds).
struct Snapshot {
    unit::Image image{};
    InputFirArrays inputFir{};
    OutputFirArrays outputFir{};
    bool operator==(const Snapshot&) const = default;
};
// The settings a model holds now, its coefficients with them.
Snapshot SnapshotOf(const LUnitControl& model);
// Puts a snapshot into a model (one that sends nothing: a copy to try edits on).
void PutSnapshot(const Snapshot& snapshot, LUnitControl& model);

class LSettingEditor {
  public:
    explicit LSettingEditor(LUnitControl& model);
    ~LSettingEditor();
    LSettingEditor(const LSettingEditor&) = delete;
    LSettingEditor& operator=(const LSettingEditor&) = delete;

    void AddListener(LSettingListener& listener);
    void RemoveListener(LSettingListener& listener);

    // What the front end knows of the processor: whether the model is a live
    // processor's (then the window's control rules and the tap budget hold;
    // a model of a file only takes values), and the panel lock in force with
    // its three flag bytes.
    void SetLive(bool live) { live_ = live; }
    void SetPanelLock(bool inForce, std::span<const std::uint8_t, 3> flags);

    // Judges every assignment in order against the model as the earlier ones
    // leave it (a delay follows a delay unit set before it); fills each
    // value. Writes and sends nothing. One verdict per assignment.
    std::vector<Verdict> Check(std::vector<Assignment>& assignments) const;
    // Check, then, when every one may go, applies them in order: an
    // assignment that changes nothing sends nothing. Nothing is applied when
    // any is refused. Link groups given one after the other are applied as
    // the link window's Set applies the presses made before it (the copies,
    // then each mask that changed, once); the re-read that follows is the
    // caller's.
    std::vector<Verdict> Apply(std::vector<Assignment>& assignments, std::string_view source);

    // One edit from a control, whose value is already a step of the setting.
    Verdict Edit(const Setting& setting, const Value& value, std::string_view source);
    // The same for a control that stores a value the model may hold already
    // (a list's item picked again, a twin mirrored): such a value is applied
    // again, so the control sends it again as it always has, and nothing is
    // announced.
    Verdict EditControl(const Setting& setting, const Value& value, std::string_view source);

    // Settings of one channel that one control sends in one frame (rows
    // sharing a `together`: the FIR designer's OK), as that control sends
    // them whether or not a value moved. Judged whole: the panel lock for
    // each, whether the control is there in the state the processor is in,
    // the FIR tap budget for the result; nothing is written or sent when
    // refused. The listeners hear each setting that moved.
    Verdict EditTogether(std::span<const Part> parts, std::string_view source);

    // Puts settings back to values the model held, as an undo, a redo or an
    // A/B switch does: move by move, each a setting alone (through its row)
    // or the settings of one block restored in its packet. Judged whole
    // first, on a copy of the model with each applied in turn (the panel
    // lock, the FIR tap budget), so that either all go or nothing is written,
    // sent or announced and the verdict names the setting refused. A setting
    // that already holds its value is passed by (a linked member its
    // master's edit moved along). `sent`, when given, hears before each move
    // which move (its index) the packets that follow belong to.
    struct Move {
        std::vector<Part> parts;
        const Block* block = nullptr;
    };
    Verdict Restore(std::span<const Move> moves, std::string_view source,
                    const std::function<void(std::size_t)>& sent = {});

    // An edit of several fields at once that no single row makes (a band
    // set whole from the band editor's row, a channel copy, an import): the
    // caller writes the model and sends, then the listeners hear what moved.
    void Write(std::string_view source, const std::function<void(LUnitControl&)>& write);

    Snapshot Take() const;
    // Tells the listeners every setting that differs from the snapshot.
    void Announce(const Snapshot& before, std::string_view source);
    // Tells the listeners every setting that differs from what the editor
    // saw last (after its own edits, or its last Settle): for the end of a
    // read, a recall or a file sent, whoever began it.
    void Settle(std::string_view source);

    LUnitControl& Model() { return model_; }

    // The setting the window's control edits for `setting`: on a linked
    // member's channel page the window shows its master's page, whose
    // controls (PEQ, EQ bypass, crossover, FIR) edit the master.
    static const Setting& Edited(const Setting& setting, const LUnitControl& model);

  private:
    struct Scratch;
    Verdict Judge(Assignment& a, LUnitControl& scratch, bool checkValue) const;
    // Judges a together-edit against `m` and, when it may go, applies it
    // there; `edited` gets what the window's control edits.
    Verdict JudgeTogether(std::span<const Part> parts, LUnitControl& m,
                          std::vector<Part>& edited) const;
    void ApplyOne(const Setting& setting, const Value& value);

    LUnitControl& model_;
    bool live_ = true;
    bool panelLock_ = false;
    std::array<std::uint8_t, 3> panelFlags_{};
    std::vector<LSettingListener*> listeners_;
    Snapshot known_;  // the settings as the editor saw them last
    std::unique_ptr<Scratch> scratch_;
};

// The setting of a typed key ("peq.#.gain") at a target, or nullptr.
const Setting* Find(std::string_view key, Target target);

}  // namespace ostrel::settings
