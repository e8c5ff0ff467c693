// The network setup window on a real main window: typing and leaving the
// boxes, Set with good and bad input, online and offline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <cstdlib>

#include "FMain.h"
#include "FNetworkSetup.h"
#include "LookSupport.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_network_setup_test {

namespace {

class RecordingInformation : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view key, std::string_view) override {
        keys.emplace_back(key);
    }
    std::vector<std::string> keys;
};

// Empties the box first (select all, then Backspace) and then sends each character as a key press
// with text but no key code, so the box's own key handling decides what it keeps. This is how
// "4a2" loses its letter and "1234" loses its fourth digit below. An empty text leaves the box
// empty.
void Type(QLineEdit* box, const QString& text) {
    box->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(box, &erase);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// Return is sent straight to the box. In the ID test it clamps the number just as leaving the box
// does, and the window stays open.
void PressEnter(QLineEdit* box) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

// Sends only the FocusOut event and does not move the focus. The box's leave handling (the clamp)
// runs while the focus itself stays where it was.
void Leave(QLineEdit* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Keys as a user types them: each one to whatever has the focus then, with
// the events that come between two keys handled.
void TypeKeys(const QString& keys) {
    // The focus widget is read again for every key, so a key goes to whichever box the previous
    // key moved the focus to. processEvents lets that focus move happen before the next key is
    // sent. '\b' stands for Backspace.
    for (QChar c : keys) {
        QWidget* focus = QApplication::focusWidget();
        // A missing focus widget stops the typing with a failure instead of sending keys into
        // nothing.
        ASSERT_NE(focus, nullptr) << "no box takes the keys";
        if (c == '\b')
            QTest::keyClick(focus, Qt::Key_Backspace);
        else
            QTest::keyClick(focus, c.toLatin1());
        QApplication::processEvents();
    }
}

// Builds a real main window around the dialog and shows the dialog without a modal loop, so most
// tests can press its buttons directly. info is declared before w, so it is destroyed after the
// window that holds a pointer to it.
class NetworkSetup : public ::testing::Test {
  protected:
    NetworkSetup() {
        // The window reports errors through info, which keeps only their keys, instead of showing
        // a message.
        w.information = &info;
        d = w.networkSetup;
        d->Prepare(false);
        d->show();
    }
    RecordingInformation info;
    TfmMain w;
    TfmNetworkSetup* d = nullptr;
};

// Each case is typed, then left or confirmed with Enter. "0" rises to 1, and "300" or "251" falls
// to 250. "4a2" keeps only its digits, giving 42. "1234" keeps three digits, giving 123.
// Afterwards the whole shown number is selected.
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

// The address boxes allow up to 255: 300 and 256 become 255 whether the box is left or Enter is
// pressed, and 255 itself is kept.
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

// Offline, Set takes the ID and the four boxes together. The address lands in clientAddress,
// ipAddress, udpBindingIp and the IP label, no message is recorded, and the window closes.
TEST_F(NetworkSetup, SetWhileOfflineAppliesTheIdAndTheAddress) {
    Type(d->edId, "7");
    const char* octets[4] = {"10", "0", "0", "77"};
    // The boxes are typed in order edIp[0] to edIp[3], giving 10.0.0.77.
    for (int i = 0; i < 4; ++i) Type(d->edIp[i], octets[i]);
    d->bnSet->click();
    EXPECT_TRUE(info.keys.empty());
    EXPECT_EQ(w.GetDeviceId(), 7);
    EXPECT_EQ(w.clientAddress, "10.0.0.77");
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{10, 0, 0, 77}));
    EXPECT_EQ(w.udpBindingIp, (netd::Ipv4{10, 0, 0, 77}));
    EXPECT_EQ(w.lbShowIp->text(), "IP : 10.0.0.77");
    EXPECT_FALSE(d->isVisible());
}

// "251" is out of range. Set checks the range itself, records SID_ID_NUMBER_ERROR, writes the
// current ID 3 back into the box and leaves the window open.
TEST_F(NetworkSetup, AWrongIdShowsTheErrorAndRestoresTheCurrentId) {
    w.SetDeviceId(3);
    // Typed and Set pressed at once, the box not left: the clamp never ran.
    Type(d->edId, "251");
    w.sequences->connected = true;  // the address is not touched, so nothing changed
    d->bnSet->click();
    EXPECT_EQ(info.keys, std::vector<std::string>{"SID_ID_NUMBER_ERROR"});
    EXPECT_EQ(d->edId->text(), "3");
    EXPECT_EQ(w.GetDeviceId(), 3);
    EXPECT_TRUE(d->isVisible());

    // Offline the address is applied, which closes the window all the same.
    w.sequences->connected = false;
    // "0" is out of range too: a second error key is recorded and the ID stays 3.
    Type(d->edId, "0");
    d->bnSet->click();
    EXPECT_EQ(info.keys.size(), 2u);
    EXPECT_EQ(w.GetDeviceId(), 3);
    EXPECT_FALSE(d->isVisible());
}

// An empty ID box is refused before anything is applied. The ID box shows the current ID again,
// and the changed first address box is not used.
TEST_F(NetworkSetup, AnEmptyBoxIsRefusedAndNothingIsApplied) {
    Type(d->edId, "");
    Type(d->edIp[0], "10");
    d->bnSet->click();
    EXPECT_EQ(info.keys, std::vector<std::string>{"SID_ID_NUMBER_ERROR"});
    EXPECT_EQ(d->edId->text(), "1");
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_TRUE(d->isVisible());

    // With a valid ID, an empty address box records SID_IP_ADDRESS, and both address fields keep
    // 127.0.0.1.
    Type(d->edId, "9");
    Type(d->edIp[2], "");
    d->bnSet->click();
    EXPECT_EQ(info.keys.back(), "SID_IP_ADDRESS");
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
}

// While connected only the ID is applied. The typed address is ignored and the window still
// closes.
TEST_F(NetworkSetup, SetWhileConnectedAppliesOnlyTheId) {
    w.sequences->connected = true;
    Type(d->edId, "12");
    Type(d->edIp[0], "10");
    d->bnSet->click();
    EXPECT_EQ(w.GetDeviceId(), 12);
    EXPECT_EQ(w.ipAddress, (netd::Ipv4{127, 0, 0, 1}));
    EXPECT_EQ(w.clientAddress, "127.0.0.1");
    EXPECT_FALSE(d->isVisible());
}

// Showing the window again reads w.ipAddress into the boxes, so the address changed while it was
// hidden appears in them. The manual radio button is checked but hidden.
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
    // Silver is the base colour the closed boxes get.
    const QColor silver(192, 192, 192);
    d->hide();
    w.sequences->online = true;
    bool sawClosedBoxes = false;
    // This runs once the dialog is up, inside the modal loop that NetworkSetupClick starts below.
    testsupport::Soon(d, [&] {
        sawClosedBoxes = !d->gbIpSetting->isEnabled() && !d->edId->isEnabled() &&
                         !d->edIp[0]->isEnabled() &&
                         d->edIp[0]->palette().color(QPalette::Base) == silver;
        Type(d->edId, "99");
        // Exit must leave the ID box at the current ID, whatever was typed.
        d->bnExit->click();
    });
    w.NetworkSetupClick();  // modal until Exit
    EXPECT_TRUE(sawClosedBoxes);
    EXPECT_EQ(d->edId->text(), "1");  // Exit puts the current ID back

    // Offline, Prepare opens all the boxes again and removes the silver base colour.
    w.sequences->online = false;
    d->Prepare(false);
    EXPECT_TRUE(d->gbIpSetting->isEnabled());
    EXPECT_TRUE(d->edIp[3]->isEnabled());
    EXPECT_TRUE(d->edId->isEnabled());
    EXPECT_NE(d->edIp[3]->palette().color(QPalette::Base), silver);
    // The automatic setting closes only the address boxes and keeps the ID box open. The manual
    // setting opens the address boxes again.
    d->rbAutoSettingClick();
    EXPECT_FALSE(d->edIp[3]->isEnabled());
    EXPECT_TRUE(d->edId->isEnabled());
    d->rbManualSettingClick();
    EXPECT_TRUE(d->edIp[3]->isEnabled());

    // Escape is Exit: the ID typed is dropped.
    d->hide();
    testsupport::Soon(d, [&] {
        Type(d->edId, "99");
        QTest::keyClick(d->edId, Qt::Key_Escape);
    });
    // The menu item opens the same dialog modally. Escape ends it without taking the typed ID.
    w.MenuItem("NetworkSetup")->trigger();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->edId->text(), "1");
}

// Opened from the menu, the first address box has the keys; an address
// typed in one go lands in the four boxes, as in any address field.
TEST_F(NetworkSetup, AnAddressTypedInOneGoFillsTheFourBoxes) {
    // Hidden first, so the menu opens the dialog fresh with the focus on edIp[0].
    d->hide();
    struct Case {
        const char* keys;
        netd::Ipv4 set;
    };
    // With "300", three digits fill the first box, which is clamped to 255 as the focus moves on,
    // and the rest goes to the next boxes. With "1.2.3.4.5", the last dot has no box to move to,
    // so 4 and 5 both land in the fourth box as 45.
    for (const Case& c : {
             Case{"127.0.0.1", {127, 0, 0, 1}}, Case{"10.0.0.77", {10, 0, 0, 77}},
             Case{"192.168.1.101", {192, 168, 1, 101}},
             Case{"300.1.22.4", {255, 1, 22, 4}},       // the third digit moves on, the clamp stays
             Case{"10..0.1.2", {10, 0, 1, 2}},          // a second dot does not skip a box
             Case{"10.0.0.7\b\b\b5.9", {10, 0, 5, 9}},  // Backspace goes back a box
             Case{"1.2.3.4.5", {1, 2, 3, 45}},          // no fifth box
         }) {
        // PumpUntil waits until the dialog has given the first box the focus, because the keys go
        // to whatever holds the focus.
        testsupport::Soon(d, [&] {
            ASSERT_TRUE(
                testsupport::PumpUntil([&] { return QApplication::focusWidget() == d->edIp[0]; }));
            TypeKeys(QString::fromLatin1(c.keys));
            d->bnSet->click();
        });
        w.MenuItem("NetworkSetup")->trigger();  // modal until Set
        EXPECT_FALSE(d->isVisible()) << c.keys;
        EXPECT_EQ(w.ipAddress, c.set) << c.keys;
        // clientAddress must be the text form of the same four numbers.
        EXPECT_EQ(w.clientAddress, QString::fromStdString(netd::IpText(c.set))) << c.keys;
    }
    // No case records a message.
    EXPECT_TRUE(info.keys.empty());
}

// A pasted whole address is spread over all four boxes, whichever box it was pasted into. Blanks
// and a newline around it are dropped. A bare number goes only into the box it was pasted into. An
// out-of-range address changes no box.
TEST_F(NetworkSetup, APastedAddressFillsTheFourBoxes) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        const char* pasted;
        int box;               // pasted into edIp[box]
        bool byMenu;           // the box's menu, else Ctrl+V
        const char* shown[4];  // the boxes afterwards
    };
    for (const Case& c : {
             Case{" 172.16.0.9\n", 2, false, {"172", "16", "0", "9"}},
             Case{"10.0.0.77", 0, true, {"10", "0", "0", "77"}},
             Case{"42", 1, false, {"127", "42", "0", "1"}},         // a number goes into its box
             Case{"10.0.0.256", 3, false, {"127", "0", "0", "1"}},  // no address: nothing to paste
         }) {
        for (int i = 0; i < 4; ++i) d->edIp[i]->setText(QStringList{"127", "0", "0", "1"}[i]);
        clipboard->setText(QString::fromLatin1(c.pasted));
        LNumberBox* box = d->edIp[c.box];
        // The box gets the focus and has its text selected, so the paste replaces that text.
        box->setFocus();
        box->selectAll();
        if (c.byMenu) {
            // The context menu is opened at a point inside the box. It appears as the active
            // popup, and its Paste entry is chosen by key.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4),
                                    box->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(box, &click);
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr) << "no menu on the box";
            QTest::keyClick(menu, Qt::Key_P);  // &Paste
        } else {
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d->edIp[i]->text(), c.shown[i]) << c.pasted << i;
    }
}

// Connected, the boxes take no input, and still read: dark grey on silver.
TEST_F(NetworkSetup, TheClosedBoxesStayReadable) {
    d->hide();
    // Online, the dialog opens with the boxes closed. They are measured inside its modal loop,
    // then Exit ends the loop.
    w.sequences->online = true;
    std::vector<double> contrasts;
    testsupport::Soon(d, [&] {
        for (QLineEdit* box :
             {static_cast<QLineEdit*>(d->edId), static_cast<QLineEdit*>(d->edIp[0]),
              static_cast<QLineEdit*>(d->edIp[3])}) {
            EXPECT_FALSE(box->isEnabled());
            contrasts.push_back(looktest::TextContrast(box));
        }
        d->bnExit->click();
    });
    w.MenuItem("NetworkSetup")->trigger();
    ASSERT_EQ(contrasts.size(), 3u);
    // 4.5:1 is the usual minimum contrast for normal text under WCAG AA.
    for (double c : contrasts) EXPECT_GE(c, 4.5);
}

// So does the title of the address group above them, measured alone (the
// frame of the group and the boxes inside it kept out).
TEST_F(NetworkSetup, TheClosedAddressGroupsTitleStaysReadable) {
    d->hide();
    w.sequences->online = true;
    double contrast = 0;
    testsupport::Soon(d, [&] {
        // Only the group's label rectangle, as the group's own style reports it, is grabbed. Its
        // frame and the boxes inside it stay out of the measurement.
        QGroupBox* group = d->gbIpSetting;
        EXPECT_FALSE(group->isEnabled());
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        // The label rectangle must be at least as wide as the English title, so that title is not
        // clipped.
        EXPECT_GE(title.width(), group->fontMetrics().horizontalAdvance("Input IP Address"));
        contrast = looktest::TextContrast(group->grab(title).toImage(), 0);
        // With OSTREL_RENDER_DIR set, the whole connected dialog is also saved as an image.
        if (const char* dir = std::getenv("OSTREL_RENDER_DIR"))
            d->grab().save(QString("%1/network-setup-connected.png").arg(dir));
        d->bnExit->click();
    });
    w.MenuItem("NetworkSetup")->trigger();
    EXPECT_GE(contrast, 4.5);
}

}  // namespace

TEST_F(NetworkSetup, CaptionsAndTheIdErrorFollowTheLanguage) {
    d->hide();
    // The window's language changes through its menu. Showing the dialog again takes the captions
    // from the window's language strings.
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
    w.sequences->connected = true;
    d->bnSet->click();
    QStringList shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
            shown << box->text();
            box->close();
        }
    EXPECT_EQ(shown, QStringList{w.GetLangString("SID_ID_NUMBER_ERROR")});
    // The Chinese text must differ from the English one, or the comparison above would prove
    // nothing.
    EXPECT_NE(w.GetLangString("SID_ID_NUMBER_ERROR"), "ID Setting Error");
}

}  // namespace f_network_setup_test
