// Texts that must show whole in little room, measured in the pixels of the
// rendered pages at several window sizes: the matrix page's name boxes with
// the widest, tallest and deepest names a channel can have, the delay
// page's time labels with the longest values at the far end of their lines,
// and the labels of a response plot's blocks a few hertz apart.
// Run at the screen's own scale and, by ctest, at 1.5 and 2
// (QT_SCALE_FACTOR): each line's ink stays inside its box or panel with a
// pixel clear, apart from the other line, and is not cut.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FMain.h"
#include "LFitText.h"
#include "LMainLayout.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LMyFFTDrawPhase.h"
#include "LPlotSection.h"
#include "LVclControls.h"
#include "MouseClick.h"
#include "TestPump.h"
#include "WindowMouse.h"

namespace f_main_whole_text_test {

namespace {

using namespace std::chrono_literals;

struct Size {
    int width, height;
};
// The design size, one between and a maximised one on a full-HD screen.
constexpr Size kSizes[] = {{1125, 727}, {1500, 880}, {1920, 1050}};

QString Row(int channel) {
    return QString::fromStdString(ostrel::layout::ChannelSuffix(channel));
}

// Device pixels that differ between two pictures of the same area, inside
// `within`.
QRect Changed(const QImage& a, const QImage& b, const QRect& within) {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    const QRect area = within & a.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (p[x] == q[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage Picture(QWidget* area) {
    return area->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A widget's rectangle in `area`, in device pixels of `scale`.
QRectF DeviceRect(QWidget* w, QWidget* area, qreal scale) {
    const QRectF r(w->mapTo(area, QPoint(0, 0)), w->size());
    return QRectF(r.topLeft() * scale, r.size() * scale);
}

// The width of the ink of a text drawn whole in the font a label drew it in.
int WholeInkWidth(const ostrel::LFitLabel* l, qreal scale) {
    QFont f = l->font();
    f.setPixelSize(l->DrawnPixelSize());
    const QFontMetricsF fm(f);
    QImage img(static_cast<int>((fm.horizontalAdvance(l->text()) + 4 * fm.height()) * scale),
               static_cast<int>(3 * fm.height() * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(scale, scale);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QPointF(2 * fm.height(), 1.5 * fm.height()), l->text());
    }
    QImage blank(img.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    return Changed(img, blank, img.rect()).width();
}

// The ink lies inside `room` (device pixels, edges at fractions allowed).
::testing::AssertionResult Inside(const QRect& ink, const QRectF& room) {
    if (ink.isEmpty()) return ::testing::AssertionFailure() << "no ink";
    if (ink.left() >= room.left() - 1e-6 && ink.top() >= room.top() - 1e-6 &&
        ink.right() + 1 <= room.right() + 1e-6 && ink.bottom() + 1 <= room.bottom() + 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "ink " << ink.left() << ".." << ink.right() << " x " << ink.top() << ".."
           << ink.bottom() << " leaves " << room.left() << ".." << room.right() << " x "
           << room.top() << ".." << room.bottom();
}

// With OSTREL_RENDER_DIR set, the picture goes there.
void Render(const QImage& picture, const QString& what, Size size, qreal scale) {
    if (const char* dir = std::getenv("OSTREL_RENDER_DIR"))
        picture.save(QString("%1/%2-%3x%4-scale%5.png")
                         .arg(dir, what)
                         .arg(size.width)
                         .arg(size.height)
                         .arg(scale));
}

struct Window {
    TfmMain w;
    Window() { w.show(); }
    void Resize(Size s) {
        w.resize(s.width, s.height);
        testsupport::Pump(10ms);
    }
    void Page(const QString& name) {
        testsupport::MouseClick(w.Find<TRzBmpButton>("rzbMenu" + name));
        testsupport::Pump(5ms);
    }
};

}  // namespace

// Each name box holds the channel's number above its name. Names of eight
// bytes as the Channel Name windows take them (code page 1252 here): wide
// letters, tails below the line, accents above capitals and the widest
// sign; and a short name, which keeps the box's own font. At the design
// size every output's number and name but the row of the widest sign is
// drawn at 9 pixels or more, where accents and tails read; the output boxes
// grow with the window, across and down.
TEST(WholeText, MatrixNamesShowWholeInsideTheirBoxes) {
    const char* const names[] = {
        "WWWWWWWW",
        "MMMMMMMM",
        "gjpqyQgj",
        "jjjjjjjj",
        "\xe1g_\xe9y|pq",                    // ág_éy|pq
        "\xc9\xc0\xd6\xc7\xc2\xca\xdc\xd1",  // ÉÀÖÇÂÊÜÑ
        "\xc9\xc0\xd6\xdc\xc9\xc0\xd6\xdc",  // ÉÀÖÜÉÀÖÜ
        "gjpqyg_g",
        "\x89\x89\x89\x89\x89\x89\x89\x89",  // per mille signs
        "Kick",
    };
    const char* const widestSign = names[8];
    QSize designBox[12];
    Window t;
    t.Page("Matrix");
    auto* area = t.w.Find<QWidget>("rzgFftMatrix");
    ASSERT_NE(area, nullptr);
    for (const Size& size : kSizes) {
        t.Resize(size);
        for (const char* const& name : names) {
            for (int c = 0; c < 12; ++c) t.w.SetChannelName(c, name);
            testsupport::Pump(1ms);
            const QImage both = Picture(area);
            const qreal scale = both.devicePixelRatio();
            Render(both, QString("matrix-names-%1").arg(&name - names), size, scale);
            std::vector<QImage> without;  // line 0 hidden, line 1 hidden
            for (const char* line : {"lbMatrixName", "lbMatrixChName"}) {
                for (int c = 0; c < 12; ++c) t.w.Control<QWidget>(line, c)->hide();
                without.push_back(Picture(area));
                for (int c = 0; c < 12; ++c) t.w.Control<QWidget>(line, c)->show();
            }
            for (int c = 0; c < 12; ++c) {
                SCOPED_TRACE(testing::Message()
                             << Row(c).toStdString() << " \"" << name << "\" at " << size.width
                             << " x " << size.height << ", scale " << scale);
                const QRectF box = DeviceRect(t.w.Control<QWidget>("spMatrixName", c), area, scale);
                const QRect row =
                    DeviceRect(t.w.Control<QWidget>("plMatrix", c), area, scale).toAlignedRect();
                QRect ink[2];
                for (int k = 0; k < 2; ++k) {
                    ink[k] = Changed(both, without[std::size_t(k)], row);
                    auto* l = t.w.Control<ostrel::LFitLabel>(
                        k == 0 ? "lbMatrixName" : "lbMatrixChName", c);
                    ASSERT_NE(l, nullptr);
                    // Inside the 1-pixel border, a pixel clear of it, and
                    // the lines start two pixels in.
                    EXPECT_TRUE(
                        Inside(ink[k], box.adjusted(3 * scale, 2 * scale, -2 * scale, -2 * scale)))
                        << "line " << k;
                    EXPECT_LE(std::abs(ink[k].width() - WholeInkWidth(l, scale)), 1)
                        << "line " << k << " is cut";
                    if (std::string(name) == "Kick" && scale == 1.0) {
                        EXPECT_EQ(l->DrawnPixelSize(), QFontInfo(l->font()).pixelSize())
                            << "line " << k << " shrank though it fits";
                    }
                    if (&size == &kSizes[0] && c >= 4 && name != widestSign) {
                        EXPECT_GE(l->DrawnPixelSize(), 9) << "line " << k << " is too small";
                    }
                }
                EXPECT_GE(ink[1].top() - ink[0].bottom() - 1, 1) << "the lines touch";
                const QSize boxSize = t.w.Control<QWidget>("spMatrixName", c)->size();
                if (&size == &kSizes[0]) {
                    designBox[c] = boxSize;
                } else if (c >= 4) {
                    EXPECT_GT(boxSize.width(), designBox[c].width());
                    EXPECT_GT(boxSize.height(), designBox[c].height());
                }
            }
        }
    }
}

// The time label stands just right of its marker; at the far end of the
// line the longest value of each unit keeps inside the panel, a pixel clear
// of its edge, and clear of the marker.
TEST(WholeText, DelayValuesShowWholeAtTheEndOfTheirLines) {
    Window t;
    t.Page("Delay");
    testsupport::WindowMouse mouse(t.w);
    for (const Size& size : kSizes) {
        t.Resize(size);
        for (int unit = 0; unit < 3; ++unit) {
            testsupport::MouseClick(t.w.Find<QWidget>(QString("rzbUnit%1").arg(unit)));
            for (int c = 0; c < 12; ++c) {
                // The marker dragged far past the line's end, then at the
                // line's middle.
                auto* marker = t.w.Control<QWidget>("imDelay", c);
                auto* line = t.w.Control<QWidget>("lbDelayLine", c);
                for (const int to : {line->width() + 200, line->width() / 2}) {
                    const QPoint from = marker->mapTo(&t.w, marker->rect().center());
                    const QPoint target = line->mapTo(&t.w, QPoint(to, line->height() / 2));
                    mouse.Drag(from, target - from);
                    testsupport::Pump(1ms);
                    auto* time = t.w.Control<ostrel::LFitLabel>("lbFftDelayTime", c);
                    ASSERT_NE(time, nullptr);
                    QWidget* panel = time->parentWidget();
                    SCOPED_TRACE(testing::Message()
                                 << Row(c).toStdString() << " \"" << time->text().toStdString()
                                 << "\" at " << size.width << " x " << size.height);
                    const QImage with = Picture(panel);
                    if (c == 11 && to > line->width())
                        Render(Picture(t.w.Find<QWidget>("rzgFftDelay")),
                               QString("delay-end-%1").arg(unit), size, with.devicePixelRatio());
                    time->hide();
                    const QImage without = Picture(panel);
                    time->show();
                    const qreal scale = with.devicePixelRatio();
                    const QRect ink = Changed(with, without, with.rect());
                    const QRectF inner(QPointF(panel->contentsRect().topLeft()) * scale,
                                       QSizeF(panel->contentsRect().size()) * scale);
                    EXPECT_TRUE(Inside(ink, inner.adjusted(scale, scale, -scale, -scale)));
                    EXPECT_GE(ink.left(), DeviceRect(marker, panel, scale).right())
                        << "the value lies on its marker";
                    EXPECT_LE(std::abs(ink.width() - WholeInkWidth(time, scale)), 1)
                        << "the value is cut";
                    EXPECT_FALSE(time->geometry().intersects(QRect(panel->width(), 0, 1000, 1000)))
                        << "the label reaches past its panel";
                }
            }
        }
    }
}

// A band at 40.3 Hz and the high-pass at 42.2 Hz, both at 0 dB: their
// markers stand where the plot puts them, a few pixels apart, and each label
// reads on its own, none on another, each inked where it is said to be.
TEST(WholeText, BlockLabelsOfNearBlocksReadApart) {
    Window t;
    t.Resize(kSizes[0]);
    t.Page("Out1");
    constexpr int kOut1 = 4;
    const auto type = [&](const char* box, const char* text) {
        auto* edit = t.w.Control<QLineEdit>(box, kOut1);
        ASSERT_NE(edit, nullptr) << box;
        testsupport::MouseClick(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    testsupport::MouseClick(t.w.Control<QWidget>("rzbLowCutBypass", kOut1));  // the high-pass on
    type("cvdLowCutFreq", "42.2");
    testsupport::MouseClick(t.w.Control<QWidget>("rzbEq1", kOut1));
    type("cvdEqFreq", "40.3");
    ASSERT_EQ(t.w.Control<QLineEdit>("cvdLowCutFreq", kOut1)->text(), "42.2Hz");
    ASSERT_EQ(t.w.Control<QLineEdit>("cvdEqFreq", kOut1)->text(), "40.3Hz");
    auto* plot = t.w.Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", kOut1);
    ASSERT_NE(plot, nullptr);
    // The curves follow at the window's next ticks.
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        return !t.w.tmEqCurve.isActive() && !t.w.tmHpLpCurve.isActive() &&
               !t.w.tmMouseEqCurve.isActive();
    }));
    const QImage shown = Picture(plot);
    Render(Picture(t.w.Control<QWidget>("rzgFft", kOut1)), "plot-labels", kSizes[0],
           shown.devicePixelRatio());
    const auto& labels = plot->BlockLabelsShown();
    const ostrel::plotgeo::Axes axes = plot->Geometry();
    int found = 0;
    for (const auto& [hz, text] : {std::pair{40.3, "1"}, std::pair{42.2, "HPF"}}) {
        SCOPED_TRACE(text);
        const auto l = std::find_if(labels.begin(), labels.end(),
                                    [&](const auto& x) { return x.text == text; });
        ASSERT_NE(l, labels.end());
        ++found;
        // The marker where its frequency and 0 dB put it.
        const QPoint marker = plot->GetBlockPos(l->slot);
        EXPECT_NEAR(marker.x(), axes.ScreenX(ostrel::FreqToPlotX(hz)), 1.5);
        EXPECT_NEAR(marker.y(), axes.ScreenY(0), 1);
    }
    EXPECT_EQ(found, 2);
    const QImage& page = plot->MainPage().Bitmap;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i].text.toStdString());
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_FALSE(labels[i].box.intersects(labels[k].box))
                << "on " << labels[k].text.toStdString();
        // White ink within its box.
        int ink = 0;
        const QRect box = labels[i].box & page.rect();
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(page.pixel(x, y)) > 200) ++ink;
        EXPECT_GT(ink, 4);
    }
}

}  // namespace f_main_whole_text_test
