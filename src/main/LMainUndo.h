#pragma once
// Undo, redo and A/B of the main window: the Edit menu's Undo and Redo, and
// the A / B / Keep buttons at the right end of the menu bar.
//
// A step is what one gesture of the user changed: the settings the window's
// one owner of edits (LSettingEditor) announces between the gesture's start
// and its end, each with its value before the first announcement and after
// the last. The gesture's end comes once it is over - the mouse button let
// go (a drag of a band or slider is one step however many values it sent),
// a key handled (a typed value), a menu command done (a copy, an import, a
// file), the re-read after a channel copy or a link change in (the owner
// announces what the read brought). A read of another state (a connect, a
// recall, a factory default, a unit transfer) starts the history afresh and
// ends a comparison. Undo, redo and a switch of A/B edit through the owner,
// as "undo", setting by setting, with the exact values the step holds.
//
// The processor may refuse what an undo, a redo or a switch sends (its answer
// 0x02). Until the link has answered all of it, such a walk is held: a
// refusal then puts the history (its cursors, the side shown) back as it was
// before the walk, tells it once, and reads the device's settings again, so
// that the model and the controls show what the processor holds; that read
// is no step.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "LEditHistory.h"
#include "LSequenceHost.h"
#include "LSettingEditor.h"

class QAction;
class QToolButton;
class TfmMain;

namespace ostrel {

class LMainUndo : public QObject, public LSequenceEvents, private settings::LSettingListener {
  public:
    explicit LMainUndo(TfmMain& w);
    ~LMainUndo() override;

    // The model's settings changed, or may have: the gesture's end looks.
    void NoteEdit();
    // Writes the captions in the window's language (the items name their step).
    void ShowCaptions();

    // What the tests and the bench read.
    const edits::History& History() const { return histories_[side_]; }
    edits::Comparison::Shown ShownSide() const { return comparison_.ShownSide(); }

    void Undo();
    void Redo();
    void PressA();
    void PressB();
    void PressKeep();

    // LSequenceEvents, passed on to whoever followed the sequences before.
    void OnIdentity(std::string_view text) override;
    void OnUnitStatus(std::uint8_t lockMask, std::uint8_t lockState) override;
    void OnPresetNamesRead() override;
    void OnReadComplete() override;
    void OnStoreComplete() override;
    void OnPresetFileSent() override;
    void OnUploadComplete(bool written) override;
    void OnDownloadComplete() override;
    void OnOffline() override;
    void OnRefused(std::uint8_t request) override;

    // A refusal of what a walk sent, which the walk tells itself.
    bool TellsRefusal() const { return walkHeld_ && refused_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnSettingChanged(const settings::Change& change) override;

  private:
    bool Settled() const;
    void Look();
    void Take();
    void StartAfresh();
    void Walk(bool back);
    bool Run(const edits::Changes& changes, edits::Side side, const char* refusedKey);
    void SwitchTo(edits::Comparison::Shown side);
    QString Caption(const edits::Step* step) const;
    // Where the history stood before a walk.
    struct Mark {
        std::size_t done[2] = {0, 0};
        int side = 0;
        edits::Comparison::Shown shown = edits::Comparison::Shown::None;
        std::uint64_t pushes = 0;
    };
    Mark MarkNow() const;
    void Hold(const Mark& before, const char* refusedKey);
    void WatchHeld();

    TfmMain& w_;
    LSequenceEvents* previous_ = nullptr;
    edits::Changes heard_;  // announced since the gesture began, in the order first heard
    edits::History histories_[2];
    int side_ = 0;        // the history of the side shown
    int historyOfA_ = 1;  // the history of side A while comparing
    edits::Comparison comparison_;
    bool held_ = false;         // a mouse button is down
    bool applying_ = false;     // an undo, redo or switch is sending
    bool absorbRead_ = false;   // the re-read after an undo's link change is no step
    QString command_;           // the menu command of the gesture under way
    std::uint64_t pushes_ = 0;  // steps pushed (and fresh starts): a walk's mark is stale after one
    bool walkHeld_ = false;     // a walk's requests are not all answered yet
    bool refused_ = false;      // the processor refused one of them
    Mark mark_;                 // the history before the first walk held
    const char* heldKey_ = "";  // the walk's message for a refusal
    std::string refusedWhat_;   // the request refused, for the message
    QTimer heldWatch_;
    QTimer look_;
    QPointer<QAction> undoItem_, redoItem_;
    QPointer<QToolButton> buttonA_, buttonB_, buttonKeep_;
};

}  // namespace ostrel
