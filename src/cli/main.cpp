// ostrel: scripts a processor from a terminal, with the editor's own sequences.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LCliOutput.h"
#include "LCliRun.h"
#include "LEventLoop.h"
#include "LPassword.h"

#ifdef OSTREL_HAVE_HIDAPI
#include "HidapiBackend.h"
#endif

namespace {

using ostrel::cli::PromptAnswer;
using ostrel::device::LEventLoop;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(std::size_t(n));
    }
}

// The terminal a prompt has taken the echo from, and its settings before,
// for the signals that end the program while the prompt is up.
int quietTerminal = -1;
termios quietBefore{};
volatile sig_atomic_t quiet = 0;

// The signals that end a program but the three the run ends cleanly on
// (SIGKILL and SIGSTOP cannot be caught). Their handler gives the terminal
// its echo back and lets the signal do what it does by default: SIGQUIT
// still ends the program with its status (131) and a core.
constexpr int kFatalSignals[] = {SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                 SIGSEGV, SIGUSR1,   SIGUSR2, SIGALRM, SIGSTKFLT, SIGXCPU,
                                 SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

void RestoreTerminalAndEnd(int signal) {
    const int saved = errno;
    if (quiet) ::tcsetattr(quietTerminal, TCSANOW, &quietBefore);
    // Default, then again: the signal, blocked while this runs, ends the
    // program once the handler returns (a fault: once its instruction runs
    // again).
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    errno = saved;
}

// Takes the fatal signals (and the real-time ones, which end a program too)
// while a prompt has the echo off, and gives back what was there before.
class FatalSignalGuard {
  public:
    FatalSignalGuard() {
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal : Signals()) {
            struct sigaction before {};
            ::sigaction(signal, nullptr, &before);
            // One that the program's caller had ignored stays ignored.
            if (before.sa_handler == SIG_IGN) continue;
            if (::sigaction(signal, &action, &before) == 0) saved_.push_back({signal, before});
        }
    }
    ~FatalSignalGuard() {
        for (const auto& [signal, before] : saved_) ::sigaction(signal, &before, nullptr);
    }
    FatalSignalGuard(const FatalSignalGuard&) = delete;
    FatalSignalGuard& operator=(const FatalSignalGuard&) = delete;

  private:
    static std::vector<int> Signals() {
        std::vector<int> out(std::begin(kFatalSignals), std::end(kFatalSignals));
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) out.push_back(signal);
        return out;
    }
    std::vector<std::pair<int, struct sigaction>> saved_;
};

// A line typed on the terminal without echo. However the prompt ends - Enter,
// Ctrl+D or an empty line (no password), or a signal that ends the run -
// the terminal's echo comes back: SIGINT, SIGTERM and SIGHUP end the run
// cleanly, every other signal that ends the program gives the echo back from
// its handler first.
PromptAnswer PromptPassword() {
    PromptAnswer answer;
    if (!::isatty(STDIN_FILENO)) return answer;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return answer;
    answer.result = PromptAnswer::Result::NotGiven;
    // The ending signals wait outside ppoll, which lets them in: none can come
    // between the look at the flag and the wait, and be missed.
    sigset_t ending, saved;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &saved);
    termios before{};
    const bool haveTerm = ::tcgetattr(fd, &before) == 0;
    std::optional<FatalSignalGuard> fatal;
    if (haveTerm) {
        quietTerminal = fd;
        quietBefore = before;
        fatal.emplace();
        quiet = 1;
        termios noEcho = before;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &noEcho);
    }
    WriteAll(fd, "Password: ");
    std::string line;
    line.reserve(1024);  // one buffer to wipe, however the line grows in it
    char buffer[256];
    bool entered = false;
    // The link's threads block the ending signals (WorkerSignals.h); the
    // flag is looked at every 100 ms as well, for any other thread that
    // might take one while this thread is between two waits.
    const timespec look{0, 100'000'000};
    while (!entered && !LEventLoop::Interrupted()) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, &look, &saved);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Ctrl+D on an empty line (a second one after some characters), or
        // the terminal gone.
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
        entered = line.find('\n') != std::string::npos;
    }
    if (haveTerm) ::tcsetattr(fd, TCSAFLUSH, &before);
    quiet = 0;
    fatal.reset();
    WriteAll(fd, "\n");
    ::close(fd);
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (entered && !LEventLoop::Interrupted()) {
        answer.result = PromptAnswer::Result::Given;
        answer.text = line.substr(0, line.find('\n'));
    }
    ostrel::WipeSecret(line);
    ostrel::WipeSecret(buffer, sizeof buffer);
    return answer;
}

// The status of a run that a signal ended, after its clean end (a closed
// pipe among them): the program ends by that signal, as it would have
// without a handler, so that the shell that runs it sees it; a script's loop
// then stops at Ctrl+C.
void EndAsSignalled(int status) {
    const int signal = status - ostrel::cli::kSignalled;
    if (signal != SIGINT && signal != SIGTERM && signal != SIGHUP && signal != SIGPIPE) return;
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    LEventLoop::InstallSignalHandlers();
    int status = 0;
    {
        std::vector<std::string> args(argv + 1, argv + argc);
        ostrel::cli::CliIo io;
        io.errIsTerminal = ::isatty(STDERR_FILENO) != 0;
        io.env = [](const char* name) -> std::optional<std::string> {
            const char* v = std::getenv(name);
            if (v == nullptr) return std::nullopt;
            return std::string(v);
        };
        io.promptPassword = PromptPassword;
#ifdef OSTREL_HAVE_HIDAPI
        std::unique_ptr<platform::HidBackend> hid = std::make_unique<platform::HidapiBackend>();
        io.hidBackend = hid.get();
#endif
        status = ostrel::cli::RunOstrel(args, io);
    }
    EndAsSignalled(status);
    return status;
}
