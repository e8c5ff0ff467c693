// `ostrel set` sends what the window sends: for the settings of the table,
// the same edit typed into the real window's box (and Enter) or clicked on
// its button, against one simulator, and `ostrel set NAME=TEXT` against a
// second one that holds the first's image: the requests between the end of
// the read and the end of the edit are the same frames, byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <functional>

#include "CliRig.h"
#include "E2eRig.h"
#include "LControlBuilder.h"
#include "LDynamics.h"
#include "LSettingTable.h"
#include "LVclControls.h"
#include "TestPump.h"

namespace clitest {
namespace set_journal_test {
namespace {

using Drive = std::function<bool(TfmMain&, const ostrel::settings::Setting&, const QString&)>;

void TypeAndEnter(QWidget* box, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(box);
    edit->setFocus();
    edit->clear();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
}

Drive Box(const char* base) {
    return [base](TfmMain& w, const ostrel::settings::Setting& s, const QString& text) {
        auto* box = w.Control<TCurvyEdit>(base, s.target.channel);
        if (box == nullptr) return false;
        TypeAndEnter(box, text);
        return true;
    };
}
// A band's box acts on the band its button selected.
Drive BandBox(const char* base) {
    return [base](TfmMain& w, const ostrel::settings::Setting& s, const QString& text) {
        auto* band =
            w.Control<TRzBmpButton>(QString("rzbEq%1").arg(s.target.index + 1), s.target.channel);
        auto* box = w.Control<TCurvyEdit>(base, s.target.channel);
        if (band == nullptr || box == nullptr) return false;
        band->click();
        TypeAndEnter(box, text);
        return true;
    };
}
Drive Button(const char* base) {
    return [base](TfmMain& w, const ostrel::settings::Setting& s, const QString&) {
        auto* button = w.Control<TRzBmpButton>(base, s.target.channel);
        if (button == nullptr) return false;
        button->click();
        return true;
    };
}
Drive DynBox(ostrel::DynProc proc, int kind) {
    return [proc, kind](TfmMain& w, const ostrel::settings::Setting& s, const QString& text) {
        auto* box = w.Find<TCurvyEdit>(
            QString::fromStdString(ostrel::DynBoxName(proc, kind, s.target.channel)));
        if (box == nullptr) return false;
        TypeAndEnter(box, text);
        return true;
    };
}
Drive Matrix(bool gain) {
    return [gain](TfmMain& w, const ostrel::settings::Setting& s, const QString& text) {
        const QString name = QString(gain ? "cvd%1MatrixOut%2" : "rzb%1MatrixOut%2")
                                 .arg(QChar('A' + s.target.index))
                                 .arg(s.target.channel - 3);
        if (!gain) {
            auto* button = w.Find<TRzBmpButton>(name);
            if (button) button->click();
            return button != nullptr;
        }
        auto* box = w.Find<TCurvyEdit>(name);
        if (box) TypeAndEnter(box, text);
        return box != nullptr;
    };
}

struct Case {
    std::string name, text;
    Drive drive;
};

std::vector<Case> Cases() {
    using ostrel::DynProc;
    std::vector<Case> cases;
    for (const char* ch : {"in.B", "out.3"}) {
        const std::string c = ch;
        const bool input = c[0] == 'i';
        cases.push_back({c + ".gain", "-6.5", Box("cvdGain")});
        cases.push_back({c + ".gain", "-25.3dB", Box("cvdGainBackup")});
        cases.push_back({c + ".delay", "3.062", Box("cvdDelay")});
        cases.push_back({c + ".polarity", "Inverse", Button("rzbPhaseBackup")});
        cases.push_back({c + ".mute", "on", Button("rzbMuteBackup")});
        cases.push_back({c + ".eq.bypass", "on", Button("vrbEqBypass")});
        cases.push_back({c + ".peq.2.freq", "100", BandBox("cvdEqFreq")});
        cases.push_back({c + ".peq.2.gain", "-3.4", BandBox("cvdEqGain")});
        cases.push_back({c + ".peq.2.q", "5", BandBox("cvdEqBw")});
        if (input) {
            cases.push_back({c + ".comp.threshold", "-12.5", DynBox(DynProc::comp, 0)});
            cases.push_back({c + ".comp.attack", "20", DynBox(DynProc::comp, 1)});
            cases.push_back({c + ".gate.release", "300", DynBox(DynProc::gate, 2)});
            cases.push_back({c + ".comp.knee", "6", DynBox(DynProc::comp, 4)});
        } else {
            cases.push_back({c + ".hp.freq", "80", Box("cvdLowCutFreq")});
            cases.push_back({c + ".lp.freq", "12k", Box("cvdHighCutFreq")});
            cases.push_back({c + ".limit.threshold", "-3", DynBox(DynProc::limit, 0)});
            cases.push_back({c + ".mix.B", "on", Matrix(false)});
            cases.push_back({c + ".mix.B.gain", "-12.5", Matrix(true)});
        }
    }
    return cases;
}

// The requests after the read's last chunk and before the next read.
journal::Journal EditOf(const journal::Journal& all) {
    std::size_t from = 0, to = all.size();
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].size() > 6 && all[k][5] == mcs::NextChunk && all[k][6] == 27) {
            from = k + 1;
            break;
        }
    for (std::size_t k = from; k < all.size(); ++k)
        if (all[k].size() > 6 && (all[k][5] == mcs::NextChunk || all[k][5] == mcs::EndConnection)) {
            to = k;
            break;
        }
    return journal::Journal(all.begin() + std::ptrdiff_t(from), all.begin() + std::ptrdiff_t(to));
}

TEST(SetJournal, OstrelSendsTheWindowsFramesForEveryDrivenSetting) {
    e2e::Rig rig;
    ASSERT_TRUE(rig.ConnectAndRead());
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name + "=" + c.text);
        const auto* setting = ostrel::settings::Find(c.name);
        ASSERT_NE(setting, nullptr);
        const unit::Image before = rig.Device([](devsim::DeviceSim& d) { return d.image; });
        const std::size_t seen = rig.Requests().size();
        ASSERT_TRUE(c.drive(rig.w, *setting, QString::fromStdString(c.text)));
        testsupport::Pump(std::chrono::milliseconds(30));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !rig.w.netLink()->IsBusy(); }));
        const auto all = rig.Requests();
        const journal::Journal window =
            journal::Normalise(std::vector<BSTM>(all.begin() + std::ptrdiff_t(seen), all.end()));
        ASSERT_FALSE(window.empty()) << "the window sent nothing";

        Sim sim(Medium::Net, [&](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            d.image = before;
        });
        OstrelRun run;
        run.args = {sim.Link(), "set", c.name + "=" + c.text};
        const OstrelResult r = RunOstrelBinary(run);
        ASSERT_EQ(r.status, 0) << r.Describe();
        const journal::Journal cli = EditOf(sim.Journal());
        EXPECT_EQ(journal::FirstDifference(window, cli), std::nullopt);
    }
}

}  // namespace
}  // namespace set_journal_test
}  // namespace clitest
