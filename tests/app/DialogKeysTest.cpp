// The small windows as a user meets them in the program: the title bar of
// their kind, above the window they come from, and the keys users expect
// (Return confirms, Escape withdraws, Space confirms a box with no control).
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include "FLinkSel.h"
#include "LVclControls.h"
#include "NetLoopbackOnly.h"
#include "ProgramRig.h"

namespace dialog_keys_test {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::WhenModal;

namespace {

// A menu item, or clicks on controls of the main window ("click:a>b").
void Open(ProgramRig& rig, const QString& how) {
    if (how.startsWith("click:")) {
        for (const QString& name : how.mid(6).split('>')) UserClick(rig.Widget(name));
        return;
    }
    rig.MenuItem(how)->setVisible(true);  // hidden items as a build that shows them
    rig.Trigger(how);
}

// Opens a modal window as the user does and hands it to `answer`, which
// must close it; one left open fails and is closed, so nothing hangs.
QString OpenAndAnswer(ProgramRig& rig, const QString& how,
                      const std::function<void(QWidget*)>& answer) {
    QString seen;
    WhenModal modal([&](QWidget* top) {
        seen = top->objectName();
        answer(top);
        QTimer::singleShot(3000, top, [top] {
            if (!top->isVisible()) return;
            ADD_FAILURE() << top->objectName().toStdString() << " stayed open";
            if (auto* d = qobject_cast<QDialog*>(top)) d->done(-5);
        });
        return true;
    });
    Open(rig, how);
    EXPECT_TRUE(RunUntil([&] { return modal.Done(); })) << how.toStdString();
    return seen;
}

TEST(DialogWindows, TitleBarsAreOfTheirKindAndTheWindowsStayAboveTheMainWindow) {
    ProgramRig rig;
    struct Row {
        const char* open;
        const char* window;
        bool closeBox;  // the system menu with its close box; else no title-bar button
    };
    const Row rows[] = {
        {"Exit", "fmExit", false},
        {"FactoryDefault", "fmInformation", false},  // offline: "You Must Connect First !!"
        {"click:rzbMenuMatrix>lbMatrixChNameInA", "fmChannelName", false},
        {"Copy", "fmCopy", true},
        {"Link", "fmLinkSel", true},
        {"Rs232Code", "fmRs232CmdEnglish", true},
        {"ChNameList", "fmChNameList", true},
        {"About", "fmAbout", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        Qt::WindowFlags flags;
        bool fixedSize = false;
        const QWindow* above = nullptr;
        const QString seen = OpenAndAnswer(rig, row.open, [&](QWidget* top) {
            flags = top->windowFlags();
            fixedSize = top->minimumSize() == top->maximumSize();
            above = top->windowHandle()->transientParent();
            QTest::keyClick(top, Qt::Key_Escape);
        });
        EXPECT_EQ(seen, row.window);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), row.closeBox);
        EXPECT_EQ(bool(flags & Qt::WindowSystemMenuHint), row.closeBox);
        EXPECT_TRUE(fixedSize);
        EXPECT_EQ(above, rig.w->windowHandle());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Escape left it open";
    }
}

// The editor's icon: the PNGs of its menu entry, at the sizes it is drawn in.
bool IsEditorIcon(const QIcon& icon) {
    for (int size : {48, 256}) {
        const QImage drawn(QStringLiteral(":/icons/ostrel-editor-%1.png").arg(size));
        if (drawn.size() != QSize(size, size)) {
            ADD_FAILURE() << "no " << size << " px icon in the program's resources";
            return false;
        }
        const QImage shown = icon.pixmap(QSize(size, size)).toImage();
        if (shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) !=
            drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            return false;
    }
    return true;
}

TEST(DialogWindows, TheMainWindowAndTheDialogsShowTheEditorsIcon) {
    ProgramRig rig;
    EXPECT_TRUE(IsEditorIcon(rig.w->windowIcon()));
    EXPECT_TRUE(IsEditorIcon(rig.w->windowHandle()->icon())) << "the window system's icon";
    for (const char* open : {"About", "Copy"}) {
        SCOPED_TRACE(open);
        QIcon icon;
        OpenAndAnswer(rig, open, [&](QWidget* top) {
            icon = top->windowHandle()->icon();
            QTest::keyClick(top, Qt::Key_Escape);
        });
        EXPECT_TRUE(IsEditorIcon(icon));
    }
}

TEST(DialogWindows, ReturnConfirmsAndEscapeWithdraws) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const auto nameRequests = [&] {
        int n = 0;
        for (int code : rig.RequestCodes()) n += code == 0x3D;
        return n;
    };

    // The channel names: Escape drops what was typed, Return in a box sets it.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        rig.ClearRequests();
        OpenAndAnswer(rig, "ChNameList", [&](QWidget* top) {
            auto* box = top->findChild<QLineEdit*>("edMatrixChNameOut3");
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, "Sub");
            QTest::keyClick(box, key);
        });
        const bool set = key == Qt::Key_Return;
        EXPECT_EQ(rig.Widget<QLabel>("lbMatrixChNameOut3")->text(), set ? "Sub" : "Out3");
        // The name reaches the device through the link; a busy machine may
        // take its time, so the set name is awaited and the withdrawn one
        // given a while to show up if it were sent.
        if (set)
            EXPECT_TRUE(RunUntil([&] { return nameRequests() > 0; }));
        else
            apptest::RunFor(300);
        EXPECT_EQ(nameRequests(), set ? 1 : 0) << "after " << int(key);
    }

    // The link groups: Escape is Exit (the grid goes back to the groups in
    // force), Return is Set.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        OpenAndAnswer(rig, "Link", [&](QWidget* top) {
            UserClick(fmLinkSel->GridButton(1, 0));  // InB joins InA
            QTest::keyClick(top, key);
        });
        const bool set = key == Qt::Key_Return;
        EXPECT_EQ(rig.w->GetLinkMask(0), set ? 0x3 : 0x1);
        EXPECT_EQ(fmLinkSel->GridButton(1, 0)->Down(), set);
    }

    // A window whose one button closes it: Return closes it like Escape.
    EXPECT_EQ(
        OpenAndAnswer(rig, "TestTone", [](QWidget* top) { QTest::keyClick(top, Qt::Key_Return); }),
        "fmTest");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// An information box left with the keys is not a trap: Space or Return
// closes it, and the next failure shows its box again.
TEST(DialogWindows, SpaceOrReturnClosesTheInformationBox) {
    ProgramRig rig;
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Space}) {
        QString text;
        const QString seen = OpenAndAnswer(rig, "FactoryDefault", [&](QWidget* top) {
            text = top->findChild<QLabel*>("lbMessage")->text();
            QTest::keyClick(top, key);
        });
        EXPECT_EQ(seen, "fmInformation");
        EXPECT_EQ(text, "You Must Connect First !!");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << int(key);
    }
}

}  // namespace

}  // namespace dialog_keys_test
