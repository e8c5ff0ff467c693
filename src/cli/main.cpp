// ostrel: scripts a processor from a terminal, with the editor's own sequences.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LCliLoop.h"
#include "LCliRun.h"

#ifdef OSTREL_HAVE_HIDAPI
#include "HidapiBackend.h"
#endif

namespace {

// A line typed on the terminal without echo; nothing without a terminal.
std::optional<std::string> PromptPassword() {
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr) return std::nullopt;
    const int fd = ::fileno(tty);
    termios saved{};
    const bool haveTerm = ::tcgetattr(fd, &saved) == 0;
    if (haveTerm) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs("Password: ", tty);
    std::fflush(tty);
    std::string line;
    for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) line += static_cast<char>(c);
    if (haveTerm) ::tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    ostrel::cli::LCliLoop::InstallSignalHandlers();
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
    return ostrel::cli::RunOstrel(args, io);
}
