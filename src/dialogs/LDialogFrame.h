#pragma once
// The frame every small window of the program shares: the dialog border in
// the centre of the screen, the dark background, the grey group box that
// carries the message and the buttons, the bitmap-style buttons, and the
// translation of its texts each time it is shown.
//
// Its buttons take no focus, so the frame gives the keys users expect:
// Return or Enter presses the button that confirms (`btnOK`, the password
// dialog's `RzBmpButton1`, `bnSet`; in a window whose one button is the
// closing `bnExit`, that one), Escape the one that withdraws (`btnCancel`,
// `bnCancel`, `btnExit`, `bnExit`) or closes the window where there is none,
// and Space confirms too while no control of the window holds the focus.
// The keys press the window's own buttons only, never those of a window it
// has opened. A window whose confirming button locks the device, stores or
// recalls a preset confirms from its entry box alone (ConfirmOnlyFrom).
// As in the main window, a drop-down or slider turns with the wheel only
// while it has the focus.

#include <QDialog>
#include <QMargins>
#include <QString>
#include <initializer_list>
#include <string_view>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The text of a language key through the dialogs' host; the English table
// when there is no host.
QString LangText(std::string_view key);
// The text of a language key in the English table.
QString EnglishLangText(std::string_view key);

class LDialogFrame : public QDialog {
    Q_OBJECT
  public:
    enum class TitleBar {
        NoButtons,  // a button of the dialog (or its driver) is the only way out
        CloseBox,   // system menu with its close box
    };
    explicit LDialogFrame(TitleBar titleBar, QWidget* parent = nullptr);
    // The window flags of such a title bar, for other windows of the same kind.
    static Qt::WindowFlags FrameFlags(TitleBar titleBar);

    // The buttons the keys press (nullptr: none); only the window's own.
    QPushButton* ConfirmButton() const;
    QPushButton* WithdrawButton() const;
    // Return and Enter confirm only while `entry` has the focus (nullptr:
    // nowhere), and Space never does.
    void ConfirmOnlyFrom(QWidget* entry);

    // The grey of the group box: red, green and blue 216 each.
    static constexpr int kGroupGrey = 216;
    // Room of a title bar beside its caption: icon, close box, margins.
    static constexpr int kTitleChrome = 110;
    // The width a title bar needs to show the caption whole.
    int TitleWidth() const;

    // Gives the widgets their style sheets before the first showing lays
    // the dialog out (LDeferredStyleSheet.h).
    void setVisible(bool visible) override;

  protected:
    // Runs every time the dialog is shown, before it becomes visible: sets
    // the caption and the texts of its controls in the current language.
    virtual void FormShow() {}

    // `sidePadding`: room left and right of the caption, less for a row of
    // narrow buttons.
    static QPushButton* MakeButton(const char* name, QWidget* parent, int sidePadding = 16);
    // A button of a row of three in a narrow dialog: 70 pixels wide at least,
    // with narrow side padding so that the caption fits.
    static QPushButton* MakeNarrowButton(const char* name, QWidget* parent);
    static QGroupBox* MakeGroupBox(const char* name, QWidget* parent);
    static QLabel* MakeInfoSymbol(QWidget* parent);
    // The frame of a form: 12 pixels round the grey group box "GroupBox1",
    // whose column (returned) keeps `margins` and `spacing`; the dialog keeps
    // the size of its contents when `fixedSize`. The group comes back
    // through `group`.
    QVBoxLayout* BuildGroupColumn(QGroupBox*& group, QMargins margins, int spacing,
                                  bool fixedSize = true);
    // The information symbol beside a centred label named `name`, added to
    // the column as one row. Returns the label.
    static QLabel* AddMessageRow(QVBoxLayout* column, QWidget* group, const char* name,
                                 const QString& text = QString());
    // A row of buttons centred between two stretches, `spacing` apart (the
    // style's spacing when negative), added to the column.
    static QHBoxLayout* AddCentredButtons(QVBoxLayout* column,
                                          std::initializer_list<QPushButton*> buttons,
                                          int spacing = -1);
    // The body of the message dialogs: the grey group box "GroupBox1" with
    // the information symbol beside a centred message label (named
    // `labelName`, holding `text`), over a centred row of two buttons named
    // `okName` and `cancelName`. Returns the label; the buttons come back
    // through `ok` and `cancel`.
    QLabel* BuildMessageBody(const char* labelName, const QString& text, const char* okName,
                             const char* cancelName, QPushButton*& ok, QPushButton*& cancel);

    // A dialog narrower than its caption widens when shown, so the title bar
    // does not cut the caption.
    void FitTitle();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool confirmRestricted_ = false;
    QWidget* confirmEntry_ = nullptr;  // a control of this window
};
