// The window connected to the real `ostreld`'s forwarded port as to a
// processor: the address typed into the network setup, the connect, edits,
// store and recall, driven through the widgets; the processor behind the
// daemon takes the same requests as when the window is connected to it
// directly, and the daemon's event stream shows the window's edits.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <cstring>

#include "DaemonRig.h"
#include "FNetworkSetup.h"
#include "LCmd.h"
#include "LUnitRecords.h"
#include "ProgramActions.h"
#include "ProgramRig.h"
#include "RequestJournal.h"

namespace forwarded_window_test {

using apptest::PresetThroughLists;
using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::TypeInto;
using apptest::UserClick;
using apptest::WhenModal;
using servicetest::Json;

namespace {

bool DeviceHoldsTheModel(ProgramRig& rig) {
    return RunUntil([&] {
        return !rig.w->netLink()->IsBusy() && rig.Device([&](devsim::DeviceSim& d) {
            return d.image == rig.w->unitControl->image;
        });
    });
}

// A sound engineer's session: the address typed, connect, edits on the
// input page, store U05 with a name, recall it. Returns after the recall.
void Session(ProgramRig& rig) {
    WhenModal setup([&](QWidget* top) {
        if (top != fmNetworkSetup) return false;
        const char* octets[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i) TypeInto(fmNetworkSetup->edIp[std::size_t(i)], octets[i]);
        UserClick(fmNetworkSetup->bnSet);
        return true;
    });
    rig.Trigger("NetworkSetup");
    ASSERT_TRUE(RunUntil([&] { return setup.Done(); }, 3000));
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_EQ(rig.Widget<QLabel>("lbShowIp")->text(), "IP : 127.0.0.1");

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

}  // namespace

TEST(ForwardedWindow, DoesItsJobThroughTheDaemonWithTheSameRequests) {
    // Over TCP the editor starts where no device listens, and nothing
    // answers discovery: the user types the address.
    journal::Journal direct;
    {
        ProgramRig rig(ProgramRig::Medium::Tcp, /*discovery=*/false, {127, 0, 0, 2});
        Session(rig);
        if (HasFatalFailure()) return;
        direct = journal::Normalise(rig.Requests());
    }

    ProgramRig rig(ProgramRig::Medium::Tcp, /*discovery=*/false, {127, 0, 0, 2});
    servicetest::Daemon daemon({"--net=127.0.0.1:" + std::to_string(SimPort())});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_NE(daemon.ForwardPort(), 0) << daemon.Err();
    ASSERT_TRUE(servicetest::AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    servicetest::WsClient ws(daemon.Port(), "/api/v1/devices/0/events");
    ASSERT_TRUE(ws.Open());
    const std::size_t atStart = rig.Requests().size();
    // The window takes the daemon's forwarded port for the processor's.
    rig.w->netSettings.deviceTcpPort = daemon.ForwardPort();
    Session(rig);
    if (HasFatalFailure()) return;
    const auto all = rig.Requests();
    const auto sent =
        journal::Normalise(std::vector<BSTM>(all.begin() + std::ptrdiff_t(atStart), all.end()));
    // Around the window's requests only the daemon's reads (its read-back
    // after the store and the recall).
    constexpr int kDaemons[] = {mcs::NextChunk, mcs::ReadUnitStatus, mcs::ReadPresetFlags,
                                mcs::ReadPresetName};
    EXPECT_EQ(journal::InOrderAmid(direct, sent, kDaemons), std::nullopt);

    // The window's edits reached the daemon's image and its event stream.
    const auto gain = ws.Next([](const Json& m) {
        return m.value("setting", "") == "in.A.gain" && m.value("source", "") == "forward";
    });
    ASSERT_TRUE(gain);
    EXPECT_EQ((*gain)["value"], "-3.0dB");
    EXPECT_TRUE(ws.Next([](const Json& m) {
        return m.value("setting", "") == "in.A.mute" && m.value("value", "") == "on";
    }));
    EXPECT_TRUE(ws.Next([](const Json& m) {
        return m.value("type", "") == "preset" && m["preset"].value("number", -1) == 5 &&
               m["preset"].value("name", "") == "Journey";
    }));
}

}  // namespace forwarded_window_test
