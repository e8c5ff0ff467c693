// A sound engineer's session from start to exit, with mouse and keyboard
// only: the address typed into the network setup, the connect, edits on the
// pages, and the exit that tells the device. Once with the simulator in
// memory and once over loopback TCP.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstring>

#include "FNetworkSetup.h"
#include "LUnitRecords.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

using namespace std::chrono_literals;
using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::UserKey;
using apptest::UserType;
using apptest::WhenModal;

namespace {

// Types into a value box as the user does: click, select all, type, Enter.
void TypeInto(QWidget* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    UserClick(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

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
    WhenModal setup([&](QWidget* top) {
        if (top != fmNetworkSetup) return false;
        const char* octets[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i) TypeInto(fmNetworkSetup->edIp[std::size_t(i)], octets[i]);
        UserClick(fmNetworkSetup->bnSet);
        return true;
    });
    rig.Trigger("NetworkSetup");
    ASSERT_TRUE(RunUntil([&] { return setup.Done(); }, 3000));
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
    ASSERT_TRUE(RunUntil([&] { return rig.Received(0x11); }));
}

INSTANTIATE_TEST_SUITE_P(App, Journey,
                         testing::Values(ProgramRig::Medium::Memory, ProgramRig::Medium::Tcp),
                         [](const testing::TestParamInfo<ProgramRig::Medium>& info) {
                             return info.param == ProgramRig::Medium::Tcp ? "loopback_tcp"
                                                                          : "in_memory";
                         });
