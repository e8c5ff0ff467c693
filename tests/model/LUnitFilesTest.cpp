// The preset and unit files through the plain file commands, with a fake main
// window that records every packet and every step it is asked to take.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "LFileCommands.h"
#include "LFirBudget.h"
#include "LFirPackets.h"
#include "LPresetFile.h"
#include "LUnitControl.h"

namespace l_unit_files_test {

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// One recorded packet holds its command code, its payload and whether it went as urgent. The
// device id argument of SendCmd is not kept.
struct Sent {
    std::uint8_t code;
    BSTM data;
    bool urgent;
};

// Stands in for the main window. It owns the coefficient arrays and tap counts that the file code
// reads and writes, answers a fixed device id, and appends each packet passed to SendCmd to sent
// instead of transmitting it.
class FileMain : public LMainServices {
  public:
    // Starts from the state the unit code gives a fresh unit: coefficients from UnitImpulses and
    // tap counts from the Start functions. A channel a file leaves alone therefore still compares
    // equal to UnitImpulses()[0].
    FileMain() {
        inputs = UnitImpulses<InputFirArrays>();
        outputs = UnitImpulses<OutputFirArrays>();
        inputTaps = StartInputFirTaps();
        outputTaps = StartOutputFirTaps();
    }
    bool IsLoading() const override { return loading; }
    std::uint8_t GetDeviceId() const override { return 1; }
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t) override {
        sent.push_back({packet.code, packet.data, urgent});
    }
    // Returns a distinct bit per channel, for example 8 for channel 3, so results that are
    // combined form a mask.
    int SetCurvePending(int channel) override { return 1 << channel; }
    InputFirArrays& InputFirCoeffs() override { return inputs; }
    OutputFirArrays& OutputFirCoeffs() override { return outputs; }
    InputFirTapCounts& InputFirTaps() override { return inputTaps; }
    OutputFirTapCounts& OutputFirTaps() override { return outputTaps; }
    LPresetNameList* RecallPresetList() override { return nullptr; }
    LPresetNameList* StorePresetList() override { return nullptr; }

    // Picks out, in send order, the packets with one command code. The tests index the result by
    // position, so any change in the order packets are sent shows up through it.
    std::vector<Sent> Codes(std::uint8_t code) const {
        std::vector<Sent> r;
        for (const auto& s : sent)
            if (s.code == code) r.push_back(s);
        return r;
    }

    bool loading = false;
    InputFirArrays inputs;
    OutputFirArrays outputs;
    InputFirTapCounts inputTaps{};
    OutputFirTapCounts outputTaps{};
    std::vector<Sent> sent;
};

// Plays the dialogs and window steps around a file command. Each call is written to events as a
// short string, and the dialog and confirm answers come from public fields that a test sets before
// the command runs.
class FakeHost : public LFileHost {
  public:
    explicit FakeHost(FileMain& main) : main(main) {}
    // Returns savePath as it was set; left empty, it acts as a cancelled dialog.
    std::optional<std::string> ChooseSaveFile(PcFileKind kind) override {
        Log(kind == PcFileKind::Preset ? "save-dialog prs" : "save-dialog unt");
        return savePath;
    }
    std::optional<std::string> ChooseOpenFile(PcFileKind kind) override {
        Log(kind == PcFileKind::Preset ? "open-dialog prs" : "open-dialog unt");
        return openPath;
    }
    bool ConfirmOverwrite(const std::string& path) override {
        Log("confirm " + fs::path(path).filename().string());
        return confirm;
    }
    // Only the message key goes into events; the detail is kept in lastDetail so a test can check
    // that a failure gave one.
    void ShowInformation(std::string_view key, std::string_view detail) override {
        Log("info " + std::string(key));
        lastDetail = detail;
    }
    bool IsConnected() const override { return connected; }
    void ResetEqCurvesAll() override { Log("reset-eq"); }
    void SetLinkTimeout(int ms) override { Log("timeout " + std::to_string(ms)); }
    void SetProgressMode(ostrel::ProgressMode mode) override {
        Log("progress-mode " + std::to_string(int(mode)));
    }
    void StopLevelPoll() override { Log("stop-poll"); }
    void StartLevelPoll() override { Log("start-poll"); }
    void ShowProgress(std::string_view key, int maximum) override {
        Log("progress " + std::string(key) + " " + std::to_string(maximum));
    }
    void UpdateAllFromModel() override { Log("update-all"); }
    // Keeps the parsed unit file so a test can compare its header and records with the bytes on
    // disk.
    void BeginUnitDownload(UnitFileContents c) override {
        Log("begin-download");
        contents = std::move(c);
    }
    void ShowUnitDownloadProgress() override { Log("download-progress"); }

    // Sends are only counted when the next step is logged. An entry such as "sent 5" placed before
    // "progress ..." means five packets went out after the previous step and before that one.
    void Log(std::string what) {
        // Packets sent since the last step show up as one "sent N" entry.
        if (main.sent.size() != sentSeen) {
            events.push_back("sent " + std::to_string(main.sent.size() - sentSeen));
            sentSeen = main.sent.size();
        }
        events.push_back(std::move(what));
    }
    // Logs a dummy step to flush any packets sent after the last real step into a final "sent N",
    // then drops the dummy. The list then ends with whatever came last, step or sends.
    std::vector<std::string> Events() {
        Log("end");
        events.pop_back();
        return events;
    }

    FileMain& main;
    std::optional<std::string> savePath, openPath;
    bool confirm = true;
    bool connected = false;
    std::string lastDetail;
    std::vector<std::string> events;
    // How many entries of main.sent have already been folded into a "sent N" entry.
    std::size_t sentSeen = 0;
    UnitFileContents contents;
};

// mkdtemp replaces the XXXXXX in t, in place, with a unique suffix and creates the directory, so
// each test writes into a fresh directory that TearDown removes with everything in it.
class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "ostrel-units-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        dir = t;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Reads a whole file as bytes; a missing file gives an empty result rather than an error.
    static BSTM Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return BSTM(std::istreambuf_iterator<char>(in), {});
    }
    // Writes the bytes exactly as given, replacing any file of that name; the damaged and refused
    // files are built with it.
    static void Put(const std::string& path, const BSTM& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    fs::path dir;
};

// The raw IEEE 754 bit pattern of a float, so a test can place exact words in a file.
std::uint32_t Bits(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// Stores a word least significant byte first, the order in which the readers take coefficient
// words (0x42480000 placed this way reads back as 50.0). bytes must already hold at + 4 bytes.
void PutWord(BSTM& bytes, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(w >> (8 * i));
}

// A model and filters that differ from the defaults everywhere a file carries:
// input A with 512 file taps, input B the identity, input C bypassed with 100
// taps, output 1 a file filter of 64 taps, output 2 a designed low pass.
void MakeWork(LUnitControl& m, FileMain& main) {
    unit::Image& im = m.image;
    // Fills 14 bytes from kPresetName with letters cycling from 'a'; the loading test expects the
    // 0x26 packet to carry 14 image bytes, from 2 to 16.
    for (std::size_t i = unit::kPresetName; i < unit::kPresetName + 14; ++i)
        im[i] = static_cast<std::uint8_t>('a' + i % 26);
    const auto rec = [](int c) { return unit::RecordOffset(c); };
    // Input A gets bypass word 0 and 512 taps, so its coefficients are sent as 0x4E packets: 43 of
    // them, at up to 12 coefficients each.
    unit::WriteU16(im, rec(0) + unit::kInFirTaps, 512);
    unit::WriteU16(im, rec(0) + unit::kInFirBypass, 0);
    // Input C keeps its bypass but has 100 taps; its coefficients are still saved and sent, in 9
    // packets.
    unit::WriteU16(im, rec(2) + unit::kInFirTaps, 100);
    unit::WriteU16(im, rec(1) + unit::kInGain, 200);
    unit::WriteU16(im, rec(3) + unit::kInDelay, 4800);
    // Output 1's first value, 2, comes back as the mode in the second round of 0x4C packets for
    // channel 4; output 2's first value, 1, does the same for channel 5.
    FIR_PARAM out1{2, 10, 250, 3, 4, 4, 2, 110, 300, 64};
    out1.Write(std::span<std::uint8_t, 16>(im.data() + rec(4) + unit::kOutFirParam, 16));
    FIR_PARAM out2{1, 0, 300, 0, 0, 1, 6, 110, 200, 8};
    out2.Write(std::span<std::uint8_t, 16>(im.data() + rec(5) + unit::kOutFirParam, 16));
    // One bit per channel: 0x5 sets bits 0 and 2 (inputs A and C) and 0x81 sets bits 0 and 7
    // (outputs 1 and 8), which the closing mute packets of a load repeat.
    unit::WriteU16(im, unit::kInputMute, 0x5);
    unit::WriteU16(im, unit::kOutputMute, 0x81);
    // 0x0A11 sets bits 0, 4, 9 and 11, so the 0x5D packets for those channels carry 1 and the rest
    // carry 0.
    unit::WriteU16(im, unit::kSourceSum, 0x0A11);
    // Output 4's band bypass word with bit 8 set; it comes back as output 4's band 8 packet ending
    // in 1.
    unit::WriteU16(im, unit::kOutputBandBypass + 2 * 3, 0x100);
    im[unit::kFirNames + 8 * 11] = 'Z';

    // Zeroing each array first makes the words past the tap count defined, so whole arrays can be
    // compared after a round trip.
    auto& a = main.inputs[0];
    std::fill(a.begin(), a.end(), 0.0f);
    for (int k = 0; k < 512; ++k) a[k] = 0.01f * static_cast<float>(k % 37) - 0.2f;
    auto& c = main.inputs[2];
    std::fill(c.begin(), c.end(), 0.0f);
    for (int k = 0; k < 100; ++k) c[k] = 0.5f / static_cast<float>(k + 1);
    auto& o1 = main.outputs[0];
    std::fill(o1.begin(), o1.end(), 0.0f);
    for (int k = 0; k < 64; ++k) o1[k] = -0.25f + 0.01f * static_cast<float>(k);
    main.outputs[1][3] = 0.7f;  // a designed filter: not in the file, read back as the identity
}

}  // namespace

// Saves, reads back into a second model, and serializes again. The layout checked is a 16-byte
// header, image bytes 2 to 1350 at offsets 16 to 1364, then 65536 coefficient bytes and CR LF:
// 66902 bytes in all.
TEST_F(Files, PresetRoundTripIsExact) {
    FileMain mainA;
    LUnitControl a(mainA);
    MakeWork(a, mainA);
    FakeHost hostA(mainA);
    // The dialog's upper-case extension is written in lower case, so the file is read back from
    // "live.prs" and no "live.PRS" exists.
    hostA.savePath = Path("live.PRS");
    ASSERT_TRUE(SavePresetFile(a, hostA, hostA));
    const BSTM file = Get(Path("live.prs"));
    ASSERT_EQ(file.size(), 66902u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "***OstrelV010***");
    EXPECT_TRUE(std::equal(file.begin() + 16, file.begin() + 1364, a.image.begin() + 2));
    EXPECT_EQ(file[66900], 0x0D);
    EXPECT_EQ(file[66901], 0x0A);
    EXPECT_TRUE(mainA.sent.empty());  // saving sends nothing
    EXPECT_FALSE(fs::exists(Path("live.PRS")));

    // Into a model and filters that hold something else.
    FileMain mainB;
    LUnitControl b(mainB);
    // Image bytes 0 and 1, and those from 1350 on, are not in the file. Values set in the image
    // here let the checks below tell bytes the load overwrote from bytes it had to keep.
    b.image[0] = 0x42;
    b.image[unit::kDelayUnit] = 2;
    b.image[unit::kInputEqBypass] = 0x3;
    b.image[unit::kTestLevel] = 17;
    // Filling every filter with 0.3 makes any channel the load did not write stand out against the
    // saved filters.
    for (auto& ch : mainB.inputs) ch.fill(0.3f);
    for (auto& ch : mainB.outputs) ch.fill(0.3f);
    const unit::Image before = b.image;
    FakeHost hostB(mainB);
    hostB.openPath = Path("live.prs");
    ASSERT_TRUE(OpenPresetFile(b, hostB));

    EXPECT_TRUE(std::equal(b.image.begin() + 2, b.image.begin() + 1350, a.image.begin() + 2));
    EXPECT_TRUE(std::equal(b.image.begin(), b.image.begin() + 2, before.begin()));
    EXPECT_TRUE(std::equal(b.image.begin() + 1350, b.image.end(), before.begin() + 1350));
    // Every input matches what was saved. Of the outputs, only output 1 does: output 2's designed
    // filter and outputs 3 to 8 come back as the impulse.
    EXPECT_EQ(mainB.inputs, mainA.inputs);
    EXPECT_EQ(mainB.outputs[0], mainA.outputs[0]);
    auto impulse = UnitImpulses<OutputFirArrays>()[0];
    EXPECT_EQ(mainB.outputs[1], impulse);
    for (int o = 2; o < 8; ++o) EXPECT_EQ(mainB.outputs[o], impulse) << o;

    // And the file written again from what was read is the same file.
    EXPECT_EQ(b.SerializePreset(), BSTM(file.begin(), file.end() - 2));
}

// Loads a preset while connected and checks the stream. All twelve channels are muted first, then
// the name, every parameter, the closing mutes and a final 0x40. Every packet is urgent, and all
// of them go out between stop-poll and the progress step.
TEST_F(Files, LoadingSendsEveryParameterInOrder) {
    FileMain mainA;
    LUnitControl a(mainA);
    MakeWork(a, mainA);
    // SerializePreset plus CR LF gives the bytes a save writes, as the round-trip test shows.
    BSTM file = a.SerializePreset();
    file.push_back(0x0D);
    file.push_back(0x0A);
    Put(Path("p.prs"), file);

    FileMain main;
    LUnitControl m(main);
    FakeHost host(main);
    host.connected = true;
    host.openPath = Path("p.prs");
    ASSERT_TRUE(OpenPresetFile(m, host));
    EXPECT_EQ(host.Events(),
              (std::vector<std::string>{
                  "open-dialog prs", "reset-eq", "timeout 50000", "progress-mode 12", "stop-poll",
                  "sent " + std::to_string(main.sent.size()),
                  "progress SID_DOWNLOAD_PARAMETER 1280", "start-poll", "update-all"}));
    for (const auto& s : main.sent) EXPECT_TRUE(s.urgent);
    ASSERT_GE(main.sent.size(), 12u);
    // Channels 0 to 11 are muted before any other parameter is sent.
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(main.sent[c].code, 0x35);
        EXPECT_EQ(main.sent[c].data, (BSTM{static_cast<std::uint8_t>(c), 1}));
    }
    EXPECT_EQ(main.sent[12].code, 0x26);
    // Packet 12 carries the 14 name bytes set by MakeWork.
    EXPECT_EQ(main.sent[12].data, BSTM(a.image.begin() + 2, a.image.begin() + 16));
    EXPECT_EQ(main.sent.back().code, 0x40);

    // The closing mutes restore the file's mute words: inputs A and C, outputs 1 and 8.
    std::vector<BSTM> lastMutes;
    // The twelve packets just before the final 0x40 are one mute per channel in channel order, so
    // index 4 is output 1 and index 11 is output 8.
    for (std::size_t i = main.sent.size() - 13; i < main.sent.size() - 1; ++i) {
        EXPECT_EQ(main.sent[i].code, 0x35);
        lastMutes.push_back(main.sent[i].data);
    }
    EXPECT_EQ(lastMutes[0], (BSTM{0, 1}));
    EXPECT_EQ(lastMutes[1], (BSTM{1, 0}));
    EXPECT_EQ(lastMutes[2], (BSTM{2, 1}));
    EXPECT_EQ(lastMutes[4], (BSTM{4, 1}));
    EXPECT_EQ(lastMutes[5], (BSTM{5, 0}));
    EXPECT_EQ(lastMutes[11], (BSTM{11, 1}));

    // Counts per command of one whole preset.
    std::map<std::uint8_t, int> count;
    for (const auto& s : main.sent) ++count[s.code];
    EXPECT_EQ(count[0x3D], 12);             // channel names
    EXPECT_EQ(count[0x3E], 4);              // gates
    EXPECT_EQ(count[0x30], 4);              // compressors
    EXPECT_EQ(count[0x3F], 8);              // limiters
    EXPECT_EQ(count[0x41], 32);             // mix gains
    EXPECT_EQ(count[0x33], 4 * 8 + 8 * 9);  // PEQ bands
    EXPECT_EQ(count[0x5D], 12);
    EXPECT_EQ(count[0x5B], 12);
    EXPECT_EQ(count[0x4B], 8);
    EXPECT_EQ(count[0x4C], 16);  // IIR while loading, then the file's mode
    EXPECT_EQ(count[0x4F], 8);   // bypassed while loading, then the file's word
    // FIR: A 512 taps (43), C 100 taps (9), output 1 64 taps (6); the rest identity.
    EXPECT_EQ(count[0x4E], 43 + 9 + 6);
    EXPECT_EQ(count[0x58], 2 + 2 + 7);  // input B, input D, outputs 2..8

    const auto sums = main.Codes(0x5D);
    EXPECT_EQ(sums[0].data, (BSTM{0, 1}));
    EXPECT_EQ(sums[1].data, (BSTM{1, 0}));
    EXPECT_EQ(sums[4].data, (BSTM{4, 1}));
    EXPECT_EQ(sums[9].data, (BSTM{9, 1}));
    EXPECT_EQ(sums[11].data, (BSTM{11, 1}));
    const auto peq = main.Codes(0x33);
    // Output 4's bands come after 4 inputs of 8 bands and 3 outputs of 9 bands, so index 4 × 8 + 3
    // × 9 + 8 is its band 8, whose bypass bit the file set.
    EXPECT_EQ(peq[4 * 8 + 3 * 9 + 8].data.back(), 1);  // output 4, band 8 bypassed
    EXPECT_EQ(peq[4 * 8 + 3 * 9 + 7].data.back(), 0);
    const auto modes = main.Codes(0x4C);
    // The first eight 0x4C packets set channels 4 to 11 to mode 0. The second eight carry the
    // file's values: 2 for output 1 and 1 for output 2.
    EXPECT_EQ(modes[0].data, (BSTM{4, 0}));
    EXPECT_EQ(modes[8].data, (BSTM{4, 2}));
    EXPECT_EQ(modes[9].data, (BSTM{5, 1}));
    const auto bypass = main.Codes(0x4F);
    // The four inputs are bypassed with 1 during the load, and then the file's words follow. Input
    // A's word 0 lets its filter run, while input B stays at 1.
    EXPECT_EQ(bypass[0].data, (BSTM{0, 1}));
    EXPECT_EQ(bypass[4].data, (BSTM{0, 0}));
    EXPECT_EQ(bypass[5].data, (BSTM{1, 1}));
    const auto resets = main.Codes(0x58);
    // Each input takes two blocks and each output one. So input B resets blocks 2 and 3, input D
    // blocks 6 and 7, and outputs 2 to 8 blocks 9 to 15.
    EXPECT_EQ(resets[0].data, (BSTM{2, 0}));  // input B: blocks 2 and 3
    EXPECT_EQ(resets[1].data, (BSTM{3, 0}));
    EXPECT_EQ(resets.back().data, (BSTM{15, 0}));
    // Each 0x4E packet starts with the channel, with a little-endian tap count at bytes 2 and 3
    // (512 is 0x00 0x02). fir[43] is input C's first packet, right after input A's 43.
    const auto fir = main.Codes(0x4E);
    EXPECT_EQ(fir[0].data[0], 0);
    EXPECT_EQ(fir[0].data[2], 0x00);  // 512 taps
    EXPECT_EQ(fir[0].data[3], 0x02);
    EXPECT_EQ(fir[43].data[0], 2);
    EXPECT_EQ(fir[43].data[2], 100);
}

// Loads, while offline, a preset with damaged coefficient words and out-of-range fields. A
// coefficient out of range gives its channel the impulse, one message covers the whole file, and
// fields no control can show are clamped.
TEST_F(Files, ADamagedBodyMakesTheIdentityAndIsBroughtIntoRange) {
    FileMain mainA;
    LUnitControl a(mainA);
    // Outputs 3 to 8 and input D read their filters from the file.
    for (int c : {3, 6, 7, 8, 9, 10, 11}) {
        if (c == 3) {
            unit::WriteU16(a.image, unit::RecordOffset(3) + unit::kInFirBypass, 0);
            unit::WriteU16(a.image, unit::RecordOffset(3) + unit::kInFirTaps, 60000);
            continue;
        }
        FIR_PARAM p{2, 0, 300, 0, 0, 4, 0, 0, 0, 4};
        p.Write(std::span<std::uint8_t, 16>(a.image.data() + unit::RecordOffset(c) + 18, 16));
    }
    BSTM file = a.SerializePreset();
    file.push_back(0x0D);
    file.push_back(0x0A);
    // Offset of coefficient k in a channel's slot: coefficient data starts at file offset 1364,
    // after the header and the image bytes.
    const auto word = [](int channel, int k) { return 1364 + FirSlotOffset(channel) + 4 * k; };
    // Input D: 2048 good words although its count claims 60000.
    for (int k = 0; k < 2048; ++k) PutWord(file, word(3, k), Bits(0.001f));
    // Output 3: 50.0 is accepted.
    PutWord(file, word(6, 0), 0x42480000);
    PutWord(file, word(6, 1), Bits(0.5f));
    // Output 4: 50.5 after a good word: identity and a message.
    PutWord(file, word(7, 0), Bits(0.5f));
    PutWord(file, word(7, 1), 0x424A0000);
    // Output 5: 50.5 first: identity, and told as a later word is.
    PutWord(file, word(8, 0), 0x424A0000);
    PutWord(file, word(8, 1), Bits(0.5f));
    // Output 6: a NaN after a good word is refused like 50.5.
    PutWord(file, word(9, 0), Bits(0.5f));
    PutWord(file, word(9, 1), Bits(std::numeric_limits<float>::quiet_NaN()));
    // Output 7: -1e30 after a good word is refused as +1e30 would be.
    PutWord(file, word(10, 0), Bits(0.5f));
    PutWord(file, word(10, 1), Bits(-1e30f));
    // Output 8: -50.0 is accepted, as 50.0 is.
    PutWord(file, word(11, 0), Bits(0.25f));
    PutWord(file, word(11, 1), Bits(-50.0f));
    // Values no control can show: gain, delay, a Q index (image byte i sits
    // at file offset 16 + i - 2).
    const auto at = [](std::size_t imageOffset) { return 16 + imageOffset - 2; };
    for (std::size_t field :
         {unit::RecordOffset(1) + unit::kInGain, unit::RecordOffset(5) + unit::kOutDelay}) {
        // 0xFFFF written into input B's gain word and output 2's delay word.
        file[at(field)] = 0xFF;
        file[at(field) + 1] = 0xFF;
    }
    // Byte 4 of output 3's band 2 is set to 250, beyond what a control can show; it comes back as
    // a Q of 100.
    file[at(unit::RecordOffset(6) + unit::kOutPeq + PEQ_PARAM::kSize * 2 + 4)] = 250;
    Put(Path("bad.prs"), file);

    FileMain main;
    LUnitControl m(main);
    FakeHost host(main);
    host.openPath = Path("bad.prs");
    ASSERT_TRUE(OpenPresetFile(m, host));
    int messages = 0;
    for (const auto& e : host.events) messages += e == "info SID_INFO_ERROR_FIR_COEFF";
    EXPECT_EQ(messages, 1);        // one message for the file, not one per damaged channel
    EXPECT_EQ(m.GetGain(1), 400);  // +12 dB
    // The delay of 0xFFFF comes back as 65280, which is 0xFF00.
    EXPECT_EQ(m.GetDelay(5), 65280);
    EXPECT_EQ(m.GetPeqBand(6, 2).q, 100);
    const auto gains = main.Codes(0x34);
    ASSERT_GT(gains.size(), 1u);
    // The second gain packet carries input B's clamped 400 as 0x90 0x01, least significant byte
    // first.
    EXPECT_EQ(gains[1].data, (BSTM{1, 0x90, 0x01}));
    EXPECT_EQ(main.outputs[2][0], 50.0f);
    EXPECT_EQ(main.outputs[2][1], 0.5f);
    const auto impulse = UnitImpulses<OutputFirArrays>()[0];
    EXPECT_EQ(main.outputs[3], impulse);
    EXPECT_EQ(main.outputs[4], impulse);
    EXPECT_EQ(main.outputs[5], impulse);
    EXPECT_EQ(main.outputs[6], impulse);
    EXPECT_EQ(main.outputs[7][1], -50.0f);
    // Input D keeps all 2048 coefficients, the last one included, although its count claimed
    // 60000.
    EXPECT_EQ(main.inputs[3][2047], 0.001f);

    // Input D's packets stop at its 2048 coefficients and announce 2048.
    int inputD = 0;
    // 2048 coefficients at 12 a packet take 171 packets, and each one announces 0x0800 taps.
    for (const auto& s : main.Codes(0x4E)) {
        if (s.data[0] != 3) continue;
        ++inputD;
        EXPECT_EQ(s.data[2], 0x00);
        EXPECT_EQ(s.data[3], 0x08);
    }
    EXPECT_EQ(inputD, 171);
    // Offline: no progress mode, no 0x40, no progress window; the model is still shown.
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "progress-mode 12"), 0);
    EXPECT_TRUE(main.Codes(0x40).empty());
    EXPECT_EQ(host.events.back(), "update-all");
}

// Any file that is not exactly a preset file is refused before anything changes. This covers one
// byte short, one byte long, a changed first header byte, a file the size of a unit file, and a
// missing file. Model, filters and packets all stay as they were, even when connected.
TEST_F(Files, RefusedPresetFilesChangeNothing) {
    FileMain mainA;
    LUnitControl a(mainA);
    BSTM good = a.SerializePreset();
    good.push_back(0x0D);
    good.push_back(0x0A);
    BSTM shortFile(good.begin(), good.end() - 1), longFile(good), foreign(good);
    longFile.push_back(0);
    foreign[0] = '#';
    Put(Path("short.prs"), shortFile);
    Put(Path("long.prs"), longFile);
    Put(Path("foreign.prs"), foreign);
    Put(Path("unit.prs"), BSTM(kUnitFileSize, 0));

    for (const char* name : {"short.prs", "long.prs", "foreign.prs", "unit.prs", "missing.prs"}) {
        FileMain main;
        LUnitControl m(main);
        MakeWork(m, main);
        const unit::Image image = m.image;
        const InputFirArrays inputs = main.inputs;
        const OutputFirArrays outputs = main.outputs;
        FakeHost host(main);
        host.connected = true;
        host.openPath = Path(name);
        // The error message is the only step after the dialog; no EQ reset, timeout or poll change
        // comes before the refusal.
        EXPECT_FALSE(OpenPresetFile(m, host)) << name;
        EXPECT_EQ(host.Events(),
                  (std::vector<std::string>{"open-dialog prs", "info SID_INFO_ERROR_FILE"}))
            << name;
        EXPECT_EQ(m.image, image) << name;
        EXPECT_EQ(main.inputs, inputs) << name;
        EXPECT_EQ(main.outputs, outputs) << name;
        EXPECT_TRUE(main.sent.empty()) << name;
    }

    // A cancelled dialog does nothing at all.
    FileMain main;
    LUnitControl m(main);
    FakeHost host(main);
    EXPECT_FALSE(OpenPresetFile(m, host));
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"open-dialog prs"}));
}

// A name without an extension gets .prs appended, and when that file exists the host is asked to
// confirm. Declining keeps the old bytes, and accepting replaces them with a full preset file.
TEST_F(Files, SavingAsksBeforeTheExtensionRuleOverwritesAndReportsFailure) {
    FileMain main;
    LUnitControl m(main);
    FakeHost host(main);
    Put(Path("live.prs"), BSTM{1, 2, 3});
    host.savePath = Path("live");
    host.confirm = false;
    EXPECT_FALSE(SavePresetFile(m, host, host));
    EXPECT_EQ(Get(Path("live.prs")), (BSTM{1, 2, 3}));
    host.confirm = true;
    EXPECT_TRUE(SavePresetFile(m, host, host));
    EXPECT_EQ(Get(Path("live.prs")).size(), kPresetFileSize);
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"save-dialog prs", "confirm live.prs",
                                                       "save-dialog prs", "confirm live.prs"}));

    // The name the dialog already asked about is not asked again.
    FakeHost again(main);
    again.savePath = Path("live.prs");
    EXPECT_TRUE(SavePresetFile(m, again, again));
    EXPECT_EQ(again.Events(), (std::vector<std::string>{"save-dialog prs"}));

    // A folder that does not exist: reported, nothing written.
    FakeHost failing(main);
    failing.savePath = Path("no/such/dir/x.prs");
    EXPECT_FALSE(SavePresetFile(m, failing, failing));
    EXPECT_EQ(failing.Events(),
              (std::vector<std::string>{"save-dialog prs", "info SID_INFO_ERROR_SAVE_FILE"}));
    // The detail carries the failure's text; only its presence is checked.
    EXPECT_FALSE(failing.lastDetail.empty());

    // Cancelled: nothing.
    FakeHost cancel(main);
    EXPECT_FALSE(SavePresetFile(m, cancel, cancel));
    EXPECT_EQ(cancel.Events(), (std::vector<std::string>{"save-dialog prs"}));
}

// Writes a unit file from 30 presets and their coefficient images and checks its layout. It then
// starts a download from that file, first offline and then online.
TEST_F(Files, UnitFileWriteAndDownloadStart) {
    FileMain main;
    LUnitControl m(main);
    // The 31 header bytes, 0xA0 to 0xBE, land at file offsets 16 to 46.
    for (std::size_t i = 0; i < m.unitHeader.size(); ++i)
        m.unitHeader[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Each preset's coefficient image; preset 7's image keeps its 0xFF fill.
    std::vector<BSTM> images(30, BSTM(kFirImageSize, 0xFF));
    for (int p = 0; p < 30; ++p) {
        if (p == 6) continue;  // preset 7 is empty
        m.presetFlags[p] = 1;
        m.presets[p].index = static_cast<std::uint8_t>(p + 1);
        m.presets[p].image.fill(static_cast<std::uint8_t>(p));
        images[p].assign(kFirImageSize, static_cast<std::uint8_t>(0x10 + p));
    }
    FakeHost host(main);
    host.savePath = Path("rig.UNT");
    ASSERT_TRUE(m.WriteUnitFile(images, host, host));
    const BSTM file = Get(Path("rig.unt"));
    ASSERT_EQ(file.size(), 2006717u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 16), "***OstrelV010***");
    EXPECT_EQ(file[16], 0xA0);
    EXPECT_EQ(file[46], 0xA0 + 30);
    // After the 47 header bytes, each preset takes 66889 bytes: an index byte, 1350 image bytes,
    // 65536 coefficient bytes and CR LF. 47 + 30 × 66889 = 2006717.
    const auto record = [&](int p) { return file.begin() + 47 + 66889 * p; };
    // Preset 3 is record 2: index 3, image bytes filled with 2, coefficients with 0x12.
    EXPECT_EQ(record(2)[0], 3);
    EXPECT_EQ(record(2)[1350], 2);
    EXPECT_EQ(record(2)[1351], 0x12);
    // Preset 7 has no flag, so its index and image bytes are written as 0x64 and its coefficients
    // as 0xFF.
    EXPECT_TRUE(std::all_of(record(6), record(6) + 1351, [](auto b) { return b == 0x64; }));
    EXPECT_TRUE(std::all_of(record(6) + 1351, record(6) + 66887, [](auto b) { return b == 0xFF; }));
    EXPECT_EQ(record(29)[66887], 0x0D);
    EXPECT_EQ(record(29)[66888], 0x0A);

    // Starting the download from it.
    FakeHost offline(main);
    offline.openPath = Path("rig.unt");
    // Without a connection, the download is refused before any dialog opens.
    EXPECT_FALSE(DownloadUnitFile(m, offline));
    EXPECT_EQ(offline.Events(), (std::vector<std::string>{"info SID_INFO_CON_FIRST"}));

    FakeHost online(main);
    online.connected = true;
    online.openPath = Path("rig.unt");
    ASSERT_TRUE(DownloadUnitFile(m, online));
    // The file is read and handed to the host before the single 0x23 packet goes out.
    EXPECT_EQ(online.Events(), (std::vector<std::string>{"open-dialog unt", "begin-download",
                                                         "sent 1", "download-progress"}));
    ASSERT_EQ(main.sent.size(), 1u);
    EXPECT_EQ(main.sent[0].code, 0x23);
    EXPECT_TRUE(main.sent[0].urgent);
    EXPECT_EQ(online.contents.header, BSTM(m.unitHeader.begin(), m.unitHeader.end()));
    ASSERT_EQ(online.contents.records.size(), 30u);
    // Each record is kept whole, from the index byte through CR LF.
    EXPECT_EQ(online.contents.records[29], BSTM(record(29), record(29) + 66889));
}

// Opening a unit file for download checks the coefficients in every preset's record. A word whose
// magnitude exceeds 50 empties its channel's whole slot to 0xFF bytes, even in a preset with no
// flag. One message comes before the download starts.
TEST_F(Files, AUnitFileCoefficientOutOfRangeEmptiesItsChannelAndIsToldOnce) {
    FileMain main;
    LUnitControl m(main);
    std::vector<BSTM> images(30, LUnitControl::EmptyFirImage());
    // Writes consecutive words from the start of one channel's slot in one preset's coefficient
    // image.
    const auto put = [&](int preset, int channel, std::initializer_list<float> values) {
        std::size_t at = FirSlotOffset(channel);
        for (float v : values) {
            PutWord(images[std::size_t(preset)], at, Bits(v));
            at += 4;
        }
    };
    put(1, 4, {0.5f, -1e30f});       // output 1 of preset 2: refused after a good word
    put(4, 1, {-50.0f, 0.25f});      // input B of preset 5: in range
    put(8, 6, {-60.0f, 0.25f});      // output 3 of preset 9: refused first, emptied too
    put(12, 11, {0.1f, -50.0001f});  // output 8 of preset 13, an empty preset's record
    const BSTM file = m.SerializeUnit(images);
    Put(Path("hot.unt"), file);

    FakeHost host(main);
    host.connected = true;
    host.openPath = Path("hot.unt");
    ASSERT_TRUE(DownloadUnitFile(m, host));
    EXPECT_EQ(host.Events(),
              (std::vector<std::string>{"open-dialog unt", "info SID_INFO_ERROR_FIR_COEFF",
                                        "begin-download", "sent 1", "download-progress"}));
    // A channel's slot in a record the host received: FirCapacity words of 4 bytes, starting at
    // kUnitRecordFirOffset plus the channel's slot offset.
    const auto slot = [&](int preset, int channel) {
        const BSTM& r = host.contents.records[std::size_t(preset)];
        const auto first =
            r.begin() + std::ptrdiff_t(kUnitRecordFirOffset + FirSlotOffset(channel));
        return BSTM(first, first + FirCapacity(channel) * 4);
    };
    const auto image = [&](int preset, int channel) {
        const BSTM& im = images[std::size_t(preset)];
        const auto first = im.begin() + std::ptrdiff_t(FirSlotOffset(channel));
        return BSTM(first, first + FirCapacity(channel) * 4);
    };
    // An output slot is 4096 bytes, 1024 words, and all of it is emptied, the good first word
    // included.
    EXPECT_EQ(slot(1, 4), BSTM(4096, 0xFF));
    // In-range words pass unchanged, so the slot equals what was written, -50.0 included.
    EXPECT_EQ(slot(4, 1), image(4, 1));
    EXPECT_EQ(slot(8, 6), BSTM(4096, 0xFF));
    EXPECT_EQ(slot(12, 11), BSTM(4096, 0xFF));

    // A file in range starts without a word.
    images[1] = images[8] = images[12] = LUnitControl::EmptyFirImage();
    Put(Path("fine.unt"), m.SerializeUnit(images));
    FakeHost fine(main);
    fine.connected = true;
    fine.openPath = Path("fine.unt");
    ASSERT_TRUE(DownloadUnitFile(m, fine));
    const auto events = fine.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "info SID_INFO_ERROR_FIR_COEFF"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "begin-download"), 1);
}

// Unit files refused for their size, for a changed last header byte, or because they are missing
// report the download error right after the dialog and send nothing.
TEST_F(Files, RefusedUnitFilesStartNothing) {
    FileMain main;
    LUnitControl m(main);
    const BSTM good = m.SerializeUnit(std::vector<BSTM>(30, LUnitControl::EmptyFirImage()));
    ASSERT_EQ(good.size(), kUnitFileSize);
    BSTM shortFile(good.begin(), good.begin() + 40577), longFile(good), foreign(good);
    longFile.push_back(0);
    foreign[15] = '-';
    Put(Path("short.unt"), shortFile);
    Put(Path("long.unt"), longFile);
    Put(Path("foreign.unt"), foreign);
    for (const char* name : {"short.unt", "long.unt", "foreign.unt", "missing.unt"}) {
        FakeHost host(main);
        host.connected = true;
        host.openPath = Path(name);
        EXPECT_FALSE(DownloadUnitFile(m, host)) << name;
        EXPECT_EQ(host.Events(),
                  (std::vector<std::string>{"open-dialog unt", "info SID_INFO_ERROR_DOWNLAOD"}))
            << name;
        EXPECT_TRUE(main.sent.empty()) << name;
    }
}

}  // namespace l_unit_files_test
