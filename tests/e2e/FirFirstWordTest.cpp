// A damaged first coefficient word, in a preset or unit file opened through
// the File menu or in the device's own FIR memory read while connecting, is
// told as a damaged later word is: one "FIR Coefficient Error!!" for the file
// or the read, however many channels it hits. Only the end word FF FF FF FF
// there means an empty channel, and that is not told.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <bit>
#include <fstream>
#include <limits>
#include <span>

#include "E2eRig.h"
#include "LPresetFile.h"
#include "TestPump.h"

namespace fir_first_word_test {

using e2e::Rig;

namespace {

constexpr const char* kFirCoeffError = "SID_INFO_ERROR_FIR_COEFF";
constexpr std::uint32_t kEndWord = 0xFFFFFFFF;
constexpr int kInputB = 1, kOutput3 = 6;

void PutWord(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(w >> (8 * i));
}

std::string Write(const std::string& path, const BSTM& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

struct FirstWord {
    const char* what;
    std::uint32_t word;
    bool told;
    float coefficient0;  // what the channel holds afterwards
};

const std::vector<FirstWord>& FirstWords() {
    static const std::vector<FirstWord> cases = {
        {"-60", std::bit_cast<std::uint32_t>(-60.0f), true, 1.0f},
        {"-1e30", std::bit_cast<std::uint32_t>(-1e30f), true, 1.0f},
        {"NaN", std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()), true, 1.0f},
        {"50.5", 0x424A0000, true, 1.0f},
        {"+inf", std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity()), true, 1.0f},
        {"the end word: an empty channel", kEndWord, false, 1.0f},
        {"0.5", std::bit_cast<std::uint32_t>(0.5f), false, 0.5f},
    };
    return cases;
}

// The one message, or none, for the word first in input B and output 3, and
// what the two channels hold.
void ExpectToldAndHeld(const Rig& rig, const FirstWord& c) {
    EXPECT_EQ(rig.info.shown,
              c.told ? std::vector<std::string>{kFirCoeffError} : std::vector<std::string>{});
    for (const auto* coeffs :
         {rig.w.inputFirCoeffs[kInputB].data(), rig.w.outputFirCoeffs[kOutput3 - 4].data()}) {
        EXPECT_EQ(coeffs[0], c.coefficient0);
        EXPECT_EQ(coeffs[1], 0.0f);
    }
}

// Records each message with the window's sequence state at that moment.
struct StateAtMessage : ostrel::LInformation {
    explicit StateAtMessage(TfmMain& main) : w(main) {}
    void ShowInformation(std::string_view key, std::string_view) override {
        shown.emplace_back(key);
        states.push_back(w.sequences->sequenceState);
    }
    TfmMain& w;
    std::vector<std::string> shown;
    std::vector<SequenceState> states;
};

}  // namespace

TEST(FirFirstWord, APresetFileToldOnceForItsDamagedFirstWords) {
    Rig rig;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BSTM good = rig.w.unitControl->SerializePreset();
    good.insert(good.end(), {0x0D, 0x0A});
    const std::size_t fir = ostrel::kPresetFileFirOffset;
    for (const FirstWord& c : FirstWords()) {
        SCOPED_TRACE(c.what);
        BSTM file = good;
        // The same word first in two channels: one message for the file.
        PutWord(file, fir + ostrel::FirSlotOffset(kInputB), c.word);
        PutWord(file, fir + ostrel::FirSlotOffset(kOutput3), c.word);
        rig.files.path = Write(dir.filePath("first.prs").toStdString(), file);
        rig.info.shown.clear();
        rig.w.MenuItem("Open")->trigger();
        ExpectToldAndHeld(rig, c);
    }
}

TEST(FirFirstWord, AUnitFileToldOnceBeforeItsDownloadStarts) {
    Rig rig;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StateAtMessage info(rig.w);
    rig.w.information = &info;
    const auto download = [&](const std::vector<BSTM>& images) {
        info.shown.clear();
        info.states.clear();
        EXPECT_TRUE(rig.ConnectAndRead());
        rig.files.path =
            Write(dir.filePath("unit.unt").toStdString(), rig.w.unitControl->SerializeUnit(images));
        rig.w.MenuItem("Download")->trigger();
        EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::DownloadStarted);
        // The download ends by restarting the device, which closes the link.
        EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.w.netLink() == nullptr; },
                                           std::chrono::seconds(60)));
    };

    // Each damaged word first in a channel of its own preset, inputs and
    // outputs alike; an end word and a good word first in two more.
    std::vector<BSTM> images(30, LUnitControl::EmptyFirImage());
    int preset = 0;
    for (const FirstWord& c : FirstWords()) {
        const int channel = preset % 2 ? kOutput3 : kInputB;
        PutWord(images[std::size_t(preset)], ostrel::FirSlotOffset(channel), c.word);
        preset += 3;
    }
    download(images);
    EXPECT_EQ(info.shown, std::vector<std::string>{kFirCoeffError});
    EXPECT_EQ(info.states, std::vector<SequenceState>{SequenceState::Idle});

    // One damaged word alone is enough to be told.
    for (const FirstWord& c : FirstWords()) {
        if (!c.told) continue;
        SCOPED_TRACE(c.what);
        images.assign(30, LUnitControl::EmptyFirImage());
        PutWord(images[7], ostrel::FirSlotOffset(kOutput3), c.word);
        download(images);
        EXPECT_EQ(info.shown, std::vector<std::string>{kFirCoeffError});
    }

    // The end word and a good word first: nothing to tell.
    images.assign(30, LUnitControl::EmptyFirImage());
    PutWord(images[4], ostrel::FirSlotOffset(kOutput3), std::bit_cast<std::uint32_t>(0.5f));
    PutWord(images[4], ostrel::FirSlotOffset(kInputB), kEndWord);
    download(images);
    EXPECT_TRUE(info.shown.empty());
}

TEST(FirFirstWord, TheDevicesFirMemoryToldOnceWhileConnecting) {
    for (const FirstWord& c : FirstWords()) {
        SCOPED_TRACE(c.what);
        Rig rig;
        // The same word first in two live channels, an input and an output;
        // each has the end word after it.
        rig.Device([&](devsim::DeviceSim& d) {
            for (int channel : {kInputB, kOutput3})
                PutWord(d.fir[0], ostrel::FirSlotOffset(channel), c.word);
        });
        // The message follows the FIR read, long before the parameters end the read.
        ASSERT_TRUE(rig.ConnectAndRead());
        ExpectToldAndHeld(rig, c);
    }
}

}  // namespace fir_first_word_test
