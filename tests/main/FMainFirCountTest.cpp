// The FIR tap count of a real main window, driven through its controls: the
// mode drop-down, the designer and its OK, the bypass of the file column,
// the copy window and the link window. After every action the running count
// equals a recount from the model's image, and a design parked in IIR mode
// counts nothing for a copy or a link selection.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <string>
#include <vector>

#include "FCopy.h"
#include "FLinkSel.h"
#include "FMain.h"
#include "LChannelDialogs.h"
#include "LFirBudget.h"
#include "LLinkSelDialog.h"
#include "LMainUndo.h"
#include "LNameCodec.h"
#include "LSettingEditor.h"
#include "LVclControls.h"
#include "MainTestFakes.h"
#include "MouseClick.h"
#include "NetLoopbackOnly.h"
#include "SignalWidgets.h"
#include "TestPump.h"

namespace f_main_fir_count_test {

namespace {

using signaltest::Pick;

enum Mode { kIir = 0, kFir = 1, kIirFir = 2 };

struct Window {
    maintest::FakeInfo info;
    TfmMain w;
    Window() {
        w.information = &info;
        fmMain = &w;
        w.show();
    }
    ~Window() { fmMain = nullptr; }
    LUnitControl& Model() { return *w.unitControl; }
    int Recount() { return ostrel::CountFirTapsInUse(Model()); }
    void Quietly(const std::function<void()>& f) {
        w.loading = true;
        f();
        w.loading = false;
    }
    void ShowPage(int channel) { Click(w.Control<TRzBmpButton>("rzbMenu", channel)); }
    static void Click(QWidget* c) {
        ASSERT_NE(c, nullptr);
        testsupport::MouseClick(c);
    }
    template <typename T>
    T* Out(const char* base, int channel) {
        auto* c = w.Control<T>(base, channel);
        EXPECT_NE(c, nullptr) << base;
        return c;
    }
    // A control the user can reach on the page in front.
    static bool Usable(QWidget* c) { return c && c->isEnabled() && c->isVisibleTo(c->window()); }
    // Designs through the designer: type, taps, OK.
    void Design(int channel, const char* type, const char* taps) {
        Pick(Out<TRzComboBox>("rzcFirType", channel), type);
        if (taps) Pick(Out<TRzComboBox>("rzcFirTaps", channel), taps);
        Click(Out<QPushButton>("bnFirOK", channel));
    }
};

// Inputs A and B run 3072 taps; every output is in IIR + FIR with its FIR off.
void RunTheInputs(Window& t) {
    t.Quietly([&] {
        auto& u = t.Model();
        u.SetInputFirBypass(0, 0);
        u.SetInputFirTaps(0, 2048);
        u.SetInputFirBypass(1, 0);
        u.SetInputFirTaps(1, 1024);
    });
    t.w.UpdateAllFromModel(t.Model());
    ASSERT_EQ(t.w.firTapsInUse, 3072);
}

}  // namespace

TEST(FirCount, EveryActionLeavesTheCountAtTheRecountOfTheImage) {
    // Out1's FIR as an image from the device or a file may hold it, alone or
    // as the master of Out2; then a user's run over the page's FIR controls.
    struct Start {
        int mode, type, taps;
    };
    const Start starts[] = {{kIir, 0, 512},    {kIir, 1, 8},    {kIir, 4, 700},
                            {kFir, 0, 512},    {kFir, 3, 24},   {kFir, 4, 700},
                            {kIirFir, 0, 512}, {kIirFir, 1, 8}, {kIirFir, 4, 700}};
    enum Act { Bypass, ToIir, ToFir, ToIirFir, DesignLowPass, DesignOff };
    const Act acts[] = {Bypass,   Bypass, ToFir, DesignLowPass, ToIir, ToFir,     Bypass,
                        ToIirFir, Bypass, ToIir, ToIirFir,      ToFir, DesignOff, Bypass};
    const char* names[] = {"bypass", "IIR", "FIR", "IIR + FIR", "design", "design off"};

    Window t;
    t.ShowPage(4);
    for (int group : {1, 2}) {
        for (const Start& s : starts) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << s.mode << " type " << s.type << " group of " << group);
            t.Quietly([&] {
                for (int c : {4, 5}) {
                    t.Model().SetLinkMask(c, static_cast<LinkMask>(1u << (c - 4)));
                    FIR_PARAM f = t.Model().GetFirParam(c);
                    f.mode = static_cast<std::uint16_t>(s.mode);
                    f.firType = static_cast<std::uint8_t>(s.type);
                    f.taps = static_cast<std::uint16_t>(s.taps);
                    t.Model().SetFirParam(c, f);
                }
                if (group == 2) {
                    t.Model().SetLinkMask(4, 0x03);
                    t.Model().SetLinkMask(5, 0);
                }
            });
            t.w.UpdateAllFromModel(t.Model());
            t.ShowPage(4);
            ASSERT_EQ(t.w.firTapsInUse, t.Recount());
            int done = 0;
            for (Act a : acts) {
                SCOPED_TRACE(names[a]);
                auto* mode = t.Out<TRzComboBox>("rzcMode", 4);
                auto* bypass = t.Out<TRzBmpButton>("rzbFirBypass", 4);
                auto* type = t.Out<TRzComboBox>("rzcFirType", 4);
                switch (a) {
                    case Bypass:
                        if (!Window::Usable(bypass)) continue;
                        Window::Click(bypass);
                        break;
                    case ToIir:
                    case ToFir:
                    case ToIirFir:
                        Pick(mode, a == ToIir ? 0 : a == ToFir ? 1 : 2);
                        break;
                    case DesignLowPass:
                    case DesignOff:
                        if (!Window::Usable(type)) continue;
                        t.Design(4, a == DesignLowPass ? "LOW PASS" : "BYPASS",
                                 a == DesignLowPass ? "1024" : nullptr);
                        break;
                }
                ++done;
                EXPECT_EQ(t.w.firTapsInUse, t.Recount());
                if (group == 2) {
                    EXPECT_EQ(t.Model().GetFirParam(5), t.Model().GetFirParam(4));
                }
            }
            EXPECT_GE(done, 10);
            EXPECT_TRUE(t.info.shown.empty());
        }
    }
}

// A design parked in IIR mode keeps its taps in the running count, yet runs
// nothing: the copy window and the link window let it go to another output.
// Switching either output back to FIR would then make the processor run
// more than 4096 taps, and is refused.
TEST(FirCount, ADesignParkedInIirCopiesAndLinksButDoesNotRunOverTheBudget) {
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "link window" : "copy window");
        Window t;
        ostrel::CreateCopyDialog();
        TfmLinkSel* linkWindow = ostrel::CreateLinkSelDialog(t.w);
        RunTheInputs(t);
        t.ShowPage(4);
        Pick(t.Out<TRzComboBox>("rzcMode", 4), kFir);
        t.Design(4, "LOW PASS", "1024");
        EXPECT_EQ(t.w.firTapsInUse, 4096);
        Pick(t.Out<TRzComboBox>("rzcMode", 4), kIir);
        EXPECT_EQ(t.w.firTapsInUse, 4096);  // parked: still booked

        bool ran = false;
        testsupport::Soon([&] {
            ran = true;
            if (link) {
                Window::Click(linkWindow->GridButton(5, 4));  // Out2 joins Out1
                Window::Click(linkWindow->bnSet);
                if (linkWindow->isVisible()) Window::Click(linkWindow->bnExit);  // refused
            } else {
                // Out1 onto Out2: the window's first choices.
                ASSERT_EQ(fmCopy->cbOutSource->currentIndex(), 0);
                ASSERT_EQ(fmCopy->cbOutDestination->currentIndex(), 1);
                Window::Click(fmCopy->bnOutChCopy);
                Window::Click(fmCopy->bnExit);
            }
        });
        signaltest::MenuBarItem(t.w, link ? "Link" : "Copy")->trigger();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(t.info.shown.empty());
        const FIR_PARAM out2 = t.Model().GetFirParam(5);
        EXPECT_EQ(out2.mode, kIir);
        EXPECT_EQ(out2.firType, 1);
        EXPECT_EQ(out2.taps, 24);
        if (link) {
            EXPECT_EQ(t.w.GetLinkMask(4), 0x03);
        }
        EXPECT_EQ(t.w.firTapsInUse, t.Recount());
        EXPECT_EQ(t.w.firTapsInUse, 5120);

        // Out2 (or the group) back to FIR: refused, back to IIR, nothing changed.
        t.ShowPage(link ? 4 : 5);
        auto* mode = t.Out<TRzComboBox>("rzcMode", link ? 4 : 5);
        Pick(mode, kFir);
        EXPECT_EQ(t.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
        EXPECT_EQ(mode->ItemIndex(), kIir);
        EXPECT_EQ(t.Model().GetFirParam(5).mode, kIir);
        EXPECT_EQ(t.w.firTapsInUse, 5120);
        ostrel::DestroyCopyDialog();
    }
}

// OK refused for the budget keeps the record and the count; the name a
// designed filter takes has gone before the budget was asked, and is the
// gesture's one change.
TEST(FirCount, AnOkOverTheBudgetKeepsTheRecordAndChangesTheNameAlone) {
    struct Announced : ostrel::settings::LSettingListener {
        std::vector<std::string> names;
        void OnSettingChanged(const ostrel::settings::Change& c) override {
            names.push_back(c.setting->name);
        }
    };
    Window t;
    t.Quietly([&] {
        auto& u = t.Model();
        for (int input : {0, 1, 2}) u.SetInputFirBypass(input, 0);
        u.SetInputFirTaps(0, 2048);
        u.SetInputFirTaps(1, 1024);
        u.SetInputFirTaps(2, 512);
        u.SetFirName(4, ostrel::NameField("sub"));
    });
    t.w.UpdateAllFromModel(t.Model());
    t.ShowPage(4);
    Pick(t.Out<TRzComboBox>("rzcMode", 4), kFir);
    ASSERT_TRUE(t.info.shown.empty());
    const FIR_PARAM before = t.Model().GetFirParam(4);
    const unit::Name name = t.Model().GetFirName(4);
    const std::size_t steps = t.w.undo->History().Size();
    Announced heard;
    t.w.editor->AddListener(heard);
    t.Design(4, "LOW PASS", "1024");  // 3584 + 1024 taps
    t.w.editor->RemoveListener(heard);
    EXPECT_EQ(t.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
    EXPECT_EQ(t.Model().GetFirParam(4), before);
    EXPECT_NE(t.Model().GetFirName(4), name);
    EXPECT_EQ(t.Model().GetFirName(4), ostrel::NameField("Out1File"));
    EXPECT_EQ(heard.names, std::vector<std::string>{"out.1.fir.name"});
    EXPECT_EQ(t.w.firTapsInUse, t.Recount());
    EXPECT_EQ(t.Out<TRzComboBox>("rzcFirType", 4)->ItemIndex(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.w.undo->History().Size(), steps + 1);
}

}  // namespace f_main_fir_count_test
