// The central send routine, the model services of the main window, and one
// edit travelling from the model to a link.
#include <gtest/gtest.h>

#include <QLabel>
#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "MainTestLinks.h"

namespace f_main_link_test {

using maintest::RecordingMedium;
using Kind = RecordingMedium::Kind;

// With no medium attached, SendCmd returns without effect, and model setters still store their
// values, so an offline window stays editable.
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
    // Each case lists which media are attached and which one must receive the frame. A serial link
    // wins over the others, and USB wins over the network when there is no serial link.
    for (auto c : {Case{true, true, true, 0}, Case{true, false, true, 0},
                   Case{false, true, true, 1}, Case{false, false, true, 2}}) {
        RecordingMedium media[3];
        TfmMain w;
        if (c.com) media[0].Attach(w, Kind::Com);
        if (c.usb) media[1].Attach(w, Kind::Usb);
        if (c.net) media[2].Attach(w, Kind::Net);
        // CM_MCS_CMD(1, 0x20, 3) becomes 10 02 00, then id 1, then length 2 (the code plus one
        // payload byte), then code 0x20 and payload 3, then the 10 03 trailer and a final check
        // byte.
        w.SendCmd(CM_MCS_CMD(1, 0x20, 3), true);
        const auto sent = media[c.expected].Frames();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (BSTM{0x10, 0x02, 0x00, 0x01, 0x02, 0x20, 0x03, 0x10, 0x03, 0x21}));
        // Only the first medium in the order may record anything; any frame on another one fails
        // with its index.
        for (int i = 0; i < 3; ++i) {
            if (i != c.expected) {
                EXPECT_TRUE(media[i].Frames().empty()) << i;
            }
        }
    }
}

TEST(SendCmd, UrgentFramesAreAllQueuedAndOthersReplaceTheirCode) {
    for (bool urgent : {true, false}) {
        RecordingMedium net;
        TfmMain w;
        net.Attach(w, Kind::Net);
        // The first frame stays in flight, so the next two have to wait in the queue.
        w.SendCmd(CM_MCS_CMD(1, 0x12), false);  // in flight: the link is busy
        // Two level polls (0x40): the code alone is what they set.
        w.SendCmd(CM_MCS_CMD(1, 0x40, 7), urgent);
        w.SendCmd(CM_MCS_CMD(1, 0x40, 8), urgent);
        const auto sent = net.Frames();
        // Urgent frames are all kept, which gives three in total. A queued non-urgent frame with
        // the same code is replaced, which gives two. Either way the newest payload 8 is the one
        // sent last, at byte 6.
        ASSERT_EQ(sent.size(), urgent ? 3u : 2u) << urgent;
        EXPECT_EQ(sent.back()[6], 8);
    }
    RecordingMedium net;
    TfmMain w;
    net.Attach(w, Kind::Net);
    // With kFrameRaw only the payload bytes go out, with no start, id, length or trailer bytes.
    w.SendCmd(CM_MCS_CMD(1, 0x29, 7), false, kFrameRaw);
    EXPECT_EQ(net.Frames(), std::vector<BSTM>{BSTM{7}});
}

TEST(SendCmd, ModelSetterReachesTheLinkWithTheDeviceId) {
    RecordingMedium usb;
    TfmMain w;
    usb.Attach(w, Kind::Usb);
    w.SetDeviceId(1);
    w.unitControl->SetGain(5, 300);
    auto sent = usb.Frames();
    ASSERT_EQ(sent.size(), 1u);
    // The length byte is 4 here: code 0x34 plus channel 5 plus gain 300 in little-endian order (2C
    // 01).
    EXPECT_EQ(sent[0],
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x04, 0x34, 0x05, 0x2C, 0x01, 0x10, 0x03, 0x18}));

    w.SetDeviceId(9);
    w.unitControl->SetLinkMask(0, 0x1);
    sent = usb.Frames();
    ASSERT_EQ(sent.size(), 2u);
    // Byte 3 of every frame carries the current device id, read when the frame is built.
    EXPECT_EQ(sent.back()[3], 9);

    // While loading the model changes but nothing leaves, and the curves are marked.
    w.SetLoading(true);
    // The overlay masks are cleared first, so the only bit left afterwards comes from this band
    // edit on channel 2 (1 << 2 = 0x4).
    w.curvePending.overlayMasks.fill(0);
    w.unitControl->SetPeqBand(2, 0, PEQ_PARAM{130, 100, 20, 0}, false);
    EXPECT_EQ(usb.Frames().size(), 2u);
    EXPECT_EQ(w.unitControl->GetPeqBand(2, 0).gain, 130);
    EXPECT_EQ(w.curvePending.overlayMasks[0], 0x4);
}

TEST(LinkSetters, DeviceIdAcceptsOneTo254Only) {
    TfmMain w;
    auto* label = new QLabel(&w);
    label->setObjectName("lbShowIdNumber");
    // Out-of-range ids are ignored: the stored id stays 1 and the label is never written.
    for (int id : {0, 255, -1, 1000}) {
        w.SetDeviceId(id);
        EXPECT_EQ(w.GetDeviceId(), 1) << id;
    }
    EXPECT_TRUE(label->text().isEmpty());
    w.SetDeviceId(254);
    EXPECT_EQ(w.GetDeviceId(), 254);
    EXPECT_EQ(label->text(), QStringLiteral("ID : 254"));
}

TEST(CurvePending, MarksThePagesOfTheChannelsSide) {
    TfmMain w;
    w.curvePending.Reset();  // the first refresh left every channel pending on the pages
    // The return value is 1 << channel. An input channel (0 to 3) marks overlay pages 0 to 3 and
    // the input overview.
    EXPECT_EQ(w.SetCurvePending(1), 2);
    for (int p = 0; p < 12; ++p) EXPECT_EQ(w.curvePending.overlayMasks[p], p < 4 ? 0x2 : 0) << p;
    EXPECT_EQ(w.curvePending.inputOverviewMask, 0x2);
    EXPECT_EQ(w.curvePending.outputOverviewMask, 0);

    // An output channel (4 to 11) marks pages 4 to 11 and the output overview, and leaves the bits
    // already set on the input pages untouched.
    EXPECT_EQ(w.SetCurvePending(5), 0x20);
    for (int p = 4; p < 12; ++p) EXPECT_EQ(w.curvePending.overlayMasks[p], 0x20) << p;
    EXPECT_EQ(w.curvePending.overlayMasks[0], 0x2);
    EXPECT_EQ(w.curvePending.outputOverviewMask, 0x20);
    EXPECT_EQ(w.SetCurvePending(12), 0);  // not a channel
}

TEST(MainWindowState, StartValues) {
    TfmMain w;
    EXPECT_EQ(w.GetDeviceId(), 1);
    EXPECT_FALSE(w.sequences->connecting || w.sequences->connected || w.sequences->online ||
                 w.IsLoading());
    EXPECT_EQ(w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_EQ(w.sequences->progressMode, ostrel::ProgressMode::None);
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
    // These static converters are only names on the main window for the shared value codes. Mix
    // gain -201 is one half-decibel step below -20 dB.
    EXPECT_EQ(TfmMain::FreqToIndex(1000), 170);
    EXPECT_EQ(TfmMain::GainToCode(-3.05), 90);
    EXPECT_EQ(TfmMain::QToIndex(64), 88);
    EXPECT_EQ(TfmMain::DelayToSamples(680, 0), 65280);
    EXPECT_EQ(TfmMain::MixGainText(-201), "-20.5dB");
}

}  // namespace f_main_link_test
