/*
 * Builds the message-list window: an editable plain-text box that starts with the text "Memo", and
 * a Clear button that empties it. A global pointer names the instance.
 */
#include "FMemo.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmMemo* fmMemo = nullptr;

TfmMemo::TfmMemo(QWidget* parent) : QDialog(parent) {
    setObjectName("fmMemo");
    setWindowTitle("Message List");
    setModal(false);
    resize(250, 453);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setPlainText("Memo");
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    bnClearMemo = new QPushButton("Clear", this);
    bnClearMemo->setObjectName("bnClearMemo");
    // The button runs the same handler that code can call directly.
    connect(bnClearMemo, &QPushButton::clicked, this, [this] { bnClearMemoClick(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnClearMemo);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);
}

TfmMemo::~TfmMemo() {
    // The global is cleared only while it still names this window.
    if (fmMemo == this) fmMemo = nullptr;
}

void TfmMemo::bnClearMemoClick() {
    Memo->clear();
}
