// The matrix page: cross-points, mix gains, routing lines, block labels and
// the channel names.
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "FMain.h"
#include "LEntryBoxAdapter.h"
#include "LMatrixLines.h"
#include "LMixGainEntry.h"
#include "LNameCodec.h"
#include "LPageTable.h"
#include "LVclControls.h"

namespace {

// Input channels 0..3 use these block names and output channels 4..11 use kOutputBlocks; each name
// goes after "lbMatrix" to reach a block label, e.g. "lbMatrixGate" for channel 0.
const char* const kInputBlocks[] = {"Gain", "Gate", "Phase", "Peq", "Comp", "Delay", "Fir"};
const char* const kOutputBlocks[] = {"Xover", "Fir", "Peq", "Gain", "Limit", "Delay", "Mute"};

// Input index to channel letter: 0 gives "A" and 3 gives "D"; callers pass 0..3.
QString Letter(int input) {
    return QString(QChar('A' + input));
}

// Paints the routing lines and takes the clicks of the page's labels.
class MatrixEvents : public QObject {
  public:
    explicit MatrixEvents(TfmMain& main) : QObject(&main), main_(main) {}
    // A paint of pbMatrix is taken whole: the lines are drawn and true stops the widget's own
    // painting. A left-button release on any watched label goes to lbMatrixBlockClick, which
    // checks the name itself, and false still lets the label see the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == "pbMatrix") {
            main_.PaintMatrixLines();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) main_.lbMatrixBlockClick(watched);
        }
        return false;
    }

  private:
    TfmMain& main_;
};

}  // namespace

void TfmMain::CreateMatrixPage() {
    // The filter is a child of the window, so it lives as long as the window; each call here makes
    // and installs another one.
    auto* events = new MatrixEvents(*this);
    if (auto* pb = Find<QWidget>("pbMatrix")) pb->installEventFilter(events);
    auto hand = [events](QLabel* l) {
        if (!l) return;
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(events);
    };
    for (int c = 0; c < 12; ++c) {
        hand(Control<QLabel>("lbMatrixChName", c));
        for (const char* block : c < 4 ? kInputBlocks : kOutputBlocks)
            hand(Control<QLabel>(QString("lbMatrix") + block, c));
    }
    // Output n is channel n+3 (Out1 is channel 4). For each, inputs A..D have a cross-point
    // button, a mix-gain up-down and an entry box, found by name and skipped if absent.
    for (int n = 1; n <= 8; ++n) {
        const int ch = n + 3;
        for (int i = 0; i < 4; ++i) {
            const QString x = Letter(i);
            if (auto* b = Find<TRzBmpButton>(QString("rzb%1MatrixOut%2").arg(x).arg(n)))
                connect(b, &QPushButton::clicked, this,
                        [this, b, ch] { rzbAMatrixOutClick(b, ch); });
            if (auto* ud = Find<TUpDown>(QString("udMixGain%1Out%2").arg(x).arg(n)))
                connect(ud, &TUpDown::OnChanging, this,
                        [this, ch](QObject* s, int v) { udMixGainChangingEx(s, ch, v); });
            if (auto* box = Find<TCurvyEdit>(QString("cvd%1MatrixOut%2").arg(x).arg(n))) {
                connect(box, &TCurvyEdit::OnKeyDown, this,
                        [this, ch, i](QObject*, int key, Qt::KeyboardModifiers) {
                            // Enter and leaving the box both commit what was typed, so a value is
                            // never left shown but unapplied.
                            if (ostrel::IsEnterKey(key)) cvdMatrixOutEntry(ch, i);
                        });
                connect(box, &TCurvyEdit::OnExit, this,
                        [this, ch, i](QObject*) { cvdMatrixOutEntry(ch, i); });
            }
        }
    }
}

void TfmMain::RepaintMatrix() {
    if (auto* pb = Find<QWidget>("pbMatrix")) pb->update();
}

void TfmMain::PaintMatrixLines() {
    auto* pb = Find<QWidget>("pbMatrix");
    if (!pb) return;
    std::array<std::uint16_t, 8> masks{};
    // One mix mask per output, masks[0] being channel 4.
    for (int o = 0; o < 8; ++o) masks[o] = unitControl->GetMixMask(o + 4);
    // Qt draws only inside a paint event: outside one, ask for it.
    if (!pb->testAttribute(Qt::WA_WState_InPaintEvent)) {
        pb->update();
        return;
    }
    QPainter painter(pb);
    painter.setRenderHint(QPainter::Antialiasing);
    // MatrixLines turns the masks, the extra height and the page width into segments; each takes
    // the colour of its input.
    for (const ostrel::MatrixLine& l : ostrel::MatrixLines(masks, extraHeight, pb->width())) {
        const auto& rgb = ostrel::kMatrixLineColours[l.input];
        painter.setPen(QPen(QColor(rgb[0], rgb[1], rgb[2]), 2));
        painter.drawLine(l.x0, l.y0, l.x1, l.y1);
    }
}

void TfmMain::rzbAMatrixOutClick(QObject* sender, int output) {
    auto* b = qobject_cast<TRzBmpButton*>(sender);
    if (!b) return;
    // The button's down state becomes 1 or 0 for this output, its tag giving the input; the
    // repaint makes the lines follow.
    EditSetting("mix.#", output, b->Down() ? 1 : 0, ostrel::GetTag(b));
    RepaintMatrix();
}

void TfmMain::udMixGainChangingEx(QObject* sender, int output, int position) {
    auto* ud = qobject_cast<TUpDown*>(sender);
    // Positions outside the up-down's own range are ignored.
    if (!ud || position < ud->Min() || position > ud->Max()) return;
    const QString x = Letter(ostrel::GetTag(ud));
    // Channel 4 gives digit "1", matching the control names wired in CreateMatrixPage.
    const QString digit = QString::number(output - 3);
    auto* b = Find<TRzBmpButton>("rzb" + x + "MatrixOut" + digit);
    auto* box = Find<TCurvyEdit>("cvd" + x + "MatrixOut" + digit);
    if (!b || !box) return;
    box->setText(QString::fromStdString(MixGainText(position)));
    // While loading only the box text follows the position; no setting is edited and nothing is
    // repainted.
    if (loading) return;
    // The up-down's range is the mix gain's slider positions (-280..0).
    EditSetting("mix.#.gain", output, position, ostrel::GetTag(b));
    RepaintMatrix();
}

void TfmMain::cvdMatrixOutEntry(int output, int input) {
    const QString x = Letter(input);
    const QString digit = QString::number(output - 3);
    auto* box = Find<TCurvyEdit>("cvd" + x + "MatrixOut" + digit);
    auto* ud = Find<TUpDown>("udMixGain" + x + "Out" + digit);
    if (!box || !ud) return;
    // With no new position the box is still rewritten from the up-down, so an entry it rejects
    // reverts to the current value.
    const auto p = ostrel::DecideMixGainEntry(box->text().toStdString(), ud->Position());
    if (p) ud->SetPosition(*p);  // its change handler stores and sends
    box->setText(QString::fromStdString(MixGainText(ud->Position())));
    box->end(false);
}

void TfmMain::lbMatrixBlockClick(QObject* sender) {
    auto* label = qobject_cast<QLabel*>(sender);
    if (!label || !label->isEnabled()) return;
    const QString name = label->objectName();
    // The channel-name labels carry the same filter but are not blocks.
    if (!name.startsWith("lbMatrix") || name.startsWith("lbMatrixChName")) return;
    const int ch = ostrel::GetTag(label);
    QString target;
    auto is = [&name](const char* block) { return name.startsWith(QString("lbMatrix") + block); };
    if (is("Gain") || is("Phase") || is("Mute")) {
        target = "rzbMenuGain";
    } else if (is("Peq") || is("Fir") || is("Xover")) {
        // Filter blocks open the channel's own page: inputs give rzbMenuInA..D, outputs rzbMenuOut
        // plus QChar(ch+45), so channel 4 gives '1' (49) and 11 gives '8'.
        if (ch >= 0 && ch <= 3)
            target = "rzbMenuIn" + Letter(ch);
        else if (ch >= 4 && ch <= 11)
            target = "rzbMenuOut" + QString(QChar(ch + 45));
    } else if (is("Comp")) {
        target = "rzbMenuComp";
    } else if (is("Delay")) {
        target = "rzbMenuDelay";
    } else if (is("Gate")) {
        target = "rzbMenuGate";
    } else if (is("Limit")) {
        target = "rzbMenuLimit";
    }
    // A name matching no block leaves the target empty and the click does nothing.
    auto* button = target.isEmpty() ? nullptr : Find<TRzBmpButton>(target);
    if (!button) return;
    // Page change runs through the menu buttons' handler; then the target shows down and the
    // matrix button up.
    rzbMenuInAClick(button);
    button->SetDown(true);
    if (auto* m = Find<TRzBmpButton>("rzbMenuMatrix")) m->SetDown(false);
}

const std::uint8_t* TfmMain::GetChannelName(int channel) const {
    // Only channels 0..11; others get null.
    if (channel < 0 || channel > 11) return nullptr;
    return unitControl->GetChannelRecord(channel).data();
}

void TfmMain::SetChannelName(int channel, const char* name) {
    if (channel < 0 || channel > 11 || !name) return;
    QLabel* label = Control<QLabel>("lbMatrixChName", channel);
    TRzBmpButton* button = Control<TRzBmpButton>("rzbMenu", channel);
    if (!label || !button) return;
    // Copies up to the first NUL or the array's size, whichever comes first; a longer name is cut
    // and the rest of the array stays zero.
    unit::Name bytes{};
    std::size_t n = 0;
    while (n < bytes.size() && name[n] != '\0') {
        bytes[n] = static_cast<std::uint8_t>(name[n]);
        ++n;
    }
    // Only the n copied bytes are decoded for the label and tooltip, but the setting receives the
    // whole array with its zero padding.
    const QString text = QString::fromStdString(ostrel::DecodeName(std::span(bytes).first(n)));
    label->setText(text);
    button->setToolTip(text);
    EditSetting("name", channel,
                ostrel::settings::Value{0, std::string(bytes.begin(), bytes.end())});
}

namespace {

// The matrix page's two boxes.
constexpr const char* kMatrixBoxes[] = {"rzgFftMatrix", "rzgParamMatrix"};

}  // namespace

void TfmMain::EnsureMatrixPage() {
    // The flag is set before building, so any nested call during the build returns at once.
    if (!pagesMadeLate || matrixPageMade) return;
    matrixPageMade = true;
    // Nothing it runs makes another page.
    const PageHold hold(*this);
    // The widgets it returns are placed in tab order after matrixTabAfter.
    const QList<QWidget*> mine = BuildUnderBoxes(kMatrixBoxes, &TfmMain::BuildMatrixPage);
    CatchUpMatrixPage();
    PlaceInTabOrder(matrixTabAfter, mine);
}

void TfmMain::CatchUpMatrixPage() {
    // As the window's creation does, in its order: the wiring, the clicks of
    // the name labels, the language, the model, the layout and the lock.
    CreateMatrixPage();
    // The name labels are wired only if that wiring was already switched on.
    if (channelNameClicks) ConnectChannelNameLabels();
    CaptionBoxes(kMatrixBoxes);
    // The refresh's part, with the loading flag as the refresh has it (the
    // mix gains' change handler then sends nothing).
    const bool wasLoading = loading;
    loading = true;
    ShowMatrixPage(*unitControl);
    // The earlier value comes back, so a call made during a load leaves loading on.
    loading = wasLoading;
    LayOutPage(ostrel::kPageMatrix);
    // Uses the flags kept by the last lock pass; before any pass the labels stay enabled.
    ApplyMatrixLock();
}
