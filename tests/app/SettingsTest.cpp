// The settings file and the code page of names, with the program as main()
// builds it: a settings file that is no regular small file costs neither a
// frozen window nor a silent default, and names keep the code page chosen at
// start whatever language the window speaks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FChNameList.h"
#include "LNameCodec.h"
#include "LSettings.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace settings_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::WhenModal;
namespace fs = std::filesystem;

namespace {

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A configuration folder of the test's own, so the user's settings play no part.
class Settings : public ::testing::Test {
  protected:
    Settings() {
        std::string t = (fs::temp_directory_path() / "ostrel-settings-XXXXXX").string();
        if (::mkdtemp(t.data()) != nullptr) dir = t;
        config.emplace("XDG_CONFIG_HOME", dir);
        fs::create_directories(dir + "/Ostrel");
    }
    ~Settings() override {
        ostrel::SetNameCodePage(ostrel::NameCodePage::cp1252);
        fs::remove_all(dir);
    }
    std::string File() const { return dir + "/Ostrel/Editor.conf"; }
    void Write(const std::string& text) const { std::ofstream(File()) << text; }

    std::string dir;
    std::optional<ScopedEnv> config;
};

// Releases whoever waits to read the FIFO, as a writer coming and going would,
// until the test ends: a program that opens it blocking then reads nothing.
class FifoReleaser {
  public:
    explicit FifoReleaser(std::string path)
        : thread_([this, path = std::move(path)] {
              while (!stop_) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~FifoReleaser() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Opens Lock from the menu; the lock setup is cancelled once its entry has
// been read. Returns the entry and fills `infos` with the messages shown.
QString OpenLock(ProgramRig& rig, std::vector<QString>& infos) {
    QString entry;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() == "fmInformation") {
            infos.push_back(top->findChild<QLabel*>("lbMessage")->text());
            top->findChild<QPushButton*>("btnOK")->click();
            return false;
        }
        if (top->objectName() != "fmLockSetup") return false;
        entry = top->findChild<QLineEdit*>("edName")->text();
        top->findChild<QPushButton*>("btnExit")->click();
        return true;
    });
    rig.Trigger("Lock");
    EXPECT_TRUE(RunUntil([&] { return answer.Done(); }, 5000));
    return entry;
}

}  // namespace

TEST_F(Settings, OnlyASmallRegularFileIsReadAndAnyOtherIsToldOncePerRun) {
    struct Case {
        const char* what;
        std::string entry;  // the lock setup's password entry
        bool told;
    };
    const std::string lock = "[lock]\ndefaultAdminPassword=1234\n";
    for (const Case& c : {Case{"regular", "1234", false}, Case{"fifo", "9402", true},
                          Case{"huge", "9402", true}, Case{"missing", "9402", false}}) {
        fs::remove(File());
        std::optional<FifoReleaser> releaser;
        if (c.what == std::string("regular")) Write(lock);
        if (c.what == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
            releaser.emplace(File());
        }
        if (c.what == std::string("huge")) {
            Write(lock);
            fs::resize_file(File(), ostrel::kSettingsMaxBytes + 1);
        }
        ProgramRig rig;
        std::vector<QString> infos;
        EXPECT_EQ(OpenLock(rig, infos), QString::fromStdString(c.entry)) << c.what;
        if (c.told) {
            ASSERT_EQ(infos.size(), 1u) << c.what;
            EXPECT_TRUE(infos[0].startsWith("Settings File Error !!")) << c.what;
            EXPECT_TRUE(infos[0].contains(QString::fromStdString(File()))) << c.what;
        } else {
            EXPECT_TRUE(infos.empty()) << c.what;
        }
        // Opening Lock again reads the file again, and tells nothing more.
        infos.clear();
        EXPECT_EQ(OpenLock(rig, infos), QString::fromStdString(c.entry)) << c.what;
        EXPECT_TRUE(infos.empty()) << c.what;
    }
}

TEST_F(Settings, TheCodePageComesFromTheLocaleOrTheSetting) {
    using ostrel::NameCodePage;
    std::vector<std::string> told;
    struct Case {
        const char* locale;
        const char* file;  // nullptr: no settings file
        NameCodePage page;
        bool told;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", nullptr, NameCodePage::cp950, false},
        {"zh_TW.UTF-8", "[names]\ncodePage=1251\n", NameCodePage::cp1251, false},
        {"ja_JP.UTF-8", "[names]\ncodePage=437\n", NameCodePage::cp932, true},
        {"en_GB.UTF-8", "[names]\ncodePage=GBK\n", NameCodePage::cp1252, true},
    };
    for (const Case& c : cases) {
        fs::remove(File());
        if (c.file != nullptr) Write(c.file);
        ostrel::SetSettingsWarning([&](const std::string& detail) { told.push_back(detail); });
        told.clear();
        const ScopedEnv locale("LC_ALL", c.locale);
        EXPECT_EQ(ostrel::StartNameCodePage(ostrel::LSettings()), c.page) << c.locale;
        EXPECT_EQ(told.size(), c.told ? 1u : 0u) << c.locale;
        if (c.told) {
            EXPECT_NE(told[0].find("names/codePage"), std::string::npos);
        }
    }
    ostrel::SetSettingsWarning(nullptr);
}

TEST_F(Settings, ANameKeepsItsCodePageWhenTheLanguageChanges) {
    // A Chinese system: the program takes GBK at start, and the window may
    // speak either language.
    const ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
    ProgramRig rig;
    EXPECT_EQ(ostrel::GetNameCodePage(), ostrel::NameCodePage::cp936);
    rig.Trigger("ChineseSimplified");
    WhenModal names([&](QWidget* top) {
        if (top != fmChNameList) return false;
        QLineEdit* box = fmChNameList->Box(0);
        box->selectAll();
        // Typed as an input method hands over its text: one key event per character.
        for (QChar ch : QString::fromUtf8("主音箱A")) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(box, &key);
        }
        fmChNameList->btnOK->click();
        return true;
    });
    rig.Trigger("ChNameList");
    ASSERT_TRUE(RunUntil([&] { return names.Done(); }, 5000));
    const unit::Name gbk = {0xD6, 0xF7, 0xD2, 0xF4, 0xCF, 0xE4, 'A', 0};
    EXPECT_EQ(rig.w->unitControl->GetChannelName(0), gbk);
    auto* label = rig.Widget<QLabel>("lbMatrixChNameInA");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8("主音箱A"));
    rig.Trigger("English");
    EXPECT_EQ(label->text(), QString::fromUtf8("主音箱A"));
    EXPECT_EQ(rig.Widget<QWidget>("rzbMenuInA")->toolTip(), QString::fromUtf8("主音箱A"));
}

}  // namespace settings_test
