#pragma once
// Platform colour values (0x00BBGGRR, as the colour tables hold them) to Qt.

#include <QColor>
#include <cstdint>

inline QColor ToQColor(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}
