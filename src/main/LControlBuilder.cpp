/*
 * Every builder creates its control on the given parent and most pass it through Place, which sets
 * the object name from base plus channel suffix, stores the channel as the widget's tag only when
 * it is 0 or above, and applies the rectangle. Each builder then adds its kind's setup, such as a
 * range, items or a palette, and returns the control typed as created. The colour helpers write
 * only the Active and Inactive palette groups, so disabled controls keep their dim look.
 */
#include "LControlBuilder.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>

#include "LDeferredStyleSheet.h"
#include "LFitText.h"
#include "LGroupCaption.h"
#include "LMainLayout.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LProgressBar.h"
#include "MyPEQType10.h"

namespace ostrel::build {

namespace {

// Returns the same pointer with its own type, so a builder can go on calling methods of the
// specific class after placing it.
template <class W>
W* Place(W* w, const QString& base, int channel, QRect r) {
    w->setObjectName(Name(base, channel));
    if (channel >= 0) SetTag(w, channel);
    w->setGeometry(r);
    return w;
}

}  // namespace

void SetFontColour(QWidget* w, unsigned bgr) {
    // The low byte is red, the next green, the third blue: 0x0000FF00 gives red 0, green 255, blue
    // 0.
    const QColor c(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    QPalette p = w->palette();
    // Not the disabled group: a disabled control keeps the dim text.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::ButtonText, c);
        p.setColor(group, QPalette::WindowText, c);
    }
    w->setPalette(p);
    // FontColour reads this back; a widget never given it reads 0, since an empty QVariant
    // converts to 0.
    w->setProperty("FontColor", bgr);
}

QColor ValueTextColour() {
    return QColor(0xe8, 0xee, 0xf2);
}

QColor HighlightTextColour() {
    return QColor(0x00, 0xb0, 0x00);
}

void SetBoxTextColour(QWidget* box, const QColor& colour) {
    QPalette p = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Text, colour.isValid() ? colour : ValueTextColour());
    box->setPalette(p);
}

unsigned FontColour(const QWidget* w) {
    return w->property("FontColor").toUInt();
}

QString Name(const QString& base, int channel) {
    // Any negative channel, not only -1, gives the base name alone.
    if (channel < 0) return base;
    return base + QString::fromStdString(layout::ChannelSuffix(channel));
}

QGroupBox* Group(QWidget* parent, const QString& base, int channel, QRect r, const QString& title) {
    return Place(new QGroupBox(title, parent), base, channel, r);
}

QFrame* Panel(QWidget* parent, const QString& base, int channel, QRect r) {
    auto* f = Place(new QFrame(parent), base, channel, r);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QLabel* Label(QWidget* parent, const QString& base, int channel, QRect r, const QString& text,
              Qt::Alignment align) {
    auto* l = Place(new QLabel(text, parent), base, channel, r);
    l->setAlignment(align);
    return l;
}

QLabel* Caption(QWidget* parent, const QString& base, int channel, QRect r, const QString& text) {
    return Place(new LGroupCaption(text, parent), base, channel, r);
}

LFitLabel* FitLabel(QWidget* parent, const QString& base, int channel, QRect r, const QString& text,
                    Qt::Alignment align) {
    auto* l = Place(new LFitLabel(text, parent), base, channel, r);
    l->setAlignment(align);
    return l;
}

TCurvyEdit* ValueBox(QWidget* parent, const QString& base, int channel, QRect r,
                     const QString& text) {
    auto* e = Place(new TCurvyEdit(parent), base, channel, r);
    e->setText(text);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

TAdvTrackBar* Slider(QWidget* parent, const QString& base, int channel, QRect r, int min, int max,
                     int position, int pageStep) {
    // A square or taller rectangle gives a vertical slider: 20×100 is vertical, 100×20 horizontal.
    const auto orientation = r.height() >= r.width() ? Qt::Vertical : Qt::Horizontal;
    auto* s = Place(new TAdvTrackBar(orientation, parent), base, channel, r);
    // The range is set before the position, so the position is taken against min..max rather than
    // the slider's earlier range.
    s->setRange(min, max);
    s->setPageStep(pageStep);
    s->setValue(position);
    return s;
}

TUpDown* UpDown(QWidget* parent, const QString& base, int channel, QRect r, int min, int max,
                int position) {
    auto* u = Place(new TUpDown(parent), base, channel, r);
    u->setRange(min, max);
    u->SetPosition(position);
    return u;
}

TRzComboBox* DropDown(QWidget* parent, const QString& base, int channel, QRect r,
                      const QStringList& items, int index) {
    auto* c = Place(new TRzComboBox(parent), base, channel, r);
    // The items go in before the index is chosen, so the index picks among these items.
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

TRzBmpButton* Button(QWidget* parent, const QString& base, int channel, QRect r,
                     const QString& caption, bool toggle) {
    auto* b = Place(new TRzBmpButton(caption, parent), base, channel, r);
    b->SetToggle(toggle);
    // On the button itself, so the page palette stays in force elsewhere;
    // a pressed toggle (mute, polarity, page, band) must read as pressed.
    // Most buttons sit on pages not shown at start: the sheet waits for the
    // button to show.
    static const QString kFace = QStringLiteral(
        "TRzBmpButton { background: #3d4a5c; border: 1px solid #6b7b90; border-radius: 3px;"
        " padding: 1px 4px; }"
        "TRzBmpButton:checked { background: #1d6a40; border-color: #8fd18f; }"
        "TRzBmpButton:hover { border-color: #b0c4dc; }"
        "TRzBmpButton:disabled { color: #808080; background: #333b46; }");
    SetStyleSheetWhenShown(b, kFace);
    // The style sheet takes the caption's colour from the button's own
    // palette, which would be black on the dark face: white, as the page's.
    QPalette p = b->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::ButtonText, Qt::white);
    b->setPalette(p);
    return b;
}

LProgressBar* Meter(QWidget* parent, const QString& base, int channel, QRect r,
                    const LMeterZones& zones) {
    // The meter gets its zones and the rectangle's size at construction, before Place gives it the
    // geometry.
    return Place(new LProgressBar(parent, zones, r.size()), base, channel, r);
}

TMyPEQType10* PeqEditor(QWidget* parent, const QString& base, int channel, QRect r, int rows) {
    auto* p = Place(new TMyPEQType10(parent, rows), base, channel, r);
    // The row count serves twice: for the constructor and as the editor's channel number.
    p->SetChannelNumber(rows);
    // A row that is left goes back to the normal text, not to black on the
    // dark boxes.
    p->SetLabelColor(ValueTextColour());
    // Repainted after the label colour is set, so the rows show it at once.
    p->RePaint();
    return p;
}

LMyFFTDrawHpLp6dB* ResponsePlot(QWidget* parent, const QString& base, int channel, QRect r) {
    // Not passed through Place: the plot is named and tagged here, and only moved to the
    // rectangle's corner, since its size comes from ApplyMainWindowPlotSettings with r's width and
    // height.
    auto* p = new LMyFFTDrawHpLp6dB(parent);
    p->setObjectName(Name(base, channel));
    if (channel >= 0) SetTag(p, channel);
    p->move(r.topLeft());
    // Most of the window's plots sit on pages not shown at start.
    p->SetLayersWhenShown(true);
    // Called after SetLayersWhenShown, so the plot settings are applied with the layers already
    // waiting for the plot to show.
    ApplyMainWindowPlotSettings(*p, r.width(), r.height());
    return p;
}

}  // namespace ostrel::build
