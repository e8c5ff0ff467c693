// The preset-file loader on damaged files. The first byte picks how the input
// becomes a file: 0 the bytes as they are, 1 a good file with the input laid
// over it at a chosen place, 2 a good file whose FIR image is tiled with the
// input (FF words, huge and non-finite values everywhere).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzFileSupport.h"
#include "LImageLimits.h"
#include "LPresetFile.h"
#include "LUnitControl.h"

using namespace ostrel;

namespace {

const BSTM& GoodFile() {
    static const BSTM file = [] {
        FuzzMain main;
        LUnitControl model(main);
        BSTM f = model.SerializePreset();
        f.push_back(0x0D);
        f.push_back(0x0A);
        return f;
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
        default:
            file = GoodFile();
            if (in.empty()) break;
            for (std::size_t i = kPresetFileFirOffset; i < kPresetFileFirOffset + kFirImageSize;
                 ++i)
                file[i] = in[(i - kPresetFileFirOffset) % in.size()];
            break;
    }

    FuzzMain main;
    FuzzInformation info;
    LUnitControl model(main);
    const unit::Image before = model.image;
    if (!IsPresetFile(file)) {
        if (model.LoadPresetImage(
                std::span<const std::uint8_t>(file).subspan(std::min(file.size(), kMagicSize)),
                info) != (file.size() == kPresetFileSize))
            std::abort();
        return 0;
    }
    const auto body = std::span<const std::uint8_t>(file).subspan(kMagicSize);
    if (!model.LoadPresetImage(body, info)) std::abort();
    // The loaded image is the file's, brought into the controls' limits.
    unit::Image expected = before;
    std::copy_n(file.begin() + 16, 1348, expected.begin() + 2);
    unit::ClampImage(expected);
    if (!std::equal(model.image.begin() + 2, model.image.begin() + 1350, expected.begin() + 2))
        std::abort();
    if (!std::equal(model.image.begin() + 1350, model.image.end(), before.begin() + 1350))
        std::abort();
    for (const auto& ch : main.inputs)
        for (float c : ch)
            if (!IsAcceptableFirCoefficient(c)) std::abort();
    for (const auto& ch : main.outputs)
        for (float c : ch)
            if (!IsAcceptableFirCoefficient(c)) std::abort();
    // Whatever was loaded can be written again, whole.
    if (model.SerializePreset().size() != kPresetFileSize - 2) std::abort();
    return 0;
}
