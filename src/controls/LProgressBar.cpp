#include "LProgressBar.h"

#include <QResizeEvent>
#include <algorithm>

#include "LColor.h"
#include "LShape.h"

using namespace ostrel;

LProgressBar::LProgressBar(QWidget* parent)
    : LProgressBar(parent, std::array<int, 3>{1, 1, 3}, QSize(kMeterWidth, kMeterHeight)) {}

LProgressBar::LProgressBar(QWidget* parent, const LMeterZones& zones, QSize size)
    : LProgressBar(parent, std::array<int, 3>{zones.firstNum, zones.secondNum, zones.thirdNum},
                   size) {
    Configure(zones);  // the counts are in place: the rest of the configuration
}

LProgressBar::LProgressBar(QWidget* parent, const std::array<int, 3>& counts, QSize size)
    : QFrame(parent),
      unlit_{ToQColor(kMeterFirstColor), ToQColor(kMeterSecondColor), ToQColor(kMeterThirdColor)},
      lit_{ToQColor(kMeterLFirstColor), ToQColor(kMeterLSecondColor), ToQColor(kMeterLThirdColor)} {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);  // inner and outer bevel, both lowered
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    resize(size);
    // The segments a new meter has (1, 1 and 3) and then those a change of
    // its zones adds, as a meter made with the defaults and set to `counts`
    // zone by zone has them: neighbours overlap, so the order of the
    // children is what the meter shows. Made so at once, a configured meter
    // costs no segments made only to go (some 150 in the main window).
    std::array<std::vector<LShape*>, 3> zone;
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < std::min(nums_[z], std::max(counts[z], 0)); ++i)
            zone[z].push_back(new LShape(this));
    for (int z = 0; z < 3; ++z) {
        for (int i = nums_[z]; i < counts[z]; ++i) {
            auto* segment = new LShape(this);
            segment->show();
            zone[z].push_back(segment);
        }
        nums_[z] = static_cast<int>(zone[z].size());
        for (LShape* segment : zone[z]) {
            segment->SetBrushColor(unlit_[z]);
            segments_.push_back(segment);
        }
    }
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setObjectName(QString("shape%1").arg(i + 1));
    LayoutSegments();
}

void LProgressBar::Configure(const LMeterZones& zones) {
    SetFirstNum(zones.firstNum);
    SetSecondNum(zones.secondNum);
    SetThirdNum(zones.thirdNum);
    SetMax(zones.max);
    SetSecondColor(ToQColor(zones.secondColor));
    SetLSecondColor(ToQColor(zones.lSecondColor));
}

void LProgressBar::SetPosition(int value) {
    if (value == position_) return;
    position_ = value > max_ ? max_ : (value < min_ ? min_ : value);
    const int n = SegmentCount();
    int lit = 0;
    // No segments or no positive scale: nothing to light, nothing to divide by.
    if (n > 0 && max_ > 0) {
        const float step = static_cast<float>(max_) / n;
        lit = static_cast<int>(static_cast<double>(position_) / static_cast<double>(step));
        lit = std::clamp(lit, 0, n);  // the scale starts at zero
        if (value >= max_ && lit < n) ++lit;
    }
    for (int k = n - 1; k >= n - lit; --k) {
        const QColor fill = segments_[k]->BrushColor();
        for (int zone = 0; zone < 3; ++zone) {
            if (fill == unlit_[zone]) {
                segments_[k]->SetBrushColor(lit_[zone]);
                break;
            }
        }
    }
    for (int k = 0; k < n - lit; ++k) {
        const QColor fill = segments_[k]->BrushColor();
        for (int zone = 0; zone < 3; ++zone) {
            if (fill == lit_[zone]) {
                segments_[k]->SetBrushColor(unlit_[zone]);
                break;
            }
        }
    }
}

int LProgressBar::ZoneStart(int zone) const {
    int start = 0;
    for (int z = 0; z < zone; ++z) start += nums_[z];
    return start;
}

void LProgressBar::SetZoneCount(int zone, int count) {
    count = std::max(count, 0);
    if (count == nums_[zone]) return;
    const int start = ZoneStart(zone);
    const int end = start + nums_[zone];
    if (count < nums_[zone]) {
        // The zone's lowest segments go.
        for (int k = start + count; k < end; ++k) delete segments_[k];
        segments_.erase(segments_.begin() + start + count, segments_.begin() + end);
    } else {
        std::vector<LShape*> added;
        for (int i = nums_[zone]; i < count; ++i) {
            auto* segment = new LShape(this);
            segment->show();
            added.push_back(segment);
        }
        segments_.insert(segments_.begin() + end, added.begin(), added.end());
    }
    nums_[zone] = count;
    for (std::size_t i = 0; i < segments_.size(); ++i)
        segments_[i]->setObjectName(QString("shape%1").arg(i + 1));
    // Every segment takes its zone's unlit colour: the lit state is lost until
    // the position next changes.
    int k = 0;
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < nums_[z]; ++i) segments_[k++]->SetBrushColor(unlit_[z]);
    LayoutSegments();
}

void LProgressBar::SetUnlitColour(int zone, const QColor& colour) {
    if (colour == unlit_[zone]) return;
    unlit_[zone] = colour;
    const int start = ZoneStart(zone);
    for (int k = start; k < start + nums_[zone]; ++k) segments_[k]->SetBrushColor(colour);
}

void LProgressBar::SetLitColour(int zone, const QColor& colour) {
    if (colour == lit_[zone]) return;
    const int start = ZoneStart(zone);
    for (int k = start; k < start + nums_[zone]; ++k)
        if (segments_[k]->BrushColor() == lit_[zone]) segments_[k]->SetBrushColor(colour);
    lit_[zone] = colour;
}

void LProgressBar::LayoutSegments() {
    const int n = SegmentCount();
    if (n == 0) return;
    // Neighbours overlap by two or three pixels; their black outlines part them.
    const int h = height() / n + 2;
    for (int i = 0; i < n; ++i) {
        const int top = static_cast<int>(static_cast<double>(height()) / n * i) - 1;
        segments_[i]->setGeometry(0, top, width(), h);
    }
}

void LProgressBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutSegments();
}
