/*
 * Builds and runs a grid of equalizer band rows inside a group box: each row has a number label,
 * frequency, Q and gain value boxes, a type list, a bypass button and, on demand, three spin
 * buttons with frames. Values live in each Row as integer positions (freqPos, qIndex, gainPos) and
 * the boxes show texts derived from them; owner setters, spin clicks and typed entries all store a
 * position, update the text and end in Change, which repaints the bypass faces and calls the
 * owner's onChange_. The seven-type variant builds its rows in the constructor; the others wait
 * for the first show, and OnRows queues widget work until then. RePaint lays the rows out from the
 * box's size whenever the size or a layout flag changes.
 */
#include "MyPEQBase.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "LColor.h"
#include "LColours.h"
#include "LConvert.h"
#include "LDeviceFacts.h"
#include "LDynamicsEntry.h"
#include "LPeqChildren.h"
#include "LPeqEntry.h"
#include "LPeqTables.h"
#include "LShape.h"
#include "LVclControls.h"

using namespace ostrel;

namespace {

// Values from the owner are doubles; positions are ints. Keeps the conversion
// defined for any double (NaN reads as 0).
int TruncToInt(double value) {
    // NaN has no int value, and casting a double outside int's range is undefined, hence the clamp
    // to +-1e9.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

// The layout construction gives every row, before the owner's size is known.
constexpr int kConstructColumnWidth = (kPeqConstructWidth - 68) / 5;
// Row height before the real size is known: the construct height less the top/bottom space and 16
// pixels, split evenly over kPeqMaxRows rows.
constexpr int kConstructRowHeight =
    (kPeqConstructHeight - kPeqDefaultTopBottomSpace - 16) / kPeqMaxRows;

// Latin-1 maps each byte of the fixed texts to one character.
std::vector<QString> Latin1Texts(std::span<const char* const> texts) {
    std::vector<QString> out;
    for (const char* text : texts) out.push_back(QString::fromLatin1(text));
    return out;
}

void FillList(QComboBox* list, const std::vector<QString>& texts, int select) {
    // A row's list is filled when it is built, laid out and at each language
    // change, mostly with the texts it holds already: those it keeps, and
    // only the selection is set (nothing listens to the list's own changes).
    bool same = list->count() == static_cast<int>(texts.size());
    for (int i = 0; same && i < list->count(); ++i) same = list->itemText(i) == texts[i];
    if (!same) {
        list->clear();
        // All at once: the list's model then reports one insertion, not one
        // a text (104 lists of 11 at start).
        list->addItems(QStringList(texts.begin(), texts.end()));
    }
    // Setting the index from code raises currentIndexChanged but not activated, so the row's type
    // handler, connected to activated, does not run.
    list->setCurrentIndex(select);
}

// Sets one palette role on the widget itself; the other roles keep their values.
void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

}  // namespace

TMyPEQBase::TMyPEQBase(const PeqVariant& variant, QWidget* parent, int rows)
    : QGroupBox(parent),
      variant_(variant),
      bypassText_(QString::fromLatin1(kPeqBypassText)),
      channelNumber_(std::clamp(rows, 1, kPeqMaxRows)) {
    // channelNumber_ is clamped to 1..kPeqMaxRows above because the layout divides the height by
    // it.
    typeTexts_ = Latin1Texts(variant_.typeTexts);
    resize(kPeqConstructWidth, kPeqConstructHeight);
    // Six column titles; LayoutTitles shows them only while titleVisable_ is set.
    for (int j = 0; j < 6; ++j) {
        titles_[j] = new QLabel(QString::fromLatin1(kPeqTitleTexts[j]), this);
        titles_[j]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        titles_[j]->setVisible(false);
        SetTextColour(titles_[j], QPalette::WindowText, labelColor_);
    }
    LayoutTitles(kConstructColumnWidth, kConstructRowHeight);
    // The seven-type box keeps an edit colour read from its built rows.
    if (variant_.sevenTypeForms) {
        Built(ShownRows() - 1);
    } else {
        // The other variants record the row count and build those rows at the first show, or
        // earlier when a call needs a row.
        rowsDeferred_ = true;
        deferredRowCount_ = ShownRows();
    }
}

void TMyPEQBase::showEvent(QShowEvent* event) {
    // The rows must exist before the group box first shows its children.
    BuildDeferredRows();
    QGroupBox::showEvent(event);
}

// const so that getters such as GetTypeValue can reach it through Built; it changes only build
// state.
void TMyPEQBase::BuildDeferredRows() const {
    if (!rowsDeferred_) return;
    auto* self = const_cast<TMyPEQBase*>(this);
    // Cleared first: Built calls back into this method, which then returns at once instead of
    // building again.
    self->rowsDeferred_ = false;
    // As construction built them: before any layout.
    const bool laidOut = std::exchange(self->laidOut_, false);
    Built(deferredRowCount_ - 1);
    self->laidOut_ = laidOut;
    // Built late, the controls came last in the window's focus chain: put
    // them back where construction had them, after the last control before
    // the box that takes the focus, so that Tab keeps its order.
    QWidget* before = self->previousInFocusChain();
    // Walks back to the nearest widget that takes Tab focus; arriving at the box itself means
    // there is none, and Qt's order is left as it is.
    while (before != self && !(before->focusPolicy() & Qt::TabFocus))
        before = before->previousInFocusChain();
    if (before != self) {
        for (int r = 0; r < deferredRowCount_; ++r) {
            const Row& row = rows_[r];
            for (QWidget* w : {static_cast<QWidget*>(row.freq), static_cast<QWidget*>(row.q),
                               static_cast<QWidget*>(row.gain), static_cast<QWidget*>(row.type),
                               static_cast<QWidget*>(row.bypass)}) {
                if (!(w->focusPolicy() & Qt::TabFocus)) continue;
                // setTabOrder(a, b) puts b right after a, so chaining through before keeps the row
                // controls in row and column order.
                QWidget::setTabOrder(before, w);
                before = w;
            }
        }
    }
    // rowsDeferred_ is already false, so an OnRows inside a queued op runs at once and the list is
    // never changed while it is iterated.
    const auto ops = std::exchange(self->deferred_, {});
    for (const auto& op : ops) op();
}

// Runs widget work now or, while rows wait, queues it with a snapshot of the type and bypass
// texts, so it later runs with the texts of the moment it was asked for, not those set since.
void TMyPEQBase::OnRows(std::function<void()> op) {
    if (!rowsDeferred_) {
        op();
        return;
    }
    deferred_.push_back([this, op = std::move(op), texts = typeTexts_, bypass = bypassText_] {
        // The snapshot is swapped in for op's run only; the current texts are put back afterwards.
        auto typeTexts = std::exchange(typeTexts_, texts);
        auto bypassText = std::exchange(bypassText_, bypass);
        op();
        typeTexts_ = std::move(typeTexts);
        bypassText_ = std::move(bypassText);
    });
}

// Builds the row at once only when Waits(row) is false; otherwise the caller's widget updates go
// through OnRows.
TMyPEQBase::Row& TMyPEQBase::RowToSet(int row) {
    if (!Waits(row)) Built(row);
    return rows_[row];
}

TMyPEQBase::~TMyPEQBase() {
    // The children outlive this part of the box while the base classes tear
    // down (a focused value box still gets its focus-out): cut them loose.
    for (int r = 0; r < builtRows_; ++r) {
        Row& row = rows_[r];
        row.freq->Detach();
        row.q->Detach();
        row.gain->Detach();
        row.type->Detach();
    }
    // Cleared so that any late event reaching these handlers finds no owner callback to call.
    onChange_ = nullptr;
    onEditMouseDown_ = nullptr;
    onPeqTypeMouseWheel_ = nullptr;
}

// Creates one row's widgets with this box as parent, so Qt deletes them with it; object names
// carry the row index.
void TMyPEQBase::BuildRow(int r) {
    Row& row = rows_[r];
    row.number = new QLabel(QString::number(r + 1), this);
    QFont font = row.number->font();
    font.setPointSize(kPeqRowNumberPointSize);
    row.number->setFont(font);
    row.number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QColor band = ToQColor(BandColour(r));
    SetTextColour(row.number, QPalette::WindowText, band);
    // A dark band colour (purple, maroon, navy...) keeps its colour, so the
    // number still matches the plot's marker, on a light chip of its own.
    if (DarkOnDark(band)) {
        SetTextColour(row.number, QPalette::Window, QColor(0xd8, 0xd8, 0xd8));
        row.number->setAutoFillBackground(true);
    }

    row.freq = new PeqValueEdit(this, PeqValueEdit::kFreq, r);
    row.q = new PeqValueEdit(this, PeqValueEdit::kQ, r);
    row.gain = new PeqValueEdit(this, PeqValueEdit::kGain, r);
    row.freq->setObjectName(QString("freq%1").arg(r));
    row.q->setObjectName(QString("q%1").arg(r));
    row.gain->setObjectName(QString("gain%1").arg(r));
    // The owner overwrites these before use.
    row.freq->setText(QString::number(r));
    row.q->setText(QText(row.qIndex));
    row.gain->setText(GainTextOfDb(0.0));

    row.type = new PeqTypeList(this, r);
    row.type->setObjectName(QString("type%1").arg(r));
    // activated fires for user choices only, so types set from code never reach PeqTypeChange.
    connect(row.type, &QComboBox::activated, this, [this, r] { PeqTypeChange(rows_[r].type); });

    row.bypass = new QPushButton(QString::fromLatin1(kPeqBypassText), this);
    row.bypass->setObjectName(QString("bypass%1").arg(r));
    connect(row.bypass, &QPushButton::clicked, this, [this, r] { ByPassClick(r); });
}

void TMyPEQBase::BuildSpins(int r) {
    Row& row = rows_[r];
    // Spin buttons are built once, and only for a row that needs them.
    if (row.spin[0] != nullptr) return;
    static constexpr std::array<std::array<int, 3>, 3> kSpinRanges = {{
        {kPeqFreqPosMin, kPeqFreqPosMax, 0},
        {0, kPeqQIndexMax, kPeqQStartIndex},
        {-kPeqGainPosMax, kPeqGainPosMax, 0},
    }};
    // The spins start at the row's stored positions, so a row set before its spins existed shows
    // the same values.
    const int positions[3] = {row.freqPos, row.qIndex, row.gainPos};
    for (int k = 0; k < 3; ++k) {
        row.frame[k] = new LShape(this);  // first, so it lies under its spin button
        row.frame[k]->SetPenColor(ToQColor(kPeqSpinFrameColour));
        row.frame[k]->setVisible(false);
        row.spin[k] =
            new PeqUpDown(kSpinRanges[k][0], kSpinRanges[k][1], kSpinRanges[k][2], r, this);
        row.spin[k]->setVisible(false);
        row.spin[k]->SetPosition(positions[k]);
        // A row parked before its spins existed gets them parked too, as ParkRow promised.
        if (row.spinsParked) {
            row.frame[k]->move(row.frame[k]->x(), kPeqHiddenTop);
            row.spin[k]->move(row.spin[k]->x(), kPeqHiddenTop);
        }
    }
    connect(row.spin[0], &PeqUpDown::clicked, this,
            [this, r] { FrequencyUpDownClick(rows_[r].spin[0]); });
    connect(row.spin[1], &PeqUpDown::clicked, this,
            [this, r] { QfactorUpDownClick(rows_[r].spin[1]); });
    connect(row.spin[2], &PeqUpDown::clicked, this,
            [this, r] { GainUpDownClick(rows_[r].spin[2]); });
}

TMyPEQBase::Row& TMyPEQBase::BuiltSpins(int row) const {
    Built(row);
    const_cast<TMyPEQBase*>(this)->BuildSpins(row);
    return rows_[row];
}

// Builds rows in order up to row, never beyond kPeqMaxRows, so builtRows_ always counts a prefix
// of rows_. The deferred rows are built first, so a request for a later row never builds it ahead
// of them.
TMyPEQBase::Row& TMyPEQBase::Built(int row) const {
    BuildDeferredRows();
    auto* self = const_cast<TMyPEQBase*>(this);
    while (builtRows_ <= row && builtRows_ < kPeqMaxRows) {
        const int r = builtRows_++;
        self->BuildRow(r);
        // As construction leaves a row: at the construction layout, with the
        // first bypass caption and entry 1 of the variant's own type texts
        // (language texts reach the shown rows only); once the box is laid
        // out, a row not built yet lay beyond the count and is parked.
        self->LayoutRow(r, kConstructColumnWidth, kConstructRowHeight, kPeqDefaultTopBottomSpace,
                        false, false);
        rows_[r].bypass->setText(
            QString::fromLatin1(kPeqBypassText));  // the layout set the current one
        FillList(rows_[r].type, Latin1Texts(variant_.typeTexts), 1);
        if (laidOut_) self->ParkRow(r);
    }
    return rows_[row];
}

void TMyPEQBase::FillTypeList(int r, int select) {
    FillList(rows_[r].type, typeTexts_, select);
}

// Titles sit in columns of width W spaced 8 pixels apart: with W = 100, title 1 starts at x 41 and
// title 2 at 149; title 0, over the row numbers, stays at 12, 20 wide.
void TMyPEQBase::LayoutTitles(int W, int H) {
    const int h = std::max(H, 0);
    for (int j = 0; j < 6; ++j) {
        if (j == 0)
            titles_[j]->setGeometry(12, topBottomSpace_, 20, h);
        else
            titles_[j]->setGeometry(8 * j + (j - 1) * W + 33, topBottomSpace_, W - 15, h);
        titles_[j]->setVisible(titleVisable_);
    }
}

void TMyPEQBase::LayoutGeometry(int W, int H, bool fillTypes) {
    LayoutTitles(W, H);
    // Rows start below the title strip only while the titles show.
    const int top = topBottomSpace_ + (titleVisable_ ? kPeqTitleHeight : 0);
    if (fillTypes)
        for (int r = 0; r < ShownRows(); ++r) rows_[r].typeWhileDeferred = 0;
    // The spin flag is captured now, so a queued layout runs with the state of this call.
    OnRows([this, W, H, top, fillTypes, spins = updownVisable_] {
        for (int r = 0; r < ShownRows(); ++r) LayoutRow(r, W, H, top, spins, fillTypes);
        // Built rows beyond the shown count are parked rather than deleted, so raising the count
        // brings them back.
        for (int r = ShownRows(); r < builtRows_; ++r) ParkRow(r);
    });
    // Set even while the layout is queued, so rows built later are parked until a layout places
    // them.
    laidOut_ = true;
}

// Columns step by W plus 8 pixels: with W = 100 the boxes sit at x 40, 148 and 256, the list at
// 364 and the bypass button at 478.
void TMyPEQBase::LayoutRow(int r, int W, int H, int top, bool spins, bool fillTypes) {
    Row& row = rows_[r];
    // With spins, each value box gives kPeqSpinWidth of its column to the spin button placed right
    // after it.
    const int boxWidth = spins ? W - kPeqSpinWidth : W;
    // Each row lies H pixels below the one before, starting 8 pixels under top.
    const int y = top + H * r + 8;
    const int boxHeight = row.gain->sizeHint().height();
    row.number->setGeometry(12, y, 20, row.number->sizeHint().height());
    PeqValueEdit* boxes[3] = {row.freq, row.q, row.gain};
    const int lefts[3] = {40, 48 + W, 56 + 2 * W};
    // Spins are built here only when shown, so a box that never shows them never creates them.
    if (spins) BuildSpins(r);
    for (int k = 0; k < 3; ++k) {
        boxes[k]->setGeometry(lefts[k], y - 1, boxWidth, boxHeight);
        if (spins) {
            const int spinLeft = lefts[k] + boxWidth;
            row.spin[k]->setGeometry(spinLeft, y, kPeqSpinWidth, boxHeight - 2);
            row.frame[k]->setGeometry(spinLeft - 1, y - 1, kPeqSpinFrameWidth, boxHeight);
            row.spin[k]->setVisible(true);
            row.frame[k]->setVisible(true);
        }
    }
    // A list-only drop-down is as high as its font makes it, so the list
    // lines up with the value boxes of its row.
    row.type->setGeometry(64 + 3 * W, y - 1, W + 8, boxHeight);
    if (fillTypes) FillTypeList(r, 0);
    row.bypass->setGeometry(78 + 4 * W, y - 1, W - 14, boxHeight);
    row.bypass->setText(bypassText_);
    for (QWidget* w : {static_cast<QWidget*>(row.number), static_cast<QWidget*>(row.freq),
                       static_cast<QWidget*>(row.q), static_cast<QWidget*>(row.gain),
                       static_cast<QWidget*>(row.type), static_cast<QWidget*>(row.bypass)})
        w->setVisible(true);
}

void TMyPEQBase::ParkRow(int r) {
    Row& row = rows_[r];
    std::vector<QWidget*> parked = {row.number, row.freq, row.q, row.gain, row.type, row.bypass};
    if (row.spin[0] != nullptr) {
        parked.insert(parked.end(), row.spin.begin(), row.spin.end());
        parked.insert(parked.end(), row.frame.begin(), row.frame.end());
    } else {
        row.spinsParked = true;  // moved there when they are built
    }
    for (QWidget* w : parked) {
        w->setVisible(false);
        w->move(w->x(), kPeqHiddenTop);
    }
}

// Lays out only when the size differs from the last layout or a flag marked it stale; paintEvent
// calls this on every paint, so an unchanged box costs two comparisons.
void TMyPEQBase::RePaint() {
    const bool resized = width() != laidOutWidth_ || height() != laidOutHeight_;
    if (!resized && !geometryStale_) return;
    geometryStale_ = false;
    const int title = titleVisable_ ? kPeqTitleHeight : 0;
    laidOutWidth_ = width();
    laidOutHeight_ = height();
    // Five columns share the width less 68 pixels: 568 wide gives W = 100. Rows share the height
    // left after the space, the title strip and 16 pixels.
    const int W = (width() - 68) / 5;
    const int H = (height() - topBottomSpace_ - title - 16) / channelNumber_;
    // Only a new size lays the rows out anew (lists refilled on entry 0); a
    // title row or spin buttons switched on later just move the controls.
    LayoutGeometry(W, H, resized);
    // After a resize the seven-type box rereads the edit text colour from row 0, and RestoreColour
    // uses it to unselect rows.
    if (resized && variant_.sevenTypeForms)
        savedEditColor_ = rows_[0].freq->palette().color(QPalette::Text);
}

void TMyPEQBase::paintEvent(QPaintEvent* event) {
    RePaint();
    QGroupBox::paintEvent(event);
}

// ---- texts of the variant ----

namespace {
QString LocaleText(const std::string& text, bool useLocale) {
    QString out = QString::fromStdString(text);
    // Texts are formatted with '.', then take the locale's separator: "1.5" shows as "1,5" under a
    // comma locale.
    if (useLocale) out.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return out;
}
}  // namespace

QString TMyPEQBase::QText(int qIndex) const {
    const double q = PeqQAt(qIndex);
    // Only the seven-type variant uses the three-digit Q form with the locale's separator.
    if (!variant_.sevenTypeForms) return QString::fromStdString(PeqQText(q));
    return LocaleText(PeqQTextThreeDigits(q, '.'), true);
}

QString TMyPEQBase::GainTextOfDb(double db) const {
    if (!variant_.sevenTypeForms) return QString::fromStdString(PeqGainText(db));
    return LocaleText(PeqGainTextShortest(db, '.'), true);
}

QString TMyPEQBase::GainTextOfPosition(int position) const {
    // Position to dB by the variant's steps: position 7 at 5 steps per dB is 1.4 dB.
    return GainTextOfDb(position / static_cast<double>(variant_.gainStepsPerDb));
}

int TMyPEQBase::FreqPositionOf(double hz) const {
    return variant_.sevenTypeForms ? PeqFreqPositionThreeDigits(hz) : PeqFreqPosition(hz);
}

QColor TMyPEQBase::RestoreColour() const {
    return variant_.sevenTypeForms ? savedEditColor_ : labelColor_;
}

// ---- stored values ----

void TMyPEQBase::StoreFreq(int row, int position) {
    // Stores the position and moves the spin, if built, to match; the box text is left to the
    // caller.
    rows_[row].freqPos = position;
    if (PeqUpDown* spin = rows_[row].spin[0]) spin->SetPosition(position);
}

void TMyPEQBase::StoreQ(int row, int qIndex) {
    // The index is clamped to 0..kPeqQIndexMax and the text follows the clamped value, so an index
    // out of range shows the end value.
    rows_[row].qIndex = std::clamp(qIndex, 0, kPeqQIndexMax);
    if (PeqUpDown* spin = rows_[row].spin[1]) spin->SetPosition(rows_[row].qIndex);
    // The text is worked out now, so a queued update shows this call's Q.
    OnRows([this, row, text = QText(rows_[row].qIndex)] { rows_[row].q->setText(text); });
}

void TMyPEQBase::StoreGain(int row, int position) {
    rows_[row].gainPos = position;
    if (PeqUpDown* spin = rows_[row].spin[2]) spin->SetPosition(position);
}

double TMyPEQBase::GetFreqValue(int row) const {
    return ValidRow(row) ? PeqPositionToFreq(rows_[row].freqPos) : 0.0;
}

int TMyPEQBase::GetFreqIndex(int row) const {
    // Positions count from 1 kHz; adding kFreqIndexOf1kHz gives the index IndexToFreq takes.
    return ValidRow(row) ? rows_[row].freqPos + ostrel::kFreqIndexOf1kHz : 0;
}

double TMyPEQBase::GetQValue(int row) const {
    return ValidRow(row) ? PeqQAt(rows_[row].qIndex) : 0.0;
}

double TMyPEQBase::GetGainValue(int row) const {
    return ValidRow(row) ? rows_[row].gainPos * (1.0 / variant_.gainStepsPerDb) : 0.0;
}

int TMyPEQBase::GetTypeValue(int row) const {
    if (!ValidRow(row)) return -1;
    // A waiting row has no list yet: it reads the type stored by SetEqParamValue or reset by a
    // layout.
    if (Waits(row)) return rows_[row].typeWhileDeferred;
    return Built(row).type->currentIndex();
}

bool TMyPEQBase::GetBypassValue(int row) const {
    return ValidRow(row) && rows_[row].bypassed;
}

void TMyPEQBase::SetFreqValue(int row, double hz) {
    if (!ValidRow(row)) return;
    Built(row);
    // hz is snapped to a position, and the box shows the snapped frequency rather than hz as
    // given.
    const int p = FreqPositionOf(hz);
    StoreFreq(row, p);
    rows_[row].freq->setText(QString::fromStdString(PeqFreqText(PeqPositionToFreq(p))));
    Change();
}

void TMyPEQBase::SetQValue(int row, double qIndex) {
    if (!ValidRow(row)) return;
    Built(row);
    // Q arrives as a table index in a double and is truncated toward zero: 3.9 stores 3.
    StoreQ(row, TruncToInt(qIndex));
    Change();
}

void TMyPEQBase::SetGainValue(int row, double db) {
    if (!ValidRow(row)) return;
    Built(row);
    // dB becomes whole steps by truncation toward zero: at 5 steps per dB, 1.39 dB stores 6.
    StoreGain(row, TruncToInt(db * variant_.gainStepsPerDb));
    rows_[row].gain->setText(GainTextOfDb(db));
    Change();
}

void TMyPEQBase::SetTypeValue(int row, int type) {
    if (!ValidRow(row)) return;
    Built(row);
    // Clamped to the type texts: -1 selects entry 0 and an index too large the last.
    rows_[row].type->setCurrentIndex(std::clamp(type, 0, static_cast<int>(typeTexts_.size()) - 1));
    Change();
}

void TMyPEQBase::SetBypassValue(int row, bool bypass) {
    if (!ValidRow(row)) return;
    // Only stored here; Change repaints every shown face from it.
    rows_[row].bypassed = bypass;
    Change();
}

// Sets all five values of a row at once; widget texts go through OnRows, so a waiting row gets its
// positions now and its texts when it is built.
void TMyPEQBase::SetEqParamValue(int row, double hz, double qIndex, double db, int type,
                                 bool bypass) {
    if (!ValidRow(row)) return;
    Row& r = RowToSet(row);
    const int p = FreqPositionOf(hz);
    StoreFreq(row, p);
    OnRows([this, row, text = QString::fromStdString(PeqFreqText(PeqPositionToFreq(p)))] {
        rows_[row].freq->setText(text);
    });
    int g;
    if (variant_.sevenTypeForms) {
        g = TruncToInt(db * variant_.gainStepsPerDb);
    } else {
        // Hundredths truncated, then tenths; a hundredths digit above 5 rounds
        // up. The remainder keeps the sign, so only positive gains round:
        // 3.56 -> 3.6 dB, -3.56 -> -3.5 dB.
        const int a = TruncToInt(db * 100.0);
        g = a / 10;
        if (a % 10 > 5) ++g;
    }
    StoreGain(row, g);
    const int t = std::clamp(type, 0, static_cast<int>(typeTexts_.size()) - 1);
    // Kept for GetTypeValue while the row's list does not exist.
    r.typeWhileDeferred = t;
    OnRows([this, row, text = GainTextOfDb(db), t] {
        rows_[row].gain->setText(text);
        rows_[row].type->setCurrentIndex(t);
    });
    r.bypassed = bypass;
    // Q is stored last, and Change then runs once for all the values.
    StoreQ(row, TruncToInt(qIndex));
    Change();
}

void TMyPEQBase::Change() {
    // Does nothing until the owner sets onChange_; otherwise repaints the faces, then calls the
    // owner with this box.
    if (!onChange_) return;
    for (int r = 0; r < ShownRows(); ++r)
        SetFace(r, rows_[r].bypassed ? ToQColor(kPeqBypassedFaceColour) : bypassBackColor_);
    onChange_(this);
}

void TMyPEQBase::SetFace(int row, const QColor& colour) {
    // Every change sets the face of every shown row: a face the button
    // already wears needs no new palette.
    Row& r = rows_[row];
    if (r.face == colour) return;
    r.face = colour;
    OnRows([this, row, colour] {
        SetTextColour(rows_[row].bypass, QPalette::Button, colour);
        // The caption stays readable on either face (white on the light red
        // of a bypassed band was not).
        SetTextColour(rows_[row].bypass, QPalette::ButtonText, ReadableTextOn(colour));
    });
}

// ---- selection ----

void TMyPEQBase::SetNowIndex(int row) {
    if (row < -1 || row >= kPeqMaxRows) return;
    const QColor restore = RestoreColour();
    const QColor selected = ToQColor(kPeqSelectedRowColour);
    if (row == -1) {
        SetColor(nowIndex_, restore);
    } else if (row != nowIndex_) {
        SetColor(nowIndex_, restore);
        nowIndex_ = row;
        SetColor(row, selected);
    } else if (prevIndex_ != nowIndex_) {
        SetColor(prevIndex_, restore);
        prevIndex_ = nowIndex_;
        SetColor(nowIndex_, selected);
    }
}

void TMyPEQBase::SetColor(int row, const QColor& colour) {
    // -1 and rows outside the shown count are ignored.
    if (row < 0 || row >= ShownRows()) return;
    OnRows([this, row, colour] {
        for (QWidget* box :
             {static_cast<QWidget*>(rows_[row].gain), static_cast<QWidget*>(rows_[row].q),
              static_cast<QWidget*>(rows_[row].freq)})
            SetTextColour(box, QPalette::Text, colour);
    });
}

// Records the row the user works in without recolouring; SetNowIndex later sets the colours from
// prevIndex_ and nowIndex_.
void TMyPEQBase::TakeRow(int row) {
    prevIndex_ = nowIndex_;
    nowIndex_ = row;
}

void TMyPEQBase::FinishEdit(int row) {
    TakeRow(row);
    Change();
}

// ---- texts and language ----

void TMyPEQBase::SetEqTypeString(const QString& text, int type) {
    // An out-of-range type is ignored; the lists take the text at the next ChangeLanguage or
    // layout refill.
    if (type >= 0 && type < static_cast<int>(typeTexts_.size())) typeTexts_[type] = text;
}

void TMyPEQBase::SetBypassString(const QString& text) {
    // The buttons take it at the next ChangeLanguage or row layout.
    bypassText_ = text;
}

void TMyPEQBase::ChangeLanguage() {
    OnRows([this] {
        for (int r = 0; r < ShownRows(); ++r) {
            // Each list is refilled keeping its selection; FillList leaves the items alone when
            // the texts are the same.
            FillTypeList(r, rows_[r].type->currentIndex());
            rows_[r].bypass->setText(bypassText_);
        }
    });
}

// ---- properties ----

void TMyPEQBase::SetChannelNumber(int count) {
    // The layout divides by the count: at least one row.
    count = std::clamp(count, 1, kPeqMaxRows);
    if (count == channelNumber_) return;
    // The rows the new count adds are built before the count grows.
    Built(count - 1);
    channelNumber_ = count;
    Change();
}

void TMyPEQBase::SetTitleVisable(bool visible) {
    if (visible == titleVisable_) return;
    for (QLabel* title : titles_) title->setVisible(visible);
    titleVisable_ = visible;
    // The title strip moves the rows' top, so the layout must run even at the same size.
    geometryStale_ = true;
    RePaint();
}

void TMyPEQBase::SetUpdownVisable(bool visible) {
    if (visible == updownVisable_) return;
    // The waiting rows are built first so each shown row can get its spins now.
    BuildDeferredRows();
    for (int r = 0; r < ShownRows(); ++r) {
        if (visible) BuildSpins(r);
        if (rows_[r].spin[0] == nullptr) continue;  // never built: hidden already
        for (int k = 0; k < 3; ++k) {
            rows_[r].spin[k]->setVisible(visible);
            rows_[r].frame[k]->setVisible(visible);
        }
    }
    updownVisable_ = visible;
    geometryStale_ = true;
    RePaint();
}

void TMyPEQBase::SetLabelColor(const QColor& colour) {
    if (colour == labelColor_) return;
    for (QLabel* title : titles_) SetTextColour(title, QPalette::WindowText, colour);
    labelColor_ = colour;
    RePaint();
}

void TMyPEQBase::SetEditBackColor(const QColor& colour) {
    if (colour == editBackColor_) return;
    editBackColor_ = colour;
    // Queued while rows wait, with this call's colour.
    OnRows([this, colour] {
        for (int r = 0; r < ShownRows(); ++r) {
            for (QWidget* w :
                 {static_cast<QWidget*>(rows_[r].gain), static_cast<QWidget*>(rows_[r].q),
                  static_cast<QWidget*>(rows_[r].freq)})
                SetTextColour(w, QPalette::Base, colour);
            SetTextColour(rows_[r].type, QPalette::Base, colour);
            SetTextColour(rows_[r].type, QPalette::Button, colour);
        }
    });
    RePaint();
}

void TMyPEQBase::SetBypassBackColor(const QColor& colour) {
    if (colour == bypassBackColor_) return;
    bypassBackColor_ = colour;
    // SetFace skips faces already in this colour; bypassed faces are changed too until the next
    // Change repaints them.
    for (int r = 0; r < ShownRows(); ++r) SetFace(r, colour);
    RePaint();
}

// ---- editing by the user ----

namespace {
// The seven-type editor writes the locale's decimal separator; it reads it
// back as the decimal point, so that leaving a box unedited keeps its value.
std::string TypedText(const QLineEdit* box, bool localeSeparator) {
    QString text = box->text();
    const QString point = QLocale().decimalPoint();
    // Under a comma locale "1,5" reads as "1.5".
    if (localeSeparator && point != QLatin1String(".")) text.replace(point, QLatin1String("."));
    return text.toStdString();
}
}  // namespace

// Puts back the text of the stored value, so a refused or unchanged entry leaves the box showing
// what the row holds.
void TMyPEQBase::RejectText(PeqValueEdit* box) {
    // The box's Tag is the row it was built for.
    const Row& row = rows_[box->Tag()];
    switch (box->ValueKind()) {
        case PeqValueEdit::kQ:
            box->setText(QText(row.qIndex));
            break;
        case PeqValueEdit::kFreq:
            box->setText(QString::fromStdString(
                PeqFreqText(IndexToFreq(row.freqPos + ostrel::kFreqIndexOf1kHz))));
            break;
        case PeqValueEdit::kGain:
            box->setText(GainTextOfPosition(row.gainPos));
            break;
    }
    // The caret goes to the end, as the End key puts it.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    // Sent through the event system, so the box moves its caret as for a pressed End key.
    QCoreApplication::sendEvent(box, &down);
    QCoreApplication::sendEvent(box, &up);
}

void TMyPEQBase::QfactorKeyDown(PeqValueEdit* sender, int key) {
    // Enter reads the text with onExit false.
    if (IsEnterKey(key)) TakeTypedValue(sender, false);
}

void TMyPEQBase::QfactorExit(PeqValueEdit* sender) {
    // Leaving reads with onExit true; of the three readings only the Q one takes the flag.
    TakeTypedValue(sender, true);
}

void TMyPEQBase::FrequencyKeyDown(PeqValueEdit* sender, int key) {
    if (IsEnterKey(key)) TakeTypedValue(sender, false);
}

void TMyPEQBase::FrequencyExit(PeqValueEdit* sender) {
    TakeTypedValue(sender, true);
}

void TMyPEQBase::GainKeyDown(PeqValueEdit* sender, int key) {
    if (IsEnterKey(key)) TakeTypedValue(sender, false);
}

void TMyPEQBase::GainExit(PeqValueEdit* sender) {
    TakeTypedValue(sender, true);
}

// Reads the box's text, turns it into a position of its kind and stores it only when
// ChangedPosition reports a new one; otherwise the box gets back the text of the stored value.
void TMyPEQBase::TakeTypedValue(PeqValueEdit* box, bool onExit) {
    const int row = box->Tag();
    Row& r = rows_[row];
    const std::string text = TypedText(box, variant_.sevenTypeForms);
    // As every value box of the window: a value the user did not change
    // never goes out, so the row is neither taken nor reported then.
    std::optional<int> changed;
    switch (box->ValueKind()) {
        case PeqValueEdit::kQ:
            changed = ChangedPosition(TypedQIndex(text, onExit), r.qIndex);
            if (changed) StoreQ(row, *changed);
            break;
        case PeqValueEdit::kFreq:
            // Frequency is compared as a full-table index, then stored as a position relative to 1
            // kHz.
            changed = ChangedPosition(TypedFreqIndex(text), r.freqPos + ostrel::kFreqIndexOf1kHz);
            if (changed) {
                StoreFreq(row, *changed - ostrel::kFreqIndexOf1kHz);
                // The box then shows the table frequency of the new index rather than the typed
                // text.
                box->setText(QString::fromStdString(PeqFreqText(IndexToFreq(*changed))));
            }
            break;
        case PeqValueEdit::kGain:
            changed = ChangedPosition(
                TypedGainPosition(text, variant_.gainStepsPerDb, variant_.typedGainLimitDb),
                r.gainPos);
            if (changed) {
                StoreGain(row, *changed);
                box->setText(GainTextOfPosition(*changed));
            }
            break;
    }
    if (!changed) {
        RejectText(box);
        return;
    }
    // Only a new value takes the row and reports the change.
    FinishEdit(row);
}

void TMyPEQBase::EditMouseDown(PeqValueEdit* sender, Qt::MouseButton button,
                               Qt::KeyboardModifiers shift, int x, int y) {
    // A click in a box makes its row the current one before the owner hears of it.
    TakeRow(sender->Tag());
    if (onEditMouseDown_) onEditMouseDown_(this, button, shift, x, y);
}

void TMyPEQBase::FrequencyUpDownClick(PeqUpDown* sender) {
    const int row = sender->Tag();
    // Freq and gain store the spin's position directly rather than through StoreFreq and
    // StoreGain, since the spin already holds it.
    rows_[row].freqPos = sender->Position();
    rows_[row].freq->setText(
        QString::fromStdString(PeqFreqText(PeqPositionToFreq(sender->Position()))));
    FinishEdit(row);
    if (sender->isVisible()) sender->setFocus();
}

void TMyPEQBase::QfactorUpDownClick(PeqUpDown* sender) {
    const int row = sender->Tag();
    StoreQ(row, sender->Position());
    FinishEdit(row);
    if (sender->isVisible()) sender->setFocus();
}

void TMyPEQBase::GainUpDownClick(PeqUpDown* sender) {
    const int row = sender->Tag();
    rows_[row].gainPos = sender->Position();
    rows_[row].gain->setText(GainTextOfPosition(sender->Position()));
    FinishEdit(row);
    if (sender->isVisible()) sender->setFocus();
}

void TMyPEQBase::PeqTypeChange(PeqTypeList* sender) {
    FinishEdit(sender->Tag());
}

void TMyPEQBase::PeqTypeMouseWheel(PeqTypeList* sender, Qt::KeyboardModifiers shift, int wheelDelta,
                                   QPoint mousePos, bool& handled) {
    // With no owner callback, handled stays as it was passed in.
    if (onPeqTypeMouseWheel_) onPeqTypeMouseWheel_(sender, shift, wheelDelta, mousePos, handled);
}

void TMyPEQBase::ByPassClick(int row) {
    TakeRow(row);
    // Toggles the stored bypass and repaints this face; Change then repaints every shown face, and
    // SetFace skips those already right.
    rows_[row].bypassed = !rows_[row].bypassed;
    SetFace(row, rows_[row].bypassed ? ToQColor(kPeqBypassedFaceColour) : bypassBackColor_);
    Change();
}
