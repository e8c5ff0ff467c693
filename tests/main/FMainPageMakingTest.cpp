// The channel, matrix and dynamics pages are made when first shown or first asked for a control:
// a page made late shows what the window wrote into the pages made at start
// meanwhile (model, language, size, band selection), takes its place in the
// tab order, and the start makes only the pages the overviews draw from.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <map>

#include "FMain.h"
#include "LCmd.h"
#include "LProgressBar.h"
#include "LVclControls.h"
#include "LXYPlot.h"
#include "LevelReplyBytes.h"
#include "MainTestDialogs.h"
#include "MainTestFakes.h"
#include "MainTestLinks.h"
#include "MyPEQType10.h"
#include "TestPump.h"

namespace f_main_page_making_test {

namespace {

using testsupport::PumpUntil;

// A page's control as it is now, without making its page: a search of the
// window's children, not a lookup through the window.
bool Made(const TfmMain& w, const char* name) {
    return w.findChild<QWidget*>(name) != nullptr;
}

void Open(TfmMain& w, const QString& page) {
    QTest::mouseClick(w.Find<QWidget>("rzbMenu" + page), Qt::LeftButton);
    QApplication::processEvents();
}

// What a visit writes before the model: the window shown with `lock` as its
// lock dialogs, in another language, at a larger size kept after a smaller.
void ShowInAnotherLanguageAndSize(TfmMain& w, maintest::PanelLockFlags& lock) {
    w.lockDialogs = &lock;
    w.show();
    QApplication::processEvents();
    w.MenuItem("ChineseTraditional")->trigger();
    w.resize(1425, 827);
    w.resize(1000, 700);
}

// The panel lock as its reply sets it: the inputs' compressor and PEQ and
// the outputs' limiter locked.
void LockThePanel(TfmMain& w, maintest::PanelLockFlags& lock) {
    lock.flags = {lockbits::InComp | lockbits::InPeq, lockbits::OutLimit, 0};
    w.sequences->lockMask = lockbits::PanelInForce;
    w.ApplyLockRestrictions();  // as the lock reply does
}

}  // namespace

TEST(ChannelPageMaking, TheStartMakesOnlyThePagesTheOverviewsDrawFrom) {
    TfmMain w;
    w.show();
    QApplication::processEvents();
    // Input A and output 1: their curves show on the gain page at start.
    EXPECT_TRUE(Made(w, "peqPeqInA"));
    EXPECT_TRUE(Made(w, "peqPeqOut1"));
    for (const char* name : {"peqPeqInB", "isGainInD", "cvdEqParamOut2", "sbOpenFirFileOut8",
                             "rbShowGainOut5", "vrbShowAInC"})
        EXPECT_FALSE(Made(w, name)) << name;
    // A lookup by name makes the page, wired: its band button selects.
    auto* button = w.Find<TRzBmpButton>("rzbEq3Out5");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(Made(w, "rbShowPhaseOut5"));
    EXPECT_FALSE(Made(w, "peqPeqOut6"));
    button->click();
    EXPECT_EQ(w.Find<TMyPEQType10>("peqPeqOut5")->GetNowIndex(), 2);
    // A name that is no page's makes none.
    EXPECT_EQ(w.Find<QWidget>("rzbEq9InC"), nullptr);
    EXPECT_FALSE(Made(w, "peqPeqInC"));
}

// What the window wrote while the page was not made, in one visit: the
// model's values of a refresh, the language, a larger size kept after a
// smaller one, and the first band selected.
TEST(ChannelPageMaking, APageMadeLateShowsWhatThePagesMadeAtStartShow) {
    maintest::RecordingMedium net;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    w.show();
    QApplication::processEvents();
    w.MenuItem("ChineseSimplified")->trigger();
    w.resize(1425, 827);
    w.resize(1000, 700);  // smaller than the design: the larger layout stays
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);  // as a device's settings arrive: the model only
    m.SetMute(6, 1);
    m.SetPolarity(6, 1);
    m.SetGain(6, 79);
    m.SetPeqBand(6, 0, maintest::SixDecibelBand(), false);
    w.SetLoading(false);
    w.UpdateAllFromModel(m);
    ASSERT_FALSE(Made(w, "peqPeqOut3"));

    Open(w, "Out3");
    EXPECT_TRUE(w.Find<QWidget>("rzgFftOut3")->isVisible());
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbMuteOut3")->Down());
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbPhaseOut3")->Down());
    EXPECT_EQ(w.Find<TRzBmpButton>("rzbPhaseOut3")->Caption(), w.GetLangString("SID_PHASE_ON"));
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdGainOut3")->text(), "-20.5dB");
    EXPECT_EQ(w.Find<QLabel>("lbGainOut3")->text(), w.GetLangString("SID_GAIN"));
    EXPECT_EQ(w.Find<QWidget>("vrbEqShowAllOut3")->property("text").toString(),
              w.GetLangString("SID_SHOW_ALL_EQ"));
    // The band editor holds the model and its first band is selected, its
    // values in the band's boxes.
    auto* peq = w.Find<TMyPEQType10>("peqPeqOut3");
    EXPECT_NEAR(peq->GetGainValue(0), 6.0, 1e-9);
    EXPECT_EQ(peq->GetNowIndex(), 0);
    EXPECT_TRUE(w.Find<TRzBmpButton>("rzbEq1Out3")->Down());
    EXPECT_EQ(w.Find<TCurvyEdit>("cvdEqGainOut3")->text(), "+6.0dB");
    EXPECT_TRUE(w.Find<QWidget>("isEqGainOut3")->isEnabled());
    // The layout of the larger size, as on the page made at start.
    EXPECT_EQ(w.Find<QWidget>("fftDrawOut3")->size(), w.Find<QWidget>("fftDrawOut1")->size());
    EXPECT_EQ(w.Find<QWidget>("fftDrawOut3")->width(), 300 + 1070);
    EXPECT_EQ(w.Find<QWidget>("vrbEqResetOut3")->x(), w.Find<QWidget>("vrbEqResetOut1")->x());
    EXPECT_TRUE(net.Frames().empty());  // making a page sends nothing
}

// Tab walks a page made late in the order the pages made at start have:
// from the frame into the page, through the band editor's rows after the
// gain column, and on to the undo buttons after the page.
TEST(ChannelPageMaking, TabWalksALatePageInItsPlace) {
    maintest::RecordingMedium net;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &w; }));
    // Each page's first control and the frame's last before it.
    const struct {
        const char* page;
        const char* first;
    } pages[] = {{"InA", "vrbShowBInA"}, {"InC", "vrbShowAInC"}};
    auto press = [](QWidget* from, Qt::Key key) {
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, key);
        return QApplication::focusWidget();
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        Open(w, p.page);
        const QString s = p.page;
        QWidget* next = press(w.Find<QWidget>("rzbMute" + s), Qt::Key_Tab);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(w.Find<QWidget>("peqPeq" + s)->isAncestorOf(next))
            << next->objectName().toStdString();
        next = press(w.Find<QWidget>(p.first), Qt::Key_Backtab);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->objectName(), "bRecall");
        next = press(w.Find<QWidget>("sbOpenFirFile" + s), Qt::Key_Tab);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->objectName(), "sbCompareA");
    }
}

namespace {

// The widgets of pages' boxes as a user meets them, by name: place, font,
// text, state, and the widget before each in the focus chain.
std::map<QString, QString> BoxLooks(TfmMain& w, std::initializer_list<const char*> boxes) {
    std::map<QString, QString> out;
    for (const char* box : boxes)
        for (QWidget* c : w.Find<QWidget>(box)->findChildren<QWidget*>()) {
            const QRect g = c->geometry();
            QString look = QString("%1,%2 %3x%4 shown=%5 enabled=%6 font=%7 cursor=%8 after=%9")
                               .arg(g.x())
                               .arg(g.y())
                               .arg(g.width())
                               .arg(g.height())
                               .arg(c->isVisibleTo(&w))
                               .arg(c->isEnabled())
                               .arg(c->font().toString())
                               .arg(int(c->cursor().shape()))
                               .arg(c->previousInFocusChain()->objectName());
            if (auto* l = qobject_cast<QLabel*>(c)) look += " text=" + l->text();
            if (auto* e = qobject_cast<QLineEdit*>(c)) look += " text=" + e->text();
            if (auto* b = qobject_cast<TRzBmpButton*>(c))
                look += QString(" text=%1 down=%2").arg(b->Caption()).arg(b->Down());
            if (auto* u = qobject_cast<TUpDown*>(c)) look += QString(" at=%1").arg(u->Position());
            if (auto* t = qobject_cast<TAdvTrackBar*>(c))
                look += QString(" at=%1").arg(t->Position());
            if (auto* m = qobject_cast<LProgressBar*>(c))
                look += QString(" at=%1").arg(m->GetPosition());
            out[c->objectName() + '/' + c->metaObject()->className()] = look;
        }
    return out;
}

std::map<QString, QString> MatrixLooks(TfmMain& w) {
    return BoxLooks(w, {"rzgFftMatrix", "rzgParamMatrix"});
}

// One name of each kind in pages' boxes, a channel's letter or number made
// "?" (a meter's segments are its own business).
std::map<QString, QString> NameKinds(TfmMain& w, std::initializer_list<const char*> boxes) {
    std::map<QString, QString> kinds;
    for (const char* box : boxes)
        for (QWidget* c : w.Find<QWidget>(box)->findChildren<QWidget*>()) {
            const QString name = c->objectName();
            if (name.isEmpty() || c->parent()->inherits("LProgressBar")) continue;
            kinds.emplace(QString(name).replace(QRegularExpression("[A-D1-8]"), "?"), name);
        }
    return kinds;
}

// A lookup of each name makes its page, in a window of its own.
void ExpectEachLookupMakes(const std::map<QString, QString>& kinds, bool (TfmMain::*made)() const) {
    for (const auto& [kind, name] : kinds) {
        TfmMain fresh;
        EXPECT_NE(fresh.Find<QObject>(name), nullptr) << name.toStdString();
        EXPECT_TRUE((fresh.*made)()) << name.toStdString();
    }
}

}  // namespace

// At start no matrix page exists: its first need makes it, wired, whether
// the user opens it or a lookup asks for one of its controls.
TEST(MatrixPageMaking, TheFirstNeedMakesAWiredPage) {
    maintest::RecordingMedium net;
    maintest::ChannelNameDialogs names;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    w.presetDialogs = &names;
    w.ConnectChannelNameLabels();  // as the program does once its dialogs exist
    w.show();
    QApplication::processEvents();
    w.UpdateAllFromModel(*w.unitControl);
    for (const char* name : {"pbMatrix", "rzbAMatrixOut1", "lbMatrixChNameInA", "plAesIn1"})
        EXPECT_FALSE(Made(w, name)) << name;

    Open(w, "Matrix");
    ASSERT_TRUE(Made(w, "pbMatrix"));
    EXPECT_TRUE(w.Find<QWidget>("rzgFftMatrix")->isVisible());
    EXPECT_TRUE(w.Find<QWidget>("rzbCMatrixOut2")->isVisible());
    // A route button routes, a name label asks for its channel's name, a
    // block label opens its page.
    QTest::mouseClick(w.Find<TRzBmpButton>("rzbCMatrixOut2"), Qt::LeftButton);
    EXPECT_TRUE(w.unitControl->GetMixMask(5) & 0x4);
    QTest::mouseClick(w.Find<QLabel>("lbMatrixChNameOut3"), Qt::LeftButton);
    EXPECT_EQ(names.asked, std::vector<int>{6});
    QTest::mouseClick(w.Find<QLabel>("lbMatrixPeqInB"), Qt::LeftButton);
    EXPECT_EQ(w.currentPage, 1);

    // Each kind of the page's names makes it on a lookup, so that no pass
    // that looks one up finds nothing.
    const auto kinds = NameKinds(w, {"rzgFftMatrix", "rzgParamMatrix"});
    EXPECT_GT(kinds.size(), 10u);
    ExpectEachLookupMakes(kinds, &TfmMain::MatrixPageMade);
}

// Tab walks a matrix page made late as one made at start: in from the
// frame's last control before the pages, out to the undo buttons after them.
TEST(MatrixPageMaking, TabWalksALatePageInItsPlace) {
    TfmMain w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == &w; }));
    ASSERT_FALSE(Made(w, "pbMatrix"));
    Open(w, "Matrix");
    const struct {
        const char* from;
        Qt::Key key;
        const char* to;
    } walks[] = {{"rzbAMatrixOut1", Qt::Key_Backtab, "bRecall"},
                 {"rzbAMatrixOut1", Qt::Key_Tab, "udMixGainAOut1"},
                 {"cvdDMatrixOut8", Qt::Key_Tab, "sbCompareA"}};
    for (const auto& walk : walks) {
        QWidget* from = w.Find<QWidget>(walk.from);
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, walk.key);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << walk.from;
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), walk.to) << walk.from;
    }
}

// What the window wrote while the page was not made (a language, a larger
// size kept after a smaller one, the model of a refresh, the panel lock) a
// page made later shows as a page made before them does.
TEST(MatrixPageMaking, APageMadeLateShowsWhatAPageMadeEarlyShows) {
    auto visit = [](TfmMain& w, maintest::PanelLockFlags& lock) {
        ShowInAnotherLanguageAndSize(w, lock);
        LUnitControl& m = *w.unitControl;
        w.SetLoading(true);  // as a device's settings arrive: the model only
        m.SetMatrix(5, 2, true);
        m.SetMatrix(4, 0, false);
        m.SetMixGain(7, 1, 200);
        unit::Name name{'V', 'o', 'x'};
        m.SetChannelName(9, name);
        w.SetLoading(false);
        w.UpdateAllFromModel(m);
        LockThePanel(w, lock);
    };
    maintest::RecordingMedium net;
    maintest::PanelLockFlags earlyLock, lateLock;
    TfmMain early, late;
    net.Attach(late, maintest::RecordingMedium::Kind::Net);
    ASSERT_NE(early.Find<QWidget>("pbMatrix"), nullptr);  // made before the visit
    visit(early, earlyLock);
    visit(late, lateLock);
    ASSERT_FALSE(Made(late, "pbMatrix"));

    Open(late, "Matrix");
    Open(early, "Matrix");
    const auto seen = MatrixLooks(late);
    EXPECT_EQ(seen, MatrixLooks(early));
    EXPECT_TRUE(net.Frames().empty());  // making the page sends nothing
    // And those looks are the visit's, not the builder's.
    EXPECT_TRUE(late.Find<TRzBmpButton>("rzbCMatrixOut2")->Down());
    EXPECT_FALSE(late.Find<TRzBmpButton>("rzbAMatrixOut1")->Down());
    EXPECT_EQ(late.Find<QLabel>("lbMatrixChNameOut6")->text(), "Vox");
    EXPECT_NE(late.Find<TCurvyEdit>("cvdBMatrixOut4")->text(), "+0.0dB");
    EXPECT_FALSE(late.Find<QWidget>("lbMatrixCompInA")->isEnabled());
    EXPECT_FALSE(late.Find<QWidget>("lbMatrixLimitOut8")->isEnabled());
    EXPECT_TRUE(late.Find<QWidget>("lbMatrixGainOut8")->isEnabled());
    EXPECT_EQ(late.Find<QWidget>("pbMatrix")->width(), early.Find<QWidget>("pbMatrix")->width());
    EXPECT_NE(late.Find<QWidget>("pbMatrix")->width(), 110);  // the larger size's
}

namespace {

constexpr std::initializer_list<const char*> kDynamicsBoxes = {
    "rzgFftComp", "rzgParamComp", "rzgFftGate", "rzgParamGate", "rzgFftLimit", "rzgParamLimit"};

// Limiter settings a device may hold, with the clip lamp each allows (a
// ratio above 1:1 and a threshold below the slider's +20 dB top, both as
// the controls clamp them); then the compressor's, for the inputs.
struct LampCase {
    int channel;
    int ratio, threshold;
    int lamp;
};
constexpr LampCase kLampCases[] = {
    {0, 0, 100, 0}, {1, 3, 100, 1}, {2, 16, 100, 1}, {4, 0, 100, 0}, {5, 2, 100, 1},
    {6, 2, 220, 0}, {7, 2, 219, 1}, {8, 20, 300, 0}, {9, 20, 0, 1},
};

// The device's settings, as they arrive: the model, then a refresh.
void LoadLampCases(TfmMain& w) {
    LUnitControl& m = *w.unitControl;
    w.SetLoading(true);
    for (const LampCase& c : kLampCases) {
        if (unit::IsInput(c.channel)) {
            COMP_PARAM k = m.GetCompParam(c.channel);
            k.ratio = static_cast<std::uint16_t>(c.ratio);
            m.SetCompParam(c.channel, k);
        } else {
            LIMIT_PARAM l = m.GetLimitParam(c.channel);
            l.ratio = static_cast<std::uint16_t>(c.ratio);
            l.threshold = static_cast<std::uint16_t>(c.threshold);
            m.SetLimitParam(c.channel, l);
        }
    }
    w.SetLoading(false);
    w.UpdateAllFromModel(m);
}

int Meter(TfmMain& w, const QString& name) {
    return w.Find<LProgressBar>(name)->GetPosition();
}

std::vector<QPointF> TransferCurve(TfmMain& w, int page) {
    return w.DynamicsPlot(page)->ChannelAt(0).points;
}

}  // namespace

// At start no dynamics page exists: the first need makes all three, wired,
// whether the user opens one or a lookup asks for one of their controls.
TEST(DynamicsPageMaking, TheFirstNeedMakesWiredPages) {
    maintest::RecordingMedium net;
    TfmMain w;
    net.Attach(w, maintest::RecordingMedium::Kind::Net);
    w.show();
    QApplication::processEvents();
    w.UpdateAllFromModel(*w.unitControl);
    for (const char* name : {"isCompThresholdInA", "lbGateName", "ipLimit", "fftDrawCompEq",
                             "pbLevelCompIn", "udLimitKneeOut8"})
        EXPECT_FALSE(Made(w, name)) << name;
    EXPECT_FALSE(w.DynamicsPagesMade());

    Open(w, "Limit");
    ASSERT_TRUE(w.DynamicsPagesMade());
    EXPECT_TRUE(w.Find<QWidget>("rzgFftLimit")->isVisible());
    EXPECT_TRUE(w.Find<QWidget>("isLimitThresholdOut3")->isVisible());
    // A typed value goes to the model, the device and its partner slider; a
    // press on a channel's name draws that channel's curve under its title.
    auto* box = w.Find<TCurvyEdit>("cvdLimitThresholdOut3");
    box->selectAll();
    QTest::keyClicks(box, "-20dB");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(w.unitControl->GetLimitParam(6).threshold, 140);
    EXPECT_EQ(w.Find<TAdvTrackBar>("isLimitThresholdOut3")->Position(), -40);
    ASSERT_EQ(net.Sent(0x3F).size(), 1u);
    EXPECT_EQ(net.Sent(0x3F)[0][6], 6);  // output 3
    Open(w, "Gate");
    const auto flat = TransferCurve(w, 1);
    w.Find<TAdvTrackBar>("isGateThresholdInC")->SetPosition(-40);
    QTest::mouseClick(w.Find<QLabel>("lbGateInC"), Qt::LeftButton);
    EXPECT_EQ(w.Find<QLabel>("lbGateName")->text(), "In C  " + w.GetLangString("SID_GATE"));
    EXPECT_NE(TransferCurve(w, 1), flat);

    // Each kind of the pages' names, and their handlers' objects, makes them
    // on a lookup, so that no pass that looks one up finds nothing.
    auto kinds = NameKinds(w, kDynamicsBoxes);
    EXPECT_GT(kinds.size(), 40u);
    for (const char* name : {"dynamicsPages", "tmCompDisp", "tmLimitDisp"})
        kinds.emplace(name, name);
    ExpectEachLookupMakes(kinds, &TfmMain::DynamicsPagesMade);
}

// What the window wrote while the pages were not made (a language, a larger
// size kept after a smaller one, the model and curves of a refresh, the
// meters, the panel lock) pages made later show as pages made before them,
// to the pixel, in the same places of the focus chain.
TEST(DynamicsPageMaking, PagesMadeLateShowWhatPagesMadeEarlyShow) {
    auto visit = [](TfmMain& w, maintest::PanelLockFlags& lock) {
        ShowInAnotherLanguageAndSize(w, lock);
        LUnitControl& m = *w.unitControl;
        w.SetLoading(true);  // as a device's settings arrive: the model only
        COMP_PARAM k = m.GetCompParam(0);
        k.threshold = 150, k.ratio = 5, k.knee = 3, k.scType = 2, k.scFreq = 120;
        m.SetCompParam(0, k);
        GATE_PARAM g = m.GetGateParam(0);
        g.threshold = 100, g.ratio = 3;
        m.SetGateParam(0, g);
        LIMIT_PARAM l = m.GetLimitParam(4);
        l.threshold = 160, l.ratio = 4, l.knee = 6;
        m.SetLimitParam(4, l);
        w.SetLoading(false);
        LoadLampCases(w);
        w.face->ShowLevels(testsupport::LevelReplyBytes(0.5f, 0xFFFF, 100));
        LockThePanel(w, lock);
    };
    maintest::RecordingMedium net;
    maintest::PanelLockFlags earlyLock, lateLock;
    TfmMain early, late;
    net.Attach(late, maintest::RecordingMedium::Kind::Net);
    ASSERT_NE(early.Find<QWidget>("udCompRatioInA"), nullptr);  // made before the visit
    visit(early, earlyLock);
    visit(late, lateLock);
    ASSERT_FALSE(late.DynamicsPagesMade());

    for (const char* page : {"Gate", "Comp", "Limit"}) {
        SCOPED_TRACE(page);
        Open(late, page);
        Open(early, page);
        for (const QString& box : {QString("rzgFft") + page, QString("rzgParam") + page})
            EXPECT_EQ(late.Find<QWidget>(box)->grab().toImage(),
                      early.Find<QWidget>(box)->grab().toImage())
                << box.toStdString();
    }
    EXPECT_EQ(BoxLooks(late, kDynamicsBoxes), BoxLooks(early, kDynamicsBoxes));
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(TransferCurve(late, page), TransferCurve(early, page));
    EXPECT_TRUE(net.Frames().empty());  // making the pages sends nothing
    // And those looks are the visit's, not the builder's.
    EXPECT_EQ(late.Find<QLabel>("lbGateName")->text(), "In A  " + late.GetLangString("SID_GATE"));
    EXPECT_EQ(late.Find<QLabel>("lbHeadLimitOut")->text(), "Out 1");
    EXPECT_EQ(late.Find<TUpDown>("udCompKneeInA")->Position(), 3);
    EXPECT_EQ(late.Find<TAdvTrackBar>("isCompThresholdInA")->Position(), 150 - 180);
    EXPECT_EQ(late.Find<TCurvyEdit>("cvdLimitKneeOut1")->text(), "6dB");
    EXPECT_GT(Meter(late, "pbLevelCompInC"), 0);
    EXPECT_EQ(Meter(late, "pbLimitLimitOut2"), 1);
    EXPECT_NE(late.Find<QWidget>("ipLimit")->width(), 587);  // the larger size's

    // The focus chain runs from the delay page's last box into the pages,
    // and from their last control on to the matrix page, made later.
    EXPECT_EQ(late.Find<QWidget>("lbCompName")->previousInFocusChain()->objectName(),
              "cvdDelayOut8");
    Open(late, "Matrix");
    EXPECT_EQ(late.Find<QWidget>("udLimitKneeOut8")->nextInFocusChain()->objectName(), "pbMatrix");
}

// The clip lamps of the meters on every page come from the compressor and
// limiter settings: before the pages are made from the model, after from
// their controls, the same lamps as a window whose pages were made early.
TEST(DynamicsPageMaking, TheClipLampsBeforeAndAfterThePagesAreMade) {
    TfmMain early, late;
    ASSERT_NE(early.Find<QWidget>("udCompRatioInA"), nullptr);
    for (TfmMain* w : {&early, &late}) {
        LoadLampCases(*w);
        w->face->ShowLevels(testsupport::LevelReplyBytes(0.5f, 0xFFFF, 100));
    }
    ASSERT_FALSE(late.DynamicsPagesMade());
    auto lampsOn = [](TfmMain& w, const char* base, int channel) {
        return Meter(w, base + TfmMain::ChannelSuffixQ(channel));
    };
    for (const LampCase& c : kLampCases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(lampsOn(late, "pbLimitBackup", c.channel), c.lamp);
        EXPECT_EQ(lampsOn(early, "pbLimitBackup", c.channel), c.lamp);
    }
    Open(late, "Comp");
    for (int pass = 0; pass < 2; ++pass) {
        for (const LampCase& c : kLampCases) {
            SCOPED_TRACE(testing::Message() << "channel " << c.channel << " pass " << pass);
            const char* page = unit::IsInput(c.channel) ? "pbLimitComp" : "pbLimitLimit";
            const char* level = unit::IsInput(c.channel) ? "pbLevelComp" : "pbLevelLimit";
            EXPECT_EQ(lampsOn(late, page, c.channel), c.lamp);
            EXPECT_EQ(lampsOn(late, "pbLimitBackup", c.channel), c.lamp);
            EXPECT_EQ(lampsOn(late, level, c.channel), lampsOn(early, level, c.channel));
            EXPECT_GT(lampsOn(late, level, c.channel), 0);
        }
        // The next reply takes the lamps from the pages' controls.
        late.face->ShowLevels(testsupport::LevelReplyBytes(0.5f, 0xFFFF, 100));
    }
    // The page's single panel shows its channel's, input B's once chosen.
    EXPECT_EQ(Meter(late, "pbLimitCompIn"), 0);
    QTest::mouseClick(late.Find<QLabel>("lbCompInB"), Qt::LeftButton);
    late.face->ShowLevels(testsupport::LevelReplyBytes(0.5f, 0xFFFF, 100));
    EXPECT_EQ(Meter(late, "pbLimitCompIn"), 1);
}

}  // namespace f_main_page_making_test
