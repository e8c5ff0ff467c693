// Whole-unit transfers. The upload reads the unit header and every stored
// preset (parameters, then FIR image) and writes a unit file; the download
// sends a unit file's header, the parameters of its stored presets and then
// all their FIR images, and restarts the device. Replies drive every step.
#include <algorithm>
#include <array>
#include <bit>

#include "FMain.h"
#include "LCmd.h"
#include "LPresetFile.h"

namespace {

constexpr int kProgressPerPreset = 1288;  // 28 chunks and 1261 FIR blocks, less one
constexpr int kDownloadProgress = 38610;
constexpr int kRecords = 31;             // the file's 30 records and an empty one after them
constexpr std::uint8_t kEndSelect = 31;  // 0x24 with 31 ends the stored-preset reads
constexpr std::size_t kRecordFir = ostrel::kUnitRecordFirOffset;
constexpr std::size_t kRecordFirEnd = kRecordFir + ostrel::kFirImageSize;
constexpr std::uint32_t kEndWord = 0xFFFFFFFF;

// Tap counts of a record: the channel records of its image (record byte = image byte + 1).
constexpr std::size_t kInputTapsAt = 95;    // + 90 c, u16 low byte first
constexpr std::size_t kOutputTapsAt = 409;  // + 106 o

std::uint32_t Word(const BSTM& record, std::size_t at) {
    return std::uint32_t(record[at]) | std::uint32_t(record[at + 1]) << 8 |
           std::uint32_t(record[at + 2]) << 16 | std::uint32_t(record[at + 3]) << 24;
}

bool HoldsStoredPreset(const BSTM& record) {
    return record.size() >= kRecordFirEnd && record[1] == 0xFF;
}

// Chunk 27 of a stored preset: image bytes 1350..1363, which a unit file does
// not hold (never the FIR bytes that follow the record's image). A restore
// must not switch a preset's test signal on or its equaliser off: those come
// from the default image; the delay unit and the interfaces are the device's
// own choices and keep the values in use.
std::array<std::uint8_t, 14> StoredPresetTail(const unit::Image& live) {
    const unit::Image& defaults = LUnitControl::DefaultImage();
    std::array<std::uint8_t, 14> tail{};
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const std::size_t at = unit::kTestSignalWord + i;
        const bool fromLive = at >= unit::kDelayUnit && at < unit::kInputEqBypass;
        tail[i] = (fromLive ? live : defaults)[at];
    }
    return tail;
}

}  // namespace

void TfmMain::StartUpload() {
    if (!connected) {
        ShowInfo(ostrel::sid::InfoConFirst);
        return;
    }
    uploadPreset = 0xFF;
    int present = 0;
    for (int k = 0; k < unit::kPresets; ++k) {
        if (unitControl->IsPresetPresent(k)) {
            ++present;
            if (uploadPreset == 0xFF) uploadPreset = std::uint8_t(k + 1);
        } else {
            presetFirData[std::size_t(k)] = LUnitControl::EmptyFirImage();
        }
    }
    if (present == 0) {
        ShowInfo(ostrel::sid::InfoNoSaveExist);
        return;
    }
    if (face) face->StopLevelPoll();
    firReadPreset = 0;
    uploadFirRefused = false;
    SendCmd(CM_MCS_READ_EEPROM(deviceId, 0, LUnitControl::kUnitHeaderSize), true);
    if (progress) {
        progress->SetPosition(0);
        progress->SetMaximum(present * kProgressPerPreset);
        progress->SetText(ostrel::sid::UploadPreset);
        progress->ShowModal();
    }
}

void TfmMain::RequestPresetBlock(int preset) {
    // The header reply also comes outside an upload: no preset is chosen then.
    if (preset < 1 || preset > unit::kPresets) return;
    sequenceState = SequenceState::PresetSelected;
    SendCmd(CM_MCS_CMD(deviceId, mcs::ReadDump, std::uint8_t(preset)), true);
}

void TfmMain::OnStoredPresetChunk(std::span<const std::uint8_t> payload) {
    if (payload.empty() || uploadPreset < 1 || uploadPreset > unit::kPresets) return;
    unitControl->StorePresetChunk(uploadPreset, payload);
    const int c = payload[0];
    if (c < LUnitControl::kLastChunk) {
        SendCmd(CM_MCS_CMD(deviceId, mcs::ReadPresetChunk, std::uint8_t(c + 1)), true);
        return;
    }
    firReadPreset = uploadPreset;
    StartFirRead(uploadPreset);
}

void TfmMain::EndOfStoredPreset() {
    if (uploadPreset < 1 || uploadPreset > unit::kPresets) return;
    presetFirData[uploadPreset - 1u] = unitControl->BuildPresetFirImage(uploadPreset - 1);
    for (;;) {
        ++uploadPreset;
        if (uploadPreset > unit::kPresets) break;
        if (unitControl->IsPresetPresent(uploadPreset - 1)) break;
        presetFirData[uploadPreset - 1u] = LUnitControl::EmptyFirImage();
        if (progress) progress->Advance(kProgressPerPreset);
    }
    if (uploadPreset > unit::kPresets) {
        firReadPreset = 0;
        if (progress) {
            progress->Fill();
            progress->Close();
        }
        tmUpload.start();
        return;
    }
    sequenceState = SequenceState::PresetSelected;
    SendCmd(CM_MCS_CMD(deviceId, mcs::ReadDump, uploadPreset), true);
}

void TfmMain::tmUploadTimer() {
    tmUpload.stop();
    // Channels the device held out of range go into the file as empty ones.
    if (uploadFirRefused) ShowInfo(ostrel::sid::InfoErrorFirCoeff);
    uploadFirRefused = false;
    WriteUnitFile();
    // The device leaves the stored-preset reads a moment after the file is written.
    QTimer::singleShot(300, this, [this] {
        SendCmd(CM_MCS_CMD(deviceId, mcs::ReadDump, kEndSelect), true);
        if (face) face->StartLevelPoll();
    });
}

void TfmMain::BeginUnitDownload(ostrel::UnitFileContents contents) {
    unitHeader = std::move(contents.header);
    unitRecords = std::move(contents.records);
    unitRecords.resize(kRecords);
    unitRecords.back().assign(ostrel::kUnitRecordSize, 0);
    downloadPreset = 1;
    if (face) {
        face->StopLevelPoll();
        face->ResetMeters();
        face->ResetDspLoadAlarm();
    }
    SetLinkTimeout(10000);
    sequenceState = SequenceState::DownloadStarted;
}

void TfmMain::SendNextPresetBlock(int record) {
    downloadPreset = record;
    while (downloadPreset >= 1 && downloadPreset <= kRecords) {
        const std::size_t r = std::size_t(downloadPreset - 1);
        if (r < unitRecords.size() && HoldsStoredPreset(unitRecords[r])) {
            std::copy_n(unitRecords[r].begin() + 1, chunkBuffer.size(), chunkBuffer.begin());
            // Every chunk of a record goes to the preset of the record's
            // position (its slot byte may disagree in a damaged file).
            SendCmd(CM_MCS_DOWNLOAD(deviceId, 0, std::uint8_t(r), chunkBuffer), true);
            if (progress) progress->Advance(1);
            return;
        }
        if (progress) progress->Advance(27);
        ++downloadPreset;
    }
    progressMode = ProgressMode::UnitDownloadFir;
    for (int k = 0; k < unit::kPresets && std::size_t(k) < unitRecords.size(); ++k)
        SendPresetFir(k, unitRecords[std::size_t(k)]);
    SendCmd(CM_MCS_CMD(deviceId, mcs::Connect), true);
}

void TfmMain::OnPresetChunkAck(std::span<const std::uint8_t> payload) {
    // Only while a stored record is being sent.
    if (payload.empty() || downloadPreset < 1 || downloadPreset > unit::kPresets ||
        std::size_t(downloadPreset) > unitRecords.size())
        return;
    const BSTM& record = unitRecords[std::size_t(downloadPreset - 1)];
    if (!HoldsStoredPreset(record)) return;
    const int c = payload[0];
    const auto index = std::uint8_t(downloadPreset - 1);
    if (c < 26) {
        const auto first = record.begin() + 1 + 50 * (c + 1);
        std::copy_n(first, chunkBuffer.size(), chunkBuffer.begin());
        SendCmd(CM_MCS_DOWNLOAD(deviceId, std::uint8_t(c + 1), index, chunkBuffer), true);
    } else if (c == 26) {
        const auto tail = StoredPresetTail(unitControl->image);
        SendCmd(CM_MCS_DOWNLOAD(deviceId, 27, index, tail), true);
    } else {
        SendNextPresetBlock(downloadPreset + 1);
    }
}

void TfmMain::SendPresetFir(int k, const BSTM& record) {
    if (record.size() < kRecordFirEnd) return;
    const auto n = std::uint8_t(k + 1);
    for (int ch = 0; ch < 12; ++ch) {
        const bool input = ch < 4;
        const int length = input ? 2048 : 1024;
        const std::size_t start =
            kRecordFir + (input ? std::size_t(ch) * 8192 : 32768 + std::size_t(ch - 4) * 4096);
        const std::size_t tapsAt =
            input ? kInputTapsAt + 90 * std::size_t(ch) : kOutputTapsAt + 106 * std::size_t(ch - 4);
        const int taps = record[tapsAt] | record[tapsAt + 1] << 8;
        const int firstBlock = 16 * n + (input ? 2 * ch : 8 + (ch - 4));
        float* coeffs = input ? inputFirCoeffs[std::size_t(ch)].data()
                              : outputFirCoeffs[std::size_t(ch - 4)].data();
        if (Word(record, start) == kEndWord) {
            // An empty channel: the identity here, its FIR memory cleared there.
            std::fill(coeffs, coeffs + length, 0.0f);
            coeffs[0] = 1.0f;
            for (int b = 0; b < (input ? 2 : 1); ++b)
                SendCmd(
                    CM_MCS_CMD(deviceId, mcs::FirBlockReset, std::uint8_t((firstBlock + b) & 0xFF),
                               std::uint8_t((firstBlock + b) >> 8)),
                    true);
            if (progress) progress->Advance(input ? 155 : 77);
            continue;
        }
        for (int i = 0; i < length; ++i) {
            const std::uint32_t w = Word(record, start + 4 * std::size_t(i));
            coeffs[i] = w == kEndWord ? 0.0f : std::bit_cast<float>(w);
        }
        // The sender keeps the count within the channel's coefficients.
        SendFirCoefficientsToEeprom(n, ch, taps);
    }
}

void TfmMain::tmDownloadEndTimer() {
    tmDownloadEnd.stop();
    if (progress) {
        progress->Close();
        progress->SetText({});
    }
    if (face) face->SetWindowEnabled(true);
    setEnabled(true);
    activateWindow();
    SendCmd(CM_MCS_MCU_RESET(deviceId), true);
    tmDisconnect.start();
}
