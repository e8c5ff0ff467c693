#include "LDeviceFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "LPassword.h"
#include "LPresetFile.h"

namespace ostrel::device {

namespace {

// An existing file that is neither a regular file nor a folder: a device, a
// FIFO. A rename would put a regular file in its place.
bool IsSpecial(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool WriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                  std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += std::size_t(n);
    }
    if (!written) error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && written) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        written = false;
    }
    return written;
}

}  // namespace

std::optional<std::string> CommandFiles::TakeInput(const std::string& path, PcFileKind kind) {
    path_ = path;
    const std::size_t size = kind == PcFileKind::Preset ? kPresetFileSize : kUnitFileSize;
    const char* what = kind == PcFileKind::Preset ? " is no preset file" : " is no unit file";
    if (OnStdio()) {
        if (::isatty(::fileno(in_))) return "standard input is a terminal: redirect the file to it";
        // One byte more than the file holds shows a longer one.
        input_.assign(size + 1, 0);
        input_.resize(std::fread(input_.data(), 1, input_.size(), in_));
        if (input_.size() != size) return Shown(false) + what;
    } else {
        int error = 0;
        const FileReadStatus status = ReadRegularFile(path, size, size, input_, &error);
        // A file that is not there, or cannot be read, is told as such, with
        // the system's reason; one of another size is no file of its kind.
        if (status == FileReadStatus::CannotOpen)
            return "cannot read " + path + ": " + FileReadReason(error);
        if (status != FileReadStatus::Ok) return Shown(false) + what;
    }
    UnitFileContents contents;
    const bool good =
        kind == PcFileKind::Preset ? IsPresetFile(input_) : ParseUnitFile(input_, contents);
    if (!good) return Shown(false) + what;
    return std::nullopt;
}

std::optional<std::string> CommandFiles::TakeOutput(const std::string& path) {
    namespace fs = std::filesystem;
    path_ = path;
    if (OnStdio()) return std::nullopt;
    std::error_code ec;
    const fs::path target(path);
    if (IsSpecial(path)) {
        if (::access(path.c_str(), W_OK) != 0) return "cannot write " + path;
        return std::nullopt;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) return "no folder " + dir.string() + " for " + path;
    if (fs::exists(target, ec)) {
        if (fs::is_directory(target, ec)) return path + " is a folder";
        if (::access(path.c_str(), W_OK) != 0) return "cannot write " + path;
    }
    if (::access(dir.c_str(), W_OK) != 0) return "cannot create a file in " + dir.string();
    return std::nullopt;
}

std::string CommandFiles::Shown(bool output) const {
    if (!OnStdio()) return path_;
    return output ? "standard output" : "standard input";
}

bool CommandFiles::ReadChosenFile(const std::string&, std::size_t size, BSTM& bytes) {
    // What was checked before anything was sent, and not read again.
    if (input_.size() != size) return false;
    bytes = input_;
    return true;
}

bool CommandFiles::WriteChosenFile(const std::string& chosen, PcFileKind,
                                   std::span<const std::uint8_t> bytes, std::string& error) {
    if (chosen == kStdio) {
        stdout_.emplace(bytes.begin(), bytes.end());
        return true;
    }
    if (IsSpecial(chosen)) return WriteInPlace(chosen, bytes, error);
    return WriteFileReplacing(chosen, bytes, &error);
}

namespace {
constexpr std::size_t kPasswordFileMax = 4096;
}  // namespace

// The first line of the password file; nothing, and why, when it cannot be
// read or holds no password.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& why) {
    BSTM bytes;
    int error = 0;
    const FileReadStatus status = ReadRegularFile(path, 0, kPasswordFileMax, bytes, &error);
    if (status != FileReadStatus::Ok) {
        why = "cannot read the password file " + path + ": " +
              (status == FileReadStatus::WrongSize ? "it is longer than 4096 bytes"
                                                   : FileReadReason(error));
        return std::nullopt;
    }
    std::string text(bytes.begin(), bytes.end());
    WipeSecret(bytes.data(), bytes.size());
    const auto end = std::min(text.find_first_of("\r\n"), text.size());
    WipeSecret(text.data() + end, text.size() - end);
    text.resize(end);
    if (text.empty()) {
        why = "the password file " + path + " holds no password on its first line";
        return std::nullopt;
    }
    return text;
}

}  // namespace ostrel::device
