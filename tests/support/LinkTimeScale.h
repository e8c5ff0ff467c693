#pragma once
// The link's time-outs in the tests whose point is a late, lost or damaged
// answer: scaled down (LLinkKeeper::SetTimeScale; `ostrel` takes it from the
// environment variable LLinkKeeper::kTimeScaleVariable), so that a case
// waits a fiftieth of a time-out - at least LLink::kScaledTimeoutFloorMs -
// and not the 50 s of a file. A scaled time-out counts only the device's
// silence while a request waits: not a turn of a busy window that had the
// answer waiting in its queue (LLink::OwnerWasBehind), nor the window's own
// pause after an answer, which keeps the time-out as asked; so a loaded
// machine costs no resend. One case of each kind keeps the real time-outs,
// in a Release build without sanitizers, where it costs least.

namespace testsupport {

inline constexpr double kSweepTimeScale = 0.02;
// A case that waits for no time-out (a refusal) takes them ten times as long
// (up to LLink::kMaxTimeScale), so that a loaded machine's late turn of a
// simulator in the test's process never passes for a silence.
inline constexpr double kLongTimeScale = 10.0;

inline bool OneCaseKeepsRealTimeOuts() {
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

}  // namespace testsupport
