// A measurement program's filter text on arbitrary bytes: the reader never
// crashes, a refusal names no band, and what it takes lies on the device's
// grid within the channel's bands, with a finite difference figure.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LPeqImport.h"
#include "LUnitRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (int channel : {0, 11}) {
        const ostrel::PeqImportResult r = ostrel::ImportPeqText(text, channel);
        if (!r.import) {
            if (r.error.empty()) std::abort();
            continue;
        }
        const auto& bands = r.import->bands;
        if (bands.empty() || int(bands.size()) > unit::BandCount(channel)) std::abort();
        for (const ostrel::ImportedBand& b : bands)
            if (b.device.freq > 300 || b.device.gain > 240 || b.device.q > 100 ||
                b.device.type > 10)
                std::abort();
        if (!std::isfinite(r.import->largestDifferenceDb)) std::abort();
    }
    return 0;
}
