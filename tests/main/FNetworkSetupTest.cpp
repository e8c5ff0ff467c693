// The network setup window on a real main window: typing and leaving the
// boxes, Set with good and bad input, online and offline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "FMain.h"
#include "FNetworkSetup.h"
#include "NetLoopbackOnly.h"

namespace {

class RecordingInformation : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view key, std::string_view) override {
        keys.emplace_back(key);
    }
    std::vector<std::string> keys;
};

void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(box, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

void PressEnter(QLineEdit* box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

void Leave(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

class NetworkSetup : public ::testing::Test {
  protected:
    NetworkSetup() {
        w.information = &info;
        d = w.networkSetup;
        d->Prepare(false);
        d->show();
    }
    RecordingInformation info;
    TfmMain w;
    TfmNetworkSetup* d = nullptr;
};

TEST_F(NetworkSetup, TheIdBoxTakesDigitsAndClampsWhenLeftOrEntered) {
    struct Case {
        const char* typed;
        const char* shown;
        bool enter;
    };
    for (const Case& c :
         {Case{"0", "1", false}, Case{"300", "250", false}, Case{"251", "250", true},
          Case{"250", "250", false}, Case{"1", "1", true}, Case{"57", "57", false},
          Case{"4a2", "42", false}, Case{"1234", "123", false}}) {
        Type(d->edId, c.typed);
        c.enter ? PressEnter(d->edId) : Leave(d->edId);
        EXPECT_EQ(d->edId->text(), c.shown) << c.typed;
        EXPECT_EQ(d->edId->selectedText(), c.shown) << c.typed;
    }
    EXPECT_TRUE(d->isVisible());  // Enter does not close the window
}

TEST_F(NetworkSetup, AddressBoxesClampTo255) {
    Type(d->edIp[1], "300");
    Leave(d->edIp[1]);
    EXPECT_EQ(d->edIp[1]->text(), "255");
    Type(d->edIp[2], "256");
    PressEnter(d->edIp[2]);
    EXPECT_EQ(d->edIp[2]->text(), "255");
    Type(d->edIp[3], "255");
    Leave(d->edIp[3]);
    EXPECT_EQ(d->edIp[3]->text(), "255");
}

TEST_F(NetworkSetup, SetWhileOfflineAppliesTheIdAndTheAddress) {
    Type(d->edId, "7");
    const char* octets[4] = {"10", "0", "0", "77"};
    for (int i = 0; i < 4; ++i) Type(d->edIp[i], octets[i]);
    d->bnSet->click();
    EXPECT_TRUE(info.keys.empty());
    EXPECT_EQ(w.deviceId, 7);
    EXPECT_EQ(w.clientAddress, "10.0.0.77");
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{10, 0, 0, 77}));
    EXPECT_EQ(w.udpBindingIp, (netd::Ipv4{10, 0, 0, 77}));
    EXPECT_EQ(w.lbShowIp->text(), "IP : 10.0.0.77");
    EXPECT_FALSE(d->isVisible());
}

TEST_F(NetworkSetup, AWrongIdShowsTheErrorAndRestoresTheCurrentId) {
    w.SetDeviceId(3);
    // Typed and Set pressed at once, the box not left: the clamp never ran.
    Type(d->edId, "251");
    w.connected = true;  // the address is not touched, so nothing changed
    d->bnSet->click();
    EXPECT_EQ(info.keys, std::vector<std::string>{"SID_ID_NUMBER_ERROR"});
    EXPECT_EQ(d->edId->text(), "3");
    EXPECT_EQ(w.deviceId, 3);
    EXPECT_TRUE(d->isVisible());

    // Offline the address is applied, which closes the window all the same.
    w.connected = false;
    Type(d->edId, "0");
    d->bnSet->click();
    EXPECT_EQ(info.keys.size(), 2u);
    EXPECT_EQ(w.deviceId, 3);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(NetworkSetup, AnEmptyBoxIsRefusedAndNothingIsApplied) {
    Type(d->edId, "");
    Type(d->edIp[0], "10");
    d->bnSet->click();
    EXPECT_EQ(info.keys, std::vector<std::string>{"SID_ID_NUMBER_ERROR"});
    EXPECT_EQ(d->edId->text(), "1");
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_TRUE(d->isVisible());

    Type(d->edId, "9");
    Type(d->edIp[2], "");
    d->bnSet->click();
    EXPECT_EQ(info.keys.back(), "SID_IP_ADDRESS");
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
}

TEST_F(NetworkSetup, SetWhileConnectedAppliesOnlyTheId) {
    w.connected = true;
    Type(d->edId, "12");
    Type(d->edIp[0], "10");
    d->bnSet->click();
    EXPECT_EQ(w.deviceId, 12);
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_FALSE(d->isVisible());
}

TEST_F(NetworkSetup, ShowingFillsTheBoxesAndCaptions) {
    d->hide();
    w.ipAddress = {10, 1, 2, 3};
    d->show();
    EXPECT_EQ(d->edIp[0]->text(), "10");
    EXPECT_EQ(d->edIp[3]->text(), "3");
    EXPECT_EQ(d->windowTitle(), "Setting ID/IP");
    EXPECT_EQ(d->gbIdSetting->title(), " Input ID Number");
    EXPECT_EQ(d->lbMessage->text(), "Number :");
    EXPECT_EQ(d->bnSet->text(), "Set");
    EXPECT_TRUE(d->rbManualSetting->isChecked());
    EXPECT_TRUE(d->rbManualSetting->isHidden());
}

TEST_F(NetworkSetup, TheMenuOpensTheBoxesOnlyWhileOffline) {
    const QColor silver(192, 192, 192);
    d->hide();
    w.online = true;
    bool sawClosedBoxes = false;
    QTimer::singleShot(0, d, [&] {
        sawClosedBoxes = !d->gbIpSetting->isEnabled() && !d->edId->isEnabled() &&
                         !d->edIp[0]->isEnabled() &&
                         d->edIp[0]->palette().color(QPalette::Base) == silver;
        Type(d->edId, "99");
        d->bnExit->click();
    });
    w.NetworkSetupClick();  // modal until Exit
    EXPECT_TRUE(sawClosedBoxes);
    EXPECT_EQ(d->edId->text(), "1");  // Exit puts the current ID back

    w.online = false;
    d->Prepare(false);
    EXPECT_TRUE(d->gbIpSetting->isEnabled());
    EXPECT_TRUE(d->edIp[3]->isEnabled());
    EXPECT_TRUE(d->edId->isEnabled());
    EXPECT_NE(d->edIp[3]->palette().color(QPalette::Base), silver);
    d->rbAutoSettingClick();
    EXPECT_FALSE(d->edIp[3]->isEnabled());
    EXPECT_TRUE(d->edId->isEnabled());
    d->rbManualSettingClick();
    EXPECT_TRUE(d->edIp[3]->isEnabled());
}

}  // namespace

TEST_F(NetworkSetup, CaptionsAndTheIdErrorFollowTheLanguage) {
    d->hide();
    w.MenuItem("ChineseSimplified")->trigger();
    d->show();
    EXPECT_EQ(d->windowTitle(), w.GetLangString("SID_SET_NETWORK"));
    EXPECT_NE(d->windowTitle(), "Setting ID/IP");
    EXPECT_EQ(d->gbIdSetting->title(), w.GetLangString("SID_INPUT_ID"));
    EXPECT_EQ(d->bnSet->text(), w.GetLangString("SID_SET"));
    EXPECT_EQ(d->bnExit->text(), w.GetLangString("SID_EXIT"));

    // Before the information box exists the error still speaks Chinese.
    w.information = nullptr;
    Type(d->edId, "251");
    w.connected = true;
    d->bnSet->click();
    QStringList shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            shown << box->text();
            box->close();
        }
    EXPECT_EQ(shown, QStringList{w.GetLangString("SID_ID_NUMBER_ERROR")});
    EXPECT_NE(w.GetLangString("SID_ID_NUMBER_ERROR"), "ID Setting Error");
}
