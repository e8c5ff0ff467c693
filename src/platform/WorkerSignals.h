#pragma once
// The signals that end a program (Ctrl+C, SIGTERM, SIGHUP) belong to its
// main thread, which waits on its event loop: a worker thread (a link's, a
// HID reader's) blocks them at its start. The kernel then hands such a
// signal to the main thread, whose handler has run before that thread goes
// on with anything a worker handed it (an answer that came just after the
// signal is seen after it, never before).

namespace platform {

// Called first thing on a worker thread.
void BlockEndingSignals();

}  // namespace platform
