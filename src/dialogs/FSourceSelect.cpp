/*
 * A window with one two-entry list for each of the 12 channels: entry 0 is the channel alone,
 * entry 1 is the sum of its pair. The constructor lays out four input cells in one row and eight
 * output cells in two rows, and tags each list with its channel. FormShow sets each list from bit
 * c of the host's source mask. A user's pick sends one channel's index to the host.
 */
#include "FSourceSelect.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

#include "LDialogHost.h"
#include "LVclControls.h"

TfmSourceSelect* fmSourceSelect = nullptr;

namespace {

// Channel 0..11 as its short name: InA..InD, Out1..Out8.
QString ChannelText(int channel) {
    // Channels 0..3 map to letters and 4..11 to numbers: 2 gives "InC", 9 gives "Out6".
    return channel < 4 ? QStringLiteral("In%1").arg(QChar('A' + channel))
                       : QStringLiteral("Out%1").arg(channel - 3);
}

// The entries are centred in the box by leading blanks.
QString Centred(const QString& text) {
    constexpr int kWidth = 14;
    // E.g. "InA" (3 chars) gets (14-3)/2 = 5 leading blanks, and "InA + InB" (9 chars) gets 2.
    return QString((kWidth - text.size()) / 2, QChar(' ')) + text;
}

constexpr int kCellWidth = 112, kCellHeight = 52;

}  // namespace

TfmSourceSelect::TfmSourceSelect(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmSourceSelect"));
    setWindowTitle(QStringLiteral("Source Select"));
    setFixedSize(520, 328);

    gbInput = MakeGroupBox("gbInput", this);
    gbInput->setTitle(QStringLiteral("Input"));
    gbInput->setGeometry(16, 12, 488, 80);
    gbOutput = MakeGroupBox("gbOutput", this);
    gbOutput->setTitle(QStringLiteral("Output"));
    gbOutput->setGeometry(16, 100, 488, 144);

    for (int c = 0; c < 12; ++c) {
        const bool input = c < 4;
        const int slot = input ? c : (c - 4) % 4;
        const int line = input ? 0 : (c - 4) / 4;
        QGroupBox* side = input ? gbInput : gbOutput;
        const QString name = ChannelText(c);
        auto* cell = MakeGroupBox(("gb" + name.toLatin1()).constData(), side);
        cell->setTitle(name);
        // Cells are 120 px apart across and 60 px apart down, so channel 9's cell is placed at
        // (128, 80).
        cell->setGeometry(8 + slot * (kCellWidth + 8), 20 + line * (kCellHeight + 8), kCellWidth,
                          kCellHeight);
        // The pair partner: InA<->InB, Out1<->Out2, ...
        const int first = c - (input ? c % 2 : (c - 4) % 2);
        auto* list = new QComboBox(cell);
        list->setObjectName((input ? QStringLiteral("cbIn") + QChar('A' + c)
                                   : QStringLiteral("cbOut%1").arg(c - 3)));
        list->addItem(Centred(name));
        // The pair always starts at the even-offset channel: channel 9 gives first = 8, which
        // reads "Out5 + Out6".
        list->addItem(Centred(ChannelText(first) + " + " + ChannelText(first + 1)));
        list->setGeometry(8, 22, kCellWidth - 16, 22);
        ostrel::SetTag(list, c);
        // activated fires only on a user's pick, not on setCurrentIndex, so FormShow's filling
        // does not send anything.
        connect(list, &QComboBox::activated, this, [this, list] { cbInAChange(list); });
        lists[static_cast<std::size_t>(c)] = list;
    }

    bnExit = MakeButton("bnExit", this);
    bnExit->setGeometry(207, 272, 105, 30);
    connect(bnExit, &QPushButton::clicked, this, &TfmSourceSelect::bnExitClick);
}

void TfmSourceSelect::FormShow() {
    setWindowTitle(LangText("SID_SOURCE_SELECT"));
    bnExit->setText(LangText("SID_EXIT"));
    // Guards cbInAChange while the lists are being set from the mask.
    filling = 1;
    const ostrel::LDialogHost* host = ostrel::dialogHost;
    const std::uint16_t mask = host != nullptr ? host->GetSourceMask() : 0;
    for (int c = 0; c < 12; ++c)
        lists[static_cast<std::size_t>(c)]->setCurrentIndex((mask >> c) & 1);
    filling = 0;
}

void TfmSourceSelect::cbInAChange(QObject* sender) {
    // Drops changes made while FormShow is filling the lists.
    if (filling != 0) return;
    auto* list = qobject_cast<QComboBox*>(sender);
    if (list == nullptr) return;
    // Only this channel changes: its pair partner keeps its own choice.
    if (ostrel::dialogHost != nullptr)
        ostrel::dialogHost->SetSourceMask(ostrel::GetTag(list), list->currentIndex());
}
