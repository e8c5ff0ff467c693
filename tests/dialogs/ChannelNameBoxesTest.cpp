// The entry boxes of the two Channel Name windows show every name of eight
// characters whole, inside their frame with padding: wide letters, tails
// below the line, accents above capitals and the widest sign, typed key by
// key as a user types them. And the name boxes, the preset name's too, hold
// a name to what the processor keeps, by the rule the service refuses a
// longer name by: its bytes in the code page of names, so a preset name of
// 14 Latin letters or 7 Chinese characters (code page 936), a channel name
// of 8 or 4; keys past it are not taken, nor a paste, so nothing is cut
// when the name is sent.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <vector>

#include "FChNameList.h"
#include "FChannelName.h"
#include "FStoreName.h"
#include "LNameCodec.h"

namespace channel_name_boxes_test {

namespace {

void TypeInto(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
    box->clearFocus();  // no cursor in the picture
    QApplication::processEvents();
}

QImage Picture(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect Changed(const QImage& a, const QImage& b) {
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    return changed;
}

// The width of the text's ink drawn whole in the box's font.
int WholeInkWidth(const QLineEdit* box) {
    const QFontMetrics fm(box->font());
    QImage img(fm.horizontalAdvance(box->text()) + 4 * fm.height(), 3 * fm.height(),
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QImage blank = img.copy();
    {
        QPainter p(&img);
        p.setFont(box->font());
        p.setPen(Qt::black);
        p.drawText(2 * fm.height(), 2 * fm.height(), box->text());
    }
    return Changed(img, blank).width();
}

}  // namespace

TEST(ChannelNameBoxes, EveryNameShowsWholeInsideItsFrame) {
    TfmChNameList list;
    TfmChannelName one;
    list.show();
    one.show();
    QApplication::processEvents();
    std::vector<QLineEdit*> boxes;
    for (QLineEdit* box : list.findChildren<QLineEdit*>()) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 12U);
    boxes.push_back(one.edName);
    const QString names[] = {
        "WWWWWWWW",
        "MMMMMMMM",
        "gjpqyQgj",
        "jjjjjjjj",
        QString::fromUtf8("\xc3\xa1g_\xc3\xa9y|pq"),  // ág_éy|pq
        QString::fromUtf8("\xc3\x89\xc3\x80\xc3\x96\xc3\x87\xc3\x82\xc3\x8a\xc3\x9c\xc3\x91"),
        QString(8, QChar(0x2030)),  // per mille signs, wider still
    };
    for (QLineEdit* box : boxes) {
        const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
        const QFont own = box->font();
        for (const QString& name : names) {
            SCOPED_TRACE(testing::Message()
                         << box->objectName().toStdString() << " \"" << name.toStdString() << "\"");
            TypeInto(box, name);
            ASSERT_EQ(box->text(), name);
            const QImage with = Picture(box);
            const QString typed = box->text();
            box->setText(QString());
            const QImage without = Picture(box);
            box->setText(typed);
            const QRect ink = Changed(with, without);
            ASSERT_FALSE(ink.isEmpty());
            // A pixel clear of the frame on every side, and not cut.
            const QRect inner = box->rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1);
            EXPECT_TRUE(inner.contains(ink))
                << "ink " << ink.left() << ".." << ink.right() << " x " << ink.top() << ".."
                << ink.bottom() << " in a box of " << box->width() << " x " << box->height();
            EXPECT_LE(std::abs(ink.width() - WholeInkWidth(box)), 1) << "the name is cut";
        }
        // Eight wide letters keep the box's own font; a short name too.
        for (const QString& name : {QString("WWWWWWWW"), QString("Kick")}) {
            TypeInto(box, name);
            EXPECT_EQ(box->font(), own) << name.toStdString();
        }
    }
}

TEST(ChannelNameBoxes, ABoxTakesWhatTheProcessorKeepsInItsCodePage) {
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

}  // namespace channel_name_boxes_test
