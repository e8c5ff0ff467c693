// `ostrel set` sends what the window sends, for every name of the settings
// table: the same edit made in the real program (its page shown, the value
// typed into the box and Enter, the button clicked, the item picked in the
// list, the dialog opened from the menu bar), against one simulator, and
// `ostrel set NAME=TEXT` against a second one that holds the first's image:
// the requests from the edit to the next read of the parameter image are the
// same frames, byte for byte. One test per row of the table, so that ctest
// runs them side by side; every index of a row (bands, mix inputs, pairs) on
// one input and one output, the channels turning from row to row.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <future>
#include <map>

#include "CliRig.h"
#include "FChNameList.h"
#include "FInOutSelect.h"
#include "FLinkSel.h"
#include "FSourceSelect.h"
#include "FTest.h"
#include "LChannelName.h"
#include "LDynamics.h"
#include "LPeqChildren.h"
#include "LQuietServices.h"
#include "LSettingEditor.h"
#include "LSettingTable.h"
#include "LVclControls.h"
#include "MyPEQType10.h"
#include "ProgramRig.h"
#include "SignalWidgets.h"
#include "TempDir.h"

namespace clitest {
namespace set_journal_test {
namespace {

using apptest::ProgramRig;
using ostrel::settings::Row;
using ostrel::settings::Setting;
using ostrel::settings::Value;

QString Suffix(int channel) {
    return channel < unit::kInputs ? QString("In%1").arg(QChar('A' + channel))
                                   : QString("Out%1").arg(channel - unit::kInputs + 1);
}

void ShowPage(ProgramRig& rig, const QString& button) {
    auto* page = rig.Widget<QWidget>(button);
    ASSERT_NE(page, nullptr) << button.toStdString();
    apptest::UserClick(page);
}
void ShowChannelPage(ProgramRig& rig, int channel) {
    ShowPage(rig, "rzbMenu" + Suffix(channel));
}

// Clicks into the box, replaces its text by typing and presses Enter.
void TypeInto(QWidget* box, const std::string& text) {
    ASSERT_NE(box, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(box);
    ASSERT_NE(edit, nullptr);
    apptest::UserClick(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

template <class T = QWidget>
T* Control(ProgramRig& rig, const char* base, int channel) {
    return rig.w->Control<T>(base, channel);
}

// What the user does in the window for one setting: the setting, the text
// and the value it stands for, the model as the window holds it.
struct Edit {
    const Setting& s;
    std::string text;
    Value value;
    const LUnitControl& model;
    int Channel() const { return s.target.channel; }
    int Index() const { return s.target.index; }
};
using Drive = std::function<void(ProgramRig&, const Edit&)>;

// The page named, or the channel's own.
void ShowPageOf(ProgramRig& rig, const char* page, const Edit& e) {
    if (page)
        ShowPage(rig, page);
    else
        ShowChannelPage(rig, e.Channel());
}
Drive Box(const char* base, const char* page = nullptr) {
    return [base, page](ProgramRig& rig, const Edit& e) {
        ShowPageOf(rig, page, e);
        TypeInto(Control(rig, base, e.Channel()), e.text);
    };
}
Drive Button(const char* base, const char* page = nullptr) {
    return [base, page](ProgramRig& rig, const Edit& e) {
        ShowPageOf(rig, page, e);
        apptest::UserClick(Control(rig, base, e.Channel()));
    };
}
// A band's box acts on the band its button selected.
Drive BandBox(const char* base) {
    return [base](ProgramRig& rig, const Edit& e) {
        ShowChannelPage(rig, e.Channel());
        apptest::UserClick(
            rig.w->Control<QWidget>(QString("rzbEq%1").arg(e.Index() + 1), e.Channel()));
        TypeInto(Control(rig, base, e.Channel()), e.text);
    };
}
Drive BandEditor(bool type) {
    return [type](ProgramRig& rig, const Edit& e) {
        ShowChannelPage(rig, e.Channel());
        auto* peq = Control<TMyPEQType10>(rig, "peqPeq", e.Channel());
        ASSERT_NE(peq, nullptr);
        if (type)
            signaltest::Pick(peq->TypeList(e.Index()), e.value.step);
        else
            apptest::UserClick(peq->BypassButton(e.Index()));
    };
}
Drive Dyn(ostrel::DynProc proc, int kind) {
    return [proc, kind](ProgramRig& rig, const Edit& e) {
        ShowPage(rig, proc == ostrel::DynProc::comp   ? "rzbMenuComp"
                      : proc == ostrel::DynProc::gate ? "rzbMenuGate"
                                                      : "rzbMenuLimit");
        TypeInto(rig.Widget(QString::fromStdString(ostrel::DynBoxName(proc, kind, e.Channel()))),
                 e.text);
    };
}
// A slope from the list, or "off" with the bypass button.
Drive Slope(const char* kind) {
    return [kind](ProgramRig& rig, const Edit& e) {
        ShowChannelPage(rig, e.Channel());
        const std::string base = kind;
        if (e.value.step == 0) {
            apptest::UserClick(Control(rig, ("rzb" + base + "Bypass").c_str(), e.Channel()));
            return;
        }
        signaltest::Pick(Control<QComboBox>(rig, ("rzc" + base + "Slop").c_str(), e.Channel()),
                         e.value.step - 1);
    };
}
Drive Matrix(bool gain) {
    return [gain](ProgramRig& rig, const Edit& e) {
        ShowPage(rig, "rzbMenuMatrix");
        const QString name = QString(gain ? "cvd%1MatrixOut%2" : "rzb%1MatrixOut%2")
                                 .arg(QChar('A' + e.Index()))
                                 .arg(e.Channel() - unit::kInputs + 1);
        if (gain)
            TypeInto(rig.Widget(name), e.text);
        else
            apptest::UserClick(rig.Widget(name));
    };
}
Drive DelayUnit() {
    return [](ProgramRig& rig, const Edit& e) {
        ShowPage(rig, "rzbMenuDelay");
        apptest::UserClick(rig.Widget(QString("rzbUnit%1").arg(e.value.step)));
    };
}
// The dialogs of the menu bar: open, act, close.
Drive Dialog(const char* item, std::function<void(QDialog*, const Edit&)> act) {
    return [item, act](ProgramRig& rig, const Edit& e) {
        signaltest::WithModal(*rig.w, item, [&](QDialog* d) { act(d, e); });
    };
}
Drive Names() {
    return Dialog("ChNameList", [](QDialog*, const Edit& e) {
        QLineEdit* box = fmChNameList->Box(e.Channel());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromStdString(e.text));
        signaltest::Click(fmChNameList->btnOK);
    });
}
Drive Sources() {
    return Dialog("SourceSelect", [](QDialog*, const Edit& e) {
        signaltest::Pick(fmSourceSelect->lists[std::size_t(e.Channel())], e.value.step);
        signaltest::Click(fmSourceSelect->bnExit);
    });
}
Drive Interface(std::function<QComboBox*(int pair)> list) {
    return Dialog("InOutSelect", [list](QDialog*, const Edit& e) {
        signaltest::Pick(list(e.Index()), QString::fromStdString(e.text));
        signaltest::Click(fmInOutSelect->bnExit);
    });
}
Drive Link() {
    return Dialog("Link", [](QDialog*, const Edit& e) {
        signaltest::Click(fmLinkSel->GridButton(e.Channel(), e.value.step));
        signaltest::Click(fmLinkSel->bnSet);
    });
}

// The test tone window: a signal button, a frequency of the list, the level slider.
Drive TestTone(const std::string& key) {
    return Dialog("TestTone", [key](QDialog*, const Edit& e) {
        if (key == "test.signal") {
            QRadioButton* buttons[] = {fmTest->rbAnalogIn, fmTest->rbPinkNoise,
                                       fmTest->rbWhiteNoise, fmTest->rbSineWave};
            signaltest::Click(buttons[e.value.step]);
        } else if (key == "test.freq") {
            signaltest::Pick(fmTest->cbSineFreq, e.value.step);
        } else {
            fmTest->isToneGain->setFocus();
            fmTest->isToneGain->SetPosition(-e.value.step);
        }
        signaltest::Click(fmTest->bnExit);
    });
}
// A channel's coefficient file: its File button, the file chosen.
Drive FirFile() {
    return [](ProgramRig& rig, const Edit& e) {
        const int c = e.Channel();
        ShowChannelPage(rig, c);
        rig.w->chooseFirFile = [path = e.text]() -> std::optional<std::string> { return path; };
        apptest::UserClick(rig.Widget(unit::IsInput(c) ? QString("sbOpenFirFileIn") + QChar('A' + c)
                                      : c == unit::kInputs
                                          ? QString("sbOpenFileOut1")
                                          : QString("sbOpenFirFileOut%1").arg(c - 3)));
    };
}

// The FIR designer of an output: the lists and boxes, then OK; the file
// column's bypass button between BYPASS and a file filter.
Drive Fir(const std::string& key) {
    return [key](ProgramRig& rig, const Edit& e) {
        const int c = e.Channel();
        ShowChannelPage(rig, c);
        auto ok = [&] { apptest::UserClick(Control(rig, "bnFirOK", c)); };
        auto fileBypass = [&] { apptest::UserClick(Control(rig, "rzbFirBypass", c)); };
        auto pick = [&](const char* base, int index) {
            signaltest::Pick(Control<QComboBox>(rig, base, c), index);
        };
        const FIR_PARAM f = e.model.GetFirParam(c);
        const int step = e.value.step;
        if (key == "fir.mode") return pick("rzcMode", step);
        if (key == "fir.window") return pick("rzcFirWin", step), ok();
        if (key == "fir.taps") return pick("rzcFirTaps", step), ok();
        if (key == "fir.lowcut") return TypeInto(Control(rig, "cvdFirLowCut", c), e.text), ok();
        if (key == "fir.highcut") return TypeInto(Control(rig, "cvdFirHighCut", c), e.text), ok();
        // The type.
        const bool designed = f.firType >= 1 && f.firType <= 3;
        if (step == FIR_PARAM::kTypeFile) {
            if (designed && f.mode == FIR_PARAM::kModeFir) pick("rzcFirType", 0), ok();
            return fileBypass();
        }
        if (f.firType == FIR_PARAM::kTypeFile) {
            fileBypass();
            if (step == FIR_PARAM::kTypeBypass) return;
        }
        pick("rzcFirType", step);
        ok();
    };
}

const std::map<std::string_view, Drive>& Drives() {
    using ostrel::DynProc;
    static const std::map<std::string_view, Drive> drives = [] {
        std::map<std::string_view, Drive> d = {
            {"delay.unit", DelayUnit()},
            {"interface.in.#", Interface([](int p) {
                 return p == 0 ? fmInOutSelect->cbInABSel : fmInOutSelect->cbInCDSel;
             })},
            {"interface.out.#", Interface([](int p) {
                 return std::array{fmInOutSelect->cbOut12Sel, fmInOutSelect->cbOut34Sel,
                                   fmInOutSelect->cbOut56Sel,
                                   fmInOutSelect->cbOut78Sel}[std::size_t(p)];
             })},
            {"interface.dante.#", Interface([](int p) {
                 return p == 0 ? fmInOutSelect->cbDanteOut12 : fmInOutSelect->cbDanteOut34;
             })},
            {"name", Names()},
            {"source", Sources()},
            {"link", Link()},
            {"gain", Box("cvdGainBackup", "rzbMenuGain")},
            {"polarity", Button("rzbPhase")},
            {"mute", Button("rzbMuteBackup", "rzbMenuGain")},
            {"delay", Box("cvdDelay", "rzbMenuDelay")},
            {"eq.bypass", Button("vrbEqBypass")},
            {"peq.#.type", BandEditor(true)},
            {"peq.#.freq", BandBox("cvdEqFreq")},
            {"peq.#.gain", BandBox("cvdEqGain")},
            {"peq.#.q", BandBox("cvdEqBw")},
            {"peq.#.bypass", BandEditor(false)},
            {"fir.bypass", Button("rzbFirBypass")},
            {"hp.freq", Box("cvdLowCutFreq")},
            {"hp.slope", Slope("LowCut")},
            {"lp.freq", Box("cvdHighCutFreq")},
            {"lp.slope", Slope("HighCut")},
            {"mix.#", Matrix(false)},
            {"mix.#.gain", Matrix(true)},
        };
        const std::pair<const char*, std::pair<DynProc, int>> dyn[] = {
            {"gate.threshold", {DynProc::gate, ostrel::dynThreshold}},
            {"gate.attack", {DynProc::gate, ostrel::dynAttack}},
            {"gate.release", {DynProc::gate, ostrel::dynRelease}},
            {"gate.ratio", {DynProc::gate, ostrel::dynRatio}},
            {"comp.threshold", {DynProc::comp, ostrel::dynThreshold}},
            {"comp.attack", {DynProc::comp, ostrel::dynAttack}},
            {"comp.release", {DynProc::comp, ostrel::dynRelease}},
            {"comp.ratio", {DynProc::comp, ostrel::dynRatio}},
            {"comp.knee", {DynProc::comp, ostrel::dynKnee}},
            {"comp.sc.type", {DynProc::comp, ostrel::dynScType}},
            {"comp.sc.freq", {DynProc::comp, ostrel::dynScFreq}},
            {"limit.threshold", {DynProc::limit, ostrel::dynThreshold}},
            {"limit.attack", {DynProc::limit, ostrel::dynAttack}},
            {"limit.release", {DynProc::limit, ostrel::dynRelease}},
            {"limit.ratio", {DynProc::limit, ostrel::dynRatio}},
            {"limit.knee", {DynProc::limit, ostrel::dynKnee}},
        };
        for (const auto& [key, field] : dyn) d.emplace(key, Dyn(field.first, field.second));
        for (const char* key :
             {"fir.mode", "fir.type", "fir.window", "fir.lowcut", "fir.highcut", "fir.taps"})
            d.emplace(key, Fir(key));
        for (const char* key : {"test.signal", "test.freq", "test.level"})
            d.emplace(key, TestTone(key));
        d.emplace("fir.file", FirFile());
        return d;
    }();
    return drives;
}

// The channels a row is tried on: one input and one output, turning from
// row to row so that every channel serves; a link group's first channel
// leads it always, so its link row takes the next.
std::vector<const Setting*> Sampled(std::size_t rowIndex) {
    const Row& row = ostrel::settings::Rows()[rowIndex];
    const bool link = std::string_view(row.key) == "link";
    const int input = link ? 1 + int(rowIndex % 3) : int(rowIndex % unit::kInputs);
    const int output =
        unit::kInputs + (link ? 1 + int(rowIndex % 7) : int(rowIndex * 3 % unit::kOutputs));
    std::vector<const Setting*> picked;
    for (const Setting& s : ostrel::settings::All())
        if (s.row == &row &&
            (s.target.channel < 0 || s.target.channel == input || s.target.channel == output))
            picked.push_back(&s);
    return picked;
}

// The texts tried: a step or three beside what the processor holds, as the
// window would show it, one the window can make now; or the words given.
std::vector<std::string> Texts(const Setting& s, const LUnitControl& live) {
    static ostrel::LQuietServices quiet;
    const Row& row = *s.row;
    const std::string_view key = row.key;
    if (key == "name") return {"Moved " + std::to_string(s.target.channel)};
    if (key == "link")
        return {ostrel::ChannelName(unit::IsInput(s.target.channel) ? 0 : unit::kInputs)};
    if (key == "fir.type") return {"BYPASS", "FILE", "LOW PASS", "FILE", "BYPASS"};
    if (key == "fir.file") {
        static const TempDir dir;
        static const std::string path = [] {
            std::string text;
            for (int k = 0; k < 15; ++k) text += k == 0 ? "0.5\n" : "0.03125\n";
            const std::string p = dir.Path("Tilt.csv");
            EXPECT_TRUE(WriteBytes(p, BSTM(text.begin(), text.end())));
            return p;
        }();
        return {path};
    }
    if (key.starts_with("interface.")) {
        std::string why;
        for (const char* word :
             {"AES/EBU", "Analog", "Dante", "Output5/6", "Output1/2", "Output7/8", "Output3/4"})
            if (row.parse(word, live, s.target, why) && word != row.show(live, s.target))
                return {word};
        return {};
    }
    LUnitControl tried(quiet);
    for (int delta : {3, -3, 1, -1}) {
        tried.image = live.image;
        const Value v{row.current(live, s.target).step + delta, {}};
        if (ostrel::settings::Blocked(s, live, v)) continue;
        row.apply(tried, s.target, v);
        const std::string shown = row.show(tried, s.target);
        std::string why;
        const auto back = row.parse(shown, live, s.target, why);
        // Not the word of the dynamics' last row, which a box does not read back.
        if (shown == row.show(live, s.target) || !back || shown == "Limit" || shown == "Max")
            continue;
        return {shown};
    }
    return {};
}

// The requests from the first to the next read of the parameter image (or the end).
journal::Journal UpToTheRead(const journal::Journal& frames) {
    journal::Journal out;
    for (const BSTM& f : frames) {
        if (f.size() > 5 && (f[5] == mcs::NextChunk || f[5] == mcs::EndConnection)) break;
        out.push_back(f);
    }
    return out;
}
// After the connect's read: the chunk 27 request ends it.
journal::Journal AfterTheRead(const journal::Journal& all) {
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].size() > 6 && all[k][5] == mcs::NextChunk && all[k][6] == 27)
            return journal::Journal(all.begin() + std::ptrdiff_t(k + 1), all.end());
    return {};
}

// The processor each row starts from: its crossovers on (a slope picked in
// the list, not the one that a bypass click would bring back), and its
// outputs' FIR designed in mode FIR where the designer's fields are tried.
void Prepare(devsim::DeviceSim& d, std::string_view key) {
    for (int c = unit::kInputs; c < unit::kChannels; ++c) {
        const std::size_t fir = unit::RecordOffset(c) + unit::kOutFirParam;
        d.image[fir + 6] = 5;  // high-pass slope
        d.image[fir + 7] = 9;  // low-pass slope
        if (!key.starts_with("fir.") || key == "fir.mode") continue;
        unit::WriteU16(d.image, fir, FIR_PARAM::kModeFir);
        // A file is loaded beside a designer that runs no design.
        d.image[fir + 8] = key == "fir.file" ? FIR_PARAM::kTypeBypass : FIR_PARAM::kTypeBandPass;
        d.image[fir + 9] = 2;
        unit::WriteU16(d.image, fir + 10, 120);
        unit::WriteU16(d.image, fir + 12, 250);
        unit::WriteU16(d.image, fir + 14, 4);
    }
}

// The edit made in the window (`drive`), then `ostrel set ASSIGNMENT` on a
// second processor that holds the first's settings: the same requests from
// the edit to the next read, and the same settings afterwards.
void WindowThenOstrel(ProgramRig& rig, const std::vector<std::string>& assignments,
                      const std::function<void()>& drive) {
    const unit::Image before = rig.Device([](devsim::DeviceSim& d) { return d.image; });
    // The FIR memory too: a re-read reads it as far as its channels run.
    const auto fir = rig.Device([](devsim::DeviceSim& d) { return d.fir[0]; });
    const std::size_t seen = rig.Requests().size();
    drive();
    // A band's slider hands its value on from a timer: the edit has
    // gone once a request has and no such step is pending.
    auto sent = [&] {
        const auto all = rig.Requests();
        return journal::Normalise(std::vector<BSTM>(all.begin() + std::ptrdiff_t(seen), all.end()));
    };
    ASSERT_TRUE(apptest::RunUntil([&] {
        return !rig.w->tmEqCurve.isActive() && !rig.w->tmSlider.isActive() && !sent().empty();
    })) << "the window sent nothing";
    // Idle again, the level poll back on (a re-read stops it).
    ASSERT_TRUE(apptest::RunUntil([&] {
        return rig.w->sequences->sequenceState == SequenceState::Idle && rig.w->netLink() &&
               !rig.w->netLink()->IsBusy() && rig.w->tmInLevelDet.isActive();
    }));
    const journal::Journal window = UpToTheRead(sent());

    Sim sim(Medium::Net, [&](devsim::DeviceSim& d) {
        journey::SetUpDevice(d);
        d.image = before;
        d.fir[0] = fir;
    });
    OstrelRun run;
    run.args = {sim.Link(), "set"};
    run.args.insert(run.args.end(), assignments.begin(), assignments.end());
    // The window keeps running meanwhile, as it would beside a
    // terminal: frozen, its link would go silent and, by its rule,
    // send its last request again.
    auto running = std::async(std::launch::async, [&] { return RunOstrelBinary(run); });
    ASSERT_TRUE(apptest::RunUntil(
        [&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        120000));
    const OstrelResult r = running.get();
    ASSERT_EQ(r.status, 0) << r.Describe();
    const journal::Journal cli = UpToTheRead(AfterTheRead(sim.Journal()));
    EXPECT_EQ(journal::FirstDifference(window, cli), std::nullopt);
    // Both processors hold the same settings afterwards.
    EXPECT_EQ(sim.Device([](devsim::DeviceSim& d) { return d.image; }),
              rig.Device([](devsim::DeviceSim& d) { return d.image; }));
}
void WindowThenOstrel(ProgramRig& rig, const std::string& assignment,
                      const std::function<void()>& drive) {
    WindowThenOstrel(rig, std::vector<std::string>{assignment}, drive);
}

class SetJournal : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SetJournal, OstrelSendsTheWindowsFramesForTheSameEdit) {
    const std::size_t rowIndex = GetParam();
    const Row& row = ostrel::settings::Rows()[rowIndex];
    // The window names an output's FIR filter only with a design or a file
    // (fir.type, fir.file): no control of its own sets the name alone.
    if (std::string_view(row.key) == "fir.name") GTEST_SKIP() << "no control sets it alone";
    const auto drive = Drives().find(row.key);
    ASSERT_NE(drive, Drives().end()) << row.key << " has no way through the window here";
    ProgramRig rig;
    rig.Device([&](devsim::DeviceSim& d) { Prepare(d, row.key); });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    int tried = 0;
    for (const Setting* s : Sampled(rowIndex)) {
        const LUnitControl& model = *rig.w->unitControl;
        for (const std::string& text : Texts(*s, model)) {
            SCOPED_TRACE(s->name + "=" + text);
            std::string why;
            const auto value = s->row->parse(text, model, s->target, why);
            ASSERT_TRUE(value.has_value()) << why;
            WindowThenOstrel(rig, s->name + "=" + text, [&] {
                drive->second(rig, Edit{*s, text, *value, model});
            });
            if (HasFatalFailure()) return;
            ++tried;
        }
    }
    EXPECT_GT(tried, 0);
}

std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name = ostrel::settings::Rows()[info.param].key;
    for (char& c : name)
        if (c == '.')
            c = '_';
        else if (c == '#')
            c = 'N';
    return name;
}

// On a linked member's page the window shows its master's controls and
// edits the master; `ostrel set` of the member's name sends the same. The
// editor's listeners hear each edit from the window, for both channels.
TEST(SetJournalMember, AMembersPageEditIsTheWindowsOnBothSides) {
    struct Heard : ostrel::settings::LSettingListener {
        std::vector<std::string> lines;
        void OnSettingChanged(const ostrel::settings::Change& c) override {
            lines.push_back(c.setting->name + "=" + c.after + " " + std::string(c.source));
        }
    } heard;
    ProgramRig rig;
    const int master = unit::kInputs + 4, member = master + 1;  // out.5, out.6
    rig.Device([&](devsim::DeviceSim& d) {
        Prepare(d, "hp.freq");
        d.image[unit::RecordOffset(master) + unit::kOutLinkMask] = 0b110000;
        d.image[unit::RecordOffset(member) + unit::kOutLinkMask] = 0;
    });
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    rig.w->editor->AddListener(heard);
    WindowThenOstrel(rig, "out.6.peq.2.bypass=on", [&] {
        ShowChannelPage(rig, member);
        auto* peq = Control<TMyPEQType10>(rig, "peqPeq", master);
        ASSERT_NE(peq, nullptr);
        apptest::UserClick(peq->BypassButton(1));
    });
    WindowThenOstrel(rig, "out.6.eq.bypass=on", [&] {
        ShowChannelPage(rig, member);
        apptest::UserClick(Control(rig, "vrbEqBypass", master));
    });
    WindowThenOstrel(rig, "out.6.hp.freq=200Hz", [&] {
        ShowChannelPage(rig, member);
        TypeInto(Control(rig, "cvdLowCutFreq", master), "200Hz");
    });
    rig.w->editor->RemoveListener(heard);
    const std::vector<std::string> want = {
        "out.5.peq.2.bypass=on window", "out.6.peq.2.bypass=on window",
        "out.5.eq.bypass=on window",    "out.6.eq.bypass=on window",
        "out.5.hp.freq=198.4Hz window", "out.6.hp.freq=198.4Hz window"};
    std::vector<std::string> fromWindow;
    for (const std::string& line : heard.lines)
        if (line.ends_with(" window")) fromWindow.push_back(line);
    EXPECT_EQ(fromWindow, want);
}

// Link groups of several channels, given to one `ostrel set`, go as the
// link window's presses before one Set go: each new member's copy, then
// each mask that changed, once (no mask of a group half made).
TEST(SetJournalLinks, SeveralLinkGroupsGoAsTheLinkWindowsOneSet) {
    ProgramRig rig;
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const std::pair<int, int> presses[] = {{1, 0}, {5, 4}, {6, 4}, {7, 4}};
    const std::size_t seen = rig.Requests().size();
    WindowThenOstrel(
        rig, {"in.B.link=in.A", "out.2.link=out.1", "out.3.link=out.1", "out.4.link=out.1"}, [&] {
            signaltest::WithModal(*rig.w, "Link", [&](QDialog*) {
                for (const auto& [member, master] : presses)
                    signaltest::Click(fmLinkSel->GridButton(member, master));
                signaltest::Click(fmLinkSel->bnSet);
            });
        });
    // Out 1's mask went once, with its three members.
    const auto all = rig.Requests();
    int out1Masks = 0;
    for (std::size_t k = seen; k < all.size(); ++k)
        if (all[k].size() > 7 && all[k][5] == mcs::LinkMask && all[k][6] == unit::kInputs) {
            ++out1Masks;
            EXPECT_EQ(all[k][7], 0b1111);
        }
    EXPECT_EQ(out1Masks, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, SetJournal,
                         ::testing::Range(std::size_t{0}, ostrel::settings::Rows().size()),
                         RowName);

}  // namespace
}  // namespace set_journal_test
}  // namespace clitest
