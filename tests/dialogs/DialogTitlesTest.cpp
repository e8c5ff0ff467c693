// Every small window shows its whole caption in its title bar, in both
// languages.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <memory>
#include <vector>

#include "FAbout.h"
#include "FChNameList.h"
#include "FChannelName.h"
#include "FCopy.h"
#include "FExit.h"
#include "FFactory.h"
#include "FInformation.h"
#include "FLockConfirm.h"
#include "FLockMode.h"
#include "FLockPassWord.h"
#include "FLockSetup.h"
#include "FMain.h"
#include "FPanelLockSetup.h"
#include "FPeqRst.h"
#include "FProcess.h"
#include "FRecallPreset.h"
#include "FStoreName.h"
#include "FStorePreset.h"
#include "NetLoopbackOnly.h"

namespace dialog_titles_test {

namespace {

std::vector<std::unique_ptr<LDialogFrame>> AllDialogs() {
    std::vector<std::unique_ptr<LDialogFrame>> d;
    d.emplace_back(new TfmAbout);
    d.emplace_back(new TfmChNameList);
    d.emplace_back(new TfmChannelName);
    d.emplace_back(new TfmCopy);
    d.emplace_back(new TfmExit);
    d.emplace_back(new TfmFactory);
    d.emplace_back(new TfmInformation);
    d.emplace_back(new TfmLockConfirm);
    d.emplace_back(new TfmLockMode);
    d.emplace_back(new TfmLockPassWord);
    d.emplace_back(new TfmLockSetup);
    d.emplace_back(new TfmPanelLockSetup);
    d.emplace_back(new TfmPeqRst);
    d.emplace_back(new TfmProcess);
    d.emplace_back(new TfmRecallPreset);
    d.emplace_back(new TfmStoreName);
    d.emplace_back(new TfmStorePreset);
    return d;
}

// The caption's width in the title bar's bold face, plus the bar's own room.
int TitleNeed(const QWidget& w) {
    QFont f = w.font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(w.windowTitle()) + LDialogFrame::kTitleChrome;
}

TEST(DialogTitles, EveryCaptionFitsItsTitleBarInBothLanguages) {
    TfmMain main;
    for (const char* language : {"English", "ChineseSimplified"}) {
        main.MenuItem(language)->trigger();
        for (auto& d : AllDialogs()) {
            d->show();
            EXPECT_FALSE(d->windowTitle().isEmpty()) << d->metaObject()->className();
            EXPECT_GE(d->width(), TitleNeed(*d)) << language << " " << d->metaObject()->className()
                                                 << " \"" << d->windowTitle().toStdString() << "\"";
            // Widening keeps the controls where the window shows them (the
            // panel lock's status column lies right of its window by design).
            for (auto* child : d->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!child->isVisibleTo(d.get())) continue;
                EXPECT_TRUE(child->x() >= 0 && child->x() < d->width() && child->y() >= 0)
                    << d->metaObject()->className() << " " << child->objectName().toStdString();
            }
            d->hide();
        }
    }
}

}  // namespace

}  // namespace dialog_titles_test
