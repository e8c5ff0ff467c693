#pragma once
// Layout of the two PC files, the FIR image slot codec they embed, and the
// file primitives (exact-size read, replace-by-rename write) they go through.
//
// Preset file (.prs), 66,902 bytes:
//   0      16      magic "***OstrelV010***" (no terminator)
//   16     1348    preset image bytes 2..1349 (name, records, masks, FIR names)
//   1364   65536   FIR image of the current filters
//   66900  2       0D 0A
// Unit file (.unt), 2,006,717 bytes:
//   0      16      magic
//   16     31      unit header
//   47 + 66889p    record of preset p + 1, p = 0..29:
//     0      1       preset number (the stored slot's index byte)
//     1      1350    stored preset image bytes 0..1349
//     1351   65536   FIR image of the preset
//     66887  2       0D 0A
//   An empty preset's record holds 1351 bytes of 0x64 and an all-FF FIR image.
// FIR image: input i at 8192i (2048 floats), output o at 32768 + 4096o (1024
// floats), each float least significant byte first; FF FF FF FF is never a
// coefficient. Block b of 4096 bytes is what command 0x58 resets: input i owns
// blocks 2i and 2i + 1, output o block 8 + o.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "LBstm.h"
#include "LFirFile.h"
#include "LImageSizes.h"

namespace ostrel {

inline constexpr std::string_view kFileMagic = "***OstrelV010***";
inline constexpr std::size_t kMagicSize = 16;
using unit::kFirImageSize;

inline constexpr std::size_t kPresetImageFirst = 2;   // first image byte in a preset file
inline constexpr std::size_t kPresetImageEnd = 1350;  // one past the last one
inline constexpr std::size_t kPresetFileImageSize = kPresetImageEnd - kPresetImageFirst;  // 1348
inline constexpr std::size_t kPresetFileFirOffset = kMagicSize + kPresetFileImageSize;    // 1364
inline constexpr std::size_t kPresetFileSize = kPresetFileFirOffset + kFirImageSize + 2;  // 66902
inline constexpr std::size_t kPresetBodySize = kPresetFileSize - kMagicSize;              // 66886

using unit::kUnitHeaderSize;
inline constexpr int kUnitPresets = 30;
inline constexpr std::size_t kUnitRecordImageSize = 1350;  // stored image bytes 0..1349
inline constexpr std::size_t kUnitRecordFirOffset = 1 + kUnitRecordImageSize;             // 1351
inline constexpr std::size_t kUnitRecordSize = kUnitRecordFirOffset + kFirImageSize + 2;  // 66889
inline constexpr std::size_t kUnitRecordsOffset = kMagicSize + kUnitHeaderSize;           // 47
inline constexpr std::size_t kUnitFileSize =
    kUnitRecordsOffset + kUnitPresets * kUnitRecordSize;  // 2,006,717
inline constexpr std::uint8_t kEmptyRecordByte = 100;     // fills an empty preset's record head

// Byte offset of channel 0..11's slot in a FIR image, and its 4096-byte blocks.
std::size_t FirSlotOffset(int channel);
int FirFirstBlock(int channel);
int FirBlockCount(int channel);  // 2 for an input, 1 for an output

enum class FirSlotResult {
    Coefficients,  // coefficients taken; FF words beyond them read as 0.0
    Empty,         // nothing to take: the identity, no message
    Refused,       // a word the rule refuses: the identity, the user is told
};

// Decodes one channel's slot (FirCapacity(channel) * 4 bytes) into coeffs
// (the channel's whole array), each word by IsAcceptableFirCoefficient. Empty
// only when word 0 is FF FF FF FF; a refused word, word 0 included, gives
// Refused. Both leave the unit impulse.
FirSlotResult DecodeFirSlot(int channel, std::span<const std::uint8_t> slot,
                            std::span<float> coeffs);

// The same rule on a slot kept as bytes: an Empty or Refused slot becomes all
// FF (the identity), so whoever sends it later sends an empty channel.
FirSlotResult CheckFirSlot(int channel, std::span<std::uint8_t> slot);

// The rule on coefficients already in a channel's array, as read from the
// device: a refused channel becomes the unit impulse and gives Refused,
// coefficient 0 as any other. The read has already turned an end word at 0
// (the device's empty channel) into 1.0, so what is refused at 0 is damage.
FirSlotResult CheckFirCoefficients(std::span<float> coeffs);

// True when the bytes are a whole preset file: the exact size and the magic.
bool IsPresetFile(std::span<const std::uint8_t> file);

// True when the bytes are a whole unit file: the exact size and the magic.
bool IsUnitFile(std::span<const std::uint8_t> file);

// Appends the magic.
void AppendFileMagic(BSTM& out);

// Appends one unit-file record: for a present preset its index byte and image
// bytes 0..1349, for an empty one 1351 bytes of 0x64; then the FIR image (all
// FF when `fir` is not a whole image) and 0D 0A.
void AppendUnitRecord(BSTM& out, bool present, std::uint8_t index,
                      std::span<const std::uint8_t> image, std::span<const std::uint8_t> fir);

// A unit file taken apart: the header and the 30 records, each
// kUnitRecordSize bytes (index byte, image bytes 0..1349, FIR image, CR LF).
struct UnitFileContents {
    BSTM header;                // kUnitHeaderSize bytes
    std::vector<BSTM> records;  // kUnitPresets records
    bool firRefused = false;    // a channel's FIR was refused (CheckFirSlot): tell the user
};

// Splits a unit file; false (and `out` untouched) unless IsUnitFile. Every
// record's FIR image goes through CheckFirSlot.
bool ParseUnitFile(std::span<const std::uint8_t> file, UnitFileContents& out);

// The file name to write: a trailing ".ext" typed in lower or upper case is
// dropped, then ".ext" (lower case) is appended. "live.PRS" -> "live.prs",
// "live" -> "live.prs", "live.Prs" -> "live.Prs.prs".
std::string FileNameWithExtension(std::string_view chosen, std::string_view ext);

enum class FileReadStatus { Ok, CannotOpen, WrongSize };

// Every file the program reads goes through this: a regular file only (a
// FIFO or a device is refused as CannotOpen), opened without waiting, and
// only when its size lies in minSize..maxSize (else WrongSize, nothing read).
// `out` is left as it was unless Ok. On CannotOpen, *error (when given) is the
// system's reason (an errno: ENOENT, EACCES, EISDIR for a folder, ...), 0 for
// a file that is there but no regular file.
FileReadStatus ReadRegularFile(const std::string& path, std::size_t minSize, std::size_t maxSize,
                               BSTM& out, int* error = nullptr);

// Why a file could not be read, from ReadRegularFile's reason: the system's
// words for an errno, "it is not a regular file" for 0.
std::string FileReadReason(int error);

// A regular file that must be exactly `size` bytes long.
inline FileReadStatus ReadFileOfSize(const std::string& path, std::size_t size, BSTM& out) {
    return ReadRegularFile(path, size, size, out);
}

// Writes the bytes to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so a failure leaves any old file whole. A symbolic
// link at `path` is followed and its target replaced. Returns false on any
// failure, with a description in *error when given; the temporary file is
// removed then.
bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::string* error = nullptr);

}  // namespace ostrel
