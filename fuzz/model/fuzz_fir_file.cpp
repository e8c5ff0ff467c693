// The FIR coefficient file reader on arbitrary bytes: it never crashes, keeps
// within the channel's limit, and a file it takes holds only finite values of
// at most 50.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LFirFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool input : {true, false}) {
        const auto read = ostrel::ReadFirCoefficientFile(bytes, input);
        const std::size_t limit = input ? ostrel::kFirFileInputLimit : ostrel::kFirFileOutputLimit;
        if (read.error != ostrel::FirFileError::none) {
            if (!read.values.empty()) std::abort();
            continue;
        }
        if (read.values.empty() || read.values.size() > limit) std::abort();
        for (float v : read.values)
            if (!ostrel::IsAcceptableFirCoefficient(v)) std::abort();
    }
    return 0;
}
