/*
 * Reads, checks and writes the bytes of the two PC files laid out in LPresetFile.h. FIR slots are
 * decoded word by word through IsAcceptableFirCoefficient. CheckFirSlot turns an empty or refused
 * slot into all FF bytes, so it is later sent as an empty channel. ParseUnitFile first tests the
 * size and magic, then runs that check on all 12 slots of each of the 30 records. Files come in
 * through ReadRegularFile, which takes only a regular file within a size range, and go out through
 * WriteFileReplacing, which writes a temporary file beside the target and renames it over the
 * target.
 */
#include "LPresetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "LFirBudget.h"
#include "LImageLimits.h"

namespace ostrel {

namespace {

constexpr std::uint32_t kEndWord = unit::kFirEndWord;

// Builds a little-endian word from the four bytes starting at i; the caller keeps i + 3 inside the
// span. For example, bytes 00 00 80 3F give 0x3F800000, the float 1.0.
std::uint32_t WordAt(std::span<const std::uint8_t> bytes, std::size_t i) {
    return static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[i + 3]) << 24;
}

// The identity filter is all zeros with 1.0 at coefficient 0; an empty span stays empty.
void SetUnitImpulse(std::span<float> coeffs) {
    std::fill(coeffs.begin(), coeffs.end(), 0.0f);
    if (!coeffs.empty()) coeffs[0] = 1.0f;
}

std::string ErrnoText(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Loops because write may take fewer bytes than asked. An interrupted call is retried; any other
// error returns false and leaves errno for the caller's message.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the permission bits for the replacing file: those of the existing file at path, so a
// replace keeps its mode, or 0666 less the umask for a new file. The umask can only be read by
// setting it, so it is set to 0 and put straight back; a umask of 022 gives 0644.
mode_t NewFileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

// Inputs 0..3 have 8192-byte slots starting at 0, and outputs 4..11 have 4096-byte slots starting
// at 32768. Channel 5 is at 32768 + 4096 = 36864.
std::size_t FirSlotOffset(int channel) {
    if (channel < 4) return static_cast<std::size_t>(channel) * 8192;
    return 32768 + static_cast<std::size_t>(channel - 4) * 4096;
}

// Equals the slot offset divided by 4096: channel 1 starts at block 2, and channel 5 at block 9
// (36864 / 4096).
int FirFirstBlock(int channel) {
    return channel < 4 ? 2 * channel : 8 + (channel - 4);
}

int FirBlockCount(int channel) {
    return channel < 4 ? 2 : 1;
}

// Decodes only as many words as the channel's capacity, the slot and coeffs all allow;
// coefficients past that count are left as they were.
FirSlotResult DecodeFirSlot(int channel, std::span<const std::uint8_t> slot,
                            std::span<float> coeffs) {
    const std::size_t words = std::min<std::size_t>(
        {static_cast<std::size_t>(FirCapacity(channel)), slot.size() / 4, coeffs.size()});
    for (std::size_t k = 0; k < words; ++k) {
        const std::uint32_t w = WordAt(slot, 4 * k);
        if (w == kEndWord) {
            // The end word as word 0 means the channel holds nothing, so it becomes the identity
            // with no message. An end word later in the slot reads as 0.0 and decoding goes on.
            if (k == 0) {
                SetUnitImpulse(coeffs);
                return FirSlotResult::Empty;
            }
            coeffs[k] = 0.0f;
            continue;
        }
        // Only the end word at 0 marks an empty channel; any other word the
        // rule refuses is damage, at 0 as anywhere else.
        const float v = std::bit_cast<float>(w);
        if (!IsAcceptableFirCoefficient(v)) {
            SetUnitImpulse(coeffs);
            return FirSlotResult::Refused;
        }
        coeffs[k] = v;
    }
    return FirSlotResult::Coefficients;
}

// Decodes into a throwaway array only to learn the verdict. On Empty or Refused, the bytes become
// all FF, whose word 0 is the end word, so the slot reads as Empty from then on.
FirSlotResult CheckFirSlot(int channel, std::span<std::uint8_t> slot) {
    std::vector<float> scratch(static_cast<std::size_t>(FirCapacity(channel)));
    const FirSlotResult result = DecodeFirSlot(channel, slot, scratch);
    if (result != FirSlotResult::Coefficients) std::fill(slot.begin(), slot.end(), 0xFF);
    return result;
}

// Stops at the first refused coefficient; one refused value replaces the whole channel, not just
// that value.
FirSlotResult CheckFirCoefficients(std::span<float> coeffs) {
    const auto bad = std::find_if(coeffs.begin(), coeffs.end(),
                                  [](float v) { return !IsAcceptableFirCoefficient(v); });
    if (bad == coeffs.end()) return FirSlotResult::Coefficients;
    SetUnitImpulse(coeffs);
    return FirSlotResult::Refused;
}

namespace {

// Compares the first 16 bytes with the magic's characters, with no terminator; a shorter span
// fails before any compare.
bool HasMagic(std::span<const std::uint8_t> file) {
    return file.size() >= kMagicSize &&
           std::equal(kFileMagic.begin(), kFileMagic.end(), file.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

}  // namespace

bool IsPresetFile(std::span<const std::uint8_t> file) {
    return file.size() == kPresetFileSize && HasMagic(file);
}

bool IsUnitFile(std::span<const std::uint8_t> file) {
    return file.size() == kUnitFileSize && HasMagic(file);
}

void AppendFileMagic(BSTM& out) {
    out.insert(out.end(), kFileMagic.begin(), kFileMagic.end());
}

// A record is always 1351 + 65536 + 2 = 66889 bytes. A preset marked present whose image is
// shorter than 1350 bytes is written as an empty one, and a FIR span of any length other than a
// whole image becomes 65536 FF bytes.
void AppendUnitRecord(BSTM& out, bool present, std::uint8_t index,
                      std::span<const std::uint8_t> image, std::span<const std::uint8_t> fir) {
    if (present && image.size() >= kUnitRecordImageSize) {
        out.push_back(index);
        out.insert(out.end(), image.begin(), image.begin() + kUnitRecordImageSize);
    } else {
        out.insert(out.end(), kUnitRecordFirOffset, kEmptyRecordByte);
    }
    if (fir.size() == kFirImageSize)
        out.insert(out.end(), fir.begin(), fir.end());
    else
        out.insert(out.end(), kFirImageSize, 0xFF);
    out.push_back(0x0D);
    out.push_back(0x0A);
}

// Builds the result in a local and moves it into out only at the end, so a refused file leaves out
// as it was. Record p starts at 47 + 66889p; for example, p = 1 starts at 66936.
bool ParseUnitFile(std::span<const std::uint8_t> file, UnitFileContents& out) {
    if (!IsUnitFile(file)) return false;
    UnitFileContents c;
    c.header.assign(file.begin() + kMagicSize, file.begin() + kUnitRecordsOffset);
    c.records.reserve(kUnitPresets);
    for (int p = 0; p < kUnitPresets; ++p) {
        const auto first =
            file.begin() + static_cast<std::ptrdiff_t>(kUnitRecordsOffset + p * kUnitRecordSize);
        BSTM& record = c.records.emplace_back(first, first + kUnitRecordSize);
        // A stored preset (image byte 0 = 0xFF) goes to the device with its
        // values in range, as a loaded preset file does.
        if (record[1] == 0xFF) unit::ClampImage(std::span(record).subspan(1, kUnitRecordImageSize));
        // The download sends every record's FIR image, stored preset or not.
        const auto fir = std::span(record).subspan(kUnitRecordFirOffset, kFirImageSize);
        for (int ch = 0; ch < 12; ++ch) {
            const auto slot =
                fir.subspan(FirSlotOffset(ch), static_cast<std::size_t>(FirCapacity(ch)) * 4);
            // CheckFirSlot comes first in the or, so every slot is checked and cleaned even after
            // an earlier one was refused.
            c.firRefused = CheckFirSlot(ch, slot) == FirSlotResult::Refused || c.firRefused;
        }
    }
    out = std::move(c);
    return true;
}

// Drops an extension only when it is all lower or all upper case, and only once: "a.prs.prs" keeps
// one ".prs" and gets another, giving "a.prs.prs" again.
std::string FileNameWithExtension(std::string_view chosen, std::string_view ext) {
    std::string lower(ext), upper(ext);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string name(chosen);
    for (const auto& e : {lower, upper}) {
        const std::string suffix = "." + e;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            name.resize(name.size() - suffix.size());
            break;
        }
    }
    return name + "." + lower;
}

// An errno of 0 is the reason ReadRegularFile gives for a path that exists but is not a regular
// file.
std::string FileReadReason(int error) {
    return error != 0 ? std::strerror(error) : "it is not a regular file";
}

FileReadStatus ReadRegularFile(const std::string& path, std::size_t minSize, std::size_t maxSize,
                               BSTM& out, int* error) {
    // Closes the descriptor when one is open and records the reason, so no early return leaves a
    // descriptor behind.
    auto cannotOpen = [error](int fd, int why) {
        if (fd >= 0) ::close(fd);
        if (error != nullptr) *error = why;
        return FileReadStatus::CannotOpen;
    };
    // Non-blocking, so a FIFO chosen by mistake cannot hang the open; it is
    // then refused as not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return cannotOpen(fd, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return cannotOpen(fd, errno);
    if (S_ISDIR(st.st_mode)) return cannotOpen(fd, EISDIR);
    if (!S_ISREG(st.st_mode)) return cannotOpen(fd, 0);
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size < minSize || size > maxSize) {
        ::close(fd);
        return FileReadStatus::WrongSize;
    }
    BSTM bytes(static_cast<std::size_t>(size) + 1);  // one spare byte shows a file that grew
    std::size_t done = 0;
    // Reads until end of file or until the buffer is full. Asking for one byte past the size fstat
    // gave lets a file that grew in the meantime be caught below.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return cannotOpen(fd, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file that grew or shrank after fstat is WrongSize, and out is left as it was.
    if (done != size) return FileReadStatus::WrongSize;
    bytes.resize(done);
    out = std::move(bytes);
    return FileReadStatus::Ok;
}

bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A symbolic link is replaced through its target, so the link itself stays. When the target
    // cannot be resolved, the link path is kept, and the rename then replaces the link.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A file the user may not write stays as it is, as an in-place write would.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) {
        if (error) *error = ErrnoText("cannot write", target.string());
        return false;
    }
    std::string tempName(".");  // hidden, beside the target, on the same file system
    tempName += target.filename().string();
    tempName += ".XXXXXX";
    std::string temp = (dir / tempName).string();
    // mkostemp rewrites the XXXXXX in place, so it needs a writable, NUL-ended copy. Afterwards,
    // temp takes the real name back for messages and unlink.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = ErrnoText("cannot create a file in", dir.string());
        return false;
    }
    temp = name.data();
    // Every failure after the temporary file exists closes and removes it, so nothing is left
    // beside the target.
    const auto fail = [&](const char* what) {
        if (error) *error = ErrnoText(what, temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (!WriteAll(fd, bytes)) return fail("cannot write");
    // mkostemp creates the file with mode 0600, so the mode from NewFileMode is set before the
    // rename makes the file visible under the target's name.
    if (::fchmod(fd, NewFileMode(target.string())) != 0) return fail("cannot set the mode of");
    // Flushing before the rename keeps the name from ever pointing at a file whose contents have
    // not reached the disk.
    if (::fsync(fd) != 0) return fail("cannot flush");
    // A failed close is handled apart from fail because the descriptor is already released and
    // must not be closed twice.
    if (::close(fd) != 0) {
        if (error) *error = ErrnoText("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename replaces the old file in one step only within one file system, which is why the
    // temporary file is made in the same directory.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        if (error) *error = ErrnoText("cannot replace", target.string());
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace ostrel
