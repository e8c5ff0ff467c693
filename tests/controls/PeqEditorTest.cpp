// The PEQ band editors driven as a user drives them: typing, Enter, leaving
// the box, spin buttons, the type list, the bypass button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <utility>

#include "LColor.h"
#include "LPeqChildren.h"
#include "LShape.h"
#include "MyPEQAllpass2Steps.h"
#include "MyPEQType10.h"
#include "MyPEQType8.h"

// gtest finds these printers by argument-dependent lookup on QString and QColor, so they must sit
// in Qt's namespace; a failed comparison then prints the quoted text or the colour name instead of
// raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QColor& colour, std::ostream* os) {
    *os << colour.name().toStdString();
}
QT_END_NAMESPACE

namespace peq_editor_test {

namespace {

// Sends a press and its release straight to the widget, bypassing the focus; with key 0 only the
// text travels, which a line edit inserts as typed characters.
void SendKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &down);
    QApplication::sendEvent(w, &up);
}

// Local and scene positions are both the widget-local point; the press carries the button in its
// held buttons and the release carries none, as a real click does.
void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF local(at);
    const QPointF global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Row highlighting is read from the palette's text role, not from a style sheet.
QColor TextColour(QWidget* w) {
    return w->palette().color(QPalette::Text);
}
// The bypass state shows in the button's face colour, read from the palette's button role.
QColor Face(QPushButton* b) {
    return b->palette().color(QPalette::Button);
}

// A window holding one editor, laid out as the main window lays out its input
// boxes (582 x 270, 8 rows), and a second widget to move the focus to.
template <class Box>
struct Host {
    QWidget window;
    Box* box;
    QLineEdit* elsewhere;
    // Counts OnChange calls made after construction ends; tests reset it to zero before the steps
    // they measure.
    int changes = 0;
    // The sender of the latest OnChange; the editor passes itself, not the child control that
    // changed.
    QObject* lastSender = nullptr;

    // Defaults match the main window's input boxes: 582 wide, 8 rows, no spin buttons; the 270
    // height is fixed for every host.
    explicit Host(int width = 582, int rows = 8, bool spins = false) {
        window.resize(700, 400);
        box = new Box(&window);
        elsewhere = new QLineEdit(&window);
        elsewhere->setGeometry(600, 350, 80, 20);
        box->resize(width, 270);
        box->SetChannelNumber(rows);
        box->SetUpdownVisable(spins);
        box->SetLabelColor(Qt::black);
        box->SetEditBackColor(Qt::white);
        box->SetBypassBackColor(ToQColor(0xC0C0C0));
        box->RePaint();
        window.show();
        // Focus moves only inside an active window, and the typing helpers rely on focus-in and
        // focus-out reaching the editor's boxes.
        Activate();
        // Assigned last, so the OnChange that SetChannelNumber and the other setup calls may raise
        // stays out of the count.
        box->SetOnChange([this](QObject* sender) {
            ++changes;
            lastSender = sender;
        });
    }

    // The focus rests outside the editor, in an active window.
    void Activate() {
        window.activateWindow();
        // Activation is asynchronous; processing events lets it take effect before the focus is
        // set.
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        elsewhere->setFocus();
    }

    // Types a text into a value box as a user does: focus, select all, keys.
    void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        // With everything selected, Delete empties the box, so an empty text is entered as a user
        // would clear it.
        if (text.isEmpty()) SendKey(edit, Qt::Key_Delete);
        // Each character goes as text with no key code, so it is inserted as typed and still
        // passes the box's length limit.
        for (QChar c : text) SendKey(edit, 0, QString(c));
    }
    void Enter(QLineEdit* edit, const QString& text) {
        Type(edit, text);
        SendKey(edit, Qt::Key_Return);
    }
    void Leave() { elsewhere->setFocus(); }
};

}  // namespace

// One SetEqParamValue fills all five columns of a row and raises exactly one OnChange, as the
// count of 1 below shows.
TEST(TMyPEQType10, SetEqParamValueShowsAndReportsTheBand) {
    Host<TMyPEQType10> h;
    h.box->SetEqParamValue(0, 1000, 20, 0, 0, false);
    EXPECT_EQ(h.box->FreqEdit(0)->text(), "1.00KHz");
    EXPECT_EQ(h.box->QEdit(0)->text(), "1.26");
    EXPECT_EQ(h.box->GainEdit(0)->text(), "0.0dB");
    EXPECT_EQ(h.box->GetTypeValue(0), 0);
    EXPECT_DOUBLE_EQ(h.box->GetFreqValue(0), 1000.0);
    EXPECT_DOUBLE_EQ(h.box->GetQValue(0), 1.26);
    EXPECT_DOUBLE_EQ(h.box->GetGainValue(0), 0.0);
    EXPECT_EQ(h.changes, 1);
    EXPECT_EQ(h.lastSender, h.box);

    // Gain: hundredths truncated, a hundredths digit above 5 rounds up; the
    // text shows the value given.
    h.box->SetEqParamValue(1, 1000, 20, 3.56, 2, true);
    EXPECT_NEAR(h.box->GetGainValue(1), 3.6, 1e-12);
    EXPECT_EQ(h.box->GainEdit(1)->text(), "3.6dB");
    EXPECT_TRUE(h.box->GetBypassValue(1));
    EXPECT_EQ(h.box->GetTypeValue(1), 2);
    h.box->SetEqParamValue(1, 1000, 20, -3.56, 2, false);
    EXPECT_NEAR(h.box->GetGainValue(1), -3.5, 1e-12);
    EXPECT_EQ(h.box->GainEdit(1)->text(), "-3.6dB");

    h.box->SetGainValue(2, 2.5);
    EXPECT_EQ(h.box->GainEdit(2)->text(), "2.5dB");
    EXPECT_DOUBLE_EQ(h.box->GetGainValue(2), 2.5);
    // Three SetEqParamValue calls and one SetGainValue give four changes: each set call reports
    // once.
    EXPECT_EQ(h.changes, 4);
}

TEST(TMyPEQType10, SetFreqValueSnapsToTheGrid) {
    Host<TMyPEQType10> h;
    struct Case {
        double hz;
        int position;
        const char* text;
    };
    // The grid is 1000 * 2^(position/30) Hz: 1020 gives 30*log2(1.02) = 0.86, position 1, 1019.4
    // Hz shown as 1.02KHz; 980 gives -0.87, position -1, 977.2 Hz; 20000 and 19.7 land on the ends
    // 130 and -170.
    const Case cases[] = {{1010, 0, "1.00KHz"},      {1020, 1, "1.02KHz"},
                          {980, -1, "977.2Hz"},      {19.7, -170, "19.7Hz"},
                          {20000, 130, "20.16KHz"},  {1337.0, 12, "1.32KHz"},
                          {17371.7, 123, "17.15KHz"}};
    for (const Case& c : cases) {
        h.box->SetFreqValue(3, c.hz);
        EXPECT_EQ(h.box->FreqEdit(3)->text(), c.text) << c.hz;
        // The stored value is the grid frequency, not the one asked for, so it is checked against
        // the position.
        EXPECT_NEAR(h.box->GetFreqValue(3), 1000.0 * std::pow(2.0, c.position / 30.0), 1e-9);
    }
    // Seven cases, seven SetFreqValue calls, each reporting once even when the position repeats.
    EXPECT_EQ(h.changes, 7);
}

TEST(TMyPEQType10, LayoutOfTheMainWindowBoxes) {
    Host<TMyPEQType10> in(582, 8);
    TMyPEQType10* box = in.box;
    // W = 102, H = 29.
    EXPECT_EQ(box->FreqEdit(0)->geometry().topLeft(), QPoint(40, 22));
    EXPECT_EQ(box->QEdit(0)->geometry().topLeft(), QPoint(150, 22));
    EXPECT_EQ(box->GainEdit(0)->geometry().topLeft(), QPoint(260, 22));
    EXPECT_EQ(box->GainEdit(0)->width(), 102);
    // Row 7 sits at 22 + 7 * 29 = 225; the type list is wider than a value box.
    EXPECT_EQ(box->TypeList(7)->geometry().topLeft(), QPoint(370, 22 + 7 * 29));
    EXPECT_EQ(box->TypeList(7)->width(), 110);
    EXPECT_EQ(box->BypassButton(0)->x(), 486);
    EXPECT_EQ(box->BypassButton(0)->width(), 88);
    EXPECT_EQ(box->BypassButton(0)->height(), box->GainEdit(0)->height());
    EXPECT_EQ(box->RowLabel(7)->geometry().topLeft(), QPoint(12, 23 + 7 * 29));
    EXPECT_EQ(box->RowLabel(7)->text(), "8");
    for (int r = 0; r < 8; ++r) EXPECT_TRUE(box->GainEdit(r)->isVisible()) << r;
    // The editor holds 50 rows in all; those past the count are hidden and parked at y 10000
    // rather than deleted.
    for (int r = 8; r < 50; ++r) {
        EXPECT_FALSE(box->BypassButton(r)->isVisible()) << r;
        EXPECT_EQ(box->BypassButton(r)->y(), 10000) << r;
        EXPECT_EQ(box->FreqEdit(r)->y(), 10000) << r;
    }
    // Rows of one band line up.
    for (int r = 0; r < 8; ++r) {
        const int top = box->FreqEdit(r)->y();
        EXPECT_EQ(box->QEdit(r)->y(), top);
        EXPECT_EQ(box->TypeList(r)->y(), top);
        EXPECT_EQ(box->BypassButton(r)->y(), top);
    }

    // Nine rows in the same height give H = 239 / 9 = 26; a narrower box gives W = 76 and a
    // narrower bypass button.
    Host<TMyPEQType10> out(452, 9);  // W = 76, H = 26
    EXPECT_EQ(out.box->BypassButton(8)->geometry().topLeft(), QPoint(78 + 4 * 76, 22 + 8 * 26));
    EXPECT_EQ(out.box->BypassButton(8)->width(), 62);
    EXPECT_EQ(out.box->TypeList(0)->x(), 64 + 3 * 76);
    EXPECT_FALSE(out.box->GainEdit(9)->isVisible());
}

TEST(TMyPEQType10, TitlesAndSpinButtonsTakeTheirPlaces) {
    QWidget window;
    auto* box = new TMyPEQType10(&window);
    box->resize(582, 270);
    box->SetChannelNumber(8);
    box->SetTitleVisable(true);  // lays out: title 13, H = (270 - 15 - 13 - 16) / 8 = 28
    EXPECT_EQ(box->TitleLabel(0)->geometry(), QRect(12, 15, 20, 28));
    // Title 5 (the bypass column) starts 33 past the gain box's slot: 40 + 4 * 102 + 33 = 481.
    EXPECT_EQ(box->TitleLabel(5)->geometry(), QRect(40 + 4 * 102 + 33, 15, 87, 28));
    EXPECT_EQ(box->TitleLabel(2)->text(), "Q");
    // Row 1 moves down by the 13-pixel title: 15 + 13 + 28 + 8 - 1 = 63.
    EXPECT_EQ(box->FreqEdit(1)->y(), 15 + 13 + 28 + 8 - 1);

    QWidget window2;
    auto* spins = new TMyPEQType10(&window2);
    spins->resize(582, 270);
    spins->SetChannelNumber(8);
    spins->SetUpdownVisable(true);
    window2.show();
    const QRect gain = spins->GainEdit(3)->geometry();
    // With spin buttons the gain box gives up 20 pixels of its 102 to the spin beside it.
    EXPECT_EQ(gain.width(), 82);
    // The spin sits one pixel inside the box's height, and its frame overlaps the box's right edge
    // by one pixel.
    EXPECT_EQ(spins->GainUpDown(3)->geometry(),
              QRect(gain.right() + 1, gain.top() + 1, 20, gain.height() - 2));
    EXPECT_EQ(spins->SpinFrame(3, 2)->geometry(),
              QRect(gain.right(), gain.top(), 22, gain.height()));
    EXPECT_TRUE(spins->GainUpDown(3)->isVisible());
    // The frequency spin's range is the grid's, from 19.7 Hz at -170 to 20.16 kHz at 130.
    EXPECT_EQ(spins->FreqUpDown(0)->Min(), -170);
    EXPECT_EQ(spins->FreqUpDown(0)->Max(), 130);
    // Q position 20 is the starting Q of 1.26; the gain spin's 120 is the +12 dB top in tenths.
    EXPECT_EQ(spins->QUpDown(0)->Position(), 20);
    EXPECT_EQ(spins->GainUpDown(0)->Max(), 120);

    // Spin buttons switched on after the layout take their places too, and
    // the bands keep their types.
    QWidget window3;
    auto* late = new TMyPEQType10(&window3);
    late->resize(582, 270);
    late->SetChannelNumber(8);
    // Here the layout happens before spins are switched on, and a type is set in between to check
    // that enabling spins keeps it.
    late->RePaint();
    late->SetTypeValue(3, 5);
    late->SetUpdownVisable(true);
    EXPECT_EQ(late->GainEdit(3)->geometry(), gain);
    EXPECT_EQ(late->GainUpDown(3)->geometry(), spins->GainUpDown(3)->geometry());
    EXPECT_EQ(late->GetTypeValue(3), 5);
}

// A box laid out at its construction size keeps that layout: SetChannelNumber and RePaint without
// a resize leave all 50 rows where they were.
TEST(TMyPEQType10, ConstructionSizeIsNeverLaidOutAgain) {
    QWidget window;
    auto* box = new TMyPEQType10(&window);
    // Start texts: the row index, Q 1.26, 0.0dB; the lists hold the eleven
    // texts with entry 1 selected.
    EXPECT_EQ(box->FreqEdit(7)->text(), "7");
    EXPECT_EQ(box->QEdit(7)->text(), "1.26");
    EXPECT_EQ(box->GainEdit(7)->text(), "0.0dB");
    ASSERT_EQ(box->TypeList(0)->count(), 11);
    EXPECT_EQ(box->TypeList(0)->itemText(10), " Band Stop  ");
    // Every row, up to the last, starts on entry 1.
    EXPECT_EQ(box->GetTypeValue(49), 1);
    box->SetChannelNumber(8);
    box->RePaint();
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(box->BypassButton(49)->isVisible());
    // The construction layout gives H = 7, so row 49 stands at 15 + 343 + 8 - 1 = 365.
    EXPECT_EQ(box->FreqEdit(49)->y(), 15 + 7 * 49 + 8 - 1);  // H = 7
}

// A box given its row count at construction builds the rows past it on first
// use; they must match a full box's rows after the same steps, before and
// after a layout, and when the count grows.
TEST(TMyPEQType10, RowsPastTheStartCountMatchAFullBox) {
    // Everything about one row that a lazily built row could get wrong: places, visibility, texts
    // and the selected type.
    struct Row {
        QRect freq, spin, type, bypass;
        bool shown;
        QString freqText, bypassText, item3;
        int items, type_;
    };
    const auto rowOf = [](TMyPEQType10* b, int r) {
        return Row{b->FreqEdit(r)->geometry(),      b->GainUpDown(r)->geometry(),
                   b->TypeList(r)->geometry(),      b->BypassButton(r)->geometry(),
                   b->BypassButton(r)->isVisible(), b->FreqEdit(r)->text(),
                   b->BypassButton(r)->text(),      b->TypeList(r)->itemText(3),
                   b->TypeList(r)->count(),         b->GetTypeValue(r)};
    };
    const auto expectSame = [](const Row& a, const Row& b, int r) {
        EXPECT_EQ(a.freq, b.freq) << r;
        EXPECT_EQ(a.spin, b.spin) << r;
        EXPECT_EQ(a.type, b.type) << r;
        EXPECT_EQ(a.bypass, b.bypass) << r;
        EXPECT_EQ(a.shown, b.shown) << r;
        EXPECT_EQ(a.freqText, b.freqText) << r;
        EXPECT_EQ(a.bypassText, b.bypassText) << r;
        EXPECT_EQ(a.item3, b.item3) << r;
        EXPECT_EQ(a.items, b.items) << r;
        EXPECT_EQ(a.type_, b.type_) << r;
    };
    for (const bool layOut : {false, true}) {
        QWidget wFull, wLazy;
        auto* full = new TMyPEQType10(&wFull);
        // The second argument limits the rows built up front to 8; rows 8 to 49 come into being
        // when first used.
        auto* lazy = new TMyPEQType10(&wLazy, 8);
        for (TMyPEQType10* b : {full, lazy}) {
            b->SetChannelNumber(8);
            b->SetEqTypeString("LP -6dB", 3);
            b->SetBypassString("Bypass");
            if (layOut) {
                b->resize(582, 270);
                b->SetUpdownVisable(true);
                b->RePaint();
            }
            b->ChangeLanguage();
            b->SetChannelNumber(10);  // rows 8 and 9 keep their places until a new size
            // Row 30 lies beyond the count of 10, yet its value must be kept and read back like a
            // full box's.
            b->SetFreqValue(30, 2000);
        }
        wFull.show();
        wLazy.show();
        QApplication::processEvents();
        // Rows 8 and 9 were built late and became visible when the count grew; 30 and 49 stay
        // parked.
        for (int r : {0, 7, 8, 9, 30, 49}) expectSame(rowOf(full, r), rowOf(lazy, r), r);
        EXPECT_EQ(lazy->GetChannelNumber(), 10);
        EXPECT_DOUBLE_EQ(lazy->GetFreqValue(30), full->GetFreqValue(30));
    }
}

// A box's starting rows wait for its first showing; what was done to them
// meanwhile (the owner's start: layout, colours, language, values, selection)
// must leave them as a box that built them at once, Tab order included.
TEST(TMyPEQType10, RowsBuiltWhenFirstShownMatchRowsBuiltAtOnce) {
    // Members are built in declaration order, so the focus chain runs before, the editor's rows,
    // after.
    struct Side {
        QWidget window;
        QLineEdit* before = new QLineEdit(&window);
        TMyPEQType10* box = new TMyPEQType10(&window, 9);
        QLineEdit* after = new QLineEdit(&window);
    };
    // The owner's usual start-up order: geometry, count, colours, layout, texts, language, values,
    // then the selected row twice so a previous row exists.
    const auto start = [](TMyPEQType10* b, bool layOutAgain) {
        b->setGeometry(10, 30, 452, 270);
        b->SetChannelNumber(9);
        b->SetLabelColor(ToQColor(0xE0E0E0));
        b->RePaint();
        b->SetEditBackColor(ToQColor(0x121820));
        b->SetBypassBackColor(ToQColor(0xC0C0C0));
        b->SetEqTypeString("LP -6dB", 3);
        b->SetBypassString("Bypass");
        b->ChangeLanguage();
        // Gains r - 4.25 are negative for rows 0 to 4 and carry a hundredths digit; types run 0 to
        // 8; every third row is bypassed.
        for (int r = 0; r < 9; ++r)
            b->SetEqParamValue(r, 100.0 * (r + 1), r * 3, r - 4.25, r % 11, r % 3 == 0);
        b->SetNowIndex(4);
        b->SetNowIndex(2);
        if (layOutAgain) {  // a new size after the values: every type on entry 0
            b->resize(582, 270);
            b->RePaint();
        }
    };
    // Walks the focus chain once round from the first line edit, naming the editor's Tab-reachable
    // children by object name and the two outer edits as before and after.
    const auto tabOrder = [](Side& side) {
        QStringList order;
        QWidget* w = side.before;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order << (w->parentWidget() == side.box ? w->objectName()
                          : w == side.before            ? "before"
                                                        : "after");
            w = w->nextInFocusChain();
        } while (w != side.before);
        return order;
    };
    for (const bool layOutAgain : {false, true}) {
        Side atOnce, waiting;
        atOnce.box->FreqEdit(0);  // asking for a control builds the rows now
        start(atOnce.box, layOutAgain);
        start(waiting.box, layOutAgain);
        // Values and selections read back before the rows exist.
        for (int r = 0; r < 9; ++r) {
            EXPECT_EQ(waiting.box->GetTypeValue(r), atOnce.box->GetTypeValue(r)) << r;
            EXPECT_DOUBLE_EQ(waiting.box->GetGainValue(r), atOnce.box->GetGainValue(r)) << r;
            EXPECT_EQ(waiting.box->GetBypassValue(r), atOnce.box->GetBypassValue(r)) << r;
        }
        // Until the window is shown the waiting box has built no value boxes at all, yet the reads
        // above already answered.
        EXPECT_TRUE(waiting.box->findChildren<QLineEdit*>().isEmpty());
        atOnce.window.show();
        waiting.window.show();
        QApplication::processEvents();
        for (int r = 0; r < 9; ++r) {
            TMyPEQType10* a = atOnce.box;
            TMyPEQType10* b = waiting.box;
            for (const auto& [x, y] :
                 {std::pair<QWidget*, QWidget*>{a->FreqEdit(r), b->FreqEdit(r)},
                  {a->QEdit(r), b->QEdit(r)},
                  {a->GainEdit(r), b->GainEdit(r)},
                  {a->TypeList(r), b->TypeList(r)},
                  {a->BypassButton(r), b->BypassButton(r)},
                  {a->RowLabel(r), b->RowLabel(r)}}) {
                SCOPED_TRACE(x->objectName().toStdString() + " row " + std::to_string(r) +
                             (layOutAgain ? " laid out again" : ""));
                EXPECT_EQ(x->geometry(), y->geometry());
                EXPECT_EQ(x->isVisible(), y->isVisible());
                // The text property covers edits, labels and buttons; a list has none, so both
                // sides give an empty value there.
                EXPECT_EQ(x->property("text"), y->property("text"));
                for (auto role : {QPalette::Text, QPalette::Base, QPalette::Button,
                                  QPalette::ButtonText, QPalette::WindowText})
                    EXPECT_EQ(x->palette().color(role), y->palette().color(role)) << role;
            }
            // Lists are compared item by item since language texts are set before the lists exist.
            QStringList itemsA, itemsB;
            for (int i = 0; i < a->TypeList(r)->count(); ++i) itemsA << a->TypeList(r)->itemText(i);
            for (int i = 0; i < b->TypeList(r)->count(); ++i) itemsB << b->TypeList(r)->itemText(i);
            EXPECT_EQ(itemsA, itemsB) << r;
            EXPECT_EQ(a->TypeList(r)->currentIndex(), b->TypeList(r)->currentIndex()) << r;
        }
        // Rows built on showing must be inserted in the chain where rows built at once stand,
        // between before and after.
        EXPECT_EQ(tabOrder(waiting), tabOrder(atOnce));
        EXPECT_EQ(tabOrder(waiting).front(), "before");
        EXPECT_EQ(tabOrder(waiting).back(), "after");
    }
}

// Resizing and relaying out puts each type list back on entry 0, so a type set earlier is lost.
TEST(TMyPEQType10, ALayoutAfterValuesPutsEveryTypeOnEntryZero) {
    Host<TMyPEQType10> h;
    h.box->SetTypeValue(2, 6);
    EXPECT_EQ(h.box->GetTypeValue(2), 6);
    h.box->resize(452, 270);
    h.box->RePaint();
    EXPECT_EQ(h.box->GetTypeValue(2), 0);
}

TEST(TMyPEQType10, TypedQ) {
    Host<TMyPEQType10> h;
    QLineEdit* q = h.box->QEdit(1);
    struct Case {
        const char* typed;
        const char* shown;
        double value;
    };
    // Q shows two decimals and is clamped to 0.4 to 128: "200" becomes 128.00 and "0.1" becomes
    // 0.40.
    const Case accepted[] = {
        {"2.5", "2.50", 2.5}, {"1", "1.00", 1.0}, {"200", "128.00", 128.0}, {"0.1", "0.40", 0.4}};
    for (const Case& c : accepted) {
        h.Enter(q, c.typed);
        EXPECT_EQ(q->text(), c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(h.box->GetQValue(1), c.value) << c.typed;
    }
    h.Enter(q, "2.5");
    const int before = h.changes;
    // Zero, empty, a lone point and two points are refused; the box shows the stored value again.
    for (const char* bad : {"0", "", ".", "1.2.3"}) {
        h.Enter(q, bad);
        EXPECT_EQ(q->text(), "2.50") << bad;
        // After a refusal the cursor sits at the end of the restored "2.50".
        EXPECT_EQ(q->cursorPosition(), 4) << bad;
        EXPECT_DOUBLE_EQ(h.box->GetQValue(1), 2.5) << bad;
    }
    EXPECT_EQ(h.changes, before);  // a refused text changes nothing, so reports nothing
    // "0.0" reads as zero: the lowest Q, on Enter as on leaving.
    h.Enter(q, "0.0");
    EXPECT_EQ(q->text(), "0.40");
}

TEST(TMyPEQType10, TypedFrequency) {
    Host<TMyPEQType10> h;
    QLineEdit* f = h.box->FreqEdit(2);
    struct Case {
        const char* typed;
        const char* shown;
        int position;
    };
    // 1.5k gives 30*log2(1.5) = 17.5, position 18, 1515.7 Hz shown as 1.52KHz; 440 gives -35.5,
    // position -36, 435.3 Hz; suffixes k, kHz and KHZ are read alike.
    const Case cases[] = {{"1k", "1.00KHz", 0},       {"1kHz", "1.00KHz", 0},
                          {"2KHZ", "2.00KHz", 30},    {"1.5k", "1.52KHz", 18},
                          {"440", "435.3Hz", -36},    {"63", "62.5Hz", -120},
                          {"30000", "20.16KHz", 130}, {"5", "19.7Hz", -170}};
    for (const Case& c : cases) {
        h.Enter(f, c.typed);
        EXPECT_EQ(f->text(), c.shown) << c.typed;
        EXPECT_NEAR(h.box->GetFreqValue(2), 1000.0 * std::pow(2.0, c.position / 30.0), 1e-9)
            << c.typed;
    }
    // A space inside the number is not read as part of it: the box falls to the lowest grid point.
    h.Enter(f, "1 kHz");
    EXPECT_EQ(f->text(), "19.7Hz");
    // The cursor is put at the end of the rewritten text.
    EXPECT_EQ(f->cursorPosition(), f->text().size());
    // At most 7 characters go in while typing.
    h.Type(f, "123456789");
    EXPECT_EQ(f->text(), "1234567");
}

TEST(TMyPEQType10, TypedGain) {
    Host<TMyPEQType10> h;
    QLineEdit* g = h.box->GainEdit(0);
    struct Case {
        const char* typed;
        const char* shown;
        double db;
    };
    // Typed gain keeps tenths without rounding (3.456 becomes 3.4) and is clamped to -12 to +12
    // dB.
    const Case cases[] = {{"6dB", "6.0dB", 6.0},     {"3.456", "3.4dB", 3.4},
                          {"-20", "-12.0dB", -12.0}, {"13", "12.0dB", 12.0},
                          {"0", "0.0dB", 0.0},       {"-.5", "-0.5dB", -0.5}};
    for (const Case& c : cases) {
        h.Enter(g, c.typed);
        EXPECT_EQ(g->text(), c.shown) << c.typed;
        EXPECT_NEAR(h.box->GetGainValue(0), c.db, 1e-12) << c.typed;
    }
    h.Enter(g, "4.5");
    // A trailing point, a second sign, a lone sign, an empty text or a letter is refused.
    for (const char* bad : {"3.", "-3-", "", "-", "1x"}) {
        h.Enter(g, bad);
        EXPECT_EQ(g->text(), "4.5dB") << bad;
        // The cursor ends after the five characters of "4.5dB".
        EXPECT_EQ(g->cursorPosition(), 5) << bad;
        EXPECT_NEAR(h.box->GetGainValue(0), 4.5, 1e-12) << bad;
    }
}

// Enter takes the value; leaving the box afterwards, its text now the
// editor's own, takes nothing again.
TEST(TMyPEQType10, EnterThenLeavingRaisesOnChangeOnce) {
    Host<TMyPEQType10> h;
    h.box->SetNowIndex(0);
    std::vector<double> seen;
    h.box->SetOnChange([&](QObject*) { seen.push_back(h.box->GetGainValue(5)); });
    QLineEdit* g = h.box->GainEdit(5);
    // The typed text is not taken by cursor keys; Up in the box raises nothing.
    h.Type(g, "2");
    SendKey(g, Qt::Key_Left);
    SendKey(g, Qt::Key_Up);
    EXPECT_TRUE(seen.empty());  // other keys change nothing
    EXPECT_DOUBLE_EQ(h.box->GetGainValue(5), 0.0);
    // Return takes 2 dB and reports once; leaving afterwards finds the text already the editor's
    // own and reports nothing more.
    SendKey(g, Qt::Key_Return);
    h.Leave();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0], 2.0);
    EXPECT_EQ(h.box->GetNowIndex(), 5);
    EXPECT_EQ(h.box->GetPrevIndex(), 0);  // the row chosen before the entry

    // Leaving a box typed into without Enter takes the value.
    h.Type(h.box->FreqEdit(6), "2k");
    h.Leave();
    EXPECT_EQ(seen.size(), 2u);
    // "2k" lands on position 30, exactly 2000 Hz, and leaving reports it and selects row 6.
    EXPECT_NEAR(h.box->GetFreqValue(6), 1000.0 * std::pow(2.0, 1.0), 1e-9);
    EXPECT_EQ(h.box->GetNowIndex(), 6);
}

TEST(TMyPEQType10, BypassButtonColours) {
    Host<TMyPEQType10> h;
    QPushButton* b = h.box->BypassButton(3);
    const QColor silver = ToQColor(0xC0C0C0);
    // A user click flips the bypass, paints the face 0x8080FF, selects the row and reports once.
    Click(b, b->rect().center());
    EXPECT_TRUE(h.box->GetBypassValue(3));
    EXPECT_EQ(Face(b), ToQColor(0x8080FF));
    EXPECT_EQ(h.box->GetNowIndex(), 3);
    EXPECT_EQ(h.changes, 1);
    Click(b, b->rect().center());
    EXPECT_FALSE(h.box->GetBypassValue(3));
    EXPECT_EQ(Face(b), silver);

    // The colour follows a set bypass only through Change with OnChange assigned.
    h.box->SetOnChange(nullptr);
    h.box->SetBypassValue(4, true);
    EXPECT_TRUE(h.box->GetBypassValue(4));
    EXPECT_EQ(Face(h.box->BypassButton(4)), silver);
    h.box->SetOnChange([](QObject*) {});
    // Change repaints every bypass face from the stored states once an OnChange is assigned.
    h.box->Change();
    EXPECT_EQ(Face(h.box->BypassButton(4)), ToQColor(0x8080FF));
}

TEST(TMyPEQType10, SelectedRowColours) {
    Host<TMyPEQType10> h;
    const QColor label = ToQColor(0x404040);
    const QColor green = ToQColor(0x00B000);
    h.box->SetLabelColor(label);
    h.box->SetNowIndex(3);
    // Selecting row 5 returns row 3's value boxes to the label colour and paints row 5's green.
    h.box->SetNowIndex(5);
    for (QWidget* w :
         {static_cast<QWidget*>(h.box->FreqEdit(3)), static_cast<QWidget*>(h.box->QEdit(3)),
          static_cast<QWidget*>(h.box->GainEdit(3))})
        EXPECT_EQ(TextColour(w), label);
    EXPECT_EQ(TextColour(h.box->GainEdit(5)), green);
    EXPECT_EQ(TextColour(h.box->FreqEdit(5)), green);
    // Index -1 clears the highlight but leaves the stored row at 5.
    h.box->SetNowIndex(-1);
    EXPECT_EQ(TextColour(h.box->QEdit(5)), label);
    EXPECT_EQ(h.box->GetNowIndex(), 5);

    // A user edit takes the row; selecting it again moves the highlight from
    // the previous row.
    h.box->SetNowIndex(5);
    // Entering Q in row 2 selects it; setting it again then repaints the previous row 5 in the
    // label colour.
    h.Enter(h.box->QEdit(2), "3");
    h.box->SetNowIndex(2);
    EXPECT_EQ(TextColour(h.box->QEdit(5)), label);
    EXPECT_EQ(TextColour(h.box->QEdit(2)), green);
    // Rows beyond the shown ones are left alone.
    h.box->SetColor(9, green);
    // Row 9 is past the 8 shown rows, so SetColor leaves it unpainted.
    EXPECT_NE(TextColour(h.box->QEdit(9)), green);
}

TEST(TMyPEQType10, SpinButtons) {
    Host<TMyPEQType10> h(582, 8, true);
    PeqUpDown* freq = h.box->FreqUpDown(2);
    h.box->SetEqParamValue(2, 1000, 100, 0, 0, false);
    h.changes = 0;
    Click(freq, QPoint(5, 2));  // upper half: up
    EXPECT_EQ(h.box->FreqEdit(2)->text(), "1.02KHz");
    EXPECT_EQ(h.box->GetNowIndex(), 2);
    EXPECT_EQ(h.changes, 1);
    // A spin click takes the focus, so the next focus-out comes from the spin, not from a value
    // box.
    EXPECT_TRUE(freq->hasFocus());

    PeqUpDown* q = h.box->QUpDown(2);
    Click(q, QPoint(5, 2));  // already at 100
    EXPECT_EQ(h.box->QEdit(2)->text(), "128.00");
    // The lower half steps down: Q position 99 shows 121.00.
    Click(q, QPoint(5, q->height() - 2));
    EXPECT_EQ(h.box->QEdit(2)->text(), "121.00");
    EXPECT_DOUBLE_EQ(h.box->GetQValue(2), 121.0);

    PeqUpDown* gain = h.box->GainUpDown(2);
    Click(gain, QPoint(5, gain->height() - 2));
    EXPECT_EQ(h.box->GainEdit(2)->text(), "-0.1dB");
    EXPECT_NEAR(h.box->GetGainValue(2), -0.1, 1e-12);
    // Four clicks give four changes: the up click with Q already at its top is reported too.
    EXPECT_EQ(h.changes, 4);
}

// A box without spin buttons builds them only when they show or are asked
// for; they then stand where the row's values put them, hidden, parked with
// a parked row, and work once shown.
TEST(TMyPEQType10, SpinButtonsBuiltLateTakeTheRowsValues) {
    Host<TMyPEQType10> h(582, 8, false);
    h.box->SetEqParamValue(2, 1000, 100, 3.5, 0, false);
    h.box->SetGainValue(5, 30);  // beyond the spin's range: clamped there
    // Spins built late read the row's positions: Q 100, gain 35 for 3.5 dB in tenths, 120 for a
    // gain clamped to 12 dB, and Q 20 for an untouched row.
    EXPECT_EQ(h.box->QUpDown(2)->Position(), 100);
    EXPECT_EQ(h.box->GainUpDown(2)->Position(), 35);
    EXPECT_EQ(h.box->GainUpDown(5)->Position(), 120);
    EXPECT_EQ(h.box->QUpDown(7)->Position(), 20);
    for (int r : {2, 9}) {
        for (QWidget* w : {static_cast<QWidget*>(h.box->FreqUpDown(r)),
                           static_cast<QWidget*>(h.box->SpinFrame(r, 1))}) {
            EXPECT_FALSE(w->isVisible()) << r;
            EXPECT_EQ(w->y(), r < 8 ? 0 : 10000) << r;  // row 9 lies beyond the count
        }
    }
    h.box->SetUpdownVisable(true);
    PeqUpDown* gain = h.box->GainUpDown(2);
    EXPECT_TRUE(gain->isVisible());
    EXPECT_TRUE(h.box->SpinFrame(2, 2)->isVisible());
    EXPECT_EQ(gain->y(), h.box->GainEdit(2)->y() + 1);
    // The upper half adds one tenth: 3.5 dB becomes 3.6dB.
    Click(gain, QPoint(5, 2));
    EXPECT_EQ(h.box->GainEdit(2)->text(), "3.6dB");
    EXPECT_FALSE(h.box->GainUpDown(9)->isVisible());
}

TEST(TMyPEQType10, TypeListAndWheel) {
    Host<TMyPEQType10> h;
    h.box->SetEqParamValue(4, 1000, 20, 0, 0, false);
    h.box->SetNowIndex(0);
    EXPECT_EQ(h.box->GetNowIndex(), 0);  // set operations leave the row alone
    h.changes = 0;
    QComboBox* list = h.box->TypeList(4);
    list->setFocus();
    // Down in a focused list picks the next entry, which counts as a user edit: row 4 is selected
    // and one change is reported.
    SendKey(list, Qt::Key_Down);  // the user picks the next type
    EXPECT_EQ(h.box->GetTypeValue(4), 1);
    EXPECT_EQ(h.box->GetNowIndex(), 4);
    EXPECT_EQ(h.changes, 1);

    QObject* wheelSender = nullptr;
    // Setting handled stops the list's own wheel handling, so the type stays at 1 and nothing is
    // reported.
    h.box->SetOnPeqTypeMouseWheel(
        [&](QObject* sender, Qt::KeyboardModifiers, int delta, QPoint, bool& handled) {
            wheelSender = sender;
            EXPECT_EQ(delta, -120);
            handled = true;
        });
    const QPointF at(list->rect().center());
    // One notch down: angle delta -120, with no pixel delta.
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    EXPECT_EQ(wheelSender, list);
    EXPECT_EQ(h.box->GetTypeValue(4), 1);
    EXPECT_EQ(h.changes, 1);
}

TEST(TMyPEQType10, MouseDownInAValueBoxSelectsTheRowForTheOwner) {
    Host<TMyPEQType10> h;
    h.box->SetNowIndex(1);
    QObject* sender = nullptr;
    Qt::MouseButton pressed = Qt::NoButton;
    h.box->SetOnEditMouseDown([&](QObject* s, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        sender = s;
        pressed = b;
    });
    h.changes = 0;
    // A press in a value box selects its row, passes the button to the owner's handler with the
    // editor as sender, and reports no change.
    Click(h.box->GainEdit(4), QPoint(4, 4), Qt::RightButton);
    EXPECT_EQ(h.box->GetNowIndex(), 4);
    EXPECT_EQ(h.box->GetPrevIndex(), 1);
    EXPECT_EQ(sender, h.box);
    EXPECT_EQ(pressed, Qt::RightButton);
    EXPECT_EQ(h.changes, 0);
}

TEST(TMyPEQType10, LanguageTextsAndRowCount) {
    Host<TMyPEQType10> h;
    h.box->SetTypeValue(1, 3);
    h.box->SetEqTypeString("LP -6dB", 3);
    // Entry 11 lies past the eleven entries 0 to 10 and is dropped.
    h.box->SetEqTypeString("ignored", 11);
    h.box->SetBypassString("Bypass");
    EXPECT_EQ(h.box->TypeList(1)->itemText(3), " HPF -6dB   ");  // shown after ChangeLanguage
    h.box->ChangeLanguage();
    EXPECT_EQ(h.box->TypeList(1)->itemText(3), "LP -6dB");
    EXPECT_EQ(h.box->GetTypeValue(1), 3);
    EXPECT_EQ(h.box->BypassButton(7)->text(), "Bypass");

    h.changes = 0;
    // Changing the row count reports once; counts are clamped to 1 to 50.
    h.box->SetChannelNumber(9);
    EXPECT_EQ(h.changes, 1);
    h.box->SetChannelNumber(80);
    EXPECT_EQ(h.box->GetChannelNumber(), 50);
    h.box->SetChannelNumber(0);  // the layout divides by the count
    EXPECT_EQ(h.box->GetChannelNumber(), 1);
}

TEST(TMyPEQType10, ValuesFromTheOwnerAreClampedBeforeTheyIndexATable) {
    Host<TMyPEQType10> h;
    // Q from the owner is clamped to 0.4 to 128 before it picks a table entry; types to 0 to 10.
    h.box->SetQValue(0, 150);
    EXPECT_DOUBLE_EQ(h.box->GetQValue(0), 128.0);
    EXPECT_EQ(h.box->QEdit(0)->text(), "128.00");
    h.box->SetEqParamValue(1, 1000, -7, 0, 42, false);
    EXPECT_DOUBLE_EQ(h.box->GetQValue(1), 0.4);
    EXPECT_EQ(h.box->GetTypeValue(1), 10);
    h.box->SetTypeValue(1, -3);
    EXPECT_EQ(h.box->GetTypeValue(1), 0);
    // A zero frequency lands on the lowest grid point, 19.7 Hz.
    h.box->SetFreqValue(2, 0.0);
    EXPECT_EQ(h.box->FreqEdit(2)->text(), "19.7Hz");
    // Rows outside the box are ignored.
    h.changes = 0;
    // Rows below 0 or from 50 on are ignored by setters, reported as no change, and read back as
    // zero or -1.
    h.box->SetEqParamValue(50, 1000, 20, 0, 0, false);
    h.box->SetGainValue(-1, 3.0);
    h.box->SetNowIndex(77);
    EXPECT_EQ(h.changes, 0);
    EXPECT_DOUBLE_EQ(h.box->GetGainValue(50), 0.0);
    EXPECT_EQ(h.box->GetTypeValue(-1), -1);
}

TEST(TMyPEQType8, NineTypesOtherwiseTheElevenTypeEditor) {
    Host<TMyPEQType8> h8;
    Host<TMyPEQType10> h10;
    ASSERT_EQ(h8.box->TypeList(0)->count(), 9);
    EXPECT_EQ(h8.box->TypeList(0)->itemText(8), " Allpass 2  ");
    EXPECT_EQ(h8.box->TypeList(0)->findText(" Band Pass  "), -1);
    h8.box->SetTypeValue(0, 10);  // no such entry here: the last one
    EXPECT_EQ(h8.box->GetTypeValue(0), 8);

    // The same operations and edits give the same texts, values and events.
    auto script = [](auto& h) {
        h.Activate();
        h.changes = 0;
        h.box->SetEqParamValue(1, 1337.0, 33, 3.56, 4, true);
        h.Enter(h.box->GainEdit(1), "-3.456");
        h.Enter(h.box->QEdit(2), "7");
        h.Type(h.box->FreqEdit(3), "1.5k");
        h.Leave();
        // A lone point is refused in Q, leaving the stored value.
        h.Enter(h.box->QEdit(4), ".");
    };
    script(h8);
    script(h10);
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(h8.box->FreqEdit(r)->text(), h10.box->FreqEdit(r)->text()) << r;
        EXPECT_EQ(h8.box->QEdit(r)->text(), h10.box->QEdit(r)->text()) << r;
        EXPECT_EQ(h8.box->GainEdit(r)->text(), h10.box->GainEdit(r)->text()) << r;
        EXPECT_EQ(h8.box->GetGainValue(r), h10.box->GetGainValue(r)) << r;
        EXPECT_EQ(h8.box->GetQValue(r), h10.box->GetQValue(r)) << r;
        EXPECT_EQ(h8.box->GetFreqValue(r), h10.box->GetFreqValue(r)) << r;
    }
    EXPECT_EQ(h8.changes, h10.changes);
}

namespace {
// Inherits the constructors so Host can build it as it builds the others; the using-declaration
// reaches the base's GetNowIndex through this type.
struct Allpass : TMyPEQAllpass2Steps {
    using TMyPEQAllpass2Steps::TMyPEQAllpass2Steps;
    using TMyPEQBase::GetNowIndex;
};
}  // namespace

TEST(TMyPEQAllpass2Steps, SevenTypesAndTwoTenthDecibelSteps) {
    // This editor writes the locale's separator: the texts below are a
    // point locale's, whatever locale the run has.
    QLocale::setDefault(QLocale::c());
    Host<Allpass> h(582, 8, true);
    ASSERT_EQ(h.box->TypeList(0)->count(), 7);
    EXPECT_EQ(h.box->TypeList(0)->itemText(3), " Low Cut    ");
    EXPECT_EQ(h.box->TypeList(0)->itemText(6), " Allpass 2  ");
    // Gain here starts as "0dB", with no decimal.
    EXPECT_EQ(h.box->GainEdit(0)->text(), "0dB");

    QLineEdit* g = h.box->GainEdit(0);
    struct Case {
        const char* typed;
        const char* shown;
        double db;
    };
    // Gain is kept in 0.2 dB steps, the remainder dropped toward zero: 0.3 is 1.5 steps, kept as
    // 1, 0.2 dB; -1.25 is -6.25 steps, -1.2 dB; 25 is clamped to 20.
    const Case cases[] = {{"0.3", "0.2dB", 0.2},
                          {"-0.3", "-0.2dB", -0.2},
                          {"25", "20dB", 20.0},
                          {"-1.25", "-1.2dB", -1.2}};
    for (const Case& c : cases) {
        h.Enter(g, c.typed);
        EXPECT_EQ(g->text(), c.shown) << c.typed;
        EXPECT_NEAR(h.box->GetGainValue(0), c.db, 1e-12) << c.typed;
    }
    h.Enter(g, "25");
    PeqUpDown* spin = h.box->GainUpDown(0);
    // 20 dB at 0.2 dB a step is spin position 100.
    EXPECT_EQ(spin->Position(), 100);
    for (int i = 0; i < 25; ++i) Click(spin, QPoint(5, 2));
    // The spin stops at 120, 24 dB, above the 20 dB that typing allows.
    EXPECT_EQ(spin->Position(), 120);
    EXPECT_EQ(g->text(), "24dB");
    h.Enter(g, "3.");
    EXPECT_EQ(g->text(), "24dB");  // rejected: the stored position again

    // The text shows the value given, while the stored gain drops to the 0.2 dB step below it.
    h.box->SetGainValue(1, 1.25);
    EXPECT_EQ(h.box->GainEdit(1)->text(), "1.25dB");
    EXPECT_NEAR(h.box->GetGainValue(1), 1.2, 1e-12);
    h.box->SetEqParamValue(2, 1000, 20, 1.26, 6, false);
    EXPECT_NEAR(h.box->GetGainValue(2), 1.2, 1e-12);
    EXPECT_EQ(h.box->GainEdit(2)->text(), "1.26dB");
    EXPECT_EQ(h.box->GetTypeValue(2), 6);

    // This editor snaps 1337 Hz to position 13 and 17371.7 Hz to 124, where the eleven-type editor
    // gives 12 and 123.
    h.box->SetFreqValue(3, 1337.0);
    EXPECT_EQ(h.box->FreqEdit(3)->text(), "1.35KHz");
    h.box->SetFreqValue(3, 17371.7);
    EXPECT_EQ(h.box->FreqEdit(3)->text(), "17.55KHz");
    EXPECT_EQ(h.box->QEdit(3)->text(), "1.26");
}

TEST(TMyPEQAllpass2Steps, LocaleDecimalSeparatorReadsBack) {
    // A comma locale: Q and gain texts use the comma, frequencies keep the point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        Host<Allpass> h;
        h.box->SetEqParamValue(0, 1000, 20, 1.2, 0, false);
        EXPECT_EQ(h.box->QEdit(0)->text(), "1,26");
        EXPECT_EQ(h.box->GainEdit(0)->text(), "1,2dB");
        EXPECT_EQ(h.box->FreqEdit(0)->text(), "1.00KHz");  // frequency texts keep the point
        // Leaving the boxes unedited keeps their values.
        h.box->QEdit(0)->setFocus();
        // Focus in and out of boxes holding comma texts must read them back unchanged.
        h.Leave();
        h.box->GainEdit(0)->setFocus();
        h.Leave();
        EXPECT_DOUBLE_EQ(h.box->GetQValue(0), 1.26);
        EXPECT_NEAR(h.box->GetGainValue(0), 1.2, 1e-12);
        h.Enter(h.box->QEdit(0), "2,5");
        EXPECT_EQ(h.box->QEdit(0)->text(), "2,50");
        // The frequency rounding does not depend on the separator.
        h.box->SetFreqValue(1, 1337.0);
        EXPECT_EQ(h.box->FreqEdit(1)->text(), "1.35KHz");
    }
    // The default returns to C between the blocks, then each block starts from the German locale.
    QLocale::setDefault(QLocale::c());
    // The other editors write and read the point whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        Host<TMyPEQType10> h;
        h.box->SetEqParamValue(0, 1000, 20, 1.2, 0, false);
        EXPECT_EQ(h.box->QEdit(0)->text(), "1.26");
        EXPECT_EQ(h.box->GainEdit(0)->text(), "1.2dB");
        h.Enter(h.box->QEdit(0), "1,5");  // the comma ends the number: Q 1
        EXPECT_EQ(h.box->QEdit(0)->text(), "1.00");
    }
    // The locale default is process-wide; it is put back so later tests format with the point.
    QLocale::setDefault(QLocale::c());
}

TEST(TMyPEQAllpass2Steps, RowsReturnToTheSavedEditColour) {
    const QColor green = ToQColor(0x00B000);
    {
        // Before any layout the saved colour is black, whatever LabelColor says.
        QWidget window;
        // With no layout yet, a row that loses the highlight goes back to black, not to the label
        // colour set here.
        auto* box = new Allpass(&window);
        box->SetLabelColor(Qt::red);
        box->SetNowIndex(3);
        EXPECT_EQ(TextColour(box->QEdit(3)), green);
        box->SetNowIndex(5);
        EXPECT_EQ(TextColour(box->QEdit(3)), QColor(Qt::black));
    }
    {
        // A layout while row 0 is selected saves green: restored rows stay green.
        QWidget window;
        auto* box = new Allpass(&window);
        box->SetNowIndex(1);
        box->SetNowIndex(0);
        EXPECT_EQ(TextColour(box->FreqEdit(0)), green);
        // The layout saves the colour of row 0's boxes, here green, as the colour rows return to.
        box->resize(582, 270);
        box->SetChannelNumber(8);
        box->RePaint();
        box->SetNowIndex(2);
        // Row 0 gave up the highlight but returns to the saved green, so both rows read green.
        EXPECT_EQ(TextColour(box->FreqEdit(0)), green);
        EXPECT_EQ(TextColour(box->FreqEdit(2)), green);
    }
}

}  // namespace peq_editor_test
