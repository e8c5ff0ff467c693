// In Chinese, after a refresh from the model, no page and no dialog shows a
// text that is the English text of a key the Chinese table translates.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <map>
#include <string>

#include "FMain.h"
#include "LChannelDialogs.h"
#include "LLanguage.h"
#include "LLockDialogSet.h"
#include "LSimpleDialogs.h"
#include "LVclControls.h"
#include "TestPump.h"

namespace f_main_language_walk_test {

namespace {

// English text -> its key, for every key whose Chinese text differs.
std::map<QString, std::string> TranslatedEnglishTexts() {
    std::map<QString, std::string> out;
    for (std::string_view line : ostrel::EnglishTable()) {
        if (!line.starts_with("SID_")) continue;
        const std::string_view en = ostrel::LookupLangString(ostrel::EnglishTable(), line);
        const std::string_view zh =
            ostrel::LookupLangString(ostrel::SimplifiedChineseTable(), line);
        const QString text = QString::fromUtf8(en.data(), qsizetype(en.size())).trimmed();
        if (en != zh && !text.isEmpty()) out.emplace(text, std::string(line));
    }
    return out;
}

// Captions the forms fix in both languages (they come from no key): the page
// buttons, the FIR file and designer buttons, the side-chain type names, the
// About box's button and the panel-lock check boxes.
bool FormCaption(const QWidget* widget, const QString& text) {
    struct Fixed {
        const char* window;  // the window that holds it
        const char* prefix;  // of the control's name
        const char* caption;
    };
    static const Fixed kFixed[] = {
        {"fmMain", "rzbMenuGain", "Gain"},
        {"fmMain", "rzbMenuGate", "Gate"},
        {"fmMain", "sbOpenFirFile", "File"},
        {"fmMain", "sbOpenFile", "File"},
        {"fmMain", "bnFirOK", "OK"},
        {"fmMain", "cvdCompEqType", "Bypass"},
        {"fmAbout", "btnOK", "OK"},
        {"fmPanelLockSetup", "lbInDelay", "Input Delay"},
        {"fmPanelLockSetup", "lbOutDelay", "Output Delay"},
    };
    for (const Fixed& f : kFixed)
        if (widget->window()->objectName() == QLatin1String(f.window) &&
            widget->objectName().startsWith(QLatin1String(f.prefix)) &&
            text.trimmed() == QLatin1String(f.caption))
            return true;
    return false;
}

// A text in Chinese: it holds a CJK ideograph.
bool Chinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The texts a user reads on a widget.
QStringList TextsOf(QWidget* widget) {
    QStringList texts;
    if (auto* l = qobject_cast<QLabel*>(widget)) texts << l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) texts << b->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget)) texts << g->title();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) texts << e->text();
    if (auto* c = qobject_cast<QComboBox*>(widget))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    if (widget->isWindow()) texts << widget->windowTitle();
    return texts;
}

class LanguageWalk : public ::testing::Test {
  protected:
    LanguageWalk() {
        fmMain = &w;
        ostrel::CreateSimpleDialogs();
        ostrel::CreatePeqResetDialog();
        ostrel::CreateLockDialogs();
        ostrel::CreateCopyDialog();
    }
    ~LanguageWalk() override {
        ostrel::DestroyCopyDialog();
        ostrel::DestroyPeqResetDialog();
        ostrel::DestroyLockDialogs();
        ostrel::DestroySimpleDialogs();
        fmMain = nullptr;
    }

    // Every visible widget under root: its texts against the English ones.
    void Walk(QWidget* root, const QString& where) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            if (!widget->isVisible()) continue;
            for (const QString& text : TextsOf(widget)) {
                const auto found = english.find(text.trimmed());
                if (found != english.end() && !FormCaption(widget, text))
                    ADD_FAILURE() << where.toStdString() << ": "
                                  << widget->objectName().toStdString() << " shows \""
                                  << text.toStdString() << "\", the English text of "
                                  << found->second;
            }
        }
    }

    TfmMain w;
    const std::map<QString, std::string> english = TranslatedEnglishTexts();
};

}  // namespace

TEST_F(LanguageWalk, EveryControlTheCaptionPassNamesExists) {
    for (const QString& name : ostrel::LanguageCaptionNames())
        EXPECT_NE(w.Find<QObject>(name), nullptr) << name.toStdString();
}

TEST_F(LanguageWalk, ChineseRefreshLeavesNoEnglishText) {
    ASSERT_FALSE(english.empty());
    w.show();
    w.MenuItem("ChineseSimplified")->trigger();
    // States that choose captions: polarity inverted on some channels.
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);
    m.SetPolarity(1, 1);
    m.SetPolarity(7, 1);
    w.SetLoading(false);
    w.UpdateAllFromModel(m);
    QApplication::processEvents();

    for (QAction* action : w.menuBar()->actions()) {
        if (!action->isVisible()) continue;
        const auto found = english.find(action->text().trimmed());
        if (found != english.end())
            ADD_FAILURE() << "menu " << action->objectName().toStdString() << " shows "
                          << action->text().toStdString();
    }
    // Every page, through its page button.
    int pages = 0;
    for (auto* button : w.findChildren<TRzBmpButton*>()) {
        const QString name = button->objectName();
        if (!name.startsWith("rzbMenu") || name == "rzbMenuLink") continue;
        button->click();
        QApplication::processEvents();
        Walk(&w, "page " + name);
        ++pages;
    }
    EXPECT_GE(pages, 17);
    // Every dialog, as it shows itself.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == &w || top->parentWidget() != nullptr || top->isVisible()) continue;
        if (qobject_cast<QMenu*>(top) != nullptr) continue;
        top->show();
        QApplication::processEvents();
        Walk(top, "dialog " + top->objectName());
        top->hide();
    }
    // Dialogs the main window owns.
    for (QDialog* dialog : w.findChildren<QDialog*>()) {
        if (dialog->isVisible()) continue;
        dialog->show();
        QApplication::processEvents();
        Walk(dialog, "dialog " + dialog->objectName());
        dialog->hide();
    }
    // Qt's own windows: File > Open's file dialog, in Qt's translation.
    QStringList fileDialogTexts;
    testsupport::Soon(&w, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "File > Open shows no file dialog";
        Walk(dialog, "File > Open");
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        fileDialogTexts << dialog->findChild<QLabel*>("fileNameLabel")->text()
                        << dialog->findChild<QLabel*>("lookInLabel")->text()
                        << buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    w.MenuItem("Open")->trigger();
    ASSERT_EQ(fileDialogTexts.size(), 3);
    for (const QString& text : fileDialogTexts)
        EXPECT_TRUE(Chinese(text)) << "the file dialog shows \"" << text.toStdString() << '"';
}

}  // namespace f_main_language_walk_test
