// The window connected to the real `ostreld`'s forwarded port as to a
// processor: the address typed into the network setup, the connect, edits,
// store and recall, driven through the widgets; the processor behind the
// daemon takes the same requests as when the window is connected to it
// directly, and the daemon's event stream shows the window's edits.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <optional>

#include "DaemonRig.h"
#include "LCmd.h"
#include "LUnitRecords.h"
#include "ProgramActions.h"
#include "ProgramRig.h"
#include "RequestJournal.h"

namespace forwarded_window_test {

using apptest::FileThroughMenu;
using apptest::PresetThroughLists;
using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::TypeInto;
using apptest::UserClick;
using servicetest::Json;

namespace {

bool DeviceHoldsTheModel(ProgramRig& rig) {
    // A link lost meanwhile (the modal watch names it) ends the wait as a
    // failure, not as an access through the link that is gone.
    return RunUntil([&] {
        const auto* link = rig.w->netLink();
        return link && !link->IsBusy() && rig.Device([&](devsim::DeviceSim& d) {
            return d.image == rig.w->unitControl->image;
        });
    });
}

// The address typed into the network setup, then the link button.
void TypeTheAddressAndConnect(ProgramRig& rig) {
    apptest::TypeTheDeviceAddress(rig, "127.0.0.1");
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_EQ(rig.Widget<QLabel>("lbShowIp")->text(), "IP : 127.0.0.1");
}

// A sound engineer's session: connect, edits on the input page, store U05
// with a name, recall it. Returns after the recall.
void Session(ProgramRig& rig) {
    TypeTheAddressAndConnect(rig);
    if (testing::Test::HasFatalFailure()) return;
    UserClick(rig.Widget("rzbMenuInA"));
    TypeInto(rig.Widget("cvdGainInA"), "-3");
    UserClick(rig.Widget("rzbMuteInA"));
    TypeInto(rig.Widget("cvdEqGainInA"), "6");
    ASSERT_TRUE(DeviceHoldsTheModel(rig));

    PresetThroughLists(rig, "bStore", "fmStorePreset", 4, "Journey");
    ASSERT_TRUE(RunUntil(
        [&] { return rig.Device([](devsim::DeviceSim& d) { return d.presets[4].present; }); }));
    // Recall: the recall list starts with F00, so U05 is its sixth row.
    PresetThroughLists(rig, "bRecall", "fmRecallPreset", 5, QString());
    ASSERT_TRUE(DeviceHoldsTheModel(rig));
}

std::uint16_t SimPort() {
    return TfmMain::DefaultNetSettings().deviceTcpPort;
}

// The unit file: uploaded from the processor, then downloaded back, which
// ends by restarting the processor (the link closes).
void UnitFileRound(ProgramRig& rig, const QString& unt) {
    // Preset 3 stored (a stored preset starts with FF FF), with a short FIR.
    rig.Device([](devsim::DeviceSim& d) {
        auto& three = d.presets[2];
        three.present = true;
        three.image = d.image;
        three.image[0] = 0xFF;
        three.image[1] = 0xFF;
        apptest::SetInputTaps(three.image, 0, 3);
        apptest::PutCoefficients(d.fir[3], 0, {0.125f, -0.25f, 0.5f});
    });
    TypeTheAddressAndConnect(rig);
    if (testing::Test::HasFatalFailure()) return;
    FileThroughMenu(rig, "Upload", unt);
    ASSERT_TRUE(RunUntil([&] { return QFileInfo(unt).size() > 0; }));
    ASSERT_TRUE(RunUntil([&] { return rig.w->tmInLevelDet.isActive(); }));
    FileThroughMenu(rig, "Download", unt);
    ASSERT_TRUE(rig.RunWhileTheDeviceWorks([&] { return rig.w->netLink() == nullptr; }, 30000));
    // The restart was the window's last request. Through the daemon it may
    // still wait behind the daemon's own read-back of the download, which
    // the simulator takes request by request meanwhile.
    EXPECT_TRUE(rig.RunWhileTheDeviceWorks(
        [&] { return rig.Device([](devsim::DeviceSim& d) { return d.resetRequested; }); }, 30000))
        << "the restart did not reach the processor";
}

// The journey on a window connected to the simulator itself: its journal.
journal::Journal Direct(const std::function<void(ProgramRig&)>& journey) {
    ProgramRig rig(ProgramRig::Medium::Tcp, /*discovery=*/false, {127, 0, 0, 2});
    journey(rig);
    return journal::Normalise(rig.Requests());
}

// The window's requests the simulator took since `from`.
journal::Journal SentSince(ProgramRig& rig, std::size_t from) {
    const auto all = rig.Requests();
    return journal::Normalise(std::vector<BSTM>(all.begin() + std::ptrdiff_t(from), all.end()));
}

// Around the window's requests only the daemon's reads (its whole read-back
// after a store, a recall or a transfer; its connect's after a restart).
constexpr int kDaemons[] = {mcs::NextChunk,      mcs::ReadUnitStatus, mcs::ReadPresetFlags,
                            mcs::ReadPresetName, mcs::Identify,       mcs::Connect,
                            mcs::ReadEeprom,     mcs::ReadFirBlock,   mcs::ReadPresetChunk,
                            mcs::ReadDump,       mcs::PresetListStart};

// Each case runs its journey first on a window connected to the simulator
// itself (Direct), then here: a window over TCP that starts where no device
// listens, nothing answering discovery (the user types the address), and
// the daemon on its simulator, online before the window is aimed at its
// forwarded port, its event stream open.
class ForwardedWindow : public testing::Test {
  protected:
    void StartTheDaemonAndTheWindow() {
        rig.emplace(ProgramRig::Medium::Tcp, /*discovery=*/false, netd::Ipv4{127, 0, 0, 2});
        daemon.emplace(std::vector<std::string>{"--net=127.0.0.1:" + std::to_string(SimPort())});
        ASSERT_TRUE(daemon->Started()) << daemon->Err();
        ASSERT_NE(daemon->ForwardPort(), 0) << daemon->Err();
        ASSERT_TRUE(servicetest::AwaitOnline(daemon->Port(), "0", true)) << daemon->Err();
        rig->w->netSettings.deviceTcpPort = daemon->ForwardPort();
        ws.emplace(daemon->Port(), "/api/v1/devices/0/events");
        ASSERT_TRUE(ws->Open());
        atStart = rig->Requests().size();
    }
    // The window's requests the simulator took since the start.
    journal::Journal Sent() { return SentSince(*rig, atStart); }

    std::optional<ProgramRig> rig;
    std::optional<servicetest::Daemon> daemon;
    std::optional<servicetest::WsClient> ws;
    std::size_t atStart = 0;
};

}  // namespace

TEST_F(ForwardedWindow, DoesItsJobThroughTheDaemonWithTheSameRequests) {
    const journal::Journal direct = Direct(Session);
    if (HasFatalFailure()) return;
    StartTheDaemonAndTheWindow();
    if (HasFatalFailure()) return;
    Session(*rig);
    if (HasFatalFailure()) return;
    EXPECT_EQ(journal::InOrderAmid(direct, Sent(), kDaemons), std::nullopt);

    // The window's edits reached the daemon's image and its event stream.
    const auto gain = ws->Next([](const Json& m) {
        return m.value("setting", "") == "in.A.gain" && m.value("source", "") == "forward";
    });
    ASSERT_TRUE(gain);
    EXPECT_EQ((*gain)["value"], "-3.0dB");
    EXPECT_TRUE(ws->Next([](const Json& m) {
        return m.value("setting", "") == "in.A.mute" && m.value("value", "") == "on";
    }));
    EXPECT_TRUE(ws->Next([](const Json& m) {
        return m.value("type", "") == "preset" && m["preset"].value("number", -1) == 5 &&
               m["preset"].value("name", "") == "Journey";
    }));
}

TEST_F(ForwardedWindow, UploadsAndDownloadsTheUnitThroughTheDaemon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const journal::Journal direct =
        Direct([&](ProgramRig& rig) { UnitFileRound(rig, dir.filePath("direct.unt")); });
    if (HasFatalFailure()) return;
    StartTheDaemonAndTheWindow();
    if (HasFatalFailure()) return;
    UnitFileRound(*rig, dir.filePath("forwarded.unt"));
    if (HasFatalFailure()) return;
    // The same file from the processor through the daemon as directly.
    QFile a(dir.filePath("direct.unt")), b(dir.filePath("forwarded.unt"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll());
    EXPECT_EQ(journal::InOrderAmid(direct, Sent(), kDaemons), std::nullopt);
    // The restart: the daemon lost the processor and read it again.
    EXPECT_TRUE(ws->Next(
        [](const Json& m) { return m.value("type", "") == "online" && !m.value("online", true); }));
    EXPECT_TRUE(ws->Next(
        [](const Json& m) { return m.value("type", "") == "online" && m.value("online", false); }));
}

}  // namespace forwarded_window_test
