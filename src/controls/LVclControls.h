#pragma once
// Thin stand-ins for the form controls of the main window where a handler
// relies on a behaviour plain Qt widgets lack: a Tag (the channel of the
// control), a change event raised when the position is set from code, the
// enter/exit and key events of a value box, a bitmap button whose pressed
// state set from code raises no click. Everything else is the Qt widget.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace ostrel {

// The Tag of any control: the channel 0..11 (or the page index of a page
// button); 0 when never set, as the form's default.
inline constexpr const char* kTagProperty = "Tag";
int GetTag(const QObject* control);
void SetTag(QObject* control, int tag);

// The platform's focus rule: the focus going to another window, to a popup or
// to the menu bar comes back to the same control afterwards; only a move to
// another control of the window leaves it (and so applies a typed value).
bool LeavesTheControl(Qt::FocusReason reason);
// Leaving a value box is an entry only when the user has edited its text
// since the program last wrote it: an untouched box holds the program's own
// text, often a rounded form of the value (294 samples show as "3.062ms"),
// and reading that back must neither move the device nor resend it.
bool LeavingIsAnEntry(const QLineEdit& box, Qt::FocusReason reason);

// The platform's wheel rule: a slider, up-down or list turns with the wheel
// only while it has the keyboard focus; otherwise the wheel is the page's and
// the scroll area around it scrolls. True when the event was left to the parent.
bool WheelGoesToPage(const QWidget& control, QWheelEvent* e);

// The same wheel rule for the plain Qt controls of a window (the small windows
// are built from them): every drop-down, spin box and slider under `window`
// turns with the wheel only while it has the focus, and the wheel gives it
// none. Scroll bars and lists keep their wheel. Called again, it takes in the
// controls added since.
void KeepTheWheelForTheFocus(QWidget& window);

// Return or the keypad's Enter: the keys a value box acts on.
inline bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace ostrel

// Value box. Acts on Enter, whatever the text, and on leaving it for another
// control of the window with a text the user has edited (LeavingIsAnEntry;
// the handlers decide what to do). Switching to another window, opening a
// popup or the menu is not leaving: a half-typed text stays as it is.
class TCurvyEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TCurvyEdit(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    void SetText(const QString& t) { setText(t); }

  signals:
    void OnEnter(QObject* sender);
    void OnExit(QObject* sender);
    // Every key pressed in the box, before the box handles it.
    void OnKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// Slider. Setting the position from code keeps it within Min..Max and raises
// OnChange whenever the requested position differs from the current one, even
// when the range then holds the slider where it was (a handler relies on it).
// A vertical slider has Min at the bottom, as the original's trackbars. The
// wheel moves it only while it has the focus (a click or Tab gives it).
class TAdvTrackBar : public QSlider {
    Q_OBJECT
  public:
    explicit TAdvTrackBar(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);
    int Position() const { return value(); }
    void SetPosition(int position);
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }

  signals:
    void OnChange(QObject* sender);

  protected:
    void wheelEvent(QWheelEvent* e) override;

  private:
    bool settingFromCode_ = false;
};

// Bitmap button. A toggle (GroupIndex set) flips its pressed state on a click
// and then raises clicked(); SetDown from code raises nothing.
class TRzBmpButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TRzBmpButton(const QString& caption = QString(), QWidget* parent = nullptr);
    bool Down() const { return isCheckable() ? isChecked() : isDown(); }
    void SetDown(bool down);
    // Toggle behaviour (the original's GroupIndex with AllowAllUp).
    void SetToggle(bool on) { setCheckable(on); }
    QString Caption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
};

// Drop-down. User handlers connect to activated(); an index set from code
// raises nothing there. The wheel turns it only while it has the focus, and
// never when it is made deaf to the wheel; the wheel gives it no focus.
class TRzComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit TRzComboBox(QWidget* parent = nullptr);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int i) { setCurrentIndex(i); }
    void SetIgnoreWheel(bool on) { ignoreWheel_ = on; }

  protected:
    void wheelEvent(QWheelEvent* e) override;

  private:
    bool ignoreWheel_ = false;
};

// Up-down: two arrows that step a position, and nothing else. Its value is
// shown by the value box beside it, so there is nothing to type into here.
// The upper arrow steps up, the lower one down (held, they repeat); Up and
// Down keys step too, and the wheel while it has the focus (a click on an
// arrow does not give it the focus; Tab does). OnChanging(sender, newPosition) is raised
// when the position changes, from the arrows or from code.
class TUpDown : public QWidget {
    Q_OBJECT
  public:
    explicit TUpDown(QWidget* parent = nullptr);
    int Position() const { return value_; }
    void SetPosition(int p);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void setRange(int min, int max);
    // One arrow click: n steps up (negative: down), within the range.
    void stepBy(int n) { SetPosition(value_ + n); }
    // Which arrow lies under a point of the control: +1 up, -1 down.
    int ArrowAt(QPoint p) const { return p.y() < height() / 2 ? 1 : -1; }
    QSize sizeHint() const override { return {18, 24}; }

  signals:
    void OnChanging(QObject* sender, int newPosition);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    int min_ = 0, max_ = 100, value_ = 0;
    int pressed_ = 0;  // the arrow held down: +1, -1, or 0
    QTimer* repeat_ = nullptr;
};
