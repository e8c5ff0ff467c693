// The name boxes hold a name to what the processor keeps, by the rule the
// service refuses a longer name by: the name's bytes in the code page of
// names, so a preset name of 14 Latin letters or 7 Chinese characters (code
// page 936), a channel name of 8 or 4. Keys past it are not taken, nor a
// paste, so nothing is cut when the name is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "FChannelName.h"
#include "FStoreName.h"
#include "LNameCodec.h"

namespace name_box_limit_test {

namespace {

void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

}  // namespace

TEST(NameBoxLimit, ABoxTakesWhatTheProcessorKeepsInItsCodePage) {
    TfmStoreName store;
    store.SetStoreMode(1);
    TfmChannelName channel;
    const QString han = QString::fromUtf8("音乐会演出之夜好的");
    struct Case {
        QLineEdit* box;
        ostrel::NameCodePage page;
        QString typed;
        QString held;
    } cases[] = {
        {store.edName, ostrel::NameCodePage::cp1252, "Band night 2026 x", "Band night 202"},
        {store.edName, ostrel::NameCodePage::cp1252, QString::fromUtf8("Crème brûlée!!!"),
         QString::fromUtf8("Crème brûlée!!")},
        {store.edName, ostrel::NameCodePage::cp936, han, han.left(7)},
        {store.edName, ostrel::NameCodePage::cp936, "Hall " + han, "Hall " + han.left(4)},
        {channel.edName, ostrel::NameCodePage::cp1252, "Subwoofer", "Subwoofe"},
        {channel.edName, ostrel::NameCodePage::cp936, han, han.left(4)},
    };
    for (const Case& c : cases) {
        ostrel::SetNameCodePage(c.page);
        TypeInto(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.held) << c.typed.toStdString();
        // A paste past it is not taken at all.
        c.box->setText(QString());
        c.box->insert(c.typed);
        EXPECT_EQ(c.box->text(), QString()) << c.typed.toStdString();
    }
    ostrel::SetNameCodePage(ostrel::NameCodePage::cp1252);
}

}  // namespace name_box_limit_test
