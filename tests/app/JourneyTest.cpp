// A sound engineer's session from start to exit, with mouse and keyboard
// only: the address typed into the network setup, the connect, edits on the
// pages, and the exit that tells the device; then, each from a fresh
// connection, the preset lists (store with a name, recall), the unit file
// (upload, download, reconnect) and the preset file (open, save). Each with
// the simulator in memory and over loopback TCP.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "LUnitRecords.h"
#include "NetLoopbackOnly.h"
#include "ProgramActions.h"
#include "ProgramRig.h"

namespace journey_test {

using namespace std::chrono_literals;
using apptest::FileThroughMenu;
using apptest::PresetThroughLists;
using apptest::ProgramRig;
using apptest::PutCoefficients;
using apptest::RunUntil;
using apptest::SetInputTaps;
using apptest::SetOutputTaps;
using apptest::TypeInto;
using apptest::UserClick;
using apptest::UserKey;
using apptest::UserType;
using apptest::Watchdog;
using apptest::WhenModal;

namespace {

class Journey : public testing::TestWithParam<ProgramRig::Medium> {};

}  // namespace

TEST_P(Journey, FromStartToExitWithMouseAndKeys) {
    const bool tcp = GetParam() == ProgramRig::Medium::Tcp;
    // Over TCP the editor starts with an address where no device listens,
    // and the device does not answer discovery: the user types the address.
    ProgramRig rig(GetParam(), /*discovery=*/false, {127, 0, 0, 2});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    rig.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(2) + unit::kInGain, 222);  // input C
        auto& seven = d.presets[6];
        seven.present = true;
        seven.image = d.image;
        unit::WriteU16(seven.image, unit::RecordOffset(9) + unit::kOutGain, 111);  // output 6
        std::memcpy(seven.image.data() + unit::kPresetName, "Evening       ", 14);
    });

    // Setting ID/IP: the address of the device, typed box by box, then Set.
    apptest::TypeTheDeviceAddress(rig, "127.0.0.1");
    if (HasFatalFailure()) return;
    EXPECT_EQ(rig.w->clientAddress, "127.0.0.1");

    // The link button: scan, connect, read; the window shows the device.
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    if (tcp) {
        EXPECT_EQ(rig.Connections(), 1);
    }
    EXPECT_EQ(rig.Widget<QLabel>("lbShowIp")->text(), "IP : 127.0.0.1");
    EXPECT_EQ(rig.Widget<QLineEdit>("cvdGainBackupInC")->text(), "-5.8dB");

    // Edits: a gain typed, a mute clicked, a delay typed, a PEQ band's gain typed.
    UserClick(rig.Widget("rzbMenuInA"));
    TypeInto(rig.Widget("cvdGainInA"), "-3");
    UserClick(rig.Widget("rzbMuteInA"));
    TypeInto(rig.Widget("cvdEqGainInA"), "6");
    UserClick(rig.Widget("rzbMenuDelay"));
    TypeInto(rig.Widget("cvdDelayInB"), "1.5");
    const auto model = [&] { return rig.w->unitControl->image; };
    ASSERT_TRUE(RunUntil(
        [&] { return rig.Device([&](devsim::DeviceSim& d) { return d.image == model(); }); }));
    EXPECT_EQ(rig.w->unitControl->GetGain(0), 250);
    EXPECT_TRUE(rig.w->unitControl->GetMute(0));
    EXPECT_EQ(rig.w->unitControl->GetDelay(1), 144);
    EXPECT_EQ(rig.w->unitControl->GetPeqBand(0, 0).gain, 180);

    // Exit: OK ends the program, and the device hears the end command.
    rig.ClearRequests();
    WhenModal exit([&](QWidget* top) {
        if (top->objectName() != "fmExit") return false;
        UserClick(top->findChild<QPushButton*>("btnOK"));
        // The program ends here: the application's own loop, which a test
        // does not run, would take the dialog with it.
        if (!rig.w->isVisible()) top->hide();
        return true;
    });
    rig.Trigger("Exit");
    ASSERT_TRUE(RunUntil([&] { return exit.Done(); }));
    EXPECT_FALSE(rig.w->isVisible());
    // The link closed once the end command's answer was in: one end
    // command, the last request.
    EXPECT_EQ(rig.w->netLink(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return rig.Received(0x11); }));
    const std::vector<int> codes = rig.RequestCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x11), 1);
    EXPECT_EQ(codes.back(), 0x11);
}

namespace {

bool DeviceShowsTheModel(ProgramRig& rig) {
    return RunUntil([&] {
        // A link gone (a journey that failed) settles nothing.
        return rig.w->netLink() && !rig.w->netLink()->IsBusy() &&
               rig.Device(
                   [&](devsim::DeviceSim& d) { return d.image == rig.w->unitControl->image; });
    });
}

}  // namespace

TEST_P(Journey, StoreToU05WithANameAndRecallU07) {
    ProgramRig rig(GetParam());
    rig.Device([](devsim::DeviceSim& d) {
        auto& seven = d.presets[6];
        seven.present = true;
        seven.image = d.image;
        unit::WriteU16(seven.image, unit::RecordOffset(9) + unit::kOutGain, 111);  // output 6
        std::memcpy(seven.image.data() + unit::kPresetName, "Evening       ", 14);
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    UserClick(rig.Widget("rzbMenuInA"));
    TypeInto(rig.Widget("cvdGainInA"), "-3");
    ASSERT_TRUE(DeviceShowsTheModel(rig));

    // Store: U05 is the list's fifth row; the name typed, Enter.
    PresetThroughLists(rig, "bStore", "fmStorePreset", 4, "Journey");
    ASSERT_TRUE(RunUntil(
        [&] { return rig.Device([](devsim::DeviceSim& d) { return d.presets[4].present; }); }));
    rig.Device([&](devsim::DeviceSim& d) {
        const auto& five = d.presets[4].image;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(five.data() + unit::kPresetName), 14),
                  "Journey       ");
        EXPECT_EQ(unit::ReadU16(five, unit::RecordOffset(0) + unit::kInGain), 250);
    });

    // Recall: the recall list starts with F00, so U07 is its eighth row.
    PresetThroughLists(rig, "bRecall", "fmRecallPreset", 7, QString());
    ASSERT_TRUE(RunUntil([&] { return rig.w->unitControl->GetGain(9) == 111; }, 20000));
    ASSERT_TRUE(DeviceShowsTheModel(rig));
    EXPECT_TRUE(RunUntil([&] { return rig.w->tmInLevelDet.isActive(); }));
}

namespace {

std::vector<float> Ramp(std::size_t n, float step) {
    std::vector<float> v(n);
    for (std::size_t k = 0; k < n; ++k) v[k] = step * float(k % 97 + 1);
    return v;
}

}  // namespace

TEST_P(Journey, UploadToAUnitFileDownloadItAndReconnect) {
    ProgramRig rig(GetParam());
    // What the device must hold again after the download: its FIR memories
    // byte for byte, end words included.
    std::array<devsim::DeviceSim::FirImage, devsim::DeviceSim::kPresets + 1> expected{};
    for (auto& fir : expected) fir.fill(0xFF);  // an absent preset's memory is empty
    rig.Device([&](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(2) + unit::kInGain, 222);
        // Preset 3 stored (a stored preset starts with FF FF), with FIR data:
        // input A three taps, input D and output 8 filling their slots (no end
        // word), output 2 sixty-four taps; the other channels empty.
        auto& three = d.presets[2];
        three.present = true;
        three.image = d.image;
        three.image[0] = 0xFF;
        three.image[1] = 0xFF;
        unit::WriteU16(three.image, unit::RecordOffset(0) + unit::kInGain, 123);
        SetInputTaps(three.image, 0, 3);
        PutCoefficients(d.fir[3], 0, {0.125f, -0.25f, 0.5f});
        SetInputTaps(three.image, 3, 2048);
        PutCoefficients(d.fir[3], 3, Ramp(2048, -0.001f));
        SetOutputTaps(three.image, 5, 64);
        PutCoefficients(d.fir[3], 5, Ramp(64, 0.01f));
        SetOutputTaps(three.image, 11, 1024);
        PutCoefficients(d.fir[3], 11, Ramp(1024, 0.002f));
        expected[3] = d.fir[3];
        // Preset 9 stored with a list that ends before the tap count: input B
        // runs 16 taps, the memory holds two coefficients and the end word.
        // The taps past the end word are zero, and that is what comes back.
        auto& nine = d.presets[8];
        nine = three;
        SetInputTaps(nine.image, 1, 16);
        PutCoefficients(d.fir[9], 1, {0.75f, 0.5f});
        expected[9] = d.fir[9];
        PutCoefficients(expected[9], 1, {0.75f, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unt = dir.filePath("journey.unt");
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());

    FileThroughMenu(rig, "Upload", unt);
    ASSERT_TRUE(RunUntil([&] { return QFileInfo(unt).size() > 0; }));
    ASSERT_TRUE(RunUntil([&] { return rig.w->tmInLevelDet.isActive(); }));
    const auto uploaded = rig.Device([](devsim::DeviceSim& d) { return d; });

    // A device that has lost its presets takes the file back; the download
    // ends by restarting the device, which closes the link.
    rig.Device([](devsim::DeviceSim& d) {
        for (std::size_t n : {3u, 9u}) {
            d.presets[n - 1] = {};
            d.fir[n].fill(0x00);  // lost, and not even erased
        }
        d.resetRequested = false;
    });
    // The processor restarts after the download: the link breaks, and the
    // connect window stays up until the link button below.
    const testsupport::ExpectedModal restart(
        [](const QWidget* top) { return top->objectName() == "fmNetwork"; });
    FileThroughMenu(rig, "Download", unt);
    ASSERT_TRUE(RunUntil([&] { return rig.w->netLink() == nullptr; }, 30000));
    EXPECT_FALSE(rig.w->sequences->online);
    ASSERT_TRUE(rig.Taken()) << "the restart is still on its way";
    rig.Device([&](devsim::DeviceSim& d) {
        EXPECT_TRUE(d.resetRequested);
        for (std::size_t n = 0; n < d.presets.size(); ++n) {
            SCOPED_TRACE(n + 1);
            EXPECT_EQ(d.presets[n].present, uploaded.presets[n].present);
            if (uploaded.presets[n].present) {
                EXPECT_EQ(d.presets[n].image, uploaded.presets[n].image);
            }
            // Every preset's FIR memory, the absent ones' (all FF) included.
            const auto& want = expected[n + 1];
            const auto diff = std::mismatch(want.begin(), want.end(), d.fir[n + 1].begin());
            EXPECT_TRUE(diff.first == want.end())
                << "FIR memory differs from byte " << (diff.first - want.begin());
        }
    });

    // Reconnect with the link button: the window reads the device again.
    rig.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(2) + unit::kInGain, 222);
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_EQ(rig.Widget<QLineEdit>("cvdGainBackupInC")->text(), "-5.8dB");
}

TEST_P(Journey, OpenAPresetFileAndSaveIt) {
    ProgramRig rig(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.prs"), second = dir.filePath("second.prs");
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    UserClick(rig.Widget("rzbMenuInA"));
    TypeInto(rig.Widget("cvdGainInA"), "-3");
    ASSERT_TRUE(DeviceShowsTheModel(rig));
    FileThroughMenu(rig, "Save", first);
    ASSERT_TRUE(RunUntil([&] { return QFileInfo(first).size() > 0; }));

    // Another gain, then the file opened: the window and the device follow it.
    TypeInto(rig.Widget("cvdGainInA"), "-10");
    ASSERT_TRUE(RunUntil([&] { return rig.w->unitControl->GetGain(0) != 250; }));
    FileThroughMenu(rig, "Open", first);
    ASSERT_TRUE(RunUntil([&] { return rig.w->unitControl->GetGain(0) == 250; }));
    EXPECT_EQ(rig.Widget<QLineEdit>("cvdGainInA")->text(), "-3.0dB");
    ASSERT_TRUE(DeviceShowsTheModel(rig));

    // File > Save writes what was opened.
    FileThroughMenu(rig, "Save", second);
    ASSERT_TRUE(RunUntil([&] { return QFileInfo(second).size() > 0; }));
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

INSTANTIATE_TEST_SUITE_P(App, Journey,
                         testing::Values(ProgramRig::Medium::Memory, ProgramRig::Medium::Tcp),
                         [](const testing::TestParamInfo<ProgramRig::Medium>& info) {
                             return info.param == ProgramRig::Medium::Tcp ? "loopback_tcp"
                                                                          : "in_memory";
                         });

}  // namespace journey_test
