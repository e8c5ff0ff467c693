#pragma once
// The undo history of a connection kept current (the service), as the
// window keeps its own (src/model/LEditHistory.h): each operation a client
// made - a PATCH, a forwarded frame, an import - is one step, heard from the
// connection's listeners once the processor holds it; Undo sends the step's
// values before through the one editor (source "undo"), Redo its values
// after. What the processor changed itself (a read after a reconnect, a
// recall, its front panel) starts the history afresh, as a read of another
// state starts the window's. No Qt.

#include <optional>
#include <string>
#include <vector>

#include "LConnection.h"
#include "LEditHistory.h"

namespace ostrel::device {

class LHistory : private LConnectionListener {
  public:
    explicit LHistory(LConnection& connection);
    ~LHistory() override;
    LHistory(const LHistory&) = delete;
    LHistory& operator=(const LHistory&) = delete;

    // One step as a client reads it: what it is called ("Out 3 gain", as the
    // window's Edit menu names it) and each setting's values before and
    // after, as `ostrel get` prints them.
    struct Shown {
        std::string caption;
        struct Setting {
            std::string name, before, after;
        };
        std::vector<Setting> settings;
    };
    // The steps, oldest first, and how many of them are done (the rest are
    // undone, for a redo).
    std::vector<Shown> Steps() const;
    std::size_t Done() const { return history_.Done(); }

    // Undoes the last step done, or redoes the first undone; false when there
    // is none (`nothing`), or when the connection's operation failed (its
    // failure says why; the history stays as it was, and what the processor
    // took of a step it refused in part is taken back).
    bool Undo(bool& nothing);
    bool Redo(bool& nothing);

  private:
    bool Walk(edits::Side side, bool& nothing);
    void TakeBack(const edits::Changes& changes, edits::Side side);
    void OnSettingChanged(const settings::Change& change) override;
    void OnChangesEnd() override;

    LConnection& c_;
    edits::History history_;
    edits::Changes pending_;
    bool processorMoved_ = false;  // the operation told changes of the processor's own
    bool walking_ = false;         // an undo or redo runs: what it moves is no step
};

}  // namespace ostrel::device
