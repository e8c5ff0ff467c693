// The output FIR designer sends what it shows. Whatever wrote the model into
// the window (the start, a read from the device, an opened preset file), the
// window and taps drop-downs show the output's record, a BYPASS record
// included, and they keep showing what OK would send through a page switch,
// a language switch, the switch to FIR, a redraw and a refused OK.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>

#include "E2eRig.h"
#include "LUnitRecords.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "MouseClick.h"
#include "SignalWidgets.h"
#include "TestPump.h"

namespace fir_design_shown_test {

using e2e::RefreshingFace;
using e2e::Rig;
using signaltest::Pick;

namespace {

constexpr int kFir = 1, kIirFir = 2;

// The FIR settings (0x4B) payloads in frames: channel, type, window, low cut,
// high cut, taps (16-bit values low byte first).
std::vector<BSTM> FirSettings(const std::vector<BSTM>& frames) {
    std::vector<BSTM> out;
    for (const BSTM& f : frames)
        if (f.size() >= 9 + 9 && f[5] == 0x4B) out.emplace_back(f.begin() + 6, f.end() - 3);
    return out;
}

int U16(const BSTM& p, std::size_t at) {
    return p[at] | p[at + 1] << 8;
}

// One output's designer, as the user meets it on the output's page.
struct Designer {
    TfmMain& w;
    int channel;
    std::function<std::vector<BSTM>()> sent;  // the FIR settings sent so far

    template <class T = QWidget>
    T* Get(const char* base) const {
        T* c = w.Control<T>(base, channel);
        EXPECT_NE(c, nullptr) << base;
        return c;
    }
    TRzComboBox* Combo(const char* base) const { return Get<TRzComboBox>(base); }
    int Window() const { return Combo("rzcFirWin")->currentIndex(); }
    std::string Taps() const { return Combo("rzcFirTaps")->currentText().toStdString(); }
    void ShowPage() const { testsupport::MouseClick(Get("rzbMenu")); }
    // Clicks OK and returns the FIR settings it sent.
    BSTM Ok() const {
        const std::size_t before = sent().size();
        testsupport::MouseClick(Get<QPushButton>("bnFirOK"));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return sent().size() > before; }))
            << "OK sent no FIR settings";
        const auto all = sent();
        return all.size() > before ? all.back() : BSTM(9, 0);
    }
    // Every designer field the packet carries is the one on the screen.
    void ExpectSentAsShown(const BSTM& p, const char* when) const {
        ASSERT_EQ(p.size(), 9u) << when;
        EXPECT_EQ(p[0], channel) << when;
        EXPECT_EQ(p[1], Combo("rzcFirType")->currentIndex()) << when;
        EXPECT_EQ(p[2], Window()) << when;
        EXPECT_EQ(U16(p, 3), Get<TAdvTrackBar>("isFirLowCut")->Position()) << when;
        EXPECT_EQ(U16(p, 5), Get<TAdvTrackBar>("isFirHighCut")->Position()) << when;
        EXPECT_EQ(U16(p, 7), Combo("rzcFirTaps")->currentIndex()) << when;
    }
};

// The designer shows the record's window and taps, through a page switch, a
// language switch and the switch to FIR; a LOW PASS applied with OK sends
// that window, and another window picked afterwards is sent as picked.
void ShowsWhatOkSends(const Designer& d, int window, const std::string& taps) {
    const auto shows = [&](const char* when) {
        EXPECT_EQ(d.Window(), window) << when;
        EXPECT_EQ(d.Taps(), taps) << when;
    };
    shows("after the refresh");
    d.ShowPage();
    shows("on the output's page");
    for (const char* language : {"ChineseSimplified", "English"}) {
        QAction* item = d.w.MenuItem(language);
        ASSERT_NE(item, nullptr) << language;
        item->trigger();
    }
    shows("after a language switch");
    Pick(d.Combo("rzcMode"), kFir);
    shows("in mode FIR");

    Pick(d.Combo("rzcFirType"), "LOW PASS");
    const BSTM first = d.Ok();
    d.ExpectSentAsShown(first, "LOW PASS");
    EXPECT_EQ(first[2], window);

    const int other = (window + 4) % 11;
    Pick(d.Combo("rzcFirWin"), other);
    const BSTM second = d.Ok();
    d.ExpectSentAsShown(second, "another window");
    EXPECT_EQ(second[2], other);
}

// A window without a device, its frames recorded (demo mode).
struct DemoWindow {
    DemoWindow() {
        w.information = &info;
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
        w.show();
    }
    Designer Output(int n) {
        return {w, n + 3, [this] { return FirSettings(medium.Frames()); }};
    }
    maintest::RecordingMedium medium;
    maintest::FakeInfo info;
    TfmMain w;
};

// The rig's window with its real refresh, shown.
struct DeviceWindow {
    DeviceWindow() : face(rig.w) {
        rig.w.face = &face;
        rig.w.show();
    }
    bool Read() {
        const int refreshes = face.refreshes;
        rig.w.ConnectNet();
        return e2e::AwaitRefresh(rig, face, refreshes);
    }
    Designer Output(int n) {
        return {rig.w, n + 3, [this] { return FirSettings(rig.Requests()); }};
    }
    Rig rig;
    RefreshingFace face;
};

void PutFir(unit::Image& image, int channel, int type, int window, int taps) {
    const std::size_t at = unit::RecordOffset(channel) + unit::kOutFirParam;
    image[at + 8] = std::uint8_t(type);
    image[at + 9] = std::uint8_t(window);
    unit::WriteU16(image, at + 14, std::uint16_t(taps));
}

// Types into the box as the keyboard does: all selected, the text, Return.
void TypeInto(QWidget* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(box, &selectAll);
    for (QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &key);
    }
    signaltest::Key(box, Qt::Key_Return);
}

}  // namespace

TEST(FirDesignShown, AtStartEveryOutputShowsItsRecordAndOkSendsIt) {
    DemoWindow t;
    for (int n = 1; n <= 8; ++n) {
        const Designer d = t.Output(n);
        EXPECT_EQ(d.Window(), t.w.unitControl->GetFirParam(n + 3).window) << "output " << n;
        EXPECT_EQ(d.Taps(), "512") << "output " << n;
    }
    ShowsWhatOkSends(t.Output(1), 6, "512");
}

TEST(FirDesignShown, AfterAReadTheBypassRecordsWindowAndNearestLengthAreShownAndSent) {
    DeviceWindow t;
    t.rig.Device([](devsim::DeviceSim& d) {
        PutFir(d.image, 4, 0, 3, 1000);  // HAMMING, 1000 taps: nearest length 992
        PutFir(d.image, 5, 0, 10, 300);  // HARRIS, 300 taps: nearest length 288
        PutFir(d.image, 6, 4, 9, 100);   // a file filter of 100 taps: the shortest length
    });
    ASSERT_TRUE(t.Read());
    EXPECT_EQ(t.Output(2).Window(), 10);
    EXPECT_EQ(t.Output(2).Taps(), "288");
    EXPECT_EQ(t.Output(3).Window(), 9);
    EXPECT_EQ(t.Output(3).Taps(), "256");
    ShowsWhatOkSends(t.Output(1), 3, "992");
}

TEST(FirDesignShown, AfterOpeningAPresetFileItsRecordIsShownAndSent) {
    DeviceWindow t;
    ASSERT_TRUE(t.Read());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A preset file whose output 1 holds BLACK-NU and 700 taps (nearest 704).
    LUnitControl& model = *t.rig.w.unitControl;
    const FIR_PARAM before = model.GetFirParam(4);
    FIR_PARAM saved = before;
    saved.window = 9;
    saved.taps = 700;
    model.SetFirParam(4, saved);
    BSTM file = model.SerializePreset();
    file.insert(file.end(), {0x0D, 0x0A});
    model.SetFirParam(4, before);
    const std::string path = dir.filePath("blacknu.prs").toStdString();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    t.rig.files.path = path;
    t.rig.w.MenuItem("Open")->trigger();
    ASSERT_EQ(model.GetFirParam(4).window, 9);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !t.rig.w.netLink()->IsBusy(); }));
    ShowsWhatOkSends(t.Output(1), 9, "704");
}

TEST(FirDesignShown, AModeSwitchShowsTheRecordAgainAndARedrawKeepsAPickedWindow) {
    DemoWindow t;
    const Designer d = t.Output(3);
    d.ShowPage();
    Pick(d.Combo("rzcMode"), kFir);
    // A window picked and left unapplied: the switch away and back drops it,
    // and the drop-down says so.
    Pick(d.Combo("rzcFirWin"), "HAMMING ");
    Pick(d.Combo("rzcMode"), kIirFir);
    Pick(d.Combo("rzcMode"), kFir);
    EXPECT_EQ(d.Window(), 6);
    Pick(d.Combo("rzcFirType"), "LOW PASS");
    d.ExpectSentAsShown(d.Ok(), "after the mode switch");

    // The phase view redraws the curve; the picked window still goes.
    Pick(d.Combo("rzcFirWin"), "BLACKMAN");
    testsupport::MouseClick(d.Get("rbShowPhase"));
    const BSTM sent = d.Ok();
    d.ExpectSentAsShown(sent, "after the phase view");
    EXPECT_EQ(sent[2], 4);
}

TEST(FirDesignShown, ARefusedOkShowsTheRecordItFallsBackTo) {
    DemoWindow t;
    const Designer d = t.Output(1);
    d.ShowPage();
    Pick(d.Combo("rzcMode"), kFir);
    Pick(d.Combo("rzcFirType"), "LOW PASS");
    TypeInto(d.Get("cvdFirHighCut"), "1k");
    ASSERT_EQ(d.Get<TAdvTrackBar>("isFirHighCut")->Position(), 170);
    Pick(d.Combo("rzcFirWin"), "BLACKMAN");
    Pick(d.Combo("rzcFirTaps"), "1024");

    // No taps free: refused, and the designer shows the BYPASS record again.
    const int inUse = t.w.firTapsInUse;
    t.w.firTapsInUse = 4096;
    const std::size_t sentBefore = d.sent().size();
    testsupport::MouseClick(d.Get("bnFirOK"));
    ASSERT_FALSE(t.info.shown.empty());
    EXPECT_EQ(t.info.shown.back(), "SID_INFO_ERROR_FIR_TAPS");
    EXPECT_EQ(d.sent().size(), sentBefore);
    EXPECT_EQ(d.Combo("rzcFirType")->currentText().toStdString(), "BYPASS");
    EXPECT_EQ(d.Window(), 6);
    EXPECT_EQ(d.Taps(), "512");
    EXPECT_EQ(d.Get<TAdvTrackBar>("isFirHighCut")->Position(), 300);
    EXPECT_EQ(d.Get<TCurvyEdit>("cvdFirHighCut")->text().toStdString(), "20.16KHz");
    EXPECT_FALSE(d.Get("bnFirOK")->isEnabled());

    // With room again, the next LOW PASS sends what is shown.
    t.w.firTapsInUse = inUse;
    Pick(d.Combo("rzcFirType"), "LOW PASS");
    d.ExpectSentAsShown(d.Ok(), "after the refusal");
}

}  // namespace fir_design_shown_test
