#pragma once
// A title that lies on the top border of its group box, as the box's own
// caption would: the ground behind its text hides the border there, a few
// pixels beyond the text on each side, so no line runs through the letters.
// Elsewhere the label is transparent and the border shows through it.

#include <QLabel>

namespace ostrel {

class LGroupCaption : public QLabel {
    Q_OBJECT
  public:
    explicit LGroupCaption(const QString& text, QWidget* parent = nullptr);

    // The clear ground beside the text, in pixels of the window.
    static constexpr int kGap = 3;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ostrel
