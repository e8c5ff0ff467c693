// The channel copy window: its choices reach the main window's copy, which
// it makes offline in the model; it stays open between copies.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <tuple>
#include <vector>

#include "FCopy.h"
#include "FMain.h"
#include "LChannelDialogs.h"
#include "LVclControls.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_copy_test {

namespace {

struct MainScope {
    TfmMain main;
    MainScope() { fmMain = &main; }
    ~MainScope() {
        ostrel::DestroyCopyDialog();
        fmMain = nullptr;
    }
};

}  // namespace

TEST(CopyDialog, ButtonsCopyTheChosenChannelsOfTheirSide) {
    MainScope scope;
    ostrel::CreateCopyDialog();
    std::vector<std::tuple<int, int, bool>> copies;
    fmCopy->copyChannel = [&](int s, int d, bool r) { copies.emplace_back(s, d, r); };
    EXPECT_EQ(fmCopy->cbInSource->currentText(), "InA");
    EXPECT_EQ(fmCopy->cbInDestination->currentText(), "InB");
    EXPECT_EQ(fmCopy->cbOutDestination->currentText(), "Out2");
    EXPECT_EQ(fmCopy->cbOutSource->count(), 8);

    fmCopy->bnInChCopy->click();
    fmCopy->cbOutSource->setCurrentIndex(2);
    fmCopy->cbOutDestination->setCurrentIndex(7);
    fmCopy->bnOutChCopy->click();
    EXPECT_EQ(copies, (std::vector<std::tuple<int, int, bool>>{{0, 1, true}, {6, 11, true}}));
}

TEST(CopyDialog, OfflineCopyThroughTheMainWindowAndTheMenu) {
    MainScope scope;
    ostrel::CreateCopyDialog();
    scope.main.loading = true;
    scope.main.unitControl->SetGain(0, 123);
    scope.main.loading = false;
    // The menu item shows the dialog modally; the "user" copies, then leaves.
    testsupport::Soon([] {
        fmCopy->bnInChCopy->click();
        EXPECT_TRUE(fmCopy->isVisible());  // stays open for the next copy
        EXPECT_EQ(fmCopy->bnInChCopy->text(), "Copy");
        fmCopy->bnExit->click();
    });
    scope.main.MenuItem("Copy")->trigger();
    EXPECT_FALSE(fmCopy->isVisible());
    EXPECT_EQ(scope.main.unitControl->GetGain(1), 123);
    EXPECT_EQ(scope.main.Control<TAdvTrackBar>("isGain", 1)->Position(), 123 - 280);
}

}  // namespace f_copy_test
