#pragma once
// Running the Qt event loop from a test: queued calls, one-shot timers, socket
// events. Waits look for what they expect with a generous limit rather than
// sleeping a fixed time, so a loaded machine only makes them slower.

#include <chrono>
#include <functional>

class QObject;

namespace testsupport {

using namespace std::chrono_literals;

// Runs the event loop until pred holds or the limit passes; returns pred().
// The limit counts the time the loop was given: a loaded machine holding the
// test's thread (and the window's timers with it) does not use it up.
bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s);

// Runs the event loop for the whole time (for "nothing more happens" checks).
void Pump(std::chrono::milliseconds time);

// Runs fn once the event loop next turns (in a modal window's own loop: what
// a test does in the window), from a timer of its own; with a context, only
// while the context lives. Not QTimer::singleShot(0, ...): that is a posted
// call, and a wait inside a posted call (a modal window fn opens, a
// PumpUntil) can leave the calls the links post meanwhile undelivered until
// something else is posted, so a link's worker waits in its hand-over and
// its device seems silent for seconds on a loaded machine.
void Soon(std::function<void()> fn);
void Soon(QObject* context, std::function<void()> fn);

}  // namespace testsupport
