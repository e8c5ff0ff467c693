/*
 * Turns the window's outer size into a list of control property assignments. LayoutPass checks the
 * size against the design size, runs HeightRules with the extra height dh and WidthRules with the
 * extra width dw, and each writes through a Writer that appends to the pass in call order. The
 * small tables give the k and c of linear formulas k·d/9 + c. The matrix helpers place the output
 * rows, their badges and name lines, and both the height rules and other callers use them.
 * DelayMarkerLeft and BypassTextOrigin are separate helpers that work on their arguments alone.
 */
#include "LMainLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ostrel::layout {

namespace {

// Each page name is appended to "rzgFft" and "rzgParam" to form the names of that page's two
// controls, so adding a page here gives it both rules.
constexpr std::array<const char*, 6> kFunctionPages = {"Gain",  "Delay", "Comp",
                                                       "Limit", "Gate",  "Matrix"};

// Scale labels beside a dynamics meter: Top = k·dh/9 + c.
struct ScaleLabel {
    // Stands between "lb" and the panel tag in the control's name, e.g. "lb" + "Clip" + "CompIn".
    const char* key;
    int kCompLimit, cSingle, cPerChannel;  // k == 0: not on the compressor/limiter panels
    int kGate, cGate;                      // k == 0: not on the gate panels
};
// Example at dh = 90: label "0" on the single compressor panel is 5·90/9 + 115 = 165, and on the
// gate panel 4·90/9 + 105 = 145. "N20" has kCompLimit 0, so only the gate panels place it.
constexpr std::array<ScaleLabel, 9> kScaleLabels = {{
    {"Clip", 2, 45, 58, 1, 36},
    {"12", 3, 68, 81, 2, 59},
    {"5", 4, 91, 105, 3, 82},
    {"0", 5, 115, 128, 4, 105},
    {"N5", 6, 138, 151, 5, 129},
    {"N15", 7, 161, 175, 6, 152},
    {"N20", 0, 0, 0, 7, 175},
    {"N30", 8, 184, 198, 8, 198},
    {"N60", 9, 208, 222, 9, 222},
}};

// Routing diagram blocks: Left = k·w3/9 + c, Width = w3/8 + 50.
struct Block {
    const char* name;
    int k, c;
};
// Example at dw = 270 (w3 = 90): Gain's left is 2·90/9 + 75 = 95 and its width is min(90/8 + 50,
// 90 + 451 - 95) = 61.
constexpr std::array<Block, 7> kInputBlocks = {{{"Gain", 2, 75},
                                                {"Gate", 3, 129},
                                                {"Phase", 4, 183},
                                                {"Peq", 5, 237},
                                                {"Comp", 6, 291},
                                                {"Delay", 7, 345},
                                                {"Fir", 8, 400}}};
constexpr std::array<Block, 6> kOutputBlocks = {{{"Fir", 1, 57},
                                                 {"Peq", 2, 113},
                                                 {"Gain", 3, 168},
                                                 {"Limit", 4, 224},
                                                 {"Delay", 5, 279},
                                                 {"Mute", 6, 335}}};

// Tops of the routing rows: input i = 0..3, output n = 1..8.
int MatrixInputTop(int i, int dh) {
    // Each input row moves down by dh/5 more than the one above it. At dh = 100, row 1 is at 20·2
    // + 61 + 35 = 136.
    return (dh / 5) * (i + 1) + 61 * i + 35;
}
int MatrixOutputTop(int n, int dh) {
    // Row 1 is at dh/9 + 20, and each later row adds dh/9 + 32. At dh = 90 that gives 30 and then
    // 72.
    return (dh / 9) * n + 32 * (n - 1) + 20;
}
// Left edge and width of the output rows.
int MatrixOutputLeft(int dw) {
    return 2 * dw / 3 + 600;
}
int MatrixOutputWidth(int dw) {
    return dw / 3 + 475;
}

}  // namespace

int MatrixOutRowTop(int n, int dh) {
    // Moving up by half the growth makes the row grow about its middle. At dh = 90 the growth is
    // 10, so row 1's top is 30 - 5 = 25 and its height is 35.
    return MatrixOutputTop(n, dh) - MatrixOutRowGrowth(dh) / 2;
}

int MatrixOutBadgeTop(int k, int dh) {
    // Pair k covers rows 2k+1 and 2k+2. The badge is centred on the midpoint of the gap between
    // them. At dh = 0: row 1 ends at 20 + 25 = 45, row 2 starts at 52, and the top is (45 + 52)/2
    // - 12 = 36.
    const int firstBottom = MatrixOutRowTop(2 * k + 1, dh) + MatrixOutRowHeight(dh);
    const int secondTop = MatrixOutRowTop(2 * k + 2, dh);
    return (firstBottom + secondTop) / 2 - kAesOutHeight / 2;
}

int MatrixOutBadgeLeft(int dw) {
    // Two pixels past the rows' right edge. At dw = 0 this is 600 + 475 + 2 = 1077.
    return MatrixOutputLeft(dw) + MatrixOutputWidth(dw) + 2;
}

// At dh = 0: number band 2..10, name band from 11 with height 25 - 2 - 11 = 12, fonts 9 and 9. At
// dh = 90 (g = 10): number height 12, name at 15 with height 35 - 2 - 15 = 18, fonts 10 and 11.
NameLines MatrixOutNameLines(int dh) {
    const int g = MatrixOutRowGrowth(dh);
    NameLines l{};
    l.numberTop = 2;
    l.numberHeight = 8 + 2 * g / 5;
    l.nameTop = l.numberTop + l.numberHeight + 1;
    l.nameHeight = MatrixOutRowHeight(dh) - 2 - l.nameTop;
    l.numberPixels = 9 + g / 7;
    l.namePixels = 9 + g / 5;
    return l;
}

namespace {

// Keeps a reference to the pass's vector, so calls land in assigns in the order made. A later
// write to the same name and property is the one Find returns.
class Writer {
  public:
    explicit Writer(std::vector<Assign>& out) : out_(out) {}
    void operator()(std::string name, Prop p, int v) { out_.push_back({std::move(name), p, v}); }

  private:
    std::vector<Assign>& out_;
};

// The meter panel of a dynamics page: single (suffix "") or per channel.
void MeterPanel(Writer& set, const std::string& tag, const std::string& sfx, int dh, bool gate,
                bool single) {
    set("plLevel" + tag + sfx, Prop::Height, dh + 247);
    // Gate panels have no limit bar or limit label. On compressor and limiter panels, a
    // per-channel panel sits 12 or 13 pixels lower than the single one.
    if (gate) {
        set("pbLevel" + tag + sfx, Prop::Top, dh / 9 + 32);
        set("pbLevel" + tag + sfx, Prop::Height, 8 * dh / 9 + 208);
    } else {
        set("pbLevel" + tag + sfx, Prop::Top, dh / 9 + (single ? 43 : 55));
        set("pbLevel" + tag + sfx, Prop::Height, 8 * dh / 9 + 185);
        set("pbLimit" + tag + sfx, Prop::Height, dh / 9 + 22);
        set("lbLimit" + tag + sfx, Prop::Top, dh / 9 + (single ? 22 : 35));
    }
    // A k of 0 in the table means the label does not exist on this kind of panel, so no assignment
    // is written for it.
    for (const ScaleLabel& l : kScaleLabels) {
        const int k = gate ? l.kGate : l.kCompLimit;
        if (k == 0) continue;
        const int c = gate ? l.cGate : (single ? l.cSingle : l.cPerChannel);
        set(std::string("lb") + l.key + tag + sfx, Prop::Top, k * dh / 9 + c);
    }
}

// Called only when the height is at least the design height, so dh is never negative here.
void HeightRules(Writer& set, int dh) {
    set("rzgMain", Prop::Height, dh + 629);
    for (const char* page : kFunctionPages) {
        const std::string p = page;
        set("rzgFft" + p, Prop::Height, p == "Comp" ? dh + 272 : dh + 284);
        set("rzgParam" + p, Prop::Top, dh + 292);
    }
    const int plotHeight = 2 * ((dh + 255) / 2) + 1;  // always odd
    set("fftDrawGainIn", Prop::Height, plotHeight);
    set("fftDrawGainOut", Prop::Height, plotHeight);
    set("plFftDelayIn", Prop::Height, dh + 234);
    set("plFftDelayOut", Prop::Height, dh + 234);
    set("fftDrawCompEq", Prop::Height, dh + 250);
    set("ipComp", Prop::Height, dh + 260);
    set("ipLimit", Prop::Height, dh + 230);
    set("ipGate", Prop::Height, dh + 230);
    // The three pages' single panels. Their per-channel panels are set in the channel loop below.
    MeterPanel(set, "CompIn", "", dh, false, true);
    MeterPanel(set, "LimitOut", "", dh, false, true);
    MeterPanel(set, "GateIn", "", dh, true, true);
    set("pbMatrix", Prop::Top, dh / 9 + 30);
    // It moves down by dh/9 and grows by dh: past a growth of about 170 it
    // would reach below its page, so it stops at the page's foot.
    set("pbMatrix", Prop::Height, std::min(dh + 235, dh + 284 - (dh / 9 + 30)));
    // The badge of a pair between its two rows: the formula's place, moved
    // by the few pixels it may lie on a row's names (an output row's first
    // name line, or at some heights the next row's top).
    const int aesIn[] = {2 * dh / 6 + 75, 4 * dh / 6 + 195};
    // The clamp range is never empty, as std::clamp requires, because consecutive input rows lie
    // dh/5 + 61 apart, more than 35 + 18. At dh = 0, pair 1 gives clamp(75, 70, 78) = 75.
    for (int k = 0; k < 2; ++k) {
        const int first = MatrixInputTop(2 * k, dh), second = MatrixInputTop(2 * k + 1, dh);
        set("plAesIn" + std::to_string(k + 1), Prop::Top,
            std::clamp(aesIn[k], first + kMatrixInRowHeight, second - kAesInHeight));
    }
    // Each output pair's badge is centred on the gap between its two rows, as computed in
    // MatrixOutBadgeTop.
    for (int k = 0; k < 4; ++k)
        set("plAesOut" + std::to_string(k + 1), Prop::Top, MatrixOutBadgeTop(k, dh));
    const NameLines lines = MatrixOutNameLines(dh);

    // Channels 0..3 are inputs A..D and channels 4..11 are outputs, named by ChannelSuffix.
    for (int c = 0; c < 12; ++c) {
        const std::string s = ChannelSuffix(c);
        set("rzgFft" + s, Prop::Height, dh + 284);
        set("rzgParam" + s, Prop::Top, dh + 292);
        set("fftDraw" + s, Prop::Height, plotHeight);
        if (c < 4) {
            const int i = c;
            const std::string x = s.substr(2);  // the letter
            MeterPanel(set, "CompIn", x, dh, false, false);
            MeterPanel(set, "GateIn", x, dh, true, false);
            set("imDelay" + s, Prop::Top, (dh / 5) * (i + 1) + 55 * i + 19);
            set("lbDelayLine" + s, Prop::Top, (dh / 5) * (i + 1) + 56 * i + 7);
            set("lbDelayShow" + s, Prop::Top, (dh / 5) * (i + 1) + 55 * i + 24);
            set("plMatrix" + s, Prop::Top, MatrixInputTop(i, dh));
        } else {
            // Output numbers start at 1, so channel 4 is Out1.
            const int n = c - 3;
            MeterPanel(set, "LimitOut", std::to_string(n), dh, false, false);
            set("imDelay" + s, Prop::Top, (dh / 8) * n + 28 * (n - 1) + 2);
            set("lbDelayLine" + s, Prop::Top, (dh / 8) * n + 28 * (n - 1) + 2);
            set("lbDelayShow" + s, Prop::Top, (dh / 8) * n + 28 * (n - 1) + 8);
            // The row grows about its middle, so the routing line still ends
            // there; its blocks and its name box fill it.
            set("plMatrix" + s, Prop::Top, MatrixOutRowTop(n, dh));
            set("plMatrix" + s, Prop::Height, MatrixOutRowHeight(dh));
            // The crossover and every output block are 4 pixels shorter than the row, so they stay
            // inside it as it grows.
            for (const char* kind : {"lbMatrix", "spMatrix"}) {
                set(kind + std::string("Xover") + s, Prop::Height, MatrixOutRowHeight(dh) - 4);
                for (const Block& b : kOutputBlocks)
                    set(kind + std::string(b.name) + s, Prop::Height, MatrixOutRowHeight(dh) - 4);
            }
            set("spMatrixName" + s, Prop::Height, MatrixOutRowHeight(dh));
            set("lbMatrixName" + s, Prop::Top, lines.numberTop);
            set("lbMatrixName" + s, Prop::Height, lines.numberHeight);
            set("lbMatrixName" + s, Prop::FontPixels, lines.numberPixels);
            set("lbMatrixChName" + s, Prop::Top, lines.nameTop);
            set("lbMatrixChName" + s, Prop::Height, lines.nameHeight);
            set("lbMatrixChName" + s, Prop::FontPixels, lines.namePixels);
        }
    }

    set("imRightUpBase", Prop::Height, dh + 256);
    set("imLeftUpBase", Prop::Height, dh + 256);
    set("imRightDownBase", Prop::Top, dh + 256);
    set("imLeftDownBase", Prop::Top, dh + 256);
    set("rzgPreset", Prop::Top, dh + 626);
    // Ours: the device address box stands in the preset strip's row.
    set("rzgIpSelect", Prop::Top, dh + 628);
}

// Called only when the width is at least the design width. w3 is the share of the extra width
// given to the matrix page.
void WidthRules(Writer& set, int dw) {
    const int w3 = dw / 3;
    set("rzbMenuLink", Prop::Left, dw + 1050);
    set("rzgFunction", Prop::Width, dw + 1115);
    set("rzgMain", Prop::Width, dw + 1112);
    for (const char* page : kFunctionPages) {
        set(std::string("rzgFft") + page, Prop::Width, dw + 1112);
        set(std::string("rzgParam") + page, Prop::Left, dw / 2 + 20);
    }
    set("fftDrawGainIn", Prop::Width, dw / 2 + 530);
    set("fftDrawGainOut", Prop::Width, dw / 2 + 530);
    set("fftDrawGainOut", Prop::Left, dw / 2 + 550);
    set("rzgFftShowChIn", Prop::Left, dw / 2 + 180);
    set("rzgFftShowChOut", Prop::Left, dw + 662);
    set("lbFftGainOut", Prop::Left, dw / 2 + 600);
    // Both delay panels and their labels get the same width. Only the output ones move right.
    for (const char* n : {"plFftDelayIn", "plFftDelayOut", "lbFftDelayIn", "lbFftDelayOut"})
        set(n, Prop::Width, dw / 2 + 520);
    set("plFftDelayOut", Prop::Left, dw / 2 + 560);
    set("lbFftDelayOut", Prop::Left, dw / 2 + 560);
    set("ipComp", Prop::Width, dw / 2 + 390);
    set("fftDrawCompEq", Prop::Width, dw / 2 + 420);
    set("fftDrawCompEq", Prop::Left, dw / 2 + 450);
    set("lbCompName", Prop::Left, dw / 2 + 110);
    set("lbCompName", Prop::Width, 750);
    // The page's single meter panel stands between the transfer plot and the
    // next control, so it moves as the plot widens (it would lie on the plot).
    set("plLevelCompIn", Prop::Left, dw / 2 + 402);
    set("ipLimit", Prop::Width, dw + 587);
    set("plLevelLimitOut", Prop::Left, dw + 610);
    set("lbLimitName", Prop::Width, dw + 538);
    set("ipGate", Prop::Width, dw + 810);
    set("lbGateName", Prop::Width, dw + 759);
    set("plLevelGateIn", Prop::Left, dw + 832);
    set("rzgIpSelect", Prop::Left, dw / 2 + 860);
    set("pbMatrix", Prop::Left, w3 + 492);
    set("pbMatrix", Prop::Width, w3 + 110);
    set("plAesIn1", Prop::Left, dw / 16 + 40);
    set("plAesIn2", Prop::Left, dw / 16 + 40);
    // All four output badges share one left edge, just right of the output rows.
    for (int k = 1; k <= 4; ++k)
        set("plAesOut" + std::to_string(k), Prop::Left, MatrixOutBadgeLeft(dw));

    for (int c = 0; c < 12; ++c) {
        const std::string s = ChannelSuffix(c);
        set("rzgFft" + s, Prop::Width, dw + 1112);
        set("rzgParam" + s, Prop::Left, dw / 2 + 20);
        set("fftDraw" + s, Prop::Width, dw + 1070);
        set("vrbEqBypass" + s, Prop::Left, dw + 776);
        set("vrbEqReset" + s, Prop::Left, dw + 857);
        set("vrbEqShowAll" + s, Prop::Left, dw + 934);
        set("lbDelayLine" + s, Prop::Width, dw / 2 + 475);
        if (c < 4) {
            const int i = c;
            const std::string x = s.substr(2);
            set("rzgFftShowCh" + s, Prop::Left, dw / 2 + 460);
            set("plLevelCompIn" + x, Prop::Left, dw + 53 * i + 873);
            set("plLevelGateIn" + x, Prop::Left, dw + 53 * i + 873);
            set("plMatrix" + s, Prop::Width, w3 + 451);
            for (const Block& b : kInputBlocks) {
                // The last block grows faster than its row: it stops at the
                // row's right edge.
                const int left = b.k * w3 / 9 + b.c;
                // Example at dw = 2700 (w3 = 900): Fir's left is 8·900/9 + 400 = 1200, and its
                // width is min(162, 1351 - 1200) = 151.
                for (const char* kind : {"lbMatrix", "spMatrix"}) {
                    const std::string name = kind + std::string(b.name) + s;
                    set(name, Prop::Left, left);
                    set(name, Prop::Width, std::min(w3 / 8 + 50, w3 + 451 - left));
                }
            }
            set("lbMatrixName" + s, Prop::Width, w3 / 8 + 70);
            set("lbMatrixChName" + s, Prop::Width, w3 / 8 + 70);
            // The box around the name lines is as wide as they are, so that
            // a name of eight letters has their room, but keeps 4 pixels
            // clear of the gain block, which a very wide window brings
            // nearer than that.
            const int gainLeft = kInputBlocks[0].k * w3 / 9 + kInputBlocks[0].c;
            set("spMatrixName" + s, Prop::Width, std::min(w3 / 8 + 70, gainLeft - 4 - w3 / 9));
            // The name column starts at w3/9. Its width is bounded above so that it stays clear of
            // the gain block.
            for (const char* n : {"lbMatrixName", "lbMatrixChName", "spMatrixName"})
                set(n + s, Prop::Left, w3 / 9);
        } else {
            const int n = c - 3;
            set("rzgFftShowCh" + s, Prop::Left, dw / 2 + 420);
            set("plLevelLimitOut" + std::to_string(n), Prop::Left, dw + 53 * (n - 1) + 659);
            set("plMatrix" + s, Prop::Left, MatrixOutputLeft(dw));
            set("plMatrix" + s, Prop::Width, MatrixOutputWidth(dw));
            for (const char* kind : {"lbMatrix", "spMatrix"}) {
                const std::string name = kind + std::string("Xover") + s;
                set(name, Prop::Left, 2);
                set(name, Prop::Width, w3 / 8 + 50);
            }
            // Output blocks keep one width, w3/8 + 50, with no clamp against the row's edge.
            for (const Block& b : kOutputBlocks) {
                for (const char* kind : {"lbMatrix", "spMatrix"}) {
                    const std::string name = kind + std::string(b.name) + s;
                    set(name, Prop::Left, b.k * w3 / 9 + b.c);
                    set(name, Prop::Width, w3 / 8 + 50);
                }
            }
            set("lbMatrixName" + s, Prop::Width, w3 / 8 + 80);
            set("lbMatrixChName" + s, Prop::Width, w3 / 8 + 80);
            // As wide as its lines, the row's last block.
            set("spMatrixName" + s, Prop::Width, w3 / 8 + 80);
            // The name column starts at 7·w3/9 + 390. At dw = 0 that is 390.
            for (const char* nm : {"lbMatrixName", "lbMatrixChName", "spMatrixName"})
                set(nm + s, Prop::Left, 7 * w3 / 9 + 390);
        }
    }

    set("imRightUpBase", Prop::Left, dw + 1077);
    set("imRightDownBase", Prop::Left, dw + 1077);
    set("imLeftUpBase", Prop::Width, dw + 1082);
    set("imLeftDownBase", Prop::Width, dw + 1082);
    set("rzgPreset", Prop::Left, dw / 2 + 10);
}

}  // namespace

// Scans every assignment and returns nullptr when the pass never sets that property.
const Assign* Pass::Find(const std::string& name, Prop prop) const {
    const Assign* found = nullptr;  // the last write wins, as when applied in order
    for (const Assign& a : assigns)
        if (a.prop == prop && a.name == name) found = &a;
    return found;
}

// The scroll bars are on whenever either dimension is below design, and each table runs on its
// own. Example: at 1000 x 800, scrollBars is true, the height rules run with dh = 73, and there
// are no width rules. extraHeight stays 0 when the height rules do not run.
Pass LayoutPass(int width, int height) {
    Pass pass;
    pass.scrollBars = !(width >= kDesignWidth && height >= kDesignHeight);
    Writer set(pass.assigns);
    if (height >= kDesignHeight) {
        pass.heightRules = true;
        pass.extraHeight = height - kDesignHeight;
        HeightRules(set, pass.extraHeight);
    }
    if (width >= kDesignWidth) {
        pass.widthRules = true;
        WidthRules(set, width - kDesignWidth);
    }
    return pass;
}

// Example: position 50, lineLeft 40, lineWidth 490, max 100 gives 50·400/100 + 40 = 240. max 0
// would divide by zero, so it returns the line's left edge.
int DelayMarkerLeft(int position, int lineLeft, int lineWidth, int max) {
    if (max == 0) return lineLeft;
    // 64-bit: a very wide window would overflow the 32-bit product.
    const std::int64_t product = std::int64_t{position} * (lineWidth - kDelayLineMargin);
    return static_cast<int>(product / max) + lineLeft;
}

// Uses integer division. A 300 x 200 control gives (100, 50).
Point BypassTextOrigin(int plotControlWidth, int plotControlHeight) {
    return {plotControlWidth / 3, plotControlHeight / 4};
}

}  // namespace ostrel::layout
