#pragma once
// Where the links' traffic lines go (the traffic list window). The network
// side writes "NET W ", "NET R ", "NET RW " and "UDP R " lines and the
// discovery steps through it; the window implements it. No Qt here.

#include <string>

class LTrafficLog {
  public:
    virtual ~LTrafficLog() = default;
    // Frame lines are collected only while the window is shown; discovery
    // lines whenever the window exists.
    virtual bool IsShowing() const = 0;
    // Appends the line at the end and selects it. GUI thread only.
    virtual void AddLine(const std::string& line) = 0;
};
