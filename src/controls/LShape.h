#pragma once
// A filled rectangle with a one-pixel outline: the segments of the level meter
// and the frames around the spin buttons of the band editors.

#include <QColor>
#include <QWidget>

class LShape : public QWidget {
    Q_OBJECT
  public:
    explicit LShape(QWidget* parent = nullptr);
    QColor BrushColor() const { return brush_; }
    void SetBrushColor(const QColor& colour);
    QColor PenColor() const { return pen_; }
    void SetPenColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor brush_{Qt::white};
    QColor pen_{Qt::black};
};
