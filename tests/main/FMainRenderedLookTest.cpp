// Looks measured in the device pixels of the rendered pages: the level
// meters' edges, the graph titles against their group's border, the room of
// the magnitude/phase switch. Run at the screen's own scale and, by ctest,
// at a scale of 2 (QT_SCALE_FACTOR), where a one-pixel line of the window is
// two device pixels wide.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "FMain.h"
#include "LPageTable.h"
#include "LProgressBar.h"
#include "LVclControls.h"
#include "MouseClick.h"
#include "TestPump.h"

namespace f_main_rendered_look_test {

namespace {

using namespace std::chrono_literals;

QImage Picture(QWidget* area) {
    return area->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounding box of the device pixels that differ between two pictures of
// the same area, inside `within`.
QRect Changed(const QImage& a, const QImage& b, const QRect& within) {
    QRect box;
    const QRect area = within & a.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// The largest difference of a colour channel between two colours.
int Distance(QRgb p, QColor ground) {
    return std::max({std::abs(qRed(p) - ground.red()), std::abs(qGreen(p) - ground.green()),
                     std::abs(qBlue(p) - ground.blue())});
}

// The largest Distance from `ground` inside `area`, and where it is.
int Farthest(const QImage& picture, const QRect& area, QColor ground, QPoint& at) {
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const int d = Distance(picture.pixel(x, y), ground); d > most)
                most = d, at = QPoint(x, y);
    return most;
}

// A widget's rectangle in `area`, in device pixels of `scale`.
QRect DeviceRect(const QWidget* w, const QWidget* area, qreal scale) {
    const QPoint at = w->mapTo(area, QPoint(0, 0));
    const auto device = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    return QRect(QPoint(device(at.x()), device(at.y())),
                 QPoint(device(at.x() + w->width()) - 1, device(at.y() + w->height()) - 1));
}

struct Window {
    TfmMain w;
    Window() {
        w.show();
        testsupport::Pump(10ms);
    }
    void Page(const QString& name) {
        testsupport::MouseClick(w.Find<TRzBmpButton>("rzbMenu" + name));
        testsupport::Pump(5ms);
    }
};

// Whether a colour is within a few steps of `ground` in each channel (the
// shades inside a group box's frame are).
bool Ground(QRgb p, QColor ground) {
    return Distance(p, ground) <= 4;
}

// The ink of what a change to a widget takes away from `area`'s picture.
QRect InkOf(QWidget* area, const QImage& with, const QRect& within,
            const std::function<void()>& take, const std::function<void()>& give) {
    take();
    const QImage without = Picture(area);
    give();
    return Changed(with, without, within);
}

}  // namespace

// Every level meter and limit lamp: the segments' black outline runs down
// the meter's right edge, to its last device pixel, on every page that has
// meters.
TEST(RenderedLook, EveryMeterEndsInItsOutlineOnTheRight) {
    Window t;
    int meters = 0;
    for (const char* page : {"Gain", "Gate", "Comp", "Limit", "InA", "Out1"}) {
        t.Page(page);
        const QImage picture = Picture(&t.w);
        const qreal scale = picture.devicePixelRatio();
        for (const LProgressBar* m : t.w.findChildren<LProgressBar*>()) {
            if (!m->isVisible()) continue;
            ++meters;
            const QRect r = DeviceRect(m, &t.w, scale);
            int wrong = 0;
            QRgb seen = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                const QRgb p = picture.pixel(r.right(), y) & 0xffffff;
                if (p != 0) ++wrong, seen = p;
            }
            EXPECT_EQ(wrong, 0) << page << " " << m->objectName().toStdString() << ": " << wrong
                                << " of " << r.height() << " pixels of its right edge are not "
                                << "black (one is #" << std::hex << seen << ") at scale " << scale;
        }
    }
    // Gain 12 + 12, gate 1 + 4, compressor 5 + 5, limiter 9 + 9, a channel 1 + 1 each.
    EXPECT_EQ(meters, 61);
}

// The title over each page's graph stands on clear ground: no line of its
// group's border runs through the text, nor within a pixel above it or two
// beside it. (Below it the graph may start at once, as on the compressor
// page, whose box leaves its title 12 pixels above the graph.)
TEST(RenderedLook, GraphTitlesStandClearOfTheirGroupsBorder) {
    Window t;
    struct Title {
        const char* page;
        QString label;
    };
    std::vector<Title> titles = {{"Gate", "lbGateName"},    {"Comp", "lbCompName"},
                                 {"Limit", "lbLimitName"},  {"Gain", "lbFftGainIn"},
                                 {"Gain", "lbFftGainOut"},  {"Delay", "lbFftDelayIn"},
                                 {"Delay", "lbFftDelayOut"}};
    for (int c = 0; c < 12; ++c) {
        const QString page = TfmMain::ChannelSuffixQ(c);
        titles.push_back({ostrel::kPageNames[static_cast<std::size_t>(c)], "lbFftChannel" + page});
    }
    for (const bool chinese : {false, true}) {
        if (chinese) t.w.MenuItem("ChineseSimplified")->trigger();
        for (const Title& title : titles) {
            t.Page(title.page);
            auto* label = t.w.Find<QLabel>(title.label);
            ASSERT_NE(label, nullptr) << title.label.toStdString();
            ASSERT_TRUE(label->isVisible()) << title.label.toStdString();
            QWidget* group = label->parentWidget();
            SCOPED_TRACE(title.label.toStdString() + " \"" + label->text().toStdString() + "\"");
            // The text alone, seen by drawing it in no colour.
            const QImage with = Picture(group);
            const QPalette shown = label->palette();
            QPalette none = shown;
            for (auto g : {QPalette::Active, QPalette::Inactive})
                none.setColor(g, QPalette::WindowText, Qt::transparent);
            label->setPalette(none);
            const QImage without = Picture(group);
            label->setPalette(shown);
            const qreal scale = with.devicePixelRatio();
            const QRect ink = Changed(with, without, DeviceRect(label, group, scale));
            ASSERT_FALSE(ink.isEmpty()) << "no text";
            const int side = static_cast<int>(std::lround(2 * scale)),
                      edge = static_cast<int>(std::lround(scale));
            const QRect around = ink.adjusted(-side, -edge, side, 0);
            QPoint at;
            const int far = Farthest(without, around, label->palette().color(QPalette::Window), at);
            EXPECT_LE(far, 4) << "a line at (" << at.x() << ", " << at.y()
                              << ") in the text's room " << around.left() << ".." << around.right()
                              << " x " << around.top() << ".." << around.bottom() << " at scale "
                              << scale;
        }
    }
}

// The magnitude/phase switch at the right end of each channel page's top
// row: the show-all button before it keeps room around its caption, each
// circle stands clear of what precedes it, and the whole switch lies inside
// its group's border, clear of it and of the plot below.
TEST(RenderedLook, MagnitudePhaseSwitchHasRoomOnEveryChannelPage) {
    Window t;
    for (const bool chinese : {false, true}) {
        if (chinese) t.w.MenuItem("ChineseSimplified")->trigger();
        for (int c = 0; c < 12; ++c) {
            const QString s = TfmMain::ChannelSuffixQ(c);
            t.Page(ostrel::kPageNames[static_cast<std::size_t>(c)]);
            auto* box = t.w.Find<QWidget>("rzgFft" + s);
            auto* showAll = t.w.Find<TRzBmpButton>("vrbEqShowAll" + s);
            auto* panel = t.w.Find<QWidget>("rzgShowMode" + s);
            auto* mag = t.w.Find<QRadioButton>("rbShowGain" + s);
            auto* phase = t.w.Find<QRadioButton>("rbShowPhase" + s);
            auto* plot = t.w.Find<QWidget>("fftDraw" + s);
            ASSERT_TRUE(box && showAll && panel && mag && phase && plot) << s.toStdString();
            SCOPED_TRACE(s.toStdString() + (chinese ? " in Chinese" : " in English"));
            const QImage with = Picture(box);
            const qreal scale = with.devicePixelRatio();
            const int px = static_cast<int>(std::lround(scale));
            const QColor ground = box->palette().color(QPalette::Window);

            // The caption of the show-all button, 5 pixels in from its edges.
            const QRect button = DeviceRect(showAll, box, scale);
            const QString caption = showAll->text();
            const QRect captionInk = InkOf(
                box, with, button, [&] { showAll->setText(QString()); },
                [&] { showAll->setText(caption); });
            ASSERT_FALSE(captionInk.isEmpty());
            EXPECT_GE(captionInk.left() - button.left(), 5 * px) << "room left of the caption";
            EXPECT_GE(button.right() - captionInk.right(), 5 * px) << "room right of the caption";

            // Each circle 4 pixels clear of what comes before it.
            const auto circle = [&](QRadioButton* b) {
                const QString text = b->text();
                b->setText(QString());
                const QImage bare = Picture(box);
                b->setText(text);
                return InkOf(
                    box, bare, DeviceRect(b, box, scale), [b] { b->hide(); }, [b] { b->show(); });
            };
            const QRect magCircle = circle(mag), phaseCircle = circle(phase);
            const QString magText = mag->text();
            const QRect magInk = InkOf(
                box, with, DeviceRect(mag, box, scale), [&] { mag->setText(QString()); },
                [&] { mag->setText(magText); });
            ASSERT_FALSE(magCircle.isEmpty() || phaseCircle.isEmpty() || magInk.isEmpty());
            EXPECT_GE(magCircle.left() - button.right() - 1, 4 * px)
                << "the magnitude circle against the show-all button";
            EXPECT_GE(phaseCircle.left() - magInk.right() - 1, 4 * px)
                << "the phase circle against the magnitude caption";

            // The switch inside the border, a pixel clear of its lines, and
            // above the plot.
            panel->hide();
            const QImage bare = Picture(box);
            panel->show();
            const QRect sw = Changed(with, bare, DeviceRect(panel, box, scale));
            int topLine = -1;
            for (int y = 0; y < sw.top(); ++y) {
                int lined = 0;
                for (int x = sw.left(); x <= sw.right(); ++x)
                    lined += !Ground(bare.pixel(x, y), ground);
                if (2 * lined > sw.width()) topLine = y;
            }
            ASSERT_GE(topLine, 0) << "the switch reaches up into the top border";
            EXPECT_GE(sw.top() - topLine - 1, px) << "the switch touches the top border";
            int rightLine = -1;
            const int middle = sw.center().y();
            for (int x = sw.right() + 1; x < bare.width() && rightLine < 0; ++x)
                if (!Ground(bare.pixel(x, middle), ground)) rightLine = x;
            ASSERT_GE(rightLine, 0) << "no border right of the switch";
            EXPECT_GE(rightLine - sw.right() - 1, px) << "the switch touches the right border";
            EXPECT_GE(DeviceRect(plot, box, scale).top() - sw.bottom() - 1, px)
                << "the switch touches the plot";
        }
    }
}

}  // namespace f_main_rendered_look_test
