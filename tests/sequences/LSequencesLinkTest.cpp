// The sequences' side of the link: whose replies count, what a link error
// ends, how a connection is taken down, and the identity and lock checks of
// the connect.
#include <gtest/gtest.h>

#include "LLinkOwner.h"
#include "SequenceRig.h"

namespace l_sequences_link_test {

using namespace seqtest;
using S = SequenceState;

// A reply from device 6 reaches a host set to device 5 while the connect window is open: serial
// and network drop it, USB takes 6 as its device ID.
TEST(DeviceIdRule, SharedMediaDropAForeignReplyAndEndTheAttemptUsbAdoptsIt) {
    struct Case {
        const char* name;
        LinkKind kind;
        bool adopted;
    };
    for (const Case& c :
         {Case{"serial", LinkKind::Serial, false}, Case{"network", LinkKind::Net, false},
          Case{"usb", LinkKind::Usb, true}}) {
        SCOPED_TRACE(c.name);
        SequenceRig r;
        r.host.links.insert(c.kind);
        r.host.deviceId = 5;
        r.host.windows.connectWindow.visible = true;
        // The last argument is the ID the reply comes from, unlike the host's 5.
        r.Receive(0x14, {3}, 6);
        if (c.adopted) {
            EXPECT_EQ(r.host.deviceId, 6);
            EXPECT_EQ(r.seq.currentPreset, 3);
            // The adopted reply is handled as any other: preset 3 becomes current and the request
            // 0x29 with 0 goes out.
            EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x29, {0}}}));
            EXPECT_EQ(r.host.RequestId(), 6);  // the next request carries the adopted ID
            // No scan is left pending once the ID was adopted.
            EXPECT_FALSE(r.host.Running(SeqTimer::ComScan));
            continue;
        }
        EXPECT_EQ(r.host.deviceId, 5);
        EXPECT_EQ(r.seq.currentPreset, 0);
        EXPECT_TRUE(r.host.sent.empty());
        // The attempt ends outside the delivery: the link goes, the scan moves on.
        EXPECT_TRUE(r.host.released.empty());
        // Firing the scan timer is what releases the link and moves the window's scan to 0.
        ASSERT_TRUE(r.host.Fire(SeqTimer::ComScan));
        EXPECT_EQ(r.host.released, std::vector<LinkKind>{c.kind});
        EXPECT_EQ(r.host.windows.connectWindow.scans, std::vector<int>{0});
    }
}

// A foreign reply on an open serial connection with the connect window closed: even the scan timer
// then releases nothing, and the connection stays.
TEST(DeviceIdRule, AForeignReplyWhileTheConnectWindowIsClosedIsOnlyDropped) {
    SequenceRig r;
    r.Online(LinkKind::Serial);
    r.Receive(0x01, {}, 9);
    ASSERT_TRUE(r.host.Fire(SeqTimer::ComScan));
    EXPECT_TRUE(r.host.released.empty());
    EXPECT_TRUE(r.seq.connected);
    EXPECT_TRUE(r.host.windows.connectWindow.scans.empty());
}

// IDs 0 and 255 are refused, as the keeper's SetDeviceId refuses them, and the host keeps 1, yet
// the reply still sets the current preset to 4.
TEST(DeviceIdRule, UsbTakesNoIdOutsideOneTo254AndStillHandlesTheReply) {
    for (int id : {0, 255}) {
        SequenceRig r;
        r.host.links.insert(LinkKind::Usb);
        r.Receive(0x14, {4}, id);
        EXPECT_EQ(r.host.deviceId, 1) << id;
        EXPECT_EQ(r.seq.currentPreset, 4) << id;
    }
}

// The table reads: while connecting, no reply and a flood release the link and move the scan to 0,
// while port events and a close time-out change nothing; while connected, each error listed
// releases the link.
TEST(LinkErrors, WhileConnectingTheScanMovesOnWhileConnectedTheLinkIsBroken) {
    struct Case {
        const char* name;
        bool connected;  // else only connecting
        int code;
        bool ends;  // the link is released
    };
    for (const Case& c :
         {Case{"no reply while connecting", false, kLinkErrorNoReply, true},
          Case{"flood while connecting", false, kLinkErrorOverflow, true},
          Case{"port events while connecting", false, kLinkErrorPortEvents, false},
          Case{"close time-out while connecting", false, kLinkErrorCloseTimeout, false},
          Case{"no reply while connected", true, kLinkErrorNoReply, true},
          Case{"flood while connected", true, kLinkErrorOverflow, true},
          Case{"wait failed while connected", true, kLinkErrorWaitFailed, true}}) {
        SCOPED_TRACE(c.name);
        SequenceRig r;
        auto& window = r.host.windows.connectWindow;
        // Sets up work that has to end with the connection: a store waiting for its
        // acknowledgement, a preset file marked as sent, and three timers running.
        if (c.connected) {
            r.Online();
            // A store in progress, a preset file on its way, timers running.
            r.seq.StorePreset(1, "x");
            r.seq.progressMode = ostrel::ProgressMode::PresetFileSent;
            for (SeqTimer t :
                 {SeqTimer::PresetLoadCount, SeqTimer::UnlockPrompt, SeqTimer::ProcessShow})
                r.host.StartTimer(t);
        } else {
            r.host.links.insert(LinkKind::Net);
            r.seq.connecting = true;
        }
        // The error goes straight to the sequences, without a keeper in between.
        r.seq.OnLinkError(c.code);
        EXPECT_EQ(r.host.released.size(), c.ends ? 1u : 0u);
        if (!c.connected) {
            EXPECT_EQ(window.scans, c.ends ? std::vector<int>{0} : std::vector<int>{});
            EXPECT_EQ(window.modalShows, 0);
            EXPECT_TRUE(r.seq.connecting);  // until the next connect reply
            EXPECT_TRUE(r.events.events.empty());
            continue;
        }
        // The connection ends as broken, and nothing of it runs on.
        EXPECT_FALSE(r.seq.connected || r.seq.online || r.seq.connecting);
        EXPECT_EQ(r.seq.sequenceState, S::Idle);
        EXPECT_EQ(r.seq.progressMode, ostrel::ProgressMode::None);
        EXPECT_TRUE(r.host.running.empty());
        EXPECT_EQ(window.progressResets, 1);
        EXPECT_EQ(window.linkBroken, 1);
        // The connect window opens once, after a single reset of its progress, and reads "Link
        // Broken".
        EXPECT_EQ(window.modalShows, 1);
        EXPECT_TRUE(window.scans.empty());
        EXPECT_EQ(r.host.windows.face.linkName, "Disconnected");
        EXPECT_EQ(r.events.events, std::vector<std::string>{"offline"});
        // A late acknowledgement of the store finds nothing to continue.
        const std::size_t sent = r.host.sent.size();
        r.Ack();
        EXPECT_EQ(r.host.sent.size(), sent);
    }
}

// With the link open but neither connecting nor connected, none of these errors releases the link,
// scans or reports anything.
TEST(LinkErrors, NeitherConnectingNorConnectedAnErrorChangesNothing) {
    SequenceRig r;
    r.host.links.insert(LinkKind::Net);
    for (int code : {kLinkErrorNoReply, kLinkErrorCloseTimeout, kLinkErrorOverflow})
        r.seq.OnLinkError(code);
    EXPECT_TRUE(r.host.released.empty());
    EXPECT_TRUE(r.host.windows.connectWindow.scans.empty());
    EXPECT_TRUE(r.events.events.empty());
}

// The end command 0x11 goes out at once, with the keep-alive off and the level poll stopped, but
// the link is released only when the disconnect timer fires.
TEST(DelayedDisconnect, TheEndCommandGoesOutThenTheLinkCloses) {
    SequenceRig r;
    r.Online();
    r.host.windows.face.levelPoll = true;
    r.seq.EndConnection();
    EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x11, {}}}));
    EXPECT_TRUE(r.host.keepAliveOff);  // nothing joins the queue behind the end command
    EXPECT_FALSE(r.host.windows.face.levelPoll);
    EXPECT_TRUE(r.host.released.empty());  // not inside the click
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(r.host.released, std::vector<LinkKind>{LinkKind::Net});
    // Closing a network link also closes its connection once.
    EXPECT_EQ(r.host.netConnectionCloses, 1);
    EXPECT_FALSE(r.seq.connected || r.seq.online);
    // The connect window reads "Link Broken" when it next opens, but does not open.
    EXPECT_EQ(r.host.windows.connectWindow.linkBroken, 1);
    EXPECT_EQ(r.host.windows.connectWindow.modalShows, 0);
    EXPECT_EQ(r.events.events, std::vector<std::string>{"offline"});
}

// The wait limit is the time-out times the retries plus two, plus one more time-out: 1000 × (3 +
// 2) + 1000 = 6000 ms.
TEST(DelayedDisconnect, APendingQueueIsWaitedForUpToTheLinksWholeRetryBudget) {
    SequenceRig r;
    r.Online();
    r.host.timeoutMs = 1000;
    r.host.maxRetries = 3;
    ASSERT_EQ(r.seq.DisconnectWaitLimitMs(), 1000 * (3 + 2) + 1000);
    // The host reports frames still unwritten, so each disconnect tick waits rather than closing.
    r.host.pending = true;
    r.seq.StartDisconnect();
    int waits = 0;
    while (r.host.released.empty() && waits < 100) {
        ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect)) << waits;
        ++waits;
    }
    // 20 ticks of 300 ms reach the limit of 6000 ms; the 21st closes.
    EXPECT_EQ(waits, 21);
    EXPECT_EQ(r.seq.disconnectWaitMs, 0);
    EXPECT_TRUE(r.host.keepAliveOff);
    // Frames were left unwritten: the connect window opens with "Link Broken".
    EXPECT_EQ(r.host.windows.connectWindow.linkBroken, 1);
    EXPECT_EQ(r.host.windows.connectWindow.progressResets, 1);
    EXPECT_EQ(r.host.windows.connectWindow.modalShows, 1);
}

// Three ticks leave 900 ms waited, 300 ms each; once the queue has drained, the next tick closes,
// clears the wait to 0 and stops the timer, without opening the connect window.
TEST(DelayedDisconnect, AQueueThatDrainsClosesAtTheNextTickAndTheWaitStartsOverNextTime) {
    SequenceRig r;
    r.Online();
    r.host.pending = true;
    r.seq.StartDisconnect();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(r.seq.disconnectWaitMs, 900);
    EXPECT_TRUE(r.host.released.empty());
    r.host.pending = false;
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(r.host.released.size(), 1u);
    EXPECT_EQ(r.seq.disconnectWaitMs, 0);
    EXPECT_EQ(r.host.windows.connectWindow.modalShows, 0);
    EXPECT_FALSE(r.host.Running(SeqTimer::Disconnect));
    // Without a link the tick has nothing to close.
    r.seq.StartDisconnect();
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(r.host.released.size(), 1u);
    EXPECT_EQ(r.host.windows.connectWindow.linkBroken, 1);
}

// By the table: text not starting with "Ostrel", "Ostr" and empty among them, is refused as the
// wrong unit; "Ostrel" with no version, "V01" or "V011" is refused as the wrong version; "Ostrel
// V010", with or without more after it, is accepted.
TEST(Identity, ARefusedIdentityIsToldOnlyFromItsTimerAfterTheEndCommand) {
    struct Case {
        const char* identity;
        std::string_view key;  // empty: accepted
    };
    for (const Case& c :
         {Case{"Ostrel V010 DSP 4x8", {}}, Case{"Ostrel V010", {}},
          Case{"Ostrel V011 DSP", "SID_INFO_ERROR_VERSION"},
          Case{"Ostrel V01", "SID_INFO_ERROR_VERSION"}, Case{"Ostrel", "SID_INFO_ERROR_VERSION"},
          Case{"Acme V010 DSP", "SID_INFO_ERROR_UNIT"}, Case{"Ostr", "SID_INFO_ERROR_UNIT"},
          Case{"", "SID_INFO_ERROR_UNIT"}}) {
        SCOPED_TRACE(c.identity);
        SequenceRig r;
        auto& window = r.host.windows.connectWindow;
        window.visible = true;
        r.seq.Connect(LinkKind::Net);
        EXPECT_EQ(r.host.opened, std::vector<LinkKind>{LinkKind::Net});
        // The connect runs at 4000 ms with 3 retries, the connect reply raises the time-out to
        // 5000 ms, and an accepted identity requests the status 0x2C and drops it to 1000 ms.
        EXPECT_EQ(r.host.timeoutMs, 4000);  // the TCP connection is made meanwhile
        EXPECT_EQ(r.host.maxRetries, 3);
        EXPECT_TRUE(r.seq.connecting);
        r.Receive(0x10);
        EXPECT_TRUE(r.seq.connected);
        EXPECT_FALSE(r.host.keepAliveOff);
        EXPECT_EQ(r.host.timeoutMs, 5000);
        const std::string text = c.identity;
        r.Receive(0x13, BSTM(text.begin(), text.end()));
        // The identity moves the connect window's scan to 1 whether it is accepted or not.
        EXPECT_EQ(window.scans, std::vector<int>{1});
        EXPECT_EQ(r.seq.identity, text);
        EXPECT_EQ(r.events.events.at(0), "identity " + text);
        if (c.key.empty()) {
            EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x10, {}}, {0x13, {}}, {0x2C, {}}}));
            EXPECT_TRUE(r.seq.online);
            EXPECT_EQ(r.host.timeoutMs, 1000);
            EXPECT_EQ(r.host.windows.face.linkName, r.host.linkName);
            EXPECT_FALSE(r.host.Running(SeqTimer::IdentityRefused));
            continue;
        }
        // The end command is out, but the box waits until the delivery has returned.
        EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x10, {}}, {0x13, {}}, {0x11, {}}}));
        EXPECT_TRUE(r.host.keepAliveOff);
        EXPECT_FALSE(window.visible);
        EXPECT_FALSE(r.seq.connected || r.seq.online);
        EXPECT_TRUE(r.host.windows.info.shown.empty());
        EXPECT_FALSE(r.host.Running(SeqTimer::Disconnect));
        // The refusal box appears only when its own timer fires; the link is released only by the
        // disconnect timer after that.
        ASSERT_TRUE(r.host.Fire(SeqTimer::IdentityRefused));
        EXPECT_EQ(r.host.windows.info.shown, std::vector<std::string>{std::string(c.key)});
        EXPECT_TRUE(r.host.released.empty());
        ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
        EXPECT_EQ(r.host.released, std::vector<LinkKind>{LinkKind::Net});
        EXPECT_EQ(r.host.Requests().size(), 3u);  // nothing after the end command
        EXPECT_EQ(r.events.events.back(), "offline");
    }
}

TEST(Identity, OverUsbTheReadRunsAtTheLongerTimeOut) {
    SequenceRig r;
    r.host.linkName = "USB";
    // Over USB the connect starts at 100 ms; the identity raises it to 5000 ms, the same as the
    // network's read.
    r.seq.Connect(LinkKind::Usb);
    EXPECT_EQ(r.host.timeoutMs, 100);
    r.Receive(0x10);
    const std::string text = "Ostrel V010 DSP 4x8";
    r.Receive(0x13, BSTM(text.begin(), text.end()));
    EXPECT_EQ(r.host.timeoutMs, 5000);
    EXPECT_EQ(r.host.windows.face.linkName, "USB");
}

// A serial link that fails to open marks the connect window "Link Broken" with no scan; USB and
// network move the scan on to 0 instead, and in every case nothing is sent.
TEST(Identity, ALinkThatDoesNotOpenIsReportedByItsKind) {
    struct Case {
        LinkKind kind;
        int linkBroken;
        std::vector<int> scans;
    };
    for (const Case& c : {Case{LinkKind::Serial, 1, {}}, Case{LinkKind::Usb, 0, {0}},
                          Case{LinkKind::Net, 0, {0}}}) {
        SequenceRig r;
        r.host.openFails = true;
        r.seq.Connect(c.kind);
        EXPECT_TRUE(r.host.sent.empty());
        EXPECT_FALSE(r.seq.connecting);
        EXPECT_EQ(r.host.windows.connectWindow.linkBroken, c.linkBroken);
        EXPECT_EQ(r.host.windows.connectWindow.scans, c.scans);
    }
}

// By the table: byte 9 of the status becomes the lock dialogs' state and bytes 6 to 8 their flags;
// 0x02 in byte 5 locks the menus while the read goes on; 0x01 in bytes 5 and 9 holds the read with
// no request and starts the unlock prompt's timer.
TEST(UnitStatus, TheLocksDecideWhetherTheReadGoesOn) {
    struct Case {
        const char* name;
        BSTM status;
        bool menusLocked;
        int lockState;
        std::array<std::uint8_t, 3> flags;
        std::vector<Sent> sent;
        S state;
    };
    // The read goes on with the single request 0x22.
    const std::vector<Sent> readOn{{0x22, {}}};
    for (const Case& c : {Case{"no lock", BSTM(10, 0), false, 0, {}, readOn, S::Idle},
                          Case{"panel lock",
                               {0, 0, 0, 0, 0, 0x02, 7, 8, 9, 0x02},
                               true,
                               2,
                               {7, 8, 9},
                               readOn,
                               S::Idle},
                          Case{"panel lock set, not in force",
                               {0, 0, 0, 0, 0, 0, 7, 8, 9, 0x02},
                               false,
                               2,
                               {7, 8, 9},
                               readOn,
                               S::Idle},
                          Case{"machine lock",
                               {0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01},
                               false,
                               1,
                               {},
                               {},
                               S::UnlockPending}}) {
        SCOPED_TRACE(c.name);
        SequenceRig r;
        r.Online();
        r.Receive(0x2C, c.status);
        EXPECT_EQ(r.host.Requests(), c.sent);
        EXPECT_EQ(r.seq.sequenceState, c.state);
        EXPECT_EQ(r.host.Running(SeqTimer::UnlockPrompt), c.state == S::UnlockPending);
        EXPECT_EQ(r.host.windows.face.menusLocked, c.menusLocked);
        EXPECT_EQ(r.host.windows.lockDialogs.state, c.lockState);
        EXPECT_EQ(r.host.windows.lockDialogs.flags, c.flags);
    }
}

TEST(MachineLock, ThePendingUnlockSurvivesStrayAcknowledgementsUntilThePasswordResumesTheRead) {
    SequenceRig r;
    r.Online();
    auto& lock = r.host.windows.lockDialogs;
    // A status with the machine lock in force leaves the read waiting for an unlock.
    r.Receive(0x2C, {0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01});
    ASSERT_EQ(r.seq.sequenceState, S::UnlockPending);
    // The keep-alive's acknowledgement, a resend's, a refusal: none ends the wait.
    r.Ack();
    r.Receive(0x02);
    r.Ack();
    EXPECT_EQ(r.seq.sequenceState, S::UnlockPending);
    EXPECT_TRUE(r.host.sent.empty());
    EXPECT_EQ(lock.unlockShows, 0);  // a second later, not at once
    ASSERT_TRUE(r.host.Fire(SeqTimer::UnlockPrompt));
    EXPECT_EQ(lock.unlockShows, 1);
    // The password goes out as 0x2D with a 0 in front of its four bytes, and the device's answer
    // reaches the lock dialog, but the wait still lasts.
    r.seq.SubmitUnlockPassword(std::array<std::uint8_t, 4>{'1', '2', '3', '4'});
    EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x2D, {0, '1', '2', '3', '4'}}}));
    r.Receive(0x2D, {0, 1});
    EXPECT_EQ(lock.answers, std::vector<int>{1});
    EXPECT_EQ(r.seq.sequenceState, S::UnlockPending);
    // Clears what was sent so far, so the next check sees only what the resume sends.
    r.Forget();
    r.seq.ResumeAfterUnlock();
    EXPECT_EQ(r.NewRequests(), (std::vector<Sent>{{0x22, {}}}));
    // Thirty zero bytes in answer to 0x22 end the wait, and the read goes on with 0x14.
    r.Receive(0x22, BSTM(30, 0));
    EXPECT_EQ(r.seq.sequenceState, S::Idle);
    EXPECT_EQ(r.NewRequests().back(), (Sent{0x14, {}}));
}

TEST(MachineLock, ThePromptStaysAwayOnceTheReadWentOnOrTheUnlockWasCancelled) {
    {
        SequenceRig r;
        r.Online();
        r.Receive(0x2C, {0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01});
        // An answer to 0x22 before the prompt's timer fires keeps the prompt from showing.
        r.Receive(0x22, BSTM(30, 0));  // the read went on before the second was up
        ASSERT_TRUE(r.host.Fire(SeqTimer::UnlockPrompt));
        EXPECT_EQ(r.host.windows.lockDialogs.unlockShows, 0);
    }
    SequenceRig r;
    r.Online();
    r.Receive(0x2C, {0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01});
    // Cancelling the unlock sends the end command 0x11; the link goes at the disconnect tick, with
    // the prompt's timer stopped and the sequences idle.
    r.seq.CancelUnlock();
    EXPECT_EQ(r.host.Requests(), (std::vector<Sent>{{0x11, {}}}));
    ASSERT_TRUE(r.host.Fire(SeqTimer::Disconnect));
    EXPECT_EQ(r.host.released.size(), 1u);
    EXPECT_FALSE(r.host.Running(SeqTimer::UnlockPrompt));
    EXPECT_EQ(r.seq.sequenceState, S::Idle);
}

}  // namespace l_sequences_link_test
