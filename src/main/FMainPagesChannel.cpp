// The 12 channel pages: response plot with its buttons above, gain column,
// PEQ editor with the band sliders, and crossover and FIR columns below.
#include <QGroupBox>
#include <QLabel>

#include "FMain.h"
#include "LControlBuilder.h"
#include "LDeviceFacts.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageItems.h"
#include "LPageTable.h"
#include "LPeqTables.h"
#include "LPlot.h"
#include "LProgressBar.h"
#include "MyPEQType10.h"

using namespace ostrel;
namespace b = ostrel::build;

namespace {

QStringList Items(auto const& list) {
    QStringList out;
    for (const char* s : list) out << s;
    return out;
}

// One crossover group (high-pass "LowCut" or low-pass "HighCut").
void CrossoverGroup(QWidget* parent, const QString& kind, int ch, QRect r, bool lowCut) {
    auto* g = b::Group(parent, "rzg" + kind, ch, r);
    b::Label(g, "lb" + kind + "Freq", ch, {6, 4, 70, 16}, lowCut ? "HighPass" : "LowPass");
    b::Slider(g, "is" + kind + "Freq", ch, {6, 22, 128, 20}, 0, 300, lowCut ? 0 : 300, 15);
    b::ValueBox(g, "cvd" + kind + "Freq", ch, {6, 46, 70, 22}, lowCut ? "19.7Hz" : "20.16KHz");
    b::Button(g, "rzb" + kind + "Bypass", ch, {80, 46, 54, 22}, "Bypass", true);
    b::Label(g, "lb" + kind + "Slop", ch, {6, 72, 70, 16}, "Slope");
    auto* slope = b::DropDown(g, "rzc" + kind + "Slop", ch, {6, 88, 128, 22}, Items(kSlopeItems),
                              static_cast<int>(kSlopeItems.size()) - 1);
    slope->SetIgnoreWheel(true);
    // The bandwidth spinner is kept hidden: the crossover's Q follows its slope.
    auto* bw = b::UpDown(g, "ud" + kind + "Bw", ch, {0, 0, 10, 10}, 0, 36, 10);
    auto* bwBox = b::ValueBox(g, "cvd" + kind + "Bw", ch, {0, 0, 10, 10}, "0.71");
    bw->hide();
    bwBox->hide();
    bwBox->setReadOnly(true);
}

}  // namespace

void TfmMain::BuildChannelPage(int ch) {
    const bool input = ch < 4;
    const QString s = ChannelSuffixQ(ch);
    auto* upper = Find<QGroupBox>("rzgFft" + s);
    auto* lower = Find<QGroupBox>("rzgParam" + s);

    // Upper box: the response plot and its buttons.
    // Input A's plot stands one pixel further left and up than the others.
    b::ResponsePlot(upper, "fftDraw", ch,
                    ch == 0 ? QRect(20, 21, 1070, 255) : QRect(19, 22, 1070, 255));
    // The row above the plot ends where input A's plot starts (21).
    b::Label(upper, "lbFftChannel", ch, {24, 2, 50, 18}, s);
    b::Label(upper, "lbFftParam", ch, {80, 2, input ? 360 : 336, 18},
             "Frequency  ( \u2190 / \u2192 )      Q(\uff0b/\uff0d)     Gain (  \u2191 / \u2193  )");
    // Overlay toggles: the other channels of the side, Tag = the channel shown.
    auto* show = b::Group(upper, "rzgFftShowCh", ch, {input ? 460 : 420, 0, input ? 166 : 284, 21});
    const int first = input ? 0 : 4, count = input ? 4 : 8;
    for (int k = 0, x = 2; k < count; ++k) {
        const int other = first + k;
        if (other == ch) continue;
        const QString who = input ? QString(QChar('A' + k)) : QString::number(k + 1);
        const QString name = "vrbShow" + who + s;
        auto* t = b::Button(show, name, -1, {x, 1, input ? 50 : 38, 19}, who, true);
        SetTag(t, other);
        x += input ? 54 : 40;
    }
    if (ch == 0) b::Label(upper, "lbStatus", -1, {560, 4, 100, 16}, "Slope")->hide();
    b::Button(upper, "vrbEqBypass", ch, {776, 0, 78, 21}, "EQ Bypass", false);
    b::Button(upper, "vrbEqReset", ch, {857, 0, 74, 21}, "EQ Reset", false);
    // The magnitude/phase switch follows it at the right end of the row.
    b::Button(upper, "vrbEqShowAll", ch, {934, 0, 88, 21}, "SHOW ALL EQ", true);

    // Lower box, left: gain column with meter, polarity and mute.
    auto* gain = b::Group(lower, "rzgGain", ch, {4, 4, 104, 274});
    b::Label(gain, "lbGainName", ch, {6, 4, 52, 16}, s);
    b::Label(gain, "lbGain", ch, {60, 4, 40, 16}, "Gain");
    b::Slider(gain, "isGain", ch, {10, 24, 26, 160}, -280, 120, 0);
    b::Meter(gain, "pbLevel", ch, {50, 50, 14, 132}, kChannelLevelMeter);
    b::Meter(gain, "pbLimit", ch, {70, 50, 14, 22}, kLimitIndicator);
    b::ValueBox(gain, "cvdGain", ch, {6, 188, 92, 22}, "+0.0dB");
    b::Button(gain, "rzbPhase", ch, {6, 214, 92, 26}, "Normal", true);
    b::Button(gain, "rzbMute", ch, {6, 244, 92, 26}, "Mute", true);

    // PEQ editor and the selected band's sliders. The editor's columns come
    // from its width: 102 pixels on an input (8 rows of 29), 76 on an output
    // (9 rows of 26); the band's group stands beside it.
    const int bands = input ? 8 : 9;
    const int editorWidth = input ? 582 : 452;
    auto* title = b::Label(
        lower, "lbEq", ch, {114, 2, editorWidth - 2, 16},
        input ? "  PEQ       Frequency                   Q                    Gain           "
                "        Type                  Bypass"
              : " PEQ       Frequency              Q                    Gain                 "
                "Type                Bypass");
    // Its editor at hand: no search of the window for either.
    SpreadEqTitle(*title, *b::PeqEditor(lower, "peqPeq", ch, {112, 20, editorWidth, 270}, bands));
    const int bandLeft = 112 + editorWidth + 4;
    auto* band = b::Group(lower, "rzgEqParam", ch, {bandLeft, 4, 188, 274});
    b::Label(band, "lbEqParam", ch, {6, 2, 120, 16}, "PEQ Parameter");
    for (int k = 0; k < bands; ++k) {
        auto* bb = b::Button(band, QString("rzbEq%1").arg(k + 1), ch, {4 + k * 20, 20, 19, 20},
                             QString::number(k + 1), true);
        bb->setAutoExclusive(false);
    }
    struct BandSlider {
        const char* label;
        const char* base;
        int max, position, page;
        const char* text;
    };
    const BandSlider sliders[] = {
        {"Freq", "EqFreq", kFreqIndexMax, 0, 15, "19.7Hz"},
        {"Q", "EqBw", kPeqQIndexMax, 0, 5, "0.40"},
        {"Gain", "EqGain", kPeqGainCodeMax, kPeqGainCodeZero, 3, "0.0dB"}};
    for (int k = 0; k < 3; ++k) {
        const int x = 6 + k * 60;
        b::Label(band, QString("lb") + sliders[k].base, ch, {x, 44, 56, 16}, sliders[k].label,
                 Qt::AlignCenter);
        b::Slider(band, QString("is") + sliders[k].base, ch, {x + 16, 62, 26, 176}, 0,
                  sliders[k].max, sliders[k].position, sliders[k].page);
        b::ValueBox(band, QString("cvd") + sliders[k].base, ch, {x, 242, 58, 22}, sliders[k].text);
    }

    // Right: crossover and FIR (outputs), FIR file column (inputs).
    if (input) {
        // The input records hold no crossover: the groups exist but never show.
        CrossoverGroup(lower, "LowCut", ch, {798, 4, 140, 116}, true);
        CrossoverGroup(lower, "HighCut", ch, {938, 4, 140, 116}, false);
        for (const char* g : {"rzgLowCut", "rzgHighCut"}) Find<QWidget>(g + s)->hide();
        for (const char* box : {"cvdLowCutFreq", "cvdHighCutFreq"})
            Find<TCurvyEdit>(box + s)->setReadOnly(true);
    } else {
        CrossoverGroup(lower, "LowCut", ch, {798, 4, 140, 116}, true);
        CrossoverGroup(lower, "HighCut", ch, {938, 4, 140, 116}, false);
        auto* mode = b::Group(lower, "rzgMode", ch, {798, 122, 280, 30});
        b::Label(mode, "lbMode", ch, {6, 5, 60, 20}, "Mode");
        b::DropDown(mode, "rzcMode", ch, {70, 4, 120, 22}, Items(kModeItems), 0)
            ->SetIgnoreWheel(true);
    }
    // An input's FIR column stands right of the band's group, narrower than
    // an output's, so its rows go one under another.
    auto* fir = b::Group(
        lower, "rzgFir", ch,
        input ? QRect(bandLeft + 192, 4, 1076 - bandLeft - 192, 274) : QRect(798, 154, 280, 124));
    if (!input) {
        b::Label(fir, "lbFirType", ch, {4, 4, 40, 20}, "Type");
        b::DropDown(fir, "rzcFirType", ch, {44, 4, 96, 22}, Items(kFirTypeItems), 0)
            ->SetIgnoreWheel(true);
        b::Label(fir, "lbFirWin", ch, {144, 4, 34, 20}, "Win");
        b::DropDown(fir, "rzcFirWin", ch, {178, 4, 96, 22}, Items(kFirWindowItems), ch == 4 ? 7 : 8)
            ->SetIgnoreWheel(true);
        b::Label(fir, "lbFirLowCut", ch, {4, 30, 60, 18}, "HighPass");
        b::Slider(fir, "isFirLowCut", ch, {64, 30, 130, 20}, kFirLowCutMin, kFirLowCutMax, 110);
        b::ValueBox(fir, "cvdFirLowCut", ch, {198, 28, 76, 22}, "250.0Hz");
        b::Label(fir, "lbFirHighCut", ch, {4, 54, 60, 18}, "LowPass");
        b::Slider(fir, "isFirHighCut", ch, {64, 54, 130, 20}, kFirHighCutMin, kFirHighCutMax,
                  kFirHighCutMax);
        b::ValueBox(fir, "cvdFirHighCut", ch, {198, 52, 76, 22}, "20.16KHz");
        b::Label(fir, "lbFirTaps", ch, {4, 80, 40, 20}, "Taps");
        QStringList taps;
        for (int i = 0; i < kFirTapsItems; ++i) taps << QString::number(FirTapsOfItem(i));
        b::DropDown(fir, "rzcFirTaps", ch, {44, 78, 70, 22}, taps, 8)->SetIgnoreWheel(true);
        auto* ok = b::Button(fir, "bnFirOK", ch, {118, 78, 40, 22}, "OK", false);
        ok->setEnabled(false);
    }
    // The file column: bypass, taps and name, in a row on an output, one
    // under another on an input (its file button follows below them).
    struct Place {
        QRect caption, value;
    };
    const Place bypassAt =
        input ? Place{{4, 8, 52, 18}, {58, 6, 40, 20}} : Place{{4, 102, 44, 18}, {48, 100, 40, 20}};
    const Place tapsAt = input ? Place{{4, 34, 52, 18}, {58, 34, 60, 18}}
                               : Place{{94, 102, 34, 18}, {128, 102, 40, 18}};
    const Place nameAt = input ? Place{{4, 58, 52, 18}, {58, 58, fir->width() - 62, 18}}
                               : Place{{172, 102, 40, 18}, {212, 102, 64, 18}};
    b::Label(fir, "lbFirBypass", ch, bypassAt.caption, "Bypass");
    b::Button(fir, "rzbFirBypass", ch, bypassAt.value, "ON", true)->SetDown(true);
    b::Label(fir, "lbShowFirTaps", ch, tapsAt.caption, "Taps");
    b::Label(fir, "lbNowFirTaps", ch, tapsAt.value, input ? "2048" : "512");
    b::Label(fir, "lbShowFirName", ch, nameAt.caption, "Name");
    b::Label(fir, "lbNowFirName", ch, nameAt.value, "FirFile");
}

void TfmMain::SpreadEqTitle(int ch) {
    auto* title = Control<QLabel>("lbEq", ch);
    auto* editor = Control<QWidget>("peqPeq", ch);
    if (title && editor) SpreadEqTitle(*title, *editor);
}

void TfmMain::SpreadEqTitle(QLabel& title, const QWidget& editor) {
    QFont f = title.font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const QString text = title.text();
    const int natural = QFontMetrics(f).horizontalAdvance(text);
    // The last name ("Bypass") ends at the right end of the bypass column.
    const int column = (editor.width() - 68) / 5;
    const int end = editor.x() + 64 + 5 * column - title.x();
    if (text.size() > 1 && natural < end)
        f.setLetterSpacing(QFont::AbsoluteSpacing, double(end - natural) / double(text.size()));
    title.setFont(f);
}

namespace {

// The channel a name ends in ("InA".."InD", "Out1".."Out8") and the rest of
// the name before it; -1 when it ends in none.
int ChannelOfSuffix(const QString& name, QString* base) {
    const int n = static_cast<int>(name.size());
    if (n > 3 && name.at(n - 3) == 'I' && name.at(n - 2) == 'n') {
        const QChar x = name.at(n - 1);
        if (x >= 'A' && x <= 'D') {
            *base = name.left(n - 3);
            return x.unicode() - 'A';
        }
    }
    if (n > 4 && name.mid(n - 4, 3) == QLatin1String("Out")) {
        const int d = name.at(n - 1).digitValue();
        if (d >= 1 && d <= 8) {
            *base = name.left(n - 4);
            return d + 3;
        }
    }
    return -1;
}

// The page's controls: everything in its two boxes (the page builds into
// them and nothing else does).
QList<QWidget*> PageWidgets(const TfmMain& w, int ch) {
    QList<QWidget*> all;
    const QString s = TfmMain::ChannelSuffixQ(ch);
    for (const QString& box : {"rzgFft" + s, "rzgParam" + s})
        if (auto* b = w.findChild<QWidget*>(box)) all += b->findChildren<QWidget*>();
    return all;
}

}  // namespace

void TfmMain::NoteChannelPageNames() {
    for (int ch : {0, 4}) {
        auto& bases = channelPageBases[ch < 4 ? 0 : 1];
        for (QWidget* w : PageWidgets(*this, ch)) {
            QString base;
            if (ChannelOfSuffix(w->objectName(), &base) == ch) bases.insert(base);
        }
        // Made by the wiring of the window's creation, into the page's boxes.
        for (const char* made : {"rzgShowMode", "rbShowGain", "rbShowPhase", "cvdEqParam"})
            bases.insert(made);
        // The overlay toggles of the side's other channels, and the file button.
        for (int k = 0; k < (ch < 4 ? 4 : 8); ++k)
            bases.insert(ch < 4 ? QString("vrbShow") + QChar('A' + k)
                                : "vrbShow" + QString::number(k + 1));
        bases.insert("sbOpenFirFile");
        if (ch == 4) bases.insert("sbOpenFile");
    }
    pagesMadeLate = true;
}

int TfmMain::ChannelPageOfName(const QString& name) const {
    QString base;
    const int ch = ChannelOfSuffix(name, &base);
    if (ch < 0 || !channelPageBases[ch < 4 ? 0 : 1].contains(base)) return -1;
    return ch;
}

int TfmMain::PageOfName(const QString& name) const {
    if (IsMatrixPageName(name)) return kPageMatrix;
    // The three dynamics pages are made as one: their handlers cross them.
    if (IsDynamicsPageName(name)) return kPageComp;
    return ChannelPageOfName(name);
}

bool TfmMain::PageMade(int page) const {
    if (IsDynamicsPage(page)) return dynamicsPagesMade;
    return page == kPageMatrix ? matrixPageMade : ChannelPageMade(page);
}

void TfmMain::EnsurePage(int page) {
    if (page == kPageMatrix)
        EnsureMatrixPage();
    else if (IsDynamicsPage(page))
        EnsureDynamicsPages();
    else
        EnsureChannelPage(page);
}

int TfmMain::UnmadePageOf(const QString& name) const {
    if (!pagesMadeLate) return -1;
    const int page = PageOfName(name);
    return page >= 0 && !PageMade(page) ? page : -1;
}

void TfmMain::EnsureChannelPage(int ch) {
    if (!pagesMadeLate || !unit::IsChannel(ch) || ChannelPageMade(ch)) return;
    channelPageMade[static_cast<std::size_t>(ch)] = true;
    // Nothing it runs makes another page.
    const PageHold hold(*this);
    BuildChannelPage(ch);
    for (QWidget* w : PageWidgets(*this, ch))
        if (!w->objectName().isEmpty()) controlIndex.insert(w->objectName(), w);
    CatchUpChannelPage(ch);
    // The page's widgets go where they stood when every page was made at
    // start: after the frame around the pages (the pages not shown take no
    // focus).
    PlaceInTabOrder(Find<QWidget>("sbIpScan"), PageWidgets(*this, ch));
}

QList<QWidget*> TfmMain::BoxWidgets(std::span<const char* const> boxes) const {
    QList<QWidget*> all;
    for (const char* box : boxes)
        if (auto* b = Find<QWidget>(box)) all += b->findChildren<QWidget*>();
    return all;
}

QList<QWidget*> TfmMain::BuildUnderBoxes(std::span<const char* const> boxes,
                                         void (TfmMain::*build)()) {
    const QList<QWidget*> before = BoxWidgets(boxes);
    (this->*build)();
    QList<QWidget*> made;
    for (QWidget* w : BoxWidgets(boxes)) {
        if (before.contains(w)) continue;
        made.push_back(w);
        if (!w->objectName().isEmpty()) controlIndex.insert(w->objectName(), w);
    }
    return made;
}

void TfmMain::CaptionBoxes(std::span<const char* const> boxes) {
    QHash<QString, QObject*> byName;
    for (QWidget* w : BoxWidgets(boxes))
        if (!w->objectName().isEmpty() && !byName.contains(w->objectName()))
            byName.insert(w->objectName(), w);
    ApplyCaptions(byName);
}

void TfmMain::PlaceInTabOrder(QWidget* previous, const QList<QWidget*>& mine) {
    // A widget made now joins the end of the window's tab order: the page's
    // own move, in their order there, to follow `previous`.
    QList<QWidget*> page;
    for (QWidget* w = nextInFocusChain(); w != this && previous; w = w->nextInFocusChain())
        if (mine.contains(w)) page.push_back(w);
    // Those that take no focus too: the band editor puts its rows, made when
    // first shown, after the place it has in the chain. Qt moves only
    // widgets that take the focus, so they take it while they move.
    QList<QWidget*> noFocus;
    for (QWidget* w : page)
        if (w->focusPolicy() == Qt::NoFocus) {
            noFocus.push_back(w);
            w->setFocusPolicy(Qt::TabFocus);
        }
    for (QWidget* w : page) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
    for (QWidget* w : noFocus) w->setFocusPolicy(Qt::NoFocus);
}

void TfmMain::CatchUpChannelPage(int ch) {
    // As the window's creation does for the pages made then, in its order.
    plots[static_cast<std::size_t>(ch)] = std::make_unique<Plot>(PlotControl(ch));
    plots[static_cast<std::size_t>(ch)]->SetPhaseMode(false);
    CreateCurveControls(ch);
    CreatePeqEditing(ch);
    CreatePeqImport(ch);
    CreateFirDesign(ch);
    CreateFirFiles(ch);
    CreateChannelEditing(ch);
    // The language, the level meters and the lock as they stand.
    QHash<QString, QObject*> byName;
    for (QWidget* w : PageWidgets(*this, ch))
        if (!w->objectName().isEmpty() && !byName.contains(w->objectName()))
            byName.insert(w->objectName(), w);
    ApplyCaptions(byName);
    SpreadEqTitle(ch);
    const auto& [segments, lamp] = pageMeters[static_cast<std::size_t>(ch)];
    if (auto* m = Control<LProgressBar>("pbLevel", ch)) m->SetPosition(segments);
    if (auto* m = Control<LProgressBar>("pbLimit", ch)) m->SetPosition(lamp);
    // The refresh's part of a page: the model's values, then its curves and
    // the first band selected, with the loading flag as the refresh has it
    // (a page may be made inside a handler that holds the flag).
    const int first = ch < 4 ? 0 : 4, last = ch < 4 ? 3 : 11;
    const bool wasLoading = loading;
    loading = false;
    ResetEqCurves(ch);
    loading = true;
    ShowChannelPage(*unitControl, ch);
    loading = false;
    DrawChannelCurves(ch);
    SelectFirstEqBand(ch);
    if (ch >= 4) UpdateOutputFirControls(ch);
    loading = wasLoading;
    // Its curve where the overview and the side's other pages would have
    // taken their copies of it: the overview at each of its passes, a page
    // when shown after the curve changed.
    const auto& total = plots[static_cast<std::size_t>(ch)]->sections[kTotalSection].resp;
    if (Plot* overview = plots[ch < 4 ? 12 : 13].get()) overview->sections[ch].resp = total;
    for (int p = first; p <= last; ++p) {
        Plot* page = plots[static_cast<std::size_t>(p)].get();
        if (p == ch || !page || !curvePending.OverlayPending(p, ch)) continue;
        curvePending.ClearOverlay(p, ch);
        page->sections[kOverlayFirst + ch - first].resp = total;
    }
    // The toggles of channels that follow a master stay hidden.
    for (int other = first; other <= last; ++other) {
        if (other == ch || overlayShown[static_cast<std::size_t>(other)]) continue;
        const QString mark = other < 4 ? QString(QChar('A' + other)) : QString::number(other - 3);
        if (auto* toggle = Find<QWidget>("vrbShow" + mark + ChannelSuffixQ(ch))) toggle->hide();
        curvePending.ClearOverlay(ch, other);
    }
    LayOutPage(ch);
    ApplyPageLock(ch);
}
