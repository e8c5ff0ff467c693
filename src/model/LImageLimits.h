#pragma once
// The limits of every value field of the preset image (layout in
// LUnitRecords.h), and the one routine that brings an image into them. The
// parameter dump read from the device, the stored presets read from it, a
// loaded preset file and the stored presets of a unit file all pass through
// it, so what the window shows and sends back stays inside what its controls
// can show and the device takes. A value inside its limits is never touched.

#include <cstddef>
#include <cstdint>
#include <span>

namespace unit {

struct FieldLimit {
    std::size_t offset;  // within the record (or the image for the global fields)
    std::uint8_t width;  // 1 or 2 bytes, low byte first
    std::uint16_t min;
    std::uint16_t max;
};

// Per record, per band of a record, and the image-wide fields.
std::span<const FieldLimit> InputRecordLimits();
std::span<const FieldLimit> OutputRecordLimits();
std::span<const FieldLimit> PeqBandLimits();
std::span<const FieldLimit> GlobalLimits();

// Clamps every field of an image (at least up to the last field a limit names;
// bytes 0..1349 of a stored preset suffice) to its limits. Returns the number
// of fields changed.
int ClampImage(std::span<std::uint8_t> image);

}  // namespace unit
