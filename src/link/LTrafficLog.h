#pragma once
// Where the links' traffic lines go: the traffic window (TfmHidData)
// implements it. Plain C++, so the main window's writers need not know the
// window. GUI thread only (a worker posts its line there first).
//
// Line formats: the prefix, then every byte as "%02X " (two upper-case digits
// and a space). Prefixes in use: "COM W " / "COM R " (serial), "NET W ",
// "NET R ", "NET RW " (TCP), "UDP R " (datagrams), "USB W 00  " / "USB R 00  "
// (HID: the report ID and two spaces), "DROP " (a received frame the link
// dropped: it answered no request in flight, or did not fit the one in
// flight). Discovery adds plain text lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LBstm.h"

// prefix + "%02X " for every byte.
std::string TrafficLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count);
inline std::string TrafficLine(std::string_view prefix, const BSTM& bytes) {
    return TrafficLine(prefix, bytes.data(), bytes.size());
}

class LTrafficLog {
  public:
    virtual ~LTrafficLog() = default;
    // True while the window is shown: frame lines are collected only then;
    // text lines (the discovery steps) whenever the window exists.
    virtual bool IsShowing() const = 0;
    // Appends the line at the end of the list and selects it.
    virtual void AddLine(const std::string& line) = 0;

    // A frame line, kept only while the window shows (the caller checks its
    // own condition, such as its link existing).
    void LogLine(std::string_view prefix, const std::uint8_t* bytes, std::size_t count) {
        if (IsShowing()) AddLine(TrafficLine(prefix, bytes, count));
    }
    void LogLine(std::string_view prefix, const BSTM& bytes) {
        LogLine(prefix, bytes.data(), bytes.size());
    }
    // A text line, kept whether the window shows or not.
    void LogText(std::string_view text) { AddLine(std::string(text)); }
};

namespace ostrel {
using LTrafficLog = ::LTrafficLog;
}
