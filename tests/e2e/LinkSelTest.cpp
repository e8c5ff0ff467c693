// Link groups made in the link selection window against the simulated
// device: the device copies and stores the masks, and the group survives a
// preset store, a recall and a fresh read.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include "E2eRig.h"
#include "FLinkSel.h"
#include "LLinkSelDialog.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MouseClick.h"
#include "RequestJournal.h"
#include "TestPump.h"

namespace link_sel_test {

using e2e::AwaitRefresh;
using e2e::RefreshingFace;
using e2e::Rig;
using namespace std::chrono_literals;

namespace {

void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    testsupport::MouseClick(w);
}

// Opens the window from the Link item of the menu bar, presses the grid
// buttons (row, master) and Set.
void SetGroups(Rig& rig, TfmLinkSel& d, std::vector<std::pair<int, int>> presses) {
    QAction* link = nullptr;
    for (QAction* a : rig.w.menuBar()->actions())
        if (a->objectName() == "Link") link = a;
    ASSERT_NE(link, nullptr);
    testsupport::Soon(&d, [&] {
        for (auto [row, master] : presses) Click(d.GridButton(row, master));
        Click(d.bnSet);
        if (d.isVisible()) d.close();
    });
    link->trigger();
}

std::uint16_t DeviceMask(Rig& rig, int channel) {
    return rig.Device([&](devsim::DeviceSim& d) {
        return unit::ReadU16(
            d.image, LUnitControl::FieldOffset(channel, unit::kInLinkMask, unit::kOutLinkMask));
    });
}

std::uint16_t DeviceGain(Rig& rig, int channel) {
    return rig.Device([&](devsim::DeviceSim& d) {
        return unit::ReadU16(d.image,
                             LUnitControl::FieldOffset(channel, unit::kInGain, unit::kOutGain));
    });
}

}  // namespace

TEST(LinkSelE2e, AGroupMadeInTheWindowSurvivesStoreRecallAndReRead) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, LUnitControl::FieldOffset(0, unit::kInGain, unit::kOutGain), 200);
        unit::WriteU16(d.image, LUnitControl::FieldOffset(4, unit::kInGain, unit::kOutGain), 150);
    });
    RefreshingFace face(rig.w);
    rig.w.face = &face;
    TfmLinkSel* d = ostrel::CreateLinkSelDialog(rig.w);
    int refreshes = face.refreshes;
    rig.w.ConnectNet();
    ASSERT_TRUE(AwaitRefresh(rig, face, refreshes));
    rig.ClearRequests();

    // InB joins InA, Out3 joins Out1.
    refreshes = face.refreshes;
    SetGroups(rig, *d, {{1, 0}, {6, 4}});
    ASSERT_TRUE(AwaitRefresh(rig, face, refreshes));
    const auto codes = journal::AfterIdleKeepAlives(rig.RequestCodes());
    ASSERT_GE(codes.size(), 7u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 7),
              (std::vector<int>{0x2A, 0x3B, 0x3B, 0x2A, 0x3B, 0x3B, 0x12}));
    EXPECT_EQ(DeviceMask(rig, 0), 0x3);
    EXPECT_EQ(DeviceMask(rig, 1), 0x0);
    EXPECT_EQ(DeviceMask(rig, 4), 0x05);
    EXPECT_EQ(DeviceMask(rig, 6), 0x00);
    EXPECT_EQ(DeviceGain(rig, 1), 200);  // the device copied the master
    EXPECT_EQ(DeviceGain(rig, 6), 150);
    // The re-read brought the device's settings and masks into the model.
    auto& u = *rig.w.unitControl;
    EXPECT_EQ(u.GetGain(1), 200);
    EXPECT_EQ(u.GetLinkMask(0), 0x3);
    EXPECT_EQ(u.GetLinkGroupMask(6), 0x05);
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 1)->Caption(), "B=A");
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 6)->Caption(), "3=1");
    EXPECT_TRUE(face.levelPoll);

    // Store into preset 5, undo the groups in the window, recall preset 5.
    rig.w.StorePreset(4, "Linked");
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        return rig.w.sequences->sequenceState == SequenceState::Idle && !rig.progress.shown;
    }));
    refreshes = face.refreshes;
    SetGroups(rig, *d, {{1, 1}, {6, 6}});
    ASSERT_TRUE(AwaitRefresh(rig, face, refreshes));
    EXPECT_EQ(DeviceMask(rig, 0), 0x1);
    EXPECT_EQ(DeviceMask(rig, 1), 0x2);
    EXPECT_EQ(u.GetLinkMask(4), 0x01);
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 1)->Caption(), "InB");
    EXPECT_EQ(d->PressedMaster(6), 6);

    refreshes = face.refreshes;
    rig.w.RecallPreset(5);
    ASSERT_TRUE(AwaitRefresh(rig, face, refreshes));
    EXPECT_EQ(u.GetLinkMask(0), 0x3);
    EXPECT_EQ(u.GetLinkMask(1), 0x0);
    EXPECT_EQ(u.GetLinkMask(4), 0x05);
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 6)->Caption(), "3=1");
    EXPECT_EQ(d->PressedMaster(1), 0);

    // A fresh connection reads the groups from the device again.
    rig.w.Disconnect();
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] { return !rig.w.sequences->connected && rig.w.netLink() == nullptr; }));
    rig.w.loading = true;
    rig.w.unitControl->LoadDefaults();
    rig.w.loading = false;
    rig.w.UpdateAllFromModel(u);
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 1)->Caption(), "InB");
    refreshes = face.refreshes;
    rig.w.ConnectNet();
    ASSERT_TRUE(AwaitRefresh(rig, face, refreshes));
    EXPECT_EQ(u.GetLinkMask(0), 0x3);
    EXPECT_EQ(u.GetLinkMask(6), 0x0);
    EXPECT_EQ(u.GetLinkGroupMask(6), 0x05);
    EXPECT_EQ(rig.w.Control<TRzBmpButton>("rzbMenu", 1)->Caption(), "B=A");
    EXPECT_EQ(d->PressedMaster(6), 4);
}

}  // namespace link_sel_test
