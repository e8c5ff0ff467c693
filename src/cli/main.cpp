// ostrel: scripts a processor from a terminal, with the editor's own sequences.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LCliLoop.h"
#include "LCliOutput.h"
#include "LCliRun.h"

#ifdef OSTREL_HAVE_HIDAPI
#include "HidapiBackend.h"
#endif

namespace {

using ostrel::cli::LCliLoop;
using ostrel::cli::PromptAnswer;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(std::size_t(n));
    }
}

// A line typed on the terminal without echo. However the prompt ends - Enter,
// Ctrl+D (no password), or a signal that ends the run, which ends it at once
// - the terminal's echo comes back.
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
    if (haveTerm) {
        termios quiet = before;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    WriteAll(fd, "Password: ");
    std::string line;
    bool entered = false;
    while (!entered && !LCliLoop::Interrupted()) {
        pollfd p{fd, POLLIN, 0};
        if (::ppoll(&p, 1, nullptr, &saved) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Ctrl+D on an empty line (a second one after some characters), or
        // the terminal gone.
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
        entered = line.find('\n') != std::string::npos;
    }
    if (haveTerm) ::tcsetattr(fd, TCSAFLUSH, &before);
    WriteAll(fd, "\n");
    ::close(fd);
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (entered && !LCliLoop::Interrupted()) {
        answer.result = PromptAnswer::Result::Given;
        answer.text = line.substr(0, line.find('\n'));
    }
    for (char& c : line) *static_cast<volatile char*>(&c) = 0;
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
    LCliLoop::InstallSignalHandlers();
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
