// The gain overview and the delay overview: one strip per channel.
#include <QGroupBox>
#include <QLabel>

#include "FMain.h"
#include "LControlBuilder.h"
#include "LDeferredStyleSheet.h"
#include "LFitText.h"
#include "LProgressBar.h"

using namespace ostrel;
namespace b = ostrel::build;

namespace {

QString ShortName(int ch) {
    return ch < 4 ? QString("In") + QChar('A' + ch) : QString("Out%1").arg(ch - 3);
}

}  // namespace

void TfmMain::BuildGainPage() {
    auto* upper = Find<QGroupBox>("rzgFftGain");
    auto* lower = Find<QGroupBox>("rzgParamGain");

    b::Label(upper, "lbFftGainIn", -1, {30, 4, 100, 18}, "Input");
    b::Label(upper, "lbFftGainOut", -1, {600, 4, 60, 18}, "Output");
    b::ResponsePlot(upper, "fftDrawGainIn", -1, {19, 22, 530, 255});
    b::ResponsePlot(upper, "fftDrawGainOut", -1, {550, 22, 530, 255});
    // Overview toggles, Tag = the channel shown.
    auto* showIn = b::Group(upper, "rzgFftShowChIn", -1, {180, 0, 220, 22});
    for (int i = 0; i < 4; ++i) {
        const QString x(QChar('A' + i));
        auto* t = b::Button(showIn, "vrbShow" + x + "Gain", -1, {2 + i * 54, 1, 50, 20}, x, true);
        SetTag(t, i);
        t->SetDown(true);
    }
    auto* showOut = b::Group(upper, "rzgFftShowChOut", -1, {662, 0, 330, 22});
    for (int n = 1; n <= 8; ++n) {
        const QString d = QString::number(n);
        auto* t =
            b::Button(showOut, "vrbShow" + d + "Gain", -1, {2 + (n - 1) * 40, 1, 38, 20}, d, true);
        SetTag(t, n + 3);
        t->SetDown(true);
    }

    // One strip per channel: mirror slider, meter, lamp, box, polarity, mute.
    auto* inputs = b::Group(lower, "rzgGainInput", -1, {4, 18, 352, 260});
    auto* outputs = b::Group(lower, "rzgGainOutput", -1, {362, 18, 714, 260});
    b::Label(lower, "lbGainInput", -1, {8, 0, 100, 16}, "Input");
    b::Label(lower, "lbGainOutput", -1, {366, 0, 100, 16}, "Output");
    for (int ch = 0; ch < 12; ++ch) {
        QWidget* parent = ch < 4 ? inputs : outputs;
        const int x = 4 + (ch < 4 ? ch : ch - 4) * 87;
        auto* strip = b::Group(parent, "rzgGainBackup", ch, {x, 4, 84, 252});
        b::Label(strip, "lbGainBackupName", ch, {4, 2, 76, 16}, ShortName(ch), Qt::AlignCenter);
        b::Slider(strip, "isGainBackup", ch, {8, 20, 26, 140}, -280, 120, 0);
        b::Meter(strip, "pbLevelBackup", ch, {44, 28, 14, 132}, kChannelLevelMeter);
        b::Meter(strip, "pbLimitBackup", ch, {62, 28, 14, 22}, kLimitIndicator);
        b::ValueBox(strip, "cvdGainBackup", ch, {4, 164, 76, 22}, "+0.0dB");
        b::Button(strip, "rzbPhaseBackup", ch, {4, 190, 76, 26}, "Normal", true);
        b::Button(strip, "rzbMuteBackup", ch, {4, 220, 76, 26}, "Mute", true);
    }
}

void TfmMain::BuildDelayPage() {
    auto* upper = Find<QGroupBox>("rzgFftDelay");
    auto* lower = Find<QGroupBox>("rzgParamDelay");

    b::Label(upper, "lbFftDelayIn", -1, {20, 4, 520, 18}, "Input Delay", Qt::AlignCenter);
    b::Label(upper, "lbFftDelayOut", -1, {560, 4, 520, 18}, "Output Delay", Qt::AlignCenter);
    auto* in = b::Panel(upper, "plFftDelayIn", -1, {20, 24, 520, 234});
    auto* out = b::Panel(upper, "plFftDelayOut", -1, {560, 24, 520, 234});
    const QString dashes(132, QChar('-'));
    for (int ch = 0; ch < 12; ++ch) {
        const bool input = ch < 4;
        QWidget* panel = input ? in : out;
        const int i = input ? ch : ch - 4;
        // Rows as the resize formulas place them at the design size.
        const int lineTop = input ? 56 * i + 7 : 28 * i + 2;
        const int markTop = input ? 55 * i + 19 : 28 * i + 2;
        auto* line =
            b::Label(panel, "lbDelayLine", ch, {input ? 40 : 45, lineTop, 475, input ? 49 : 29},
                     dashes, Qt::AlignLeft | Qt::AlignVCenter);
        SetStyleSheetWhenShown(line, QStringLiteral("color: #00c000;"));
        // The line is counted in dashes of about six pixels, as they are at
        // this size; in a smaller font it would stop short of the marker.
        QFont dashFont = line->font();
        dashFont.setPixelSize(16);
        line->setFont(dashFont);
        b::Label(panel, "lbDelayShow", ch, {2, input ? 55 * i + 24 : 28 * i + 8, 38, 16},
                 ShortName(ch));
        auto* mark = b::Panel(panel, "imDelay", ch, {40, markTop, 30, input ? 30 : 24});
        SetStyleSheetWhenShown(mark, QStringLiteral("background: #f0c040; border-radius: 4px;"));
        auto* time = b::FitLabel(panel, "lbFftDelayTime", ch, {70, markTop + 7, 90, 16}, "0.00ms");
        // Beside a marker at the line's far end the panel's edge is near:
        // the value keeps inside it, in a smaller font where it must.
        time->KeepInside(panel, 1);
        // The marker and its time label lie on the line, which takes the
        // drag of the marker: the mouse passes through them to the line.
        for (QWidget* onLine : {static_cast<QWidget*>(mark), static_cast<QWidget*>(time)})
            onLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto* unit = b::Group(lower, "rzgUint", -1, {4, 4, 76, 120});
    b::Label(unit, "lbDelayUnit", -1, {6, 2, 60, 16}, "Unit");
    const char* units[] = {"ms", "m", "ft"};
    for (int u = 0; u < 3; ++u) {
        auto* btn = b::Button(unit, QString("rzbUnit%1").arg(u), -1, {6, 20 + u * 32, 62, 28},
                              units[u], true);
        SetTag(btn, u);
        btn->setAutoExclusive(true);
        if (u == 0) btn->SetDown(true);
    }
    b::Label(lower, "lbDelayInput", -1, {90, 0, 100, 16}, "Input");
    b::Label(lower, "lbDelayOutput", -1, {90 + 4 * 82, 0, 100, 16}, "Output");
    for (int ch = 0; ch < 12; ++ch) {
        auto* strip = b::Group(lower, "rzgDelay", ch, {86 + ch * 82, 18, 78, 260});
        b::Label(strip, "lbDelayName", ch, {2, 2, 74, 16}, ShortName(ch), Qt::AlignCenter);
        b::Slider(strip, "isDelay", ch, {26, 20, 26, 200}, 0, 65280, 0, 96);
        b::ValueBox(strip, "cvdDelay", ch, {2, 226, 74, 22}, "0.00ms");
    }
}
