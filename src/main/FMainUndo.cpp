// Undo, redo and A/B of the main window (LMainUndo.h).
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "FMain.h"
#include "LCmd.h"
#include "LLanguage.h"
#include "LMainUndo.h"

void TfmMain::CreateUndo() {
    undo = new ostrel::LMainUndo(*this);
}

void TfmMain::NoteEdit() {
    if (undo) undo->NoteEdit();
}

void TfmMain::UndoCaptions() {
    if (undo) undo->ShowCaptions();
}

void TfmMain::ReportFailure(const ostrel::SequenceFailure& failure) {
    if (failure.kind == ostrel::FailureKind::Refused && undo && undo->TellsRefusal()) return;
    ShowInfo(failure.sidKey, failure.detail);
}

namespace ostrel {

namespace {

using Shown = edits::Comparison::Shown;

// A menu item's text as a step's name: no accelerator mark, no ellipsis.
QString CommandName(const QAction* item) {
    QString text = item->text();
    text.remove('&');
    while (text.endsWith('.')) text.chop(1);
    return text.trimmed();
}

}  // namespace

LMainUndo::LMainUndo(TfmMain& w) : QObject(&w), w_(w) {
    look_.setSingleShot(true);
    look_.setInterval(0);
    connect(&look_, &QTimer::timeout, this, [this] { Look(); });
    // A walk's requests are answered once the link is idle again.
    heldWatch_.setInterval(5);
    connect(&heldWatch_, &QTimer::timeout, this, [this] { WatchHeld(); });
    previous_ = w.sequences->events;
    w.sequences->events = this;
    // The window's own owner of edits: what its handlers announce, and what
    // a read or a file sent brought, belongs to the gesture under way.
    w.editor->AddListener(*this);
    qApp->installEventFilter(this);

    undoItem_ = w.MenuItem("Undo");
    redoItem_ = w.MenuItem("Redo");
    if (undoItem_) undoItem_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    if (redoItem_)
        redoItem_->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    w.SetMenuHandler("Undo", [this] { Undo(); });
    w.SetMenuHandler("Redo", [this] { Redo(); });
    // Every other command of the menu: its name for a step of settings on
    // several channels (a copy, an import), and a look once it is done.
    std::function<void(const QList<QAction*>&)> follow = [&](const QList<QAction*>& items) {
        for (QAction* item : items) {
            if (QMenu* menu = item->menu()) {
                follow(menu->actions());
                continue;
            }
            if (item == undoItem_ || item == redoItem_ || item->isSeparator()) continue;
            connect(item, &QAction::triggered, this, [this, item] {
                command_ = CommandName(item);
                NoteEdit();
            });
        }
    };
    follow(w.menuBar()->actions());

    // A, B and Keep at the right end of the menu bar, with their keys.
    auto* box = new QWidget(w.menuBar());
    box->setObjectName("plCompare");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 1, 4, 1);
    row->setSpacing(2);
    auto button = [&](const char* name, const QString& text, QKeySequence key,
                      void (LMainUndo::*press)()) {
        auto* b = new QToolButton(box);
        b->setObjectName(name);
        b->setText(text);
        row->addWidget(b);
        connect(b, &QToolButton::clicked, this, press);
        auto* shortcut = new QAction(&w);
        shortcut->setObjectName(QString(name) + "Key");
        shortcut->setShortcut(key);
        w.addAction(shortcut);
        connect(shortcut, &QAction::triggered, this, press);
        return b;
    };
    buttonA_ = button("sbCompareA", "A", QKeySequence(Qt::CTRL | Qt::Key_1), &LMainUndo::PressA);
    buttonB_ = button("sbCompareB", "B", QKeySequence(Qt::CTRL | Qt::Key_2), &LMainUndo::PressB);
    buttonKeep_ =
        button("sbCompareKeep", "Keep", QKeySequence(Qt::CTRL | Qt::Key_3), &LMainUndo::PressKeep);
    buttonA_->setCheckable(true);
    buttonB_->setCheckable(true);
    w.menuBar()->setCornerWidget(box, Qt::TopRightCorner);
    ShowCaptions();
}

LMainUndo::~LMainUndo() {
    qApp->removeEventFilter(this);
    if (w_.sequences->events == this) w_.sequences->events = previous_;
    w_.editor->RemoveListener(*this);
}

void LMainUndo::NoteEdit() {
    look_.start();
}

bool LMainUndo::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            held_ = true;
            break;
        case QEvent::MouseButtonRelease:
            held_ = static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
            NoteEdit();
            break;
        case QEvent::MouseMove:
            // A press whose release went elsewhere (a window that closed).
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) held_ = false;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::FocusOut:
            NoteEdit();
            break;
        default:
            break;
    }
    return false;
}

// No gesture under way and no read that is filling the model.
bool LMainUndo::Settled() const {
    const LSequences& s = *w_.sequences;
    return !held_ && !applying_ && !takingBack_ && !w_.loading && !s.readingParameters &&
           !s.readFollowsChange && s.sequenceState != SequenceState::ChangeSent &&
           s.progressMode == ProgressMode::None;
}

void LMainUndo::Look() {
    // A walk the link has answered whole ends here, before anything follows
    // it: a walk chosen next is then its own, never joined to this one.
    if (walkHeld_) WatchHeld();
    if (!Settled()) return;  // the gesture's end or the read's end looks again
    Take();
}

void LMainUndo::OnSettingChanged(const settings::Change& change) {
    if (applying_) return;  // an undo's, a redo's or a switch's own edits
    if (!edits::Tracked(*change.setting)) return;
    for (edits::Change& c : heard_) {
        if (c.setting != change.setting) continue;
        c.after = change.afterValue;
        return;
    }
    heard_.push_back({change.setting, change.beforeValue, change.afterValue});
}

void LMainUndo::Take() {
    // The settings that moved in the gesture, in the table's order (All()
    // holds them in one array); one that came back to its value is none.
    edits::Changes changes;
    for (edits::Change& c : heard_)
        if (c.before != c.after) changes.push_back(std::move(c));
    heard_.clear();
    std::sort(changes.begin(), changes.end(),
              [](const edits::Change& a, const edits::Change& b) { return a.setting < b.setting; });
    const std::string command = command_.toStdString();
    command_.clear();
    if (changes.empty()) return;
    ++pushes_;
    histories_[side_].Push({std::move(changes), command});
    ShowCaptions();
}

void LMainUndo::StartAfresh() {
    ++pushes_;
    walkHeld_ = refused_ = takingBack_ = false;
    walks_.clear();
    refusedRequests_.clear();
    w_.keepPage = false;
    heldWatch_.stop();
    for (edits::History& h : histories_) h.Clear();
    comparison_.End();
    side_ = 0;
    absorbRead_ = false;
    command_.clear();
    heard_.clear();
    ShowCaptions();
}

void LMainUndo::OnIdentity(std::string_view text) {
    if (previous_) previous_->OnIdentity(text);
}

void LMainUndo::OnUnitStatus(std::uint8_t lockMask, std::uint8_t lockState) {
    if (previous_) previous_->OnUnitStatus(lockMask, lockState);
}

void LMainUndo::OnPresetNamesRead() {
    if (previous_) previous_->OnPresetNamesRead();
}

void LMainUndo::OnStoreComplete() {
    if (previous_) previous_->OnStoreComplete();
}

void LMainUndo::OnUploadComplete(bool written) {
    if (previous_) previous_->OnUploadComplete(written);
}

void LMainUndo::OnReadComplete() {
    if (previous_) previous_->OnReadComplete();
    if (!w_.sequences->readFollowsChange) return StartAfresh();
    // The device's settings after a copy or a link change: the gesture's step,
    // or what an undo of a link change sent.
    if (absorbRead_) {
        absorbRead_ = false;
        w_.keepPage = false;
        heard_.clear();
        return;
    }
    Take();
}

void LMainUndo::OnPresetFileSent() {
    if (previous_) previous_->OnPresetFileSent();
    NoteEdit();
}

void LMainUndo::OnRefused(std::uint8_t request) {
    if (previous_) previous_->OnRefused(request);
    if (!walkHeld_ || refused_) return;
    refused_ = true;
    if (takingBack_) return;  // the message names what the walk met
    const char* name = mcs::RequestName(request);
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", request);
    refusedWhat_ = "The processor refused ";
    refusedWhat_ += name ? std::string(name) + " (" + code + ")" : std::string(code);
}

void LMainUndo::OnRefusedRequest(const LCmd& request) {
    if (previous_) previous_->OnRefusedRequest(request);
    if (walkHeld_) refusedRequests_.push_back(request);
}

void LMainUndo::OnDownloadComplete() {
    if (previous_) previous_->OnDownloadComplete();
    StartAfresh();
}

void LMainUndo::OnOffline() {
    if (previous_) previous_->OnOffline();
    StartAfresh();
}

bool LMainUndo::Run(const edits::Changes& changes, edits::Side side, const char* refusedKey) {
    std::array<std::uint8_t, 3> flags{};
    std::span<const std::uint8_t> lock;
    if ((w_.sequences->lockMask & lockbits::PanelInForce) && w_.lockDialogs) {
        for (int i = 0; i < 3; ++i) flags[std::size_t(i)] = w_.lockDialogs->GetPanelLockFlags(i);
        lock = flags;
    }
    LUnitControl& model = *w_.unitControl;
    if (auto why = edits::Refusal(changes, side, model, lock)) {
        w_.ShowInfo(refusedKey, *why);
        return false;
    }
    // Through the window's owner of edits: its listeners hear what an undo
    // changes. The lock was judged above; the owner judges the whole step
    // again before it sends anything, so a step goes whole or not at all.
    const settings::Verdict verdict = Send(edits::Plan(changes, side, model), side);
    if (!verdict.Ok()) {
        w_.ShowInfo(refusedKey, verdict.why);
        return false;
    }
    Refresh(edits::ChangesLinks(changes));
    return true;
}

settings::Verdict LMainUndo::Send(const edits::Moves& moves, edits::Side side,
                                  const std::vector<bool>& silent) {
    std::vector<settings::LSettingEditor::Move> parts;
    for (const edits::Move& move : moves) parts.push_back({edits::PartsOf(move, side), move.block});
    SentWalk walk{moves, side, std::vector<std::vector<LCmd>>(moves.size())};
    std::size_t current = 0;
    w_.sendTap = [&](const LCmd& packet) {
        if (current < silent.size() && silent[current]) return false;
        if (current < walk.packets.size()) walk.packets[current].push_back(packet);
        return true;
    };
    applying_ = true;
    const settings::Verdict verdict =
        w_.editor->Restore(parts, "undo", [&](std::size_t k) { current = k; });
    applying_ = false;
    w_.sendTap = nullptr;
    const bool sent = std::any_of(walk.packets.begin(), walk.packets.end(),
                                  [](const std::vector<LCmd>& p) { return !p.empty(); });
    if (verdict.Ok() && sent && w_.IsConnected()) walks_.push_back(std::move(walk));
    return verdict;
}

void LMainUndo::Refresh(bool linksChanged) {
    // The page shown stays; a link change is read back from the device,
    // whose read is no step.
    w_.keepPage = true;
    if (linksChanged) {
        absorbRead_ = w_.IsConnected();
        w_.AfterLinkChange();
    } else {
        w_.UpdateAllFromModel(*w_.unitControl);
    }
    if (!absorbRead_) w_.keepPage = false;
}

void LMainUndo::Undo() {
    Walk(true);
}

void LMainUndo::Redo() {
    Walk(false);
}

LMainUndo::Mark LMainUndo::MarkNow() const {
    Mark m;
    m.done[0] = histories_[0].Done();
    m.done[1] = histories_[1].Done();
    m.side = side_;
    m.shown = comparison_.ShownSide();
    m.pushes = pushes_;
    return m;
}

// After a walk has sent its requests: it is held until the link has answered
// them all (a walk made meanwhile joins it, and a refusal takes both back).
void LMainUndo::Hold(const Mark& before, const char* refusedKey) {
    if (!w_.IsConnected()) {
        walks_.clear();
        return;
    }
    if (!walkHeld_) {
        walkHeld_ = true;
        refused_ = false;
        refusedRequests_.clear();
        mark_ = before;
        heldKey_ = refusedKey;
    }
    heldWatch_.start();
}

void LMainUndo::WatchHeld() {
    if (!walkHeld_ || !w_.IsConnected()) {
        walkHeld_ = refused_ = takingBack_ = false;
        walks_.clear();
        refusedRequests_.clear();
        return heldWatch_.stop();
    }
    if (!w_.links.LinkSettled()) return;
    heldWatch_.stop();
    walkHeld_ = false;
    const bool refused = refused_, takenBack = takingBack_;
    refused_ = takingBack_ = false;
    if (!refused && !takenBack) {
        walks_.clear();
        refusedRequests_.clear();
        return;
    }
    // The processor refused part of the walk and has answered the rest, or
    // the taking back of it is answered.
    const LSequences& s = *w_.sequences;
    const auto readAgain = [&] {
        // What the processor holds now, told by a read that is no step.
        walks_.clear();
        refusedRequests_.clear();
        absorbRead_ = true;
        w_.keepPage = true;
        if (!s.readingParameters && !s.readFollowsChange &&
            s.sequenceState != SequenceState::ChangeSent)
            w_.ReadAgain();
    };
    if (takenBack) {
        walks_.clear();
        refusedRequests_.clear();
        if (!refused) {
            w_.ShowInfo(heldKey_, refusedWhat_ + "; " +
                                      w_.GetLangString("SID_INFO_TAKEN_BACK").toStdString());
            return;
        }
        // Refused again: the window shows what the processor holds.
        w_.ShowInfo(heldKey_, refusedWhat_);
        return readAgain();
    }
    // The history as it stood before the walk, unless a step was taken since.
    const bool untouched = mark_.pushes == pushes_;
    if (untouched) {
        for (int i = 0; i < 2; ++i) {
            edits::History& h = histories_[i];
            while (h.Done() > mark_.done[i] && h.CanUndo()) h.Undone();
            while (h.Done() < mark_.done[i] && h.CanRedo()) h.Redone();
        }
        side_ = mark_.side;
        if (comparison_.Active() && mark_.shown != Shown::None) comparison_.Show(mark_.shown);
    }
    ShowCaptions();
    if (!untouched) {
        w_.ShowInfo(heldKey_, refusedWhat_);
        return readAgain();
    }
    TakeBack();
}

// What the processor took of the walks held goes back to the values before
// them; the moves it refused whole are put back in the model alone.
void LMainUndo::TakeBack() {
    std::vector<LCmd> refused = std::move(refusedRequests_);
    refusedRequests_.clear();
    const auto wasRefused = [&refused](const LCmd& packet) {
        const auto it = std::find_if(refused.begin(), refused.end(), [&](const LCmd& r) {
            return r.code == packet.code && r.data == packet.data;
        });
        if (it == refused.end()) return false;
        refused.erase(it);
        return true;
    };
    struct Back {
        edits::Changes through, kept;
        edits::Side side;
    };
    std::vector<Back> backs;
    for (const SentWalk& walk : walks_) {
        Back back{
            {}, {}, walk.side == edits::Side::Before ? edits::Side::After : edits::Side::Before};
        for (std::size_t k = 0; k < walk.moves.size(); ++k) {
            // A move that sent nothing got its value from another's packets
            // (coefficients make a file filter of the record): it goes back
            // with them.
            bool taken = walk.packets[k].empty();
            for (const LCmd& packet : walk.packets[k]) taken |= !wasRefused(packet);
            edits::Changes& to = taken ? back.through : back.kept;
            to.insert(to.end(), walk.moves[k].changes.begin(), walk.moves[k].changes.end());
        }
        backs.push_back(std::move(back));
    }
    walks_.clear();
    LUnitControl& model = *w_.unitControl;
    bool tookBack = false, links = false;
    for (auto back = backs.rbegin(); back != backs.rend(); ++back) {
        const edits::Moves kept = edits::Plan(back->kept, back->side, model);
        Send(kept, back->side, std::vector<bool>(kept.size(), true));
        const settings::Verdict verdict =
            Send(edits::Plan(back->through, back->side, model), back->side);
        tookBack |= !back->through.empty();
        links |= edits::ChangesLinks(back->through) || edits::ChangesLinks(back->kept);
        if (!verdict.Ok()) {
            w_.ShowInfo(heldKey_, refusedWhat_);
            Refresh(links);
            return;
        }
    }
    Refresh(links);
    if (!tookBack || walks_.empty()) {
        walks_.clear();
        w_.ShowInfo(heldKey_, refusedWhat_);
        return;
    }
    // Held in turn, until the processor has answered the taking back.
    takingBack_ = walkHeld_ = true;
    heldWatch_.start();
}

// One step back (its values before) or forth (its values after).
void LMainUndo::Walk(bool back) {
    Look();
    edits::History& h = histories_[side_];
    const edits::Step* step = back ? h.NextUndo() : h.NextRedo();
    if (!Settled() || takingBack_ || step == nullptr) return;
    const Mark before = MarkNow();
    const char* key = back ? "SID_INFO_UNDO_REFUSED" : "SID_INFO_REDO_REFUSED";
    if (Run(step->changes, back ? edits::Side::Before : edits::Side::After, key)) {
        back ? h.Undone() : h.Redone();
        Hold(before, key);
    }
    ShowCaptions();
}

void LMainUndo::PressA() {
    Look();
    if (!Settled()) return ShowCaptions();
    if (comparison_.Active()) return SwitchTo(Shown::A);
    // The settings as they stand become A; the editing goes on as B, with
    // the history so far on both sides.
    comparison_.Begin(*w_.unitControl);
    historyOfA_ = 1 - side_;
    histories_[historyOfA_] = histories_[side_];
    ShowCaptions();
}

void LMainUndo::PressB() {
    Look();
    if (!Settled()) return ShowCaptions();
    SwitchTo(Shown::B);
}

void LMainUndo::PressKeep() {
    Look();
    comparison_.End();
    ShowCaptions();
}

void LMainUndo::SwitchTo(Shown side) {
    if (!comparison_.Active() || comparison_.ShownSide() == side) return ShowCaptions();
    LUnitControl& model = *w_.unitControl;
    const edits::Changes changes = comparison_.Toward(side, model);
    comparison_.Keep(model);
    const Mark before = MarkNow();
    if (Run(changes, edits::Side::After, "SID_INFO_AB_REFUSED")) {
        comparison_.Show(side);
        side_ = side == Shown::A ? historyOfA_ : 1 - historyOfA_;
        Hold(before, "SID_INFO_AB_REFUSED");
    }
    ShowCaptions();
}

QString LMainUndo::Caption(const edits::Step* step) const {
    if (step == nullptr) return QString();
    const bool chinese = w_.languageName == LanguageChineseGB;
    std::string fallback = step->fallback;
    if (fallback.empty())
        fallback = w_.GetLangString("SID_SETTINGS_COUNT")
                       .arg(static_cast<int>(step->changes.size()))
                       .toStdString();
    return ' ' + QString::fromStdString(
                     edits::Caption(step->changes, *w_.unitControl, chinese, fallback));
}

void LMainUndo::ShowCaptions() {
    const edits::History& h = histories_[side_];
    if (auto* menu = w_.findChild<QMenu*>("EditMenu")) menu->setTitle(w_.GetLangString("SID_EDIT"));
    if (undoItem_) {
        undoItem_->setText(w_.GetLangString("SID_UNDO") + Caption(h.NextUndo()));
        undoItem_->setEnabled(h.CanUndo());
    }
    if (redoItem_) {
        redoItem_->setText(w_.GetLangString("SID_REDO") + Caption(h.NextRedo()));
        redoItem_->setEnabled(h.CanRedo());
    }
    const Shown shown = comparison_.ShownSide();
    if (buttonA_) buttonA_->setChecked(shown == Shown::A);
    if (buttonB_) {
        buttonB_->setChecked(shown == Shown::B);
        buttonB_->setEnabled(comparison_.Active());
    }
    if (buttonKeep_) {
        buttonKeep_->setText(w_.GetLangString("SID_AB_KEEP"));
        buttonKeep_->setEnabled(comparison_.Active());
    }
}

}  // namespace ostrel
