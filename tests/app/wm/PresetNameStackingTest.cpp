// The preset name dialog under a window manager that raises a clicked modal
// window: while the dialog is open, no click on its list (the title bar, a
// column title, the list's own ground or caption, a row) buries it, and
// choosing the row it already shows brings it forward with the keys. Read in
// the manager's stacking order and given as real pointer and key input, which
// the manager sees as a user's.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>

#include "PresetWindows.h"

namespace preset_name_stacking_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using testsupport::Session;
using namespace preset_windows;

namespace {

TEST(PresetNameStacking, NoClickOnItsListBuriesTheNameDialog) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    for (const bool recall : {false, true}) {
        SCOPED_TRACE(recall ? "recall list" : "store list");
        const int u08 = recall ? 8 : 7;  // the recall list starts with F00
        WithList(rig, recall, [&](LPresetList* list) {
            EXPECT_TRUE(HasTheKeys(list));
            ClickRow(list, u08);
            EXPECT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }, kLimitMs));
            EXPECT_TRUE(HasTheKeys(fmStoreName));
            EXPECT_EQ(fmStoreName->lTitle->text(), "U08 : ");
            EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            QString name = fmStoreName->edName->text();
            if (!recall) {
                Session().Type("Main1");  // replaces the selected name
                EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "Main1"; }));
                name = "Main1";
            }

            const std::pair<const char*, std::function<void()>> clicks[] = {
                {"the title bar", [&] { ClickTitleBar(list); }},
                {"the Number title", [&] { ClickColumnTitle(list, 0); }},
                {"the Name title", [&] { ClickColumnTitle(list, 1); }},
                {"the list's ground", [&] { ClickAt(list, QPoint(4, 4)); }},
                {"the list's caption", [&] { ClickMiddle(list->lPresetSelect); }},
            };
            for (const auto& [what, click] : clicks) {
                SCOPED_TRACE(what);
                // The keys in the name dialog, then a click on the list.
                ClickMiddle(fmStoreName->lblPresetName);
                EXPECT_TRUE(HasTheKeys(fmStoreName));
                click();
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                EXPECT_TRUE(fmStoreName->isVisible());
                EXPECT_EQ(fmStoreName->edName->text(), name);
            }
            // The same clicks again while the list keeps the keys.
            for (const auto& [what, click] : clicks) {
                SCOPED_TRACE(testing::Message() << what << ", the list holding the keys");
                ClickAt(list, QPoint(4, 4));
                EXPECT_TRUE(HasTheKeys(list));
                click();
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            }

            // The row the dialog shows, chosen again from the list that has
            // the keys: the dialog comes forward with them.
            {
                SCOPED_TRACE("the same row");
                ClickAt(list, QPoint(4, 4));
                EXPECT_TRUE(HasTheKeys(list));
                ClickRow(list, u08);
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                EXPECT_TRUE(HasTheKeys(fmStoreName));
                EXPECT_EQ(fmStoreName->edName->text(), name);
                if (!recall) {
                    EXPECT_EQ(QApplication::focusWidget(), fmStoreName->edName);
                    Session().Type("Bass");  // the whole name is selected, as on activation
                    EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "Bass"; }));
                }
            }
            // Another row: the dialog serves it, still in front.
            {
                SCOPED_TRACE("another row");
                ClickRow(list, u08 + 2);
                EXPECT_TRUE(RunUntil([] { return fmStoreName->lTitle->text() == "U10 : "; }));
                EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
            }
            CloseLists();
        });
        CloseLists();
    }
}

}  // namespace

}  // namespace preset_name_stacking_test
