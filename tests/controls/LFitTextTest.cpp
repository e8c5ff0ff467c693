// The label that shows its whole text in little room, and the line edit
// that keeps its whole text in view, measured in their pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>

#include "LFitText.h"

namespace l_fit_text_test {

using ostrel::LFitLabel;

namespace {

// Converts the grab to one pixel format so that two pictures compare pixel by pixel.
QImage Picture(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels that differ from the picture of the same widget without text.
QRect Ink(QWidget* parent, QLabel* label) {
    // Grabs the parent with the text, again with it cleared, then restores it; the union of
    // one-pixel rectangles where the two differ is the bounding box of the drawn text in the
    // parent's coordinates, and stays empty if nothing differs.
    const QImage with = Picture(parent);
    const QString text = label->text();
    label->setText(QString());
    const QImage without = Picture(parent);
    label->setText(text);
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

TEST(FitLabel, DrawsItsWholeTextInsideItsRoomInASmallerFontOnlyWhenItMust) {
    struct Case {
        const char* text;
        QRect geometry;  // in a 200 x 60 panel
        Qt::Alignment align;
        bool shrinks;
    };
    // Kick and Mid fit their 120-pixel room at 14 pixels; ten W in 60 pixels and four M in 40 must
    // shrink across, and gjpqy must shrink into an 8-pixel height.
    const Case cases[] = {
        {"Kick", {10, 10, 120, 24}, Qt::AlignLeft | Qt::AlignVCenter, false},
        {"WWWWWWWWWW", {10, 10, 60, 24}, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"gjpqy", {10, 10, 120, 8}, Qt::AlignLeft | Qt::AlignTop, true},
        {"MMMM", {10, 10, 40, 24}, Qt::AlignRight | Qt::AlignBottom, true},
        {"Mid", {10, 10, 120, 24}, Qt::AlignHCenter | Qt::AlignVCenter, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QFrame panel;
        panel.resize(200, 60);
        panel.setStyleSheet("background: black; color: white;");
        auto* label = new LFitLabel(c.text, &panel);
        QFont f = label->font();
        f.setPixelSize(14);
        label->setFont(f);
        label->setAlignment(c.align);
        label->setGeometry(c.geometry);
        panel.show();
        QApplication::processEvents();
        const QRect ink = Ink(&panel, label);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(c.geometry.contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // A drawn size under the 14 pixels set above is what counts as shrinking.
        EXPECT_EQ(label->DrawnPixelSize() < 14, c.shrinks) << label->DrawnPixelSize();
        if (c.align & Qt::AlignRight) {
            EXPECT_EQ(ink.right(), c.geometry.right());
        }
        // Centring is allowed one pixel of rounding.
        if (c.align & Qt::AlignHCenter) {
            EXPECT_LE(std::abs(ink.center().x() - c.geometry.center().x()), 1);
        }
    }
}

// The room of a label that reaches beyond the frame it lies on is the
// frame's inside, a given number of pixels clear of its edge.
TEST(FitLabel, KeepsInsideTheBoxItLiesOn) {
    QFrame panel;
    panel.resize(200, 60);
    panel.setStyleSheet("QFrame#box { border: 1px solid red; } QWidget { background: black; }");
    auto* box = new QFrame(&panel);
    box->setObjectName("box");
    box->setFrameShape(QFrame::Box);
    box->setGeometry(20, 10, 60, 30);
    auto* label = new LFitLabel("WWWWWWWW", &panel);
    label->setStyleSheet("color: white; background: transparent;");
    label->setGeometry(20, 10, 150, 30);
    label->KeepInside(box, 2);
    panel.show();
    QApplication::processEvents();
    const QRect ink = Ink(&panel, label);
    ASSERT_FALSE(ink.isEmpty());
    // The box's one-pixel border plus the 2-pixel clearance given to KeepInside puts the allowed
    // area 3 pixels in from each side, although the label itself reaches 150 pixels wide.
    const QRect inner = box->geometry().adjusted(1 + 2, 1 + 2, -1 - 2, -1 - 2);
    EXPECT_TRUE(inner.contains(ink))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST(KeepTextWhole, ALongTextTakesASmallerFontAndAShortOneTheBoxsOwn) {
    QLineEdit box;
    box.setFixedWidth(80);
    const QFont own = box.font();
    // Applied before any text is set; the height taken now must still hold after a long text has
    // shrunk the font.
    ostrel::KeepTextWhole(&box);
    const int height = box.height();
    box.setText("WWWWWWWWWWWW");
    EXPECT_LT(QFontInfo(box.font()).pixelSize(), QFontInfo(own).pixelSize());
    EXPECT_LE(QFontMetrics(box.font()).horizontalAdvance(box.text()), 80);
    EXPECT_EQ(box.height(), height);
    // A short text brings back exactly the box's own font, not only an equal size.
    box.setText("Kick");
    EXPECT_EQ(box.font(), own);
}

}  // namespace l_fit_text_test
