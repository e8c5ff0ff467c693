// The central send routine, the model services of the main window, and one
// edit travelling from the model to a link.
#include <gtest/gtest.h>

#include <vector>

#include "FMain.h"
#include "LCmd.h"

namespace {

class RecordingLink : public LLinkSend {
  public:
    void SendFrameEx(const BSTM& frame, bool urgent) override { frames.push_back({frame, urgent}); }
    struct Sent {
        BSTM frame;
        bool urgent;
    };
    std::vector<Sent> frames;
};

}  // namespace

TEST(SendCmd, WithoutALinkNothingIsSent) {
    TfmMain w;
    w.SendCmd(CM_MCS_CMD(1, 0x12), false);  // silent, no crash
    w.unitControl->SetGain(0, 200);
    EXPECT_EQ(w.unitControl->GetGain(0), 200);  // offline edits change only the model
}

TEST(SendCmd, FirstLinkInTheOrderSerialUsbNetwork) {
    struct Case {
        bool com, usb, net;
        int expected;  // 0 com, 1 usb, 2 net
    };
    for (auto c : {Case{true, true, true, 0}, Case{true, false, true, 0},
                   Case{false, true, true, 1}, Case{false, false, true, 2}}) {
        TfmMain w;
        RecordingLink links[3];
        w.comLink = c.com ? &links[0] : nullptr;
        w.usbLink = c.usb ? &links[1] : nullptr;
        w.netLink = c.net ? &links[2] : nullptr;
        w.SendCmd(CM_MCS_CMD(1, 0x20, 3), true);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(links[i].frames.size(), i == c.expected ? 1u : 0u) << i;
        }
        const auto& sent = links[c.expected].frames[0];
        EXPECT_EQ(sent.frame, (BSTM{0x10, 0x02, 0x00, 0x01, 0x02, 0x20, 0x03, 0x10, 0x03, 0x21}));
        EXPECT_TRUE(sent.urgent);
        w.comLink = w.usbLink = w.netLink = nullptr;
    }
}

TEST(SendCmd, FrameModeAndUrgencyPassThrough) {
    TfmMain w;
    RecordingLink net;
    w.netLink = &net;
    w.SendCmd(CM_MCS_CMD(1, 0x29, 7), false, kFrameRaw);
    ASSERT_EQ(net.frames.size(), 1u);
    EXPECT_EQ(net.frames[0].frame, BSTM{7});
    EXPECT_FALSE(net.frames[0].urgent);
    w.netLink = nullptr;
}

TEST(SendCmd, ModelSetterReachesTheLinkWithTheDeviceId) {
    TfmMain w;
    RecordingLink usb;
    w.usbLink = &usb;
    w.deviceId = 1;
    w.unitControl->SetGain(5, 300);
    ASSERT_EQ(usb.frames.size(), 1u);
    EXPECT_EQ(usb.frames[0].frame,
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x04, 0x34, 0x05, 0x2C, 0x01, 0x10, 0x03, 0x18}));
    EXPECT_FALSE(usb.frames[0].urgent);

    w.deviceId = 9;
    w.unitControl->SetLinkMask(0, 0x1);
    EXPECT_EQ(usb.frames.back().frame[3], 9);
    EXPECT_TRUE(usb.frames.back().urgent);

    // While loading the model changes but nothing leaves, and the curves are marked.
    w.SetLoading(true);
    w.curvePending.overlayMasks.fill(0);
    w.unitControl->SetPeqBand(2, 0, PEQ_PARAM{130, 100, 20, 0}, false);
    EXPECT_EQ(usb.frames.size(), 2u);
    EXPECT_EQ(w.unitControl->GetPeqBand(2, 0).gain, 130);
    EXPECT_EQ(w.curvePending.overlayMasks[0], 0x4);
    w.usbLink = nullptr;
}

TEST(CurvePending, MarksThePagesOfTheChannelsSide) {
    TfmMain w;
    w.curvePending.Reset();  // the first refresh left every channel pending on the pages
    EXPECT_EQ(w.SetCurvePending(1), 2);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(w.curvePending.overlayMasks[p], p < 4 ? 0x2 : 0) << p;
    EXPECT_EQ(w.curvePending.inputOverviewMask, 0x2);
    EXPECT_EQ(w.curvePending.outputOverviewMask, 0);

    EXPECT_EQ(w.SetCurvePending(5), 0x20);
    for (int p = 4; p < 12; ++p) EXPECT_EQ(w.curvePending.overlayMasks[p], 0x20) << p;
    EXPECT_EQ(w.curvePending.overlayMasks[0], 0x2);
    EXPECT_EQ(w.curvePending.outputOverviewMask, 0x20);
    EXPECT_EQ(w.SetCurvePending(12), 0);  // not a channel
}

TEST(MainWindowState, StartValues) {
    TfmMain w;
    EXPECT_EQ(w.GetDeviceId(), 1);
    EXPECT_FALSE(w.connecting || w.connected || w.online || w.IsLoading());
    EXPECT_EQ(w.sequenceState, 0);
    EXPECT_EQ(w.progressMode, 0);
    // The first refresh shows the model's tap count (512 in the default image).
    EXPECT_EQ(w.inputFirTaps[3], w.unitControl->GetInputFirTaps(3));
    EXPECT_EQ(w.outputFirTaps[7], 512);
    EXPECT_EQ(w.inputFirCoeffs[2][0], 1.0f);
    EXPECT_EQ(w.inputFirCoeffs[2][1], 0.0f);
    EXPECT_EQ(w.outputFirCoeffs[7][0], 1.0f);
    EXPECT_EQ(w.bypassImpulse[0], 1.0f);
    EXPECT_EQ(w.bypassImpulse[2047], 0.0f);
    EXPECT_EQ(w.unitControl->image, LUnitControl::DefaultImage());
    EXPECT_EQ(w.RecallPresetList(), nullptr);
}

TEST(MainWindowState, ValueCodesUnderTheMainWindowsNames) {
    EXPECT_EQ(TfmMain::FreqToIndex(1000), 170);
    EXPECT_EQ(TfmMain::GainToCode(-3.05), 90);
    EXPECT_EQ(TfmMain::QToIndex(64), 88);
    EXPECT_EQ(TfmMain::DelayToSamples(680, 0), 65280);
    EXPECT_EQ(TfmMain::MixGainText(-201), "-20.5dB");
}
