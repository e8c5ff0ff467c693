// The compressor, gate, limiter and matrix pages.
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <algorithm>

#include "FMain.h"
#include "LControlBuilder.h"
#include "LDeferredStyleSheet.h"
#include "LDynamicsTables.h"
#include "LFitText.h"
#include "LMainLayout.h"
#include "LProgressBar.h"

using namespace ostrel;
namespace b = ostrel::build;

namespace {

// One parameter of a dynamics row: a label, a slider or up-down, a value box;
// its range is the processor's (LDynamicsTables.h).
struct DynParam {
    const char* name;  // base without the side: "CompThreshold" gives lbCompThresholdIn...
    const char* caption;
    bool upDown;
    DynRange range;
    int position;
    const char* text;
};

constexpr DynParam kComp[] = {
    {"CompThreshold", "Threshold", false, kCompThresholdRange, 40, "+20.0dB"},
    {"CompRatio", "Ratio", true, kRatioRange, 0, "1:1.0"},
    {"CompAttack", "Attack", false, kAttackRange, 49, " 50ms"},
    {"CompRelease", "Release", false, kReleaseRange, 499, "500ms"},
    {"CompKnee", "Knee", true, kKneeRange, 0, "0dB"},
    {"CompEqFreq", "Freq", false, kScFreqRange, 170, "1.00KHz"},
    {"CompEqType", "Type", false, kScTypeRange, 0, "Bypass"},
};
constexpr DynParam kGate[] = {
    {"GateThreshold", "Threshold", false, kGateThresholdRange, -180, "-90.0dB"},
    {"GateAttack", "Attack", false, kAttackRange, 0, "1ms"},
    {"GateRelease", "Release", false, kReleaseRange, 99, "100ms"},
    {"GateRatio", "Ratio", false, kRatioRange, 15, "Max"},
};
constexpr DynParam kLimit[] = {
    {"LimitThreshold", "Threshold", false, DynFieldRange(DynProc::limit, dynThreshold), 40,
     "+20.0dB"},
    {"LimitRatio", "Ratio", true, kRatioRange, 15, "Limit"},
    {"LimitAttack", "Attack", false, kAttackRange, 49, " 50ms"},
    {"LimitRelease", "Release", false, kReleaseRange, 499, "500ms"},
    {"LimitKnee", "Knee", true, kKneeRange, 0, "0dB"},
};

// One parameter of a channel's column: its caption on top; a vertical slider
// with the value box under it, or for an up-down the value box with the
// arrows beside it, in the middle of the cell.
void DynCell(QWidget* parent, const DynParam& p, int ch, QRect cell) {
    const QString base = p.name;  // the channel suffix brings In/Out
    const int x = cell.x(), y = cell.y(), w = cell.width(), h = cell.height();
    b::Label(parent, "lb" + base, ch, {x, y, w, 16}, p.caption, Qt::AlignCenter);
    constexpr int kBox = 22, kArrows = 18;
    if (p.upDown) {
        const int by = y + 16 + (h - 16 - kBox) / 2;
        b::ValueBox(parent, "cvd" + base, ch, {x + 1, by, w - kArrows - 3, kBox}, p.text);
        b::UpDown(parent, "ud" + base, ch, {x + w - kArrows - 1, by, kArrows, kBox}, p.range.min,
                  p.range.max, p.position);
        return;
    }
    b::Slider(parent, "is" + base, ch, {x + (w - 24) / 2, y + 18, 24, h - 18 - kBox - 4},
              p.range.min, p.range.max, p.position);
    b::ValueBox(parent, "cvd" + base, ch, {x + 1, y + h - kBox, w - 2, kBox}, p.text);
}

// A channel's column of a dynamics page: a panel with the channel's name on
// top (a press on it selects the channel) and its cells in rows of perRow.
// perRow 0: one row, the sliders side by side and the up-downs stacked in a
// last column of their own (they need no height).
template <std::size_t N>
void DynColumn(QWidget* parent, const char* proc, const DynParam (&params)[N], int ch, QRect r,
               int perRow, const QString& name) {
    auto* panel = b::Panel(parent, QString("plDyn") + proc, ch, r);
    b::Label(panel, QString("lb") + proc, ch, {4, 2, r.width() - 8, 18}, name, Qt::AlignCenter);
    const int n = static_cast<int>(N);
    const int width = r.width() - 8, height = r.height() - 26;
    if (perRow > 0) {
        const int rows = (n + perRow - 1) / perRow;
        const int cellW = width / perRow, rowH = height / rows;
        for (int k = 0; k < n; ++k)
            DynCell(panel, params[k], ch,
                    {4 + k % perRow * cellW, 22 + k / perRow * rowH, cellW - 2, rowH - 4});
        return;
    }
    int sliders = 0, upDowns = 0;
    for (const DynParam& p : params) ++(p.upDown ? upDowns : sliders);
    const int cellW = width / (sliders + (upDowns > 0 ? 1 : 0));
    int col = 0, stacked = 0;
    for (const DynParam& p : params) {
        if (p.upDown) {
            const int h = height / upDowns;
            DynCell(panel, p, ch, {4 + sliders * cellW, 22 + stacked++ * h, cellW - 2, h - 4});
        } else {
            DynCell(panel, p, ch, {4 + col++ * cellW, 22, cellW - 2, height - 4});
        }
    }
}

// A meter panel of a dynamics page; suffix "" for the page's single panel.
void MeterPanel(QWidget* parent, const QString& tag, const QString& sfx, int ch, QRect r, bool gate,
                bool single, const QString& head) {
    auto* panel = b::Panel(parent, "plLevel" + tag + sfx, -1, r);
    b::Label(panel, "lbHead" + tag + sfx, -1, {2, 2, r.width() - 4, 14}, head, Qt::AlignCenter);
    const int meterTop = gate ? 32 : (single ? 43 : 55);
    // The page's single panel shows whichever channel is selected: no Tag.
    auto* level = b::Meter(panel, "pbLevel" + tag + sfx, -1, {4, meterTop, 14, gate ? 208 : 185},
                           gate ? kGateLevelMeter : kChannelLevelMeter);
    if (!single) SetTag(level, ch);
    if (!gate) {
        auto* lamp = b::Meter(panel, "pbLimit" + tag + sfx, -1, {4, single ? 18 : 30, 14, 22},
                              kLimitIndicator);
        if (!single) SetTag(lamp, ch);
        auto* limit = b::Label(panel, "lbLimit" + tag + sfx, -1,
                               {19, single ? 22 : 35, r.width() - 20, 12}, "Limit");
        QFont f = limit->font();
        f.setPixelSize(9);
        limit->setFont(f);
    }
    struct Scale {
        const char* key;
        const char* text;
        int cSingle, cPer, cGate;  // 0: not on that panel
    };
    static constexpr Scale kScale[] = {
        {"Clip", "Clip", 45, 58, 36}, {"12", "12", 68, 81, 59},      {"5", "5", 91, 105, 82},
        {"0", "0", 115, 128, 105},    {"N5", "-5", 138, 151, 129},   {"N15", "-15", 161, 175, 152},
        {"N20", "-20", 0, 0, 175},    {"N30", "-30", 184, 198, 198}, {"N60", "-60", 208, 222, 222},
    };
    for (const Scale& s : kScale) {
        const int top = gate ? s.cGate : (single ? s.cSingle : s.cPer);
        if (top == 0) continue;
        auto* l = b::Label(panel, QString("lb") + s.key + tag + sfx, -1,
                           {19, top, r.width() - 20, 12}, s.text);
        QFont f = l->font();
        f.setPixelSize(9);
        l->setFont(f);
    }
}

QFrame* TransferPlot(QWidget* parent, const char* name, QRect r) {
    // The transfer-curve plot of the page sits here (drawn by the dynamics code).
    auto* f = b::Panel(parent, name, -1, r);
    f->setStyleSheet("background: #000000;");
    return f;
}

}  // namespace

void TfmMain::BuildDynamicsPages() {
    // Compressor.
    auto* up = Find<QGroupBox>("rzgFftComp");
    auto* low = Find<QGroupBox>("rzgParamComp");
    // Above the transfer plot, which starts 12 pixels down.
    b::Caption(up, "lbCompName", -1, {110, 0, 750, 12}, "In A  RMS Compressor");
    TransferPlot(up, "ipComp", {10, 12, 390, 260});
    // 251 high as built; the layout pass, which runs at the design size too,
    // gives it the page's 250.
    b::ResponsePlot(up, "fftDrawCompEq", -1, {450, 22, 420, 251});
    MeterPanel(up, "CompIn", "", 0, {402, 16, 46, 247}, false, true, "");
    for (int i = 0; i < 4; ++i)
        MeterPanel(up, "CompIn", QString(QChar('A' + i)), i, {873 + 53 * i, 16, 50, 247}, false,
                   false, QString("In") + QChar('A' + i));
    for (int i = 0; i < 4; ++i)
        DynColumn(low, "Comp", kComp, i, {6 + i * 267, 6, 263, 270}, 4,
                  QString("In") + QChar('A' + i));

    // Gate.
    up = Find<QGroupBox>("rzgFftGate");
    low = Find<QGroupBox>("rzgParamGate");
    b::Caption(up, "lbGateName", -1, {20, 0, 759, 14}, "In A  Gate");
    TransferPlot(up, "ipGate", {20, 16, 810, 230});
    MeterPanel(up, "GateIn", "", 0, {832, 16, 40, 247}, true, true, "");
    for (int i = 0; i < 4; ++i)
        MeterPanel(up, "GateIn", QString(QChar('A' + i)), i, {873 + 53 * i, 16, 50, 247}, true,
                   false, QString("In") + QChar('A' + i));
    for (int i = 0; i < 4; ++i)
        DynColumn(low, "Gate", kGate, i, {6 + i * 267, 6, 263, 270}, 4,
                  QString("In") + QChar('A' + i));

    // Limiter.
    up = Find<QGroupBox>("rzgFftLimit");
    low = Find<QGroupBox>("rzgParamLimit");
    b::Caption(up, "lbLimitName", -1, {20, 0, 538, 14}, "Out 1  Peak Limit");
    TransferPlot(up, "ipLimit", {20, 16, 587, 230});
    MeterPanel(up, "LimitOut", "", 4, {610, 16, 46, 247}, false, true, "");
    for (int n = 1; n <= 8; ++n)
        MeterPanel(up, "LimitOut", QString::number(n), n + 3, {659 + 53 * (n - 1), 16, 50, 247},
                   false, false, QString("Out%1").arg(n));
    // Eight outputs: two rows of four columns.
    for (int n = 1; n <= 8; ++n)
        DynColumn(low, "Limit", kLimit, n + 3,
                  {6 + (n - 1) % 4 * 267, 6 + (n - 1) / 4 * 136, 263, 134}, 0,
                  QString("Out%1").arg(n));
}

bool TfmMain::IsDynamicsPageName(const QString& name) {
    // The names BuildDynamicsPages gives, with the objects the pages'
    // handlers add (their plots and curve timers); the six boxes are the
    // window's frame and are no page's names.
    // Every such name holds one of the blocks' words: most lookups end here,
    // before the pattern.
    if (!name.contains(u"Comp") && !name.contains(u"Gate") && !name.contains(u"Limit") &&
        name != u"dynamicsPages")
        return false;
    static const QRegularExpression names(
        "^(lb(Comp|Gate|Limit)Name|ip(Comp|Gate|Limit)(Plot)?|fftDrawCompEq|dynamicsPages|"
        "tm(Comp|Limit)Disp|"
        "(plLevel|lbHead|pbLevel|pbLimit|lbLimit|lb(Clip|12|5|0|N5|N15|N20|N30|N60))"
        "(CompIn|GateIn|LimitOut)([A-D]|[1-8])?|"
        "(plDyn|lb)(Comp|Gate|Limit)(In[A-D]|Out[1-8])|"
        "(lb|cvd|ud|is)(Comp(Threshold|Ratio|Attack|Release|Knee|EqFreq|EqType)|"
        "Gate(Threshold|Attack|Release|Ratio)|Limit(Threshold|Ratio|Attack|Release|Knee))"
        "(In[A-D]|Out[1-8]))$",
        QRegularExpression::DontCaptureOption);
    return names.match(name).hasMatch();
}

bool TfmMain::IsMatrixPageName(const QString& name) {
    // The names BuildMatrixPage gives, so that a lookup of one makes the
    // page; its two boxes are the window's frame and are no page's names.
    // As above: every such name holds "Matrix" or starts with one of three words.
    if (!name.contains(u"Matrix") && !name.startsWith(u"plAes") &&
        !name.startsWith(u"lbSelDigital") && !name.startsWith(u"udMixGain"))
        return false;
    static const QRegularExpression names(
        "^(pbMatrix|(sp|lb|pl)Matrix\\w+|rzgMatrixOut[1-8]|(plAes|lbSelDigital)(In[12]|Out[1-4])|"
        "(rzb|cvd)[A-D]MatrixOut[1-8]|udMixGain[A-D]Out[1-8])$",
        QRegularExpression::DontCaptureOption);
    return names.match(name).hasMatch();
}

void TfmMain::BuildMatrixPage() {
    auto* up = Find<QGroupBox>("rzgFftMatrix");
    auto* low = Find<QGroupBox>("rzgParamMatrix");

    auto* lines = new QWidget(up);  // the routing lines are painted here
    lines->setObjectName("pbMatrix");
    lines->setGeometry(492, 30, 110, 235);

    struct BlockName {
        const char* name;
        const char* caption;
        int left;
    };
    // The block captions are the form's own, in capitals, in every language.
    const BlockName inBlocks[] = {{"Gain", "GAIN", 75},    {"Gate", "GATE", 129},
                                  {"Phase", "PHASE", 183}, {"Peq", "PEQ", 237},
                                  {"Comp", "COMP", 291},   {"Delay", "DELAY", 345},
                                  {"Fir", "FIR", 400}};
    const BlockName outBlocks[] = {{"Xover", "XOVER", 2},   {"Fir", "FIR", 57},
                                   {"Peq", "PEQ", 113},     {"Gain", "GAIN", 168},
                                   {"Limit", "LIMIT", 224}, {"Delay", "DELAY", 279},
                                   {"Mute", "MUTE", 335}};
    // A block of a routing row: a shape with its label on top (the name
    // column brings its own two labels).
    auto shape = [](QWidget* panel, const QString& name, int ch, QRect r) {
        SetStyleSheetWhenShown(b::Panel(panel, "spMatrix" + name, ch, r),
                               QStringLiteral("background: #34506e; border: 1px solid #7a9cc0;"));
    };
    auto block = [&shape](QWidget* panel, const QString& name, int ch, int left, int width,
                          int height, const QString& caption) {
        shape(panel, name, ch, {left, 2, width, height - 4});
        if (name != "Name")
            b::Label(panel, "lbMatrix" + name, ch, {left, 2, width, height - 4}, caption,
                     Qt::AlignCenter);
    };
    // The name boxes are as wide as their lines (the layout pass keeps an
    // input's clear of its gain block in a very wide window).
    constexpr int kInNameWidth = 70, kOutNameWidth = 80;
    // A name box holds two lines, the channel's number above its name, each
    // in a band of its own inside the box's border with a pixel clear of it
    // and of each other. Each line's ink stays in its band and inside the
    // box, however wide the window: a long name takes a smaller font.
    constexpr int kNameIndent = 3;  // the lines start this far right of the border
    const auto nameLines = [](QWidget* row, int ch, const QString& number, int firstTop,
                              int firstHeight, int secondTop, int secondHeight) {
        auto* box = row->findChild<QFrame*>(b::Name("spMatrixName", ch));
        const int left = box->x(), width = box->width();
        for (auto* l :
             {b::FitLabel(row, "lbMatrixName", ch, {left, firstTop, width, firstHeight}, number),
              b::FitLabel(row, "lbMatrixChName", ch, {left, secondTop, width, secondHeight},
                          QString())}) {
            l->setContentsMargins(1 + kNameIndent, 0, 0, 0);
            l->KeepInside(box, 1);
        }
    };
    // The rows' tops and the badges' places come from the layout pass, which
    // runs at every size, the design size included.
    const int inHeight = layout::kMatrixInRowHeight, outHeight = layout::kMatrixOutRowHeight;
    for (int i = 0; i < 4; ++i) {
        auto* row = b::Panel(up, "plMatrix", i, {40, 61 * i + 35, 451, inHeight});
        block(row, "Name", i, 0, kInNameWidth, inHeight, QString());
        // The box's border is rows 2 and 32: the lines take rows 4 to 16
        // and 18 to 30.
        nameLines(row, i, QString("In") + QChar('A' + i), 4, 13, 18, 13);
        for (const BlockName& bn : inBlocks)
            block(row, bn.name, i, bn.left, 50, inHeight, bn.caption);
    }
    // An output row's name box fills the row: its number above its name,
    // each in a band of its own and in a font at least 9 pixels high, so
    // that accents and tails read. The layout pass grows them with the row.
    const layout::NameLines outLines = layout::MatrixOutNameLines(0);
    for (int n = 1; n <= 8; ++n) {
        const int ch = n + 3;
        auto* row =
            b::Panel(up, "plMatrix", ch, {600, layout::MatrixOutRowTop(n, 0), 475, outHeight});
        for (const BlockName& bn : outBlocks)
            block(row, bn.name, ch, bn.left, 50, outHeight, bn.caption);
        shape(row, "Name", ch, {390, 0, kOutNameWidth, outHeight});
        nameLines(row, ch, QString("Out%1").arg(n), outLines.numberTop, outLines.numberHeight,
                  outLines.nameTop, outLines.nameHeight);
        const std::pair<const char*, int> sizes[] = {{"lbMatrixName", outLines.numberPixels},
                                                     {"lbMatrixChName", outLines.namePixels}};
        for (const auto& [line, pixels] : sizes) {
            auto* l = row->findChild<QLabel*>(b::Name(line, ch));
            QFont f = l->font();
            f.setPixelSize(pixels);
            l->setFont(f);
        }
    }
    // The digital interface of a pair: bold orange on a small black panel,
    // hidden until the interface window (or the refresh) chooses one. An
    // input pair's stands between the pair's rows at their left end; an
    // output pair's right of the pair's rows, beside the gap between them,
    // where its words take two lines.
    const auto aes = [&](const QString& panel, const QString& label, QRect r, int pixels) {
        auto* p = b::Panel(up, panel, -1, r);
        p->setStyleSheet("QFrame { background-color: black; border: none; }");
        auto* l = b::Label(p, label, -1, {0, 0, r.width(), r.height()}, "AES/EBU", Qt::AlignCenter);
        l->setWordWrap(true);
        QFont f = l->font();
        f.setPixelSize(pixels);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet("color: #ff8c00;");
        p->hide();
    };
    const int aesInTops[] = {75, 195};
    for (int k = 0; k < 2; ++k)
        aes(QString("plAesIn%1").arg(k + 1), QString("lbSelDigitalIn%1").arg(k + 1),
            {40, aesInTops[k], layout::kAesWidth, layout::kAesInHeight}, 11);
    for (int k = 0; k < 4; ++k)
        aes(QString("plAesOut%1").arg(k + 1), QString("lbSelDigitalOut%1").arg(k + 1),
            {layout::MatrixOutBadgeLeft(0), layout::MatrixOutBadgeTop(k, 0), layout::kAesOutWidth,
             layout::kAesOutHeight},
            9);

    // Routing buttons and mix gains, one group per output.
    for (int n = 1; n <= 8; ++n) {
        const int ch = n + 3;
        auto* g = b::Group(low, "rzgMatrix", ch, {4 + (n - 1) * 134, 4, 130, 274},
                           QString("Out%1").arg(n));
        for (int i = 0; i < 4; ++i) {
            const QString x(QChar('A' + i));
            // The route button, the mix gain's value box and its arrows.
            const int y = 28 + i * 62;
            auto* r = b::Button(g, "rzb" + x + "MatrixOut", -1, {4, y, 38, 24}, "In" + x, true);
            r->setObjectName(QString("rzb%1MatrixOut%2").arg(x).arg(n));
            SetTag(r, i);
            auto* ud = b::UpDown(g, "udMixGain" + x + "Out", -1, {108, y, 18, 24}, -280, 0, 0);
            ud->setObjectName(QString("udMixGain%1Out%2").arg(x).arg(n));
            SetTag(ud, i);
            auto* box = b::ValueBox(g, "cvd" + x + "MatrixOut", -1, {45, y + 1, 60, 22}, "+0.0dB");
            box->setObjectName(QString("cvd%1MatrixOut%2").arg(x).arg(n));
            SetTag(box, ch);
        }
    }
}
