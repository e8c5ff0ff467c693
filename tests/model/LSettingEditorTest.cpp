// The one owner of edits: what it refuses and why (per name, nothing sent),
// a linked member's edit made as the window makes it on the page it shows,
// and what its listeners hear (the settings that moved, before and after as
// `ostrel get` prints them, and who asked).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeMain.h"
#include "LNameCodec.h"
#include "LSettingEditor.h"

namespace l_setting_editor_test {

using namespace ostrel;
using namespace ostrel::settings;

struct Heard : LSettingListener {
    std::vector<std::string> lines;
    void OnSettingChanged(const Change& c) override {
        lines.push_back(c.setting->name + ": " + c.before + " -> " + c.after + " (" +
                        std::string(c.source) + ")");
    }
};

std::vector<Assignment> Assign(std::initializer_list<std::pair<const char*, const char*>> list) {
    std::vector<Assignment> out;
    for (const auto& [name, text] : list) {
        const Setting* s = Find(name);
        EXPECT_NE(s, nullptr) << name;
        out.push_back({s, text, {}, {}});
    }
    return out;
}

// The code and the channel byte of each frame sent.
std::vector<std::array<int, 2>> Requests(const FakeMain& main) {
    std::vector<std::array<int, 2>> out;
    for (const SentFrame& f : main.sent) out.push_back({f.frame[5], f.frame[6]});
    return out;
}

struct Rig {
    FakeMain main;
    LUnitControl model{main};
    LSettingEditor editor{model};
    Heard heard;
    Rig() { editor.AddListener(heard); }
    // out.5 (channel 8) the master of out.6 (channel 9).
    void LinkOut5And6() {
        main.loading = true;
        model.SetLinkMask(8, 0b110000);
        model.SetLinkMask(9, 0);
        main.loading = false;
    }
};

TEST(SettingEditor, RefusalsComePerNameAndNothingIsSentOrWritten) {
    Rig rig;
    const unit::Image before = rig.model.image;
    auto a = Assign({{"out.1.gain", "-3dB"},
                     {"out.1.gain", "-4dB"},
                     {"out.2.gain", "loud"},
                     {"in.A.delay", "1ms"}});
    const auto verdicts = rig.editor.Apply(a, "ostrel");
    ASSERT_EQ(verdicts.size(), 4u);
    EXPECT_TRUE(verdicts[0].Ok());
    EXPECT_EQ(verdicts[1].refusal, Refusal::Twice);
    EXPECT_EQ(verdicts[2].refusal, Refusal::Value);
    EXPECT_NE(verdicts[2].why.find("it takes"), std::string::npos) << verdicts[2].why;
    EXPECT_TRUE(verdicts[3].Ok());
    EXPECT_TRUE(rig.main.sent.empty());
    EXPECT_TRUE(rig.heard.lines.empty());
    EXPECT_EQ(rig.model.image, before);
}

TEST(SettingEditor, PanelLockAndWindowRulesHoldOnlyForALiveProcessor) {
    Rig rig;
    const std::array<std::uint8_t, 3> flags{0xFF, 0xFF, 0};
    rig.editor.SetPanelLock(true, flags);
    auto gain = Assign({{"out.1.gain", "-3dB"}});
    EXPECT_EQ(rig.editor.Check(gain)[0].refusal, Refusal::Locked);
    auto window = Assign({{"out.1.fir.window", "KAISER"}});  // mode IIR: no designer
    rig.editor.SetPanelLock(false, flags);
    EXPECT_EQ(rig.editor.Check(window)[0].refusal, Refusal::Blocked);
    rig.editor.SetLive(false);  // a file's settings only take values
    EXPECT_TRUE(rig.editor.Check(gain)[0].Ok());
    EXPECT_TRUE(rig.editor.Check(window)[0].Ok());
}

TEST(SettingEditor, TheListenersHearEveryMovedSettingWithItsSource) {
    Rig rig;
    rig.LinkOut5And6();
    auto a = Assign({{"out.5.gain", "-6dB"}, {"out.1.mute", "on"}, {"out.2.mute", "off"}});
    ASSERT_TRUE(rig.editor.Apply(a, "ostrel")[0].Ok());
    // The group moves with its master; an unchanged value is no change.
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"out.5.gain: +0.0dB -> -6.0dB (ostrel)",
                                                         "out.6.gain: +0.0dB -> -6.0dB (ostrel)",
                                                         "out.1.mute: off -> on (ostrel)"}));
    rig.heard.lines.clear();
    // A control's edit, already a step; a change of the delay unit is one change.
    ASSERT_TRUE(rig.editor.Edit(*Find("delay.unit"), Value{1, {}}, "window").Ok());
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"delay.unit: ms -> m (window)"}));
    rig.heard.lines.clear();
    rig.editor.RemoveListener(rig.heard);
    ASSERT_TRUE(rig.editor.Edit(*Find("out.1.mute"), Value{0, {}}, "window").Ok());
    EXPECT_TRUE(rig.heard.lines.empty());
}

TEST(SettingEditor, AWholeImageChangeIsAnnouncedAsTheSettingsThatDiffer) {
    Rig rig;
    const Snapshot before = rig.editor.Take();
    rig.main.loading = true;  // as a read fills the model
    rig.model.SetPolarity(2, 1);
    rig.model.SetMixGain(4, 1, 100);
    rig.main.loading = false;
    rig.editor.Announce(before, "read");
    ASSERT_EQ(rig.heard.lines.size(), 2u);
    EXPECT_EQ(rig.heard.lines[0], "in.C.polarity: Normal -> Inverse (read)");
    EXPECT_EQ(rig.heard.lines[1].rfind("out.1.mix.B.gain: ", 0), 0u) << rig.heard.lines[1];
}

// A control that stores the value the model holds sends it again, unheard;
// a read that changed the model is heard once, when it settles.
TEST(SettingEditor, AControlsRepeatIsSentAgainAndAReadIsHeardOnceSettled) {
    Rig rig;
    const Setting& gain = *Find("out.2.gain");
    ASSERT_TRUE(rig.editor.EditControl(gain, Value{-60, {}}, "window").Ok());
    ASSERT_TRUE(rig.editor.EditControl(gain, Value{-60, {}}, "window").Ok());
    EXPECT_EQ(Requests(rig.main), (std::vector<std::array<int, 2>>{{0x34, 5}, {0x34, 5}}));
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"out.2.gain: +0.0dB -> -6.0dB (window)"}));
    rig.heard.lines.clear();
    rig.main.loading = true;  // as a read fills the model
    rig.model.SetMute(0, 1);
    rig.main.loading = false;
    rig.editor.Settle("processor");
    rig.editor.Settle("processor");
    EXPECT_EQ(rig.heard.lines, (std::vector<std::string>{"in.A.mute: off -> on (processor)"}));
}

// On a member's channel page the window shows its master's controls, so the
// PEQ, EQ bypass and crossover edits of a member go as the master's; gain,
// polarity and mute have the member's own twins on the overview page.
TEST(SettingEditor, AMembersPageEditIsTheMastersAsInTheWindow) {
    Rig rig;
    rig.LinkOut5And6();
    auto a = Assign({{"out.6.peq.2.bypass", "on"},
                     {"out.6.eq.bypass", "on"},
                     {"out.6.hp.freq", "200Hz"},
                     {"out.6.gain", "-1dB"}});
    const auto verdicts = rig.editor.Apply(a, "ostrel");
    for (const Verdict& v : verdicts) EXPECT_TRUE(v.Ok()) << v.why;
    EXPECT_EQ(Requests(rig.main),
              (std::vector<std::array<int, 2>>{{0x33, 8}, {0x3C, 8}, {0x32, 8}, {0x34, 9}}));
    for (const char* name :
         {"out.5.peq.2.bypass", "out.6.peq.2.bypass", "out.5.eq.bypass", "out.6.eq.bypass"})
        EXPECT_EQ(Find(name)->row->show(rig.model, Find(name)->target), "on") << name;
}

// The FIR designer's OK: its fields in one frame, after the name a designed
// filter takes, for the master when edited on a member's page; judged whole,
// and when refused nothing is written, sent or heard.
TEST(SettingEditor, SettingsSentTogetherGoInOneFrameOrNotAtAll) {
    auto parts = [](int output, std::initializer_list<std::pair<const char*, int>> list) {
        std::vector<Part> out;
        for (const auto& [key, step] : list) {
            const Setting* s = Find(key, Target{output, -1});
            EXPECT_NE(s, nullptr) << key;
            out.push_back({s, Value{step, {}}});
        }
        return out;
    };
    auto fir = [](Rig& rig, int output, int mode) {
        rig.main.loading = true;
        FIR_PARAM f = rig.model.GetFirParam(output);
        f.mode = static_cast<std::uint16_t>(mode);
        rig.model.SetFirParam(output, f);
        rig.main.loading = false;
    };
    const auto design = {std::pair<const char*, int>{"fir.type", FIR_PARAM::kTypeLowPass},
                         {"fir.window", 4},
                         {"fir.highcut", 200},
                         {"fir.taps", 24}};
    {
        Rig rig;
        rig.LinkOut5And6();
        fir(rig, 8, FIR_PARAM::kModeFir);
        rig.main.loading = true;
        rig.model.SetFirName(8, NameField("sub"));
        rig.main.loading = false;
        const Verdict v = rig.editor.EditTogether(parts(9, design), "window");
        ASSERT_TRUE(v.Ok()) << v.why;
        EXPECT_EQ(Requests(rig.main),
                  (std::vector<std::array<int, 2>>{{mcs::FirName, 8}, {mcs::Fir, 8}}));
        const FIR_PARAM f = rig.model.GetFirParam(9);
        EXPECT_EQ(f.firType, FIR_PARAM::kTypeLowPass);
        EXPECT_EQ(f.window, 4);
        EXPECT_EQ(f.highCut, 200);
        EXPECT_EQ(f.taps, 24);
        EXPECT_EQ(rig.model.GetFirParam(8), f);
        // Type, window, high cut, taps and the coefficients (a design's
        // memory, empty: none) for the group; the name for the master.
        ASSERT_EQ(rig.heard.lines.size(), 2u * 5u + 1u);
        EXPECT_EQ(rig.heard.lines[0], "out.5.fir.file: 512 taps, unit impulse -> none (window)");
        EXPECT_EQ(rig.heard.lines[1], "out.5.fir.type: BYPASS -> LOW PASS (window)");
        // OK again with what the designer shows sends it again, unheard.
        rig.main.sent.clear();
        rig.heard.lines.clear();
        ASSERT_TRUE(rig.editor.EditTogether(parts(9, design), "window").Ok());
        EXPECT_EQ(Requests(rig.main),
                  (std::vector<std::array<int, 2>>{{mcs::FirName, 8}, {mcs::Fir, 8}}));
        EXPECT_TRUE(rig.heard.lines.empty());
    }
    struct Case {
        const char* what;
        int mode;
        std::vector<Part> parts;
        Refusal refusal;
    };
    const Case cases[] = {
        {"mode IIR: no designer", FIR_PARAM::kModeIir, parts(4, design), Refusal::Blocked},
        {"IIR + FIR: no designer", FIR_PARAM::kModeIirFir, parts(4, design), Refusal::Blocked},
        {"two outputs",
         FIR_PARAM::kModeFir,
         {parts(4, {{"fir.type", 1}})[0], parts(5, {{"fir.window", 1}})[0]},
         Refusal::Value},
        {"a row sent alone", FIR_PARAM::kModeFir, parts(4, {{"fir.type", 1}, {"fir.mode", 0}}),
         Refusal::Value},
        {"the panel lock", FIR_PARAM::kModeFir, parts(4, design), Refusal::Locked},
        {"the tap budget", FIR_PARAM::kModeFir, parts(4, design), Refusal::OverBudget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        fir(rig, 4, c.mode);
        if (c.refusal == Refusal::Locked)
            rig.editor.SetPanelLock(true, std::array<std::uint8_t, 3>{0, lockbits::OutPeq, 0});
        if (c.refusal == Refusal::OverBudget) {
            rig.main.loading = true;
            for (int input : {0, 1}) {
                rig.model.SetInputFirBypass(input, 0);
                rig.model.SetInputFirTaps(input, 2048);
            }
            rig.main.loading = false;
        }
        rig.main.sent.clear();
        const unit::Image before = rig.model.image;
        const Verdict v = rig.editor.EditTogether(c.parts, "window");
        EXPECT_EQ(v.refusal, c.refusal) << v.why;
        EXPECT_FALSE(v.why.empty());
        EXPECT_TRUE(rig.main.sent.empty());
        EXPECT_TRUE(rig.heard.lines.empty());
        EXPECT_EQ(rig.model.image, before);
    }
}

// An undo's walk goes whole or not at all: a later setting the panel lock
// holds keeps the earlier ones from going too, and the verdict names it; a
// block's settings go in its one packet, straight to their values (no rule
// of the designer in between: no name, no Q of a new type).
TEST(SettingEditor, ARestoreIsJudgedWholeAndSendsEachBlockOnce) {
    auto move = [](std::initializer_list<std::pair<const char*, int>> parts) {
        LSettingEditor::Move m;
        for (const auto& [name, step] : parts) {
            const Setting* s = Find(name);
            EXPECT_NE(s, nullptr) << name;
            m.parts.push_back({s, Value{step, {}}});
            m.block = s->row->block;
        }
        return m;
    };
    const Setting& gain = *Find("out.1.gain");
    const int louder = gain.row->current(Rig().model, gain.target).step + 10;
    {
        Rig rig;
        const std::array<std::uint8_t, 3> flags{0, lockbits::OutPeq, 0};
        rig.editor.SetPanelLock(true, flags);
        const unit::Image before = rig.model.image;
        const std::vector<LSettingEditor::Move> walk = {move({{"out.1.gain", louder}}),
                                                        move({{"out.1.peq.2.gain", 150}})};
        const Verdict v = rig.editor.Restore(walk, "undo");
        EXPECT_EQ(v.refusal, Refusal::Locked);
        EXPECT_EQ(v.why.rfind("out.1.peq.2.gain: ", 0), 0u) << v.why;
        EXPECT_TRUE(rig.main.sent.empty());
        EXPECT_TRUE(rig.heard.lines.empty());
        EXPECT_EQ(rig.model.image, before);
    }
    {
        Rig rig;  // mode IIR: a design's fields restored even so, in one 0x4B
        std::vector<std::size_t> moved;
        const std::vector<LSettingEditor::Move> walk = {
            move({{"out.1.gain", louder}}),
            move({{"out.1.fir.type", FIR_PARAM::kTypeLowPass},
                  {"out.1.fir.highcut", 200},
                  {"out.1.fir.taps", 8}}),
            move({{"out.1.peq.2.type", 1}, {"out.1.peq.2.q", 80}, {"out.1.peq.2.freq", 40}})};
        const Verdict v =
            rig.editor.Restore(walk, "undo", [&](std::size_t k) { moved.push_back(k); });
        ASSERT_TRUE(v.Ok()) << v.why;
        EXPECT_EQ(moved, (std::vector<std::size_t>{0, 1, 2}));
        const std::vector<std::array<int, 2>> sent = Requests(rig.main);
        EXPECT_EQ(sent,
                  (std::vector<std::array<int, 2>>{{mcs::Gain, 4}, {mcs::Fir, 4}, {mcs::Peq, 4}}));
        EXPECT_EQ(rig.model.GetFirParam(4).firType, FIR_PARAM::kTypeLowPass);
        EXPECT_EQ(rig.model.GetFirParam(4).highCut, 200);
        const PEQ_PARAM band = rig.model.GetPeqBand(4, 1);
        EXPECT_EQ(band.type, 1);
        EXPECT_EQ(band.q, 80) << "the exact Q, not the one a shelf's rule gives";
        EXPECT_EQ(band.freq, 40);
        EXPECT_EQ(rig.heard.lines.front().find("out.1.gain"), 0u);
        for (const std::string& line : rig.heard.lines)
            EXPECT_NE(line.find("(undo)"), std::string::npos) << line;
    }
}

}  // namespace l_setting_editor_test
