// One failure, one message, and a connection that ends with it: a unit of
// another type is told once and its link goes while the box shows; an
// unlock whose answer does not fit ends the connection with one message,
// whichever comes first, the link's verdict or the unlock's own time-out.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "FLockPassWord.h"
#include "FMain.h"
#include "JourneyDevice.h"
#include "LCmd.h"
#include "ProgramActions.h"
#include "ProgramRig.h"

namespace one_failure_test {

using namespace apptest;

namespace {

int Count(ProgramRig& rig, std::uint8_t code) {
    int n = 0;
    for (int c : rig.RequestCodes()) n += c == code;
    return n;
}

// The text of a message box of the program (the information box or the
// unlock dialog's own), or empty for any other window.
QString MessageOf(QWidget* top) {
    if (top->objectName() == "fmInformation") return top->findChild<QLabel*>("lbMessage")->text();
    if (top->objectName() == "fmLockMessage") return static_cast<QMessageBox*>(top)->text();
    return {};
}

void Acknowledge(QWidget* top) {
    if (top->objectName() == "fmInformation")
        UserClick(top->findChild<QPushButton*>("btnOK"));
    else
        UserClick(static_cast<QMessageBox*>(top)->button(QMessageBox::Ok));
}

}  // namespace

TEST(OneFailure, AUnitOfAnotherTypeIsToldOnceAndItsLinkGoesWhileTheBoxShows) {
    ProgramRig rig(ProgramRig::Medium::Tcp);
    Watchdog dog(20000);
    rig.Device([](devsim::DeviceSim& d) { d.identity = "Acme V010 DSP"; });
    QString message;
    bool linkGoneWhileShown = false;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() != "fmInformation") return false;
        // The box stays until the link has gone (or long enough to tell it
        // does not), as a user who reads it would.
        linkGoneWhileShown = RunUntil(
            [&] { return rig.w->netLink() == nullptr && !rig.Net().ClientConnected(); }, 3000);
        message = MessageOf(top);
        Acknowledge(top);
        return true;
    });
    rig.PressTheLinkButtonToScan();
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }, 15000));
    EXPECT_TRUE(linkGoneWhileShown);
    EXPECT_TRUE(message.startsWith("Unit's Type Error !!")) << message.toStdString();
    // The end command went once: an answered one is not written again.
    RunFor(200);
    EXPECT_EQ(Count(rig, mcs::EndConnection), 1);
    EXPECT_FALSE(rig.w->sequences->online);
}

TEST(OneFailure, AnUnlockWhoseAnswerDoesNotFitIsToldOnce) {
    // Over the network the link gives up the password's answer at about 3 s
    // (four answers that do not fit, a second apart); the unlock dialog
    // gives up waiting at 3.1 s. Either may come first: one message.
    ProgramRig rig;
    Watchdog dog(30000);
    rig.Device([](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        d.lockState = 0x01;
        d.lockMask = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
        d.replyPayload = [](std::uint8_t code, const BSTM& payload) {
            return code == mcs::PassSubmit ? BSTM{0} : payload;  // no answer byte
        };
    });
    bool submitted = false;
    std::vector<QString> messages;
    WhenModal answer([&](QWidget* top) {
        if (top == fmLockPassWord && !submitted) {
            submitted = true;
            TypeInto(fmLockPassWord->edName, "1234");  // Return is OK
            return false;
        }
        if (const QString text = MessageOf(top); !text.isEmpty()) {
            messages.push_back(text);
            Acknowledge(top);
            return false;
        }
        if (top->objectName() == "fmNetwork") {
            UserClick(top->findChild<QPushButton*>("btnExit"));  // Demo
            return false;
        }
        return false;
    });
    rig.PressTheLinkButtonToScan();
    ASSERT_TRUE(RunUntil([&] { return submitted && rig.w->netLink() == nullptr; }, 20000));
    // Past both verdicts, and the end that either brings.
    RunFor(2500);
    QStringList told(messages.begin(), messages.end());
    EXPECT_EQ(messages.size(), 1u) << told.join(" | ").toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(fmLockPassWord->isVisible());
    EXPECT_FALSE(rig.w->sequences->online);
    EXPECT_LE(Count(rig, mcs::PassSubmit), 4);
}

}  // namespace one_failure_test
