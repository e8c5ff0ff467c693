// One filter import, two front ends: the window (File > Import Filters... on
// a channel page, its file dialog answered by the test, the report's OK; or
// the file dropped on the channel's plot) and the real `ostrel peq import`,
// each against the same simulated processor, send the same band and gain
// requests byte for byte and leave the processor with the same parameters.
// What the processor cannot take is refused in the window with its line,
// and nothing is sent; Cancel sends nothing either.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <iterator>
#include <set>

#include "CliRig.h"
#include "FInformation.h"
#include "FMain.h"
#include "FPeqImport.h"
#include "LCmd.h"
#include "LConvert.h"
#include "LCurveTables.h"
#include "LEditHistory.h"
#include "LMyFFTDrawHpLp6dB.h"
#include "LPeqImport.h"
#include "LPlot.h"
#include "LQuietServices.h"
#include "LUnitPackets.h"
#include "LVclControls.h"
#include "ProgramActions.h"
#include "ProgramRig.h"
#include "TestPaths.h"

namespace clitest {
namespace peq_window_test {
namespace {

using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::UserClick;
using apptest::WhenModal;

std::string PeqFixture(const std::string& name) {
    return ostrel::testpaths::SourceDir() + "/tests/fixtures/peq/" + name;
}

// The band and gain requests among what a processor received, in order.
journal::Journal Edits(const std::vector<BSTM>& requests) {
    journal::Journal edits;
    for (const journal::Frame& f : journal::Normalise(requests))
        if (f.size() > 5 && (f[5] == mcs::Peq || f[5] == mcs::Gain)) edits.push_back(f);
    return edits;
}

// The window, connected with its link button to the journeys' processor.
class Window {
  public:
    explicit Window(const std::function<void(devsim::DeviceSim&)>& more = {}) {
        rig.Device(journey::SetUpDevice);
        if (more) rig.Device(more);
        EXPECT_TRUE(rig.ConnectWithTheLinkButton());
    }
    // The channel's page, through its page button.
    void ShowPage(int channel) {
        UserClick(rig.w->Find<TRzBmpButton>("rzbMenu" + TfmMain::ChannelSuffixQ(channel)));
        ASSERT_EQ(rig.w->currentPage, channel);
    }
    // The link has sent all it was given.
    bool Settled() {
        return rig.w->netLink() != nullptr && !rig.w->netLink()->IsBusy() &&
               rig.w->netLink()->QueuedCount() == 0;
    }
    journal::Journal EditsSoFar() { return Edits(rig.Requests()); }
    unit::Image Image() {
        return rig.Device([](devsim::DeviceSim& d) { return d.image; });
    }

    maintest::FakeFileDialogs files;  // outlives the window
    ProgramRig rig;
};

// The report's rows and figure, then its OK (with the reset box ticked first when asked).
struct ReportSeen {
    int rows = -1;
    QString difference;
    QString valuesHeader;  // the fourth column's
    QString notes;
};
WhenModal AnswerReport(ReportSeen& seen, bool resetRest, bool ok = true) {
    return WhenModal(
        [&seen, resetRest, ok](QWidget* top) {
            if (top != fmPeqImport) return false;
            seen.rows = fmPeqImport->tbBands->rowCount();
            // With OSTREL_RENDER_DIR the report is kept as a picture, in the window's language.
            if (const char* dir = std::getenv("OSTREL_RENDER_DIR"))
                fmPeqImport->grab().save(QString(dir) + "/peq-import-" +
                                         QString::fromStdString(fmMain->languageName) + ".png");
            seen.difference = fmPeqImport->lbDifference->text();
            seen.valuesHeader = fmPeqImport->tbBands->horizontalHeaderItem(3)->text();
            seen.notes = fmPeqImport->lbNotes->text();
            // The box stretches over the row: a click on its square.
            if (resetRest)
                QTest::mouseClick(fmPeqImport->cbResetRest, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(8, fmPeqImport->cbResetRest->height() / 2));
            EXPECT_EQ(fmPeqImport->cbResetRest->isChecked(), resetRest);
            UserClick(ok ? fmPeqImport->btnOK : fmPeqImport->btnCancel);
            return true;
        },
        // Any other window (an information box) fails the test at once.
        [](const QWidget* top) { return top == fmPeqImport; });
}

// Imports `file` through the menu item, which must refuse it: what the
// information box says (its OK closes it).
QString RefusalOf(Window& window, const std::string& file) {
    window.rig.w->choosePeqFile = [file] { return std::optional<std::string>(PeqFixture(file)); };
    QString message;
    WhenModal answer([&](QWidget* top) {
        if (top->objectName() != "fmInformation") return false;
        message = top->findChild<QLabel*>("lbMessage")->text();
        UserClick(top->findChild<QPushButton*>("btnOK"));
        return true;
    });
    window.rig.Trigger("PeqImport");
    EXPECT_TRUE(RunUntil([&] { return answer.Done(); })) << "no message for " << file;
    return message;
}

journal::Journal OstrelEdits(const std::string& channel, const std::string& file, bool resetRest,
                             unit::Image& image, const std::vector<std::string>& more = {}) {
    Sim sim(Medium::Net);
    std::vector<std::string> args = Args(sim, {"peq", "import", channel, file});
    if (resetRest) args.push_back("--reset-rest");
    args.insert(args.end(), more.begin(), more.end());
    OstrelRun run;
    run.args = args;
    const OstrelResult r = RunOstrelBinary(run);
    EXPECT_EQ(r.status, 0) << r.Describe();
    image = sim.Device([](devsim::DeviceSim& d) { return d.image; });
    return Edits(sim.Requests());
}

struct Case {
    const char* file;
    int channel;
    const char* name;
    bool resetRest;
};
const Case kCases[] = {
    {"basic.txt", 6, "out.3", false},     {"comma.txt", 0, "in.A", false},
    {"crlf-bom.txt", 11, "out.8", false}, {"one.txt", 1, "in.B", true},
    {"nine.txt", 4, "out.1", false},
};

TEST(PeqImportWindow, TheMenuItemAndOstrelSendTheSameRequests) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        Window window;
        window.ShowPage(c.channel);
        const std::size_t before = window.EditsSoFar().size();
        window.rig.w->choosePeqFile = [&] {
            return std::optional<std::string>(PeqFixture(c.file));
        };
        ReportSeen seen;
        WhenModal answer = AnswerReport(seen, c.resetRest);
        window.rig.Trigger("PeqImport");
        ASSERT_TRUE(RunUntil([&] { return answer.Done(); }));
        ASSERT_TRUE(RunUntil([&] { return window.Settled(); }));
        journal::Journal sent = window.EditsSoFar();
        sent.erase(sent.begin(), sent.begin() + long(before));

        unit::Image ostrelImage{};
        const journal::Journal ostrel =
            OstrelEdits(c.name, PeqFixture(c.file), c.resetRest, ostrelImage);
        ASSERT_FALSE(ostrel.empty());
        const auto difference = journal::FirstDifference(ostrel, sent);
        EXPECT_FALSE(difference) << *difference;
        EXPECT_EQ(window.Image(), ostrelImage);

        // The report showed each band of the file and the figure ostrel tells.
        std::ifstream in(PeqFixture(c.file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto import = ostrel::ImportPeqText(text, c.channel);
        ASSERT_TRUE(import.import);
        EXPECT_EQ(seen.rows, int(import.import->bands.size()));
        EXPECT_TRUE(seen.difference.contains(
            QString::fromStdString(ostrel::FormatC("%.2f dB", import.import->largestDifferenceDb))))
            << seen.difference.toStdString();
        // The plot shows the bands at once: the channel's section of band 1 is its filter.
        const auto& band = import.import->bands.front();
        EXPECT_EQ(window.rig.w->plots[std::size_t(c.channel)]->sections[0].code,
                  band.bypass ? 10 : ostrel::PeqTypeCode(band.device.type));
    }
}

// What a model on `from` sends to bring its settings to `to`'s, as an undo
// walk sends them: each block (here each band) once, straight to its values.
journal::Journal WalkFrames(const unit::Image& from, const unit::Image& to) {
    struct Recorder : ostrel::LQuietServices {
        journal::Journal frames;
        void SendCmd(const LCmd& packet, bool, std::uint8_t mode) override {
            frames.push_back(LCmd::BuildFrame(packet, mode));
        }
    } recorder;
    ostrel::LQuietServices quiet;
    LUnitControl target(quiet), model(recorder);
    target.image = to;
    model.image = from;
    ostrel::edits::Apply(ostrel::edits::Differences(model, target), ostrel::edits::Side::After,
                         model);
    return recorder.frames;
}

// The import is announced setting by setting, each once, sends each band
// once and nothing before them, and is one step that Ctrl+Z takes back
// (each band once, straight to its values, the page kept) and Ctrl+Shift+Z
// brings again; an undo the processor refuses a band of is taken back whole.
TEST(PeqImportWindow, AnImportIsAnnouncedAndUndoneAsOneStep) {
    struct Heard : ostrel::settings::LSettingListener {
        std::vector<ostrel::settings::Change> changes;
        std::vector<std::string> befores, afters;
        void OnSettingChanged(const ostrel::settings::Change& c) override {
            changes.push_back({c.setting, {}, {}, {}, {}, {}});
            befores.push_back(c.before);
            afters.push_back(c.after);
        }
    } heard;
    Window window;
    window.ShowPage(6);
    ASSERT_TRUE(RunUntil([&] { return window.Settled(); }));
    const unit::Image before = window.Image();
    window.rig.w->editor->AddListener(heard);
    window.rig.w->choosePeqFile = [] {
        return std::optional<std::string>(PeqFixture("basic.txt"));
    };
    window.rig.ClearRequests();
    ReportSeen seen;
    WhenModal answer = AnswerReport(seen, false);
    window.rig.Trigger("PeqImport");
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }));
    ASSERT_TRUE(RunUntil([&] { return window.Settled(); }));
    window.rig.w->editor->RemoveListener(heard);
    const unit::Image imported = window.Image();
    ASSERT_NE(imported, before);
    ASSERT_FALSE(heard.changes.empty());
    std::set<const ostrel::settings::Setting*> seenSettings;
    for (std::size_t k = 0; k < heard.changes.size(); ++k) {
        const std::string& name = heard.changes[k].setting->name;
        EXPECT_EQ(name.rfind("out.3.", 0), 0u) << name;
        EXPECT_NE(heard.befores[k], heard.afters[k]) << name;
        EXPECT_TRUE(seenSettings.insert(heard.changes[k].setting).second) << name << " twice";
    }
    // The bands ostrel sends, each once, and nothing before them.
    std::ifstream in(PeqFixture("basic.txt"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto import = ostrel::ImportPeqText(text, 6);
    ASSERT_TRUE(import.import);
    journal::Journal bands;
    for (const ostrel::PeqBandTarget& t : ostrel::PeqImportTargets(*import.import, false))
        bands.push_back(LCmd::BuildFrame(CM_MCS_PEQ(1, 6, std::uint8_t(t.band), t.value, t.bypass),
                                         kFrameFull));
    journal::Journal sent = Edits(window.rig.Requests());
    ASSERT_GE(sent.size(), bands.size());
    EXPECT_EQ(journal::Journal(sent.begin(), sent.begin() + long(bands.size())), bands);
    EXPECT_EQ(sent.size(), bands.size() + 1) << "the bands, then the preamp's gain";

    // The import is a step once its gesture has ended.
    ASSERT_TRUE(RunUntil([&] {
        return !window.rig.w->sequences->readingParameters &&
               window.rig.MenuItem("Undo")->isEnabled();
    }));
    const auto keys = [&](Qt::KeyboardModifiers mods) {
        QApplication::setActiveWindow(window.rig.w);
        QTest::keyClick(window.rig.w, Qt::Key_Z, mods);
    };
    window.rig.ClearRequests();
    keys(Qt::ControlModifier);
    EXPECT_TRUE(RunUntil([&] { return window.Settled() && window.Image() == before; }));
    EXPECT_EQ(journal::Normalise(window.rig.Requests()), WalkFrames(imported, before));
    EXPECT_EQ(window.rig.w->currentPage, 6) << "Ctrl+Z keeps the page shown";
    window.rig.ClearRequests();
    keys(Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(RunUntil([&] { return window.Settled() && window.Image() == imported; }));
    EXPECT_EQ(journal::Normalise(window.rig.Requests()), WalkFrames(before, imported));
    EXPECT_EQ(window.rig.w->currentPage, 6);

    // The processor refuses the undo's second band: the first goes back.
    const journal::Journal back = WalkFrames(imported, before);
    ASSERT_GE(back.size(), 3u);
    window.rig.Device([](devsim::DeviceSim& d) {
        devsim::OddAnswer odd;
        odd.request = mcs::Peq;
        odd.occurrence = 2;
        odd.twist = devsim::Twist::Refused;
        d.AnswerOddlyFromNow(odd);
    });
    QString told;
    WhenModal tell([&](QWidget* top) {
        if (top->objectName() != "fmInformation") return false;
        told = top->findChild<QLabel*>("lbMessage")->text();
        UserClick(top->findChild<QPushButton*>("btnOK"));
        return true;
    });
    window.rig.ClearRequests();
    keys(Qt::ControlModifier);
    ASSERT_TRUE(RunUntil([&] { return tell.Done(); }, 20000));
    EXPECT_TRUE(told.startsWith("Cannot Undo !!")) << told.toStdString();
    EXPECT_TRUE(told.contains("taken back")) << told.toStdString();
    EXPECT_TRUE(RunUntil([&] { return window.Settled(); }));
    EXPECT_EQ(window.Image(), imported) << "the processor holds the import whole";
    // (Bytes 0 and 1 are the processor's own, never the model's.)
    EXPECT_TRUE(std::equal(imported.begin() + 2, imported.end(),
                           window.rig.w->unitControl->image.begin() + 2));
    const journal::Journal walked = journal::Normalise(window.rig.Requests());
    ASSERT_GE(walked.size(), back.size() + 1);
    EXPECT_EQ(journal::Journal(walked.begin(), walked.begin() + long(back.size())), back);
    EXPECT_EQ(window.rig.MenuItem("Undo")->isEnabled(), true);
    EXPECT_EQ(window.rig.w->currentPage, 6);
}

TEST(PeqImportWindow, AFileDroppedOnThePlotDoesTheSame) {
    Window window;
    window.ShowPage(6);
    const std::size_t before = window.EditsSoFar().size();
    ReportSeen seen;
    WhenModal answer = AnswerReport(seen, false);
    auto* plot = window.rig.w->Control<ostrel::LMyFFTDrawHpLp6dB>("fftDraw", 6);
    ASSERT_NE(plot, nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(PeqFixture("basic.txt")))});
    const QPoint at = plot->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(RunUntil([&] { return answer.Done(); }));
    ASSERT_TRUE(RunUntil([&] { return window.Settled(); }));
    journal::Journal sent = window.EditsSoFar();
    sent.erase(sent.begin(), sent.begin() + long(before));
    unit::Image image{};
    const journal::Journal ostrel = OstrelEdits("out.3", PeqFixture("basic.txt"), false, image);
    const auto difference = journal::FirstDifference(ostrel, sent);
    EXPECT_FALSE(difference) << *difference;
}

TEST(PeqImportWindow, RefusedFilesAndCancelSendNothing) {
    Window window;
    window.ShowPage(6);
    const std::size_t before = window.EditsSoFar().size();
    struct Refusal {
        const char* file;
        const char* words;
    };
    const Refusal refusals[] = {
        {"ten.txt", "line 11: one filter too many: output 3 has 9 bands"},
        {"unknown-type.txt", "line 3: the processor has no band for the filter type 'XO'"},
        {"gain-range.txt", "line 4: Gain 15 dB is beyond -12..+12 dB"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.file);
        const QString message = RefusalOf(window, r.file);
        EXPECT_TRUE(message.startsWith("Filter File Error !!")) << message.toStdString();
        EXPECT_TRUE(message.contains(r.words)) << message.toStdString();
    }
    // The reasons and the report in the other language, the file named.
    window.rig.Trigger("ChineseSimplified");
    const QString chinese = RefusalOf(window, "ten.txt");
    EXPECT_TRUE(chinese.contains(QString::fromStdString(PeqFixture("ten.txt"))))
        << chinese.toStdString();
    EXPECT_TRUE(chinese.contains(QString::fromUtf8("第 11 行：滤波器多了一个")))
        << chinese.toStdString();
    window.rig.w->choosePeqFile = [&] {
        return std::optional<std::string>(PeqFixture("basic.txt"));
    };
    ReportSeen seen;
    WhenModal cancel = AnswerReport(seen, true, false);
    window.rig.Trigger("PeqImport");
    ASSERT_TRUE(RunUntil([&] { return cancel.Done(); }));
    EXPECT_EQ(seen.rows, 6);
    EXPECT_EQ(seen.valuesHeader, QString::fromUtf8("处理器的频率、增益、Q"));
    // The file dialog cancelled.
    window.rig.w->choosePeqFile = [] { return std::optional<std::string>(); };
    window.rig.Trigger("PeqImport");
    apptest::RunFor(100);
    EXPECT_EQ(window.EditsSoFar().size(), before);
}

// A system equaliser's file of two sections: the window asks which, and the
// report's choice of the processor's own values reads the file again; what
// it sends is what ostrel sends with --section and --processor-values.
TEST(PeqImportWindow, ASectionPickedAndTheProcessorsOwnValuesSendWhatOstrelSends) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the processor's own values" : "the cookbook's");
        Window window;
        window.ShowPage(6);
        // The second time in the other language: the notes too.
        if (own) window.rig.Trigger("ChineseSimplified");
        const std::size_t before = window.EditsSoFar().size();
        const std::string file = PeqFixture("system-two-sections.txt");
        window.rig.w->choosePeqFile = [&] { return std::optional<std::string>(file); };
        QStringList offered;
        WhenModal pick([&](QWidget* top) {
            auto* combo = top->findChild<QComboBox*>();
            if (top == fmPeqImport || combo == nullptr) return false;
            for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
            combo->setCurrentIndex(combo->findText("R"));
            UserClick(top->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
            return true;
        });
        ReportSeen seen;
        WhenModal answer([&](QWidget* top) {
            if (top != fmPeqImport) return false;
            // The box stretches over the row: a click on its square.
            if (own)
                QTest::mouseClick(fmPeqImport->cbProcessorValues, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(8, fmPeqImport->cbProcessorValues->height() / 2));
            EXPECT_EQ(fmPeqImport->cbProcessorValues->isChecked(), own);
            seen.rows = fmPeqImport->tbBands->rowCount();
            seen.notes = fmPeqImport->lbNotes->text();
            seen.difference = fmPeqImport->lbDifference->text();
            UserClick(fmPeqImport->btnOK);
            return true;
        });
        window.rig.Trigger("PeqImport");
        ASSERT_TRUE(RunUntil([&] { return answer.Done(); }));
        EXPECT_TRUE(pick.Done());
        EXPECT_EQ(offered, QStringList({"L", "R"}));
        EXPECT_EQ(seen.rows, 3);
        EXPECT_TRUE(seen.notes.contains(own ? QString::fromUtf8("第 12 行：略去 GraphicEQ")
                                            : QString("line 12: GraphicEQ left out")))
            << seen.notes.toStdString();
        ASSERT_TRUE(RunUntil([&] { return window.Settled(); }));
        journal::Journal sent = window.EditsSoFar();
        sent.erase(sent.begin(), sent.begin() + long(before));
        std::vector<std::string> options{"--section", "R"};
        if (own) options.push_back("--processor-values");
        unit::Image image{};
        const journal::Journal ostrel = OstrelEdits("out.3", file, false, image, options);
        ASSERT_FALSE(ostrel.empty());
        const auto difference = journal::FirstDifference(ostrel, sent);
        EXPECT_FALSE(difference) << *difference;
        EXPECT_EQ(window.Image(), image);
        ostrel::PeqImportOptions read{"R", own};
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const auto import = ostrel::ImportPeqText(text, 6, read);
        ASSERT_TRUE(import.import);
        EXPECT_TRUE(seen.difference.contains(
            QString::fromStdString(ostrel::FormatC("%.2f dB", import.import->largestDifferenceDb))))
            << seen.difference.toStdString();
    }
}

// The panel lock holds what the window's controls hold: the gain of a channel
// whose gain slider it locks is not changed by a file's preamp.
TEST(PeqImportWindow, ThePanelLockHoldsTheGainAPreampWouldChange) {
    Window window([](devsim::DeviceSim& d) {
        d.lockMask = 0x02;  // the panel lock in force
        d.lockState = 0x02;
        d.panelFlags[1] = lockbits::OutGain;
    });
    window.ShowPage(6);
    EXPECT_FALSE(window.rig.w->Control<TAdvTrackBar>("isGain", 6)->isEnabled());
    const std::size_t before = window.EditsSoFar().size();
    const QString message = RefusalOf(window, "basic.txt");
    EXPECT_TRUE(message.contains("panel lock holds the gain of output 3")) << message.toStdString();
    apptest::RunFor(50);
    EXPECT_EQ(window.EditsSoFar().size(), before);
}

}  // namespace
}  // namespace peq_window_test
}  // namespace clitest
