#pragma once
// Child controls of a PEQ band editor row. Each carries its row (the Tag of
// the original controls) and hands its events to the editor box.

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

class TMyPEQBase;

// Value box (frequency, Q or gain). While the user types it takes any text of
// up to 7 characters; the editor judges the text on Enter and when the focus
// leaves the box. Texts set from code may be longer ("20.16KHz").
class PeqValueEdit : public QLineEdit {
    Q_OBJECT
  public:
    enum Kind { kFreq, kQ, kGain };
    PeqValueEdit(TMyPEQBase* box, Kind kind, int row);
    int Tag() const { return row_; }
    Kind ValueKind() const { return kind_; }
    void Detach() { box_ = nullptr; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    TMyPEQBase* box_;
    Kind kind_;
    int row_;
};

// Spin button without a text: an up and a down arrow. A click moves the
// position by one within the range and then reports the click.
class PeqUpDown : public QWidget {
    Q_OBJECT
  public:
    PeqUpDown(int minimum, int maximum, int position, int row, QWidget* parent);
    int Tag() const { return row_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Stores the position within the range.
    void SetPosition(int position);
    // One step up (true) or down, as a click on that arrow.
    void Step(bool up);

  signals:
    void clicked(bool up);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int min_;
    int max_;
    int position_;
    int row_;
};

// Type list: list-only drop-down whose wheel events go to the owner first;
// when the owner marks them handled the selection does not move. Without the
// focus the wheel is the page's.
class PeqTypeList : public QComboBox {
    Q_OBJECT
  public:
    PeqTypeList(TMyPEQBase* box, int row);
    int Tag() const { return row_; }
    void Detach() { box_ = nullptr; }

  protected:
    void wheelEvent(QWheelEvent* event) override;

  private:
    TMyPEQBase* box_;
    int row_;
};
