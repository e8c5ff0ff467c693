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

namespace {

void ApplyAssign(const layout::Assign& a, QWidget* c) {
    if (!c) return;
    if (a.prop == layout::Prop::FontPixels) {
        QFont f = c->font();
        if (f.pixelSize() != a.value) {
            f.setPixelSize(a.value);
            c->setFont(f);
        }
        return;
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

}  // namespace

void TfmMain::LayOutPage(int page) {
    // Each rule set last ran at its own size (a size below the design runs
    // none and leaves the controls where they were): the page's controls
    // from those same passes.
    const layout::Pass pass = layout::LayoutPass(lastWidthRules, lastHeightRules);
    for (const layout::Assign& a : pass.assigns) {
        const QString name = QString::fromStdString(a.name);
        if (PageOfName(name) == page) ApplyAssign(a, Find<QWidget>(name));
    }
}

void TfmMain::ApplyLayout(int w, int h) {
    const layout::Pass pass = layout::LayoutPass(w, h);
    if (pass.widthRules) lastWidthRules = w;
    if (pass.heightRules) lastHeightRules = h;
    // A page not made yet is laid out when it is made.
    const PageHold hold(*this);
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
    for (const layout::Assign& a : pass.assigns)
        // The controls a part of the window has not placed yet are passed over.
        ApplyAssign(a, Find<QWidget>(QString::fromStdString(a.name)));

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
