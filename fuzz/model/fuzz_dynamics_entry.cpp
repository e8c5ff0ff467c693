// The typed-value rules of the dynamics boxes on arbitrary texts. Byte 0
// picks the kind of box, byte 1 the partner's position; the rest is the
// text. Whatever is typed, a box either refuses it or names a position in
// its partner's range (the ratio and type rows in their tables), and every
// position's text reads back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "LDynamicsEntry.h"

using namespace ostrel;

namespace {

struct Kind {
    DynEntry kind;
    int min;
    int max;
};
constexpr Kind kKinds[] = {
    {DynEntry::threshold, -180, 40}, {DynEntry::threshold, -180, 0}, {DynEntry::time, 0, 998},
    {DynEntry::time, 9, 2999},       {DynEntry::scType, 0, 9},       {DynEntry::scFreq, 0, 300},
    {DynEntry::ratio, 0, 15},        {DynEntry::wideRatio, 0, 15},   {DynEntry::gateRatio, 0, 15},
    {DynEntry::knee, 0, 12},
};

// Where a decided position may lie: the threshold's text limits (-90..+20 dB)
// apply before the slider clamps; the others stay inside the partner's range.
bool Allowed(const Kind& k, int position) {
    if (k.kind == DynEntry::threshold) return position >= -180 && position <= 40;
    return position >= k.min && position <= k.max;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Kind& k = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const int position = k.min + data[1] % (k.max - k.min + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    const auto decided = DecideEntry(k.kind, text, {position, k.min, k.max});
    if (decided && !Allowed(k, *decided)) std::abort();
    const auto back = DecideEntry(k.kind, EntryText(k.kind, position), {position, k.min, k.max});
    if (back && *back != position) std::abort();
    return 0;
}
