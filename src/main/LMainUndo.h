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
// A walk sends each block (a PEQ band, a crossover filter, a compressor, the
// FIR settings...) once, straight to its value, in an order that sounds
// nothing nobody set (edits::Plan), and keeps the page shown. The processor
// may refuse what it sends (its answer 0x02). Until the link has answered all
// of it, such a walk is held, with the packets each of its moves sent: a
// refusal then takes back what the processor took of it (the moves it took,
// whole or in part, sent back to their values before; the model put back for
// the moves it refused), so that the processor holds the walk whole or not at
// all, puts the history (its cursors, the side shown) back as it was before
// the walk, and tells it once. Should the taking back be refused too, or a
// step have been taken meanwhile, the device's settings are read again so
// that the window shows what the processor holds; that read is no step.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

#include "LCmd.h"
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
    void OnRefusedRequest(const LCmd& request) override;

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
    // A walk of a step's changes to one side; false, told, when refused.
    bool Run(const edits::Changes& changes, edits::Side side, const char* refusedKey);
    // Applies the moves through the owner of edits, recording what each sends
    // (or, for those `silent` marks, keeping it from the link).
    settings::Verdict Send(const edits::Moves& moves, edits::Side side,
                           const std::vector<bool>& silent = {});
    void Refresh(bool linksChanged);
    void TakeBack();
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
    bool held_ = false;        // a mouse button is down
    bool applying_ = false;    // an undo, redo or switch is sending
    bool absorbRead_ = false;  // the re-read after an undo's link change is no step
    QString command_;          // the menu command of the gesture under way
    // A walk sent and not yet answered whole: its moves, the side applied and
    // the packets each move sent.
    struct SentWalk {
        edits::Moves moves;
        edits::Side side = edits::Side::Before;
        std::vector<std::vector<LCmd>> packets;
    };
    std::vector<SentWalk> walks_;
    std::vector<LCmd> refusedRequests_;  // the requests of the walks the processor refused
    bool takingBack_ = false;            // the walks held are a taking back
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
