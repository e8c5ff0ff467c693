// The form-control stand-ins: what a handler relies on beyond plain Qt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <vector>

#include "LDeferredStyleSheet.h"
#include "LVclControls.h"

namespace l_vcl_controls_test {

TEST(Tag, DefaultsToZeroAndTravelsWithTheControl) {
    QObject o;
    EXPECT_EQ(ostrel::GetTag(&o), 0);
    ostrel::SetTag(&o, 11);
    EXPECT_EQ(ostrel::GetTag(&o), 11);
    EXPECT_EQ(ostrel::GetTag(nullptr), 0);
}

TEST(TAdvTrackBar, PositionFromCodeRaisesChangeWhenTheRequestDiffers) {
    TAdvTrackBar s;
    s.setRange(-180, 0);
    s.setValue(0);
    int changes = 0;
    QObject::connect(&s, &TAdvTrackBar::OnChange, [&](QObject* sender) {
        EXPECT_EQ(sender, &s);
        ++changes;
    });
    s.SetPosition(-10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.Position(), -10);
    s.SetPosition(-10);  // the same position: nothing
    EXPECT_EQ(changes, 1);
    s.SetPosition(0);
    // Beyond the range: clamped, and the handler still runs even where the
    // clamp holds the slider where it stood.
    s.SetPosition(25);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(changes, 3);
    // The user's moves raise it once each.
    s.triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(changes, 4);
}

TEST(TRzBmpButton, PressedStateFromCodeRaisesNoClick) {
    TRzBmpButton b("Mute");
    b.SetToggle(true);
    int clicks = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clicks; });
    b.SetDown(true);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(clicks, 0);
    b.click();  // a click flips the state first, then raises the click
    EXPECT_FALSE(b.Down());
    EXPECT_EQ(clicks, 1);
}

// A sheet set for later arrives before the widget is first shown or drawn:
// shown or only grabbed, it looks as one given the sheet at once.
TEST(DeferredStyleSheet, TakenBeforeTheWidgetIsShownOrDrawn) {
    const QString face =
        "TRzBmpButton { background: #3d4a5c; border: 1px solid #6b7b90; border-radius: 3px; }"
        "TRzBmpButton:checked { background: #1d6a40; }";
    const QString panel = "background: #34506e; border: 1px solid #7a9cc0; border-radius: 4px;";
    for (int kind = 0; kind < 3; ++kind) {  // a button, checked or not; a panel
        const bool button = kind < 2;
        const QString sheet = button ? face : panel;
        auto make = [&](QWidget& host) -> QWidget* {
            host.resize(100, 40);
            QWidget* w;
            if (button) {
                auto* b = new TRzBmpButton("Mute", &host);
                b->SetToggle(true);
                b->SetDown(kind == 1);
                w = b;
            } else {
                w = new QFrame(&host);
            }
            w->setGeometry(10, 5, 60, 24);
            return w;
        };
        QWidget hostNow, hostGrabbed, hostShown;
        QWidget* now = make(hostNow);
        now->setStyleSheet(sheet);
        QWidget* grabbed = make(hostGrabbed);
        ostrel::SetStyleSheetWhenShown(grabbed, sheet);
        QWidget* shown = make(hostShown);
        ostrel::SetStyleSheetWhenShown(shown, sheet);

        const QImage expected = now->grab().toImage();
        EXPECT_TRUE(grabbed->styleSheet().isEmpty());
        EXPECT_EQ(grabbed->grab().toImage(), expected) << kind;
        EXPECT_EQ(grabbed->styleSheet(), sheet);
        EXPECT_TRUE(shown->styleSheet().isEmpty());
        hostShown.show();
        EXPECT_EQ(shown->styleSheet(), sheet);
        EXPECT_EQ(shown->grab().toImage(), expected) << kind;
    }
}

TEST(TRzComboBox, IndexFromCodeRaisesNoUserEvent) {
    TRzComboBox c;
    c.addItems({"BW -6", "BL -6", "BW -12"});
    int activations = 0;
    QObject::connect(&c, &QComboBox::activated, [&] { ++activations; });
    c.SetItemIndex(2);
    EXPECT_EQ(c.ItemIndex(), 2);
    EXPECT_EQ(activations, 0);
}

TEST(TCurvyEdit, ReportsKeysEnterAndExit) {
    TCurvyEdit e;
    std::vector<int> keys;
    int exits = 0;
    QObject::connect(&e, &TCurvyEdit::OnKeyDown,
                     [&](QObject*, int key, Qt::KeyboardModifiers) { keys.push_back(key); });
    QObject::connect(&e, &TCurvyEdit::OnExit, [&](QObject*) { ++exits; });
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    QApplication::sendEvent(&e, &one);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&e, &enter);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_1, Qt::Key_Return}));
    EXPECT_EQ(e.text(), "1");  // Enter is the handler's, not typed into the box
    // Leaving the box raises the exit even when the text is unchanged.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&e, &out);
    QApplication::sendEvent(&e, &out);
    EXPECT_EQ(exits, 2);
}

TEST(TUpDown, ChangingCarriesTheNewPosition) {
    TUpDown u;
    u.setRange(-280, 0);
    std::vector<int> seen;
    QObject::connect(&u, &TUpDown::OnChanging, [&](QObject*, int p) { seen.push_back(p); });
    u.SetPosition(-20);
    u.SetPosition(-20);
    u.SetPosition(5);  // clamped to 0
    EXPECT_EQ(seen, (std::vector<int>{-20, 0}));
}

namespace {
void Click(QWidget* w, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}
}  // namespace

// Two arrows and nothing to type into: the value lives in the box beside it.
TEST(TUpDown, ArrowsStepWithinTheRangeAndTypingDoesNothing) {
    TUpDown u;
    u.setRange(0, 2);
    u.resize(18, 24);
    std::vector<int> seen;
    QObject::connect(&u, &TUpDown::OnChanging, [&](QObject*, int p) { seen.push_back(p); });
    Click(&u, {9, 3});  // upper arrow
    Click(&u, {9, 3});
    Click(&u, {9, 3});   // past the end: nothing
    Click(&u, {9, 20});  // lower arrow
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));
    const std::pair<int, QString> typed[] = {
        {Qt::Key_5, "5"}, {Qt::Key_Minus, "-"}, {Qt::Key_Backspace, "\b"}};
    for (const auto& [key, text] : typed) {
        QKeyEvent k(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&u, &k);
    }
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&u, &up);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(u.findChildren<QWidget*>().size(), 0u);  // no edit field inside
    // A disabled up-down ignores the arrows.
    u.setEnabled(false);
    Click(&u, {9, 20});
    EXPECT_EQ(u.Position(), 2);
}

}  // namespace l_vcl_controls_test
