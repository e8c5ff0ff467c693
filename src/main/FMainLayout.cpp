// Window layout on resize: the formulas of LMainLayout applied to the controls.
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>

#include "FMain.h"
#include "LMainLayout.h"
#include "LVclControls.h"

using namespace ostrel;

void TfmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfmMain::FormResize() {
    ApplyLayout(width(), height());
}

void TfmMain::ApplyLayout(int w, int h) {
    const layout::Pass pass = layout::LayoutPass(w, h);
    if (auto* scroll = qobject_cast<QScrollArea*>(centralWidget())) {
        const auto policy = pass.scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        scroll->setHorizontalScrollBarPolicy(policy);
        scroll->setVerticalScrollBarPolicy(policy);
        // The page area keeps at least its design size; the scroll bars show the rest.
        if (QWidget* inner = scroll->widget()) {
            const int extraW = pass.widthRules ? w - layout::kDesignWidth : 0;
            const int extraH = pass.heightRules ? pass.extraHeight : 0;
            inner->setMinimumSize(1115 + extraW, 668 + extraH);
        }
    }
    if (pass.heightRules) extraHeight = pass.extraHeight;
    for (const layout::Assign& a : pass.assigns) {
        // The controls a part of the window has not placed yet are passed over.
        auto* c = Find<QWidget>(QString::fromStdString(a.name));
        if (!c) continue;
        if (a.prop == layout::Prop::FontPixels) {
            QFont f = c->font();
            if (f.pixelSize() != a.value) {
                f.setPixelSize(a.value);
                c->setFont(f);
            }
            continue;
        }
        QRect g = c->geometry();
        switch (a.prop) {
            case layout::Prop::Left:
                g.moveLeft(a.value);
                break;
            case layout::Prop::Top:
                g.moveTop(a.value);
                break;
            case layout::Prop::Width:
                g.setWidth(a.value);
                break;
            case layout::Prop::Height:
                g.setHeight(a.value);
                break;
            case layout::Prop::FontPixels:
                break;
        }
        c->setGeometry(g);
    }

    // Delay markers follow their sliders and the line width.
    for (int ch = 0; ch < 12; ++ch) {
        auto* slider = Control<TAdvTrackBar>("isDelay", ch);
        auto* line = Control<QLabel>("lbDelayLine", ch);
        auto* marker = Control<QWidget>("imDelay", ch);
        auto* time = Control<QLabel>("lbFftDelayTime", ch);
        if (!slider || !line || !marker || !time) break;
        const int left =
            layout::DelayMarkerLeft(slider->Position(), line->x(), line->width(), slider->Max());
        marker->move(left, marker->y());
        time->move(left + 30, marker->y() + marker->height() / 4);
    }
    if (mainArea) {
        mainArea->hide();
        mainArea->show();
    }
    // The dashed lines up to the markers where they now stand.
    for (int ch = 0; ch < 12; ++ch) PlaceDelayMarker(ch);
}
