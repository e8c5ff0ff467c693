// The preset name dialog stays above its list whatever other window the user
// clicks: the main window the list blocks (its ground or its title bar, with
// the keys in the dialog or in the list), or another program's window and
// then the main window again. The keys then go to the name dialog, never to
// the list under it. Given as real pointer and key input, read in the
// manager's stacking order.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRegion>
#include <algorithm>
#include <functional>

#include "PresetWindows.h"

namespace preset_name_over_its_list_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using testsupport::Session;
using namespace preset_windows;

namespace {

// A click on the main window's title bar where the preset windows leave it free.
void ClickMainTitleBar(QWidget* main, const QWidget* list) {
    int x = 0, y = 0;
    ASSERT_TRUE(Session().TitleBarMiddle(Id(main), x, y)) << "the main window has no title bar";
    const QRegion free = Uncovered(main->frameGeometry(), list);
    for (int left = main->frameGeometry().left() + 40; !free.contains(QPoint(x, y)); left += 20) {
        ASSERT_LT(left, main->frameGeometry().right()) << "the preset windows cover the title bar";
        x = left;
    }
    Session().Click(x, y);
}

// The name dialog above its list with the keys; in store mode what is typed
// now goes into its name.
void NameDialogOnTopWithTheKeys(const LPresetList* list, bool recall, const char* typed) {
    EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
    EXPECT_TRUE(HasTheKeys(fmStoreName)) << StackingNames();
    if (recall) return;
    const QString before = fmStoreName->edName->text();
    Session().Type(typed);
    EXPECT_TRUE(RunUntil([&] { return fmStoreName->edName->text().endsWith(typed); }, kLimitMs))
        << before.toStdString() << " became " << fmStoreName->edName->text().toStdString();
}

TEST(PresetNameOverItsList, AClickOnAnotherWindowLeavesTheNameDialogOnTopWithTheKeys) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    QWidget* main = rig.w;
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall list" : "store list");
        WithList(rig, recall, [&](LPresetList* list) {
            EXPECT_TRUE(HasTheKeys(list));
            ClickRow(list, recall ? 8 : 7);  // U08
            ASSERT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }, kLimitMs));
            NameDialogOnTopWithTheKeys(list, recall, "Ab");

            const std::pair<const char*, std::function<void()>> clicks[] = {
                {"the main window", [&] { ClickMainWindow(main, list); }},
                {"the main window's title bar", [&] { ClickMainTitleBar(main, list); }},
            };
            for (const auto& [what, click] : clicks) {
                SCOPED_TRACE(what);
                click();  // the keys in the name dialog
                NameDialogOnTopWithTheKeys(list, recall, "Cd");
                ClickAt(list, QPoint(4, 4));  // the keys in the list
                EXPECT_TRUE(HasTheKeys(list));
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                click();
                NameDialogOnTopWithTheKeys(list, recall, "Ef");
            }

            // Another program's window right of the preset windows, then the
            // main window again.
            SCOPED_TRACE("another program, then the main window");
            const QRect dialog = fmStoreName->frameGeometry();
            const int left = std::max(list->frameGeometry().right(), dialog.right()) + 20;
            ASSERT_LT(left, 1500);
            testsupport::ForeignWindow other(Session().Display(), left, dialog.top(), 1580 - left,
                                             dialog.height());
            ASSERT_TRUE(RunUntil([&] {
                return Session().ManagerCaughtUp() && Level(other.Id()) >= 0;
            })) << "the other program's window is not shown";
            EXPECT_TRUE(ClickUntilActive(other.Id(), left + 20, dialog.center().y()))
                << StackingNames();
            EXPECT_GT(Level(other.Id()), Level(fmStoreName)) << StackingNames();
            EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            ClickMainWindow(main, list);
            NameDialogOnTopWithTheKeys(list, recall, "Gh");
            EXPECT_GT(Level(fmStoreName), Level(other.Id())) << StackingNames();
            CloseLists();
        });
        CloseLists();
    }
}

}  // namespace

}  // namespace preset_name_over_its_list_test
