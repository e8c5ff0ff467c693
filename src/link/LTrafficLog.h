#pragma once
// Where the links' traffic lines go: the traffic window (TfmHidData) implements
// it. Every caller runs on the GUI thread (a worker posts its line there).
//
// Line formats: the prefix, then every byte as "%02X " (two upper-case digits
// and a space). Prefixes in use: "COM W " / "COM R " (serial), "NET W ",
// "NET R ", "NET RW " (TCP), "UDP R " (datagrams), "USB W 00  " / "USB R 00  "
// (HID, the report ID and two spaces).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LBstm.h"

class LTrafficLog {
  public:
    virtual ~LTrafficLog() = default;

    // A frame line. Collected only while the window is shown: the caller
    // checks its own condition (its link exists), the window its visibility.
    virtual void LogLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count) = 0;
    void LogLine(std::string_view prefix, const BSTM& bytes) {
        LogLine(prefix, bytes.data(), bytes.size());
    }
    // A text line (the discovery steps): added whenever the window exists,
    // shown or not.
    virtual void LogText(std::string_view text) = 0;
    // True while frame lines are collected (the window is shown); lets a
    // caller skip building a line nobody keeps.
    virtual bool IsCollecting() const = 0;
};

// prefix + "%02X " for every byte.
std::string TrafficLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count);
inline std::string TrafficLine(std::string_view prefix, const BSTM& bytes) {
    return TrafficLine(prefix, bytes.data(), bytes.size());
}
