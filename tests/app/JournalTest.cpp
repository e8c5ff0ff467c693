// What the program sends on each device journey, against the fixtures of
// tests/fixtures/journals (RequestJournal.h): the same journeys must send the
// same frames, byte for byte, whoever drives the device sequences. Each
// journey is one whole session, acted through widgets and menu items only:
// the link button connects and reads, the operation runs, and the link button
// ends the link (unless the operation ends it), against the same device.
// With OSTREL_RECORD_JOURNALS=1 the journeys record their fixtures instead.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <string>

#include "FFactory.h"
#include "FLockPassWord.h"
#include "JourneyDevice.h"
#include "LCmd.h"
#include "LFileCommands.h"
#include "LPresetFile.h"
#include "LUnitControl.h"
#include "MainTestFakes.h"
#include "ProgramActions.h"
#include "ProgramRig.h"
#include "RequestJournal.h"

namespace journal_test {

// The user's actions and the rig.
using namespace apptest;
using devsim::DeviceSim;
using journey::PresetFileOf;
using journey::SetUpDevice;
using journey::UnitFileOf;

namespace {

// The link's writer that takes the link down just before the device gets the
// n-th FIR block request: from that request on nothing reaches the device.
class LinkDropper : public LLinkWriter {
  public:
    LinkDropper(devsim::MemoryMedium& medium, int dropAt) : medium_(medium), dropAt_(dropAt) {}
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        // One frame a write; a resend of the last block request is not counted.
        if (count > 5 && bytes[5] == mcs::ReadFirBlock &&
            BSTM(bytes, bytes + count) != lastBlockRequest_) {
            lastBlockRequest_.assign(bytes, bytes + count);
            if (++blockRequests_ == dropAt_)
                medium_.WithDevice([](DeviceSim& d) { d.SetFault(devsim::Fault::DropLink); });
        }
        medium_.Write(bytes, count);
    }

  private:
    devsim::MemoryMedium& medium_;
    const int dropAt_;
    std::atomic<int> blockRequests_{0};
    BSTM lastBlockRequest_;  // the link's worker alone touches it
};

constexpr char kRecordCommand[] =
    "From the build folder: OSTREL_RECORD_JOURNALS=1 ../scripts/netns tests/app/test_app "
    "--gtest_filter='Journals.*'";

class Journals : public testing::Test {
  protected:
    Journals() {
        rig.Device(SetUpDevice);
        rig.w->fileDialogs = &files;
    }

    // The link button once more: the end command, and the link closes 300 ms later.
    void EndWithTheLinkButton() {
        UserClick(rig.Widget("rzbMenuLink"));
        ASSERT_TRUE(RunUntil([&] { return rig.w->netLink() == nullptr; }));
        EXPECT_FALSE(rig.w->sequences->online);
    }

    // The link has sent everything and waits for nothing, with the level poll on.
    bool Settled() {
        return rig.w->tmInLevelDet.isActive() && rig.w->netLink() != nullptr &&
               !rig.w->netLink()->IsBusy() && rig.w->netLink()->QueuedCount() == 0 &&
               rig.w->sequences->sequenceState == SequenceState::Idle;
    }

    // Whether the device got `request` after its first `from` requests.
    bool ReceivedAfter(std::size_t from, const LCmd& request) {
        const BSTM frame = LCmd::BuildFrame(request, kFrameFull);
        const auto all = rig.Requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i] == frame) return true;
        return false;
    }

    // The whole device read again, from its last parameter chunk to the
    // level poll, after the device's first `from` requests.
    bool ReadAgainAfter(std::size_t from) {
        return RunUntil(
            [&] { return ReceivedAfter(from, CM_MCS_CMD(1, mcs::NextChunk, 27)) && Settled(); },
            20000);
    }

    // Connect, recall the preset of `row` of the recall list (F00, U01, ...),
    // and end the link once the device has been read again.
    void RecallJourney(int row, std::uint16_t inputCGain) {
        ASSERT_TRUE(rig.ConnectWithTheLinkButton());
        const std::size_t before = rig.Requests().size();
        PresetThroughLists(rig, "bRecall", "fmRecallPreset", row, QString());
        ASSERT_TRUE(ReadAgainAfter(before));
        EXPECT_EQ(rig.w->sequences->currentPreset, row);
        EXPECT_EQ(rig.w->unitControl->GetGain(2), inputCGain);
        EndWithTheLinkButton();
    }

    // The journey's journal against its fixture `name`.journal.
    void ExpectJournal(const std::string& name, const std::string& journey) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::string header =
            "Journey " + name + ": " + journey +
            "\nThe request frames the simulated device received, in order, without level polls"
            " (0x40), keep-alives (0x12) and the link's resends; one frame a line, hex.\n"
            "Checked by Journals." +
            test->name() + " in tests/app/JournalTest.cpp. " + kRecordCommand;
        EXPECT_TRUE(
            journal::MatchesJournal(name + ".journal", header, journal::Normalise(rig.Requests())));
    }

    maintest::FakeFileDialogs files;  // outlives the window
    ProgramRig rig;
    QTemporaryDir dir;
    Watchdog dog{120000};
};

TEST_F(Journals, Connect) {
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_EQ(rig.w->sequences->currentPreset, 2);
    EXPECT_EQ(rig.w->unitControl->GetGain(0), 250);

    // File > Save sends nothing; the file it writes of the read is kept too.
    const QString prs = dir.filePath("connect.prs");
    files.path = prs.toStdString();
    rig.Trigger("Save");
    const BSTM saved = ReadFile(prs);
    EXPECT_EQ(saved.size(), ostrel::kPresetFileSize);
    EXPECT_TRUE(journal::MatchesFile("connect-saved.prs", saved));

    EndWithTheLinkButton();
    ExpectJournal("connect", "the link button connects and reads (no lock), then ends the link.");
}

TEST_F(Journals, ConnectLocked) {
    rig.Device([](DeviceSim& d) {
        d.lockState = 0x01;
        d.lockMask = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
    });
    WhenModal unlock([&](QWidget* top) {
        if (top != fmLockPassWord) return false;
        TypeInto(fmLockPassWord->edName, "1234");  // Return is OK
        return true;
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    EXPECT_TRUE(unlock.Done());
    EndWithTheLinkButton();
    ExpectJournal("connect-locked",
                  "the device has a machine lock in force; the link button connects, the "
                  "unlock window takes the right password, the read goes on; the link button "
                  "ends the link.");
}

TEST_F(Journals, ConnectLockedRefused) {
    rig.Device([](DeviceSim& d) {
        d.lockState = 0x01;
        d.lockMask = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
    });
    bool submitted = false;
    QString message;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() == "fmLockMessage") {
            message = static_cast<QMessageBox*>(top)->text();
            UserClick(static_cast<QMessageBox*>(top)->button(QMessageBox::Ok));
            return false;
        }
        if (top != fmLockPassWord) return false;
        if (!submitted) {
            submitted = true;
            TypeInto(fmLockPassWord->edName, "9999");
            return false;
        }
        if (message.isEmpty()) return false;  // the device's answer is awaited
        UserClick(fmLockPassWord->bnCancel);
        return true;
    });
    rig.PressTheLinkButtonToScan();
    ASSERT_TRUE(RunUntil([&] { return answer.Done() && rig.w->netLink() == nullptr; }, 20000));
    EXPECT_EQ(message, "Password Error!!");
    EXPECT_FALSE(rig.w->sequences->online);
    ExpectJournal("connect-locked-refused",
                  "the device has a machine lock in force; the link button connects, the "
                  "unlock window takes a wrong password (\"Password Error!!\"), then its Cancel "
                  "ends the link.");
}

TEST_F(Journals, Store) {
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const std::size_t before = rig.Requests().size();
    PresetThroughLists(rig, "bStore", "fmStorePreset", 7, "Main1");
    ASSERT_TRUE(RunUntil(
        [&] { return ReceivedAfter(before, CM_MCS_CMD(1, mcs::StorePreset, 8)) && Settled(); }));
    rig.Device([](DeviceSim& d) {
        ASSERT_TRUE(d.presets[7].present);
        EXPECT_EQ(std::memcmp(d.presets[7].image.data() + unit::kPresetName, "Main1         ", 14),
                  0);
    });
    EndWithTheLinkButton();
    ExpectJournal("store",
                  "connect and read; Store, row U08 of the store list, the name Main1, OK; "
                  "the link button ends the link.");
}

TEST_F(Journals, Recall) {
    RecallJourney(5, 230);
    ExpectJournal("recall",
                  "connect and read; Recall, row U05 of the recall list, OK; the device is read "
                  "again; the link button ends the link.");
}

TEST_F(Journals, RecallFactory) {
    RecallJourney(
        0, unit::ReadU16(LUnitControl::DefaultImage(), unit::RecordOffset(2) + unit::kInGain));
    ExpectJournal("recall-factory",
                  "connect and read; Recall, row F00 of the recall list, OK; the device is read "
                  "again; the link button ends the link.");
}

TEST_F(Journals, OpenPresetFile) {
    const QString prs = dir.filePath("hall.prs");
    const BSTM file =
        rig.Device([](DeviceSim& d) { return PresetFileOf(d.presets[4].image, d.fir[5]); });
    ASSERT_TRUE(WriteFile(prs, file));
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    files.path = prs.toStdString();
    rig.Trigger("Open");  // returns when the progress window has closed
    ASSERT_TRUE(RunUntil(
        [&] { return rig.w->sequences->progressMode == ostrel::ProgressMode::None && Settled(); }));
    EXPECT_EQ(rig.w->unitControl->GetGain(2), 230);
    rig.Device([](DeviceSim& d) {
        EXPECT_EQ(unit::ReadU16(d.image, unit::RecordOffset(2) + unit::kInGain), 230);
        EXPECT_EQ(d.LiveCoefficient(2, 1), -0.375f);
    });
    EndWithTheLinkButton();
    ExpectJournal("open-prs",
                  "connect and read; File > Open of a preset file holding U05 (parameters and "
                  "FIR) sends it to the device; the link button ends the link.");
}

TEST_F(Journals, Upload) {
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const QString unt = dir.filePath("unit.unt");
    files.path = unt.toStdString();
    const std::size_t before = rig.Requests().size();
    rig.Trigger("Upload");  // returns when the progress window has closed
    // The file is written 300 ms later, and the stored-preset reads end 300 ms after that.
    ASSERT_TRUE(RunUntil(
        [&] { return ReceivedAfter(before, CM_MCS_CMD(1, mcs::ReadDump, 31)) && Settled(); }));
    EndWithTheLinkButton();
    ExpectJournal("upload",
                  "connect and read; File > Upload reads the unit header and the stored "
                  "presets U02 and U05 and writes the unit file; the link button ends the link.");

    const BSTM written = ReadFile(unt);
    EXPECT_EQ(written.size(), ostrel::kUnitFileSize);
    // What the upload wrote is the device's contents as the model writes them.
    const auto diff = journal::FirstByteDifference(
        rig.Device([](DeviceSim& d) { return UnitFileOf(d); }), written);
    EXPECT_FALSE(diff) << *diff;
    EXPECT_TRUE(journal::MatchesDigest(
        "upload-written.unt.sha256",
        "SHA-256 of the unit file File > Upload writes in the upload journey (" +
            std::to_string(ostrel::kUnitFileSize) + " bytes, too large to keep).\nChecked by " +
            "Journals.Upload in tests/app/JournalTest.cpp. " + kRecordCommand,
        written));
}

TEST_F(Journals, Download) {
    const QString unt = dir.filePath("unit.unt");
    ASSERT_TRUE(WriteFile(unt, rig.Device([](DeviceSim& d) { return UnitFileOf(d); })));
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    files.path = unt.toStdString();
    rig.Trigger("Download");
    // The download restarts the device and ends the link itself.
    ASSERT_TRUE(RunUntil([&] { return rig.w->netLink() == nullptr; }, 60000));
    EXPECT_FALSE(rig.w->sequences->online);
    ASSERT_TRUE(rig.Taken()) << "the restart is still on its way";
    EXPECT_TRUE(rig.Device([](DeviceSim& d) { return d.resetRequested; }));
    ExpectJournal("download",
                  "connect and read; File > Download of the unit file of the device's own "
                  "contents (U02 and U05) sends it back; the device restarts and the link ends.");
}

TEST_F(Journals, FactoryDefault) {
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const std::size_t before = rig.Requests().size();
    WhenModal confirm([&](QWidget* top) {
        if (top != fmFactory) return false;
        UserClick(fmFactory->btnOK);
        return true;
    });
    rig.Trigger("FactoryDefault");  // returns when the confirmation has closed
    ASSERT_TRUE(confirm.Done());
    ASSERT_TRUE(ReadAgainAfter(before));
    EXPECT_EQ(rig.w->unitControl->image, LUnitControl::DefaultImage());
    EndWithTheLinkButton();
    ExpectJournal("factory",
                  "connect and read; the factory default item, confirmed; the device is read "
                  "again; the link button ends the link.");
}

TEST_F(Journals, LostLink) {
    // The link goes down at the fourth block request of the FIR read.
    LinkDropper dropper(rig.Memory(), 4);
    rig.w->netWriter = &dropper;
    // The link gives up after its resends; the connect window comes back with
    // the notice, and the user leaves it (Demo) rather than scan again. It may
    // come back before the scan's own run of it has returned (the read's
    // progress window opened over it), so the answer is ready from the click.
    QString notice;
    WhenModal broken([&](QWidget* top) {
        if (top->objectName() != "fmNetwork") return false;
        notice = top->findChild<QLabel*>("lblScan")->text();
        if (notice != "Link Broken") return false;
        UserClick(top->findChild<QPushButton*>("btnExit"));
        return true;
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the connect window never said \"Link Broken\"";
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == "fmNetwork") t->close();
    });
    guard.start(30000);
    UserClick(rig.Widget("rzbMenuLink"));  // returns when the connect window closes
    ASSERT_TRUE(RunUntil([&] { return broken.Done() && !rig.w->sequences->online; }, 30000));
    guard.stop();
    EXPECT_EQ(notice, "Link Broken");
    EXPECT_EQ(rig.w->netLink(), nullptr);
    rig.w->netWriter = &rig.Memory();
    ExpectJournal("lost-link",
                  "the link button connects and reads; the link goes down at the fourth FIR "
                  "block request; the connect window says \"Link Broken\" and is left.");
}

}  // namespace

}  // namespace journal_test
