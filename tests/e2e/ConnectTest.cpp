// Connect, identify and the initial read against the simulated device.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <bit>
#include <cstring>
#include <map>

#include "E2eRig.h"
#include "FakeHid.h"
#include "LCmd.h"
#include "LImageLimits.h"
#include "LUnitRecords.h"
#include "LUsb.h"
#include "LVclControls.h"
#include "TestPump.h"

namespace connect_test {

using namespace testsupport;

using e2e::Rig;

namespace {

// Writes coefficient k of a channel into a device FIR image (first byte least significant).
void PutWord(devsim::DeviceSim::FirImage& fir, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) fir[at + std::size_t(i)] = std::uint8_t(w >> (8 * i));
}
// Coefficient k of a channel whose first is `first`: steps of 1/64, exact in
// a float and within -50..50 for every count a channel holds.
float Coefficient(float first, int k) {
    return first + float(k) / 64.0f;
}
void PutCoefficients(devsim::DeviceSim::FirImage& fir, int channel, int count, float first) {
    const std::size_t start = devsim::DeviceSim::FirSlotOffset(channel);
    for (int k = 0; k < count; ++k)
        PutWord(fir, start + 4 * std::size_t(k),
                std::bit_cast<std::uint32_t>(Coefficient(first, k)));
    if (std::size_t(count) * 4 < devsim::DeviceSim::FirSlotSize(channel))
        PutWord(fir, start + 4 * std::size_t(count), 0xFFFFFFFF);
}

}  // namespace

TEST(Connect, ReadsTheWholeUnitIntoTheModel) {
    Rig rig;
    std::array<std::uint8_t, 14> name{'L', 'i', 'v', 'e', ' ', 'S', 'h', 'o', 'w'};
    rig.Device([&](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, 16 + 3 * 90 + unit::kInGain, 234);  // input D gain
        d.image[unit::kDelayUnit] = 2;
        d.presets[1].present = true;
        std::copy(name.begin(), name.end(), d.presets[1].image.begin() + unit::kPresetName);
        d.currentPreset = 2;
        auto& fir = d.fir[0];
        PutCoefficients(fir, 0, 100, 0.5f);   // input A: 100 coefficients, then the end word
        PutCoefficients(fir, 1, 2044, 1.0f);  // input B: its end word in input C's first block
        PutCoefficients(fir, 6, 1024, 3.0f);  // output 3: full length, no end word
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    TfmMain& w = rig.w;
    EXPECT_TRUE(w.sequences->connected && w.sequences->online);
    EXPECT_FALSE(w.sequences->connecting);
    const auto image = rig.Device([](devsim::DeviceSim& d) { return d.image; });
    EXPECT_EQ(w.unitControl->image, image);
    EXPECT_EQ(w.unitControl->GetGain(3), 234);
    EXPECT_EQ(w.sequences->currentPreset, 2);
    EXPECT_EQ(w.unitControl->presetFlags[1], 1);
    EXPECT_EQ(w.unitControl->presetFlags[0], 0);
    EXPECT_EQ(rig.recallList.rows[2].substr(0, 9), "Live Show");

    // The FIR image: coefficients, zeros after an end word, identity for an empty channel.
    EXPECT_EQ(w.inputFirCoeffs[0][0], 0.5f);
    EXPECT_EQ(w.inputFirCoeffs[0][99], Coefficient(0.5f, 99));
    EXPECT_EQ(w.inputFirCoeffs[0][100], 0.0f);
    EXPECT_EQ(w.inputFirCoeffs[0][2047], 0.0f);
    EXPECT_EQ(w.inputFirCoeffs[1][2043], Coefficient(1.0f, 2043));
    EXPECT_EQ(w.inputFirCoeffs[1][2044], 0.0f);
    EXPECT_EQ(w.inputFirCoeffs[2][0], 1.0f);  // not swallowed by input B's end
    EXPECT_EQ(w.inputFirCoeffs[2][1], 0.0f);
    EXPECT_EQ(w.outputFirCoeffs[2][0], 3.0f);
    EXPECT_EQ(w.outputFirCoeffs[2][1023], Coefficient(3.0f, 1023));
    EXPECT_EQ(w.outputFirCoeffs[3][0], 1.0f);
    EXPECT_EQ(w.outputFirCoeffs[7][0], 1.0f);
    EXPECT_EQ(w.outputFirCoeffs[7][1023], 0.0f);

    // What the user sees at the end.
    EXPECT_TRUE(rig.face.levelPoll);
    EXPECT_TRUE(rig.face.onlineCaption && rig.face.pressed && rig.face.enabled);
    EXPECT_FALSE(rig.face.addressEnabled);
    EXPECT_EQ(rig.face.linkName, "IP : " + w.GetIpText());
    EXPECT_EQ(rig.progress.text, "SID_UPLOAD_PARAMETER");
    EXPECT_FALSE(rig.progress.shown);
    EXPECT_EQ(rig.connectWindow.scans, std::vector<int>{1});

    // The chain in order: connect, identify, status, flags, list, 30 names, FIR, 28 chunks.
    auto codes = rig.RequestCodes();
    ASSERT_GE(codes.size(), 5u + 30 + 28);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 6),
              (std::vector<int>{0x10, 0x13, 0x2C, 0x22, 0x14, 0x29}));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x29), 30);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x27), 28);
    const auto firstChunk = std::find(codes.begin(), codes.end(), 0x27);
    EXPECT_TRUE(std::all_of(std::find(codes.begin(), codes.end(), 0x56), firstChunk,
                            [](int c) { return c == 0x56; }));
}

namespace {

// Connects a window with its real refresh to a device holding this image and
// returns the text of every value box, by name.
std::map<std::string, std::string> BoxTextsAfterReading(const unit::Image& image,
                                                        unit::Image& model) {
    Rig rig;
    rig.Device([&](devsim::DeviceSim& d) { d.image = image; });
    e2e::RefreshingFace face(rig.w);
    rig.w.face = &face;
    rig.w.ConnectNet();
    EXPECT_TRUE(e2e::AwaitRefresh(rig, face, 0));
    model = rig.w.unitControl->image;
    std::map<std::string, std::string> texts;
    for (const TCurvyEdit* box : rig.w.findChildren<TCurvyEdit*>())
        if (!box->objectName().isEmpty())
            texts[box->objectName().toStdString()] = box->text().toStdString();
    return texts;
}

}  // namespace

TEST(Connect, ADamagedParameterDumpShowsInRangeValues) {
    unit::Image damaged = LUnitControl::DefaultImage();
    const auto put = [&](int c, std::size_t in, std::size_t out, std::uint16_t v) {
        unit::WriteU16(damaged, LUnitControl::FieldOffset(c, in, out), v);
    };
    put(0, unit::kInGain, unit::kOutGain, 0xFFFF);
    put(5, unit::kInDelay, unit::kOutDelay, 0xFFFF);
    put(0, unit::kInPeq + 2, unit::kOutPeq + 2, 0x8000);  // band 1 frequency index
    put(0, unit::kInPeq, unit::kOutPeq, 999);             // band 1 gain code
    put(1, unit::kInGate + 2, 0, 0);                      // gate release below 10 ms
    put(0, unit::kInComp + 8, 0, 0xFFFF);                 // compressor threshold
    put(4, 0, unit::kOutFirParam + 2, 999);               // high-pass frequency
    put(6, 0, unit::kOutLimit, 200);                      // limiter ratio
    put(4, 0, unit::kOutMixGain, 0xFFFF);
    unit::Image clamped = damaged;
    ASSERT_GT(unit::ClampImage(clamped), 8);

    unit::Image fromDamaged{}, fromClamped{};
    const auto shown = BoxTextsAfterReading(damaged, fromDamaged);
    const auto expected = BoxTextsAfterReading(clamped, fromClamped);
    // The window holds and shows what a device with the nearest valid values would give.
    EXPECT_EQ(fromDamaged, clamped);
    EXPECT_EQ(fromClamped, clamped);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.size(), expected.size());
    for (const auto& [name, text] : expected) {
        const auto it = shown.find(name);
        EXPECT_TRUE(it != shown.end() && it->second == text)
            << name << " shows \"" << (it == shown.end() ? "" : it->second) << "\", not \"" << text
            << '"';
    }
    const std::string gainA = "cvdGain" + TfmMain::ChannelSuffixQ(0).toStdString();
    ASSERT_TRUE(shown.count(gainA));
    EXPECT_EQ(shown.at(gainA), "+12.0dB");
}

TEST(Connect, AnEmptyFirImageTakesTwelveBlockRequests) {
    Rig rig;
    QElapsedTimer readTime;
    readTime.start();
    ASSERT_TRUE(rig.ConnectAndRead());
    const qint64 readMs = readTime.elapsed();
    std::vector<int> blocks;
    for (const BSTM& r : rig.Requests())
        if (r[5] == 0x56) blocks.push_back(r[7] | r[8] << 8);
    EXPECT_EQ(blocks,
              (std::vector<int>{0, 157, 315, 472, 630, 708, 787, 866, 945, 1024, 1102, 1181}));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rig.w.inputFirCoeffs[std::size_t(c)][0], 1.0f);
    EXPECT_EQ(rig.w.sequences->firCursor, 16384);
    // A read quicker than the progress window's delayed showing (100 ms)
    // leaves it closed; a loaded machine may not read that quickly.
    Pump(150ms);
    if (readMs < 80) {
        EXPECT_EQ(rig.progress.modalShows, 0);
        EXPECT_FALSE(rig.progress.shown);
    }
}

TEST(Connect, RejectsAnotherUnitOrVersion) {
    struct Case {
        const char* identity;
        const char* error;
    };
    for (auto c :
         {Case{"Ostrel V011 DSP", "SID_INFO_ERROR_VERSION"},
          Case{"Ostrel", "SID_INFO_ERROR_VERSION"}, Case{"Ostrel V01", "SID_INFO_ERROR_VERSION"},
          Case{"Acme V010 DSP", "SID_INFO_ERROR_UNIT"}, Case{"Ostr", "SID_INFO_ERROR_UNIT"},
          Case{"", "SID_INFO_ERROR_UNIT"}}) {
        Rig rig;
        rig.connectWindow.visible = true;
        rig.Device([&](devsim::DeviceSim& d) { d.identity = c.identity; });
        rig.w.ConnectNet();
        ASSERT_TRUE(PumpUntil([&] { return !rig.info.shown.empty(); })) << c.identity;
        EXPECT_EQ(rig.info.shown, std::vector<std::string>{c.error}) << c.identity;
        EXPECT_FALSE(rig.w.sequences->connected);
        EXPECT_FALSE(rig.w.sequences->online);
        EXPECT_FALSE(rig.connectWindow.visible);
        // The device is told, and the link goes 300 ms later.
        ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() == nullptr; }));
        const auto codes = rig.RequestCodes();
        EXPECT_EQ(codes, (std::vector<int>{0x10, 0x13, 0x11})) << c.identity;
        EXPECT_EQ(rig.face.linkName, "Disconnected");
    }
}

TEST(Connect, AcceptsAnyTextAfterTheVersion) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) { d.identity = "Ostrel V010"; });
    ASSERT_TRUE(rig.ConnectAndRead());
    EXPECT_TRUE(rig.info.shown.empty());
}

TEST(Connect, AnEditReachesTheDevice) {
    Rig rig;
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.w.unitControl->SetGain(5, 300);
    rig.w.unitControl->SetMute(2, 1);
    ASSERT_TRUE(PumpUntil([&] {
        return rig.Device(
            [&](devsim::DeviceSim& d) { return d.image == rig.w.unitControl->image; });
    }));
    EXPECT_EQ(rig.w.unitControl->GetGain(5), 300);
}

TEST(Connect, MachineLockWaitsForThePassword) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) {
        d.lockMask = 0x01;
        d.lockState = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
    });
    // The unlock dialog submits the right password and, when accepted, resumes the read.
    rig.lockDialogs.onUnlock = [&] {
        const std::array<std::uint8_t, 4> pw{'1', '2', '3', '4'};
        rig.w.SendCmd(CM_MCS_PASS_SUBMIT(rig.w.GetDeviceId(), 0, pw), true);
    };
    rig.w.ConnectNet();
    ASSERT_TRUE(
        PumpUntil([&] { return rig.w.sequences->sequenceState == SequenceState::UnlockPending; }));
    Pump(300ms);
    EXPECT_EQ(rig.lockDialogs.unlockShows, 0);  // a second later, not at once
    auto codes = rig.RequestCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x22), 0);
    ASSERT_TRUE(PumpUntil([&] { return !rig.lockDialogs.answers.empty(); }, 3s));
    EXPECT_EQ(rig.lockDialogs.unlockShows, 1);
    EXPECT_EQ(rig.lockDialogs.answers, std::vector<int>{1});
    // The dialog sends 0x22 after an accepted password; the chain runs on.
    rig.w.SendCmd(CM_MCS_CMD(rig.w.GetDeviceId(), mcs::ReadPresetFlags), true);
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }));
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::Idle);
}

TEST(Connect, PanelLockLocksTheMenusAndReadsOn) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) {
        d.lockMask = 0x02;
        d.lockState = 0x02;
        d.panelFlags = {7, 8, 9};
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    EXPECT_TRUE(rig.face.menusLocked);
    EXPECT_EQ(rig.lockDialogs.state, 2);
    EXPECT_EQ(rig.lockDialogs.flags, (std::array<std::uint8_t, 3>{7, 8, 9}));
}

TEST(Connect, AForeignDeviceEndsTheScanAttempt) {
    Rig rig;
    rig.connectWindow.visible = true;
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::ForeignId); });
    rig.w.ConnectNet();
    ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() == nullptr; }));
    EXPECT_EQ(rig.connectWindow.scans, std::vector<int>{0});
    EXPECT_FALSE(rig.w.sequences->connected);
}

TEST(Connect, ASilentDeviceMovesTheScanOn) {
    Rig rig;
    rig.connectWindow.visible = true;
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.w.ConnectNet();
    rig.ShortenTimeout(20);  // the network's 4 s connect budget, shortened
    ASSERT_TRUE(PumpUntil([&] { return !rig.connectWindow.scans.empty(); }));
    EXPECT_EQ(rig.connectWindow.scans, std::vector<int>{0});
    EXPECT_EQ(rig.w.netLink(), nullptr);
    EXPECT_EQ(rig.connectWindow.modalShows, 0);  // not connected: no "Link Broken"
}

TEST(Connect, ADeviceThatStopsAnsweringEndsInLinkBroken) {
    Rig rig;
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.w.unitControl->SetGain(1, 222);
    ASSERT_TRUE(PumpUntil([&] {
        return rig.Device([](devsim::DeviceSim& d) {
            return unit::ReadU16(d.image, 16 + 90 + unit::kInGain);
        }) == 222;
    }));
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.ShortenTimeout(20);
    rig.w.unitControl->SetGain(1, 180);
    ASSERT_TRUE(PumpUntil([&] { return rig.connectWindow.linkBroken > 0; }));
    EXPECT_EQ(rig.w.netLink(), nullptr);
    EXPECT_FALSE(rig.w.sequences->connected || rig.w.sequences->online);
    EXPECT_EQ(rig.connectWindow.modalShows, 1);
    EXPECT_EQ(rig.connectWindow.progressResets, 1);
    EXPECT_FALSE(rig.face.levelPoll);
    EXPECT_FALSE(rig.face.onlineCaption);
    EXPECT_TRUE(rig.face.enabled);
    // The model keeps the user's work.
    EXPECT_EQ(rig.w.unitControl->GetGain(1), 180);
    // Offline edits go on without a link.
    rig.w.unitControl->SetGain(1, 190);
    EXPECT_EQ(rig.w.unitControl->GetGain(1), 190);
}

TEST(Connect, OverTheSerialPort) {
    Rig rig;
    devsim::MemoryCommPort port(rig.Memory());
    rig.w.commPort = &port;
    rig.w.SetComPortName("COM7");
    rig.w.ConnectCom();
    ASSERT_NE(rig.w.comLink(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }));
    EXPECT_EQ(rig.face.linkName, "COM7");
    EXPECT_EQ(rig.w.comLink()->GetTimeout(), 1000u);
    // Without a port to open the attempt says "Link Broken" and keeps no link.
    rig.w.Disconnect();
    rig.w.commPort = nullptr;
    rig.w.ConnectCom();
    EXPECT_EQ(rig.w.comLink(), nullptr);
    EXPECT_EQ(rig.connectWindow.linkBroken, 1);
    EXPECT_FALSE(rig.w.sequences->connecting);
}

TEST(Connect, PortNumberOfAPortName) {
    struct Case {
        const char* name;
        int port;
    };
    for (auto c : {Case{"COM7", 7}, Case{"COM15", 15}, Case{"\\\\.\\COM12", 12}, Case{"COM", 0},
                   Case{"", 0}, Case{"COMx", 0}, Case{"/dev/ttyS", 0}}) {
        EXPECT_EQ(TfmMain::ComPortNumber(c.name), c.port) << c.name;
    }
}

TEST(Connect, TheLinkButtonEndsAConnectionOrStartsAScan) {
    Rig rig;
    rig.w.rzbMenuLinkClick();  // offline: a scan in the connect window
    EXPECT_EQ(rig.connectWindow.scanStarts, 1);
    EXPECT_EQ(rig.connectWindow.modalShows, 1);
    EXPECT_TRUE(rig.face.disconnectCaption);
    EXPECT_FALSE(rig.face.enabled);
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    rig.w.rzbMenuLinkClick();  // online: 0x11 at once, the link goes 300 ms later
    EXPECT_FALSE(rig.face.disconnectCaption);
    ASSERT_TRUE(PumpUntil([&] { return rig.RequestCodes() == std::vector<int>{0x11}; }, 250ms));
    EXPECT_NE(rig.w.netLink(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() == nullptr; }, 1s));
    EXPECT_FALSE(rig.w.sequences->online);
    EXPECT_EQ(rig.connectWindow.modalShows, 1);  // not shown again
    EXPECT_TRUE(rig.face.enabled);
    EXPECT_EQ(rig.face.linkName, "Disconnected");
    EXPECT_EQ(rig.face.usbRescans, 1);
}

TEST(Connect, OverUsbTheDeviceIdIsAdoptedAndAnUnplugEndsInLinkBroken) {
    Rig rig;
    devsim::DeviceSim usbDevice;
    usbDevice.deviceId = 7;
    auto backend = std::make_unique<devsim::FakeHidBackend>();
    auto* hid = backend.get();
    const std::string path = hid->Plug(usbDevice);
    rig.w.UseHidBackend(std::move(backend));
    ASSERT_TRUE(PumpUntil([&] { return rig.w.hid.Device() != nullptr; }));
    rig.w.ConnectUsb();
    ASSERT_NE(rig.w.usbLink(), nullptr);
    // The connect waits 100 ms for its reply, three times over, and the reply
    // comes through the HID reader and the GUI thread: a loaded machine can
    // hold it up longer and the attempt then ends as a silent device. That
    // is not what this test is about, so the attempt may wait for as long as
    // it takes (the worker takes the time-out from its next wait on).
    rig.w.links.SetLinkTimeout(60'000);
    // The whole read over the fake HID device: generous for a loaded machine.
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 1; }, 60s));
    EXPECT_EQ(rig.w.GetDeviceId(), 7);
    EXPECT_EQ(rig.face.linkName, "USB");
    EXPECT_EQ(rig.w.usbLink()->GetTimeout(), 5000u);
    EXPECT_EQ(rig.w.usbLink()->GetDeviceId(), 7);
    hid->Unplug(path);
    rig.w.HidCtl->DeviceChange();
    ASSERT_TRUE(PumpUntil([&] { return rig.w.usbLink() == nullptr; }, 30s));
    EXPECT_FALSE(rig.w.sequences->connected);
    EXPECT_EQ(rig.connectWindow.linkBroken, 1);
    EXPECT_EQ(rig.connectWindow.modalShows, 1);
}

TEST(Connect, ASlowConnectReplyAndTheRepliesToItsResendsStartOneRead) {
    Rig rig;
    devsim::DeviceSim usbDevice;
    usbDevice.deviceId = 7;
    // The device answers the connect 300 ms late: the 100 ms connect time-out
    // resends it meanwhile, and every resend is answered too.
    usbDevice.delay = std::chrono::milliseconds(300);
    usbDevice.SetFault(devsim::Fault::Late, 1);
    auto backend = std::make_unique<devsim::FakeHidBackend>();
    auto* hid = backend.get();
    const std::string path = hid->Plug(usbDevice);
    rig.w.UseHidBackend(std::move(backend));
    ASSERT_TRUE(PumpUntil([&] { return rig.w.hid.Device() != nullptr; }));
    rig.w.ConnectUsb();
    ASSERT_NE(rig.w.usbLink(), nullptr);
    // The resends go on every 100 ms until a reply is through: with only its
    // three a loaded machine could hold every reply up past the last one.
    rig.w.links.SetLinkMaxRetries(1000);
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes >= 1; }, 60s));
    ASSERT_TRUE(PumpUntil([&] { return !rig.w.usbLink()->IsBusy(); }, 5s));
    Pump(200ms);
    auto count = [&](std::uint8_t code) {
        int n = 0;
        hid->WithDevice(path, [&](devsim::DeviceSim& d) {
            for (const BSTM& r : d.requests) n += r.size() > 5 && r[5] == code;
        });
        return n;
    };
    EXPECT_GE(count(mcs::Connect), 2);
    // One identify and one read, not one per connect reply.
    EXPECT_EQ(count(mcs::Identify), 1);
    EXPECT_EQ(count(mcs::ReadUnitStatus), 1);
    EXPECT_EQ(count(mcs::PresetListStart), 1);
    EXPECT_EQ(rig.face.refreshes, 1);
    EXPECT_TRUE(rig.w.sequences->connected && rig.w.sequences->online);
    EXPECT_EQ(rig.w.GetDeviceId(), 7);
    EXPECT_EQ(rig.connectWindow.scans, std::vector<int>{1});
}

}  // namespace connect_test
