// The main window's pages, menus, page switch, refresh, layout and close path,
// driven through real widgets offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <cstdlib>
#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "LFirBudget.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPlot.h"
#include "LProgressBar.h"
#include "LVclControls.h"
#include "LevelReplyBytes.h"
#include "MainTestLinks.h"
#include "MyPEQType10.h"

namespace f_main_pages_test {

using ostrel::GetTag;

namespace {

// One window shared by the tests that only read it.
class MainWindow : public ::testing::Test {
  protected:
    // Builds one window before the first MainWindow test and keeps it for the whole suite, so the
    // read-only tests don't each pay for building the full set of controls.
    static void SetUpTestSuite() { w = new TfmMain; }
    // Deletes the shared window after the last test of the suite and nulls the pointer, so nothing
    // run later can reach a deleted window through it.
    static void TearDownTestSuite() {
        delete w;
        w = nullptr;
    }
    // Shared by every test of this suite; it is null outside the suite's lifetime.
    static TfmMain* w;
};
TfmMain* MainWindow::w = nullptr;

// For each base name and each channel from first to last inclusive, builds the full name with
// TfmMain::ChannelSuffixQ, asserts that a control of type T exists under it and expects its tag to
// be the channel; for example "isGain" with 0 gives "isGainInA". ASSERT_NE leaves only this
// helper, so one missing control ends the helper call but lets the calling test go on.
template <class T>
void ExpectControls(TfmMain& w, std::initializer_list<const char*> bases, int first, int last) {
    for (const char* base : bases) {
        for (int c = first; c <= last; ++c) {
            const QString name = base + TfmMain::ChannelSuffixQ(c);
            T* control = w.Find<T>(name);
            ASSERT_NE(control, nullptr) << name.toStdString();
            EXPECT_EQ(GetTag(control), c) << name.toStdString();
        }
    }
}

// True only when the widget exists and would be visible once the window is shown; isVisibleTo
// answers without the window being on screen, which the shared window never is.
bool Shown(TfmMain& w, const char* box) {
    auto* b = w.Find<QWidget>(box);
    return b && b->isVisibleTo(&w);
}

}  // namespace

// Each channel control is looked up under its base name plus the suffix of every channel from 0 to
// 11; the lists show channels 0 to 3 as the inputs InA to InD and 4 to 11 as the outputs Out1 to
// Out8, and every control's tag must equal its channel index.
TEST_F(MainWindow, EveryChannelControlExistsWithItsTag) {
    ExpectControls<TCurvyEdit>(
        *w, {"cvdGain", "cvdGainBackup", "cvdDelay", "cvdEqFreq", "cvdEqBw", "cvdEqGain"}, 0, 11);
    ExpectControls<TAdvTrackBar>(
        *w, {"isGain", "isGainBackup", "isDelay", "isEqFreq", "isEqBw", "isEqGain"}, 0, 11);
    ExpectControls<TRzBmpButton>(
        *w,
        {"rzbPhase", "rzbPhaseBackup", "rzbMute", "rzbMuteBackup", "vrbEqBypass", "vrbEqReset",
         "vrbEqShowAll", "rzbFirBypass", "rzbEq1"},
        0, 11);
    ExpectControls<LProgressBar>(*w, {"pbLevel", "pbLimit", "pbLevelBackup", "pbLimitBackup"}, 0,
                                 11);
    ExpectControls<TMyPEQType10>(*w, {"peqPeq"}, 0, 11);
    ExpectControls<ostrel::LMyFFTDrawHpLp6dB>(*w, {"fftDraw"}, 0, 11);
    ExpectControls<QLabel>(*w,
                           {"lbDelayLine", "lbFftDelayTime", "lbMatrixChName", "lbNowFirTaps",
                            "lbNowFirName", "lbFftChannel", "lbGainName"},
                           0, 11);
    // Inputs: gate and compressor; outputs: limiter, crossover and FIR.
    ExpectControls<TAdvTrackBar>(
        *w,
        {"isGateThreshold", "isGateAttack", "isGateRelease", "isGateRatio", "isCompThreshold",
         "isCompAttack", "isCompRelease", "isCompEqFreq", "isCompEqType"},
        0, 3);
    ExpectControls<TUpDown>(*w, {"udCompRatio", "udCompKnee"}, 0, 3);
    ExpectControls<TCurvyEdit>(*w, {"cvdGateThreshold", "cvdCompRatio", "cvdCompEqType"}, 0, 3);
    // Band 8 exists on all twelve channels, but band 9 starts at channel 4, so only the outputs
    // have it.
    ExpectControls<TRzBmpButton>(*w, {"rzbEq8"}, 0, 11);
    // Band 9 exists only on channels 4 to 11.
    ExpectControls<TRzBmpButton>(*w, {"rzbEq9"}, 4, 11);
    EXPECT_EQ(w->Find<TRzBmpButton>("rzbEq9InA"), nullptr);  // inputs have 8 bands
    ExpectControls<TAdvTrackBar>(*w,
                                 {"isLimitThreshold", "isLimitAttack", "isLimitRelease",
                                  "isLowCutFreq", "isHighCutFreq", "isFirLowCut", "isFirHighCut"},
                                 4, 11);
    ExpectControls<TUpDown>(*w, {"udLimitRatio", "udLimitKnee"}, 4, 11);
    ExpectControls<TRzComboBox>(
        *w, {"rzcLowCutSlop", "rzcHighCutSlop", "rzcMode", "rzcFirType", "rzcFirWin", "rzcFirTaps"},
        4, 11);
    ExpectControls<TRzBmpButton>(*w, {"rzbLowCutBypass", "rzbHighCutBypass", "bnFirOK"}, 4, 11);
    // Meters of the dynamics pages: per channel and the page's single one.
    for (const char* name :
         {"pbLevelCompInD", "pbLimitCompInA", "pbLevelGateInC", "pbLevelLimitOut8",
          "pbLimitLimitOut1", "pbLevelCompIn", "pbLimitCompIn", "pbLevelGateIn", "pbLevelLimitOut",
          "pbLimitLimitOut"})
        EXPECT_NE(w->Find<LProgressBar>(name), nullptr) << name;
    // The gate page's per-channel meter carries its channel index as its tag: InC is channel 2.
    EXPECT_EQ(GetTag(w->Find<LProgressBar>("pbLevelGateInC")), 2);
    // Out8 is channel 11, the last one.
    EXPECT_EQ(GetTag(w->Find<LProgressBar>("pbLevelLimitOut8")), 11);
    // The page's single level meter has a maximum of 9.
    EXPECT_EQ(w->Find<LProgressBar>("pbLevelGateIn")->GetMax(), 9);
    // The two literals join into "pbLimitInA"; a limit lamp is a meter with a maximum of 1, that
    // is on or off.
    EXPECT_EQ(w->Find<LProgressBar>("pbLimitIn"
                                    "A")
                  ->GetMax(),
              1);
}

// Counts every named child of the window and expects each name at most once.
TEST_F(MainWindow, EveryNameIsUnique) {
    // Handlers find controls by name: a name given twice would hide a control.
    // Every channel page, the matrix page and the dynamics pages made first,
    // as the lookup of a control of one makes it.
    for (int c = 0; c < 12; ++c) ASSERT_NE(w->Control<QWidget>("peqPeq", c), nullptr);
    // Looking up pbMatrix builds the matrix page.
    ASSERT_NE(w->Find<QWidget>("pbMatrix"), nullptr);
    // Looking up lbCompName builds the dynamics pages.
    ASSERT_NE(w->Find<QWidget>("lbCompName"), nullptr);
    // Counts how often each name occurs.
    QHash<QString, int> seen;
    for (QObject* o : w->findChildren<QObject*>()) {
        const QString name = o->objectName();
        // Unnamed objects and Qt's internal "qt_" children are skipped; they can't be found by
        // name.
        if (name.isEmpty() || name.startsWith("qt_")) continue;
        // The editor's rows and the meters' segments are their own business.
        if (o->parent() &&
            (o->parent()->inherits("TMyPEQBase") || o->parent()->inherits("LProgressBar")))
            continue;
        // Children of a PEQ editor or a meter are left out by the check above, so their repeated
        // names don't count.
        ++seen[name];
    }
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    // The count must also be large, so the uniqueness check can't pass just because few controls
    // were built.
    EXPECT_GT(seen.size(), 2000);
}

// Checks each slider's minimum and maximum against a table of expected bounds.
TEST_F(MainWindow, RangesOfTheSliders) {
    struct Range {
        const char* name;
        int min, max;
    };
    // The gain sliders span -280 to 120, the gain codes 0 to 400 shifted by 280, as the refresh
    // tests show with code 400 at position 120.
    for (const Range& r :
         {Range{"isGainInA", -280, 120}, Range{"isGainBackupOut8", -280, 120},
          Range{"isDelayOut3", 0, 65280}, Range{"isEqFreqInB", 0, 300}, Range{"isEqBwOut1", 0, 100},
          Range{"isEqGainOut2", 0, 240}, Range{"isGateThresholdInA", -180, 0},
          Range{"isCompThresholdInD", -180, 40}, Range{"isLimitReleaseOut4", 9, 2999},
          Range{"isFirLowCutOut1", 88, 299}, Range{"isFirHighCutOut1", 89, 300}}) {
        auto* s = w->Find<TAdvTrackBar>(r.name);
        ASSERT_NE(s, nullptr) << r.name;
        EXPECT_EQ(s->Min(), r.min) << r.name;
        EXPECT_EQ(s->Max(), r.max) << r.name;
    }
    // The low-cut slope combo offers 20 entries.
    EXPECT_EQ(w->Find<TRzComboBox>("rzcLowCutSlopOut1")->count(), 20);
    // The tap combo's entry at index 24 reads "1024".
    EXPECT_EQ(w->Find<TRzComboBox>("rzcFirTapsOut8")->itemText(24), "1024");
    // The matrix mix gain has the same lower bound, -280, as the gain sliders.
    EXPECT_EQ(w->Find<TUpDown>("udMixGainDOut8")->Min(), -280);
}

// The page buttons' tags follow the order of names, so InB is page 1, Out3 page 6 and Gain page
// 14, the numbers that currentPage takes in the later tests.
TEST_F(MainWindow, PagesButtonsOverlaysAndMatrix) {
    // Each of the 18 pages has a menu button, an FFT group and a parameter group named with its
    // suffix.
    for (int t = 0; t < 18; ++t) {
        static const char* names[] = {"InA",  "InB",   "InC",  "InD",    "Out1", "Out2",
                                      "Out3", "Out4",  "Out5", "Out6",   "Out7", "Out8",
                                      "Comp", "Delay", "Gain", "Matrix", "Gate", "Limit"};
        auto* b = w->Find<TRzBmpButton>(QString("rzbMenu") + names[t]);
        ASSERT_NE(b, nullptr) << names[t];
        EXPECT_EQ(GetTag(b), t);
        EXPECT_NE(w->Find<QGroupBox>(QString("rzgFft") + names[t]), nullptr) << names[t];
        EXPECT_NE(w->Find<QGroupBox>(QString("rzgParam") + names[t]), nullptr) << names[t];
    }
    // The Deq button comes after the 18 pages with tag 18.
    EXPECT_EQ(GetTag(w->Find<TRzBmpButton>("rzbMenuDeq")), 18);
    // Overlay and overview toggles carry the channel they show.
    EXPECT_EQ(GetTag(w->Find<TRzBmpButton>("vrbShowBInA")), 1);
    // vrbShow2Out1 shows channel 5, Out2.
    EXPECT_EQ(GetTag(w->Find<TRzBmpButton>("vrbShow2Out1")), 5);
    // InA has no toggle for itself.
    EXPECT_EQ(w->Find<TRzBmpButton>("vrbShowAInA"), nullptr);
    // The gain page's overview toggles run from channel 0 up to channel 11.
    EXPECT_EQ(GetTag(w->Find<TRzBmpButton>("vrbShowAGain")), 0);
    EXPECT_EQ(GetTag(w->Find<TRzBmpButton>("vrbShow8Gain")), 11);
    for (const char* name :
         {"rzbAMatrixOut1", "rzbDMatrixOut8", "udMixGainCOut2", "cvdBMatrixOut5", "lbMatrixGateInC",
          "spMatrixGateInC", "lbMatrixXoverOut1", "plAesOut4", "pbMatrix", "ipComp", "ipGate",
          "ipLimit", "fftDrawCompEq", "fftDrawGainIn", "fftDrawGainOut", "lbDspMips", "rzbUnit2",
          "lbShowIdNumber"})
        EXPECT_NE(w->Find<QWidget>(name), nullptr) << name;
    // The unit ID label starts at 1.
    EXPECT_EQ(w->Find<QLabel>("lbShowIdNumber")->text(), "ID : 1");
}

// Each menu item is looked up by its name without any prefix.
TEST_F(MainWindow, MenuItemsAsNamed) {
    for (const char* name : {"File",
                             "Open",
                             "Save",
                             "Upload",
                             "Download",
                             "FactoryDefault",
                             "Exit",
                             "Link",
                             "Copy",
                             "Lock",
                             "LockMode",
                             "SettingID",
                             "NetworkSetup",
                             "InOutSelect",
                             "InSelect",
                             "InAnalog",
                             "InDigital",
                             "OutSelect",
                             "OutAnalog",
                             "OutDigital",
                             "TestTone",
                             "ChNameList",
                             "SourceSelect",
                             "LanguageSel",
                             "ChineseSimplified",
                             "ChineseTraditional",
                             "English",
                             "Help",
                             "Rs232Code",
                             "MemoShow",
                             "HidData",
                             "LockSetup",
                             "BlockDiagram",
                             "Connect",
                             "Connected",
                             "ConnectHelp",
                             "About",
                             "PeqImport",
                             "PeqImportHelp",
                             "N1",
                             "N2",
                             "N3",
                             "N4",
                             "N6"})
        EXPECT_NE(w->MenuItem(name), nullptr) << name;
    // NetworkSetup is visible once the window is built.
    EXPECT_TRUE(w->MenuItem("NetworkSetup")->isVisible());  // made visible by the creation
    // FactoryDefault is hidden.
    EXPECT_FALSE(w->MenuItem("FactoryDefault")->isVisible());
    // English is the checked language at start, and the other language items are unchecked.
    EXPECT_TRUE(w->MenuItem("English")->isChecked());
    EXPECT_FALSE(w->MenuItem("ChineseSimplified")->isChecked());
}

// A newly built window, not the shared one, so its state right after construction is checked.
TEST(MainWindowStart, GainPageAfterStart) {
    TfmMain w;
    EXPECT_EQ(w.windowTitle(), "Ostrel FIR DSP Processor Editor V1.0");
    // The window starts on page 14, the gain page.
    EXPECT_EQ(w.currentPage, 14);
    EXPECT_FALSE(w.initialising);
    EXPECT_FALSE(w.IsLoading());
    // The start size 1125 by 727 is the design size that the layout test scales from.
    EXPECT_EQ(w.size(), QSize(1125, 727));
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbMenuGain")->Down());
    // A selected page button is drawn green; unselected ones are white, as the page switch test
    // checks.
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuGain")->property("FontColor").toUInt(), 0x00FF00u);
    EXPECT_TRUE(Shown(w, "rzgFftGain"));
    EXPECT_TRUE(Shown(w, "rzgParamGain"));
    // Plots 0 to 14 are checked; asking PlotControl for a channel's plot control builds its page
    // and with it the plot, whose plotControl must be that same control.
    for (int i = 0; i < 15; ++i) {
        // A channel's plot is made with its page, by the lookup of its control.
        auto* control = w.PlotControl(i);
        ASSERT_NE(w.plots[i], nullptr);
        EXPECT_EQ(w.plots[i]->plotControl, control) << i;
    }
    // The preset label reads "F00" before any preset is loaded.
    EXPECT_EQ(w.Find<QLabel>("lbPstNum")->text(), "F00");
    EXPECT_EQ(w.Find<QLabel>("lbDspMips")->text(), "DSP:0.0%");
}

TEST(MainWindowPages, ClickingPageButtonsSwitchesPages) {
    // Captures every frame the window sends over a serial-type link, so the test can prove that a
    // page switch sends none.
    maintest::RecordingMedium serial;
    TfmMain w;
    serial.Attach(w, maintest::RecordingMedium::Kind::Com);
    auto* inB = w.Find<TRzBmpButton>("rzbMenuInB");
    (inB)->click();
    // InB's button has tag 1, so the window is on page 1.
    EXPECT_EQ(w.currentPage, 1);
    EXPECT_TRUE(Shown(w, "rzgFftInB"));
    EXPECT_TRUE(Shown(w, "rzgParamInB"));
    EXPECT_FALSE(Shown(w, "rzgFftGain"));
    // The new page's button turns green while the gain button turns white and comes up.
    EXPECT_EQ(inB->property("FontColor").toUInt(), 0x00FF00u);
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuGain")->property("FontColor").toUInt(), 0xFFFFFFu);
    EXPECT_FALSE(w.Find<TRzBmpButton>("rzbMenuGain")->Down());

    // The page already shown: nothing happens.
    (inB)->click();
    // A second click leaves the page and the pressed button as they are.
    EXPECT_EQ(w.currentPage, 1);
    EXPECT_TRUE(inB->Down());

    // An output page loads the pending FIR design from its controls.
    w.Find<TRzComboBox>("rzcFirTypeOut3")->SetItemIndex(2);
    w.Find<TAdvTrackBar>("isFirLowCutOut3")->SetPosition(150);
    (w.Find<TRzBmpButton>("rzbMenuOut3"))->click();
    // Out3 is page 6.
    EXPECT_EQ(w.currentPage, 6);
    EXPECT_EQ(w.firDesign.type, 2);
    EXPECT_EQ(w.firDesign.lowCut, 150);
    // The tap count is read from Out3's tap control, which the test leaves unchanged.
    EXPECT_EQ(w.firDesign.taps, 8);
    // Each of these pages shows its own FFT group when its button is clicked, ending on the gain
    // page.
    for (const char* page : {"Matrix", "Limit", "Delay", "Gain"}) {
        (w.Find<TRzBmpButton>(QString("rzbMenu") + page))->click();
        EXPECT_TRUE(Shown(w, (std::string("rzgFft") + page).c_str())) << page;
    }
    EXPECT_EQ(w.currentPage, 14);
    // The button without a page leaves the page as it is.
    w.rzbMenuInAClick(w.Find<TRzBmpButton>("rzbMenuDeq"));
    EXPECT_EQ(w.currentPage, 14);
    // The recorder saw no frame during all the switching.
    EXPECT_TRUE(serial.Frames().empty());  // switching pages sends nothing
}

// Clicking a linked channel's button shows the page of the channel that masters it.
TEST(MainWindowPages, LinkedChannelShowsItsMastersPage) {
    TfmMain w;
    // The mask 0x3 sets bits 0 and 1, so channel 0 masters itself and channel 1.
    w.unitControl->SetLinkMask(0, 0x3);  // InA masters InA and InB
    // Channel 1 masters nothing of its own.
    w.unitControl->SetLinkMask(1, 0);
    // Muting channel 1 lets the test see whose state InA's page shows.
    w.unitControl->SetMute(1, 1);
    (w.Find<TRzBmpButton>("rzbMenuInB"))->click();
    // currentPage still names the clicked channel, InB.
    EXPECT_EQ(w.currentPage, 1);
    // InA's groups are shown in place of InB's.
    EXPECT_TRUE(Shown(w, "rzgFftInA"));
    EXPECT_FALSE(Shown(w, "rzgFftInB"));
    // The labels on InA's page name InB.
    EXPECT_EQ(w.Find<QLabel>("lbFftChannelInA")->text(), "InB");
    EXPECT_EQ(w.Find<QLabel>("lbGainNameInA")->text(), "InB");
    // InA's mute button shows InB's mute.
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbMuteInA")->Down());
    ostrel::TColor colour = 0;
    // Reads a plot colour from InA's plot control; the call must succeed.
    ASSERT_TRUE(w.PlotControl(0)->GetPlotColor(colour, 33));
    // InA's plot is drawn in InB's colour.
    EXPECT_EQ(colour, 0x008080u);  // InB's colour on InA's plot
}

// Edits the model directly, then refreshes the whole window from it and checks each kind of
// control.
TEST(MainWindowRefresh, WritesTheModelIntoTheControls) {
    // Records frames on a network-type link to prove that a refresh sends nothing.
    maintest::RecordingMedium net;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    // The window's own model, so the refresh reads the values set below.
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);  // the edits below go to the model only
    m.SetGain(0, 400);
    m.SetGain(5, 79);
    m.SetPolarity(4, 1);
    m.SetMute(2, 1);
    m.SetDelay(11, 65280);
    // Sets band 2 of channel 7 (Out4) to the helper's 6 dB band, bypassed.
    m.SetPeqBand(7, 2, maintest::SixDecibelBand(), true);
    // Starts from channel 6's current FIR parameters so only the filter fields change.
    FIR_PARAM fir = m.GetFirParam(6);
    // High-pass code 169 and low-pass code 170 are neighbouring codes: the refresh shows 977.2Hz
    // and 1.00KHz.
    fir.hpFreq = 169;
    // High-pass slope 0 shows as a pressed low-cut bypass button, while low-pass slope 5 selects
    // entry 4 of the slope combo.
    fir.hpSlope = 0;
    fir.lpFreq = 170;
    fir.lpSlope = 5;
    m.SetHighPass(6, fir);
    m.SetLowPass(6, fir);
    w.SetLoading(false);
    // Preset 30 appears as "U30" on the preset label.
    w.sequences->currentPreset = 30;
    (w.Find<TRzBmpButton>("rzbMenuOut2"))->click();

    // Runs after a switch to Out2's page, so the check below shows that the refresh moves the
    // window back to the gain page.
    w.UpdateAllFromModel(m);
    EXPECT_FALSE(w.IsLoading());
    EXPECT_TRUE(net.Frames().empty());  // a refresh never sends
    EXPECT_EQ(w.currentPage, 14);       // and ends on the gain page
    EXPECT_TRUE(Shown(w, "rzgFftGain"));

    // Code 400 shows as +12.0dB on both the main and backup edits, and the slider sits at 400 -
    // 280 = 120.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainInA")->text(), "+12.0dB");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainBackupInA")->text(), "+12.0dB");
    EXPECT_EQ(w.Find<TAdvTrackBar>("isGainInA")->Position(), 120);
    // Channel 5 (Out2) with code 79 shows -20.5dB.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainOut2")->text(), "-20.5dB");
    // InB was not edited and shows its code as +0.0dB, the code 280 of the gain table below.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainInB")->text(), "+0.0dB");
    // Polarity 1 on channel 4 (Out1) presses both phase buttons and sets the caption to "Inverse";
    // Out2 keeps "Normal".
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbPhaseOut1")->Down());
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbPhaseBackupOut1")->Down());
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbPhaseOut1")->Caption(), "Inverse");
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbPhaseOut2")->Caption(), "Normal");
    // Mute on channel 2 (InC) presses both mute buttons; InD stays up.
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbMuteInC")->Down());
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbMuteBackupInC")->Down());
    EXPECT_FALSE(w.Find<TRzBmpButton>("rzbMuteInD")->Down());

    // Channel 11 (Out8) at the slider's top value, 65280.
    EXPECT_EQ(w.Find<TAdvTrackBar>("isDelayOut8")->Position(), 65280);
    // An output's line starts at 45, and its marker with it.
    EXPECT_EQ(w.Find<QWidget>("imDelayOut8")->x(), 430);
    EXPECT_EQ(w.Find<QWidget>("imDelayOut7")->x(), 45);
    // 65280 shows as 680.000ms, that is 96 delay units per millisecond.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdDelayOut8")->text(), "680.000ms");
    EXPECT_EQ(w.Find<QLabel>("lbFftDelayTimeOut8")->text(), "680.000ms");

    // Out4's editor holds the band set on channel 7.
    auto* peq = w.Find<TMyPEQType10>("peqPeqOut4");
    EXPECT_NEAR(peq->GetFreqValue(2), 1000.0, 0.5);
    EXPECT_NEAR(peq->GetGainValue(2), 6.0, 1e-9);
    EXPECT_EQ(peq->GetTypeValue(2), 1);
    EXPECT_TRUE(peq->GetBypassValue(2));
    // Whatever band was selected, the refresh selects band 1 (index 0).
    EXPECT_EQ(peq->GetNowIndex(), 0);  // band 1 selected after the refresh

    EXPECT_EQ(w.Find<TCurvyEdit>("cvdLowCutFreqOut3")->text(), "977.2Hz");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdHighCutFreqOut3")->text(), "1.00KHz");
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbLowCutBypassOut3")->Down());
    EXPECT_FALSE(w.Find<TRzBmpButton>("rzbHighCutBypassOut3")->Down());
    EXPECT_EQ(w.Find<TRzComboBox>("rzcHighCutSlopOut3")->ItemIndex(), 4);

    // The preset number set before the refresh reaches the preset label.
    EXPECT_EQ(w.Find<QLabel>("lbPstNum")->text(), "U30");
}

// Gate on channel 1 (InB), compressor on channel 2 (InC) and limiter on channel 7 (Out4) are set
// in the model, and the refresh writes them to their rows.
TEST(MainWindowRefresh, DynamicsRowsShowTheReadBackPosition) {
    TfmMain w;
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);
    GATE_PARAM g = m.GetGateParam(1);
    g.threshold = 0;  // -90 dB
    g.attack = 49;
    g.ratio = 15;
    m.SetGateParam(1, g);
    COMP_PARAM k = m.GetCompParam(2);
    k.threshold = 220;  // +20 dB
    k.attack = 49;
    k.ratio = 15;
    k.knee = 6;
    k.scFreq = 169;
    k.scType = 3;
    m.SetCompParam(2, k);
    LIMIT_PARAM l = m.GetLimitParam(7);
    l.threshold = 250;  // beyond the slider: shown clamped at +20 dB
    l.ratio = 0;
    l.release = 99;
    m.SetLimitParam(7, l);
    // Loading is ended before the refresh so that the refresh itself is not suppressed.
    w.SetLoading(false);
    w.UpdateAllFromModel(m);

    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGateThresholdInB")->text(), "-90.0dB");
    // Gate threshold code 0 is -90.0dB and slider position -180, two slider steps per dB: the gate
    // slider's -180 to 0 covers -90 to 0 dB.
    EXPECT_EQ(w.Find<TAdvTrackBar>("isGateThresholdInB")->Position(), -180);
    // Attack code 49 shows as 50ms; ratio code 15 shows as "Max" on the gate and as "Limit" on the
    // compressor.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGateAttackInB")->text(), "50ms");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGateRatioInB")->text(), "Max");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompThresholdInC")->text(), "+20.0dB");
    // The compressor's texts carry a leading space, and the type text spaces on both sides.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompAttackInC")->text(), " 50ms");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompRatioInC")->text(), "Limit");
    // The knee code 6 goes straight into the up-down position and the text.
    EXPECT_EQ(w.Find<TUpDown>("udCompKneeInC")->Position(), 6);
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompKneeInC")->text(), "6dB");
    // Side-chain frequency code 169 gives the same 977.2Hz as the crossover code 169.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompEqFreqInC")->text(), " 977.2Hz");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdCompEqTypeInC")->text(), " HC-6 ");
    // Limit threshold code 250 lies past the slider's range and is shown at its +20 dB end.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdLimitThresholdOut4")->text(), "+20.0dB");
    // Limit ratio code 0 is 1:1.0; release code 99 is 100ms.
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdLimitRatioOut4")->text(), "1:1.0");
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdLimitReleaseOut4")->text(), "100ms");
}

// Gain codes from the bottom up to the top, written to channel 9 (Out6) one at a time, each
// followed by a full refresh.
TEST(MainWindowRefresh, GainTextsAndTapCount) {
    TfmMain w;
    struct Case {
        int code;
        const char* text;
    };
    // Above code 80 each code is 0.1 dB, so 400 - 280 = 120 gives +12.0dB; below it each code is
    // 0.5 dB, so 79 gives -20.5dB and 0 gives -60.0dB.
    for (const Case& c : {Case{400, "+12.0dB"}, Case{280, "+0.0dB"}, Case{80, "-20.0dB"},
                          Case{79, "-20.5dB"}, Case{0, "-60.0dB"}}) {
        w.SetLoading(true);
        w.unitControl->SetGain(9, static_cast<std::uint16_t>(c.code));
        w.SetLoading(false);
        w.UpdateAllFromModel(*w.unitControl);
        EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainOut6")->text(), c.text) << c.code;
        EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainBackupOut6")->text(), c.text) << c.code;
    }
    // Tap count: each input whose FIR is not bypassed, outputs by type and mode.
    int expected = 0;
    for (int i = 0; i < 4; ++i)
        if (!w.unitControl->GetInputFirBypass(i)) expected += w.unitControl->GetInputFirTaps(i);
    // An output with FIR type 1 to 3 counts taps * 32 + 256, so 8 taps cost 512; any other
    // non-zero type counts its plain taps only when its mode is non-zero.
    for (int c = 4; c < 12; ++c) {
        const FIR_PARAM f = w.unitControl->GetFirParam(c);
        if (f.firType >= 1 && f.firType <= 3)
            expected += f.taps * 32 + 256;
        else if (f.firType != 0 && f.mode != 0)
            expected += f.taps;
    }
    // firTapsInUse was computed by the last refresh in the loop above.
    EXPECT_EQ(w.firTapsInUse, expected);
}

// Shows that tap counts beyond range are clamped on display and in the total, the same way
// CountFirTapsInUse counts them.
TEST(MainWindowRefresh, RawFirTapCountsAreClampedAsTheBudgetDoes) {
    TfmMain w;
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);
    // Every input FIR is bypassed and every output's type set to 0, so only the two channels set
    // below count.
    for (int c = 0; c < 12; ++c) {  // start from nothing in use
        if (c < 4)
            m.SetInputFirBypass(c, 1);
        else {
            FIR_PARAM f = m.GetFirParam(c);
            f.firType = 0;
            m.SetFirParam(c, f);
        }
    }
    // Input 1's count of 60000 is clamped to 2048.
    m.SetInputFirTaps(1, 60000);  // damaged counts from a file or the device
    m.SetInputFirBypass(1, 0);
    // Output channel 6 with type 4 and mode 1 counts plain taps; 5000 is clamped to 1024.
    FIR_PARAM f = m.GetFirParam(6);
    f.mode = 1;
    f.firType = 4;
    f.taps = 5000;
    m.SetFirParam(6, f);
    w.SetLoading(false);
    w.UpdateAllFromModel(m);
    // inputFirTaps is indexed by input channel, outputFirTaps by channel minus 4, so index 2 is
    // channel 6, Out3.
    EXPECT_EQ(w.inputFirTaps[1], 2048);
    EXPECT_EQ(w.outputFirTaps[2], 1024);
    EXPECT_EQ(w.Find<QLabel>("lbNowFirTapsInB")->text(), "2048");
    EXPECT_EQ(w.Find<QLabel>("lbNowFirTapsOut3")->text(), "1024");
    // The total is 2048 + 1024 = 3072.
    EXPECT_EQ(w.firTapsInUse, 2048 + 1024);
    // The window's total agrees with the budget function on the same model.
    EXPECT_EQ(w.firTapsInUse, ostrel::CountFirTapsInUse(m));
}

// Resizing from the design size 1125 by 727 to 1425 by 827 adds 300 in width and 100 in height.
TEST(MainWindowLayout, ResizeAppliesTheFormulas) {
    TfmMain w;
    w.show();
    w.resize(1425, 827);
    // The 100 extra pixels of height go to extraHeight.
    EXPECT_EQ(w.extraHeight, 100);
    // The gain FFT drawing grows by the full extra height, 255 + 100, and by half the extra width,
    // 530 + 150.
    EXPECT_EQ(w.Find<QWidget>("fftDrawGainIn")->height(), 355);
    EXPECT_EQ(w.Find<QWidget>("fftDrawGainIn")->width(), 150 + 530);
    // The output drawing grows by the full extra width, 1070 + 300.
    EXPECT_EQ(w.Find<QWidget>("fftDrawOut5")->width(), 300 + 1070);
    // The parameter group moves right by half the extra width.
    EXPECT_EQ(w.Find<QWidget>("rzgParamInA")->x(), 150 + 20);
    EXPECT_EQ(w.Find<QWidget>("lbDelayLineInB")->width(), 150 + 475);
    // Smaller than the design size: the last larger layout stays.
    w.resize(1000, 700);
    EXPECT_EQ(w.extraHeight, 100);
    EXPECT_EQ(w.Find<QWidget>("fftDrawGainIn")->height(), 355);
    // Back at the design size the layout returns to its base figures.
    w.resize(1125, 727);
    EXPECT_EQ(w.extraHeight, 0);
    EXPECT_EQ(w.Find<QWidget>("fftDrawGainIn")->height(), 255);
}

namespace {
// Records the modal flag of each exit request in place of opening a dialog.
class FakeExit : public ostrel::LExitConfirm {
  public:
    void ShowExit(bool modal) override { shown.push_back(modal); }
    std::vector<bool> shown;
};
}  // namespace

// Closing the window only asks the exit dialog until the close is confirmed.
TEST(MainWindowClose, OnlyAConfirmedCloseCloses) {
    TfmMain w;
    FakeExit exit;
    // The window asks this fake in place of its own dialog.
    w.exitDialog = &exit;
    w.show();
    // close() returns false: the close event was ignored and the dialog was asked non-modally.
    EXPECT_FALSE(w.close());  // the dialog opens, the window stays
    EXPECT_FALSE(w.close());  // and again
    EXPECT_EQ(exit.shown, (std::vector<bool>{false, false}));
    EXPECT_TRUE(w.isVisible());

    // The Exit menu item asks for the dialog with modal true.
    w.MenuItem("Exit")->trigger();  // the menu item shows it modally
    EXPECT_EQ(exit.shown.back(), true);

    // With the confirmation set, close() succeeds and the network link is gone.
    w.SetExitConfirmed(true);  // what the dialog's OK does before closing
    EXPECT_TRUE(w.close());
    EXPECT_EQ(w.netLink(), nullptr);
}

// The digital and analog input items act as an exclusive pair and show or hide the digital input
// panel.
TEST(MainWindowMenu, AnalogAndDigitalItems) {
    TfmMain w;
    // The panel named plAesIn1 sits on the matrix page.
    auto* panel = w.Find<QWidget>("plAesIn1");
    w.MenuItem("InDigital")->trigger();
    EXPECT_TRUE(w.MenuItem("InDigital")->isChecked());
    EXPECT_FALSE(w.MenuItem("InAnalog")->isChecked());
    // The panel counts as shown only if the matrix page is on screen, so either case passes here.
    EXPECT_TRUE(panel->isVisibleTo(&w) || !w.Find<QWidget>("rzgFftMatrix")->isVisibleTo(&w));
    EXPECT_FALSE(panel->isHidden());
    // Choosing analog hides the panel and unchecks digital.
    w.MenuItem("InAnalog")->trigger();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(w.MenuItem("InDigital")->isChecked());
    // A handler set later replaces the earlier one.
    int calls = 0;
    // Two handlers are set for About; triggering it adds 10 only, never 11, so the second replaced
    // the first.
    w.SetMenuHandler("About", [&] { ++calls; });
    w.SetMenuHandler("About", [&] { calls += 10; });
    w.MenuItem("About")->trigger();
    EXPECT_EQ(calls, 10);
}

// Renders two pages to PNG when OSTREL_RENDER_DIR names a directory.
TEST(MainWindowRender, PagesToPng) {
    // Without the variable the test is skipped, so normal runs write no files.
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    if (!dir) GTEST_SKIP() << "set OSTREL_RENDER_DIR to render";
    TfmMain w;
    w.show();
    // The gain page is grabbed first, as the page shown at start.
    EXPECT_TRUE(w.grab().save(QString(dir) + "/gain.png"));
    for (const char* page : {"InA", "Out1", "Delay", "Comp", "Limit", "Gate", "Matrix"}) {
        (w.Find<TRzBmpButton>(QString("rzbMenu") + page))->click();
        EXPECT_TRUE(w.grab().save(QString(dir) + "/" + page + ".png"));
    }
    // The last grab shows the matrix page at a size larger than the design size.
    w.resize(1400, 860);
    EXPECT_TRUE(w.grab().save(QString(dir) + "/Matrix-large.png"));
}

namespace {
using testsupport::LevelReplyBytes;
// A meter's current position: the number of segments lit, or 1 for a lit lamp.
int Meter(TfmMain& w, const char* name) {
    return w.Find<LProgressBar>(name)->GetPosition();
}
// The DSP load label's text colour as a number.
unsigned MipsColour(TfmMain& w) {
    return w.Find<QLabel>("lbDspMips")->property("FontColor").toUInt();
}
}  // namespace

// Feeds level replies to the window's face and checks meters, lamps, the DSP load text and its
// alarm.
TEST(MainWindowFace, LevelsLampsAndTheLoadAlarm) {
    TfmMain w;
    // The face in use is the window's own shell face.
    ASSERT_EQ(w.face, w.shellFace.get());
    // Compressor ratio 3 on InB, and limiter ratio 3 with threshold 0 on Out2, make exactly these
    // two channels' lamps light.
    w.Find<TUpDown>("udCompRatioInB")->SetPosition(3);
    w.Find<TUpDown>("udLimitRatioOut2")->SetPosition(3);
    w.Find<TAdvTrackBar>("isLimitThresholdOut2")->SetPosition(0);
    // Selects InB on the compressor page and channel 5 (Out2) on the limiter page, so the page
    // meters follow those two.
    w.compChannel = 1;
    w.limitChannel = 5;

    w.face->ShowLevels(LevelReplyBytes(1.0f, 0xFFFF, 100));
    // The same full-scale level lights 8 segments on inputs and 7 on outputs.
    EXPECT_EQ(Meter(w, "pbLevelInA"), 8);
    EXPECT_EQ(Meter(w, "pbLevelBackupInD"), 8);
    EXPECT_EQ(Meter(w, "pbLevelOut1"), 7);  // outputs light one segment less at 0 dB
    EXPECT_EQ(Meter(w, "pbLevelLimitOut8"), 7);
    // Lamps: a compressor ratio above 1:1.0; a limiter also below +20 dB.
    EXPECT_EQ(Meter(w, "pbLimitInA"), 0);
    EXPECT_EQ(Meter(w, "pbLimitInB"), 1);
    EXPECT_EQ(Meter(w, "pbLimitBackupInB"), 1);
    EXPECT_EQ(Meter(w, "pbLimitOut1"), 0);
    EXPECT_EQ(Meter(w, "pbLimitOut2"), 1);
    // The page meters follow the channel selected on their page.
    EXPECT_EQ(Meter(w, "pbLimitCompIn"), 1);
    EXPECT_EQ(Meter(w, "pbLimitLimitOut"), 1);
    EXPECT_EQ(Meter(w, "pbLevelGateIn"), 8);
    // A free count of 100 reads as 97.9% load and is kept in dspFreeUnits.
    EXPECT_EQ(w.Find<QLabel>("lbDspMips")->text(), "DSP:97.9%");
    EXPECT_EQ(w.dspFreeUnits, 100);

    // Overload from the first reply at 99 %, back after the third below it.
    w.face->ShowLevels(LevelReplyBytes(1.0f, 0, 48));
    EXPECT_EQ(MipsColour(w), 0x0000FFu);
    EXPECT_TRUE(w.tmMipsFlash.isActive());
    // The first two replies with 49 keep it flashing.
    for (int k = 0; k < 2; ++k) {
        w.face->ShowLevels(LevelReplyBytes(1.0f, 0, 49));
        EXPECT_TRUE(w.tmMipsFlash.isActive()) << k;
    }
    EXPECT_EQ(w.Find<QLabel>("lbDspMips")->text(), "DSP:99.0%");
    // The third reply with 49 stops the timer and restores white.
    w.face->ShowLevels(LevelReplyBytes(1.0f, 0, 49));
    EXPECT_FALSE(w.tmMipsFlash.isActive());
    EXPECT_EQ(MipsColour(w), 0xFFFFFFu);

    // A free count beyond the DSP's capacity is no negative load.
    w.face->ShowLevels(LevelReplyBytes(1.0f, 0, 0xFDBC0000u));
    EXPECT_EQ(w.Find<QLabel>("lbDspMips")->text(), "DSP:0.0%");
    EXPECT_EQ(w.dspFreeUnits, 4809);
    // Sets the free count back to 49 for the short-reply check.
    w.face->ShowLevels(LevelReplyBytes(1.0f, 0, 49));

    // A short reply changes nothing; the reset clears every meter.
    auto shortReply = LevelReplyBytes(0.0001f, 0, 0);
    shortReply.pop_back();
    w.face->ShowLevels(shortReply);
    // The meter and the free count keep the values of the last full reply.
    EXPECT_EQ(Meter(w, "pbLevelInA"), 8);
    EXPECT_EQ(w.dspFreeUnits, 49);
    // ResetMeters clears the channel meters, the lamps, the page meters and the load text.
    w.face->ResetMeters();
    EXPECT_EQ(Meter(w, "pbLevelInA"), 0);
    EXPECT_EQ(Meter(w, "pbLimitBackupInB"), 0);
    EXPECT_EQ(Meter(w, "pbLevelLimitOut"), 0);
    EXPECT_EQ(w.Find<QLabel>("lbDspMips")->text(), "DSP:0.0%");
}

// Covers the level poll timer, menu locking, the link button, captions and the link labels.
TEST(MainWindowFace, PollMenusAndLinkButton) {
    maintest::RecordingMedium net;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    // Starting the poll runs tmInLevelDet every 300 ms.
    w.face->StartLevelPoll();
    EXPECT_TRUE(w.tmInLevelDet.isActive());
    EXPECT_EQ(w.tmInLevelDet.interval(), 300);
    // Calls the timer handler directly to send one poll at once rather than waiting.
    w.tmInLevelDetTimer();
    const auto sent = net.Frames();
    ASSERT_EQ(sent.size(), 1u);
    // Exactly one frame was sent, and one byte of it is checked against the expected value.
    EXPECT_EQ(sent[0][5], 0x40);
    w.face->StopLevelPoll();
    EXPECT_FALSE(w.tmInLevelDet.isActive());

    // Locking disables every item that opens files, talks to the device or changes setup, while
    // File, Exit, language, help and About stay enabled.
    w.face->SetMenusLocked(true);
    for (const char* n : {"Open", "Save", "Upload", "Download", "Link", "Copy", "Lock",
                          "InOutSelect", "SourceSelect", "NetworkSetup", "TestTone", "ChNameList"})
        EXPECT_FALSE(w.MenuItem(n)->isEnabled()) << n;
    for (const char* n : {"File", "Exit", "LanguageSel", "Help", "Rs232Code", "About"})
        EXPECT_TRUE(w.MenuItem(n)->isEnabled()) << n;
    // Offline, the meter reset opens the menus again; connected it leaves them.
    w.sequences->connected = true;
    w.face->ResetMeters();
    EXPECT_FALSE(w.MenuItem("Open")->isEnabled());
    w.sequences->connected = false;
    w.face->ResetMeters();
    EXPECT_TRUE(w.MenuItem("Open")->isEnabled());

    // The link button then reads "OnLine" and is disabled.
    w.face->SetLinkButton(true, true, false);
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbMenuLink")->Caption(), "OnLine");
    EXPECT_FALSE(w.Find<TRzBmpButton>("rzbMenuLink")->isEnabled());
    // The connect item's caption switches to "Disconnect".
    w.face->SetConnectCaption(true);
    EXPECT_EQ(w.MenuItem("Connected")->text(), "Disconnect");
    w.face->SetPresetLabels("U07", "Stage");
    EXPECT_EQ(w.Find<QLabel>("lbPstNum")->text(), "U07");
    EXPECT_EQ(w.Find<QLabel>("lbPstName")->text(), "Stage");
    // The link name is written to lbShowIp unchanged.
    w.face->SetLinkName("IP : 127.0.0.1");
    EXPECT_EQ(w.Find<QLabel>("lbShowIp")->text(), "IP : 127.0.0.1");
    // Disabling the address controls disables the IP scan control.
    w.face->SetAddressControlsEnabled(false);
    EXPECT_FALSE(w.Find<QWidget>("sbIpScan")->isEnabled());
}

}  // namespace f_main_pages_test
