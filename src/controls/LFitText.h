#pragma once
// Texts shown whole in little room: a name of eight wide letters in a small
// box, a delay value at the end of its line. Where the text would not fit at
// the control's own font, it is drawn in a smaller one; no glyph is cut.
//
// The label judges the fit on the text's ink, the pixels it paints, measured
// at the device pixel ratio it is drawn at: accents above capitals and the
// tails of g, j, p, q and y take their room, and a line of capitals may
// stand in a band no taller than the capitals.

#include <QLabel>
#include <QPointer>

class QLineEdit;

namespace ostrel {

class LFitLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LFitLabel(const QString& text, QWidget* parent = nullptr);

    // The ink also stays `clear` pixels inside the contents rectangle of
    // `box` (the frame the label lies on, or the panel that holds it), where
    // the label reaches beyond it.
    void KeepInside(QWidget* box, int clear = 1);

    // The pixel size of the font the text was last drawn in.
    int DrawnPixelSize() const { return drawnPixelSize_; }

    // The smallest font tried; a text that does not fit even so is drawn in
    // it, kept to the room's left and top.
    static constexpr int kSmallestPixelSize = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QRect Room() const;  // where the ink may go, in the label's coordinates
    QPointer<QWidget> box_;
    int clear_ = 0;
    int drawnPixelSize_ = 0;
};

// A line edit that keeps its whole text in view: a text wider than the box
// is shown in a smaller font rather than scrolled, and a shorter one in the
// box's own font again.
void KeepTextWhole(QLineEdit* box);

// The width a line edit takes beside its text: its frame and its own margin
// of 2 pixels, on both sides (text margins set on it not included).
int LineEditChromeWidth(const QLineEdit* box);

}  // namespace ostrel
