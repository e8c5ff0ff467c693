// Whole-unit transfers. The upload reads the unit header and every stored
// preset (parameters, then FIR image) and writes a unit file; the download
// sends a unit file's header, the parameters of its stored presets and then
// all their FIR images, and restarts the device. Replies drive every step.
#include <algorithm>
#include <array>
#include <bit>

#include "LCmd.h"
#include "LFirPackets.h"
#include "LPresetFile.h"
#include "LSequences.h"
#include "LUnitControl.h"

namespace {

constexpr int kProgressPerPreset = 1288;  // 28 chunks and 1261 FIR blocks, less one
constexpr int kDownloadProgress = 38610;
constexpr int kRecords = 31;             // the file's 30 records and an empty one after them
constexpr std::uint8_t kEndSelect = 31;  // 0x24 with 31 ends the stored-preset reads
constexpr std::size_t kRecordFir = ostrel::kUnitRecordFirOffset;
constexpr std::size_t kRecordFirEnd = kRecordFir + ostrel::kFirImageSize;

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

namespace ostrel {

void LSequences::StartUpload() {
    if (!connected) {
        host_.ReportFailure({FailureKind::Refused, sid::InfoConFirst, {}});
        return;
    }
    uploadPreset = 0xFF;
    int present = 0;
    for (int k = 0; k < unit::kPresets; ++k) {
        if (model_.IsPresetPresent(k)) {
            ++present;
            if (uploadPreset == 0xFF) uploadPreset = std::uint8_t(k + 1);
        } else {
            presetFirData[std::size_t(k)] = LUnitControl::EmptyFirImage();
        }
    }
    if (present == 0) {
        host_.ReportFailure({FailureKind::Refused, sid::InfoNoSaveExist, {}});
        return;
    }
    if (LMainFace* face = host_.Face()) face->StopLevelPoll();
    firReadPreset = 0;
    uploadFirRefused = false;
    SendCmd(CM_MCS_READ_EEPROM(Id(), 0, unit::kUnitHeaderSize));
    if (LProgressWindow* progress = host_.Progress()) {
        progress->SetPosition(0);
        progress->SetMaximum(present * kProgressPerPreset);
        progress->SetText(sid::UploadPreset);
        progress->ShowModal();
    }
}

void LSequences::RequestPresetBlock(int preset) {
    // The header reply also comes outside an upload: no preset is chosen then.
    if (preset < 1 || preset > unit::kPresets) return;
    sequenceState = SequenceState::PresetSelected;
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadDump, std::uint8_t(preset)));
}

void LSequences::OnStoredPresetChunk(std::span<const std::uint8_t> payload) {
    if (uploadPreset < 1 || uploadPreset > unit::kPresets) return;
    model_.StorePresetChunk(uploadPreset, payload);
    const int c = payload[0];
    if (c < LUnitControl::kLastChunk) {
        SendCmd(CM_MCS_CMD(Id(), mcs::ReadPresetChunk, std::uint8_t(c + 1)));
        return;
    }
    firReadPreset = uploadPreset;
    StartFirRead(uploadPreset);
}

void LSequences::EndOfStoredPreset() {
    if (uploadPreset < 1 || uploadPreset > unit::kPresets) return;
    presetFirData[uploadPreset - 1u] = model_.BuildPresetFirImage(uploadPreset - 1);
    LProgressWindow* progress = host_.Progress();
    for (;;) {
        ++uploadPreset;
        if (uploadPreset > unit::kPresets) break;
        if (model_.IsPresetPresent(uploadPreset - 1)) break;
        presetFirData[uploadPreset - 1u] = LUnitControl::EmptyFirImage();
        if (progress) progress->Advance(kProgressPerPreset);
    }
    if (uploadPreset > unit::kPresets) {
        firReadPreset = 0;
        if (progress) {
            progress->Fill();
            progress->Close();
        }
        host_.StartTimer(SeqTimer::Upload);
        return;
    }
    sequenceState = SequenceState::PresetSelected;
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadDump, uploadPreset));
}

void LSequences::UploadTick() {
    // Channels the device held out of range go into the file as empty ones.
    if (uploadFirRefused) host_.ShowInfo(sid::InfoErrorFirCoeff);
    uploadFirRefused = false;
    uploadWritten_ = WriteUnitFile();
    // The device leaves the stored-preset reads a moment after the file is written.
    host_.StartTimer(SeqTimer::UploadEnd);
}

void LSequences::UploadEndTick() {
    SendCmd(CM_MCS_CMD(Id(), mcs::ReadDump, kEndSelect));
    if (LMainFace* face = host_.Face()) face->StartLevelPoll();
    if (events) events->OnUploadComplete(uploadWritten_);
}

void LSequences::BeginUnitDownload(UnitFileContents contents) {
    unitHeader = std::move(contents.header);
    unitRecords = std::move(contents.records);
    unitRecords.resize(kRecords);
    unitRecords.back().assign(kUnitRecordSize, 0);
    downloadPreset = 1;
    if (LMainFace* face = host_.Face()) {
        face->StopLevelPoll();
        face->ResetMeters();
        face->ResetDspLoadAlarm();
    }
    Link().SetLinkTimeout(10000);
    sequenceState = SequenceState::DownloadStarted;
}

void LSequences::SendNextPresetBlock(int record) {
    LProgressWindow* progress = host_.Progress();
    downloadPreset = record;
    while (downloadPreset >= 1 && downloadPreset <= kRecords) {
        const std::size_t r = std::size_t(downloadPreset - 1);
        if (r < unitRecords.size() && HoldsStoredPreset(unitRecords[r])) {
            std::copy_n(unitRecords[r].begin() + 1, chunkBuffer_.size(), chunkBuffer_.begin());
            // Every chunk of a record goes to the preset of the record's
            // position (its slot byte may disagree in a damaged file).
            SendCmd(CM_MCS_DOWNLOAD(Id(), 0, std::uint8_t(r), chunkBuffer_));
            if (progress) progress->Advance(1);
            return;
        }
        if (progress) progress->Advance(27);
        ++downloadPreset;
    }
    progressMode = ProgressMode::UnitDownloadFir;
    for (int k = 0; k < unit::kPresets && std::size_t(k) < unitRecords.size(); ++k)
        SendPresetFir(k, unitRecords[std::size_t(k)]);
    SendCmd(CM_MCS_CMD(Id(), mcs::Connect));
}

void LSequences::OnPresetChunkAck(std::span<const std::uint8_t> payload) {
    // Only while a stored record is being sent.
    if (downloadPreset < 1 || downloadPreset > unit::kPresets ||
        std::size_t(downloadPreset) > unitRecords.size())
        return;
    const BSTM& record = unitRecords[std::size_t(downloadPreset - 1)];
    if (!HoldsStoredPreset(record)) return;
    const int c = payload[0];
    const auto index = std::uint8_t(downloadPreset - 1);
    if (c < 26) {
        const auto first = record.begin() + 1 + 50 * (c + 1);
        std::copy_n(first, chunkBuffer_.size(), chunkBuffer_.begin());
        SendCmd(CM_MCS_DOWNLOAD(Id(), std::uint8_t(c + 1), index, chunkBuffer_));
    } else if (c == 26) {
        const auto tail = StoredPresetTail(model_.image);
        SendCmd(CM_MCS_DOWNLOAD(Id(), 27, index, tail));
    } else {
        SendNextPresetBlock(downloadPreset + 1);
    }
}

void LSequences::SendPresetFir(int k, const BSTM& record) {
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
        float* coeffs = input ? host_.InputFirCoeffs()[std::size_t(ch)].data()
                              : host_.OutputFirCoeffs()[std::size_t(ch - 4)].data();
        if (Word(record, start) == unit::kFirEndWord) {
            // An empty channel: the identity here, its FIR memory cleared there.
            std::fill(coeffs, coeffs + length, 0.0f);
            coeffs[0] = 1.0f;
            for (int b = 0; b < (input ? 2 : 1); ++b)
                SendCmd(CM_MCS_CMD(Id(), mcs::FirBlockReset, std::uint8_t((firstBlock + b) & 0xFF),
                                   std::uint8_t((firstBlock + b) >> 8)));
            if (LProgressWindow* progress = host_.Progress()) progress->Advance(input ? 155 : 77);
            continue;
        }
        for (int i = 0; i < length; ++i) {
            const std::uint32_t w = Word(record, start + 4 * std::size_t(i));
            coeffs[i] = w == unit::kFirEndWord ? 0.0f : std::bit_cast<float>(w);
        }
        // The sender keeps the count within the channel's coefficients.
        SendFirCoefficientsToEeprom(n, ch, taps);
    }
}

void LSequences::DownloadEndTick() {
    if (LProgressWindow* progress = host_.Progress()) {
        progress->Close();
        progress->SetText({});
    }
    if (LMainFace* face = host_.Face()) face->SetWindowEnabled(true);
    host_.EnableWindow(true);
    SendCmd(CM_MCS_MCU_RESET(Id()));
    StartDisconnect();
    if (events) events->OnDownloadComplete();
}

void LSequences::SendFirCoefficientsToEeprom(std::uint8_t preset, int channel, int count) {
    if (LProgressWindow* progress = host_.Progress()) progress->Advance(1);
    ostrel::SendFirCoefficientsToEeprom(host_, preset, channel, count);
}

}  // namespace ostrel
