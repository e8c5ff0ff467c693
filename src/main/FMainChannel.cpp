// The channel strips at work: gain (main and mirror), polarity, mute and
// delay. The entry rules, texts and line geometry live in LChannelEntry; this
// file finds the controls by name, runs the rules on them and mirrors every
// change into the twin controls and the channels of the link group.
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <algorithm>
#include <vector>

#include "FMain.h"
#include "LChannelEntry.h"
#include "LEntryBoxAdapter.h"
#include "LLinkGroups.h"
#include "LMainLayout.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

// Sets the loading flag for a scope, so that the change handlers of the
// controls written meanwhile neither store nor send; restores it after.
class LoadingScope {
  public:
    explicit LoadingScope(TfmMain& w) : w(w), before(w.loading) { w.loading = true; }
    ~LoadingScope() { w.loading = before; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

  private:
    TfmMain& w;
    bool before;
};

std::vector<int> GroupMembers(const LUnitControl& model, int channel) {
    return LinkGroupChannels(model, channel);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString Dashes(int count) {
    return QString(std::max(0, count), QChar('-'));
}

QString PhaseCaption(const TfmMain& w, bool inverted) {
    return w.GetLangString(inverted ? "SID_PHASE_ON" : "SID_PHASE_OFF");
}

// Main slider (mirror = false) or mirror slider (mirror = true) moved.
void GainSliderChanged(TfmMain& w, QObject* sender, bool mirror) {
    if (w.loading) return;
    auto* slider = qobject_cast<TAdvTrackBar*>(sender);
    if (slider == nullptr) return;
    const int ch = GetTag(slider);
    auto* box = w.Control<TCurvyEdit>("cvdGain", ch);
    auto* mirrorBox = w.Control<TCurvyEdit>("cvdGainBackup", ch);
    auto* twin = w.Control<TAdvTrackBar>(mirror ? "isGain" : "isGainBackup", ch);
    if (box == nullptr || mirrorBox == nullptr || twin == nullptr) return;
    const int p = slider->Position();
    {
        // The twin only follows: this handler stores and sends, once.
        LoadingScope quiet(w);
        twin->SetPosition(p);
    }
    const QString text = Q(GainText(p));
    box->setText(text);
    mirrorBox->setText(text);
    w.EditSetting("gain", ch, p);
    w.MirrorGainToLinked(ch, p);
}

// Both gain box families give their value to the channel's main slider.
void GainEntry(TfmMain& w, QObject* sender) {
    auto* edit = qobject_cast<TCurvyEdit*>(sender);
    if (edit == nullptr) return;
    auto* slider = w.Control<TAdvTrackBar>("isGain", GetTag(edit));
    if (slider == nullptr) return;
    LLineEditEntryBox box(*edit);
    LControlPartner<TAdvTrackBar> partner(*slider);
    RunValueEntry(
        box, partner,
        [](std::string_view text, const PartnerState& s) {
            return DecideGainEntry(text, s.position);
        },
        [](int position) { return GainText(position); }, false);
}

void PhaseClicked(TfmMain& w, QObject* sender, bool mirror) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    if (button == nullptr) return;
    const int ch = GetTag(button);
    auto* twin = w.Control<TRzBmpButton>(mirror ? "rzbPhase" : "rzbPhaseBackup", ch);
    if (twin == nullptr) return;
    const bool inverted = button->Down();
    twin->SetDown(inverted);
    button->SetCaption(PhaseCaption(w, inverted));
    twin->SetCaption(button->Caption());
    w.EditSetting("polarity", ch, inverted ? 1 : 0);
    w.MirrorPhaseToLinked(ch, inverted);
}

// The channel is the button's Tag for the main button too: it is the page
// shown whenever the button can be clicked, and the Tag stays right when it
// is clicked some other way (keyboard, automation) with another page up.
void MuteClicked(TfmMain& w, QObject* sender, bool mirror) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    if (button == nullptr) return;
    // A main mute button is clicked on the page it shows: its channel is the
    // page's, which on a linked member's page is the member, not the master
    // whose controls the page borrows. Off the channel pages, its own Tag.
    const bool channelPage = w.currentPage >= 0 && w.currentPage < 12;
    const int ch = !mirror && channelPage ? w.currentPage : GetTag(button);
    auto* twin = w.Control<TRzBmpButton>(mirror ? "rzbMute" : "rzbMuteBackup", ch);
    if (twin == nullptr) return;
    const bool muted = button->Down();
    twin->SetDown(muted);
    w.EditSetting("mute", ch, muted ? 1 : 0);
    w.MirrorMuteToLinked(ch, muted);
}

// A delay's time label stands just right of its marker, a quarter of the
// marker's height down. At the line's far end it ends at its panel's edge
// rather than past it (its text keeps inside, in a smaller font if need be).
void PlaceDelayTime(QWidget* time, const QWidget* marker) {
    constexpr int kTimeWidth = 90;
    const int left = marker->x() + marker->width();
    const QWidget* panel = time->parentWidget();
    const int width =
        panel != nullptr ? std::clamp(panel->width() - left, 0, kTimeWidth) : kTimeWidth;
    time->setGeometry(left, marker->y() + marker->height() / 4, width, time->height());
}

}  // namespace

// Focus of the delay sliders and the mouse on the delay lines.
class LChannelEvents : public QObject {
  public:
    explicit LChannelEvents(TfmMain& w) : QObject(&w), w(w) { setObjectName("channelEvents"); }
    void WatchSlider(QObject* o) {
        sliders.insert(o);
        o->installEventFilter(this);
    }
    void WatchLine(QLabel* l) {
        lines.insert(l);
        l->setMouseTracking(true);  // the hand pointer over the marker
        l->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && sliders.contains(o)) {
            w.isDelayInAEnter();
        } else if (lines.contains(o)) {
            // A locked line (or a window disabled during a transfer) takes no
            // press and no move; a release still ends a drag under way.
            if (!static_cast<QWidget*>(o)->isEnabled() && e->type() != QEvent::MouseButtonRelease)
                return false;
            switch (e->type()) {
                case QEvent::MouseButtonPress: {
                    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
                    w.lbDelayLineInAMouseDown(o, at.x(), at.y());
                    break;
                }
                case QEvent::MouseMove: {
                    const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
                    w.lbDelayLineInAMouseMove(o, at.x(), at.y());
                    break;
                }
                case QEvent::MouseButtonRelease:
                    w.lbDelayLineInAMouseUp();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(o, e);
    }

  private:
    TfmMain& w;
    QSet<QObject*> sliders;
    QSet<QObject*> lines;
};

namespace {

using ChannelHandler = void (TfmMain::*)(QObject*);

void WireSlider(TfmMain& w, const char* base, int ch, ChannelHandler handler) {
    if (auto* s = w.Control<TAdvTrackBar>(base, ch))
        QObject::connect(s, &TAdvTrackBar::OnChange, &w,
                         [&w, handler](QObject* o) { (w.*handler)(o); });
}

void WireBox(TfmMain& w, const char* base, int ch, ChannelHandler handler) {
    auto* b = w.Control<TCurvyEdit>(base, ch);
    if (b == nullptr) return;
    QObject::connect(b, &TCurvyEdit::OnKeyDown, &w,
                     [&w, handler](QObject* o, int key, Qt::KeyboardModifiers) {
                         if (IsEnterKey(key)) (w.*handler)(o);
                     });
    QObject::connect(b, &TCurvyEdit::OnExit, &w, [&w, handler](QObject* o) { (w.*handler)(o); });
}

void WireButton(TfmMain& w, const QString& name, ChannelHandler handler) {
    if (auto* b = w.Find<TRzBmpButton>(name))
        QObject::connect(b, &QPushButton::clicked, &w, [&w, b, handler] { (w.*handler)(b); });
}

}  // namespace

void TfmMain::CreateChannelEditing() {
    if (channelEvents != nullptr) return;
    auto* events = new LChannelEvents(*this);
    channelEvents = events;
    tmSlider.setObjectName("tmSlider");
    tmSlider.setInterval(100);
    tmSlider.setSingleShot(true);  // stops itself at its first tick

    for (int ch = 0; ch < 12; ++ch) {
        const QString s = ChannelSuffixQ(ch);
        if (ChannelPageMade(ch)) CreateChannelEditing(ch);
        WireSlider(*this, "isGainBackup", ch, &TfmMain::isGainBackupInAChange);
        WireBox(*this, "cvdGainBackup", ch, &TfmMain::cvdGainBackupInAExit);
        WireButton(*this, "rzbPhaseBackup" + s, &TfmMain::rzbPhaseBackupInAClick);
        WireButton(*this, "rzbMuteBackup" + s, &TfmMain::rzbMuteBackupInAClick);
        WireSlider(*this, "isDelay", ch, &TfmMain::isDelayInAChange);
        if (auto* d = Control<TAdvTrackBar>("isDelay", ch)) events->WatchSlider(d);
        WireBox(*this, "cvdDelay", ch, &TfmMain::cvdDelayInAExit);
        if (auto* line = Control<QLabel>("lbDelayLine", ch)) events->WatchLine(line);
    }
    for (int u = 0; u < 3; ++u)
        WireButton(*this, QString("rzbUnit%1").arg(u), &TfmMain::rzbUnit0Click);
}

void TfmMain::CreateChannelEditing(int ch) {
    // The channel page's gain column.
    const QString s = ChannelSuffixQ(ch);
    WireSlider(*this, "isGain", ch, &TfmMain::isGainInAChange);
    WireBox(*this, "cvdGain", ch, &TfmMain::cvdGainInAExit);
    WireButton(*this, "rzbPhase" + s, &TfmMain::rzbPhaseInAClick);
    WireButton(*this, "rzbMute" + s, &TfmMain::rzbMuteInAClick);
}

// ---- Gain ----

void TfmMain::isGainInAChange(QObject* sender) {
    GainSliderChanged(*this, sender, false);
}

void TfmMain::isGainBackupInAChange(QObject* sender) {
    GainSliderChanged(*this, sender, true);
}

void TfmMain::cvdGainInAExit(QObject* sender) {
    GainEntry(*this, sender);
}

void TfmMain::cvdGainBackupInAExit(QObject* sender) {
    GainEntry(*this, sender);
}

void TfmMain::MirrorGainToLinked(int channel, int position) {
    LoadingScope quiet(*this);
    const QString text = Q(GainText(position));
    for (int c : GroupMembers(*unitControl, channel)) {
        for (const char* base : {"cvdGain", "cvdGainBackup"})
            if (auto* b = Control<TCurvyEdit>(base, c)) b->setText(text);
        for (const char* base : {"isGain", "isGainBackup"})
            if (auto* s = Control<TAdvTrackBar>(base, c)) s->SetPosition(position);
    }
}

// ---- Polarity and mute ----

void TfmMain::rzbPhaseInAClick(QObject* sender) {
    PhaseClicked(*this, sender, false);
}

void TfmMain::rzbPhaseBackupInAClick(QObject* sender) {
    PhaseClicked(*this, sender, true);
}

void TfmMain::rzbMuteInAClick(QObject* sender) {
    MuteClicked(*this, sender, false);
}

void TfmMain::rzbMuteBackupInAClick(QObject* sender) {
    MuteClicked(*this, sender, true);
}

// Setting a button's state raises no click: nothing is stored or sent here.
void TfmMain::MirrorPhaseToLinked(int channel, bool inverted) {
    const QString caption = PhaseCaption(*this, inverted);
    for (int c : GroupMembers(*unitControl, channel)) {
        auto* main = Control<TRzBmpButton>("rzbPhase", c);
        auto* mirror = Control<TRzBmpButton>("rzbPhaseBackup", c);
        if (main == nullptr || mirror == nullptr) return;
        main->SetDown(inverted);
        mirror->SetDown(inverted);
        main->SetCaption(caption);
        mirror->SetCaption(caption);
    }
}

void TfmMain::MirrorMuteToLinked(int channel, bool muted) {
    for (int c : GroupMembers(*unitControl, channel)) {
        auto* main = Control<TRzBmpButton>("rzbMute", c);
        auto* mirror = Control<TRzBmpButton>("rzbMuteBackup", c);
        if (main == nullptr || mirror == nullptr) return;
        main->SetDown(muted);
        mirror->SetDown(muted);
    }
}

// ---- Delay ----

void TfmMain::isDelayInAChange(QObject* sender) {
    if (loading) return;
    auto* slider = qobject_cast<TAdvTrackBar*>(sender);
    if (slider == nullptr) return;
    const int ch = GetTag(slider);
    if (tmSlider.isActive()) {
        // The jump of the click that focused the slider: back to the stored
        // delay, which the device has already; nothing to store or send.
        LoadingScope quiet(*this);
        slider->SetPosition(unitControl->GetDelay(ch));
        return;
    }
    auto* box = Control<TCurvyEdit>("cvdDelay", ch);
    auto* marker = Control<QWidget>("imDelay", ch);
    auto* line = Control<QLabel>("lbDelayLine", ch);
    auto* time = Control<QLabel>("lbFftDelayTime", ch);
    if (box == nullptr || marker == nullptr || line == nullptr || time == nullptr) return;
    const int p = slider->Position();
    const int left = layout::DelayMarkerLeft(p, line->x(), line->width(), slider->Max());
    marker->move(left, marker->y());
    const QString text = Q(DelayText(p, unitControl->GetDelayUnit()));
    box->setText(text);
    time->setText(text);
    PlaceDelayTime(time, marker);
    EditSetting("delay", ch, p);
    MirrorDelayToLinked(ch, p, left);
}

void TfmMain::isDelayInAEnter() {
    tmSlider.start();
}

void TfmMain::cvdDelayInAExit(QObject* sender) {
    auto* edit = qobject_cast<TCurvyEdit*>(sender);
    if (edit == nullptr) return;
    auto* slider = Control<TAdvTrackBar>("isDelay", GetTag(edit));
    if (slider == nullptr) return;
    const int unit = unitControl->GetDelayUnit();
    LLineEditEntryBox box(*edit);
    LControlPartner<TAdvTrackBar> partner(*slider);
    RunValueEntry(
        box, partner,
        [unit](std::string_view text, const PartnerState& s) {
            return DecideDelayEntry(text, unit, s);
        },
        [unit](int position) { return DelayText(position, unit); }, true);
}

void TfmMain::rzbUnit0Click(QObject* sender) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    if (button == nullptr) return;
    const int unit = GetTag(button);
    for (int c = 0; c < 12; ++c) {
        auto* box = Control<TCurvyEdit>("cvdDelay", c);
        auto* slider = Control<TAdvTrackBar>("isDelay", c);
        auto* time = Control<QLabel>("lbFftDelayTime", c);
        if (box == nullptr || slider == nullptr || time == nullptr) return;
        const QString text = Q(DelayText(slider->Position(), unit));
        box->setText(text);
        time->setText(text);
    }
    if (!loading) EditSetting("delay.unit", -1, unit);
}

void TfmMain::MirrorDelayToLinked(int channel, int position, int markerLeft) {
    LoadingScope quiet(*this);
    const QString text = Q(DelayText(position, unitControl->GetDelayUnit()));
    for (int c : GroupMembers(*unitControl, channel)) {
        auto* box = Control<TCurvyEdit>("cvdDelay", c);
        auto* slider = Control<TAdvTrackBar>("isDelay", c);
        auto* marker = Control<QWidget>("imDelay", c);
        auto* time = Control<QLabel>("lbFftDelayTime", c);
        auto* line = Control<QLabel>("lbDelayLine", c);
        if (!box || !slider || !marker || !time || !line) break;
        marker->move(markerLeft, marker->y());
        PlaceDelayTime(time, marker);
        line->setText(Dashes(DelayDashCount(markerLeft - line->x())));
        box->setText(text);
        time->setText(text);
        slider->SetPosition(position);
    }
}

void TfmMain::PlaceDelayMarker(int channel) {
    auto* marker = Control<QWidget>("imDelay", channel);
    auto* line = Control<QLabel>("lbDelayLine", channel);
    auto* time = Control<QLabel>("lbFftDelayTime", channel);
    if (marker == nullptr || line == nullptr || time == nullptr) return;
    PlaceDelayTime(time, marker);
    line->setText(Dashes(DelayDashCount(marker->x() - line->x())));
}

void TfmMain::lbDelayLineInAMouseDown(QObject* sender, int x, int y) {
    auto* line = qobject_cast<QLabel*>(sender);
    if (line == nullptr) return;
    auto* marker = Control<QWidget>("imDelay", GetTag(line));
    if (marker == nullptr) return;
    if (DelayMarkerHit(x, y, marker->x() - line->x(), line->height())) delayDragging = 1;
}

void TfmMain::lbDelayLineInAMouseMove(QObject* sender, int x, int y) {
    auto* line = qobject_cast<QLabel*>(sender);
    if (line == nullptr) return;
    const int ch = GetTag(line);
    auto* marker = Control<QWidget>("imDelay", ch);
    auto* slider = Control<TAdvTrackBar>("isDelay", ch);
    if (marker == nullptr || slider == nullptr) return;
    if (delayDragging != 1) {
        const bool over = DelayMarkerHit(x, y, marker->x() - line->x(), line->height());
        line->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    const int w = line->width();
    slider->SetPosition(DelayDragPosition(x, w, slider->Max()));
    line->setText(Dashes(DelayDragDashCount(std::min(x, w - 75))));
}

void TfmMain::lbDelayLineInAMouseUp() {
    delayDragging = 0;
}
