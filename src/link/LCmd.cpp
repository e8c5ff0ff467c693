/*
 * Turns device packets into byte frames and back. A packet is a device ID, a code and a payload.
 * The typed constructors fill the payload in protocol order through AddByte, AddWord, AddBytes and
 * AddFloatBigEndian. BuildFrame wraps the packet in the DLE/STX … DLE/ETX envelope and appends the
 * XOR check. The span constructor does the reverse on a received frame. RequestName maps request
 * codes to log text.
 */
#include "LCmd.h"

#include <algorithm>
#include <bit>
#include <cstring>

// In a non-full mode the bytes become the payload unchanged, and ID and code stay 0. In full mode
// a reply is parsed: the ID comes from byte 2 and the code from byte 5, and the final check byte
// is ignored.
LCmd::LCmd(std::span<const std::uint8_t> frame, int mode) {
    if (mode != kFrameFull) {
        data.assign(frame.begin(), frame.end());
        return;
    }
    const std::size_t n = frame.size();
    // A frame counts as delimited when it starts with 10 02 and its last three bytes are 10 03
    // followed by the check byte, so at least 4 bytes are needed to test both ends.
    const bool delimited = n >= 4 && frame[0] == kFrameDle && frame[1] == kFrameStx &&
                           frame[n - 2] == kFrameEtx && frame[n - 3] == kFrameDle;
    if (delimited) {
        if (n > kFrameReplyIdAt) deviceId = frame[kFrameReplyIdAt];
        if (n > kFrameCodeAt) code = frame[kFrameCodeAt];
    } else if (n > 0) {
        // An undelimited frame takes its first byte as the code, yet the payload below is still
        // read from byte 6 as LEN at byte 4 directs.
        code = frame[0];
    }
    // LEN counts the code and the payload; the payload follows the code.
    constexpr std::size_t kPayloadAt = kFrameCodeAt + 1;
    // LEN 0 or 1 means no payload. Each index is guarded by n, so a short frame yields a packet
    // with less data instead of reading past the span.
    if (n > kPayloadAt && frame[kFrameLenAt] > 1) {
        const std::size_t want = frame[kFrameLenAt] - 1u;
        // Example: LEN 3 in an 11-byte frame gives want 2 and n - 6 = 5, so take is 2. The bytes
        // at positions 6 and 7 become the payload.
        const std::size_t take = std::min(want, n - kPayloadAt);
        const auto first = frame.begin() + static_cast<std::ptrdiff_t>(kPayloadAt);
        data.assign(first, first + static_cast<std::ptrdiff_t>(take));
    }
}

// Only kFrameRaw and kFrameFull produce bytes. Any other mode returns an empty vector.
BSTM LCmd::BuildFrame(const LCmd& packet, int mode) {
    if (mode == kFrameRaw) return packet.data;
    if (mode != kFrameFull) return {};
    BSTM frame;
    frame.reserve(packet.data.size() + kFrameOverhead);
    frame.push_back(kFrameDle);
    frame.push_back(kFrameStx);
    // In a request byte 2 is zero and the device ID sits at byte 3. A reply reverses this.
    frame.push_back(0x00);
    frame.push_back(packet.deviceId);
    // LEN counts the code as well as the payload, so an empty packet sends LEN 1.
    frame.push_back(static_cast<std::uint8_t>(packet.data.size() + 1));
    frame.push_back(packet.code);
    frame.insert(frame.end(), packet.data.begin(), packet.data.end());
    frame.push_back(kFrameDle);
    frame.push_back(kFrameEtx);
    std::uint8_t check = 0;
    // The XOR runs over every byte pushed so far, including the closing 10 03. For discovery,
    // 10^02^00^01^01^16^10^03 gives 17.
    for (std::uint8_t b : frame) check ^= b;
    frame.push_back(check);
    return frame;
}

void LCmd::AddFloatBigEndian(float value) {
    // Example: 1.0f has bits 0x3F800000 and is sent as 3F 80 00 00, unlike AddWord, which puts the
    // low byte first.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    data.push_back(static_cast<std::uint8_t>(bits >> 24));
    data.push_back(static_cast<std::uint8_t>(bits >> 16));
    data.push_back(static_cast<std::uint8_t>(bits >> 8));
    data.push_back(static_cast<std::uint8_t>(bits));
}

// The byte arguments are appended in the order given, after the code.
CM_MCS_CMD::CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1)
    : LCmd(deviceId, code) {
    AddByte(b1);
}

CM_MCS_CMD::CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1, std::uint8_t b2)
    : LCmd(deviceId, code) {
    AddByte(b1);
    AddByte(b2);
}

CM_MCS_CMD::CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1, std::uint8_t b2,
                       std::uint8_t b3)
    : LCmd(deviceId, code) {
    AddByte(b1);
    AddByte(b2);
    AddByte(b3);
}

// Uses device ID 1 and an empty payload, which yields the 9-byte frame 10 02 00 01 01 16 10 03 17.
BSTM DiscoveryFrame() {
    return LCmd::BuildFrame(LCmd(1, mcs::Discovery), kFrameFull);
}

// Only the codes declared in mcs have a name. Any other value, such as 0x37, falls to the default
// and returns nullptr.
const char* mcs::RequestName(std::uint8_t code) {
    switch (code) {
        case McuReset:
            return "MCU reset";
        case Connect:
            return "connect";
        case EndConnection:
            return "end connection";
        case KeepAlive:
            return "keep-alive";
        case Identify:
            return "identify";
        case PresetListStart:
            return "preset list start";
        case DelayUnit:
            return "delay unit";
        case Discovery:
            return "discovery";
        case ReadEeprom:
            return "read memory";
        case WriteEeprom:
            return "write memory";
        case RecallPreset:
            return "recall preset";
        case StorePreset:
            return "store preset";
        case ReadPresetFlags:
            return "read preset flags";
        case StartDownload:
            return "start download";
        case ReadDump:
            return "read parameter dump";
        case Download:
            return "download chunk";
        case PresetName:
            return "preset name";
        case NextChunk:
            return "next parameter chunk";
        case ReadPresetChunk:
            return "read preset chunk";
        case ReadPresetName:
            return "read preset name";
        case CopyChannel:
            return "copy channel";
        case ReadUnitStatus:
            return "read unit status";
        case PassSubmit:
            return "password";
        case SetLock:
            return "set lock";
        case Comp:
            return "compressor";
        case LowPass:
            return "low pass";
        case HighPass:
            return "high pass";
        case Peq:
            return "PEQ band";
        case Gain:
            return "gain";
        case Mute:
            return "mute";
        case Polarity:
            return "polarity";
        case Delay:
            return "delay";
        case WorkMode:
            return "test signal";
        case Matrix:
            return "matrix";
        case LinkMask:
            return "link mask";
        case EqBypass:
            return "EQ bypass";
        case ChannelName:
            return "channel name";
        case Gate:
            return "gate";
        case Limit:
            return "limiter";
        case ReadLevels:
            return "read levels";
        case Mix:
            return "mix gain";
        case Fir:
            return "FIR settings";
        case FilterMode:
            return "filter mode";
        case ExtFir:
            return "FIR coefficients";
        case InputFirBypass:
            return "input FIR bypass";
        case ReadFirBlock:
            return "read FIR block";
        case FirBlockReset:
            return "FIR block reset";
        case FirExtEeprom:
            return "FIR coefficients to preset";
        case FirName:
            return "FIR name";
        case SetUserLock:
            return "panel lock";
        case SourceSum:
            return "source sum";
        case InterfaceType:
            return "interface type";
        default:
            return nullptr;
    }
}

CM_MCS_READ_EEPROM::CM_MCS_READ_EEPROM(std::uint8_t deviceId, std::uint16_t address,
                                       std::uint8_t count)
    : LCmd(deviceId, mcs::ReadEeprom) {
    // The address goes low byte first, followed by a one-byte count of bytes to read.
    AddWord(address);
    AddByte(count);
}

CM_MCS_WRITE_EEPROM::CM_MCS_WRITE_EEPROM(std::uint8_t deviceId, std::uint16_t address,
                                         std::span<const std::uint8_t> bytes)
    : LCmd(deviceId, mcs::WriteEeprom) {
    AddWord(address);
    // The count byte is taken from the span's size, so it always matches the data bytes appended
    // after it.
    AddByte(static_cast<std::uint8_t>(bytes.size()));
    AddBytes(bytes);
}

CM_MCS_DOWNLOAD::CM_MCS_DOWNLOAD(std::uint8_t deviceId, std::uint8_t chunk,
                                 std::uint8_t presetIndex, std::span<const std::uint8_t> bytes)
    : LCmd(deviceId, mcs::Download) {
    // The chunk number goes before the preset index, and then come the chunk's image bytes as
    // given.
    AddByte(chunk);
    AddByte(presetIndex);
    AddBytes(bytes);
}

CM_MCS_PASS_SUBMIT::CM_MCS_PASS_SUBMIT(std::uint8_t deviceId, std::uint8_t mode,
                                       const ostrel::PasswordCode& password)
    : LCmd(deviceId, mcs::PassSubmit) {
    // The mode byte goes first here. CM_MCS_SET_LOCK below puts the four password bytes first and
    // the mode last.
    AddByte(mode);
    AddBytes(password);
}

CM_MCS_SET_LOCK::CM_MCS_SET_LOCK(std::uint8_t deviceId, const ostrel::PasswordCode& password,
                                 std::uint8_t mode)
    : LCmd(deviceId, mcs::SetLock) {
    AddBytes(password);
    AddByte(mode);
}

CM_MCS_WORK_MODE::CM_MCS_WORK_MODE(std::uint8_t deviceId, std::uint8_t mode, std::uint8_t sineIndex,
                                   std::uint8_t level)
    : LCmd(deviceId, mcs::WorkMode) {
    AddByte(mode);
    AddByte(sineIndex);
    AddByte(level);
}

CM_MCS_EXT_FIR::CM_MCS_EXT_FIR(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t chunk,
                               std::uint16_t taps, std::span<const float> coeffs)
    : LCmd(deviceId, mcs::ExtFir) {
    AddByte(channel);
    AddByte(chunk);
    AddWord(taps);
    // At most 12 coefficients are encoded, 48 bytes. With the 4 header bytes that makes a payload
    // of 52 and a LEN of 53, and extra coefficients in the span are dropped.
    for (float c : coeffs.first(std::min(coeffs.size(), kCoeffsPerPacket))) AddFloatBigEndian(c);
}

CM_MCS_FIR_EXT_EEPROM::CM_MCS_FIR_EXT_EEPROM(std::uint8_t deviceId, std::uint8_t preset,
                                             std::uint8_t channel, std::uint8_t chunk,
                                             std::uint16_t taps, std::span<const float> coeffs)
    : LCmd(deviceId, mcs::FirExtEeprom) {
    AddByte(preset);
    AddByte(channel);
    AddByte(chunk);
    AddWord(taps);
    // The preset byte adds one to the 0x4E layout, so a full chunk carries a payload of 53 bytes.
    for (float c : coeffs.first(std::min(coeffs.size(), kCoeffsPerPacket))) AddFloatBigEndian(c);
}

CM_MCS_SET_USER_LOCK::CM_MCS_SET_USER_LOCK(std::uint8_t deviceId,
                                           const ostrel::PasswordCode& password,
                                           std::span<const std::uint8_t, 3> panelFlags,
                                           std::uint8_t mode)
    : LCmd(deviceId, mcs::SetUserLock) {
    // Four password bytes, then the three panel flag bytes in the order of lockbits bytes 0..2,
    // then the mode.
    AddBytes(password);
    AddBytes(panelFlags);
    AddByte(mode);
}
