// The preset name dialog belongs to the list it was opened from: however the
// list closes, the dialog goes with it and nothing reaches the device; and
// it stands above that list only, never above another program's window.
// Given as real pointer and key input and read in the manager's stacking
// order and the simulator's request journal.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <optional>

#include "LCmd.h"
#include "PresetWindows.h"

namespace preset_name_with_its_list_test {

using apptest::ProgramRig;
using apptest::RunFor;
using apptest::RunUntil;
using testsupport::Session;
using namespace preset_windows;

namespace {

constexpr std::uint32_t kEscape = 0xff1b, kF4 = 0xffc1, kAltL = 0xffe9;

// Store and recall requests the device received: a preset name, a store, a
// recall.
int StoresAndRecalls(ProgramRig& rig) {
    int n = 0;
    for (int code : rig.RequestCodes())
        if (code == mcs::PresetName || code == mcs::StorePreset || code == mcs::RecallPreset) ++n;
    return n;
}

// The name dialog open for row U08 of the list, in front with the keys; in
// store mode with "Ab" typed over the name.
void ChooseU08(LPresetList* list, bool recall) {
    HasTheKeys(list);
    ClickRow(list, recall ? 8 : 7);  // the recall list starts with F00
    ASSERT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }, kLimitMs));
    EXPECT_TRUE(HasTheKeys(fmStoreName));
    EXPECT_EQ(fmStoreName->lTitle->text(), "U08 : ");
    if (!recall) {
        Session().Type("Ab");  // replaces the selected name
        EXPECT_TRUE(RunUntil([] { return fmStoreName->edName->text() == "Ab"; }, kLimitMs));
    }
}

TEST(PresetNameWithItsList, ClosingTheListClosesTheNameDialogAndNothingReachesTheDevice) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    struct Click {
        const char* what;
        std::function<void(LPresetList*)> click;
        bool dialogKeepsTheKeys;  // choosing a row brings the dialog forward
    };
    const Click clicks[] = {
        {"the title bar", [](LPresetList* l) { ClickTitleBar(l); }, false},
        {"the caption", [](LPresetList* l) { ClickMiddle(l->lPresetSelect); }, false},
        {"the Name title", [](LPresetList* l) { ClickColumnTitle(l, 1); }, false},
        {"the list's ground", [](LPresetList* l) { ClickAt(l, QPoint(4, 4)); }, false},
        {"another row", [](LPresetList* l) { ClickRow(l, 3); }, true},
    };
    struct Closing {
        const char* what;
        std::uint32_t key, held;
    };
    const Closing closings[] = {{"Escape", kEscape, 0}, {"Alt+F4", kF4, kAltL}};
    for (const bool recall : {false, true}) {
        for (const Closing& closing : closings) {
            for (const Click& c : clicks) {
                SCOPED_TRACE(testing::Message() << (recall ? "recall" : "store") << " list, "
                                                << c.what << ", then " << closing.what);
                rig.ClearRequests();
                WithList(rig, recall, [&](LPresetList* list) {
                    ChooseU08(list, recall);
                    c.click(list);
                    EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
                    if (c.dialogKeepsTheKeys) {
                        // The dialog has the keys: the first Escape withdraws
                        // it and leaves the list for another choice.
                        EXPECT_TRUE(HasTheKeys(fmStoreName));
                        Session().Press(kEscape);
                        EXPECT_TRUE(RunUntil([] { return !fmStoreName->isVisible(); }));
                        EXPECT_TRUE(list->isVisible());
                        ClickRow(list, recall ? 8 : 7);
                        EXPECT_TRUE(RunUntil([] { return fmStoreName->isVisible(); }));
                        ClickAt(list, QPoint(4, 4));
                    }
                    EXPECT_TRUE(HasTheKeys(list));
                    Session().Press(closing.key, closing.held);
                    EXPECT_TRUE(RunUntil([&] { return !list->isVisible(); }, kLimitMs))
                        << "the list stayed open";
                    EXPECT_FALSE(fmStoreName->isVisible()) << "the name dialog outlived its list";
                    EXPECT_TRUE(RunUntil(
                        [] { return Session().ManagerCaughtUp() && Level(fmStoreName) < 0; },
                        kLimitMs))
                        << StackingNames();
                });
                // A dialog left behind would store or recall on its OK.
                if (fmStoreName->isVisible()) fmStoreName->btnOK->click();
                RunFor(200);
                EXPECT_EQ(StoresAndRecalls(rig), 0);
                CloseLists();
            }
        }
    }
}

TEST(PresetNameWithItsList, TheNameDialogCoversNoOtherProgram) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    WithList(rig, false, [&](LPresetList* list) {
        ChooseU08(list, false);
        EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
        EXPECT_FALSE(Session().HasState(Id(fmStoreName), "_NET_WM_STATE_ABOVE"));
        // Another program's window over the right half of the name dialog
        // and on to the right of the screen, where the preset windows are
        // not; the user clicks there.
        const QRect dialog = fmStoreName->frameGeometry();
        const int left = dialog.center().x(), right = 1560;
        std::optional<testsupport::ForeignWindow> other;
        other.emplace(Session().Display(), left, dialog.top(), right - left, dialog.height());
        ASSERT_TRUE(RunUntil([&] {
            return Session().ManagerCaughtUp() && Level(other->Id()) >= 0;
        })) << "the other program's window is not shown";
        ASSERT_LT(list->frameGeometry().right(), right - 20);
        EXPECT_TRUE(ClickUntilActive(other->Id(), right - 20, dialog.center().y()))
            << StackingNames();
        EXPECT_GT(Level(other->Id()), Level(fmStoreName)) << StackingNames();
        EXPECT_GT(Level(other->Id()), Level(list)) << StackingNames();
        // Back on the list: the dialog is in front of it again, with the
        // typed name.
        ClickAt(list, QPoint(4, 4));
        EXPECT_TRUE(HasTheKeys(list));
        EXPECT_TRUE(NameDialogAbove(list)) << StackingNames();
        EXPECT_EQ(fmStoreName->edName->text(), "Ab");
        other.reset();
        CloseLists();
    });
    CloseLists();
}

}  // namespace

}  // namespace preset_name_with_its_list_test
