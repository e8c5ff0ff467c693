// Every setter: the model bytes it writes for the link group, the one packet
// it sends (bytes and urgency), and its behaviour while loading.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "FakeMain.h"
#include "LUnitControl.h"

namespace l_unit_setters_test {

namespace {

// The frame a request must become, built here from the protocol rules
// independently of LCmd::BuildFrame: 10 02 00 ID LEN CODE payload 10 03 XOR.
BSTM ExpectedFrame(std::uint8_t code, const BSTM& payload, std::uint8_t id = 1) {
    // LEN counts the code byte plus the payload; the three-byte gain payload gives LEN 4.
    BSTM f{0x10, 0x02, 0x00, id, static_cast<std::uint8_t>(payload.size() + 1), code};
    for (auto b : payload) f.push_back(b);
    f.push_back(0x10);
    f.push_back(0x03);
    // The checksum XORs every byte from 10 02 through 10 03. For the golden gain frame below, that
    // gives 0x18.
    std::uint8_t x = 0;
    for (auto b : f) x ^= b;
    f.push_back(x);
    return f;
}

void SetLink(LUnitControl& u, int channel, std::uint16_t mask) {
    // FieldOffset chooses the input or the output link-mask field according to the channel's side.
    u.SetWord(LUnitControl::FieldOffset(channel, unit::kInLinkMask, unit::kOutLinkMask), mask);
}

// Inputs A, B, C linked (A the master); outputs 2, 3 and 5 linked (2 the master).
void LinkGroups(LUnitControl& u) {
    // Mask bits index channels within one side: 0x7 on channel 0 groups inputs 0, 1 and 2. The
    // members' own masks are cleared, so only the master's mask defines the group.
    SetLink(u, 0, 0x7);
    SetLink(u, 1, 0x0);
    SetLink(u, 2, 0x0);
    // 0x16 sets bits 1, 2 and 4, which on the output side are channels 5, 6 and 8.
    SetLink(u, 5, 0x16);
    SetLink(u, 6, 0x0);
    SetLink(u, 8, 0x0);
}

const std::set<int> kInputGroup{0, 1, 2};   // edited through input B (1)
const std::set<int> kOutputGroup{5, 6, 8};  // edited through output 3 (6)

unit::Name NameOf(const char* s) {
    unit::Name n{};
    // Copying stops at a NUL or when the name is full, and the rest stays zero, so an 8-character
    // name has no terminator.
    for (std::size_t i = 0; s[i] && i < n.size(); ++i) n[i] = static_cast<std::uint8_t>(s[i]);
    return n;
}

// When sends is false, code, payload and urgent are not checked. holds is evaluated on every
// channel 0 to 11, and it must be true exactly on the channels in written.
struct SetterCase {
    const char* what;
    std::function<void(LUnitControl&)> call;
    bool sends;
    std::uint8_t code;
    BSTM payload;
    bool urgent;
    int curveChannel;       // -1: no curves
    std::set<int> written;  // channels that must hold the new value, and no others
    std::function<bool(const LUnitControl&, int)> holds;
};

// The cases read kFir back through GetFirParam. FIR settings sends its type 4, window 3, low cut
// 120, high cut 280 and 1024 taps.
const FIR_PARAM kFir{1, 0x0123, 250, 5, 20, 4, 3, 120, 280, 1024};

std::vector<SetterCase> Cases() {
    using U = const LUnitControl&;
    // 16-bit values go out low byte first: gain 300 (0x012C) is sent as 2C 01, and the limiter's
    // 600 (0x0258) as 58 02.
    return {
        {"gain",
         [](LUnitControl& u) { u.SetGain(1, 300); },
         true,
         0x34,
         {1, 0x2C, 0x01},
         false,
         -1,
         kInputGroup,
         [](U u, int c) { return u.GetGain(c) == 300; }},
        {"delay",
         [](LUnitControl& u) { u.SetDelay(6, 0x1234); },
         true,
         0x38,
         {6, 0x34, 0x12},
         false,
         -1,
         kOutputGroup,
         [](U u, int c) { return u.GetDelay(c) == 0x1234; }},
        {"polarity 2 stores 2, sends 1",
         [](LUnitControl& u) { u.SetPolarity(1, 2); },
         true,
         0x36,
         {1, 1},
         false,
         -1,
         kInputGroup,
         [](U u, int c) { return u.GetChannelRecord(c)[unit::kInPolarity] == 2; }},
        {"mute",
         [](LUnitControl& u) { u.SetMute(6, 1); },
         true,
         0x35,
         {6, 1},
         false,
         -1,
         kOutputGroup,
         [](U u, int c) { return u.GetMute(c); }},
        {"input PEQ band 7 bypassed",
         [](LUnitControl& u) {
             // The PEQ payload is the channel and band, then two 16-bit fields, two single bytes,
             // and finally the bypass flag (1 here).
             u.SetPeqBand(1, 7, PEQ_PARAM{150, 200, 60, 2}, true);
         },
         true,
         0x33,
         {1, 7, 150, 0, 200, 0, 60, 2, 1},
         false,
         1,
         kInputGroup,
         [](U u, int c) {
             // Bypass is stored per band alongside the band parameters, and holds checks both.
             return u.GetPeqBand(c, 7) == PEQ_PARAM{150, 200, 60, 2} && u.GetPeqBandBypass(c, 7);
         }},
        {"output PEQ band 8",
         [](LUnitControl& u) {
             // 0x0102 and 0x0103 are sent as 02 01 and 03 01; the trailing 0 is the cleared bypass
             // flag.
             u.SetPeqBand(6, 8, PEQ_PARAM{0x0102, 0x0103, 100, 10}, false);
         },
         true,
         0x33,
         {6, 8, 0x02, 0x01, 0x03, 0x01, 100, 10, 0},
         false,
         6,
         kOutputGroup,
         [](U u, int c) {
             return u.GetPeqBand(c, 8) == PEQ_PARAM{0x0102, 0x0103, 100, 10};
         }},
        {"high pass",
         [](LUnitControl& u) { u.SetHighPass(6, kFir); },
         true,
         0x32,
         {6, 0x23, 0x01, 5},
         false,
         6,
         kOutputGroup,
         [](U u, int c) {
             const auto f = u.GetFirParam(c);  // only the high-pass part is taken
             // After a high-pass edit, the test expects the low pass to read 300 with slope 0 and
             // mode 2, whatever kFir carries for those fields.
             return f.hpFreq == 0x0123 && f.hpSlope == 5 && f.lpFreq == 300 && f.lpSlope == 0 &&
                    f.mode == 2;
         }},
        {"low pass",
         [](LUnitControl& u) { u.SetLowPass(6, kFir); },
         true,
         0x31,
         {6, 250, 0, 20},
         false,
         6,
         kOutputGroup,
         [](U u, int c) {
             const auto f = u.GetFirParam(c);
             // A low-pass edit leaves the high-pass frequency and slope at 0.
             return f.lpFreq == 250 && f.lpSlope == 20 && f.hpFreq == 0 && f.hpSlope == 0;
         }},
        {"FIR settings",
         [](LUnitControl& u) { u.SetFirSettings(6, kFir); },
         true,
         0x4B,
         {6, 4, 3, 120, 0, 0x18, 0x01, 0x00, 0x04},
         true,
         6,
         kOutputGroup,
         [](U u, int c) {
             const auto f = u.GetFirParam(c);
             // Besides the type, window, cuts and taps, the test expects mode 2 and a zero
             // high-pass frequency. This packet is sent urgently.
             return f.firType == 4 && f.window == 3 && f.lowCut == 120 && f.highCut == 280 &&
                    f.taps == 1024 && f.mode == 2 && f.hpFreq == 0;
         }},
        {"FIR param sends nothing",
         [](LUnitControl& u) { u.SetFirParam(6, kFir); },
         false,
         0,
         {},
         false,
         -1,
         kOutputGroup,
         [](U u, int c) { return u.GetFirParam(c) == kFir; }},
        {"input FIR taps sends nothing",
         [](LUnitControl& u) { u.SetInputFirTaps(1, 1024); },
         false,
         0,
         {},
         false,
         -1,
         kInputGroup,
         [](U u, int c) { return u.GetInputFirTaps(c) == 1024; }},
        {"input FIR bypass sends the low byte",
         [](LUnitControl& u) { u.SetInputFirBypass(1, 0x0100); },
         true,
         0x4F,
         {1, 0x00},
         true,
         -1,
         kInputGroup,
         [](U u, int c) {
             // The stored word is the full 0x100, while the packet carries only its low byte,
             // 0x00.
             return unit::ReadU16(u.GetChannelRecord(c), unit::kInFirBypass) == 0x100;
         }},
        {"compressor",
         [](LUnitControl& u) {
             // The payload is seven 16-bit little-endian fields followed by the last value, 4, as
             // a single byte.
             u.SetCompParam(1, COMP_PARAM{3, 10, 100, 6, 200, 150, 35, 4});
         },
         true,
         0x30,
         {1, 3, 0, 10, 0, 100, 0, 6, 0, 200, 0, 150, 0, 35, 4},
         false,
         -1,
         kInputGroup,
         [](U u, int c) {
             return u.GetCompParam(c) == COMP_PARAM{3, 10, 100, 6, 200, 150, 35, 4};
         }},
        {"gate",
         [](LUnitControl& u) {
             u.SetGateParam(1, GATE_PARAM{5, 50, 15, 160});
         },
         true,
         0x3E,
         {1, 5, 0, 50, 0, 15, 0, 160, 0},
         false,
         -1,
         kInputGroup,
         [](U u, int c) {
             // The gate payload is four 16-bit little-endian fields.
             return u.GetGateParam(c) == GATE_PARAM{5, 50, 15, 160};
         }},
        {"limiter",
         [](LUnitControl& u) {
             u.SetLimitParam(6, LIMIT_PARAM{14, 20, 600, 3, 180});
         },
         true,
         0x3F,
         {6, 14, 0, 20, 0, 0x58, 0x02, 3, 0, 180, 0},
         false,
         -1,
         kOutputGroup,
         [](U u, int c) {
             // The limiter payload is five 16-bit little-endian fields.
             return u.GetLimitParam(c) == LIMIT_PARAM{14, 20, 600, 3, 180};
         }},
        {"matrix: one channel",
         [](LUnitControl& u) { u.SetMatrix(6, 1, true); },
         true,
         0x3A,
         {6, 0x06},
         false,
         -1,
         {6},
         [](U u, int c) { return u.GetMixMask(c) == 0x6; }},
        {"mix gain: one channel",
         [](LUnitControl& u) { u.SetMixGain(6, 3, 100); },
         true,
         0x41,
         {6, 3, 100, 0},
         false,
         -1,
         {6},
         [](U u, int c) { return u.GetMixGain(c, 3) == 100; }},
        {"link mask: own mask, low byte sent",
         [](LUnitControl& u) { u.SetLinkMask(1, 0x0203); },
         true,
         0x3B,
         {1, 0x03},
         true,
         -1,
         {1},
         [](U u, int c) { return u.GetLinkMask(c) == 0x203; }},
        {"source sum",
         [](LUnitControl& u) { u.SetSourceMask(11, 1); },
         true,
         0x5D,
         {11, 1},
         true,
         -1,
         {11},
         [](U u, int c) {
             // Only channel 11 sees its bit set, and the shared word equals exactly 0x800 (1 <<
             // 11), so no other bit was touched.
             return (u.Word(unit::kSourceSum) >> c & 1) && u.Word(unit::kSourceSum) == 0x800;
         }},
        {"channel name",
         [](LUnitControl& u) { u.SetChannelName(6, NameOf("Sub L")); },
         true,
         0x3D,
         {6, 'S', 'u', 'b', ' ', 'L', 0, 0, 0},
         true,
         -1,
         {6},
         [](U u, int c) { return u.GetChannelName(c) == NameOf("Sub L"); }},
        {"FIR name",
         [](LUnitControl& u) { u.SetFirName(2, NameOf("Horn1234")); },
         true,
         0x5B,
         {2, 'H', 'o', 'r', 'n', '1', '2', '3', '4'},
         true,
         -1,
         {2},
         [](U u, int c) { return u.GetFirName(c) == NameOf("Horn1234"); }},
    };
}

}  // namespace

TEST(Setters, WriteTheGroupAndSendOnePacket) {
    // Each case gets a fresh model and fake window with the link groups set up, so results cannot
    // leak from one case to the next.
    for (const auto& sc : Cases()) {
        FakeMain main;
        LUnitControl u(main);
        LinkGroups(u);
        sc.call(u);
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(sc.holds(u, c), sc.written.count(c) == 1) << sc.what << ", channel " << c;
        if (sc.sends) {
            ASSERT_EQ(main.sent.size(), 1u) << sc.what;
            EXPECT_EQ(main.sent[0].frame, ExpectedFrame(sc.code, sc.payload)) << sc.what;
            EXPECT_EQ(main.sent[0].urgent, sc.urgent) << sc.what;
        } else {
            EXPECT_TRUE(main.sent.empty()) << sc.what;
        }
        // Curve setters mark only the channel that was edited, not the whole group.
        EXPECT_EQ(main.pending,
                  sc.curveChannel < 0 ? std::vector<int>{} : std::vector<int>{sc.curveChannel})
            << sc.what;
    }
}

// While loading, every setter writes the same bytes and marks the same curves, but sends nothing.
TEST(Setters, WhileLoadingWriteTheSameButSendNothing) {
    for (const auto& sc : Cases()) {
        FakeMain sending, loading;
        loading.loading = true;
        LUnitControl a(sending), b(loading);
        LinkGroups(a);
        LinkGroups(b);
        sc.call(a);
        sc.call(b);
        EXPECT_EQ(a.image, b.image) << sc.what;
        EXPECT_TRUE(loading.sent.empty()) << sc.what;
        EXPECT_EQ(loading.pending, sending.pending) << sc.what;  // curves still marked
    }
}

TEST(Setters, DeviceIdComesFromTheMainWindow) {
    FakeMain main;
    main.deviceId = 0x2A;
    LUnitControl u(main);
    // The frame's ID byte comes from the window's device id, 0x2A, rather than the default 1.
    u.SetDelayUnit(2);
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0].frame, ExpectedFrame(0x15, {2}, 0x2A));
    EXPECT_FALSE(main.sent[0].urgent);
    EXPECT_EQ(u.GetDelayUnit(), 2);
    // Besides GetDelayUnit, the test checks that the value lands at this fixed image offset.
    EXPECT_EQ(u.image[1354], 2);
}

TEST(Packets, PresetNameAndDelayUnit) {
    const unit::PresetName name{'L', 'i', 'v', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'Z'};
    // The ID comes from the constructor argument (3), and the 14 name bytes go out unchanged,
    // zeros included.
    const CM_MCS_PRESETNAME p(3, name);
    EXPECT_EQ(LCmd::BuildFrame(p, kFrameFull),
              ExpectedFrame(0x26, BSTM(name.begin(), name.end()), 3));
    EXPECT_EQ(LCmd::BuildFrame(CM_MCS_DELAYUNIT(1, 1), kFrameFull), ExpectedFrame(0x15, {1}));
}

TEST(Setters, GoldenGainFrameChangesOnlyOutputTwo) {
    FakeMain main;
    LUnitControl u(main);
    u.SetGain(5, 300);
    // With no links set, only channel 5 changes, and every other channel keeps the default gain,
    // 280.
    for (int c = 0; c < 12; ++c) EXPECT_EQ(u.GetGain(c), c == 5 ? 300 : 280) << c;
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0].frame,
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x04, 0x34, 0x05, 0x2C, 0x01, 0x10, 0x03, 0x18}));
}

TEST(Setters, MemberOfAPairWritesBoth) {
    FakeMain main;
    LUnitControl u(main);
    // 0x3 on input 0 pairs inputs 0 and 1, so editing input 1 writes both while input 2 keeps 280.
    SetLink(u, 0, 0x3);
    SetLink(u, 1, 0x0);
    u.SetGain(1, 123);
    EXPECT_EQ(u.GetGain(0), 123);
    EXPECT_EQ(u.GetGain(1), 123);
    EXPECT_EQ(u.GetGain(2), 280);
    ASSERT_EQ(main.sent.size(), 1u);
    // frame[6] is the first payload byte, right after 10 02 00 ID LEN CODE.
    EXPECT_EQ(main.sent[0].frame[6], 1);  // the packet carries the given channel only
}

TEST(Setters, MatrixSendsTheNewRoutingByte) {
    FakeMain main;
    LUnitControl u(main);
    u.SetMatrix(4, 1, true);  // output 1 routes input A by default
    // Adding bit 1 gives 03, and clearing bit 0 afterwards gives 02; each call sends the whole new
    // routing byte.
    EXPECT_EQ(main.sent.back().frame, ExpectedFrame(0x3A, {4, 0x03}));
    u.SetMatrix(4, 0, false);
    EXPECT_EQ(main.sent.back().frame, ExpectedFrame(0x3A, {4, 0x02}));
    EXPECT_EQ(u.GetMixMask(4), 0x2);
}

TEST(Setters, HighPassSlopeZeroIsBypassed) {
    FakeMain main;
    LUnitControl u(main);
    FIR_PARAM f = u.GetFirParam(4);
    f.hpFreq = 60;
    f.hpSlope = 8;
    u.SetHighPass(4, f);
    f.hpSlope = 0;
    // Slope 0 is stored and sent as it is, and the frequency 60 is kept.
    u.SetHighPass(4, f);
    EXPECT_EQ(u.GetFirParam(4).hpSlope, 0);
    EXPECT_EQ(u.GetFirParam(4).hpFreq, 60);
    EXPECT_EQ(main.sent.back().frame, ExpectedFrame(0x32, {4, 60, 0, 0}));
}

TEST(Setters, MuteClearsTheGroupsBits) {
    FakeMain main;
    LUnitControl u(main);
    LinkGroups(u);
    u.SetWord(unit::kOutputMute, 0xFF);
    u.SetMute(8, 0);  // output 5, member of outputs 2, 3, 5
    // 0xFF & ~0x16 = 0xE9: bits 1, 2 and 4 (outputs 2, 3 and 5) are cleared, while the packet
    // names only channel 8.
    EXPECT_EQ(u.Word(unit::kOutputMute), 0xFF & ~0x16);
    EXPECT_EQ(main.sent.back().frame, ExpectedFrame(0x35, {8, 0}));
}

TEST(Setters, InconsistentMaskWritesTheEditedChannelAlone) {
    // Output 3's own bit is clear and no lower output claims it: it stands
    // alone. Output 2's group is another group and keeps its gain.
    FakeMain main;
    LUnitControl u(main);
    SetLink(u, 5, 0x2);
    SetLink(u, 6, 0x0);
    // The group mask resolves to 0x4, meaning output 3 stands alone.
    EXPECT_EQ(u.GetLinkGroupMask(6), 0x4);
    u.SetGain(6, 100);
    EXPECT_EQ(u.GetGain(5), 280);
    EXPECT_EQ(u.GetGain(6), 100);
    EXPECT_EQ(u.GetGain(7), 280);
}

TEST(Setters, OutOfRangeOrWrongSideIsIgnored) {
    FakeMain main;
    LUnitControl u(main);
    const unit::Image before = u.image;
    // Channels run 0 to 11, so 12, -1 and 200 are refused.
    u.SetGain(12, 1);
    u.SetGain(-1, 1);
    u.SetMute(200, 1);
    u.SetPeqBand(0, 8, PEQ_PARAM{}, true);  // inputs have bands 0..7
    // Output bands stop at 8, so 9 and -1 are refused.
    u.SetPeqBand(4, 9, PEQ_PARAM{}, true);
    u.SetPeqBand(4, -1, PEQ_PARAM{}, true);
    u.SetCompParam(4, COMP_PARAM{});  // input record on an output
    u.SetGateParam(11, GATE_PARAM{});
    u.SetInputFirBypass(5, 0);
    u.SetInputFirTaps(4, 0);
    u.SetLimitParam(0, LIMIT_PARAM{});  // output record on an input
    u.SetHighPass(3, FIR_PARAM{});
    u.SetLowPass(3, FIR_PARAM{});
    u.SetFirSettings(0, FIR_PARAM{});
    u.SetFirParam(2, FIR_PARAM{});
    // The matrix takes output channels only, and input indexes 0 to 3.
    u.SetMatrix(3, 0, true);
    u.SetMatrix(4, 4, true);
    u.SetMixGain(4, -1, 0);
    u.SetLinkMask(12, 0);
    u.SetSourceMask(12, 1);
    u.SetChannelName(12, unit::Name{});
    u.SetFirName(-1, unit::Name{});
    // Copying is refused across sides and for a channel out of range.
    u.CopyChannel(0, 4);
    u.CopyChannel(0, 12);
    EXPECT_EQ(u.image, before);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_TRUE(main.pending.empty());
}

TEST(CopyChannel, OutputsKeepNameLinkAndMatrix) {
    FakeMain main;
    LUnitControl u(main);
    main.loading = true;  // set up the source quietly
    u.SetGain(4, 111);
    u.SetDelay(4, 960);
    u.SetPolarity(4, 1);
    u.SetMute(4, 1);
    u.SetPeqBand(4, 3, PEQ_PARAM{100, 90, 50, 1}, true);
    u.SetLimitParam(4, LIMIT_PARAM{3, 4, 500, 6, 100});
    u.SetFirParam(4, kFir);
    u.SetMixGain(4, 0, 10);
    u.SetChannelName(4, NameOf("Left"));
    u.SetWord(unit::kOutputEqBypass, 0x1);
    // Bits 0 and 2 mute channels 4 and 6; the copy must set channel 5's bit without disturbing
    // channel 6's.
    u.SetWord(unit::kOutputMute, 0x1 | 0x4);
    main.loading = false;
    main.pending.clear();
    const unit::Image before = u.image;

    // Copying a channel changes the image only and sends no packets.
    u.CopyChannel(4, 5);
    EXPECT_TRUE(main.sent.empty());
    EXPECT_EQ(u.GetGain(5), 111);
    EXPECT_EQ(u.GetDelay(5), 960);
    EXPECT_TRUE(u.GetPolarity(5));
    EXPECT_TRUE(u.GetMute(5));
    EXPECT_TRUE(u.GetMute(6));  // other bits of the word stay
    EXPECT_EQ(u.GetPeqBand(5, 3), (PEQ_PARAM{100, 90, 50, 1}));
    EXPECT_TRUE(u.GetPeqBandBypass(5, 3));
    EXPECT_EQ(u.GetLimitParam(5), (LIMIT_PARAM{3, 4, 500, 6, 100}));
    EXPECT_EQ(u.GetFirParam(5), kFir);
    // The EQ bypass bit is copied: the word 0x1 becomes 0x3.
    EXPECT_EQ(u.GetEqBypassMask(5), 0x3);
    // Not copied: name, link mask, matrix row and mix gains.
    EXPECT_EQ(u.GetChannelName(5), NameOf("Out2"));
    EXPECT_EQ(u.GetLinkMask(5), 0x2);
    EXPECT_EQ(u.GetMixMask(5), 0x2);
    EXPECT_EQ(u.GetMixGain(5, 0), 280);
    // Nothing else in the image moved.
    for (std::size_t i = 0; i < unit::kImageSize; ++i) {
        // The only bytes allowed to change are channel 5's copied record span and the shared words
        // that hold per-channel bits.
        const bool inRecord = i >= 376 + 106 + 18 && i < 376 + 106 + 104;
        const bool sharedWord = i == unit::kOutputMute || i == unit::kOutputEqBypass ||
                                i == unit::kOutputBandBypass + 2 ||
                                i == unit::kOutputBandBypass + 3;
        if (!inRecord && !sharedWord) {
            EXPECT_EQ(u.image[i], before[i]) << "offset " << i;
        }
    }
}

TEST(CopyChannel, InputsCopyGateThroughDelay) {
    FakeMain main;
    LUnitControl u(main);
    u.SetGateParam(2, GATE_PARAM{1, 2, 3, 4});
    u.SetCompParam(2, COMP_PARAM{1, 2, 3, 4, 5, 6, 7, 8});
    u.SetInputFirTaps(2, 2048);
    u.SetInputFirBypass(2, 0);
    u.SetLinkMask(2, 0x4);
    main.sent.clear();
    // Copying input 2 to input 0 carries over the gate, compressor, FIR taps and bypass. Input 0
    // keeps its own link mask, 0x1, and its name, "InA".
    u.CopyChannel(2, 0);
    EXPECT_EQ(u.GetGateParam(0), (GATE_PARAM{1, 2, 3, 4}));
    EXPECT_EQ(u.GetCompParam(0), (COMP_PARAM{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(u.GetInputFirTaps(0), 2048);
    EXPECT_FALSE(u.GetInputFirBypass(0));
    EXPECT_EQ(u.GetLinkMask(0), 0x1);
    EXPECT_EQ(u.GetChannelName(0), NameOf("InA"));
    EXPECT_TRUE(main.sent.empty());
}

}  // namespace l_unit_setters_test
