// Device presets and whole-unit transfers against the simulated device.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>

#include "E2eRig.h"
#include "LCmd.h"
#include "LPresetFile.h"
#include "LUnitRecords.h"
#include "TempDir.h"
#include "TestPump.h"

namespace presets_test {

using namespace testsupport;

using e2e::Rig;

namespace {

// The device has been told that the stored-preset reads are over (0x24 with 31).
bool EndedUpload(Rig& rig) {
    // Only the last request counts, so this turns true once the closing 0x24 with argument 31 has
    // gone out and nothing after it.
    const auto requests = rig.Requests();
    return !requests.empty() && requests.back()[5] == 0x24 && requests.back()[6] == 31;
}

// A preset the device has stored starts with FF in its reserved word.
void Store(devsim::DeviceSim& d, int n) {
    // n is one-based, so preset 2 lives in presets[1]. The FF FF mark ends up as the second byte
    // of the preset's upload record (see r7[1]); without any stored preset, StartUpload shows
    // SID_INFO_NO_SAVE_EXIST.
    auto& slot = d.presets[std::size_t(n - 1)];
    slot.present = true;
    slot.image[0] = 0xFF;
    slot.image[1] = 0xFF;
}

// Waiting for a whole store needs both conditions: the sequence back to idle and the progress
// window closed.
bool Idle(Rig& rig) {
    return rig.w.sequences->sequenceState == SequenceState::Idle && !rig.progress.shown;
}

void PutFloat(devsim::DeviceSim::FirImage& fir, std::size_t at, float v) {
    // Writes the float's bit pattern least significant byte first. For example, 0.125f is
    // 0x3E000000, stored as 00 00 00 3E, so the fourth byte is 0x3E.
    const auto w = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) fir[at + std::size_t(i)] = std::uint8_t(w >> (8 * i));
}

}  // namespace

TEST(Presets, StoreSendsTheNameThenTheStoreThenTheStatus) {
    Rig rig;
    ASSERT_TRUE(rig.ConnectAndRead());
    // Waits until the edit has reached the device, so the stored preset holds gain 200 and the
    // cleared log holds only the store's requests.
    rig.w.unitControl->SetGain(0, 200);
    ASSERT_TRUE(PumpUntil([&] {
        return rig.Device([](devsim::DeviceSim& d) {
            // Offset 16 plus the gain field is channel 0's gain; each further channel adds 90, as
            // in 16 + 2 * 90 for channel 2.
            return unit::ReadU16(d.image, 16 + unit::kInGain);
        }) == 200;
    }));
    rig.ClearRequests();
    // A slow initial read may have shown the progress window already.
    const int shows = rig.progress.modalShows;
    // The index is zero-based: 4 shows as U05, goes out as preset 5 and sets presetFlags[4].
    rig.w.StorePreset(4, "Evening Set 05");
    EXPECT_EQ(rig.face.presetNumber, "U05");
    EXPECT_EQ(rig.face.presetName, "Evening Set 05");
    EXPECT_EQ(rig.progress.text, "SID_STORE_PRESET");
    EXPECT_EQ(rig.progress.modalShows, shows + 1);
    ASSERT_TRUE(PumpUntil([&] { return Idle(rig) && rig.Requests().size() >= 3; }));
    const auto requests = rig.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0][5], 0x26);
    EXPECT_EQ(BSTM(requests[0].begin() + 6, requests[0].begin() + 20),
              BSTM({'E', 'v', 'e', 'n', 'i', 'n', 'g', ' ', 'S', 'e', 't', ' ', '0', '5'}));
    // The whole store frame: 10 02 first, the code at byte 5, the preset number at byte 6, 10 03,
    // and last the XOR of every byte before it.
    EXPECT_EQ(requests[1],
              (BSTM{0x10, 0x02, 0x00, 0x01, 0x02, 0x21, 5, 0x10, 0x03,
                    std::uint8_t(0x10 ^ 0x02 ^ 0x01 ^ 0x02 ^ 0x21 ^ 5 ^ 0x10 ^ 0x03)}));
    // The third request, 0x12, closes the store. The bar ends at position 2 and level polling
    // resumes.
    EXPECT_EQ(requests[2][5], 0x12);
    EXPECT_EQ(rig.progress.position, 2);
    EXPECT_TRUE(rig.face.levelPoll);
    EXPECT_EQ(rig.w.sequences->currentPreset, 5);
    EXPECT_EQ(rig.w.unitControl->presetFlags[4], 1);
    rig.Device([&](devsim::DeviceSim& d) {
        EXPECT_TRUE(d.presets[4].present);
        EXPECT_EQ(unit::ReadU16(d.presets[4].image, 16 + unit::kInGain), 200);
        EXPECT_EQ(d.presets[4].image[unit::kPresetName], 'E');
    });
}

TEST(Presets, RecallReadsThePresetBackIntoTheModel) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) {
        // presets[6] is preset 7. 16 + 2 * 90 is channel 2, read back through GetGain(2).
        auto& slot = d.presets[6];
        slot.present = true;
        unit::WriteU16(slot.image, 16 + 2 * 90 + unit::kInGain, 111);
        // fir[7] holds preset 7's FIR memory: two coefficients, then an all-FF word ending the
        // list, so the third coefficient reads back as 0.
        PutFloat(d.fir[7], 0, 0.25f);
        PutFloat(d.fir[7], 4, 0.75f);
        for (int i = 8; i < 12; ++i) d.fir[7][std::size_t(i)] = 0xFF;
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    // Recall takes the one-based number as it stands: 7 goes out in byte 6 of the 0x20 request.
    rig.w.RecallPreset(7);
    EXPECT_EQ(rig.progress.text, "SID_LOAD_PRESET");
    EXPECT_EQ(rig.progress.maximum, 400);
    // Two refreshes: the first from the initial read, the second after the recalled preset is read
    // back.
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 2; }));
    EXPECT_EQ(rig.RequestCodes().front(), 0x20);
    EXPECT_EQ(rig.Requests().front()[6], 7);
    EXPECT_EQ(rig.w.sequences->currentPreset, 7);
    EXPECT_EQ(rig.w.unitControl->GetGain(2), 111);
    EXPECT_EQ(rig.w.inputFirCoeffs[0][0], 0.25f);
    EXPECT_EQ(rig.w.inputFirCoeffs[0][1], 0.75f);
    EXPECT_EQ(rig.w.inputFirCoeffs[0][2], 0.0f);
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::Idle);
}

TEST(Presets, OfflineStoreAndRecallLeaveNothingPending) {
    Rig rig;
    // Without a connection, store and recall start no sequence and show no progress window, and
    // factory default only asks to connect first.
    rig.w.StorePreset(0, "x");
    rig.w.RecallPreset(3);
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_EQ(rig.progress.modalShows, 0);
    rig.w.FactoryDefaultClick();
    EXPECT_EQ(rig.info.shown, std::vector<std::string>{"SID_INFO_CON_FIRST"});
    // Out-of-range numbers from a dialog do nothing either.
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    // Store indexes 30 and -1 and recall number 31 are dropped before any request, so 50 ms of
    // pumping logs nothing.
    rig.w.StorePreset(30, "x");
    rig.w.StorePreset(-1, "x");
    rig.w.RecallPreset(31);
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::Idle);
    Pump(50ms);
    EXPECT_TRUE(rig.Requests().empty());
}

TEST(Presets, FactoryDefaultRestoresAndReadsEverythingAgain) {
    Rig rig;
    rig.Device([](devsim::DeviceSim& d) { unit::WriteU16(d.image, 16 + unit::kInGain, 99); });
    ASSERT_TRUE(rig.ConnectAndRead());
    EXPECT_EQ(rig.w.unitControl->GetGain(0), 99);
    // Stands in for the dialogs: both list views do nothing, and ConfirmFactoryDefault counts each
    // question and returns answer.
    struct Dialogs : ostrel::LPresetDialogs {
        void ShowStorePresets(std::string_view) override {}
        void ShowRecallPresets(std::string_view) override {}
        bool ConfirmFactoryDefault() override {
            ++asked;
            return answer;
        }
        int asked = 0;
        bool answer = false;
    } dialogs;
    rig.w.presetDialogs = &dialogs;
    rig.ClearRequests();
    // With answer false nothing is sent. The 30 ms pump gives a stray request time to show.
    rig.w.FactoryDefaultClick();  // Cancel: nothing
    EXPECT_EQ(dialogs.asked, 1);
    Pump(30ms);
    EXPECT_TRUE(rig.Requests().empty());
    dialogs.answer = true;
    rig.w.FactoryDefaultClick();
    EXPECT_EQ(dialogs.asked, 2);
    ASSERT_TRUE(PumpUntil([&] { return rig.face.refreshes == 2; }));
    const auto codes = rig.RequestCodes();
    // Once confirmed, the reset sends 0x23, 0x22 and 0x14 first, and the re-read leaves the model
    // equal to the default image, dropping the gain of 99.
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 3),
              (std::vector<int>{0x23, 0x22, 0x14}));
    EXPECT_EQ(rig.w.unitControl->image, LUnitControl::DefaultImage());
}

TEST(Presets, AStepLeftPendingByALostLinkDoesNotRunOnTheNextConnection) {
    Rig rig;
    ASSERT_TRUE(rig.ConnectAndRead());
    ASSERT_TRUE(PumpUntil([&] { return !rig.w.netLink()->IsBusy(); }));
    // A store whose acknowledgement never comes: the device goes silent.
    rig.Device([](devsim::DeviceSim& d) { d.SetFault(devsim::Fault::Silent); });
    rig.w.StorePreset(2, "Lost");
    // Shortened once the store has started, so its pending wait runs out quickly and the link is
    // reported broken.
    rig.ShortenTimeout(20);
    ASSERT_TRUE(PumpUntil([&] { return rig.connectWindow.linkBroken > 0; }));
    // The broken link must leave the sequence idle and the progress window closed.
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::Idle);
    EXPECT_FALSE(rig.progress.shown);
    // Reconnect: the first acknowledgement must not store preset 3.
    rig.Memory().Restore();
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    // Acknowledgements after the reconnect, here from a gain edit, must not run the step left over
    // from the lost store. No 0x21 goes out, and preset 3 (slot index 2) stays empty.
    rig.w.unitControl->SetGain(0, 210);
    Pump(100ms);
    for (int c : rig.RequestCodes()) EXPECT_NE(c, 0x21);
    rig.Device([](devsim::DeviceSim& d) { EXPECT_FALSE(d.presets[2].present); });
}

TEST(Transfers, UploadWritesTheUnitFile) {
    Rig rig;
    TempDir dir;
    maintest::FakeFileDialogs& dialogs = rig.files;
    dialogs.path = dir.path + "/unit";
    rig.Device([](devsim::DeviceSim& d) {
        for (int n : {2, 7}) {
            Store(d, n);
            // Presets 2 and 7 get gains 102 and 107 in slots n - 1.
            unit::WriteU16(d.presets[std::size_t(n - 1)].image, 16 + unit::kInGain, 100 + n);
        }
        // 32768 bytes into preset 7's FIR memory is output 1: one coefficient of 0.5, then the FF
        // end word.
        PutFloat(d.fir[7], 32768, 0.5f);  // preset 7, output 1: one coefficient
        for (int i = 4; i < 8; ++i) d.fir[7][32768 + std::size_t(i)] = 0xFF;
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    rig.w.sequences->StartUpload();
    // 1288 progress steps per stored preset, two presets here. Level polling stays off while the
    // upload runs.
    EXPECT_EQ(rig.progress.maximum, 2 * 1288);
    EXPECT_EQ(rig.progress.text, "SID_UPLOAD_PRESET");
    EXPECT_FALSE(rig.face.levelPoll);
    // The dialog path has no extension; the upload writes the file with .unt appended.
    const std::string file = dir.path + "/unit.unt";
    ASSERT_TRUE(PumpUntil([&] { return rig.face.levelPoll && EndedUpload(rig); }));
    ASSERT_EQ(std::filesystem::file_size(file), ostrel::kUnitFileSize);
    const auto codes = rig.RequestCodes();
    EXPECT_EQ(codes.front(), 0x19);
    const auto all = rig.Requests();
    const auto& last = all.back();
    EXPECT_EQ(last[5], 0x24);
    EXPECT_EQ(last[6], 31);
    EXPECT_EQ(rig.progress.position, rig.progress.maximum);
    // firReadPreset is back at 0 once the FIR reads are over.
    EXPECT_EQ(rig.w.sequences->firReadPreset, 0);
    // The file holds both presets and their FIR images; the absent ones are empty.
    BSTM bytes;
    ASSERT_EQ(ostrel::ReadFileOfSize(file, ostrel::kUnitFileSize, bytes),
              ostrel::FileReadStatus::Ok);
    ostrel::UnitFileContents unitFile;
    ASSERT_TRUE(ostrel::ParseUnitFile(bytes, unitFile));
    // records[6] is preset 7. Each record holds one byte before the image, so image byte 0 is
    // r7[1] and the gain sits at 1 + 16 + kInGain. The FIR image starts at kUnitRecordFirOffset.
    const BSTM& r7 = unitFile.records[6];
    EXPECT_EQ(r7[1], 0xFF);
    EXPECT_EQ(unit::ReadU16(r7, 1 + 16 + unit::kInGain), 107);
    float c0;
    std::memcpy(&c0, &r7[ostrel::kUnitRecordFirOffset + 32768], 4);
    EXPECT_EQ(c0, 0.5f);
    // A preset never stored lacks the FF mark, and its FIR area starts with the FF end word.
    EXPECT_NE(unitFile.records[0][1], 0xFF);
    EXPECT_EQ(unitFile.records[0][ostrel::kUnitRecordFirOffset], 0xFF);
}

TEST(Transfers, UploadNeedsAConnectionAndAStoredPreset) {
    Rig rig;
    rig.w.sequences->StartUpload();
    EXPECT_EQ(rig.info.shown, std::vector<std::string>{"SID_INFO_CON_FIRST"});
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.ClearRequests();
    rig.w.sequences->StartUpload();
    EXPECT_EQ(rig.info.shown.back(), "SID_INFO_NO_SAVE_EXIST");
    Pump(50ms);
    for (int c : rig.RequestCodes()) EXPECT_NE(c, 0x19);
}

TEST(Transfers, DownloadSendsTheUnitFileAndRestartsTheDevice) {
    Rig rig;
    TempDir dir;
    maintest::FakeFileDialogs& dialogs = rig.files;
    // A unit file from a device with preset 3 stored.
    rig.Device([](devsim::DeviceSim& d) {
        Store(d, 3);
        unit::WriteU16(d.presets[2].image, 16 + unit::kInGain, 123);
        PutFloat(d.fir[3], 0, 0.125f);
        for (int i = 4; i < 8; ++i) d.fir[3][std::size_t(i)] = 0xFF;
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    dialogs.path = dir.path + "/unit";
    rig.w.sequences->StartUpload();
    ASSERT_TRUE(PumpUntil([&] { return rig.face.levelPoll && EndedUpload(rig); }));
    // A fresh device takes it.
    rig.Device([](devsim::DeviceSim& d) {
        // Empties the preset, its FIR memory and the request log, so all that follows comes from
        // the download alone.
        d.presets[2] = {};
        d.fir[3].fill(0x00);
        d.requests.clear();
    });
    dialogs.path = dir.path + "/unit.unt";
    // Sets the model's delay unit to 2, so chunk 27 can be checked against the model's own bytes
    // 1350..1363 captured next.
    rig.w.unitControl->image[unit::kDelayUnit] = 2;
    const BSTM live(rig.w.unitControl->image.begin() + 1350,
                    rig.w.unitControl->image.begin() + 1364);
    rig.w.DownloadClick();
    // While the download runs the window is disabled and the state is DownloadStarted. It ends
    // with the link closed, the window enabled again and a restart requested of the device.
    EXPECT_FALSE(rig.face.windowEnabled);
    EXPECT_EQ(rig.w.sequences->sequenceState, SequenceState::DownloadStarted);
    ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() == nullptr; }, 10s));
    EXPECT_TRUE(rig.face.windowEnabled);
    EXPECT_FALSE(rig.w.sequences->connected);
    rig.Device([&](devsim::DeviceSim& d) {
        EXPECT_TRUE(d.resetRequested);
        EXPECT_TRUE(d.presets[2].present);
        EXPECT_EQ(unit::ReadU16(d.presets[2].image, 16 + unit::kInGain), 123);
        EXPECT_EQ(d.fir[3][3], 0x3E);  // 0.125f = 3E 00 00 00, least significant byte first
        // fir[4] belongs to preset 4, which the file does not hold, so its FIR memory is filled
        // with FF.
        EXPECT_EQ(d.fir[4][0], 0xFF);  // an empty preset's FIR memory is cleared
        // 28 chunks for preset 3 only, then the FIR phase, 0x10 and the restart.
        int chunks = 0;
        for (const BSTM& r : d.requests) {
            // Each 0x25 chunk has its chunk number in byte 6 and the zero-based preset index in
            // byte 7, here 2 for preset 3; one preset takes 28 chunks.
            if (r[5] != 0x25) continue;
            ++chunks;
            EXPECT_EQ(r[7], 2);
        }
        EXPECT_EQ(chunks, 28);
        EXPECT_EQ(d.requests.back()[5], 0x04);
        // Chunk 27 carries the settings in use (no test signal, no EQ bypass
        // among them here), not the record's FIR bytes.
        for (const BSTM& r : d.requests) {
            if (r[5] == 0x25 && r[6] == 27) {
                // Bytes 8..21 of chunk 27 must match the 14 model bytes taken before the download.
                EXPECT_EQ(BSTM(r.begin() + 8, r.begin() + 22), live);
            }
        }
    });
}

TEST(Transfers, OpeningAPresetFileSendsItToTheDevice) {
    Rig rig;
    TempDir dir;
    maintest::FakeFileDialogs& dialogs = rig.files;
    dialogs.path = dir.path + "/show";
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.w.unitControl->SetGain(0, 150);
    ASSERT_TRUE(rig.w.SavePresetFile());
    rig.w.unitControl->SetGain(0, 250);
    ASSERT_TRUE(PumpUntil([&] {
        return rig.Device([](devsim::DeviceSim& d) {
            return unit::ReadU16(d.image, 16 + unit::kInGain);
        }) == 250;
    }));
    dialogs.path = dir.path + "/show.prs";
    const int refreshes = rig.face.refreshes;
    rig.w.OpenClick();
    EXPECT_EQ(rig.w.unitControl->GetGain(0), 150);
    EXPECT_EQ(rig.face.refreshes, refreshes + 1);
    EXPECT_EQ(rig.face.repaints, 1);
    EXPECT_EQ(rig.face.eqResets, 1);
    EXPECT_FALSE(rig.w.IsLoading());
    EXPECT_EQ(rig.w.sequences->progressMode, ostrel::ProgressMode::PresetFileSent);
    EXPECT_EQ(rig.progress.text, "SID_DOWNLOAD_PARAMETER");
    // The acknowledgements move the bar; a level reply past 10 ends the mode.
    ASSERT_TRUE(PumpUntil([&] { return rig.progress.position > 10; }));
    rig.w.SendCmd(CM_MCS_CMD(rig.w.GetDeviceId(), mcs::ReadLevels), false);
    ASSERT_TRUE(
        PumpUntil([&] { return rig.w.sequences->progressMode == ostrel::ProgressMode::None; }));
    EXPECT_FALSE(rig.progress.shown);
    ASSERT_TRUE(PumpUntil([&] {
        return rig.Device([&](devsim::DeviceSim& d) {
            return unit::ReadU16(d.image, 16 + unit::kInGain) == 150;
        });
    }));
    // A file that is not a preset file changes nothing.
    dialogs.path = dir.path + "/missing.prs";
    rig.w.OpenClick();
    EXPECT_EQ(rig.info.shown.back(), "SID_INFO_ERROR_FILE");
    EXPECT_EQ(rig.w.unitControl->GetGain(0), 150);
}

TEST(Transfers, ADownloadNeverSwitchesAStoredPresetsEqOffOrItsTestSignalOn) {
    Rig rig;
    TempDir dir;
    rig.Device([](devsim::DeviceSim& d) {
        // Stored presets with image bytes 1350..1363 of their own, which no
        // unit file holds.
        for (int n : {3, 7}) {
            Store(d, n);
            auto& im = d.presets[std::size_t(n - 1)].image;
            // Gives each preset its own byte pattern from kTestSignalWord to the end of the image:
            // preset 3 counts up from 0x30, preset 7 from 0x70.
            for (std::size_t i = unit::kTestSignalWord; i < unit::kImageSize; ++i)
                im[i] = std::uint8_t(n * 16 + i - unit::kTestSignalWord);
        }
        // The live settings: test signal on, the EQ of input C and output 3
        // bypassed, delays in feet, AES/EBU inputs A/B.
        unit::WriteU16(d.image, unit::kTestSignalWord, 1);
        unit::WriteU16(d.image, unit::kInputEqBypass, 0x04);
        unit::WriteU16(d.image, unit::kOutputEqBypass, 0x04);
        d.image[unit::kDelayUnit] = 2;
        d.image[unit::kInputPairTypeAB] = 1;
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    rig.files.path = dir.path + "/unit";
    // Upload to a file, then empty both presets so only the download can fill them again.
    rig.w.MenuItem("Upload")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return rig.face.levelPoll && EndedUpload(rig); }));
    rig.Device([](devsim::DeviceSim& d) {
        d.presets[2] = {};
        d.presets[6] = {};
        d.requests.clear();
    });
    const unit::Image live = rig.w.unitControl->image;
    rig.files.path = dir.path + "/unit.unt";
    rig.w.MenuItem("Download")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return rig.w.netLink() == nullptr; }, 10s));

    // No test signal, no whole-EQ bypass; the delay unit and interfaces in use.
    BSTM tail(LUnitControl::DefaultImage().begin() + unit::kTestSignalWord,
              LUnitControl::DefaultImage().end());
    std::copy(live.begin() + unit::kDelayUnit, live.begin() + unit::kInputEqBypass,
              tail.begin() + (unit::kDelayUnit - unit::kTestSignalWord));
    // Checks the expectation itself: the test signal is off in it, and the live delay unit of 2 is
    // kept.
    EXPECT_EQ(unit::ReadU16(tail, 0), 0);
    EXPECT_EQ(tail[unit::kDelayUnit - unit::kTestSignalWord], 2);
    rig.Device([&](devsim::DeviceSim& d) {
        std::vector<int> presets;
        for (const BSTM& r : d.requests) {
            if (r[5] != 0x25 || r[6] != 27) continue;
            // Byte 7 is the zero-based preset index, so adding 1 gives 3 and 7.
            presets.push_back(r[7] + 1);
            EXPECT_EQ(BSTM(r.begin() + 8, r.begin() + 22), tail);
        }
        EXPECT_EQ(presets, (std::vector<int>{3, 7}));
        for (int n : {3, 7}) {
            const auto& im = d.presets[std::size_t(n - 1)].image;
            // After the download, both presets have the test signal off and no EQ bypass, but keep
            // the live input pair type of 1.
            EXPECT_EQ(unit::ReadU16(im, unit::kTestSignalWord), 0) << n;
            EXPECT_EQ(unit::ReadU16(im, unit::kInputEqBypass), 0) << n;
            EXPECT_EQ(unit::ReadU16(im, unit::kOutputEqBypass), 0) << n;
            EXPECT_EQ(im[unit::kInputPairTypeAB], 1) << n;
        }
    });
}

TEST(Transfers, DeviceFirCoefficientsOutOfRangeEmptyTheirChannelAndAreTold) {
    Rig rig;
    TempDir dir;
    rig.Device([](devsim::DeviceSim& d) {
        // fir[0] is the live FIR memory, with input A at byte 0 and input B at byte 8192.
        PutFloat(d.fir[0], 0, 0.5f);  // live input A: -1e30 after a good tap
        PutFloat(d.fir[0], 4, -1e30f);
        PutFloat(d.fir[0], 8192, 0.25f);  // live input B: -50 is in range
        PutFloat(d.fir[0], 8196, -50.0f);
        Store(d, 7);
        PutFloat(d.fir[7], 32768, 0.5f);  // preset 7, output 1: -60 after a good tap
        PutFloat(d.fir[7], 32772, -60.0f);
    });
    ASSERT_TRUE(rig.ConnectAndRead());
    // Input A's list is refused because of the -1e30 after its first tap of 0.5, so the channel
    // becomes an empty one: 1, then 0. Input B keeps its -50, and a single
    // SID_INFO_ERROR_FIR_COEFF is shown.
    EXPECT_EQ(rig.w.inputFirCoeffs[0][0], 1.0f);
    EXPECT_EQ(rig.w.inputFirCoeffs[0][1], 0.0f);
    EXPECT_EQ(rig.w.inputFirCoeffs[1][1], -50.0f);
    ASSERT_TRUE(PumpUntil([&] { return !rig.info.shown.empty(); }));
    EXPECT_EQ(rig.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_COEFF"});

    // The upload writes the refused channel as an empty one, and says so once.
    rig.info.shown.clear();
    rig.files.path = dir.path + "/unit";
    rig.w.MenuItem("Upload")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return rig.face.levelPoll && EndedUpload(rig); }));
    // The upload meets preset 7's -60 after a good tap, refuses that channel and shows the message
    // once.
    EXPECT_EQ(rig.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_COEFF"});
    BSTM bytes;
    ASSERT_EQ(ostrel::ReadFileOfSize(dir.path + "/unit.unt", ostrel::kUnitFileSize, bytes),
              ostrel::FileReadStatus::Ok);
    // Preset 7's record (index 6), at its output 1 area: 4096 bytes of FF, the way the file holds
    // an empty channel.
    const auto slot =
        bytes.begin() + std::ptrdiff_t(ostrel::kUnitRecordsOffset + 6 * ostrel::kUnitRecordSize +
                                       ostrel::kUnitRecordFirOffset + 32768);
    EXPECT_TRUE(std::all_of(slot, slot + 4096, [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace presets_test
