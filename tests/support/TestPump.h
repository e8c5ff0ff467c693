#pragma once
// Running the Qt event loop from a test: queued calls, one-shot timers, socket
// events. Waits look for what they expect with a generous limit rather than
// sleeping a fixed time, so a loaded machine only makes them slower.

#include <chrono>
#include <functional>

namespace testsupport {

using namespace std::chrono_literals;

// Runs the event loop until pred holds or the limit passes; returns pred().
// The limit counts the time the loop was given: a loaded machine holding the
// test's thread (and the window's timers with it) does not use it up.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s);

// Runs the event loop for the whole time (for "nothing more happens" checks).
void Pump(std::chrono::milliseconds time);

}  // namespace testsupport
