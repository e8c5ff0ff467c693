// The caption pass of the main window and the language menu, on a window
// that carries a sample of the controls the pass names.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "FMain.h"
#include "LPeqChildren.h"
#include "LVclControls.h"
#include "MyPEQType10.h"

namespace f_main_language_test {

namespace {

// The full window: every control the tests name must be the window's own; a
// missing one fails here instead of being stood in for.
class LanguageWindow : public ::testing::Test {
  protected:
    // Each lookup below records a non-fatal failure on its own, so one run lists every missing
    // name at once; the polarity states and the caption pass follow only when all lookups have
    // passed.
    LanguageWindow() {
        chinese = Action("ChineseSimplified");
        traditional = Action("ChineseTraditional");
        english = Action("English");
        link = Button("rzbMenuLink");
        phaseInA = Button("rzbPhaseInA");
        phaseBackupOut3 = Button("rzbPhaseBackupOut3");
        muteOut8 = Button("rzbMuteOut8");
        // Controls of the channel pages by lookup, which makes a page not made yet.
        peq = w.Find<TMyPEQType10>("peqPeqInA");
        EXPECT_NE(peq, nullptr);
        for (const char* name : {"File", "LanguageSel"})
            EXPECT_NE(w.findChild<QAction*>(name), nullptr) << name;
        for (const char* name : {"lbEqInA", "lbEqOut1", "lbFftParamInB", "lbStatus", "lbFirWinOut4",
                                 "lbCompKneeInD", "lbLimitKneeOut2", "lbGateName", "lbCompName",
                                 "lbLimitName", "lbDelayUnit", "lPreset"})
            EXPECT_NE(w.Find<QLabel>(name), nullptr) << name;
        // HasFailure covers every EXPECT above, so SetDown and ChangeLanguage never run on a
        // window that lacks a named control.
        if (::testing::Test::HasFailure()) return;
        // A polarity button down, another up, as a model could have them.
        phaseInA->SetDown(true);
        phaseBackupOut3->SetDown(false);
        w.ChangeLanguage();
    }

    QAction* Action(const char* name) {
        QAction* action = w.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    TRzBmpButton* Button(const char* name) {
        auto* button = w.Find<TRzBmpButton>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    // QMenu is tried before QAction because a menu's caption is its title. A name that is not
    // found, or has none of these types, gives "<missing>", so the comparison fails and shows that
    // value; qobject_cast of a null pointer gives null.
    QString Text(const char* name) {
        QObject* object = w.Find<QObject>(name);
        if (auto* menu = qobject_cast<QMenu*>(object)) return menu->title();
        if (auto* action = qobject_cast<QAction*>(object)) return action->text();
        if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
        return "<missing>";
    }

    TfmMain w;
    QAction* chinese;
    QAction* traditional;
    QAction* english;
    TRzBmpButton* link;
    TRzBmpButton* phaseInA;
    TRzBmpButton* phaseBackupOut3;
    TRzBmpButton* muteOut8;
    TMyPEQType10* peq;
};

}  // namespace

// The language menu's own title is shown in the other language: "语言" here in English, and
// "Language" in Chinese in the next test.
TEST_F(LanguageWindow, EnglishCaptions) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"File", "File"},
        {"Exit", "Exit"},
        {"Connected", "Connect"},
        {"Rs232Code", "RS232 Code Table"},
        {"LanguageSel", "语言"},
        {"ChineseSimplified", "中文"},
        {"ChineseTraditional", "Troditional Chinese"},  // hidden items too
        {"English", "English"},
        {"rzbMenuLink", "OffLine"},
        {"lPreset", "Preset"},
        {"rzbPhaseInA", "Inverse"},
        {"rzbPhaseBackupOut3", "Normal"},
        {"rzbMuteOut8", "Mute"},
        {"lbEqInA",
         "  PEQ       Frequency                   Q                    Gain             "
         "      Type                  Bypass"},
        {"lbEqOut1",
         " PEQ       Frequency              Q                    Gain                 "
         "Type                Bypass"},
        {"lbFftParamInB", "Frequency  ( ← / → )      Q(＋/－)     Gain (  ↑ / ↓  )"},
        {"lbStatus", "Slope"},
        {"lbFirWinOut4", "Win"},
        {"lbCompKneeInD", "Knee"},
        {"lbLimitKneeOut2", "Knee"},
        {"lbDelayUnit", "Unit"},
        {"lbGateName", "In A  Gate"},
        {"lbCompName", "In A  RMS Compressor"},
        {"lbLimitName", "Out 1  Peak Limit"},
    };
    // The expected texts are UTF-8 literals holding arrows, full-width signs and Chinese, so they
    // are decoded with fromUtf8 and not with QString's Latin-1 path.
    for (const Case& c : cases) EXPECT_EQ(Text(c.name), QString::fromUtf8(c.text)) << c.name;
    // The PEQ panel's type lists and bypass buttons are captioned by the same pass as the window's
    // own controls.
    EXPECT_EQ(peq->TypeList(0)->itemText(3), "LP -6dB");
    EXPECT_EQ(peq->BypassButton(0)->text(), "Bypass");
}

// A snapshot is taken in English, the language goes to Chinese and back, and the snapshot must
// match, so any caption the pass writes only on the way into Chinese shows up as a difference.
TEST_F(LanguageWindow, ChineseAndBackRestoresEveryCaption) {
    const QStringList names = {"File",        "Exit",        "Connected",          "LanguageSel",
                               "rzbMenuLink", "rzbPhaseInA", "rzbPhaseBackupOut3", "lbEqInA",
                               "lbStatus",    "lbGateName",  "lbLimitName",        "lPreset"};
    QStringList before;
    // The names are plain ASCII, so the Latin-1 bytes are the same name that Text looks up.
    for (const QString& n : names) before << Text(n.toLatin1());

    // The action is passed as the sender. The handler then ticks only that item and records
    // "ChineseGB" as the language name.
    w.ChineseSimplifiedClick(chinese);
    EXPECT_EQ(w.languageName, "ChineseGB");
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(english->isChecked());
    EXPECT_FALSE(traditional->isChecked());
    EXPECT_EQ(Text("File"), "文件");
    EXPECT_EQ(Text("LanguageSel"), "Language");
    EXPECT_EQ(Text("ChineseSimplified"), "中文");
    EXPECT_EQ(Text("English"), "English");
    EXPECT_EQ(Text("rzbPhaseInA"), "反相");
    EXPECT_EQ(Text("rzbPhaseBackupOut3"), "正相");
    EXPECT_EQ(Text("lbGateName"), "In A  噪声门");
    EXPECT_EQ(peq->TypeList(0)->itemText(0), "峰值");
    EXPECT_EQ(peq->BypassButton(0)->text(), "旁通");

    w.EnglishClick(english);
    EXPECT_EQ(w.languageName, "English");
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(chinese->isChecked());
    QStringList after;
    for (const QString& n : names) after << Text(n.toLatin1());
    EXPECT_EQ(after, before);
    EXPECT_EQ(peq->TypeList(0)->itemText(0), "Peak");
}

// The states change after the constructor's pass, and the Chinese-and-back round trip runs the
// pass again. The captions must follow the new states: online gives "Disconnect" and "OnLine", and
// the buttons now read the other way round. For limitChannel 8, counting outputs from channel 4 as
// Out 1, 8 - 4 + 1 = 5.
TEST_F(LanguageWindow, PassTakesStatesAtItsMoment) {
    w.sequences->online = true;
    phaseInA->SetDown(false);
    phaseBackupOut3->SetDown(true);
    w.limitChannel = 8;  // output 5
    w.ChineseSimplifiedClick(chinese);
    w.EnglishClick(english);
    EXPECT_EQ(Text("Connected"), "Disconnect");
    EXPECT_EQ(Text("rzbMenuLink"), "OnLine");
    EXPECT_EQ(Text("rzbPhaseInA"), "Normal");
    EXPECT_EQ(Text("rzbPhaseBackupOut3"), "Inverse");
    EXPECT_EQ(Text("lbLimitName"), "Out 5  Peak Limit");
}

// Clicking the item that is already ticked, or giving a sender that is not one of the menu's
// actions (even one that carries a Tag property), or giving none, must leave the language and
// every caption as they were.
TEST_F(LanguageWindow, TickedLanguageOrAnotherSenderChangesNothing) {
    w.findChild<QLabel*>("lPreset")->setText("untouched");
    w.EnglishClick(english);  // already ticked
    EXPECT_EQ(Text("lPreset"), "untouched");
    EXPECT_TRUE(english->isChecked());

    QPushButton notAMenuItem;
    notAMenuItem.setProperty("Tag", 0);
    w.ChineseSimplifiedClick(&notAMenuItem);
    w.ChineseSimplifiedClick(nullptr);
    EXPECT_EQ(w.languageName, "English");
    EXPECT_EQ(Text("lPreset"), "untouched");
}

TEST_F(LanguageWindow, MenuItemsRunTheLanguageHandlers) {
    ostrel::MainStartLanguage(w);  // a second start connects nothing twice
    // trigger goes through the menu item's connection and not through a direct call, so this
    // checks the wiring that MainStartLanguage makes.
    chinese->trigger();
    EXPECT_EQ(w.languageName, "ChineseGB");
    EXPECT_EQ(Text("File"), "文件");
    english->trigger();
    EXPECT_EQ(w.languageName, "English");
    EXPECT_EQ(Text("File"), "File");
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(chinese->isChecked());

    // A click on the ticked item (which flips its tick on its own) keeps it
    // ticked and writes no caption.
    w.findChild<QLabel*>("lPreset")->setText("untouched");
    english->trigger();
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(chinese->isChecked());
    EXPECT_EQ(Text("lPreset"), "untouched");
}

// Qt's own texts follow the language, from Qt's translations where they are
// installed; without them the window speaks Chinese all the same and Qt's
// texts stay English.
TEST_F(LanguageWindow, QtOwnTextsFollowTheLanguage) {
    // Qt's own text for Cancel comes back as anything other than "Cancel" only while a Qt
    // translator for the current language is installed.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    struct Step {
        const char* dir;  // "": where Qt keeps its translations
        QAction* item;
        bool qtChinese;
    };
    // The steps alternate languages, so every switch has to install or remove Qt's translator. The
    // missing folder shows Chinese being chosen when Qt's files cannot be found.
    for (const Step& step : {Step{"", chinese, true}, Step{"", english, false},
                             Step{"", chinese, true}, Step{"", english, false},
                             Step{"/nonexistent", chinese, false}, Step{"", english, false}}) {
        // The folder is set before the trigger, so the switch it starts looks there.
        w.qtTranslationsDir = step.dir;
        step.item->trigger();
        EXPECT_EQ(cancel() != "Cancel", step.qtChinese)
            << step.dir << " " << cancel().toStdString();
        // The window's own caption has to match its table at every step, whatever became of Qt's
        // translator.
        EXPECT_EQ(w.findChild<QAction*>("File")->text(), w.GetLangString("SID_FILE"));
    }
}

}  // namespace f_main_language_test
