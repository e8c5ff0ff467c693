/*
 * Lets the user group channels of one side under a master, using a triangular grid of toggle
 * buttons. Row j holds one button for each column from its side's first channel up to j. Pressing
 * column m makes j a member of m's group, and the diagonal button makes j its own master.
 * rzbLinkRowClick keeps the grid consistent: when a row joins another master, it disables the
 * buttons of lower rows that point at it. ShowLinkGroup and RestoreFromModel press buttons from
 * the link masks read through host_. bnSetClick turns the pressed buttons back into one mask per
 * master, in which bit (j - side's first channel) marks member j. It copies settings to new
 * members and stores the masks, unless the total FIR taps of the groups exceed kFirBudget. Model
 * access, language texts and main-window updates all go through host_, which the dialog owns.
 */
#include "FLinkSel.h"

#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "LChannelName.h"
#include "LDeferredStyleSheet.h"
#include "LVclControls.h"

TfmLinkSel* fmLinkSel = nullptr;

namespace {

using unit::IsChannel;
using unit::kChannels;
using unit::SideFirst;
using unit::SideLast;

// "A".."D" for the inputs, "1".."8" for the outputs.
QString Mark(int c) {
    // Outputs start at channel 4, so c - 3 maps 4 to "1" and 11 to "8".
    return c < 4 ? QString(QChar('A' + c)) : QString::number(c - 3);
}
QString ChannelName(int c) {
    return QString::fromStdString(ostrel::ChannelSuffix(c));
}

// The form's geometry, in client pixels.
constexpr int kColumnPitch = 75;
// The top of each row's group box, indexed by row within the side: four for the inputs, eight for
// the outputs.
constexpr int kInputRowTops[4] = {69, 125, 182, 239};
constexpr int kOutputRowTops[8] = {46, 75, 105, 134, 164, 193, 223, 253};

const QString kGridButtonStyle = QStringLiteral(
    "QPushButton { color: #e4eaf0; font: bold 12px; border: 1px solid #10161c;"
    " border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #6c7a8a, stop:1 #3a4654); }"
    "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
    " stop:0 #8496aa, stop:1 #4a5868); }"
    "QPushButton:checked { color: #0c1a04; border: 1px solid #2e5a0e;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #d8ffb0, stop:1 #5cc21c); }"
    "QPushButton:disabled { color: #5c6672; border: 1px solid #20262e; background: #2c343e; }");

QFrame* Strip(const QString& name, QWidget* parent, QRect r) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(name);
    strip->setGeometry(r);
    strip->setStyleSheet(
        QStringLiteral("QFrame { background: rgba(255, 255, 255, 22);"
                       " border: 1px solid rgba(255, 255, 255, 36);"
                       " border-radius: 4px; }"));
    return strip;
}

QLabel* Header(const QString& name, QWidget* parent, QRect r) {
    auto* label = new QLabel(name.mid(9), parent);  // "lbLinkSelInA" -> "InA"
    label->setObjectName(name);
    label->setGeometry(r);
    label->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #f0f4f8; background: transparent;"));
    return label;
}

}  // namespace

TfmLinkSel::TfmLinkSel(std::unique_ptr<LLinkSelHost> host, QWidget* parent)
    : LDialogFrame(TitleBar::CloseBox, parent), host_(std::move(host)) {
    setObjectName(QStringLiteral("fmLinkSel"));
    setFixedSize(987, 344);
    setWindowTitle(QStringLiteral("Link Selection"));

    BuildSide(true);
    BuildSide(false);

    auto* band = new QLabel(this);
    band->setObjectName(QStringLiteral("imLinkSelButton"));
    band->setGeometry(0, 287, 987, 57);
    band->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 rgba(0, 0, 0, 0), stop:0.35 rgba(0, 0, 0, 70),"
                       " stop:1 rgba(0, 0, 0, 110));"));

    bnSet = MakeButton("bnSet", this);
    bnSet->setGeometry(266, 303, 160, 36);
    bnExit = MakeButton("bnExit", this);
    bnExit->setGeometry(558, 303, 160, 36);
    connect(bnSet, &QPushButton::clicked, this, &TfmLinkSel::bnSetClick);
    connect(bnExit, &QPushButton::clicked, this, &TfmLinkSel::bnExitClick);
}

// Clears the global pointer so it never refers to a destroyed dialog.
TfmLinkSel::~TfmLinkSel() {
    if (fmLinkSel == this) fmLinkSel = nullptr;
}

void TfmLinkSel::BuildSide(bool input) {
    // Inputs are channels 0..3 and outputs 4..11; row and column indices inside a side count from
    // first.
    const int first = input ? 0 : 4, count = input ? 4 : 8;
    const QString side = input ? QStringLiteral("In") : QStringLiteral("Out");
    auto* area = new QWidget(this);
    area->setObjectName("rzgLinkSel" + side);
    area->setGeometry(input ? QRect(0, 0, 345, 306) : QRect(338, 0, 655, 306));
    (input ? rzgLinkSelIn : rzgLinkSelOut) = area;

    // Column strips and their headers, under the rows.
    const int stripLeft = input ? 26 : 29;
    for (int c = 0; c < count; ++c) {
        // Columns are 75 pixels apart, so input column 2 starts at 26 + 150 = 176.
        const int x = stripLeft + kColumnPitch * c;
        Strip("rzsLinkSel" + ChannelName(first + c), area, {x, 19, 69, 269});
        Header("lbLinkSel" + ChannelName(first + c), area, {x, 21, 69, 19});
    }

    for (int r = 0; r < count; ++r) {
        const int row = first + r;
        // The form names its last input row "rzgLinlSelInD".
        const QString rowName =
            row == 3 ? QStringLiteral("rzgLinlSelInD") : "rzgLinkSel" + ChannelName(row);
        auto* box = new QGroupBox(area);
        box->setObjectName(rowName);
        box->setGeometry(input ? QRect(33, kInputRowTops[r], 282, 30)
                               : QRect(36, kOutputRowTops[r], 580, 30));
        box->setStyleSheet(
            QStringLiteral("QGroupBox { background: rgba(0, 0, 0, 48);"
                           " border: 1px solid rgba(255, 255, 255, 30);"
                           " border-radius: 3px; margin: 0; }"));
        // Radio buttons: pressing one releases the others of the row, and a
        // pressed one stays pressed when clicked again.
        auto* group = new QButtonGroup(box);
        group->setExclusive(true);
        // c <= r makes the grid triangular: output row r = 3 (channel 7) gets buttons for masters
        // 4..7 only.
        for (int c = 0; c <= r; ++c) {
            auto* b = new TRzBmpButton(ChannelName(row), box);
            // For example, row 6 column 1 becomes "rzb3LinkOut2", because Mark(6) is "3" and
            // Mark(5) is "2".
            b->setObjectName("rzb" + Mark(row) + "Link" + side + Mark(first + c));
            b->SetToggle(true);
            b->setGeometry(2 + kColumnPitch * c, 3, 50, 24);
            ostrel::SetStyleSheetWhenShown(b, kGridButtonStyle);  // parsed once the dialog shows
            // The tag is the column within the side; rzbLinkRowClick compares it with the row's
            // own column to spot the diagonal.
            ostrel::SetTag(b, c);
            group->addButton(b);
            grid_[std::size_t(row)][std::size_t(c)] = b;
            connect(b, &QPushButton::clicked, this, [this, b] { rzbLinkRowClick(b); });
        }
        // The design state: every channel its own master.
        grid_[std::size_t(row)][std::size_t(r)]->SetDown(true);
    }
}

TRzBmpButton* TfmLinkSel::GridButton(int row, int master) const {
    // Returns nullptr for a channel out of range, for a pair from different sides, or for a master
    // above the row. GridButton(6, 5) reads grid_[6][1].
    if (!IsChannel(row) || !IsChannel(master)) return nullptr;
    if (SideFirst(row) != SideFirst(master) || master > row) return nullptr;
    return grid_[std::size_t(row)][std::size_t(master - SideFirst(master))];
}

int TfmLinkSel::PressedMaster(int row) const {
    if (!IsChannel(row)) return -1;
    // Every m here is valid, so GridButton never returns null in this loop. The lowest pressed
    // master wins, and -1 means no button in the row is down.
    for (int m = SideFirst(row); m <= row; ++m)
        if (GridButton(row, m)->Down()) return m;
    return -1;
}

void TfmLinkSel::FormShow() {
    setWindowTitle(host_->LangString("SID_LINK_TITLE"));
    bnSet->setText(host_->LangString("SID_SET"));
    bnExit->setText(host_->LangString("SID_EXIT"));
    // Cleared on each showing, so Exit restores the grid only after a click made since then.
    selectionChanged = 0;
}

void TfmLinkSel::rzbLinkRowClick(TRzBmpButton* button) {
    selectionChanged = 1;
    int row = -1;
    // Finds the clicked button's row by scanning the grid.
    for (int r = 0; r < kChannels && row < 0; ++r)
        for (TRzBmpButton* b : grid_[std::size_t(r)])
            if (b == button) row = r;
    if (row < 0) return;
    const int first = SideFirst(row);
    // The row is its own master when the diagonal is pressed: row 6 with tag 2 gives 2 == 6 - 4.
    const bool master = ostrel::GetTag(button) == row - first;
    // Visits, in each lower row of the side, the button in this row's column.
    for (int lower = row + 1; lower <= SideLast(row); ++lower) {
        TRzBmpButton* b = GridButton(lower, row);
        if (master) {
            // The row is a master again: lower rows may join it.
            b->setEnabled(true);
            continue;
        }
        // The row joined another master: nobody may keep it as theirs.
        b->setEnabled(false);
        if (!b->Down()) continue;
        // A lower row that was in this row's group becomes its own master again. The recursive
        // call applies the same step to its own lower rows; recursion ends because each call
        // starts further down the side.
        TRzBmpButton* own = GridButton(lower, lower);
        own->SetDown(true);
        rzbLinkRowClick(own);
    }
}

void TfmLinkSel::ShowLinkGroup(int master, std::uint16_t mask) {
    if (!IsChannel(master)) return;
    const int first = SideFirst(master);
    const int own = master - first;
    // The mask leaves out the master's own bit.
    if (((mask >> own) & 1) == 0) {
        // Nobody holds the channel (an inconsistent image): the group lookup
        // makes it a group of its own, and so does the grid; a press left
        // over in its row would otherwise show a group the model lacks.
        bool held = (host_->GetLinkMask(master) >> own) & 1;
        // The channel counts as held if its own stored mask or the mask of any earlier channel of
        // the side has its bit set.
        for (int c = first; c < master && !held; ++c) held = (host_->GetLinkMask(c) >> own) & 1;
        if (!held) {
            TRzBmpButton* b = GridButton(master, master);
            b->SetDown(true);
            rzbLinkRowClick(b);
        }
    }
    // Presses each member in the master's column. Each press runs rzbLinkRowClick, so a row that
    // joined a group disables its own column below.
    for (int j = master; j <= SideLast(master); ++j) {
        if (((mask >> (j - first)) & 1) == 0) continue;
        TRzBmpButton* b = GridButton(j, master);
        b->SetDown(true);
        rzbLinkRowClick(b);
    }
}

void TfmLinkSel::RestoreFromModel() {
    // Masters are applied in channel order, each from its stored mask.
    for (int c = 0; c < kChannels; ++c) ShowLinkGroup(c, host_->GetLinkMask(c));
}

void TfmLinkSel::CountLinkedFirTaps() {
    // Sums, for each master, its FIR taps times the pressed buttons in its column, itself
    // included. A master of 512 taps with two members adds 1536.
    linkedFirTaps = 0;
    for (int m = 0; m < kChannels; ++m) {
        int pressed = 0;
        for (int j = m; j <= SideLast(m); ++j) pressed += GridButton(j, m)->Down() ? 1 : 0;
        linkedFirTaps += host_->GetChannelFirTaps(m) * pressed;
    }
}

void TfmLinkSel::bnSetClick() {
    CountLinkedFirTaps();
    // Both sides are converted to double before the comparison.
    if (static_cast<double>(linkedFirTaps) > static_cast<double>(kFirBudget)) {
        // Nothing is copied, stored or sent; the grid returns to the stored groups.
        host_->ShowInformation("SID_INFO_ERROR_FIR_TAPS");
        RestoreFromModel();
        return;
    }
    bool changed = false;
    for (int m = 0; m < kChannels; ++m) {
        const int first = SideFirst(m);
        // Read before any change to m's mask, so it lists the members m had when Set was pressed.
        const std::uint16_t old = host_->GetLinkMask(m);
        std::uint16_t mask = 0;
        for (int j = m; j <= SideLast(m); ++j) {
            if (!GridButton(j, m)->Down()) continue;
            const auto bit = static_cast<std::uint16_t>(1u << (j - first));
            mask |= bit;
            // A member already in the stored mask is neither copied again nor re-captioned.
            if (old & bit) continue;
            // New in m's group (or m, a member until now, master again): the
            // member takes the master's settings before the mask is stored.
            host_->SetMenuLinkCaption(m, j);
            if (j != m) host_->CopyToNewMember(m, j);
            changed = true;
        }
        // Re-reads the stored mask. A group that only lost members is stored here, because the
        // loop above never marks removals as changed.
        if (mask != host_->GetLinkMask(m)) {
            host_->SetLinkMask(m, mask);
            changed = true;
        }
    }
    // The after-change steps run only when a member was added or a mask changed; the window closes
    // in either case.
    if (changed) {
        host_->AfterLinkChange();
        ApplyMasterButtons();
        host_->ShowGainPage();
    }
    close();
}

void TfmLinkSel::bnExitClick() {
    // Without a click since showing, the grid already matches the model, so no restore is needed.
    if (selectionChanged) RestoreFromModel();
    close();
}

void TfmLinkSel::ApplyMasterButtons() {
    for (int c = 0; c < kChannels; ++c) {
        // A pressed diagonal button means the channel is a master.
        const bool master = GridButton(c, c)->Down();
        host_->ShowChannelInOverlays(c, master);
        if (master) host_->SetMenuLinkCaption(c, c);
    }
}

void TfmLinkSel::ApplyLinkCaptions() {
    // Gives every pressed pair its caption, the diagonal included, so each master also captions
    // itself.
    for (int m = 0; m < kChannels; ++m)
        for (int j = m; j <= SideLast(m); ++j)
            if (GridButton(j, m)->Down()) host_->SetMenuLinkCaption(m, j);
}
