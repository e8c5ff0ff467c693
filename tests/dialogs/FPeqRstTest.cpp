// The EQ reset confirmation: OK resets the channel's bands, Cancel nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "FMain.h"
#include "FPeqRst.h"
#include "LChannelDialogs.h"
#include "LVclControls.h"
#include "TestPump.h"

namespace f_peq_rst_test {

TEST(PeqResetDialog, OkResetsTheChannelAndCancelChangesNothing) {
    TfmMain w;
    fmMain = &w;
    ostrel::CreatePeqResetDialog();
    PEQ_PARAM loud;
    loud.gain = 200;
    loud.freq = 100;
    // Band 4 of channel 6 is moved off its default, so a band that was kept and a band that was
    // reset can be told apart.
    w.unitControl->SetPeqBand(6, 4, loud, true);
    auto* reset = w.Find<TRzBmpButton>("vrbEqResetOut3");
    ASSERT_NE(reset, nullptr);

    QString shown;
    // Soon answers while reset->click() waits in the dialog, and the question is read before
    // Cancel closes it.
    testsupport::Soon([&] {
        shown = fmPeqRst->lbReset->text();
        fmPeqRst->btnCancel->click();
    });
    reset->click();
    EXPECT_EQ(shown, "Are you sure to RESET EQ ?");
    // The dialog keeps the channel of the button that opened it: vrbEqResetOut3 gives 6.
    EXPECT_EQ(fmPeqRst->Channel(), 6);
    EXPECT_EQ(w.unitControl->GetPeqBand(6, 4), loud);

    testsupport::Soon([&] { fmPeqRst->btnOK->click(); });
    reset->click();
    // OK puts the band back to the model's default and clears its bypass.
    EXPECT_EQ(w.unitControl->GetPeqBand(6, 4), LUnitControl::GetDefaultPeqBand(6, 4));
    EXPECT_FALSE(w.unitControl->GetPeqBandBypass(6, 4));
    EXPECT_FALSE(fmPeqRst->isVisible());

    ostrel::DestroyPeqResetDialog();
    fmMain = nullptr;
}

}  // namespace f_peq_rst_test
