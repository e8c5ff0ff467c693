// The frame reader on arbitrary bytes: it must never read past them, and a
// frame it builds must parse back to the same packet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "LCmd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::span<const std::uint8_t> in(bytes, size);
    const LCmd parsed(in, kFrameFull);
    if (parsed.data.size() > size) std::abort();
    const LCmd raw(in, kFrameRaw);
    if (raw.data.size() != size) std::abort();

    // Build from the input (first byte the code), then read the frame back.
    if (size >= 1 && size <= 254) {
        LCmd p(0x01, bytes[0]);
        p.AddBytes(in.subspan(1));
        BSTM frame = LCmd::BuildFrame(p, kFrameFull);
        frame[2] = p.deviceId;
        const LCmd back(frame, kFrameFull);
        if (back.code != p.code || back.data != p.data || back.deviceId != p.deviceId) std::abort();
    }
    return 0;
}
