#pragma once
// Runs the real `ostrel` binary as a child process, as a script or a person
// at a terminal would: arguments, environment, standard input from a text or
// from a terminal, standard error on a pipe or on a terminal (a
// pseudo-terminal that is the child's controlling terminal, so that the
// progress bar shows and the password prompt opens /dev/tty), standard
// output on a pipe, a file or a pipe nobody reads, and Ctrl+C (SIGINT, or
// another signal) once a condition holds. Plain POSIX, no Qt.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace clitest {

// The test scale of the link's time-outs (ostrel::LLinkKeeper::kTimeScaleVariable):
// a run that sets it has the notice ostrel prints of it taken off its
// standard error, which the case then reads as a run without it.
inline constexpr const char* kTimeScaleVariable = "OSTREL_TEST_TIME_SCALE";

struct OstrelResult;
struct OstrelRun;

// The run's signal sent from another thread (a simulated device's, the
// moment a request comes to it), rather than by the run's polling of
// `interruptWhen`: it goes however late the run's own thread is scheduled
// on a loaded machine. Send waits for the child's number (a request can come
// from the child before its parent has it); it is false once the child ended.
class InterruptNow {
  public:
    bool Send();
    bool Sent() const;

  private:
    friend OstrelResult RunOstrelBinary(const OstrelRun& run);
    mutable std::mutex mutex_;
    std::condition_variable known_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int signal_ = SIGINT;
    bool sent_ = false;
    std::chrono::steady_clock::time_point sentAt_;
};

struct OstrelRun {
    std::vector<std::string> args;
    // Set (or, with no value, removed) on top of this process's environment.
    // OSTREL_PASSWORD is removed unless set here; XDG_CONFIG_HOME points to an
    // empty folder and LC_ALL is C.UTF-8 unless set here, so no settings file
    // or locale of the machine chooses the code page of names.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    // Standard input: this text on a pipe (nothing: /dev/null) ...
    std::optional<std::string> input;
    // ... or the terminal; `typeAtPrompt` is typed into it once the text
    // `prompt` has shown there.
    bool stdinOnTerminal = false;
    std::string prompt = "Password:";
    std::string typeAtPrompt;
    bool stderrOnTerminal = false;
    // Standard output: a pipe the test reads, unless this file is given
    // (opened for writing, such as /dev/full) or the pipe's reader has gone.
    std::string stdoutFile;
    bool stdoutClosed = false;
    // Polled while the child runs; once it holds, the child gets the signal.
    std::function<bool()> interruptWhen;
    int interruptSignal = SIGINT;
    // Or the signal goes when another thread says (see InterruptNow).
    InterruptNow* interruptNow = nullptr;
    // The signal goes once `prompt` has shown, in place of typing.
    bool interruptAtPrompt = false;
    // Past this the child is killed and the run fails.
    std::chrono::milliseconds limit{60000};
    // Resident memory past which the child is killed (0: no limit), so that
    // a run that goes wrong cannot take a shared machine's memory.
    long residentLimitKb = 0;
    // Standard error as it came, the time scale's notice too.
    bool keepTimeScaleNotice = false;
};

struct OstrelResult {
    int status = -1;          // the exit status; 128 + N when signal N ended it
    long peakResidentKb = 0;  // the child's largest resident memory over its run
    std::string out, err;
    std::string terminal;      // what the child wrote on its terminal (\r\n line ends)
    bool interrupted = false;  // the signal was sent
    // When the signal was sent, and when the child was seen to have ended.
    std::chrono::steady_clock::time_point interruptedAt, endedAt;
    bool echoAtEnd = false;  // the terminal echoed what was typed once the child had ended
    bool timedOut = false;
    bool overMemory = false;  // killed at residentLimitKb
    std::string startError;   // why the child did not start
    // Status and streams, for a failure message.
    std::string Describe() const;
};

// The binary the build made (a compile definition of the test).
const char* OstrelPath();

OstrelResult RunOstrelBinary(const OstrelRun& run);

}  // namespace clitest
