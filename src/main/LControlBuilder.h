#pragma once
// One builder per control kind of the main window. Each names the control by
// its base name and the channel suffix ("InA".."InD", "Out1".."Out8"; channel
// -1 for a single control), stores the channel as its Tag and places it.

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include "LVclControls.h"

class QFrame;
class QGroupBox;
class QLabel;
class QWidget;
class LProgressBar;
class TMyPEQType10;
struct LMeterZones;

namespace ostrel {

class LFitLabel;
class LMyFFTDrawHpLp6dB;

namespace build {

// A caption's colour (a platform colour 0x00BBGGRR), kept as the property
// "FontColor" for whoever reads it back.
void SetFontColour(QWidget* w, unsigned bgr);
unsigned FontColour(const QWidget* w);

// Text colours of the value boxes on the window's dark panels: the normal
// text, and the highlight of a selected PEQ row or a dragged cut-off (the
// original's black and green on white boxes, turned so that both read).
QColor ValueTextColour();
QColor HighlightTextColour();
// A box's value text in the given colour; an invalid colour: the normal one.
void SetBoxTextColour(QWidget* box, const QColor& colour = QColor());

// base + the channel suffix; base alone for channel -1.
QString Name(const QString& base, int channel);

QGroupBox* Group(QWidget* parent, const QString& base, int channel, QRect r,
                 const QString& title = QString());
QFrame* Panel(QWidget* parent, const QString& base, int channel, QRect r);
QLabel* Label(QWidget* parent, const QString& base, int channel, QRect r, const QString& text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// A title on its group box's top border, which stops short of the text
// (LGroupCaption.h).
QLabel* Caption(QWidget* parent, const QString& base, int channel, QRect r, const QString& text);
// A label whose text shows whole in its room, in a smaller font where needed
// (LFitText.h).
LFitLabel* FitLabel(QWidget* parent, const QString& base, int channel, QRect r, const QString& text,
                    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
TCurvyEdit* ValueBox(QWidget* parent, const QString& base, int channel, QRect r,
                     const QString& text);
TAdvTrackBar* Slider(QWidget* parent, const QString& base, int channel, QRect r, int min, int max,
                     int position, int pageStep = 10);
TUpDown* UpDown(QWidget* parent, const QString& base, int channel, QRect r, int min, int max,
                int position);
TRzComboBox* DropDown(QWidget* parent, const QString& base, int channel, QRect r,
                      const QStringList& items, int index);
TRzBmpButton* Button(QWidget* parent, const QString& base, int channel, QRect r,
                     const QString& caption, bool toggle);
LProgressBar* Meter(QWidget* parent, const QString& base, int channel, QRect r,
                    const LMeterZones& zones);
TMyPEQType10* PeqEditor(QWidget* parent, const QString& base, int channel, QRect r, int rows);
LMyFFTDrawHpLp6dB* ResponsePlot(QWidget* parent, const QString& base, int channel, QRect r);

}  // namespace build
}  // namespace ostrel
