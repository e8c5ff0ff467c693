// Link masks, page-button captions, the toggles a linked member loses, and
// the channel copy, on a real main window with a recording link.
#include <gtest/gtest.h>

#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "NetLoopbackOnly.h"

namespace f_main_link_groups_test {

namespace {

// Each test gets a fresh window whose link writes into medium; Sent(code) gives the frames
// recorded for one command byte.
struct LinkGroups : ::testing::Test {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    void SetUp() override { medium.Attach(w, maintest::RecordingMedium::Kind::Net); }
    // While loading is set, a change is stored but not sent; it is cleared afterwards, so later
    // calls in the test do send.
    void Quietly(auto f) {
        w.loading = true;
        f();
        w.loading = false;
    }
    TRzBmpButton* Toggle(const char* name) {
        auto* t = w.Find<TRzBmpButton>(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
};

TEST_F(LinkGroups, SetLinkMaskStoresAndSendsUnlessLoading) {
    // 0x81 sets bits 0 and 7. Counting outputs from channel 4, that puts Out 1 and Out 8 in the
    // group.
    w.SetLinkMask(4, 0x81);
    EXPECT_EQ(w.GetLinkMask(4), 0x81);
    const auto sent = medium.Sent(0x3B);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], LCmd::BuildFrame(CM_MCS_CMD(1, 0x3B, 4, 0x81), kFrameFull));
    Quietly([&] { w.SetLinkMask(11, 0); });
    EXPECT_EQ(w.GetLinkMask(11), 0);
    // Channel 11's own mask was cleared, but its group mask still comes from master 4, whose 0x81
    // includes Out 8.
    EXPECT_EQ(w.GetLinkGroupMask(11), 0x81);
    EXPECT_EQ(medium.Sent(0x3B).size(), 1u);
}

TEST_F(LinkGroups, PageButtonCaptions) {
    // The first argument is the master and the second the member. Channel 0 over channel 1 reads
    // "B=A", and channel 4 over channel 11 reads "8=1".
    w.SetMenuLinkCaption(0, 1);
    w.SetMenuLinkCaption(4, 11);
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuInB")->Caption(), "B=A");
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuOut8")->Caption(), "8=1");
    // When the master is the member itself, the button goes back to the channel's own name.
    w.SetMenuLinkCaption(1, 1);
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuInB")->Caption(), "InB");
    w.SetMenuLinkCaption(12, 1);  // no such master: nothing
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuInB")->Caption(), "InB");
}

TEST_F(LinkGroups, AMemberLosesItsTogglesAndGetsThemBackSwitchedOff) {
    const char* names[] = {"vrbShowBGain", "vrbShowBInA", "vrbShowBInC", "vrbShowBInD"};
    for (const char* n : names) Toggle(n)->SetDown(true);
    // A pending curve is set first, so the test can check that hiding the member also clears its
    // pending flags.
    w.curvePending.SetCurvePending(1);
    w.ShowChannelInOverlays(1, false);
    for (const char* n : names) {
        EXPECT_TRUE(Toggle(n)->isHidden()) << n;
        EXPECT_FALSE(Toggle(n)->Down()) << n;
    }
    EXPECT_FALSE(w.curvePending.OverviewPending(1));
    for (int page : {0, 2, 3}) EXPECT_FALSE(w.curvePending.OverlayPending(page, 1)) << page;
    EXPECT_FALSE(Toggle("vrbShowCInA")->isHidden());  // another channel's

    // The toggles come back but stay up, since they were released while hidden.
    w.ShowChannelInOverlays(1, true);
    for (const char* n : names) {
        EXPECT_FALSE(Toggle(n)->isHidden()) << n;
        EXPECT_FALSE(Toggle(n)->Down()) << n;
    }
    w.ShowChannelInOverlays(11, false);
    EXPECT_TRUE(Toggle("vrbShow8Gain")->isHidden());
    EXPECT_TRUE(Toggle("vrbShow8Out1")->isHidden());
}

TEST_F(LinkGroups, OfflineCopyReachesTheWholeGroupOfTheDestination) {
    auto& u = *w.unitControl;
    Quietly([&] {
        u.SetLinkMask(5, 0x6);  // Out2 with Out3
        u.SetLinkMask(6, 0);
        u.SetGain(4, 100);
        u.SetMatrix(6, 2, true);
    });
    const MixMask routing = u.GetMixMask(6);
    w.outputFirTaps[0] = 3;  // the refresh takes the counts from the model again
    w.outputFirCoeffs[0][0] = 0.5f;
    w.outputFirCoeffs[0][1] = 0.25f;
    w.outputFirCoeffs[0][2] = 0.125f;
    w.outputFirCoeffs[2][3] = 0.75f;  // beyond the copied taps: stays

    // Channel 4 is Out 1, so its FIR data sits at outputFirCoeffs index 4 - 4 = 0.
    w.CopyChannel(4, 4, true);  // onto itself: nothing
    w.CopyChannel(4, 6, true);
    for (int c : {5, 6}) {
        EXPECT_EQ(u.GetGain(c), 100) << c;
        EXPECT_EQ(w.outputFirCoeffs[c - 4][1], 0.25f) << c;
        // The slider shows the gain offset by the default of 280 that untouched channel 7 keeps:
        // 100 - 280 = -180.
        EXPECT_EQ(w.Control<TAdvTrackBar>("isGain", c)->Position(), -180) << c;
    }
    EXPECT_EQ(w.outputFirCoeffs[2][3], 0.75f);
    EXPECT_EQ(u.GetGain(7), 280);
    // Channel 6's routing does not change, so the copy leaves the matrix alone.
    EXPECT_EQ(u.GetMixMask(6), routing);
    EXPECT_TRUE(medium.Sent(0x2A).empty());
}

TEST_F(LinkGroups, CopyRefusedByTheFirBudgetChangesNothing) {
    auto& u = *w.unitControl;
    Quietly([&] {
        u.SetInputFirBypass(0, 0);  // InA runs 2048 taps
        u.SetInputFirTaps(0, 2048);
        u.SetInputFirBypass(1, 1);  // InB runs none
        u.SetGain(0, 50);
    });
    w.firTapsInUse = 4000;
    // The copy would add InA's 2048 taps to the 4000 already in use. It is refused as a whole, so
    // neither the gain nor the count moves.
    w.CopyChannel(0, 1, true);
    EXPECT_EQ(u.GetGain(1), 280);
    EXPECT_EQ(w.firTapsInUse, 4000);
}

TEST_F(LinkGroups, OnlineCopyAsksTheDevice) {
    Quietly([&] { w.unitControl->SetGain(1, 50); });
    w.sequences->connected = true;
    w.CopyChannel(1, 3, true);
    // Channel 1 is an input and channel 5 an output, so this copy crosses sides and sends nothing.
    w.CopyChannel(1, 5, true);  // across the sides: nothing
    w.sequences->connected = false;
    const auto sent = medium.Sent(0x2A);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], LCmd::BuildFrame(CM_MCS_CMD(1, 0x2A, 1, 3), kFrameFull));
    EXPECT_EQ(w.sequences->sequenceState, SequenceState::ChangeSent);
    EXPECT_EQ(w.unitControl->GetGain(3), 280);  // the re-read brings it
}

}  // namespace

}  // namespace f_main_link_groups_test
