// The faces (style sheets) of a dialog's buttons and group boxes wait for the
// dialog to show: showing the main window polishes the hidden dialogs it
// holds, and that no longer parses and styles their faces. A dialog shown
// later still opens as one whose widgets had their faces from the start: the
// same size, the same place and the same pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QRect>
#include <QScopeGuard>
#include <functional>
#include <memory>

#include "FCopy.h"
#include "FExit.h"
#include "FInOutSelect.h"
#include "FInformation.h"
#include "FLockPassWord.h"
#include "FPanelLockSetup.h"
#include "LDeferredStyleSheet.h"

namespace dialog_faces_test {

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Whether any button or group box of the dialog has its face yet.
bool AnyFace(const QWidget& dialog) {
    for (const QWidget* w : dialog.findChildren<QWidget*>())
        if ((qobject_cast<const QPushButton*>(w) || qobject_cast<const QGroupBox*>(w)) &&
            !w->styleSheet().isEmpty())
            return true;
    return false;
}

struct Kind {
    const char* name;
    std::function<QDialog*(QWidget*)> make;
};

}  // namespace

TEST(DialogFaces, ADialogPolishedHiddenOpensAsOneThatHadItsFacesFromTheStart) {
    // A text cursor that does not blink: the two pictures of a dialog with an
    // entry box are taken apart, and a loaded machine may take its time.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    // A message body that is not of fixed size, fixed-size columns, and
    // group boxes of buttons and lists placed by hand.
    const Kind kinds[] = {
        {"exit", [](QWidget* p) { return new TfmExit(p); }},
        {"information", [](QWidget* p) { return new TfmInformation(p); }},
        {"password", [](QWidget* p) { return new TfmLockPassWord(p); }},
        {"panel lock", [](QWidget* p) { return new TfmPanelLockSetup(p); }},
        {"in/out select", [](QWidget* p) { return new TfmInOutSelect(p); }},
        {"copy", [](QWidget* p) { return new TfmCopy(p); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // From the start: the faces given before anything polishes the dialog.
        QMainWindow earlyHost;
        QDialog* early = kind.make(&earlyHost);
        ostrel::GiveWaitingStyleSheets(early);
        EXPECT_TRUE(AnyFace(*early));

        // As in the program: the main window shows first and polishes the
        // hidden dialog without its faces.
        QMainWindow lateHost;
        QDialog* late = kind.make(&lateHost);
        lateHost.show();
        Settle();
        EXPECT_TRUE(late->testAttribute(Qt::WA_WState_Polished));
        EXPECT_FALSE(AnyFace(*late));

        // One at a time, so that each opens as the active window.
        const auto open = [](QDialog& dialog) {
            dialog.show();
            Settle();
            struct Seen {
                QRect geometry;
                QImage picture;
            } seen{dialog.geometry(), dialog.grab().toImage()};
            dialog.hide();
            return seen;
        };
        const auto fromStart = open(*early);
        const auto shownLate = open(*late);
        EXPECT_TRUE(AnyFace(*late));
        EXPECT_EQ(shownLate.geometry, fromStart.geometry);
        EXPECT_EQ(shownLate.picture, fromStart.picture);
    }
}

TEST(DialogFaces, AFaceGivenOnceIsNotGivenAgain) {
    // A widget shown on its own takes its face from its first resize; a
    // later call for its window neither gives it again nor fails.
    QWidget host;
    auto* button = new QPushButton("OK", &host);
    ostrel::SetStyleSheetWhenShown(button, "QPushButton { color: red; }");
    host.show();
    Settle();
    EXPECT_EQ(button->styleSheet(), "QPushButton { color: red; }");
    button->setStyleSheet("QPushButton { color: blue; }");
    ostrel::GiveWaitingStyleSheets(&host);
    Settle();
    EXPECT_EQ(button->styleSheet(), "QPushButton { color: blue; }");
}

}  // namespace dialog_faces_test
