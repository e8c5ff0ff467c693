// How the main window looks, checked in its widgets and its pixels: at the
// smallest, the design and a maximised size, in both languages, on every
// page, no two visible controls overlap unless they are meant to lie on each
// other, every control lies inside its parent and every caption fits its
// control, and at the design size every text reads on its ground. With
// OSTREL_RENDER_DIR set, every page of both languages at the
// three sizes is rendered to PNG there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <cstdlib>
#include <string>
#include <vector>

#include "FMain.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageTable.h"
#include "LProgressBar.h"
#include "LVclControls.h"
#include "LookSupport.h"
#include "MyPEQType10.h"
#include "TestPump.h"

namespace f_main_look_test {

namespace {

using namespace std::chrono_literals;
using testsupport::Pump;

struct Size {
    const char* name;
    int width, height;
};
// Below the design size the window scrolls; a maximised window on a
// full-HD screen.
constexpr Size kSizes[] = {{"small", 900, 600}, {"design", 1125, 727}, {"max", 1920, 1050}};

std::string Name(const QWidget* w) {
    return w->objectName().toStdString();
}

// The controls the layout places: named widgets, not the inner parts of a
// composite control (a drop-down's list, the band editor's rows, a plot's
// pages).
bool Placed(const QWidget* w) {
    if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) return false;
    for (const QObject* p = w->parent(); p; p = p->parent())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const TMyPEQType10*>(p) ||
            qobject_cast<const ostrel::LMyFFTDrawHpLp6dB*>(p) ||
            qobject_cast<const LProgressBar*>(p))
            return false;
    return true;
}

// Controls the window lays on top of each other on purpose: a routing block's
// label on its shape, the background images under the page boxes, the page's
// own pair of boxes, the crossover groups and the FIR designer that share the
// FIR group (one of them raised), the overlay switch in the plot row, the
// delay markers and their time labels on the delay line, the preset strip
// and the address box over the foot of the page area, the routing lines that
// run into the rows they join.
bool MeantToStack(const QWidget* a, const QWidget* b) {
    const QString x = a->objectName(), y = b->objectName();
    auto either = [&](auto pred) { return pred(x) || pred(y); };
    auto both = [&](auto pred) { return pred(x) && pred(y); };
    if (either([](const QString& n) { return n.startsWith("im") && n.endsWith("Base"); }))
        return true;
    if (either([](const QString& n) { return n == "rzgMain"; }) &&
        either([](const QString& n) { return n == "rzgPreset" || n == "rzgIpSelect"; }))
        return true;
    if (either([](const QString& n) { return n == "pbMatrix"; }) &&
        either([](const QString& n) { return n.startsWith("plMatrix"); }))
        return true;
    if (both([](const QString& n) { return n.startsWith("spMatrix") || n.startsWith("lbMatrix"); }))
        return true;
    if (either([](const QString& n) {
            return n.startsWith("imDelay") || n.startsWith("lbFftDelayTime") ||
                   n.startsWith("lbDelayLine") || n.startsWith("lbDelayShow");
        }))
        return true;
    return false;
}

bool Shown(const QWidget* w) {
    return w->isVisibleTo(w->window()) && w->width() > 0 && w->height() > 0;
}

// The room a caption has in its control, and the caption's width.
struct Fit {
    int need = 0, room = 0;
};
Fit CaptionFit(const QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) return {};
        QString t = l->text();
        t.remove('&');
        return {fm.horizontalAdvance(t), l->contentsRect().width() + 1};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (e->text().isEmpty()) return {};
        // The frame and the text margins of a line edit take about 6 pixels.
        return {fm.horizontalAdvance(e->text()), e->width() - 4};
    }
    if (auto* r = qobject_cast<const QRadioButton*>(w)) {
        const int dot = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
                        w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        return {dot + fm.horizontalAdvance(r->text()), r->width()};
    }
    if (auto* c = qobject_cast<const QCheckBox*>(w)) {
        const int box = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                        w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        return {box + fm.horizontalAdvance(c->text()), c->width()};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        QString t = b->text();
        t.remove('&');
        return {fm.horizontalAdvance(t), b->width() - 2};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        return {fm.horizontalAdvance(g->title()), g->width()};
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        if (c->currentText().isEmpty()) return {};
        const int arrow = 18;
        return {fm.horizontalAdvance(c->currentText().trimmed()), c->width() - arrow - 4};
    }
    return {};
}

// Every fault of the page in front, one line each.
std::vector<std::string> LayoutFaults(QWidget* window, const char* where) {
    std::vector<std::string> faults;
    auto fault = [&](const std::string& what) {
        faults.push_back(std::string(where) + ": " + what);
    };
    std::vector<QWidget*> parents{window};
    for (auto* w : window->findChildren<QWidget*>()) parents.push_back(w);
    for (QWidget* parent : parents) {
        if (!Shown(parent) && parent != window) continue;
        std::vector<QWidget*> kids;
        for (auto* k : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (Shown(k) && Placed(k)) kids.push_back(k);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            QWidget* a = kids[i];
            const QRect inside = parent->rect();
            if (Placed(parent) && !inside.contains(a->geometry()))
                fault(Name(a) + " leaves " + Name(parent));
            const Fit f = CaptionFit(a);
            if (f.need > f.room)
                fault(Name(a) + " caption needs " + std::to_string(f.need) + " of " +
                      std::to_string(f.room));
            for (std::size_t j = i + 1; j < kids.size(); ++j) {
                QWidget* b = kids[j];
                if (a->geometry().intersects(b->geometry()) && !MeantToStack(a, b))
                    fault(Name(a) + " overlaps " + Name(b));
            }
        }
    }
    return faults;
}

// Texts that do not read on their ground (enabled controls; a disabled one
// is dim on purpose).
std::vector<std::string> UnreadableTexts(QWidget* window, const char* where) {
    std::vector<std::string> faults;
    for (auto* w : window->findChildren<QWidget*>()) {
        if (!Shown(w) || !Placed(w) || !w->isEnabled()) continue;
        bool text = false;
        if (auto* l = qobject_cast<QLabel*>(w)) text = !l->text().trimmed().isEmpty();
        if (auto* e = qobject_cast<QLineEdit*>(w)) text = !e->text().trimmed().isEmpty();
        if (auto* b = qobject_cast<QPushButton*>(w)) text = !b->text().trimmed().isEmpty();
        if (!text) continue;
        const double c = looktest::TextContrast(w, qobject_cast<QLabel*>(w) ? 0 : 3);
        if (c < 3.0)
            faults.push_back(std::string(where) + ": " + Name(w) + " contrast " +
                             std::to_string(c));
    }
    return faults;
}

void ShowPage(TfmMain& w, int tag) {
    auto* b = w.Find<TRzBmpButton>(QString("rzbMenu") + ostrel::kPageNames[tag]);
    ASSERT_NE(b, nullptr);
    b->click();
    Pump(10ms);
}

class Look : public ::testing::TestWithParam<bool> {};

TEST_P(Look, EveryPageAtEverySizeHasNoOverlapNoStrayControlAndNoCutCaption) {
    const bool chinese = GetParam();
    const char* dir = std::getenv("OSTREL_RENDER_DIR");
    TfmMain w;
    w.show();
    if (chinese) w.MenuItem("ChineseSimplified")->trigger();
    std::vector<std::string> faults;
    for (const Size& size : kSizes) {
        w.resize(size.width, size.height);
        Pump(10ms);
        for (int tag = 0; tag < ostrel::kPageCount; ++tag) {
            ShowPage(w, tag);
            const std::string where =
                std::string(chinese ? "zh " : "en ") + size.name + " " + ostrel::kPageNames[tag];
            for (const std::string& f : LayoutFaults(&w, where.c_str())) faults.push_back(f);
            if (std::string(size.name) == "design")
                for (const std::string& f : UnreadableTexts(&w, where.c_str())) faults.push_back(f);
            if (dir)
                w.grab().save(
                    QString("%1/%2-%3-%4.png")
                        .arg(dir, chinese ? "zh" : "en", size.name, ostrel::kPageNames[tag]));
        }
    }
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

// The FIR designer of an output in IIR + FIR mode is out of force: its
// controls are disabled and look it (dimmer than when enabled).
TEST(LookDisabled, DisabledControlsLookDisabled) {
    TfmMain w;
    w.show();
    ShowPage(w, 4);
    int checked = 0;
    for (const char* name : {"rzcFirTypeOut1", "rzcFirWinOut1", "rzcFirTapsOut1", "isFirLowCutOut1",
                             "isFirHighCutOut1", "lbFirTypeOut1"}) {
        auto* c = w.Find<QWidget>(name);
        ASSERT_NE(c, nullptr) << name;
        ASSERT_FALSE(c->isEnabled()) << name;
        const QImage off = c->grab().toImage();
        const int dim = looktest::Brightest(c), grey = looktest::Vivid(c);
        c->setEnabled(true);
        EXPECT_NE(c->grab().toImage(), off) << name;
        // Dimmer text, or grey where the enabled control shows its colour.
        EXPECT_TRUE(dim + 30 < looktest::Brightest(c) || grey + 40 < looktest::Vivid(c))
            << name << " " << dim << " " << looktest::Brightest(c) << " " << grey << " "
            << looktest::Vivid(c);
        c->setEnabled(false);
        ++checked;
    }
    EXPECT_EQ(checked, 6);
    // An up-down at its end shows that arrow dead; a disabled one both.
    auto* ud = w.Find<TUpDown>("udLimitRatioOut1");
    ASSERT_NE(ud, nullptr);
    const QImage live = ud->grab().toImage();
    ud->setEnabled(false);
    EXPECT_NE(ud->grab().toImage(), live);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Look, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Chinese" : "English"; });

}  // namespace

}  // namespace f_main_look_test
