/*
 * Builds the traffic window: a fixed-font list with a Clear button under it, and a global pointer
 * to the instance. AddLine is how the LTrafficLog writers reach the list; each line goes at the
 * end and stays in view. ShowOver centres and raises the window without blocking.
 */
#include "FHidData.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfmHidData* fmHidData = nullptr;

TfmHidData::TfmHidData(QWidget* parent) : QDialog(parent) {
    setObjectName("fmHidData");
    setWindowTitle("Hid Data");
    setModal(false);
    resize(1022, 541);

    hbHidData = new QListWidget(this);
    hbHidData->setObjectName("hbHidData");
    hbHidData->setUniformItemSizes(true);  // one item height (13 px): long lists stay fast
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    hbHidData->setFont(font);
    // Sets the 13 px row height that the uniform-size setting relies on.
    hbHidData->setStyleSheet("QListWidget::item { height: 13px; }");

    bnClear = new QPushButton("Clear", this);
    bnClear->setObjectName("bnClear");
    connect(bnClear, &QPushButton::clicked, this, [this] { bnClearClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnClear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(hbHidData, 1);
    layout->addLayout(buttons);
}

TfmHidData::~TfmHidData() {
    // The global is cleared only while it still names this window, so destroying another instance
    // leaves it alone.
    if (fmHidData == this) fmHidData = nullptr;
}

void TfmHidData::AddLine(const std::string& line) {
    hbHidData->addItem(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    // The newest line is selected, so the list shows it.
    hbHidData->setCurrentRow(hbHidData->count() - 1);
    hbHidData->scrollToBottom();
}

void TfmHidData::bnClearClick() {
    hbHidData->clear();
}

void TfmHidData::ShowOver(QWidget* over) {
    if (over) {
        const QRect frame = geometry();
        // Centres by the window's own size: a 1022×541 window over a main window centred at
        // (800,500) gets its top-left at (289,230).
        move(over->geometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    show();
    raise();
}
