// The compressor, gate and limiter pages at work: the transfer plots, the
// change handlers of their sliders and up-downs, the typed values of their
// boxes, the one-shot curve timers and the choice of a channel by mouse.
// The logic lives in LDynamics (model), LDynamicsEntry and LDynamicsCurves;
// this file only finds the controls and wires them.
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <map>

#include "FMain.h"
#include "LDynamics.h"
#include "LDynamicsControls.h"
#include "LDynamicsCurves.h"
#include "LDynamicsEntry.h"
#include "LEntryBoxAdapter.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPageTable.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "LXYPlot.h"

using namespace ostrel;

namespace {

const char* TitleLabel(DynProc proc) {
    return proc == DynProc::comp ? "lbCompName"
                                 : (proc == DynProc::gate ? "lbGateName" : "lbLimitName");
}
const char* HeaderLabel(DynProc proc) {
    return proc == DynProc::comp ? "lbHeadCompIn"
                                 : (proc == DynProc::gate ? "lbHeadGateIn" : "lbHeadLimitOut");
}

}  // namespace

class TfmMainDynamics : public QObject, public LDynamicsPage, public LDynamicsCurvePage {
  public:
    using Controls = LDynamicsControls<TAdvTrackBar, TUpDown, TCurvyEdit>;

    explicit TfmMainDynamics(TfmMain& main)
        : QObject(&main),
          main(main),
          controls(main),
          values{main.compChannel, main.gateChannel, main.limitChannel, main.compDispChannel,
                 main.limitDispChannel},
          handlers(*main.unitControl, *this, values) {
        handlers.editor = main.editor.get();
        setObjectName("dynamicsPages");
        for (QTimer* t : {&compTimer, &limitTimer}) {
            t->setSingleShot(true);
            t->setInterval(1);
        }
        compTimer.setObjectName("tmCompDisp");
        limitTimer.setObjectName("tmLimitDisp");
        // The redraw comes after the triggering event has returned.
        connect(&compTimer, &QTimer::timeout, this,
                [this] { this->main.PlotCompCurve(this->main.compDispChannel); });
        connect(&limitTimer, &QTimer::timeout, this,
                [this] { this->main.PlotLimitCurve(this->main.limitDispChannel); });
        CreatePlots();
        WireControls();
    }

    // ---- LDynamicsPage ----
    void SetLoading(bool on) override { main.loading = on; }
    bool HasValueBox(DynProc proc, int kind, int channel) const override {
        return controls.Box(proc, kind, channel) != nullptr;
    }
    void SetValueText(DynProc proc, int kind, int channel, const std::string& text) override {
        controls.SetText(proc, kind, channel, text);
    }
    std::optional<int> PartnerPosition(DynProc proc, int kind, int channel) const override {
        return controls.Position(proc, kind, channel);
    }
    void SetPartnerPosition(DynProc proc, int kind, int channel, int position) override {
        controls.SetPosition(proc, kind, channel, position);
    }
    void StartCompDisplay() override { compTimer.start(); }
    void StartLimitDisplay() override { limitTimer.start(); }
    void DrawGateCurve(int thresholdPosition, int ratioIndex) override {
        if (gatePlot) ShowTransfer(*gatePlot, GateTransfer(thresholdPosition, ratioIndex));
    }
    void SetGateTitle(int channel) override {
        SetTitle(DynProc::gate, DynamicsTitle(DynProc::gate, channel, LangString("SID_GATE")));
    }

    // ---- LDynamicsCurvePage ----
    LTransferView* TransferPlot(DynProc proc) override {
        return proc == DynProc::comp ? compPlot : (proc == DynProc::gate ? gatePlot : limitPlot);
    }
    Plot* SideChainPlot() override { return main.plots[kSideChainPlot].get(); }
    void SetTitle(DynProc proc, const std::string& title) override {
        if (auto* l = main.Find<QLabel>(TitleLabel(proc)))
            l->setText(QString::fromStdString(title));
    }
    void SetHeader(DynProc proc, const std::string& header) override {
        if (auto* l = main.Find<QLabel>(HeaderLabel(proc)))
            l->setText(QString::fromStdString(header));
    }
    std::string LangString(const std::string& key) const override {
        return main.GetLangString(std::string_view(key)).toStdString();
    }

    DynamicsChannels Channels() { return values; }

    TfmMain& main;
    Controls controls;
    DynamicsChannels values;
    LDynamicsHandlers handlers;
    QTimer compTimer{this};  // children, so that tests can find them by name
    QTimer limitTimer{this};
    LXYPlot* compPlot = nullptr;
    LXYPlot* gatePlot = nullptr;
    LXYPlot* limitPlot = nullptr;

  protected:
    // A mouse press on a box, a label or some sliders shows that channel's curve.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A disabled control (the whole window is, during a transfer) takes no press.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QWidget*>(watched)->isEnabled()) {
            const auto it = selectors.find(watched);
            if (it != selectors.end()) {
                const int channel = GetTag(watched);
                switch (it->second) {
                    case DynProc::comp:
                        main.PlotCompCurve(channel);
                        break;
                    case DynProc::gate:
                        main.PlotGateCurve(channel);
                        break;
                    case DynProc::limit:
                        main.PlotLimitCurve(channel);
                        break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static constexpr int kSideChainPlot = 14;

    // Each transfer plot fills the page's frame of the same name.
    LXYPlot* CreatePlot(const char* frameName, const TransferCurve& initial) {
        auto* frame = main.Find<QFrame>(frameName);
        if (frame == nullptr) return nullptr;
        auto* plot = new LXYPlot(frame);
        plot->setObjectName(QString(frameName) + "Plot");
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(plot);
        SetupTransferPlot(*plot, initial);
        return plot;
    }

    void CreatePlots() {
        compPlot = CreatePlot("ipComp", InitialCompLimitTransfer());
        gatePlot = CreatePlot("ipGate", InitialGateTransfer());
        limitPlot = CreatePlot("ipLimit", InitialCompLimitTransfer());
    }

    void Select(QObject* control, DynProc proc) {
        if (control == nullptr) return;
        selectors[control] = proc;
        control->installEventFilter(this);
    }

    void WirePartner(const DynEntryRow& row, int channel) {
        const DynProc proc = row.proc;
        const int kind = row.field;
        if (row.upDown) {
            auto* u =
                main.Find<TUpDown>(QString::fromStdString(DynPartnerName(proc, kind, channel)));
            if (u == nullptr) return;
            connect(u, &TUpDown::OnChanging, this, [this, proc, kind](QObject* s, int value) {
                if (proc == DynProc::comp)
                    handlers.CompUpDownChanging(GetTag(s), kind, value);
                else
                    handlers.LimitUpDownChanging(GetTag(s), kind, value);
            });
            return;
        }
        auto* slider =
            main.Find<TAdvTrackBar>(QString::fromStdString(DynPartnerName(proc, kind, channel)));
        if (slider == nullptr) return;
        connect(slider, &TAdvTrackBar::OnChange, this, [this, proc, kind](QObject* s) {
            auto* bar = qobject_cast<TAdvTrackBar*>(s);
            if (bar == nullptr) return;
            const int tag = GetTag(bar);
            if (proc == DynProc::comp)
                handlers.CompSliderChanged(tag, kind, bar->Position());
            else if (proc == DynProc::gate)
                handlers.GateSliderChanged(tag, kind, bar->Position());
            else
                handlers.LimitSliderChanged(tag, kind, bar->Position());
        });
        // The gate's ratio sliders and the limiter's sliders also choose the curve.
        if ((proc == DynProc::gate && kind == dynRatio) || proc == DynProc::limit)
            Select(slider, proc);
    }

    void WireBox(const DynEntryRow& row, int channel) {
        auto* box =
            main.Find<TCurvyEdit>(QString::fromStdString(DynBoxName(row.proc, row.field, channel)));
        if (box == nullptr) return;
        Select(box, row.proc);
        const DynEntry kind = row.kind;
        const DynProc proc = row.proc;
        const int field = row.field;
        // The partner is looked up at each entry: a box whose partner is gone does nothing.
        auto enter = [this, kind, proc, field](QObject* sender) {
            auto* edit = qobject_cast<TCurvyEdit*>(sender);
            if (edit == nullptr) return;
            const int channel = GetTag(edit);
            const QString name = QString::fromStdString(DynPartnerName(proc, field, channel));
            LLineEditEntryBox b(*edit);
            if (DynPartnerIsUpDown(proc, field)) {
                if (auto* u = main.Find<TUpDown>(name)) {
                    LControlPartner<TUpDown> partner(*u);
                    RunEntry(kind, b, partner);
                }
            } else if (auto* s = main.Find<TAdvTrackBar>(name)) {
                LControlPartner<TAdvTrackBar> partner(*s);
                RunEntry(kind, b, partner);
            }
        };
        connect(box, &TCurvyEdit::OnKeyDown, this,
                [enter](QObject* s, int key, Qt::KeyboardModifiers) {
                    if (IsEnterKey(key)) enter(s);
                });
        connect(box, &TCurvyEdit::OnExit, this, enter);
    }

    void WireControls() {
        for (const DynEntryRow& row : DynEntryRows) {
            const bool outputs = row.proc == DynProc::limit;
            for (int c = outputs ? 4 : 0; c < (outputs ? 12 : 4); ++c) {
                WirePartner(row, c);
                WireBox(row, c);
            }
        }
        for (int c = 0; c < 4; ++c) {
            Select(main.Control<QLabel>("lbComp", c), DynProc::comp);
            Select(main.Control<QLabel>("lbGate", c), DynProc::gate);
        }
        for (int c = 4; c < 12; ++c) Select(main.Control<QLabel>("lbLimit", c), DynProc::limit);
    }

    std::map<QObject*, DynProc> selectors;
};

void TfmMain::CreateDynamicsPages() {
    // Pages not made yet are wired when they are made.
    if (dynamics == nullptr && (!pagesMadeLate || dynamicsPagesMade))
        dynamics = new TfmMainDynamics(*this);
}

namespace {

// The three dynamics pages' boxes.
constexpr const char* kDynamicsBoxes[] = {"rzgFftComp",   "rzgParamComp", "rzgFftGate",
                                          "rzgParamGate", "rzgFftLimit",  "rzgParamLimit"};

}  // namespace

void TfmMain::EnsureDynamicsPages() {
    if (!pagesMadeLate || dynamicsPagesMade) return;
    dynamicsPagesMade = true;
    // Nothing it runs makes another page.
    const PageHold hold(*this);
    const QList<QWidget*> mine = BuildUnderBoxes(kDynamicsBoxes, &TfmMain::BuildDynamicsPages);
    // The builder's widgets take their place before the handlers' plots are
    // made, as at start.
    PlaceInTabOrder(dynamicsTabAfter, mine);
    // A matrix page made later follows these pages.
    if (!matrixPageMade && dynamicsTabAfter && matrixTabAfter == dynamicsTabAfter) {
        QWidget* last = dynamicsTabAfter;
        while (last->nextInFocusChain() != this && mine.contains(last->nextInFocusChain()))
            last = last->nextInFocusChain();
        matrixTabAfter = last;
    }
    CatchUpDynamicsPages();
}

void TfmMain::CatchUpDynamicsPages() {
    // As the window's creation does, in its order: the side-chain plot and
    // the wiring, the language, the meters, the model and the curves, the
    // layout.
    plots[kSideChainPlot] = std::make_unique<Plot>(PlotControl(kSideChainPlot));
    plots[kSideChainPlot]->SetPhaseMode(false);
    CreateDynamicsPages();
    PlaceInTabOrder(dynamicsPlotsTabAfter,
                    {dynamics->compPlot, dynamics->gatePlot, dynamics->limitPlot});
    CaptionBoxes(kDynamicsBoxes);
    SetDynamicsTitles();
    ShowDynamicsMeters();
    // The refresh's part, with the loading flag as the refresh has it.
    const bool wasLoading = loading;
    loading = true;
    for (int c = 0; c < unit::kChannels; ++c)
        ShowDynamicsRows(*unitControl, c, dynamicsCurvesDrawn);
    loading = false;
    UpdateCompEqCurve(nullptr);
    loading = wasLoading;
    LayOutPage(kPageComp);
}

void TfmMain::PlotCompCurve(int channel) {
    if (dynamics) ostrel::PlotCompCurve(*dynamics, dynamics->Channels(), channel);
}

void TfmMain::PlotGateCurve(int channel) {
    if (dynamics) ostrel::PlotGateCurve(*dynamics, dynamics->Channels(), channel);
}

void TfmMain::PlotLimitCurve(int channel) {
    if (dynamics) ostrel::PlotLimitCurve(*dynamics, dynamics->Channels(), channel);
}

LXYPlot* TfmMain::DynamicsPlot(int page) const {
    // A look at a plot is a need of its page.
    if (pageHolds == 0) const_cast<TfmMain*>(this)->EnsureDynamicsPages();
    if (dynamics == nullptr) return nullptr;
    return page == 0 ? dynamics->compPlot : (page == 1 ? dynamics->gatePlot : dynamics->limitPlot);
}
