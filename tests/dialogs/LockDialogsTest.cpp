// The lock dialogs driven through their controls, with a main window that
// records the packets it is asked to send.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "FLockConfirm.h"
#include "FLockMode.h"
#include "FLockPassWord.h"
#include "FLockSetup.h"
#include "FMain.h"
#include "FPanelLockSetup.h"
#include "LCmd.h"
#include "LLockDialogSet.h"
#include "LNameCodec.h"
#include "LTrafficLog.h"
#include "NetLoopbackOnly.h"
#include "TempDir.h"
#include "TestPump.h"

namespace lock_dialogs_test {

namespace {

// Nothing goes out: each packet is built into the frame it would be sent as and kept with its
// urgent flag. Tests then read back codes and payloads in the order they were sent.
class RecordingMain : public TfmMain {
  public:
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        sent.push_back({LCmd::BuildFrame(packet, frameMode), urgent});
    }
    struct Sent {
        BSTM frame;
        bool urgent;
    };
    std::vector<Sent> sent;
    // Code and payload of packet i (10 02 00 id len code payload 10 03 xor).
    int Code(std::size_t i) const { return sent.at(i).frame.at(5); }
    // The length byte at index 4 counts the code byte as well, so the payload is f[4]-1 bytes from
    // index 6. A payload of A B 0 0 1 gives a length of 6 and takes bytes 6 to 10.
    BSTM Payload(std::size_t i) const {
        const BSTM& f = sent.at(i).frame;
        return BSTM(f.begin() + 6, f.begin() + 6 + (f[4] - 1));
    }
};

// Types text into a widget key by key, as a user would.
void Type(QWidget* w, const QString& text) {
    // Only a key press is sent for each character, with key code 0 and the character as its text,
    // so the box takes it by its text alone.
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}
// Sends a key by its code with no text, for Return, Escape and Backspace.
void Press(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Answers the next showing of the confirmation with OK or Cancel.
void AnswerConfirm(bool ok) {
    // The answer is tied to the confirmation dialog. It clicks only if the confirmation is
    // showing, so it never clicks into a hidden dialog.
    testsupport::Soon(fmLockConfirm, [ok] {
        if (fmLockConfirm->isVisible())
            (ok ? fmLockConfirm->btnOK : fmLockConfirm->btnCancel)->click();
    });
}

// Shows a dialog modally; `answer` runs inside its loop. A stuck dialog is
// closed after a while so that the test fails instead of hanging.
int RunModal(QDialog* dialog, const std::function<void()>& answer) {
    testsupport::Soon(dialog, answer);
    // A stuck dialog is closed (-5) after a while, long enough for a loaded
    // machine; the guard ends with the call, so it never closes a later one.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, dialog, [dialog] {
        if (dialog->isVisible()) dialog->done(-5);
    });
    guard.start(30000);
    // exec returns the dialog's result, or -5 when the guard had to close it.
    return dialog->exec();
}

// Each test gets its own recording main window and a fresh set of lock dialogs. fmMain is set
// before the dialogs are made and cleared only after they are destroyed.
class LockDialogs : public ::testing::Test {
  protected:
    LockDialogs() {
        fmMain = &main;
        ostrel::CreateLockDialogs();
        // The dialog's own message box is kept aside and replaced by a recorder. Messages are then
        // read from messages, and no modal box stops the test.
        ownShowMessage = fmLockPassWord->showMessage;
        fmLockPassWord->showMessage = [this](const QString& t) { messages.push_back(t); };
    }
    ~LockDialogs() override {
        ostrel::DestroyLockDialogs();
        fmMain = nullptr;
    }
    RecordingMain main;
    std::vector<QString> messages;
    std::function<void(const QString&)> ownShowMessage;  // the dialog's own box
};

TEST_F(LockDialogs, LockSetupLayoutFollowsTheLockState) {
    struct Case {
        std::uint8_t state;
        bool deleteShown, boxTicked;
        int editTop;
    };
    // State 0x00 hides Delete and the panel-control box and puts the entry 75 pixels down. States
    // 0x01 and 0x03 show both, with the entry at 65, and only 0x03 leaves the box ticked. Ticking
    // the box before each show checks that showing sets it from the state.
    for (const Case c :
         {Case{0x00, false, false, 75}, Case{0x01, true, false, 65}, Case{0x03, true, true, 65}}) {
        fmLockSetup->SetLockState(c.state);
        fmLockSetup->cbPanelControl->setChecked(true);
        fmLockSetup->show();
        EXPECT_EQ(fmLockSetup->btnDelete->isVisible(), c.deleteShown) << int(c.state);
        EXPECT_EQ(fmLockSetup->cbPanelControl->isVisible(), c.deleteShown);
        EXPECT_EQ(fmLockSetup->cbPanelControl->isChecked(), c.boxTicked);
        EXPECT_EQ(fmLockSetup->edName->mapTo(fmLockSetup, QPoint(0, 0)).y(), c.editTop);
        // Each showing offers the default administrator password 9402, all selected, so typing
        // replaces it.
        EXPECT_EQ(fmLockSetup->edName->text(), "9402");
        EXPECT_EQ(fmLockSetup->edName->selectedText(), "9402");
        EXPECT_EQ(fmLockSetup->windowTitle(), "Lock Setting");
        fmLockSetup->close();
    }
    // Showing and closing the dialog sends nothing.
    EXPECT_TRUE(main.sent.empty());
}

TEST_F(LockDialogs, LockSetupOkSendsTheLockAndTheEndCommandThenDisconnects) {
    // Device id 5 must come out as byte 3 of the frame.
    main.SetDeviceId(5);
    fmLockSetup->SetLockState(0);
    RunModal(fmLockSetup, [] {
        fmLockSetup->edName->selectAll();
        Type(fmLockSetup->edName, "ab");  // two characters: AB and two zero bytes
        AnswerConfirm(true);
        Press(fmLockSetup->edName, Qt::Key_Return);  // Enter clicks OK
    });
    EXPECT_EQ(fmLockConfirm->lbMessage->text(), "Are you sure to lock ?");
    ASSERT_EQ(main.sent.size(), 2u);
    EXPECT_EQ(main.sent[0].frame.at(3), 5);
    EXPECT_EQ(main.Code(0), 0x2F);
    // The typed text is upper-cased and padded with zeros to four bytes. The last byte is 1 when
    // locking, and 0 when deleting or releasing, as in the tests below.
    EXPECT_EQ(main.Payload(0), (BSTM{'A', 'B', 0, 0, 1}));
    EXPECT_EQ(main.Code(1), 0x11);
    EXPECT_TRUE(main.sent[0].urgent && main.sent[1].urgent);
    EXPECT_FALSE(main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive());
    EXPECT_TRUE(fmLockSetup->tmClose.isActive());  // 100 ms later the disconnect starts
    QTimer::singleShot(250, [] {});
    // tmClose gets up to 50 rounds of about 15 ms each to fire and start the disconnect; the loop
    // ends as soon as the disconnect has started.
    for (int i = 0; i < 50 && !main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_TRUE(main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive());
    EXPECT_TRUE(fmLockSetup->edName->text().isEmpty());  // the password is not kept
}

TEST_F(LockDialogs, CancelInTheConfirmationLeavesTheLockAndTheDialog) {
    // State 0x01 shows Delete, so OK and Delete can each be cancelled in turn.
    fmLockSetup->SetLockState(0x01);
    bool stillOpen = false;
    RunModal(fmLockSetup, [&] {
        AnswerConfirm(false);
        fmLockSetup->btnOK->click();
        stillOpen = fmLockSetup->isVisible();
        AnswerConfirm(false);
        fmLockSetup->btnDelete->click();
        stillOpen = stillOpen && fmLockSetup->isVisible();
        fmLockSetup->btnExit->click();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(main.sent.empty());
    // The lock state set at the start is kept.
    EXPECT_EQ(fmLockSetup->GetLockState(), 0x01);
}

// What the password rule refuses (src/model/LPassword.h), given to each
// password box by key or pasted with Ctrl+V: the box keeps what it held,
// says why beside itself in the words ostrel prints, and nothing is sent.
TEST_F(LockDialogs, EveryPasswordBoxRefusesWhatThePasswordRuleRefusesAndSaysWhy) {
    using ostrel::NameCodePage;
    // The same note serves every control-character case.
    const char* const control =
        "the password holds a control character, which no password box takes";
    struct Refused {
        const char* what;
        QString text;
        NameCodePage page;
        std::string why;
    };
    // Each case pairs a text with the code page in force and the exact note expected. The cp936
    // case has only three characters, under the four-character limit, but its six bytes exceed the
    // processor's four.
    const Refused refused[] = {
        {"a control character", QString::fromUtf8("q\x01z"), NameCodePage::cp1252, control},
        {"Escape, then letters",
         QString::fromUtf8("\x1b"
                           "abc"),
         NameCodePage::cp1252, control},
        {"a line break", QString::fromUtf8("a\nb"), NameCodePage::cp1252, control},
        {"DEL", QString::fromUtf8("a\x7f"), NameCodePage::cp1252, control},
        {"a C1 control", QString::fromUtf8("a\xc2\x85"), NameCodePage::cp1252, control},
        {"a character the code page lacks", QString::fromUtf8("Ω1"), NameCodePage::cp1252,
         "the password holds a character that code page 1252 cannot hold"},
        {"five characters", "abcde", NameCodePage::cp1252,
         "the password is longer than the processor's 4 characters"},
        {"six bytes in three characters", QString::fromUtf8("中文字"), NameCodePage::cp936,
         "the password takes more than the processor's 4 bytes in code page 936"},
    };
    // The three dialogs that have a password box, each with its entry.
    const std::pair<QDialog*, QLineEdit*> boxes[] = {{fmLockSetup, fmLockSetup->edName},
                                                     {fmLockPassWord, fmLockPassWord->edName},
                                                     {fmPanelLockSetup, fmPanelLockSetup->edName}};
    for (const auto& [dialog, edit] : boxes) {
        dialog->show();
        auto* note = dialog->findChild<QLabel*>("lblPasswordRefusal");
        ASSERT_NE(note, nullptr);
        for (const Refused& r : refused) {
            SCOPED_TRACE(dialog->objectName().toStdString() + ", " + r.what);
            // The code page is set for each case, since whether a character fits depends on it.
            ostrel::SetNameCodePage(r.page);
            edit->clear();  // a text the rule takes ends the note
            EXPECT_FALSE(note->isVisible());
            // The box holds 12, all selected, so an accepted paste would replace it; the test
            // expects 12 to stay.
            edit->setText("12");
            edit->selectAll();
            QGuiApplication::clipboard()->setText(r.text);
            // Ctrl+V is pressed as a user would press it, so the box has to refuse the clipboard's
            // text as a whole.
            QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, "\x16");
            QApplication::sendEvent(edit, &paste);
            EXPECT_EQ(edit->text(), "12");
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text().toStdString(), r.why);
            // The note sits under the box.
            EXPECT_GE(note->mapTo(dialog, QPoint(0, 0)).y(),
                      edit->mapTo(dialog, QPoint(0, edit->height())).y());
        }
        // Back to 1252 for the typed cases, where Ω must be refused.
        ostrel::SetNameCodePage(NameCodePage::cp1252);
        // By key: a control character, a fifth character, one the page lacks.
        const std::pair<QString, std::string> keys[] = {
            {QString::fromUtf8("\x01"), control},
            {"e", "the password is longer than the processor's 4 characters"},
            {QString::fromUtf8("Ω"),
             "the password holds a character that code page 1252 cannot hold"}};
        for (const auto& [key, why] : keys) {
            SCOPED_TRACE(dialog->objectName().toStdString() + ", typed " + key.toStdString());
            edit->clear();
            EXPECT_FALSE(note->isVisible());
            // Four characters already fill the box, and the cursor at the end makes each key a
            // fifth character.
            edit->setText("abcd");
            edit->end(false);
            Type(edit, key);
            // The box shows text upper-cased, so abcd reads ABCD, and a refused key leaves it as
            // it was.
            EXPECT_EQ(edit->text(), "ABCD");
            EXPECT_TRUE(note->isVisible());
            EXPECT_EQ(note->text().toStdString(), why);
        }
        // A text the rule takes ends the note.
        Press(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "ABC");
        EXPECT_FALSE(note->isVisible());
        dialog->hide();
    }
    EXPECT_TRUE(main.sent.empty());
}

// A site's default password that the rule refuses (here one character too
// many, and one the code page lacks) is shown as it is, with the note; OK
// and Delete send nothing and leave the dialog open.
TEST_F(LockDialogs, ADefaultPasswordTheRuleRefusesIsNeverSent) {
    // A config file under a temporary XDG_CONFIG_HOME gives the site's defaults: 94021 for the
    // administrator, which is five characters, and 80 followed by Ω for the user.
    testsupport::TempDir config;
    std::filesystem::create_directories(config.path + "/Ostrel");
    std::ofstream(config.path + "/Ostrel/Editor.conf")
        << "[lock]\ndefaultAdminPassword=94021\ndefaultUserPassword=80\xce\xa9\n";
    const QByteArray home = qgetenv("XDG_CONFIG_HOME");
    // The old value is put back only after both dialogs have run.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path));
    fmLockSetup->SetLockState(0x01);
    bool open = true;
    QString adminNote, userNote;
    RunModal(fmLockSetup, [&] {
        EXPECT_EQ(fmLockSetup->edName->text(), "94021");
        // No confirmation is answered here, so the test expects OK and Delete to stop at the
        // refusal without asking.
        fmLockSetup->btnOK->click();
        fmLockSetup->btnDelete->click();
        open = fmLockSetup->isVisible();
        adminNote = fmLockSetup->findChild<QLabel*>("lblPasswordRefusal")->text();
        fmLockSetup->btnExit->click();
    });
    RunModal(fmPanelLockSetup, [&] {
        EXPECT_EQ(fmPanelLockSetup->edName->text(), QString::fromUtf8("80Ω"));
        fmPanelLockSetup->btnOK->click();
        open = open && fmPanelLockSetup->isVisible();
        userNote = fmPanelLockSetup->findChild<QLabel*>("lblPasswordRefusal")->text();
        fmPanelLockSetup->close();
    });
    qputenv("XDG_CONFIG_HOME", home);
    EXPECT_TRUE(open);
    EXPECT_EQ(adminNote, "the password is longer than the processor's 4 characters");
    EXPECT_EQ(userNote, "the password holds a character that code page 1252 cannot hold");
    EXPECT_TRUE(main.sent.empty());
}

TEST_F(LockDialogs, LockSetupDeleteClearsBothLocks) {
    // Both locks are set (0x03), along with some panel flags, so Delete has something to clear.
    fmLockSetup->SetLockState(0x03);
    fmPanelLockSetup->SetLockFlags(1, 2, 3);
    RunModal(fmLockSetup, [] {
        AnswerConfirm(true);
        fmLockSetup->btnDelete->click();
    });
    EXPECT_EQ(fmLockConfirm->lbMessage->text(), "Are you sure to delete ?");
    ASSERT_EQ(main.sent.size(), 2u);
    EXPECT_EQ(main.Code(0), 0x2F);
    // Delete sends the lock packet with the default password and a last byte of 0. It then sends
    // the user lock with all eight bytes zero: four of password, three of flags and the last byte.
    EXPECT_EQ(main.Payload(0), (BSTM{'9', '4', '0', '2', 0}));
    EXPECT_EQ(main.Code(1), 0x5C);
    EXPECT_EQ(main.Payload(1), (BSTM{0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fmLockSetup->GetLockState(), 0);
    EXPECT_FALSE(fmLockSetup->cbPanelControl->isChecked());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fmPanelLockSetup->GetLockFlags(i), 0);
    EXPECT_FALSE(main.SequenceTimer(ostrel::SeqTimer::Disconnect)
                     .isActive());  // no end command, no disconnect
}

TEST_F(LockDialogs, PanelLockOkSendsBothLocksWithTheTickedFlags) {
    struct Case {
        const char* name;
        std::function<void()> tick;
        BSTM flags;
    };
    // With lock active 0x01 no user lock is set, so the panel dialog opens as a new lock, whose
    // defaults give 0x3E 0x16 0x01. Ticking all twelve boxes sets 6 + 4 + 2 bits (0x3F 0x17 0x03),
    // so each box is one bit of the three flag bytes.
    const std::vector<Case> cases{
        {"new lock defaults", [] {}, {0x3E, 0x16, 0x01}},
        {"all ticked",
         [] {
             for (int r = 0; r < 12; ++r) fmPanelLockSetup->CheckBox(r)->setChecked(true);
         },
         {0x3F, 0x17, 0x03}},
        {"none ticked",
         [] {
             for (int r = 0; r < 12; ++r) fmPanelLockSetup->CheckBox(r)->setChecked(false);
         },
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each case starts with no packets and no disconnect, since the case before it started
        // one.
        main.sent.clear();
        main.SequenceTimer(ostrel::SeqTimer::Disconnect).stop();
        fmLockSetup->SetLockState(0x01);
        fmPanelLockSetup->SetLockActive(0x01);
        fmPanelLockSetup->SetLockFlags(0, 0, 0);
        RunModal(fmLockSetup, [&] {
            fmLockSetup->edName->selectAll();
            Type(fmLockSetup->edName, "adm1");
            fmLockSetup->cbPanelControl->setChecked(true);
            // The panel dialog opens from the lock setup's OK once the panel-control box is
            // ticked. This nested answer runs inside the panel dialog's own loop, so both dialogs
            // close in one pass.
            testsupport::Soon(fmPanelLockSetup, [&] {
                EXPECT_FALSE(fmPanelLockSetup->btnDelete->isVisible());
                // The user password box offers the default 8029.
                EXPECT_EQ(fmPanelLockSetup->edName->text(), "8029");
                c.tick();
                fmPanelLockSetup->edName->selectAll();
                Type(fmPanelLockSetup->edName, "us");
                fmPanelLockSetup->btnOK->click();
            });
            fmLockSetup->btnOK->click();
        });
        EXPECT_FALSE(fmLockSetup->isVisible()) << c.name;
        EXPECT_FALSE(fmPanelLockSetup->isVisible());
        ASSERT_EQ(main.sent.size(), 3u) << c.name;
        EXPECT_EQ(main.Code(0), 0x2F);
        // adm1 upper-cased, then 1 for the lock.
        EXPECT_EQ(main.Payload(0), (BSTM{'A', 'D', 'M', '1', 1}));
        EXPECT_EQ(main.Code(1), 0x5C);
        // us padded to four bytes, then the three flag bytes, then 1.
        EXPECT_EQ(main.Payload(1), (BSTM{'U', 'S', 0, 0, c.flags[0], c.flags[1], c.flags[2], 1}))
            << c.name;
        EXPECT_EQ(main.Code(2), 0x11);
        EXPECT_TRUE(main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive());
    }
}

TEST_F(LockDialogs, PanelLockShowsTheReportedFlagsAndDeletesTheUserLock) {
    // 0x03 means a user lock is set, so Delete shows.
    fmPanelLockSetup->SetLockActive(0x03);
    fmPanelLockSetup->SetLockFlags(0x01, 0x00, 0x02);
    RunModal(fmPanelLockSetup, [] {
        EXPECT_TRUE(fmPanelLockSetup->btnDelete->isVisible());
        std::vector<QString> ticked;
        for (int r = 0; r < 12; ++r)
            if (fmPanelLockSetup->CheckBox(r)->isChecked())
                ticked.push_back(fmPanelLockSetup->CheckBox(r)->objectName());
        // 0x01 in byte 0 ticks cbInGain, and 0x02 in byte 2 ticks cbRecall.
        EXPECT_EQ(ticked, (std::vector<QString>{"cbInGain", "cbRecall"}));
        // Cancel in the confirmation changes nothing.
        AnswerConfirm(false);
        fmPanelLockSetup->btnDelete->click();
        EXPECT_TRUE(fmPanelLockSetup->isVisible());
        AnswerConfirm(true);
        fmPanelLockSetup->btnDelete->click();
    });
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.Code(0), 0x5C);
    EXPECT_EQ(main.Payload(0), (BSTM{0, 0, 0, 0, 0, 0, 0, 0}));
    // Deleting the user lock clears its bit, so 0x03 becomes 1.
    EXPECT_EQ(fmPanelLockSetup->GetLockActive(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fmPanelLockSetup->GetLockFlags(i), 0);
    EXPECT_EQ(fmPanelLockSetup->GetLockFlags(7), 0);  // out of range reads 0

    // Only preset store ticked: byte 2 reads 0x01.
    for (int r = 0; r < 12; ++r)
        fmPanelLockSetup->CheckBox(r)->setChecked(fmPanelLockSetup->CheckBox(r)->objectName() ==
                                                  "cbStore");
    // CollectLockFlags reads the boxes back into the flag bytes.
    fmPanelLockSetup->CollectLockFlags();
    EXPECT_EQ(fmPanelLockSetup->GetLockFlags(2), 0x01);
}

TEST_F(LockDialogs, LockModeOneTimeHidesItsMenuItemAndReleasesTheLock) {
    QAction* item = main.MenuItem("LockMode");
    ASSERT_NE(item, nullptr);
    item->setVisible(true);
    RunModal(fmLockMode, [] {
        EXPECT_EQ(fmLockMode->lbExit->text(), "Select Lock Mode!");
        fmLockMode->btnOneTime->click();
    });
    // One Time hides the menu item and releases the lock by sending the lock packet with the
    // default password and a last byte of 0.
    EXPECT_FALSE(item->isVisible());
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.Code(0), 0x2F);
    EXPECT_EQ(main.Payload(0), (BSTM{'9', '4', '0', '2', 0}));
    // Permanent and Cancel send nothing more.
    RunModal(fmLockMode, [] { fmLockMode->btnPermanent->click(); });
    RunModal(fmLockMode, [] { fmLockMode->btnCancel->click(); });
    EXPECT_EQ(main.sent.size(), 1u);
}

TEST_F(LockDialogs, UnlockRefusesAWrongPasswordAndTimesOut) {
    fmLockPassWord->show();
    // The box opens showing **** with password echo.
    EXPECT_EQ(fmLockPassWord->edName->text(), "****");
    EXPECT_EQ(fmLockPassWord->edName->echoMode(), QLineEdit::Password);
    fmLockPassWord->edName->selectAll();
    Type(fmLockPassWord->edName, "abcdef");  // four characters at most
    EXPECT_EQ(fmLockPassWord->edName->text(), "ABCD");
    fmLockPassWord->btnOK->click();
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.Code(0), 0x2D);
    // The submit payload is a 0 byte followed by the four password bytes.
    EXPECT_EQ(main.Payload(0), (BSTM{0, 'A', 'B', 'C', 'D'}));

    // SetAnswer plays the device's reply, and each tmCheckTimer call is one tick of the wait.
    // Answer 0 is a wrong password: a message shows, the dialog stays open and the box is reset to
    // ****.
    fmLockPassWord->SetAnswer(0);
    fmLockPassWord->tmCheckTimer();
    EXPECT_EQ(messages, std::vector<QString>{"Password Error!!"});
    EXPECT_TRUE(fmLockPassWord->isVisible());
    EXPECT_EQ(fmLockPassWord->edName->text(), "****");

    // OK again restarts the wait; no answer for 31 ticks gives up.
    fmLockPassWord->btnOK->click();
    // 255 marks that an answer is awaited.
    EXPECT_EQ(fmLockPassWord->answer, 255);
    // 30 ticks pass quietly. The 31st gives up, hides the dialog and sends the end command, which
    // is packet 2 after the two submits.
    for (int i = 0; i < 30; ++i) fmLockPassWord->tmCheckTimer();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(fmLockPassWord->tmCheck.isActive());
    fmLockPassWord->tmCheckTimer();
    EXPECT_EQ(messages.back(), "Check Time Out!");
    EXPECT_FALSE(fmLockPassWord->isVisible());
    ASSERT_EQ(main.sent.size(), 3u);
    EXPECT_EQ(main.Code(2), 0x11);
    EXPECT_TRUE(main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive());
    // A late answer does nothing.
    fmLockPassWord->SetAnswer(1);
    // The late answer restarts neither timer.
    EXPECT_FALSE(fmLockPassWord->tmCheck.isActive());
    EXPECT_FALSE(fmLockPassWord->tmCmd.isActive());
}

TEST_F(LockDialogs, UnlockGrantsRestrictedAccessAndEscapeCancels) {
    // The mask is 0x03 before a restricted unlock, and answer 2 must leave it as it is.
    main.sequences->lockMask = 0x03;
    fmLockPassWord->show();
    fmLockPassWord->btnOK->click();
    fmLockPassWord->SetAnswer(2);
    fmLockPassWord->tmCheckTimer();
    // Answer 2 gives restricted access: Lock and Open stay disabled, Exit works, and the main
    // window turns to page 14.
    EXPECT_FALSE(main.MenuItem("Lock")->isEnabled());
    EXPECT_FALSE(main.MenuItem("Open")->isEnabled());
    EXPECT_TRUE(main.MenuItem("Exit")->isEnabled());
    EXPECT_EQ(main.currentPage, 14);
    EXPECT_EQ(main.sequences->lockMask, 0x03);
    // tmCmdTimer closes the dialog and sends the request with code 0x22.
    fmLockPassWord->tmCmdTimer();
    EXPECT_FALSE(fmLockPassWord->isVisible());
    EXPECT_EQ(main.Code(main.sent.size() - 1), 0x22);
    EXPECT_TRUE(main.sent.back().urgent);  // a sequence's request is never merged

    // Full access unlocks the menus and clears the mask.
    fmLockPassWord->show();
    fmLockPassWord->btnOK->click();
    // Answer 1 gives full access.
    fmLockPassWord->SetAnswer(1);
    fmLockPassWord->tmCheckTimer();
    EXPECT_TRUE(main.MenuItem("Lock")->isEnabled());
    EXPECT_EQ(main.sequences->lockMask, 0);
    fmLockPassWord->tmCmdTimer();

    // Cleared so that the Escape case counts its packets from zero.
    main.sent.clear();
    fmLockPassWord->show();
    Press(fmLockPassWord, Qt::Key_Escape);  // the same as Cancel
    EXPECT_FALSE(fmLockPassWord->isVisible());
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.Code(0), 0x11);
    EXPECT_TRUE(main.SequenceTimer(ostrel::SeqTimer::Disconnect).isActive());
}

// ---- The main window's restrictions ----

TEST_F(LockDialogs, PanelRestrictionsFollowTheFlagBytes) {
    // A missing widget fails the test and then counts as disabled.
    auto enabled = [&](const char* name) {
        QWidget* w = main.Find<QWidget>(name);
        EXPECT_NE(w, nullptr) << name;
        return w != nullptr && w->isEnabled();
    };
    // Without the panel lock in force a pass changes nothing.
    fmPanelLockSetup->SetLockFlags(0xFF, 0xFF, 0xFF);
    // With mask 0x01 the panel lock is not in force, so even with every flag set the delay control
    // stays enabled. Mask 0x02 puts the flags into force below.
    main.sequences->lockMask = 0x01;
    main.ApplyLockRestrictions();
    EXPECT_TRUE(enabled("isDelayInA"));

    main.sequences->lockMask = 0x02;
    // Input delay alone: the delay controls go, the delay page stays.
    fmPanelLockSetup->SetLockFlags(0x10, 0x00, 0x00);
    main.ApplyLockRestrictions();
    for (const char* n : {"isDelayInA", "cvdDelayInD", "lbDelayLineInB", "lbMatrixDelayInC"})
        EXPECT_FALSE(enabled(n)) << n;
    EXPECT_TRUE(enabled("rzbMenuDelay"));
    EXPECT_TRUE(enabled("isDelayOut1"));
    fmPanelLockSetup->SetLockFlags(0x10, 0x10, 0x00);
    main.ApplyLockRestrictions();
    EXPECT_FALSE(enabled("rzbMenuDelay"));

    // Input gain: sliders, boxes, polarity and their mirrors, not the mutes.
    fmPanelLockSetup->SetLockFlags(0x01, 0x02, 0x03);
    main.ApplyLockRestrictions();
    for (const char* n : {"isGainInA", "isGainBackupInD", "rzbPhaseInB", "cvdGainBackupInC"})
        EXPECT_FALSE(enabled(n)) << n;
    EXPECT_TRUE(enabled("isDelayInA"));  // the pass unlocks too
    EXPECT_TRUE(enabled("rzbMenuDelay"));
    for (int o = 1; o <= 8; ++o)
        EXPECT_FALSE(enabled(QString("rzbMenuOut%1").arg(o).toLatin1().constData()));
    EXPECT_TRUE(enabled("rzbMenuGain"));
    EXPECT_FALSE(enabled("bStore"));
    EXPECT_FALSE(enabled("bRecall"));

    // The matrix locked while its page shows: back to the gain page.
    fmPanelLockSetup->SetLockFlags(0, 0, 0);
    main.ApplyLockRestrictions();
    // Clicking the matrix menu button turns to page 15.
    main.rzbMenuInAClick(main.Find<QWidget>("rzbMenuMatrix"));
    ASSERT_EQ(main.currentPage, 15);
    fmPanelLockSetup->SetLockFlags(0x20, 0, 0);
    main.ApplyLockRestrictions();
    EXPECT_FALSE(enabled("rzbMenuMatrix"));
    // Locking the matrix (0x20 in byte 0) turns away from its page to page 14.
    EXPECT_EQ(main.currentPage, 14);
}

TEST_F(LockDialogs, TheMenuLockCoversTwelveItems) {
    main.SetMenusLocked(true);
    // Items that are not found are skipped, and every item that is found must be disabled.
    for (const char* n : {"Open", "Save", "Upload", "Download", "Link", "Copy", "Lock",
                          "InOutSelect", "SourceSelect", "NetworkSetup", "TestTone", "ChNameList"})
        if (QAction* a = main.MenuItem(n)) {
            EXPECT_FALSE(a->isEnabled()) << n;
        }
    // Exit, language choice and About stay usable.
    for (const char* n : {"Exit", "LanguageSel", "About"})
        if (QAction* a = main.MenuItem(n)) {
            EXPECT_TRUE(a->isEnabled()) << n;
        }
    main.SetMenusLocked(false);
    for (const char* n : {"Open", "Lock", "ChNameList"}) EXPECT_TRUE(main.MenuItem(n)->isEnabled());
}

}  // namespace

namespace {

// No password reaches a traffic line: the lock commands show their head only.
TEST(LockTraffic, PasswordFramesAreMaskedInTrafficLines) {
    // The same four password bytes go into each of the three lock commands.
    const std::array<std::uint8_t, 4> pw{'9', '4', '0', '2'};
    const std::array<std::uint8_t, 3> flags{1, 2, 3};
    const BSTM submit = LCmd::BuildFrame(CM_MCS_PASS_SUBMIT(1, 0, pw), 1);
    const BSTM lock = LCmd::BuildFrame(CM_MCS_SET_LOCK(1, pw, 1), 1);
    const BSTM user = LCmd::BuildFrame(CM_MCS_SET_USER_LOCK(1, pw, flags, 1), 1);
    for (const BSTM& f : {submit, lock, user}) {
        const std::string line = TrafficLine("COM W ", f);
        // The password's hex bytes must not appear, while the head up to the id is kept.
        EXPECT_EQ(line.find("39 34 30 32"), std::string::npos) << line;
        EXPECT_EQ(line.rfind("COM W 10 02 00 01 ", 0), 0u) << line;
        // Masking keeps the width: six characters of prefix and three per byte, so a frame of 10
        // bytes gives a line of 36 characters.
        EXPECT_EQ(line.size(), 6 + 3 * f.size());
    }
    // A HID report with its leading byte, and other commands, unchanged.
    BSTM report{0x00};
    // A HID report puts a 0 byte before the frame, and the password is masked there too.
    report.insert(report.end(), lock.begin(), lock.end());
    EXPECT_EQ(TrafficLine("", report).find("39 34"), std::string::npos);
    // A frame of another command (code 0x11) is printed in full, each byte followed by a space.
    EXPECT_EQ(TrafficLine("", BSTM{0x10, 0x02, 0x00, 0x01, 0x01, 0x11, 0x10, 0x03, 0x13}),
              "10 02 00 01 01 11 10 03 13 ");
}

}  // namespace

namespace {

// Renders the lock dialogs side by side into $OSTREL_RENDER_DIR/lock_dialogs.png
// (skipped without it) for a look at their layout.
// The buttons of the lock setup and of the panel lock are 70 pixels wide,
// apart, and show their whole captions: OK at 30 and Cancel at 200 with
// Delete between them when a lock is set, OK at 60 and Cancel at 180
// otherwise. In both languages.
TEST_F(LockDialogs, LockButtonsSitApartAtTheirPlaces) {
    struct Row {
        QDialog* dialog;
        std::uint8_t lockState;
        std::vector<std::pair<const char*, int>> lefts;
    };
    const std::vector<std::pair<const char*, int>> withLock = {
        {"btnOK", 30}, {"btnDelete", 115}, {"btnExit", 200}};
    const std::vector<std::pair<const char*, int>> withoutLock = {{"btnOK", 60}, {"btnExit", 180}};
    // Lock setup in state 0x01 or 0x03, and the panel lock in 0x03, have a lock and so three
    // buttons; state 0 has two.
    const Row rows[] = {
        {fmLockSetup, 0x01, withLock},         {fmLockSetup, 0x03, withLock},
        {fmLockSetup, 0x00, withoutLock},      {fmPanelLockSetup, 0x03, withLock},
        {fmPanelLockSetup, 0x00, withoutLock},
    };
    for (const char* language : {"English", "ChineseSimplified"}) {
        main.MenuItem(language)->trigger();
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << language << " " << row.dialog->objectName().toStdString() << " state "
                         << int(row.lockState));
            if (row.dialog == fmLockSetup)
                fmLockSetup->SetLockState(row.lockState);
            else
                fmPanelLockSetup->SetLockActive(row.lockState);
            row.dialog->show();
            QApplication::processEvents();
            int lastRight = 0;
            for (const auto& [name, left] : row.lefts) {
                auto* b = row.dialog->findChild<QPushButton*>(name);
                ASSERT_TRUE(b->isVisible()) << name;
                const QRect at(b->mapTo(row.dialog, QPoint(0, 0)), b->size());
                EXPECT_EQ(at.left(), left) << name;
                EXPECT_EQ(at.width(), 70) << name;
                // Neighbours need more than 8 pixels between them: OK at 30 ends at 99, so Delete
                // at 115 passes.
                EXPECT_GT(at.left(), lastRight + 8) << name << " touches its neighbour";
                lastRight = at.right();
                // The caption, plus 4 pixels of margin on each side and 2 more, must fit in the
                // 70-pixel width.
                EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 2 * 4 + 2, at.width())
                    << name << " cuts its caption";
            }
            row.dialog->hide();
        }
    }
    // English is chosen again at the end, the language of every caption the other tests expect.
    main.MenuItem("English")->trigger();
}

TEST_F(LockDialogs, RenderToPng) {
    const QString dir = qEnvironmentVariable("OSTREL_RENDER_DIR");
    // Without the variable the test is skipped, so ordinary runs write no file.
    if (dir.isEmpty()) GTEST_SKIP() << "set OSTREL_RENDER_DIR to render";
    // Lock setup is shown with both locks, for its full layout, and the panel lock first with no
    // user lock.
    fmLockSetup->SetLockState(0x03);
    fmPanelLockSetup->SetLockActive(0);
    std::vector<QImage> shots;
    for (QDialog* d : std::initializer_list<QDialog*>{fmLockSetup, fmLockPassWord, fmLockMode,
                                                      fmLockConfirm, fmPanelLockSetup}) {
        d->show();
        QApplication::processEvents();
        shots.push_back(d->grab().toImage());
        d->hide();
    }
    fmPanelLockSetup->SetLockActive(0x03);  // with a user lock: Delete between OK and Cancel
    fmPanelLockSetup->show();
    QApplication::processEvents();
    shots.push_back(fmPanelLockSetup->grab().toImage());
    fmPanelLockSetup->hide();
    // Each password box saying why it refused a text, the longest words.
    ostrel::SetNameCodePage(ostrel::NameCodePage::cp936);
    for (QDialog* d :
         std::initializer_list<QDialog*>{fmLockSetup, fmLockPassWord, fmPanelLockSetup}) {
        d->show();
        auto* edit = d->findChild<QLineEdit*>("edName");
        edit->selectAll();
        Type(edit, QString::fromUtf8("中文字"));
        QApplication::processEvents();
        shots.push_back(d->grab().toImage());
        d->hide();
    }
    ostrel::SetNameCodePage(ostrel::NameCodePage::cp1252);
    // Shots sit side by side with 8 pixels after each one. Shots 300 and 200 wide make a sheet 516
    // wide, as tall as the taller shot.
    int width = 0, height = 0;
    for (const QImage& s : shots) {
        width += s.width() + 8;
        height = std::max(height, s.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    // The white fill shows between the shots and below the shorter ones.
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int x = 0;
    for (const QImage& s : shots) {
        p.drawImage(x, 0, s);
        x += s.width() + 8;
    }
    p.end();
    EXPECT_TRUE(sheet.save(dir + "/lock_dialogs.png"));
}

}  // namespace

// The password dialog's own messages are information boxes like the others:
// no title-bar button, above the dialog, closed by Return.
TEST_F(LockDialogs, TheTimeOutMessageIsAnInformationBoxThatReturnCloses) {
    // Puts back the dialog's own message box, which the fixture replaced, since this test checks
    // that box.
    fmLockPassWord->showMessage = ownShowMessage;
    QString text;
    Qt::WindowFlags flags;
    const QWindow* above = nullptr;
    QTimer answer;
    answer.setInterval(10);
    // Every 10 ms the timer looks for a message box as the active modal widget. It records the
    // box's text, flags and transient parent, then presses Return on it, and does nothing while no
    // box is up.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        text = box->text();
        flags = box->windowFlags();
        above = box->windowHandle()->transientParent();
        Press(box, Qt::Key_Return);
    });
    answer.start();
    RunModal(fmLockPassWord, [] {
        fmLockPassWord->btnOK->click();  // waits for the device's answer
        // Ticks 0 to 30 make 31 ticks, the count at which the wait gives up.
        for (int tick = 0; tick <= 30; ++tick) fmLockPassWord->tmCheckTimer();
    });
    EXPECT_EQ(text, "Check Time Out!");
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The box is transient for the password dialog's window, so it shows above it.
    EXPECT_EQ(above, fmLockPassWord->windowHandle());
    EXPECT_FALSE(fmLockPassWord->isVisible());
    ASSERT_FALSE(main.sent.empty());
    EXPECT_EQ(main.Code(main.sent.size() - 1), 0x11);  // then as Cancel: the end command
}

}  // namespace lock_dialogs_test
