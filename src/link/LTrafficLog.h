#pragma once
// Where the links' traffic lines go (the traffic window). Plain C++, so that
// the main window's writers need not know the window. GUI thread only.

#include <string>

namespace ostrel {

class LTrafficLog {
  public:
    virtual ~LTrafficLog() = default;
    // Frame lines are collected only while the window is shown.
    virtual bool TrafficVisible() const = 0;
    // Appends the line at the end of the list and selects it.
    virtual void AddTrafficLine(const std::string& line) = 0;
};

}  // namespace ostrel
