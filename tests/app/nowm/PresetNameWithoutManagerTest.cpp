// The preset name dialog on a bare X display, with no window manager to
// hand a new window the keys (a kiosk, a display of its own): it takes them
// when it opens over its list, and again when a click on the main window the
// list blocks would leave them elsewhere. Given as real pointer and key
// input; which window has the keys is the server's word.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "PresetWindows.h"

namespace preset_name_without_manager_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using testsupport::Session;
using namespace preset_windows;

namespace {

// Which window holds the keys, for a failure's message.
std::string KeysWith() {
    std::string with = "the server's keys with ";
    const xcb_window_t focus = Session().InputFocus();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == focus) with += w->objectName().toStdString();
    QWidget* active = QApplication::activeWindow();
    return with + ", the program's with " + (active ? active->objectName().toStdString() : "none");
}

// The window holds the keys, for the server and for the program.
testing::AssertionResult HasTheServersKeys(QWidget* window) {
    if (RunUntil(
            [&] {
                return Session().InputFocus() == Id(window) &&
                       QApplication::activeWindow() == window;
            },
            kLimitMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << KeysWith();
}

// Typed now, the text goes into the name box.
void TypedIntoTheName(const char* typed) {
    const QString before = fmStoreName->edName->text();
    Session().Type(typed);
    EXPECT_TRUE(RunUntil([&] { return fmStoreName->edName->text().endsWith(typed); }, kLimitMs))
        << before.toStdString() << " became " << fmStoreName->edName->text().toStdString();
}

TEST(PresetNameWithoutManager, TheNameDialogTakesTheKeysWhenItOpensAndAfterAClickOnTheMainWindow) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall list" : "store list");
        WithList(rig, recall, [&](LPresetList* list) {
            EXPECT_TRUE(HasTheServersKeys(list));
            ClickRow(list, recall ? 8 : 7);  // U08
            ASSERT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }, kLimitMs));
            EXPECT_TRUE(HasTheServersKeys(fmStoreName));
            if (!recall) {
                // The name is selected as the dialog opens: typing replaces it.
                Session().Type("QQ");
                EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "QQ"; }, kLimitMs))
                    << fmStoreName->edName->text().toStdString();
            }
            // The keys in the list, then a click on the main window the list
            // blocks, whose keys Qt hands on to the list.
            ClickAt(list, QPoint(4, 4));
            EXPECT_TRUE(HasTheServersKeys(list));
            ClickMainWindow(rig.w, list);
            EXPECT_TRUE(HasTheServersKeys(fmStoreName));
            if (!recall) TypedIntoTheName("Ab");
            CloseLists();
        });
        CloseLists();
    }
}

}  // namespace

}  // namespace preset_name_without_manager_test
