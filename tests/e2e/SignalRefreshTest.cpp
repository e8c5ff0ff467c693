// The interface and test signal windows follow what the processor holds: the
// read after connecting and the read after a preset recall fill them and the
// main window's interface labels, and nothing goes back to the device.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>

#include "E2eRig.h"
#include "FInOutSelect.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FTest.h"
#include "LPresetDialogs.h"
#include "LSignalDialogs.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "TestPump.h"

namespace signal_refresh_test {

using e2e::Rig;

namespace {

// One byte for each test signal and interface field that Put writes into a device image.
struct Fields {
    std::uint8_t word, sine, level, dante, inAB, inCD, outPairs, danteSource;
};

void Put(unit::Image& image, const Fields& f) {
    image[unit::kTestSignalWord] = f.word;
    // The byte after the test signal word is zeroed, so the word holds only f.word.
    image[unit::kTestSignalWord + 1] = 0;
    image[unit::kTestSineIndex] = f.sine;
    image[unit::kTestLevel] = f.level;
    image[unit::kIoSelectMode] = f.dante;
    image[unit::kInputPairTypeAB] = f.inAB;
    image[unit::kInputPairTypeCD] = f.inCD;
    image[unit::kOutputPairTypes] = f.outPairs;
    image[unit::kDanteSource] = f.danteSource;
}

// A label counts as shown only if it exists and neither it nor its parent widget is hidden. A
// hidden parent hides the label without changing the label's own flag.
bool Shown(TfmMain& w, const char* label) {
    auto* l = w.Find<QLabel>(label);
    return l != nullptr && !l->isHidden() && !l->parentWidget()->isHidden();
}

// The window sends these only on a user's change.
bool SentAnyOf(const std::vector<int>& codes) {
    // True if any request code sent is one of the three codes the window sends only on a user's
    // change.
    return std::any_of(codes.begin(), codes.end(),
                       [](int c) { return c == 0x39 || c == 0x5E || c == 0x5D; });
}

// The preset and signal windows exist for the rig's main window while the test runs.
struct WindowsFor {
    // fmMain is set before the dialogs are created, so they attach to this rig's window. The
    // destructor undoes the steps in reverse order, then clears the global.
    explicit WindowsFor(TfmMain& w) {
        fmMain = &w;
        ostrel::CreatePresetDialogs();
        ostrel::CreateSignalDialogs();
    }
    ~WindowsFor() {
        ostrel::DestroySignalDialogs();
        ostrel::DestroyPresetDialogs();
        fmMain = nullptr;
    }
};

}  // namespace

TEST(SignalRefreshE2e, ConnectingAndRecallingAPresetFillTheWindows) {
    Rig rig;
    // The window's own shell face is used, so the read after connecting runs the real refresh that
    // fills the labels and dialogs.
    rig.w.face = rig.w.shellFace.get();  // the real refresh of the window
    WindowsFor windows(rig.w);
    rig.Device([](devsim::DeviceSim& d) {
        // The device image and preset slot 3 get different field sets. The slot copies the device
        // image first, so a recall changes only the fields that Put overwrites.
        Put(d.image, {2, 5, 12, 1, 1, 2, 0x08, 0x02});
        auto& slot = d.presets[3];
        slot = {};
        slot.present = true;
        slot.image = d.image;
        Put(slot.image, {3, 17, 0, 0, 0, 1, 0x01, 0x00});
    });
    rig.w.ConnectNet();
    // White noise being checked shows the connect's read has reached the test window. Waiting for
    // the link to go idle then makes the logged request codes complete before the checks.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return fmTest->rbWhiteNoise->isChecked(); },
                                       std::chrono::seconds(10)));
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return rig.w.netLink() && !rig.w.netLink()->IsBusy(); }));

    EXPECT_TRUE(fmTest->rbWhiteNoise->isChecked());
    EXPECT_EQ(fmTest->cbSineFreq->currentText(), "63Hz");
    EXPECT_EQ(fmTest->lbToneGain->text(), "-6.0 dB");
    EXPECT_EQ(fmInOutSelect->cbInABSel->currentIndex(), 1);
    EXPECT_EQ(fmInOutSelect->cbInCDSel->currentIndex(), 2);
    EXPECT_EQ(fmInOutSelect->cbOut78Sel->currentIndex(), 1);
    EXPECT_EQ(fmInOutSelect->cbDanteOut34->currentIndex(), 1);
    EXPECT_TRUE(Shown(rig.w, "lbSelDigitalIn1"));
    EXPECT_EQ(rig.w.Find<QLabel>("lbSelDigitalIn2")->text(), "Dante");
    EXPECT_TRUE(Shown(rig.w, "lbSelDigitalOut4"));
    EXPECT_FALSE(Shown(rig.w, "lbSelDigitalOut1"));
    EXPECT_EQ(fmInOutSelect->DanteAvailable(), 1);
    // The fill after connecting must not echo any change request back to the device.
    EXPECT_FALSE(SentAnyOf(rig.RequestCodes()));

    // Recall preset 4 through the recall list.
    rig.ClearRequests();
    // The row click and the name window's OK are queued before bRecallClick is called, so they run
    // while the recall proceeds. OK is clicked only if the name window exists.
    testsupport::Soon([] {
        emit fmRecallPreset->vledPresetName()->cellClicked(4, 1);
        if (fmStoreName) fmStoreName->btnOK->click();
    });
    rig.w.bRecallClick();
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            // The recall is done when the sequence is back to Idle and the model holds the slot's
            // test signal word of 3.
            return rig.w.sequences->sequenceState == SequenceState::Idle &&
                   rig.w.unitControl->GetTestSignalWord() == 3;
        },
        std::chrono::seconds(10)));
    // Waits for the link to finish its remaining requests, so that the code list read below is
    // complete. The result of the wait is not checked.
    testsupport::PumpUntil([&] { return rig.w.netLink() && !rig.w.netLink()->IsBusy(); });
    EXPECT_TRUE(fmTest->rbSineWave->isChecked());
    EXPECT_EQ(fmTest->cbSineFreq->currentText(), "1KHz");
    EXPECT_EQ(fmTest->lbToneGain->text(), " 0.0 dB");
    EXPECT_EQ(fmInOutSelect->cbInABSel->currentIndex(), 0);
    EXPECT_FALSE(Shown(rig.w, "lbSelDigitalIn1"));
    EXPECT_EQ(rig.w.Find<QLabel>("lbSelDigitalIn2")->text(), "AES/EBU");
    EXPECT_TRUE(Shown(rig.w, "lbSelDigitalOut1"));
    EXPECT_FALSE(Shown(rig.w, "lbSelDigitalOut4"));
    EXPECT_EQ(fmInOutSelect->DanteAvailable(), 0);
    const auto codes = rig.RequestCodes();
    // The recall must start with request code 0x20 and must send none of the change-only codes.
    EXPECT_EQ(codes.front(), 0x20);
    EXPECT_FALSE(SentAnyOf(codes));
}

}  // namespace signal_refresh_test
