// The history of steps, the names of a step in the menu, and the changes
// between two settings applied through the table's setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeMain.h"
#include "LEditHistory.h"
#include "LSettingEdits.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace l_edit_history_test {

using namespace ostrel;
using edits::Change;
using edits::Changes;

namespace {

Change Of(const char* name, int before, int after) {
    const settings::Setting* s = settings::Find(name);
    EXPECT_NE(s, nullptr) << name;
    return {s, {before, {}}, {after, {}}};
}

edits::Step StepOf(int k) {
    return {{Of("in.A.gain", k, k + 1)}, {}};
}

}  // namespace

TEST(EditHistory, CaptionNamesTheSettingOrWhatTheSettingsShare) {
    FakeMain main;
    LUnitControl model(main);
    struct Case {
        Changes changes;
        bool chinese;
        std::string caption;
    };
    const Case cases[] = {
        {{Of("out.3.peq.2.freq", 1, 2)}, false, "Out 3 PEQ 2 frequency"},
        {{Of("out.3.peq.2.freq", 1, 2)}, true, "输出3 PEQ 2 频率"},
        {{Of("in.B.comp.ratio", 1, 2)}, false, "In B compressor ratio"},
        {{Of("out.3.peq.2.freq", 1, 2), Of("out.3.peq.2.gain", 1, 2)}, false, "Out 3 PEQ 2"},
        {{Of("in.C.gain", 1, 2), Of("in.C.delay", 1, 2)}, false, "In C"},
        // Settings of two channels: the gesture's command names the step.
        {{Of("in.C.gain", 1, 2), Of("in.D.gain", 1, 2)}, false, "Copy"},
        {{Of("delay.unit", 0, 1)}, false, "delay unit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edits::Caption(c.changes, model, c.chinese, "Copy"), c.caption) << c.caption;

    // A member that moved with its master names nothing of its own.
    ASSERT_TRUE(EditLinkMaster(model, 9, 8));  // out.6 joins out.5
    EXPECT_EQ(edits::Caption({Of("out.5.gain", 1, 2), Of("out.6.gain", 1, 2)}, model, false, "x"),
              "Out 5 gain");
}

TEST(EditHistory, HoldsAThousandStepsAndANewStepDropsTheUndoneOnes) {
    edits::History h;
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    h.Push({});  // a gesture that changed nothing is no step
    EXPECT_EQ(h.Size(), 0u);
    for (int k = 0; k < 1005; ++k) h.Push(StepOf(k));
    EXPECT_EQ(h.Size(), 1000u);
    // The oldest went: the first step left is the sixth.
    int undone = 0;
    while (h.CanUndo()) {
        const int before = h.NextUndo()->changes.front().before.step;
        h.Undone();
        ++undone;
        if (!h.CanUndo()) {
            EXPECT_EQ(before, 5);
        }
    }
    EXPECT_EQ(undone, 1000);
    h.Redone();
    h.Redone();
    EXPECT_EQ(h.NextRedo()->changes.front().before.step, 7);
    h.Push(StepOf(-1));
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Size(), 3u);
    h.Clear();
    EXPECT_FALSE(h.CanUndo());
}

// A crossover filter's frequency and slope go back in its one frame.
TEST(EditHistory, DifferencesAppliedBringOneSettingToTheOtherWithOneFramePerBlock) {
    FakeMain mainA, mainB;
    LUnitControl a(mainA), b(mainB);
    b.SetGain(0, 100);
    b.SetMute(5, 1);
    EditPeqBand(b, 6, 1, PeqField::freq, 200);
    EditCut(b, 7, true, 80, 3);
    mainB.sent.clear();
    const Changes changes = edits::Differences(a, b);
    std::vector<std::string> names;
    for (const Change& c : changes) names.push_back(c.setting->name);
    EXPECT_EQ(names, (std::vector<std::string>{"in.A.gain", "out.2.mute", "out.3.peq.2.freq",
                                               "out.4.hp.freq", "out.4.hp.slope"}));

    EXPECT_EQ(edits::Apply(changes, edits::Side::After, a), 5);
    EXPECT_TRUE(edits::Differences(a, b).empty());
    EXPECT_EQ(mainA.sent.size(), 4u);
    mainA.sent.clear();
    EXPECT_EQ(edits::Apply(changes, edits::Side::Before, a), 5);
    EXPECT_EQ(mainA.sent.size(), 4u);
    FakeMain fresh;
    EXPECT_TRUE(edits::Differences(a, LUnitControl(fresh)).empty());
}

TEST(EditHistory, RefusalTellsThePanelLockAndLeavesTheModel) {
    FakeMain main;
    LUnitControl model(main);
    const Changes gain = {Of("out.1.gain", 280, 200)};
    const std::uint8_t outGainLocked[3] = {0, lockbits::OutGain, 0};
    const auto why = edits::Refusal(gain, edits::Side::After, model, outGainLocked);
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("out.1.gain"), std::string::npos);
    const std::uint8_t inputsLocked[3] = {0xFF, 0, 0};
    EXPECT_FALSE(edits::Refusal(gain, edits::Side::After, model, inputsLocked));
    EXPECT_FALSE(edits::Refusal(gain, edits::Side::After, model, {}));
    EXPECT_TRUE(main.sent.empty());
}

}  // namespace l_edit_history_test
