// The main window's FIR budget and coefficient senders, and its Save command,
// seen on a recording link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "LPresetFile.h"
#include "MainTestFakes.h"
#include "MainTestLinks.h"

namespace f_main_fir_test {

namespace {

class Info : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view key, std::string_view) override {
        shown.emplace_back(key);
    }
    std::vector<std::string> shown;
};

using Progress = maintest::FakeProgress;

using Dialogs = maintest::FakeFileDialogs;

}  // namespace

TEST(ReserveFirTaps, BudgetOf4096) {
    TfmMain w;
    Info info;
    w.information = &info;
    w.firTapsInUse = 4000;
    EXPECT_TRUE(w.ReserveFirTaps(97));
    EXPECT_EQ(w.firTapsInUse, 4000);
    EXPECT_EQ(info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
    EXPECT_FALSE(w.ReserveFirTaps(96));
    EXPECT_EQ(w.firTapsInUse, 4096);
    // Above the budget (a model read from a file), giving back is always
    // booked; a change that gives nothing back is refused.
    w.firTapsInUse = 4200;
    EXPECT_FALSE(w.ReserveFirTaps(-100));
    EXPECT_EQ(w.firTapsInUse, 4100);
    EXPECT_TRUE(w.ReserveFirTaps(0));
    EXPECT_TRUE(w.ReserveFirTaps(1));
    EXPECT_EQ(w.firTapsInUse, 4100);
    EXPECT_EQ(info.shown.size(), 3u);
}

TEST(SendFirCoefficients, UrgentNPacketsOnTheLink) {
    maintest::RecordingMedium medium;
    TfmMain w;
    medium.Attach(w, maintest::RecordingMedium::Kind::Net);
    w.SendFirCoefficients(1, 2048);
    // Every one of them is kept: urgent frames of one code are never replaced.
    auto frames = medium.Frames();
    ASSERT_EQ(frames.size(), 171u);
    // Input B's unit impulse: chunk 0 carries 1.0 as 3F 80 00 00 and ten zeros after it.
    const BSTM& first = frames[0];
    EXPECT_EQ(BSTM(first.begin(), first.begin() + 14),
              (BSTM{0x10, 0x02, 0x00, 0x01, 53, 0x4E, 1, 0, 0x00, 0x08, 0x3F, 0x80, 0x00, 0x00}));
    const BSTM& last = frames.back();
    EXPECT_EQ(last.size(), 8u + 1 + 36);
    EXPECT_EQ(last[7], 170);

    w.SendFirCoefficients(5, 0);
    w.SendFirCoefficients(12, 100);  // no such channel
    EXPECT_EQ(medium.Frames().size(), 171u);
    w.SendFirCoefficients(5, 5000);  // a damaged count stops at the output's 1024
    EXPECT_EQ(medium.Frames().size(), 171u + 86u);
}

TEST(SendFirCoefficientsToEeprom, AdvancesTheBarOnceAndNamesThePreset) {
    maintest::RecordingMedium medium;
    TfmMain w;
    medium.Attach(w, maintest::RecordingMedium::Kind::Usb);
    Progress progress;
    w.progress = &progress;
    w.sequences->SendFirCoefficientsToEeprom(7, 4, 512);
    EXPECT_EQ(progress.position, 1);
    auto frames = medium.Frames();
    ASSERT_EQ(frames.size(), 43u);
    for (const BSTM& f : frames) {
        EXPECT_EQ(f[5], 0x5A);
        EXPECT_EQ(f[6], 7);
        EXPECT_EQ(f[7], 4);
    }
    w.sequences->SendFirCoefficientsToEeprom(7, 4, 0);
    EXPECT_EQ(progress.position, 2);
    EXPECT_EQ(medium.Frames().size(), 43u);
}

TEST(SaveClick, WritesThePresetFileWhereTheDialogSays) {
    namespace fs = std::filesystem;
    std::string t = (fs::temp_directory_path() / "ostrel-save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    TfmMain w;
    Dialogs dialogs;
    Info info;
    w.fileDialogs = &dialogs;
    w.information = &info;
    dialogs.path = t + "/live";
    w.SaveClick();
    EXPECT_EQ(fs::file_size(t + "/live.prs"), ostrel::kPresetFileSize);
    dialogs.path = t + "/missing/live";
    EXPECT_FALSE(w.SavePresetFile());
    EXPECT_EQ(info.shown, std::vector<std::string>{"SID_INFO_ERROR_SAVE_FILE"});
    fs::remove_all(t);
}

TEST(SaveClick, ThroughQtsOwnFileDialog) {
    namespace fs = std::filesystem;
    std::string t = (fs::temp_directory_path() / "ostrel-qtsave-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    TfmMain w;
    Info info;
    w.information = &info;
    QString seenFilter;
    // Answer the modal dialog the way a user would: type a name, press Save.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        answer.stop();
        seenFilter = dialog->selectedNameFilter();
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        dialog->setDirectory(QString::fromStdString(t));
        edit->setText(QStringLiteral("show.PRS"));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    });
    answer.start();
    EXPECT_TRUE(w.SavePresetFile());
    EXPECT_EQ(seenFilter, QStringLiteral("*.prs"));
    EXPECT_EQ(fs::file_size(t + "/show.prs"), ostrel::kPresetFileSize);
    EXPECT_TRUE(info.shown.empty());
    fs::remove_all(t);
}

}  // namespace f_main_fir_test
