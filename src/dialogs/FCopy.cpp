/*
 * Builds the channel copy window with two group boxes, one for the inputs (channels 0..3) and one
 * for the outputs (channels 4..11). Each box has a source drop-down, a destination drop-down and a
 * copy button. Both copy buttons lead to bnInChCopyClick, which tells the sides apart by the
 * button's tag and turns the drop-down positions into channel numbers. The copy goes to
 * copyChannel when it is set, else to the dialog host. With neither, a click does nothing.
 * FormShow replaces the fixed captions with language texts.
 */
#include "FCopy.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "LDialogHost.h"
#include "LMainLayout.h"
#include "LVclControls.h"

TfmCopy* fmCopy = nullptr;

namespace {

// The drop-downs hold only the listed channels (no typed text), so a copy
// always names a channel of the box's side.
QComboBox* ChannelList(const char* name, QWidget* parent, int first, int count, int index,
                       QRect r) {
    // Item i is the suffix of channel first + i, so a drop-down's index plus first is its channel
    // number; bnInChCopyClick relies on this when it adds 4 for the outputs.
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int i = 0; i < count; ++i)
        c->addItem(QString::fromStdString(ostrel::layout::ChannelSuffix(first + i)));
    c->setCurrentIndex(index);
    c->setGeometry(r);
    return c;
}

QLabel* Arrow(const char* name, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("=>"), parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(88, 32, 28, 22);
    return l;
}

}  // namespace

TfmCopy::TfmCopy(QWidget* parent) : LDialogFrame(TitleBar::CloseBox, parent) {
    setObjectName(QStringLiteral("fmCopy"));
    setFixedSize(345, 257);
    setWindowTitle(QStringLiteral("Channel Copy"));

    GroupBox1 = MakeGroupBox("GroupBox1", this);
    GroupBox1->setTitle(QStringLiteral(" In "));
    GroupBox1->setGeometry(32, 24, 281, 81);
    // Source starts at index 0 and destination at index 1, so the two first show different
    // channels.
    cbInSource = ChannelList("cbInSource", GroupBox1, 0, 4, 0, {16, 32, 64, 22});
    Label1 = Arrow("Label1", GroupBox1);
    cbInDestination = ChannelList("cbInDestination", GroupBox1, 0, 4, 1, {120, 32, 64, 22});
    bnInChCopy = MakeButton("bnInChCopy", GroupBox1);
    bnInChCopy->setMinimumSize(66, 26);
    bnInChCopy->setGeometry(200, 30, 66, 26);
    ostrel::SetTag(bnInChCopy, 0);

    GroupBox2 = MakeGroupBox("GroupBox2", this);
    GroupBox2->setTitle(QStringLiteral(" Out "));
    GroupBox2->setGeometry(32, 112, 281, 81);
    cbOutSource = ChannelList("cbOutSource", GroupBox2, 4, 8, 0, {16, 32, 64, 22});
    Label2 = Arrow("Label2", GroupBox2);
    cbOutDestination = ChannelList("cbOutDestination", GroupBox2, 4, 8, 1, {120, 32, 64, 22});
    bnOutChCopy = MakeButton("bnOutChCopy", GroupBox2);
    bnOutChCopy->setMinimumSize(66, 26);
    bnOutChCopy->setGeometry(200, 30, 66, 26);
    ostrel::SetTag(bnOutChCopy, 1);

    bnExit = MakeButton("bnExit", this);
    bnExit->setGeometry(120, 208, 105, 30);

    connect(bnInChCopy, &QPushButton::clicked, this, [this] { bnInChCopyClick(bnInChCopy); });
    connect(bnOutChCopy, &QPushButton::clicked, this, [this] { bnInChCopyClick(bnOutChCopy); });
    connect(bnExit, &QPushButton::clicked, this, &TfmCopy::bnExitClick);
}

void TfmCopy::FormShow() {
    setWindowTitle(LangText("SID_COPY_TITLE"));
    bnInChCopy->setText(LangText("SID_COPY"));
    bnOutChCopy->setText(LangText("SID_COPY"));
    bnExit->setText(LangText("SID_EXIT"));
}

void TfmCopy::bnInChCopyClick(QObject* sender) {
    // The tags set in the constructor are 0 for the input button and 1 for the output button.
    const bool inputs = ostrel::GetTag(sender) == 0;
    // Output index 0 is channel 4, so adding 4 gives the channel number: index 2 gives channel 6.
    const int source = inputs ? cbInSource->currentIndex() : cbOutSource->currentIndex() + 4;
    const int destination =
        inputs ? cbInDestination->currentIndex() : cbOutDestination->currentIndex() + 4;
    // The refresh flag is always true from this window.
    if (copyChannel)
        copyChannel(source, destination, true);
    else if (ostrel::dialogHost != nullptr)
        ostrel::dialogHost->CopyChannel(source, destination, true);
}

// Only the Exit button closes the window; a copy leaves it open for the next one.
void TfmCopy::bnExitClick() {
    close();
}
