#pragma once
// What each reply of the device must hold, beside the request codes of LCmd.h:
// the reply that answers each request, the least payload the handler of that
// reply reads and, where the protocol fixes it, its exact size, and what of
// the request the reply repeats (a chunk, name or block number). The links
// check every frame here before their owner sees it (LLink::DeliverFrame):
// a reply that does not fit the request it answers counts as no reply, and
// one that answers nothing and cannot be read is dropped. So no handler ever
// reads past a payload's end, and no step that asks again for what it did not
// get can ask without end.
//
// A request not named in the table below (a parameter, a memory write, a
// preset command, the keep-alive, the end command, ...) is answered by the
// acknowledgement 0x01, refused by 0x02, or ends a preset file with 0x59.

#include <cstddef>
#include <cstdint>
#include <span>

#include "LImageSizes.h"

class LCmd;

namespace mcs {

// Reply codes that are not the code of the request they answer.
inline constexpr std::uint8_t Ack = 0x01;        // none
inline constexpr std::uint8_t Nak = 0x02;        // none: the device refuses the request it answers
inline constexpr std::uint8_t DumpChunk = 0x24;  // the answer to 0x27: chunk c, its bytes
inline constexpr std::uint8_t PresetFileDone = 0x59;  // byte 0: 1 once a preset file is in

// Payloads of the replies that carry data (their code is the request's).
inline constexpr std::size_t kPresetFlagsSize = 30;      // 0x22: one flag per preset, FF = stored
inline constexpr std::size_t kPresetNameReplySize = 15;  // 0x29: the index, 14 name bytes
inline constexpr std::size_t kUnitStatusSize = 10;       // 0x2C: bytes 5..9 are read
inline constexpr std::size_t kPassAnswerSize = 2;        // 0x2D: mode 0, the device's answer
inline constexpr std::size_t kLevelsSize = 42;    // 0x40: 12 x 3 level bytes, flags, DSP free
inline constexpr std::size_t kChunkDataMax = 50;  // 0x24, 0x28: chunk number, then its bytes
// The last chunk of the parameter image (unit::kImageSize): 27.
inline constexpr int kLastChunk = static_cast<int>((unit::kImageSize - 1) / kChunkDataMax);
inline constexpr std::size_t kFirBlockHead = 3;   // 0x56: unused, block high, block low
inline constexpr std::size_t kFirBlockData = 52;  // then the block's bytes
// unit::kFirLastBlock is the last block of the FIR image in such blocks.
static_assert(unit::kFirLastBlock == static_cast<int>((unit::kFirImageSize - 1) / kFirBlockData));

// The data bytes a chunk reply carries after its number: 50, and the 14 that
// end the image in chunk 27. A chunk past the image carries none that count.
std::size_t ChunkDataSize(int chunk);
// The data bytes of FIR block b: 52, and 16 in the last block.
std::size_t FirBlockDataSize(int block);

// A reply on its own, whatever it answers: its payload holds what the
// handler of its code reads, and no more where the size is fixed.
bool ReplyHolds(std::uint8_t code, std::span<const std::uint8_t> payload);
// A reply to the request it answers: the reply code that answers the
// request, what the request asked for (the count of a memory read, the chunk,
// name or block it named), and ReplyHolds.
bool ReplyFits(const LCmd& request, const LCmd& reply);
// The code of the reply that answers the request: its own code or 0x24 for
// the requests that ask for data, else the acknowledgement 0x01 (a preset
// file's last request may be answered by 0x59 instead).
std::uint8_t AnswerCode(std::uint8_t request);
// The processor refuses the request it answers: 0x02, whatever the request.
bool IsRefusal(const LCmd& reply);

// A request the processor takes long over by nature (a write to its flash, a
// block reset, a store, a recall, the factory settings): its answer comes
// once the work is done, so it is never written again while the processor
// may still be at it. Its answer overdue, the link asks the processor's
// status instead (kStatusProbe): the processor answers in order, so the
// status's answer comes after the job's, and the job's answer missing then
// was lost on the way.
bool IsLongJob(std::uint8_t request);
// The request that restarts the processor (0x04): its answer may never come,
// and it waits its whole time-out.
bool RestartsProcessor(std::uint8_t request);
// The kind a request is paced as (LAnswerPace): a long job, the restart and
// a request answered with data, by its own code; every other request (an
// edit, the keep-alive, the end command), which the processor acknowledges
// at once, as one kind, Ack: a preset file's first band edit is paced by
// the edits before it.
std::uint8_t PaceKind(std::uint8_t request);
// The status request that asks whether a long job is done: the unit status
// 0x2C, whose answer (0x2C, ten bytes) no acknowledgement can be taken for.
inline constexpr std::uint8_t kStatusProbe = 0x2C;

}  // namespace mcs
