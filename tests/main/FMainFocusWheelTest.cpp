// Focus and wheel in the shown main window as a user meets them: a half-typed
// value stays in its box while another window, a popup or the menu has the
// focus, and goes to the device when the user moves on to another control;
// the wheel turns a slider, up-down or list only while it has the focus, and
// otherwise scrolls the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "FMain.h"
#include "LPeqChildren.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "MyPEQType10.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_main_focus_wheel_test {

namespace {

using testsupport::PumpUntil;

struct FocusAndWheel : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    void SetUp() override {
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == &w; }));
    }
    void ShowPage(const char* button) {
        w.Find<TRzBmpButton>(button)->click();
        testsupport::Pump(std::chrono::milliseconds(1));
    }
    // One notch down at a point of the window, to the widget drawn there, as
    // the platform delivers it (an unused notch goes on to the parents).
    void Wheel(QPoint at) {
        QWidget* under = w.childAt(at);
        ASSERT_NE(under, nullptr);
        const QPointF local = under->mapFrom(&w, at);
        QWheelEvent e(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);
        qApp->notify(under, &e);
    }
    QPoint Middle(QWidget* c) { return c->mapTo(&w, c->rect().center()); }
};

// The compressor threshold of input A, typed in two goes around a visit to
// another window, a popup and the menu bar.
TEST_F(FocusAndWheel, AHalfTypedValueWaitsUntilTheFocusMovesToAnotherControl) {
    ShowPage("rzbMenuComp");
    auto* box = w.Find<TCurvyEdit>("cvdCompThresholdInA");
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "-1");

    QWidget other;  // Alt+Tab to another window and back
    other.show();
    other.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &other; }));
    w.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return box->hasFocus(); }));
    QMenu* menu = w.menuBar()->actions().front()->menu();  // a popup opens and closes
    ASSERT_NE(menu, nullptr);
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    menu->close();
    ASSERT_TRUE(PumpUntil([&] { return box->hasFocus(); }));
    QFocusEvent toMenuBar(QEvent::FocusOut, Qt::MenuBarFocusReason);  // Alt into the menu
    QApplication::sendEvent(box, &toMenuBar);
    EXPECT_EQ(box->text(), "-1");
    EXPECT_TRUE(medium.Sent(0x30).empty());

    QTest::keyClicks(box, "2");
    QTest::keyClick(box, Qt::Key_Tab);  // on to the next control
    EXPECT_FALSE(box->hasFocus());
    EXPECT_EQ(box->text(), "-12.0dB");
    EXPECT_EQ(w.unitControl->GetCompParam(0).threshold, 180 - 24);
    EXPECT_EQ(medium.Sent(0x30).size(), 1u);

    // A click into another box leaves it as well.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "-6");
    QTest::mouseClick(w.Find<TCurvyEdit>("cvdCompAttackInA"), Qt::LeftButton);
    EXPECT_EQ(box->text(), "-6.0dB");
    EXPECT_EQ(medium.Sent(0x30).size(), 2u);
}

// Below the design size the page scrolls. A notch over a control without the
// focus scrolls the page and leaves the control (and the device) alone; with
// the focus, a slider, up-down or list turns, but a wheel-proof list never.
TEST_F(FocusAndWheel, TheWheelTurnsOnlyTheControlWithTheFocus) {
    w.resize(1000, 640);
    auto* scroll = qobject_cast<QScrollArea*>(w.centralWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(PumpUntil([&] { return bar->maximum() > 0; }));

    auto value = [](QWidget* c) -> int {
        if (auto* s = qobject_cast<TAdvTrackBar*>(c)) return s->Position();
        if (auto* u = qobject_cast<TUpDown*>(c)) return u->Position();
        return qobject_cast<QComboBox*>(c)->currentIndex();
    };
    auto named = [this](const char* name) {
        return [this, name] { return w.Find<QWidget>(name); };
    };
    const struct {
        const char* page;
        std::function<QWidget*()> control;
        bool turnsWithFocus;
    } cases[] = {
        {"rzbMenuGain", named("isGainBackupInB"), true},  // a fader of the gain page
        {"rzbMenuLimit", named("udLimitRatioOut1"), true},
        {"rzbMenuOut1", named("rzcModeOut1"), false},  // wheel-proof lists
        {"rzbMenuInA",
         [this]() -> QWidget* { return w.Find<TMyPEQType10>("peqPeqInA")->TypeList(2); }, false},
    };
    for (const auto& c : cases) {
        ShowPage(c.page);
        QWidget* control = c.control();
        ASSERT_NE(control, nullptr) << c.page;
        const std::string what = control->objectName().toStdString() + " on " + c.page;
        bar->setValue(0);
        const int before = value(control);
        const QPoint at = Middle(control);
        ASSERT_EQ(w.childAt(at), control) << what;
        Wheel(at);
        EXPECT_EQ(value(control), before) << what;
        EXPECT_GT(bar->value(), 0) << what;
        EXPECT_FALSE(control->hasFocus()) << what;  // the wheel gives no focus

        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << what;
        const int scrolled = bar->value();
        Wheel(Middle(control));
        EXPECT_EQ(value(control) != before, c.turnsWithFocus) << what;
        EXPECT_EQ(bar->value(), scrolled) << what;
    }
    // The fader's one notch went to the device; the page's scrolling did not.
    EXPECT_EQ(medium.Sent(0x34).size(), 1u);
}

}  // namespace

}  // namespace f_main_focus_wheel_test
