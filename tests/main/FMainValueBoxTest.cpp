// The value boxes of the shown main window as a user meets them: a typed value
// goes to the device on Enter; leaving the box afterwards, or leaving a box
// never typed into, sends nothing and keeps its text; and the text a box
// shows, typed back, names the value it shows. Given as real keys and clicks,
// checked in the frames the window hands its link.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "FMain.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LPeqChildren.h"
#include "LUnitPackets.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "MyPEQType10.h"
#include "NetLoopbackOnly.h"
#include "TestPump.h"

namespace f_main_value_box_test {

namespace {

using testsupport::PumpUntil;

constexpr int kOut1 = 4;

BSTM Frame(const LCmd& packet) {
    return LCmd::BuildFrame(packet, kFrameFull);
}

// A main window on a link that answers nothing, shown and active, so that
// keys and clicks move the focus as they do for a user. Each case takes a
// window of its own: its first frame stays in flight and every later one
// waits in the link's queue, where a frame repeated would show.
struct ShownMain {
    maintest::RecordingMedium medium;  // outlives the window and its link
    TfmMain w;
    ShownMain() {
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(PumpUntil([this] { return QApplication::activeWindow() == &w; }));
    }
    void Click(const QString& name) {
        auto* c = w.Find<QWidget>(name);
        ASSERT_NE(c, nullptr) << name.toStdString();
        QTest::mouseClick(c, Qt::LeftButton);
    }
    // The window's deferred steps are done: a band slider's value handed to
    // the editor, the curves redrawn, the delay sliders' guard against the
    // jump of the click that focuses them.
    void Settle() {
        EXPECT_TRUE(PumpUntil([this] {
            for (const QTimer* t : {&w.tmSlider, &w.tmEqCurve, &w.tmHpLpCurve, &w.tmMouseEqCurve})
                if (t->isActive()) return false;
            for (const char* name : {"tmCompDisp", "tmLimitDisp"})
                if (auto* t = w.findChild<QTimer*>(name); t && t->isActive()) return false;
            return true;
        }));
    }
};

// Click, select all, type (an empty text deletes what was selected), Enter.
void TypeInto(QLineEdit* box, const QString& text) {
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(box->hasFocus());
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// How the user leaves a box: Tab, or a click on another box.
enum class Leave { Tab, Click };

void LeaveBox(ShownMain& m, QLineEdit* box, Leave how, QWidget* other) {
    ASSERT_TRUE(box->hasFocus());
    if (how == Leave::Tab) {
        QTest::keyClick(box, Qt::Key_Tab);
    } else {
        QTest::mouseClick(other, Qt::LeftButton);
    }
    EXPECT_FALSE(box->hasFocus());
    m.Settle();
}

std::vector<BSTM> DelaysOf(int samples) {
    return {Frame(CM_MCS_DELAY(1, kOut1, static_cast<std::uint16_t>(samples)))};
}

// Out1's delay in each unit: a typed value between two of the box's
// thousandths, and the box's own text typed back.
TEST(ValueBoxes, ADelayReadsBackAsTheStepItShows) {
    struct Case {
        const char* what;
        const char* unitButton;  // nullptr: milliseconds
        const char* typed;
        int samples;
        const char* shown;
        Leave leave;
    };
    const Case cases[] = {
        {"3.0625 ms, Tab", nullptr, "3.0625", 294, "3.062ms", Leave::Tab},
        {"3.0625 ms, a click on another box", nullptr, "3.0625", 294, "3.062ms", Leave::Click},
        {"the shown 3.062", nullptr, "3.062", 294, "3.062ms", Leave::Tab},
        {"the shown 3.062ms", nullptr, "3.062ms", 294, "3.062ms", Leave::Click},
        {"1 m", "rzbUnit1", "1", 279, "0.998m", Leave::Tab},
        {"the shown 0.998m", "rzbUnit1", "0.998m", 279, "0.998m", Leave::Click},
        {"3 ft", "rzbUnit2", "3", 255, "2.993ft", Leave::Click},
        {"the shown 2.993", "rzbUnit2", "2.993", 255, "2.993ft", Leave::Tab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownMain m;
        m.Click("rzbMenuDelay");
        if (c.unitButton != nullptr) m.Click(c.unitButton);
        auto* box = m.w.Control<TCurvyEdit>("cvdDelay", kOut1);
        auto* other = m.w.Control<TCurvyEdit>("cvdDelay", kOut1 + 1);
        ASSERT_TRUE(box && other);
        const std::vector<BSTM> sent = DelaysOf(c.samples);

        TypeInto(box, c.typed);
        EXPECT_EQ(box->text().toStdString(), c.shown);
        EXPECT_EQ(m.medium.Sent(0x38), sent);
        LeaveBox(m, box, c.leave, other);
        EXPECT_EQ(box->text().toStdString(), c.shown);
        EXPECT_EQ(m.medium.Sent(0x38), sent) << "leaving the box sent its text again";

        // The text the box shows, typed back exactly, then left the other way.
        TypeInto(box, c.shown);
        EXPECT_EQ(box->text().toStdString(), c.shown);
        LeaveBox(m, box, c.leave == Leave::Tab ? Leave::Click : Leave::Tab, other);
        EXPECT_EQ(m.medium.Sent(0x38), sent);
        EXPECT_EQ(m.w.unitControl->GetDelay(kOut1), c.samples);
    }
}

// The band editor's boxes on In A's page: left untouched they send nothing
// and keep their text; their own text typed back sends nothing either.
TEST(ValueBoxes, ThePeqEditorsBoxesLeftUntouchedSendNothing) {
    enum Kind { Freq, Q, Gain };
    struct Case {
        const char* what;
        Kind kind;
        int band;
        Leave leave;
    };
    const Case cases[] = {
        {"frequency, Tab", Freq, 0, Leave::Tab},
        {"frequency, a click", Freq, 2, Leave::Click},
        {"Q, Tab", Q, 0, Leave::Tab},
        {"Q, a click", Q, 1, Leave::Click},
        {"gain, Tab", Gain, 0, Leave::Tab},
        {"gain, a click", Gain, 3, Leave::Click},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownMain m;
        m.Click("rzbMenuInA");
        auto* peq = m.w.Control<TMyPEQType10>("peqPeq", 0);
        auto* other = m.w.Control<TCurvyEdit>("cvdGain", 0);
        ASSERT_TRUE(peq && other);
        QLineEdit* box = c.kind == Freq ? peq->FreqEdit(c.band)
                         : c.kind == Q  ? peq->QEdit(c.band)
                                        : peq->GainEdit(c.band);
        const PEQ_PARAM band = m.w.unitControl->GetPeqBand(0, c.band);
        const bool bypass = m.w.unitControl->GetPeqBandBypass(0, c.band);
        const BSTM same = Frame(CM_MCS_PEQ(1, 0, static_cast<std::uint8_t>(c.band), band, bypass));
        const QString shown = box->text();

        QTest::mouseClick(box, Qt::LeftButton);
        LeaveBox(m, box, c.leave, other);
        EXPECT_EQ(box->text().toStdString(), shown.toStdString());
        EXPECT_TRUE(m.medium.Sent(0x33).empty()) << "leaving the box sent the band";

        TypeInto(box, shown);
        EXPECT_EQ(box->text().toStdString(), shown.toStdString());
        EXPECT_TRUE(m.medium.Sent(0x33).empty()) << "its own text sent the band";
        LeaveBox(m, box, c.leave == Leave::Tab ? Leave::Click : Leave::Tab, other);
        EXPECT_TRUE(m.medium.Sent(0x33).empty()) << "leaving the box sent the band";
        EXPECT_EQ(m.w.unitControl->GetPeqBand(0, c.band), band);
    }
}

// The band editor's frequency and Q boxes on an input's and an output's
// page: Enter with a text that leaves the band as it is (the box's own text)
// or that is no number sends nothing, and the box shows the band again, as
// every other value box does; a text naming another value sends the band
// once.
TEST(ValueBoxes, ThePeqEditorsBoxesSendOnlyAValueThatChanged) {
    enum Kind { Freq, Q };
    struct Page {
        const char* button;
        int channel;
    };
    const Page pages[] = {{"rzbMenuInA", 0}, {"rzbMenuOut1", kOut1}};
    for (const Page& page : pages)
        for (const Kind kind : {Freq, Q}) {
            SCOPED_TRACE(testing::Message()
                         << page.button << (kind == Freq ? ", frequency" : ", Q"));
            ShownMain m;
            m.Click(page.button);
            auto* peq = m.w.Control<TMyPEQType10>("peqPeq", page.channel);
            ASSERT_NE(peq, nullptr);
            const int band = 2;
            QLineEdit* box = kind == Freq ? peq->FreqEdit(band) : peq->QEdit(band);
            const PEQ_PARAM before = m.w.unitControl->GetPeqBand(page.channel, band);
            const QString shown = box->text();
            for (const QString& typed :
                 {shown, QString("abc"), QString("1e999"), QString("-0"), QString()}) {
                SCOPED_TRACE("typed \"" + typed.toStdString() + "\"");
                TypeInto(box, typed);
                EXPECT_TRUE(m.medium.Sent(0x33).empty());
                EXPECT_EQ(box->text().toStdString(), shown.toStdString());
                EXPECT_EQ(m.w.unitControl->GetPeqBand(page.channel, band), before);
            }
            TypeInto(box, kind == Freq ? "2k" : "2");
            PEQ_PARAM changed = before;
            if (kind == Freq)
                changed.freq = 200;  // 2 kHz on the 1/30-octave grid
            else
                changed.q = static_cast<std::uint8_t>(ostrel::QToIndex(2.0));
            EXPECT_EQ(m.medium.Sent(0x33),
                      std::vector<BSTM>{Frame(CM_MCS_PEQ(1, static_cast<std::uint8_t>(page.channel),
                                                         band, changed, false))});
        }
}

// A box that only restores an unchanged value: left untouched, its text
// stays as the program wrote it (which may be padded where the box's own
// format is not: " 50ms"), and typed back it changes nothing. The partner
// is first moved by a key where that writes such a text.
struct LeftAlone {
    const char* page;
    const char* box;
    const char* partner;  // nullptr: the box as the window starts
    Qt::Key key;
};

void CheckLeftAlone(const LeftAlone& c) {
    SCOPED_TRACE(c.box);
    ShownMain m;
    m.Click(c.page);
    auto* box = m.w.Find<TCurvyEdit>(c.box);
    ASSERT_NE(box, nullptr);
    if (c.partner != nullptr) {
        auto* partner = m.w.Find<QWidget>(c.partner);
        ASSERT_NE(partner, nullptr);
        partner->setFocus(Qt::TabFocusReason);
        QTest::keyClick(partner, c.key);
    }
    // Another box of the page, for the click that leaves.
    QWidget* other = nullptr;
    for (auto* b : m.w.findChildren<TCurvyEdit*>())
        if (b != box && b->isVisible() && b->isEnabled() && !b->isReadOnly()) other = b;
    ASSERT_NE(other, nullptr);
    m.Settle();
    const std::vector<BSTM> frames = m.medium.Frames();
    const unit::Image image = m.w.unitControl->image;
    const QString shown = box->text();

    QTest::mouseClick(box, Qt::LeftButton);
    LeaveBox(m, box, Leave::Tab, other);
    EXPECT_EQ(box->text().toStdString(), shown.toStdString());
    EXPECT_EQ(m.medium.Frames(), frames);

    TypeInto(box, shown);
    LeaveBox(m, box, Leave::Click, other);
    EXPECT_EQ(m.medium.Frames(), frames);
    EXPECT_TRUE(m.w.unitControl->image == image);
}

TEST(ValueBoxes, ChannelAndMatrixBoxesLeftUntouchedKeepTheirValue) {
    const LeftAlone cases[] = {
        {"rzbMenuInA", "cvdGainInA", nullptr, Qt::Key_unknown},
        {"rzbMenuGain", "cvdGainBackupInB", nullptr, Qt::Key_unknown},
        {"rzbMenuInA", "cvdEqFreqInA", "isEqFreqInA", Qt::Key_Home},
        {"rzbMenuInA", "cvdEqBwInA", "isEqBwInA", Qt::Key_End},
        {"rzbMenuInA", "cvdEqGainInA", "isEqGainInA", Qt::Key_Home},
        {"rzbMenuOut1", "cvdLowCutFreqOut1", "isLowCutFreqOut1", Qt::Key_PageUp},
        {"rzbMenuOut1", "cvdHighCutFreqOut1", "isHighCutFreqOut1", Qt::Key_Home},
        {"rzbMenuMatrix", "cvdAMatrixOut1", nullptr, Qt::Key_unknown},
    };
    for (const LeftAlone& c : cases) CheckLeftAlone(c);
}

TEST(ValueBoxes, DynamicsBoxesLeftUntouchedKeepTheirValue) {
    const LeftAlone cases[] = {
        {"rzbMenuComp", "cvdCompThresholdInA", "isCompThresholdInA", Qt::Key_Home},
        {"rzbMenuComp", "cvdCompAttackInA", nullptr, Qt::Key_unknown},
        {"rzbMenuComp", "cvdCompReleaseInA", "isCompReleaseInA", Qt::Key_Home},
        {"rzbMenuComp", "cvdCompRatioInA", nullptr, Qt::Key_unknown},
        {"rzbMenuComp", "cvdCompKneeInA", nullptr, Qt::Key_unknown},
        {"rzbMenuComp", "cvdCompEqFreqInA", "isCompEqFreqInA", Qt::Key_Home},
        {"rzbMenuComp", "cvdCompEqTypeInA", nullptr, Qt::Key_unknown},
        {"rzbMenuGate", "cvdGateThresholdInA", nullptr, Qt::Key_unknown},
        {"rzbMenuGate", "cvdGateAttackInA", "isGateAttackInA", Qt::Key_End},
        {"rzbMenuGate", "cvdGateReleaseInA", "isGateReleaseInA", Qt::Key_Home},
        {"rzbMenuGate", "cvdGateRatioInA", nullptr, Qt::Key_unknown},
        {"rzbMenuLimit", "cvdLimitThresholdOut1", nullptr, Qt::Key_unknown},
        {"rzbMenuLimit", "cvdLimitAttackOut1", nullptr, Qt::Key_unknown},
        {"rzbMenuLimit", "cvdLimitReleaseOut1", "isLimitReleaseOut1", Qt::Key_Home},
        {"rzbMenuLimit", "cvdLimitRatioOut1", nullptr, Qt::Key_unknown},
        {"rzbMenuLimit", "cvdLimitKneeOut1", nullptr, Qt::Key_unknown},
    };
    for (const LeftAlone& c : cases) CheckLeftAlone(c);
}

}  // namespace

}  // namespace f_main_value_box_test
