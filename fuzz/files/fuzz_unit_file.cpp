// The unit-file reader on damaged files. The first byte picks how the input
// becomes a file: 0 the bytes as they are, 1 a good file with the input laid
// over it at a chosen place, 2 a good file cut or stretched to a chosen length.
// A file the reader takes is the file again, with the stored presets' values
// in range and every channel holding a FIR coefficient out of range emptied.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzFileSupport.h"
#include "LFirBudget.h"
#include "LImageLimits.h"
#include "LPresetFile.h"
#include "LUnitControl.h"

using namespace ostrel;

namespace {

const BSTM& GoodFile() {
    static const BSTM file = [] {
        FuzzMain main;
        LUnitControl model(main);
        for (int p = 0; p < 30; p += 3) {
            model.presetFlags[p] = 1;
            model.presets[p].index = static_cast<std::uint8_t>(p + 1);
        }
        return model.SerializeUnit(std::vector<BSTM>(30, LUnitControl::EmptyFirImage()));
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    BSTM file;
    switch (data[0] % 3) {
        case 0:
            file.assign(in.begin(), in.end());
            break;
        case 1: {
            file = GoodFile();
            if (in.size() < 3) break;
            const std::size_t at = (in[0] | in[1] << 8 | in[2] << 16) % file.size();
            const auto rest = in.subspan(3);
            std::copy_n(rest.begin(), std::min(rest.size(), file.size() - at), file.begin() + at);
            break;
        }
        default: {
            file = GoodFile();
            if (in.size() < 3) break;
            const std::size_t length = (in[0] | in[1] << 8 | in[2] << 16) % (kUnitFileSize + 64);
            file.resize(length, in.size() > 3 ? in[3] : 0);
            break;
        }
    }

    UnitFileContents contents;
    const bool ok = ParseUnitFile(file, contents);
    if (ok != IsUnitFile(file)) std::abort();
    if (!ok) {
        if (!contents.records.empty() || !contents.header.empty()) std::abort();
        return 0;
    }
    // The parts put back together are the file, with the values of each
    // stored preset (image byte 0 = 0xFF) brought into the controls' limits.
    BSTM expected = file;
    bool expectRefused = false;
    for (std::size_t p = 0; p < kUnitPresets; ++p) {
        const auto record =
            std::span(expected).subspan(kUnitRecordsOffset + p * kUnitRecordSize, kUnitRecordSize);
        if (record[1] == 0xFF) unit::ClampImage(record.subspan(1, kUnitRecordImageSize));
        bool refused = false;
        for (int ch = 0; ch < 12; ++ch)
            refused = CheckFirSlot(ch, record.subspan(kUnitRecordFirOffset + FirSlotOffset(ch),
                                                      std::size_t(FirCapacity(ch)) * 4)) ==
                          FirSlotResult::Refused ||
                      refused;
        expectRefused = expectRefused || refused;
    }
    if (contents.firRefused != expectRefused) std::abort();
    BSTM again(file.begin(), file.begin() + kMagicSize);
    again.insert(again.end(), contents.header.begin(), contents.header.end());
    for (const auto& r : contents.records) {
        if (r.size() != kUnitRecordSize) std::abort();
        again.insert(again.end(), r.begin(), r.end());
    }
    if (again != expected) std::abort();
    // Values in range stay as they are: a second clamp changes nothing, and
    // every FIR word is an end word or a coefficient within -50..50.
    for (const auto& r : contents.records) {
        for (std::size_t at = kUnitRecordFirOffset; at + 4 <= kUnitRecordFirOffset + kFirImageSize;
             at += 4) {
            const std::uint32_t w =
                r[at] | r[at + 1] << 8 | r[at + 2] << 16 | std::uint32_t(r[at + 3]) << 24;
            if (w != 0xFFFFFFFFu && !IsAcceptableFirCoefficient(std::bit_cast<float>(w)))
                std::abort();
        }
        if (r[1] != 0xFF) continue;
        BSTM image(r.begin() + 1, r.begin() + 1 + kUnitRecordImageSize);
        if (unit::ClampImage(image) != 0) std::abort();
    }
    return 0;
}
