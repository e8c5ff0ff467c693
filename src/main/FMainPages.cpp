// The main window's frame: the page button row, the page area with the 18
// pairs of boxes, the preset strip, and the page switch.
#include <QAbstractButton>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QToolButton>
#include <string_view>

#include "FMain.h"
#include "LColor.h"
#include "LColours.h"
#include "LComm.h"
#include "LControlBuilder.h"
#include "LLinkGroups.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageTable.h"
#include "LPlot.h"

using namespace ostrel;

namespace {

// Dark panels with light text, as the processor's own front.
QPalette PagePalette() {
    QPalette p;
    p.setColor(QPalette::Window, PanelGround());
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Button, QColor(0x3d, 0x4a, 0x5c));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x12, 0x18, 0x20));
    p.setColor(QPalette::Text, build::ValueTextColour());
    p.setColor(QPalette::Highlight, QColor(0x1f, 0x8f, 0x4f));
    // A disabled control must look it: dim grey text, flat faces, grey fill.
    const QColor dimText(0x7a, 0x80, 0x88);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimText);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x33, 0x3a, 0x44));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x26, 0x2c, 0x34));
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x50, 0x58));
    return p;
}

}  // namespace

QString TfmMain::ChannelSuffixQ(int channel) {
    return build::Name(QString(), channel);
}

LMyFFTDrawHpLp6dB* TfmMain::PlotControl(int index) const {
    static const char* kOverviews[] = {"fftDrawGainIn", "fftDrawGainOut", "fftDrawCompEq"};
    if (index >= 0 && index < 12) return Control<LMyFFTDrawHpLp6dB>("fftDraw", index);
    if (index >= 12 && index < 15) return Find<LMyFFTDrawHpLp6dB>(kOverviews[index - 12]);
    return nullptr;
}

void TfmMain::BuildShell() {
    auto* central = new QWidget;
    central->setObjectName("centralWidget");
    central->setAutoFillBackground(true);
    central->setPalette(PagePalette());
    central->setMinimumSize(1115, 668);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("scrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(central);
    scroll->setWidgetResizable(true);
    setCentralWidget(scroll);

    // Background images of the page area and the button row (plain panels here).
    auto* function = build::Panel(central, "rzgFunction", -1, {0, 0, 1115, 34});
    for (int i = 0; i < kPageCount; ++i) {
        const int tag = kPageButtonOrder[i];
        auto* b = build::Button(function, QString("rzbMenu") + kPageNames[tag], -1,
                                {4 + i * 57, 4, 54, 26}, kPageNames[tag], true);
        SetTag(b, tag);
        b->setAutoExclusive(true);  // GroupIndex 1: pressing one releases the others
        // The gain page shows at start: its button is down with a lime caption.
        build::SetFontColour(b, tag == kPageGain ? kLime : kWhite);
        b->SetDown(tag == kPageGain);
        connect(b, &QPushButton::clicked, this, [this, b] { rzbMenuInAClick(b); });
    }
    auto* deq = build::Button(function, "rzbMenuDeq", -1, {0, -200, 54, 26}, "DEQ", true);
    SetTag(deq, kPageDeq);
    connect(deq, &QPushButton::clicked, this, [this, deq] { rzbMenuInAClick(deq); });
    deq->hide();  // it has no page and no place in the row
    build::Button(function, "rzbMenuLink", -1, {1050, 4, 60, 26}, "OffLine", false);

    mainArea = build::Panel(central, "rzgMain", -1, {0, 34, 1112, 629});
    for (const char* n : {"imLeftUpBase", "imRightUpBase", "imLeftDownBase", "imRightDownBase"}) {
        const bool left = n[2] == 'L',
                   up = std::string_view(n).find("Up") != std::string_view::npos;
        auto* base = build::Panel(
            mainArea, n, -1, {left ? 0 : 1077, up ? 0 : 256, left ? 1082 : 35, up ? 256 : 373});
        base->setFrameShape(QFrame::NoFrame);
        base->lower();
    }

    // The pairs of boxes, all overlapping; the page shown is the pair in front.
    for (int tag = 0; tag < kPageCount; ++tag) {
        const QString page = kPageNames[tag];
        const bool shortBox = tag == kPageComp || tag == kPageDelay || tag == kPageLimit;
        const QRect fft = tag >= kPageComp && tag != kPageGain && tag != kPageMatrix
                              ? QRect(0, tag == kPageGate ? 0 : 6, 1112, shortBox ? 272 : 284)
                              : QRect(0, 0, 1112, 284);
        auto* upper = build::Group(mainArea, "rzgFft" + page, -1, fft);
        // Tall enough for a channel's band editor (270) under its title.
        auto* lower = build::Group(mainArea, "rzgParam" + page, -1,
                                   {16, tag == kPageGate ? 290 : 292, 1080, 296});
        // Opaque, so the page in front hides the pages behind it.
        upper->setAutoFillBackground(true);
        lower->setAutoFillBackground(true);
        const bool shown = tag == kPageGain;
        upper->setVisible(shown);
        lower->setVisible(shown);
    }

    auto* preset = build::Panel(central, "rzgPreset", -1, {10, 626, 840, 38});
    build::Label(preset, "lPreset", -1, {8, 8, 50, 22}, "Preset");
    build::Label(preset, "lbPstNum", -1, {60, 8, 40, 22}, "F00");
    build::Label(preset, "lbPstName", -1, {104, 8, 130, 22}, "");
    build::Button(preset, "bStore", -1, {240, 6, 64, 26}, "Store", false);
    build::Button(preset, "bRecall", -1, {310, 6, 64, 26}, "Recall", false);
    build::Label(preset, "lbShowIdNumber", -1, {400, 8, 80, 22}, "ID : 1");
    auto* mips = build::Label(preset, "lbDspMips", -1, {500, 8, 120, 22}, "DSP : 100%");
    build::SetFontColour(mips, kWhite);
    build::Label(preset, "lbShowIp", -1, {640, 8, 190, 22}, "Disconnected");
    auto* ip = build::Group(central, "rzgIpSelect", -1, {860, 628, 240, 34});
    build::Label(ip, "lAddress", -1, {4, 6, 50, 22}, "Address");
    build::Label(ip, "lbIp", -1, {54, 6, 30, 22}, "IP : ");
    build::DropDown(ip, "rzcIpAddress", -1, {84, 5, 124, 24}, {}, -1);
    auto* scan = new QToolButton(ip);  // discovery again
    scan->setObjectName("sbIpScan");
    scan->setText("...");
    scan->setGeometry(210, 5, 26, 24);
    ConnectFrameControls();
}

void TfmMain::ConnectFrameControls() {
    // The buttons of the frame around the pages, each with its click. The
    // page buttons are bound where they are built, above; the controls of
    // the pages where their page is wired.
    struct FrameButton {
        const char* name;
        void (TfmMain::*click)();
    };
    static constexpr FrameButton kButtons[] = {
        {"rzbMenuLink", &TfmMain::rzbMenuLinkClick},  // OffLine/OnLine: connect or disconnect
        {"bStore", &TfmMain::bStoreClick},
        {"bRecall", &TfmMain::bRecallClick},
        {"sbIpScan", &TfmMain::sbIpScanClick},  // discovery again
    };
    for (const FrameButton& b : kButtons) {
        auto* button = findChild<QAbstractButton*>(b.name);
        if (button) connect(button, &QAbstractButton::clicked, this, b.click);
    }
}

void TfmMain::rzbMenuInAClick(QObject* sender) {
    auto* button = qobject_cast<TRzBmpButton*>(sender);
    if (!button) return;
    const int t = GetTag(button);
    if (t == currentPage) return;
    // The nineteenth button has no page; keep the current page pressed.
    if (t < 0 || t >= kPageCount) {
        button->SetDown(false);
        if (auto* old = Find<TRzBmpButton>(QString("rzbMenu") + kPageNames[currentPage]))
            old->SetDown(true);
        return;
    }
    // The serial link gets one free resend: its next reply time-out resends
    // the pending frame without counting a retry.
    if (comLink()) comLink()->SetFreeResends(1);

    auto* oldButton = Find<TRzBmpButton>(QString("rzbMenu") + kPageNames[currentPage]);
    if (!oldButton) return;
    build::SetFontColour(oldButton, kWhite);

    QString page = kPageNames[t];
    if (t < 12) {
        const bool input = t < 4;
        // A member of a link group shows its master's page.
        const int shown = PageChannelOf(*unitControl, t);
        EnsureChannelPage(shown);
        page = kPageNames[shown];
        if (Plot* plot = plots[shown].get()) {
            plot->RemoveCurve(kTotalSection);
            plot->DrawSection(kTotalSection, ChannelColour(t));
            if (plot->plotControl) plot->plotControl->UpdateCurvePage();
        }
        if (!input) TakeFirDesign(shown);
        const QString caption = QString(kPageNames[t]);
        auto* fftCaption = Find<QLabel>("lbFftChannel" + page);
        auto* gainCaption = Find<QLabel>("lbGainName" + page);
        auto* mute = Find<TRzBmpButton>("rzbMute" + page);
        if (!fftCaption || !gainCaption || !mute) return;
        fftCaption->setText(caption);
        gainCaption->setText(caption);
        mute->SetDown(unitControl->GetMute(t));
    }
    if (t == kPageMatrix || IsDynamicsPage(t)) EnsurePage(t);
    auto* upper = Find<QWidget>("rzgFft" + page);
    auto* lower = Find<QWidget>("rzgParam" + page);
    if (!upper || !lower) return;
    build::SetFontColour(button, kLime);
    button->SetDown(true);

    for (auto* box : mainArea->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (box != upper && box != lower) box->hide();
    }
    lower->show();
    lower->raise();
    upper->show();
    upper->raise();

    if (t == kPageGain) {
        UpdateOverviewCurves();
    } else {
        UpdateOverlayCurves(t);
    }
    currentPage = t;
}

QObject* TfmMain::FindControl(const QString& name) const {
    auto it = controlIndex.constFind(name);
    if (it != controlIndex.cend() && it.value() && it.value()->objectName() == name)
        return it.value();
    if (const int page = UnmadePageOf(name); page >= 0) {
        if (pageHolds > 0) return nullptr;
        // A lookup is a need: the page is made as a user would find it.
        const_cast<TfmMain*>(this)->EnsurePage(page);
        if (!PageMade(page)) return nullptr;
        return FindControl(name);
    }
    QObject* found = findChild<QObject*>(name);
    if (found) controlIndex.insert(name, found);
    return found;
}
