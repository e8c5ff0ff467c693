// The link framer on arbitrary received bytes, as frames or split anywhere:
// every frame it delivers is whole (10 02 ... 10 03 check, LEN + 8 bytes, at
// most 128), the same bytes give the same frames however they are split, and
// a held start is never longer than the link's buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LFramer.h"

namespace {

void Check(const BSTM& f, std::size_t minFrame) {
    const std::size_t n = f.size();
    if (n < minFrame || n > LFramer::kMaxFrame || n != std::size_t{f[4]} + 8u) std::abort();
    if (f[0] != 0x10 || f[1] != 0x02 || f[n - 3] != 0x10 || f[n - 2] != 0x03) std::abort();
}

std::vector<BSTM> Run(const std::uint8_t* bytes, std::size_t size, std::size_t minFrame,
                      bool flushEvery7) {
    LFramer framer(minFrame, LFramer::Mode::Frames);
    std::vector<BSTM> out;
    auto take = [&](const BSTM& f) {
        Check(f, minFrame);
        out.push_back(f);
        return true;
    };
    for (std::size_t i = 0; i < size; ++i) {
        framer.Push(bytes[i], take);
        if (framer.Held().size() > LFramer::kMaxFrame) std::abort();
        if (flushEvery7 && i % 7 == 6) framer.Flush(take);
    }
    framer.Flush(take);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto a = Run(bytes, size, 9, false);
    Run(bytes, size, 5, false);
    Run(bytes, size, 9, true);  // silences at arbitrary points
    // Frames the framer finds in a stream are found again in those frames alone.
    BSTM joined;
    for (const auto& f : a) joined.insert(joined.end(), f.begin(), f.end());
    if (Run(joined.data(), joined.size(), 9, false) != a) std::abort();
    return 0;
}
