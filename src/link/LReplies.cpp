#include "LReplies.h"

#include "LCmd.h"

namespace mcs {

namespace {

// What the reply code's payload must hold: at least `least` bytes, and
// exactly that many where `exact`. The chunk and block replies size
// themselves by the number they carry (ChunkDataSize, FirBlockDataSize).
struct PayloadRule {
    std::uint8_t code;
    std::size_t least;
    bool exact;
};

constexpr PayloadRule kPayloads[] = {
    {PresetListStart, 1, false},                 // byte 0: the preset in use
    {ReadEeprom, unit::kUnitHeaderSize, false},  // the header; bytes beyond it are not read
    {ReadPresetFlags, kPresetFlagsSize, true},
    {Download, 1, false},  // byte 0: the chunk taken
    {ReadPresetName, kPresetNameReplySize, true},
    {ReadUnitStatus, kUnitStatusSize, false},
    {PassSubmit, kPassAnswerSize, false},
    {ReadLevels, kLevelsSize, true},
    {PresetFileDone, 1, false},
};

// Which reply answers a request, and the request byte the reply repeats at
// payload byte `echoAt` (none: -1). Requests that ask for data only; the
// others are acknowledged.
struct AnswerRule {
    std::uint8_t request;
    std::uint8_t reply;
    int echoAt;
};

constexpr AnswerRule kAnswers[] = {
    {Connect, Connect, -1},
    {Identify, Identify, -1},  // any text: a wrong one is refused by the identity check
    {Discovery, Discovery, -1},
    {PresetListStart, PresetListStart, -1},
    {ReadEeprom, ReadEeprom, -1},  // as many bytes as asked for, below
    {ReadPresetFlags, ReadPresetFlags, -1},
    {Download, Download, 0},  // the chunk sent
    {NextChunk, DumpChunk, 0},
    {ReadPresetChunk, ReadPresetChunk, 0},
    {ReadPresetName, ReadPresetName, 0},
    {ReadUnitStatus, ReadUnitStatus, -1},
    {PassSubmit, PassSubmit, -1},
    {ReadLevels, ReadLevels, -1},
    {ReadFirBlock, ReadFirBlock, -1},  // the block number, high byte first, below
};

const AnswerRule* AnswerOf(std::uint8_t request) {
    for (const AnswerRule& rule : kAnswers)
        if (rule.request == request) return &rule;
    return nullptr;
}

// The reply is one of those that acknowledge a request.
bool Acknowledges(std::uint8_t reply) {
    return reply == Ack || reply == Nak || reply == PresetFileDone;
}

}  // namespace

std::size_t ChunkDataSize(int chunk) {
    if (chunk < 0 || chunk > kLastChunk) return 0;
    return chunk < kLastChunk ? kChunkDataMax : unit::kImageSize - kChunkDataMax * kLastChunk;
}

std::size_t FirBlockDataSize(int block) {
    if (block < 0 || block > unit::kFirLastBlock) return 0;
    return block < unit::kFirLastBlock
               ? kFirBlockData
               : unit::kFirImageSize - kFirBlockData * std::size_t(unit::kFirLastBlock);
}

bool ReplyHolds(std::uint8_t code, std::span<const std::uint8_t> payload) {
    const std::size_t n = payload.size();
    switch (code) {
        case DumpChunk:
        case ReadPresetChunk:
            // A chunk holds its share of the image, up to 50 bytes (the last
            // one may fill its 50 with whatever follows the image).
            return n >= 1 && n >= 1 + ChunkDataSize(payload[0]) && n <= 1 + kChunkDataMax;
        case ReadFirBlock:
            return n >= kFirBlockHead &&
                   n == kFirBlockHead + FirBlockDataSize(payload[1] << 8 | payload[2]);
        default:
            break;
    }
    for (const PayloadRule& rule : kPayloads)
        if (rule.code == code) return rule.exact ? n == rule.least : n >= rule.least;
    return true;
}

bool IsLongJob(std::uint8_t request) {
    switch (request) {
        case WriteEeprom:
        case RecallPreset:
        case StorePreset:
        case StartDownload:
        case Download:
        case SetLock:
        case FirBlockReset:
        case FirExtEeprom:
        case SetUserLock:
            return true;
        default:
            return false;
    }
}

static_assert(kStatusProbe == ReadUnitStatus);

std::uint8_t PaceKind(std::uint8_t request) {
    // The end command is a kind of its own: written once a link, never
    // again, its wait is not a resend's but the time its answer (a refusal
    // among them, which is told) may take: the whole time-out.
    if (IsLongJob(request) || RestartsProcessor(request) || AnswerOf(request) != nullptr ||
        request == EndConnection)
        return request;
    return Ack;
}

bool RestartsProcessor(std::uint8_t request) {
    return request == McuReset;
}

bool IsRefusal(const LCmd& reply) {
    return reply.code == Nak;
}

std::uint8_t AnswerCode(std::uint8_t request) {
    const AnswerRule* answer = AnswerOf(request);
    return answer != nullptr ? answer->reply : Ack;
}

bool ReplyFits(const LCmd& request, const LCmd& reply) {
    const AnswerRule* answer = AnswerOf(request.code);
    if (answer == nullptr) {
        // A request that is acknowledged; a request code the table does not
        // know (none is sent) takes any reply that holds.
        const bool known = RequestName(request.code) != nullptr;
        if (known && !Acknowledges(reply.code)) return false;
        return ReplyHolds(reply.code, reply.data);
    }
    if (reply.code != answer->reply || !ReplyHolds(reply.code, reply.data)) return false;
    const auto& asked = request.data;
    const auto& got = reply.data;
    if (answer->echoAt >= 0) {
        const auto at = static_cast<std::size_t>(answer->echoAt);
        if (asked.size() <= at || got.size() <= at || asked[at] != got[at]) return false;
    }
    if (request.code == ReadEeprom) return asked.size() >= 3 && got.size() >= asked[2];
    if (request.code == ReadFirBlock)  // asked low byte first, told high byte first
        return asked.size() >= 3 && got[1] == asked[2] && got[2] == asked[1];
    return true;
}

}  // namespace mcs
