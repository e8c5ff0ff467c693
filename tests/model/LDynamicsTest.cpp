// Dynamics edits from a partner control to the model: value texts, field
// setters (bytes in the model and on the link), mirrors into the link group
// and the change handlers, against a fake page.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "FakeMain.h"
#include "LDynamics.h"
#include "LUnitControl.h"

namespace l_dynamics_test {

using namespace ostrel;

namespace {

// Checks the ratio and side-chain lookup tables: fixed names at known rows, and ratio values that
// strictly rise, so a larger index always means a larger ratio. The ...At accessors clamp an index
// from outside the table to an end row: 99 reads "Limit", -1 reads "1.0" and 200 reads " 10.0 ".
TEST(DynamicsTables, RatioAndSideChainRows) {
    EXPECT_STREQ(RatioNames[0], "1.0");
    EXPECT_STREQ(RatioNames[13], "10");
    EXPECT_STREQ(RatioNames[15], "Limit");
    EXPECT_DOUBLE_EQ(RatioValues[15], 20.1);
    // Each row is compared with the one before it, and the index is streamed so that a failure
    // names the row.
    for (int i = 1; i < kRatioRows; ++i) EXPECT_LT(RatioValues[i - 1], RatioValues[i]) << i;
    EXPECT_STREQ(CompEqTypeNames[1], " LC-6 ");
    EXPECT_STREQ(CompEqTypeNames[9], " 10.0 ");
    EXPECT_EQ(CompEqTypeCodes[2], 4);
    EXPECT_DOUBLE_EQ(CompEqTypeQ[9], 10);
    // Indexes from a file or the device stay inside the tables.
    EXPECT_STREQ(RatioNameAt(99), "Limit");
    EXPECT_STREQ(RatioNameAt(-1), "1.0");
    EXPECT_STREQ(CompEqTypeNameAt(200), " 10.0 ");
}

// Each tuple holds a processor, a field kind, a raw value and the expected text. Threshold raw
// values are half-decibel steps (40 gives +20.0dB, -1 gives -0.5dB). Times show raw+1 ms (2999
// gives 3000ms). The same field is padded differently per processor: compressor attack is "  1ms",
// gate attack is "1ms". Ratio 15 reads "Limit" on the compressor and limiter but "Max" on the
// gate. The side-chain frequency switches from Hz to KHz between raw 169 and 170.
TEST(DynamicsTexts, FormatsOfTheBoxes) {
    const std::vector<std::tuple<DynProc, int, int, const char*>> cases = {
        {DynProc::comp, dynThreshold, 40, "+20.0dB"},
        {DynProc::gate, dynThreshold, 0, "+0.0dB"},
        {DynProc::comp, dynThreshold, -180, "-90.0dB"},
        {DynProc::limit, dynThreshold, -1, "-0.5dB"},
        {DynProc::comp, dynAttack, 0, "  1ms"},
        {DynProc::gate, dynAttack, 0, "1ms"},
        {DynProc::limit, dynRelease, 2999, "3000ms"},
        {DynProc::gate, dynRelease, 2999, "3000ms"},
        {DynProc::comp, dynRelease, 9, " 10ms"},
        {DynProc::comp, dynRatio, 0, "1:1.0"},
        {DynProc::comp, dynRatio, 13, "1:10"},
        {DynProc::comp, dynRatio, 15, "Limit"},
        {DynProc::limit, dynRatio, 15, "Limit"},
        {DynProc::gate, dynRatio, 15, "Max"},
        {DynProc::comp, dynKnee, 12, "12dB"},
        {DynProc::comp, dynScFreq, 0, " 19.7Hz"},
        {DynProc::comp, dynScFreq, 169, " 977.2Hz"},
        {DynProc::comp, dynScFreq, 170, "1.00KHz"},
        {DynProc::comp, dynScFreq, 300, "20.16KHz"},
        {DynProc::comp, dynScType, 0, "Bypass"},
        {DynProc::comp, dynScType, 4, "HC-12 "},
    };
    for (const auto& [proc, kind, value, text] : cases)
        EXPECT_EQ(DynFieldText(proc, kind, value), text) << kind << " " << value;
}

// Channels 0..3 map to the letters A..D and channels 4..11 to the digits 1..8; anything outside
// 0..11 gives the zero character.
TEST(DynamicsTexts, ChannelCharacters) {
    EXPECT_EQ(DynChannelChar(0), 'A');
    EXPECT_EQ(DynChannelChar(3), 'D');
    EXPECT_EQ(DynChannelChar(4), '1');
    EXPECT_EQ(DynChannelChar(11), '8');
    EXPECT_EQ(DynChannelChar(12), 0);
    EXPECT_EQ(DynChannelChar(-1), 0);
}

// A name joins a control prefix (cvd for the value box, ud or is for the partner), the processor,
// the field, and the channel letter or output number. Channel 6 is "Out3" because outputs start at
// channel 4. A combination that does not exist gives an empty name: a gate knee, a limiter on an
// input, or a compressor on an output.
TEST(DynamicsTexts, ControlNames) {
    EXPECT_EQ(DynBoxName(DynProc::comp, dynThreshold, 1), "cvdCompThresholdInB");
    EXPECT_EQ(DynPartnerName(DynProc::comp, dynRatio, 3), "udCompRatioInD");
    EXPECT_EQ(DynPartnerName(DynProc::comp, dynScType, 0), "isCompEqTypeInA");
    EXPECT_EQ(DynPartnerName(DynProc::gate, dynRatio, 2), "isGateRatioInC");
    EXPECT_EQ(DynBoxName(DynProc::limit, dynKnee, 6), "cvdLimitKneeOut3");
    EXPECT_EQ(DynPartnerName(DynProc::limit, dynRelease, 11), "isLimitReleaseOut8");
    EXPECT_EQ(DynPartnerName(DynProc::gate, dynKnee, 0), "");
    EXPECT_EQ(DynBoxName(DynProc::limit, dynThreshold, 2), "");
    EXPECT_EQ(DynBoxName(DynProc::comp, dynThreshold, 4), "");
    // The limiter knee partner is an up-down control (like the ud-named compressor ratio); the
    // gate ratio partner is not.
    EXPECT_TRUE(DynPartnerIsUpDown(DynProc::limit, dynKnee));
    EXPECT_FALSE(DynPartnerIsUpDown(DynProc::gate, dynRatio));
}

// The frame of a request, built from the protocol rules: 10 02 00 ID LEN CODE payload 10 03 XOR.
BSTM Frame(std::uint8_t code, const BSTM& payload) {
    // LEN counts the code byte plus the payload, so an empty payload gives LEN 1. The checksum is
    // the XOR of every byte before it, the header and the 10 03 trailer included.
    BSTM f{0x10, 0x02, 0x00, 0x01, static_cast<std::uint8_t>(payload.size() + 1), code};
    for (auto b : payload) f.push_back(b);
    f.push_back(0x10);
    f.push_back(0x03);
    std::uint8_t x = 0;
    for (auto b : f) x ^= b;
    f.push_back(x);
    return f;
}

// Bit n of the mask marks channel n as a group member: 0x3 links A and B, 0x5 links A and C. Tests
// put the mask on the master and 0 on the other members.
void SetLink(LUnitControl& u, int channel, std::uint16_t mask) {
    u.SetWord(LUnitControl::FieldOffset(channel, unit::kInLinkMask, unit::kOutLinkMask), mask);
}

// The unit is built on the fake main, and its outgoing requests are read back from main.sent.
struct FieldSetters : ::testing::Test {
    FakeMain main;
    LUnitControl unit{main};
};

// A threshold of -40 is stored as 140, so the stored value is the edit plus 180 (0 gives 180
// below). Editing member B copies B's whole compressor record onto A, which overwrites A's changed
// attack. C is outside the group and keeps 220.
TEST_F(FieldSetters, CompressorThresholdOfALinkedMemberGoesToTheGroupAndOnePacket) {
    SetLink(unit, 0, 0x3);  // A and B linked, A the master
    SetLink(unit, 1, 0x0);
    // A's attack differs from B's; B's record wins for the whole group.
    unit.SetWord(unit::RecordOffset(0) + unit::kInComp + 2, 10);
    SetCompField(unit, 1, dynThreshold, -40);
    const COMP_PARAM b = unit.GetCompParam(1);
    EXPECT_EQ(b.threshold, 140);
    EXPECT_EQ(unit.GetCompParam(0), b);
    EXPECT_EQ(unit.GetCompParam(2).threshold, 220);
    // A single packet covers the whole group; its first payload byte is the edited channel. Words
    // are little-endian, so release 499 is F3 01.
    ASSERT_EQ(main.sent.size(), 1u);
    // ratio 0, attack 49, release 499, knee 0, threshold 140, freq 170, byte 35, type 0.
    EXPECT_EQ(main.sent[0].frame,
              Frame(0x30, {1, 0, 0, 49, 0, 0xF3, 0x01, 0, 0, 140, 0, 170, 0, 35, 0}));
    EXPECT_FALSE(main.sent[0].urgent);
}

// Each setter writes one field and leaves the rest of the record alone. The side-chain type keeps
// only the low byte, so 0x107 becomes 7.
TEST_F(FieldSetters, EveryKindLandsInItsField) {
    SetCompField(unit, 2, dynScType, 0x107);  // low 8 bits only
    SetCompField(unit, 2, dynScFreq, 300);
    SetCompField(unit, 2, dynKnee, 12);
    SetCompField(unit, 2, dynRatio, 15);
    const COMP_PARAM c = unit.GetCompParam(2);
    EXPECT_EQ(c.scType, 7);
    EXPECT_EQ(c.scFreq, 300);
    EXPECT_EQ(c.knee, 12);
    EXPECT_EQ(c.ratio, 15);
    EXPECT_EQ(c.scParam, 35);  // never touched

    // Gate threshold 0 is stored as 180, the same offset of 180 as the compressor.
    SetGateField(unit, 3, dynThreshold, 0);
    SetGateField(unit, 3, dynRatio, 2);
    EXPECT_EQ(unit.GetGateParam(3).threshold, 180);
    EXPECT_EQ(unit.GetGateParam(3).ratio, 2);
    EXPECT_EQ(main.sent.back().frame, Frame(0x3E, {3, 0, 0, 99, 0, 2, 0, 180, 0}));

    // Limiter threshold -180 is stored as 0. The limiter frame carries release 2999 as B7 0B.
    SetLimitField(unit, 11, dynThreshold, -180);
    SetLimitField(unit, 11, dynRelease, 2999);
    EXPECT_EQ(unit.GetLimitParam(11).threshold, 0);
    EXPECT_EQ(main.sent.back().frame, Frame(0x3F, {11, 15, 0, 49, 0, 0xB7, 0x0B, 0, 0, 0, 0}));
}

// None of these calls may change the image or send anything. While main.loading is set, every
// setter is ignored. It is cleared again so that the remaining calls are refused only for their
// own reason: a channel on the wrong side, a field the processor lacks, or an unknown kind.
TEST_F(FieldSetters, LoadingWrongSideAndUnknownKindChangeNothing) {
    const unit::Image before = unit.image;
    main.loading = true;
    SetCompField(unit, 0, dynThreshold, 0);
    main.loading = false;
    SetCompField(unit, 4, dynThreshold, 0);  // an output has no compressor
    SetGateField(unit, 0, dynKnee, 3);       // the gate has no knee
    SetLimitField(unit, 3, dynRatio, 3);     // an input has no limiter
    SetLimitField(unit, 4, 7, 3);
    EXPECT_EQ(unit.image, before);
    EXPECT_TRUE(main.sent.empty());
}

// A page of the main window: partner positions, value box texts and every
// call the handlers make, in order.
class FakePage : public LDynamicsPage {
  public:
    // The page's loading state is the main's loading flag, so the setters see exactly what the
    // handlers set through the page.
    explicit FakePage(FakeMain& main) : main(main) {}
    using Key = std::tuple<DynProc, int, int>;
    void SetLoading(bool on) override { main.loading = on; }
    // Every box exists unless it is listed in missingBoxes, which lets a test make a single lookup
    // fail.
    bool HasValueBox(DynProc p, int kind, int ch) const override {
        return !missingBoxes.contains({p, kind, ch});
    }
    void SetValueText(DynProc p, int kind, int ch, const std::string& text) override {
        texts[{p, kind, ch}] = text;
        log.push_back("text " + std::to_string(ch) + " " + text);
    }
    // A partner listed in missingPartners is absent. Any other partner reads its stored position,
    // or 0 if none was set.
    std::optional<int> PartnerPosition(DynProc p, int kind, int ch) const override {
        if (missingPartners.contains({p, kind, ch})) return std::nullopt;
        auto it = positions.find({p, kind, ch});
        return it == positions.end() ? 0 : it->second;
    }
    // Fails the test if a handler moves a partner without first raising the loading flag.
    void SetPartnerPosition(DynProc p, int kind, int ch, int position) override {
        EXPECT_TRUE(main.loading) << "partners move with the loading flag set";
        positions[{p, kind, ch}] = position;
        log.push_back("move " + std::to_string(ch) + " " + std::to_string(position));
    }
    // Timers, the gate curve and the title are only logged, so tests can check which ran and in
    // what order.
    void StartCompDisplay() override { log.push_back("comp timer"); }
    void StartLimitDisplay() override { log.push_back("limit timer"); }
    void DrawGateCurve(int t, int r) override {
        log.push_back("gate curve " + std::to_string(t) + " " + std::to_string(r));
    }
    void SetGateTitle(int ch) override { log.push_back("gate title " + std::to_string(ch)); }

    FakeMain& main;
    // Partner positions are keyed by processor, kind and channel.
    std::map<Key, int> positions;
    std::map<Key, std::string> texts;
    std::set<Key> missingBoxes, missingPartners;
    // Every text, move, timer, curve and title call is appended here as a short string, in call
    // order.
    std::vector<std::string> log;
};

FakePage::Key K(DynProc p, int kind, int ch) {
    return {p, kind, ch};
}

// Members are built in declaration order, so values exists before channels takes references into
// it, and both exist before handlers. The handlers' writes to the selected channels are therefore
// visible through channels.
struct Handlers : ::testing::Test {
    FakeMain main;
    LUnitControl unit{main};
    FakePage page{main};
    DynamicsChannelValues values;
    DynamicsChannels channels = values.Refs();
    LDynamicsHandlers handlers{unit, page, channels};
};

// A compressor slider edit selects the edited channel for both editing and display. It stores the
// value through the setter (A gets 140 through the link) and sends one packet. It then mirrors the
// position and text into every group member, and the log starts with the compressor timer.
TEST_F(Handlers, CompressorSliderStoresSendsMirrorsAndArmsTheTimer) {
    SetLink(unit, 0, 0x3);  // inputs A and B linked
    SetLink(unit, 1, 0x0);
    handlers.CompSliderChanged(1, dynThreshold, -40);
    EXPECT_EQ(channels.comp, 1);
    EXPECT_EQ(channels.compDisp, 1);
    EXPECT_EQ(unit.GetCompParam(0).threshold, 140);
    ASSERT_EQ(main.sent.size(), 1u);
    // Byte 6 is the first payload byte, after the six header bytes.
    EXPECT_EQ(main.sent[0].frame[6], 1);  // the edited channel's index
    // The mirror writes both members, the edited one included, and leaves loading clear.
    EXPECT_EQ(page.positions[K(DynProc::comp, dynThreshold, 0)], -40);
    // -40 is shown as -20.0dB, because thresholds are half-decibel steps.
    EXPECT_EQ(page.texts[K(DynProc::comp, dynThreshold, 0)], "-20.0dB");
    EXPECT_EQ(page.texts[K(DynProc::comp, dynThreshold, 1)], "-20.0dB");
    EXPECT_FALSE(page.texts.contains(K(DynProc::comp, dynThreshold, 2)));
    EXPECT_FALSE(main.loading);
    EXPECT_EQ(page.log.front(), "comp timer");
}

TEST_F(Handlers, SideChainFrequencyMirrorText) {
    handlers.CompSliderChanged(2, dynScFreq, 169);
    EXPECT_EQ(page.texts[K(DynProc::comp, dynScFreq, 2)], " 977.2Hz");
    EXPECT_EQ(unit.GetCompParam(2).scFreq, 169);
}

// An up-down edit writes its own box text but moves only the other members' partners: C is moved,
// A's own is not. The value reaches C's record through the group.
TEST_F(Handlers, UpDownWritesItsOwnBoxAndMirrorsTheOthersOnly) {
    SetLink(unit, 0, 0x5);  // A and C
    SetLink(unit, 2, 0x0);
    handlers.CompUpDownChanging(0, dynRatio, 15);
    EXPECT_EQ(page.texts[K(DynProc::comp, dynRatio, 0)], "Limit");
    EXPECT_EQ(page.positions[K(DynProc::comp, dynRatio, 2)], 15);
    EXPECT_FALSE(page.positions.contains(K(DynProc::comp, dynRatio, 0)));
    EXPECT_EQ(unit.GetCompParam(2).ratio, 15);
    EXPECT_EQ(main.sent.size(), 1u);

    // The limiter up-down edit on channel 9 selects it for both editing and display.
    handlers.LimitUpDownChanging(9, dynKnee, 5);
    EXPECT_EQ(channels.limit, 9);
    EXPECT_EQ(channels.limitDisp, 9);
    EXPECT_EQ(page.texts[K(DynProc::limit, dynKnee, 9)], "5dB");
    EXPECT_EQ(unit.GetLimitParam(9).knee, 5);
}

// Values past the partner's ends are dropped before anything is logged or sent: ratio 16, knee 13
// and limiter knee -1. Ratio 15 and knee 12 are accepted elsewhere.
TEST_F(Handlers, UpDownPastItsEndsIsIgnored) {
    handlers.CompUpDownChanging(0, dynRatio, 16);
    handlers.CompUpDownChanging(0, dynKnee, 13);
    handlers.LimitUpDownChanging(4, dynKnee, -1);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_TRUE(page.log.empty());
}

// While loading, the handlers return before touching anything, including the selected channels,
// which keep their starting values of gate 0 and limit 4.
TEST_F(Handlers, NothingWhileLoading) {
    main.loading = true;
    handlers.CompSliderChanged(0, dynAttack, 3);
    handlers.GateSliderChanged(0, dynAttack, 3);
    handlers.LimitSliderChanged(4, dynAttack, 3);
    handlers.LimitUpDownChanging(4, dynRatio, 3);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_TRUE(page.log.empty());
    EXPECT_EQ(channels.gate, 0);
    EXPECT_EQ(channels.limit, 4);
}

// The gate curve is drawn from the page's two slider positions (threshold -80, ratio 5), not from
// the event alone. Ratio 5 is shown as "1:2.0".
TEST_F(Handlers, GateDrawsAtOnceFromBothSliders) {
    page.positions[K(DynProc::gate, dynThreshold, 1)] = -80;
    page.positions[K(DynProc::gate, dynRatio, 1)] = 5;
    handlers.GateSliderChanged(1, dynRatio, 5);
    EXPECT_EQ(channels.gate, 1);
    // The mirror skips the edited channel for the ratio: its own text came from the handler.
    const std::vector<std::string> expected = {"text 1 1:2.0", "gate curve -80 5", "gate title 1"};
    EXPECT_EQ(page.log, expected);
    EXPECT_EQ(unit.GetGateParam(1).ratio, 5);

    // Attack and release take a different path: the title is written before the text.
    page.log.clear();
    handlers.GateSliderChanged(1, dynAttack, 0);
    EXPECT_EQ(page.log.front(), "gate title 1");  // attack and release write the title first
    EXPECT_EQ(page.texts[K(DynProc::gate, dynAttack, 1)], "1ms");
}

// When a sibling gate partner is missing, the handler selects the channel and writes the title,
// then stops before the setter, so nothing is sent.
TEST_F(Handlers, MissingSiblingStopsBeforeTheSetter) {
    page.missingPartners.insert({DynProc::gate, dynRatio, 2});
    handlers.GateSliderChanged(2, dynAttack, 10);
    EXPECT_EQ(channels.gate, 2);  // set before the lookup
    EXPECT_EQ(page.log, std::vector<std::string>{"gate title 2"});
    EXPECT_TRUE(main.sent.empty());

    // A missing limiter release box stops the limiter handler the same way, after the channel has
    // been selected.
    page.missingBoxes.insert({DynProc::limit, dynRelease, 6});
    handlers.LimitSliderChanged(6, dynRelease, 100);
    EXPECT_EQ(channels.limit, 6);
    EXPECT_TRUE(main.sent.empty());
}

// Limiter attack is padded like the compressor attack. The box text is logged first, so the timer
// is the second entry.
TEST_F(Handlers, LimiterAttackWritesPaddedText) {
    handlers.LimitSliderChanged(4, dynAttack, 0);
    EXPECT_EQ(page.texts[K(DynProc::limit, dynAttack, 4)], "  1ms");
    EXPECT_EQ(page.log[1], "limit timer");
    EXPECT_EQ(unit.GetLimitParam(4).attack, 0);
}

// The compressor exists only on inputs and the limiter only on outputs, and a negative channel has
// neither, so none of these calls logs or sends.
TEST_F(Handlers, WrongSideChannelDoesNothing) {
    handlers.CompSliderChanged(5, dynThreshold, 0);
    handlers.LimitSliderChanged(2, dynThreshold, 0);
    handlers.GateSliderChanged(-1, dynThreshold, 0);
    EXPECT_TRUE(page.log.empty());
    EXPECT_TRUE(main.sent.empty());
}

}  // namespace

}  // namespace l_dynamics_test
