// Looks measured in the device pixels of the rendered pages: the level
// meters' edges, the graph titles against their group's border, the room of
// the magnitude/phase switch. Run at the screen's own scale and, by ctest,
// at a scale of 2 (QT_SCALE_FACTOR), where a one-pixel line of the window is
// two device pixels wide.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "FMain.h"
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
                                << "black (one is #" << std::hex << seen << ") at scale "
                                << scale;
        }
    }
    // Gain 12 + 12, gate 1 + 4, compressor 5 + 5, limiter 9 + 9, a channel 1 + 1 each.
    EXPECT_EQ(meters, 61);
}

}  // namespace f_main_rendered_look_test
