#pragma once
// The files a command names, in place of the file dialogs the sequences
// open: a path is used as given, never with an extension added, and "-"
// stands for standard input (a file to send) or standard output (a file to
// save). A file to send is read whole and checked before anything is sent; a
// file to save is written whole or not at all, and on standard output only
// once the command has ended well. A device or a FIFO named as the file to
// save is written in place, never replaced. No Qt.

#include <cstdio>
#include <optional>
#include <string>

#include "LFileUi.h"

namespace ostrel::device {

class CommandFiles : public LFileDialogs {
  public:
    static constexpr const char* kStdio = "-";

    explicit CommandFiles(std::FILE* in) : in_(in) {}

    // The file a command sends, read whole and checked now; why it is
    // refused, when it is.
    std::optional<std::string> TakeInput(const std::string& path, PcFileKind kind);
    // The file a command saves; why it cannot be written, when it cannot.
    std::optional<std::string> TakeOutput(const std::string& path);
    const std::string& Path() const { return path_; }
    bool OnStdio() const { return path_ == kStdio; }
    // The file as a message names it.
    std::string Shown(bool output) const;
    // The bytes saved for standard output; nothing before they are.
    const std::optional<BSTM>& ForStdout() const { return stdout_; }

    // ---- LFileDialogs ----
    std::optional<std::string> ChooseSaveFile(PcFileKind) override { return path_; }
    std::optional<std::string> ChooseOpenFile(PcFileKind) override { return path_; }
    // The user named the file on the command line.
    bool ConfirmOverwrite(const std::string&) override { return true; }
    bool ReadChosenFile(const std::string& chosen, std::size_t size, BSTM& bytes) override;
    bool WriteChosenFile(const std::string& chosen, PcFileKind kind,
                         std::span<const std::uint8_t> bytes, std::string& error) override;

  private:
    std::FILE* in_;
    std::string path_;
    BSTM input_;
    std::optional<BSTM> stdout_;
};

// The first line of a password file (at most 4096 bytes), the rest of the
// bytes wiped; nothing, and why, when it cannot be read or holds no password.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& why);

}  // namespace ostrel::device
