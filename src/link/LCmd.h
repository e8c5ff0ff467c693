#pragma once
// One command packet of the device protocol, its frame, and the request codes.
//
// Frame (no byte stuffing; 10 03 may occur inside the payload):
//   10 02 00 ID LEN CODE payload... 10 03 XOR      request (PC to device)
//   10 02 ID xx LEN CODE payload... 10 03 XOR      reply: device ID in byte 2
// LEN = payload length + 1 (the code), one byte. XOR = all bytes before it.
// A frame is LEN + 8 bytes. 16-bit payload values travel low byte first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "LBstm.h"

namespace ostrel {
// A password as the processor keeps it and the lock packets carry it: four
// bytes in the code page of names, a shorter password followed by zero
// bytes. What was typed becomes these bytes by the rule of
// src/model/LPassword.h.
inline constexpr std::size_t kPasswordSize = 4;
using PasswordCode = std::array<std::uint8_t, kPasswordSize>;
}  // namespace ostrel

// Frame modes of BuildFrame and the parsing constructor.
inline constexpr int kFrameRaw = 0;   // payload bytes alone
inline constexpr int kFrameFull = 1;  // the whole frame (every send uses this)

inline constexpr std::uint8_t kFrameDle = 0x10;
inline constexpr std::uint8_t kFrameStx = 0x02;
inline constexpr std::uint8_t kFrameEtx = 0x03;
inline constexpr std::size_t kFrameOverhead = 8;  // frame length = LEN + 8
// Byte positions in a frame.
inline constexpr std::size_t kFrameRequestIdAt = 3;  // a request's device ID
inline constexpr std::size_t kFrameReplyIdAt = 2;    // a reply's device ID
inline constexpr std::size_t kFrameLenAt = 4;        // LEN: the code and the payload
inline constexpr std::size_t kFrameCodeAt = 5;       // the code (LEN 0: the 10 of 10 03)

class LCmd {
  public:
    // Empty packet: device ID 0, code 0, no data.
    LCmd() = default;
    // A packet without payload (the links build the keep-alive 0x12 with it).
    LCmd(std::uint8_t deviceId, std::uint8_t code) : deviceId(deviceId), code(code) {}
    // Parses a received frame (mode kFrameFull) or takes the bytes as data
    // (any other mode). Never reads past the bytes given; the check byte and
    // LEN against the length are not checked (the framers deliver whole frames).
    // A full frame with wrong delimiters still becomes a packet: code := byte 0.
    LCmd(std::span<const std::uint8_t> frame, int mode);
    virtual ~LCmd() = default;

    LCmd(const LCmd&) = default;
    LCmd& operator=(const LCmd&) = default;
    LCmd(LCmd&&) = default;
    LCmd& operator=(LCmd&&) = default;

    // Mode kFrameFull: the frame; kFrameRaw: the payload alone; other: empty.
    // The payload length is not checked (every packet is far below 255 bytes).
    static BSTM BuildFrame(const LCmd& packet, int mode);

    // Payload builders, in protocol order.
    void AddByte(std::uint8_t b) { data.push_back(b); }
    void AddWord(std::uint16_t w) {  // low byte first
        data.push_back(static_cast<std::uint8_t>(w & 0xFF));
        data.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    void AddBytes(std::span<const std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) data.push_back(b);  // GCC 12 warns falsely on insert here
    }
    // FIR coefficients in packets travel as IEEE floats, most significant byte first.
    void AddFloatBigEndian(float value);

    std::uint8_t deviceId = 0;  // 1..254 in requests; byte 2 of a received frame
    std::uint8_t code = 0;      // request or reply code
    BSTM data;                  // payload, protocol order
};

// The generic packet: the caller gives the code and up to three payload bytes.
class CM_MCS_CMD : public LCmd {
  public:
    CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code) : LCmd(deviceId, code) {}
    CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1);
    CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1, std::uint8_t b2);
    CM_MCS_CMD(std::uint8_t deviceId, std::uint8_t code, std::uint8_t b1, std::uint8_t b2,
               std::uint8_t b3);
};

// Request codes. Payload after the code; u16 = low byte first; ch = channel
// (0..3 inputs A..D, 4..11 outputs 1..8). The parameter packets 0x15 and
// 0x30..0x5D are built by the model (LUnitControl.h).
namespace mcs {
inline constexpr std::uint8_t McuReset = 0x04;         // none; end of a whole-unit download
inline constexpr std::uint8_t Connect = 0x10;          // none; first request on a new link
inline constexpr std::uint8_t EndConnection = 0x11;    // none
inline constexpr std::uint8_t KeepAlive = 0x12;        // none; keep-alive and status
inline constexpr std::uint8_t Identify = 0x13;         // none; reply: identity text
inline constexpr std::uint8_t PresetListStart = 0x14;  // none; reply byte 0 = preset in use
inline constexpr std::uint8_t DelayUnit = 0x15;        // unit: 0 ms, 1 m, 2 ft
inline constexpr std::uint8_t Discovery = 0x16;        // none, device ID 1, fixed frame
inline constexpr std::uint8_t ReadEeprom = 0x19;       // addr lo, addr hi, count
inline constexpr std::uint8_t WriteEeprom = 0x1A;      // addr lo, addr hi, count, count bytes
inline constexpr std::uint8_t RecallPreset = 0x20;     // preset number
inline constexpr std::uint8_t StorePreset = 0x21;      // preset number
inline constexpr std::uint8_t ReadPresetFlags = 0x22;  // none; reply: 30 flags, FF = stored
inline constexpr std::uint8_t StartDownload = 0x23;    // none; also factory default
inline constexpr std::uint8_t ReadDump = 0x24;         // preset number (0x1F after an upload)
inline constexpr std::uint8_t Download = 0x25;         // chunk 0..27, preset 0..29, 50 (14) bytes
inline constexpr std::uint8_t PresetName = 0x26;       // 14 name bytes
inline constexpr std::uint8_t NextChunk = 0x27;        // chunk number; reply 0x24
inline constexpr std::uint8_t ReadPresetChunk = 0x28;  // chunk number; reply 0x28
inline constexpr std::uint8_t ReadPresetName = 0x29;   // preset index 0..29
inline constexpr std::uint8_t CopyChannel = 0x2A;      // source ch, destination ch
inline constexpr std::uint8_t ReadUnitStatus = 0x2C;   // none
inline constexpr std::uint8_t PassSubmit = 0x2D;       // mode, 4 password characters
inline constexpr std::uint8_t SetLock = 0x2F;          // 4 password characters, mode
inline constexpr std::uint8_t Comp = 0x30;             // ch, COMP_PARAM (14 bytes)
inline constexpr std::uint8_t LowPass = 0x31;          // ch, freq index u16, slope code
inline constexpr std::uint8_t HighPass = 0x32;         // ch, freq index u16, slope code
inline constexpr std::uint8_t Peq = 0x33;          // ch, band, gain u16, freq u16, Q, type, bypass
inline constexpr std::uint8_t Gain = 0x34;         // ch, gain code u16
inline constexpr std::uint8_t Mute = 0x35;         // ch, mute byte
inline constexpr std::uint8_t Polarity = 0x36;     // ch, 1 inverted / 0 normal
inline constexpr std::uint8_t Delay = 0x38;        // ch, samples at 96 kHz u16
inline constexpr std::uint8_t WorkMode = 0x39;     // mode, sine frequency index, level
inline constexpr std::uint8_t Matrix = 0x3A;       // output ch, low byte of MixMask
inline constexpr std::uint8_t LinkMask = 0x3B;     // ch, low byte of LinkMask
inline constexpr std::uint8_t EqBypass = 0x3C;     // ch, bypass state
inline constexpr std::uint8_t ChannelName = 0x3D;  // ch, 8 name bytes
inline constexpr std::uint8_t Gate = 0x3E;         // ch, GATE_PARAM (8 bytes)
inline constexpr std::uint8_t Limit = 0x3F;        // ch, LIMIT_PARAM (10 bytes)
inline constexpr std::uint8_t ReadLevels = 0x40;   // none; level poll every 300 ms
inline constexpr std::uint8_t Mix = 0x41;          // output ch, input, mix code u16
inline constexpr std::uint8_t Fir = 0x4B;  // ch, type, window, low-cut u16, high-cut u16, taps u16
inline constexpr std::uint8_t FilterMode = 0x4C;  // output ch, 0 IIR / 1 FIR / 2 IIR+FIR
inline constexpr std::uint8_t ExtFir = 0x4E;      // ch, chunk, taps lo, taps hi, <=12 floats (BE)
inline constexpr std::uint8_t InputFirBypass = 0x4F;  // ch, low byte of the bypass word
inline constexpr std::uint8_t ReadFirBlock = 0x56;    // selector, block lo, block hi (0..1260)
inline constexpr std::uint8_t FirBlockReset = 0x58;   // block lo, block hi (4096-byte blocks)
inline constexpr std::uint8_t FirExtEeprom = 0x5A;    // preset 1..30, ch, chunk, taps lo/hi, floats
inline constexpr std::uint8_t FirName = 0x5B;         // ch, 8 name bytes
inline constexpr std::uint8_t SetUserLock = 0x5C;     // 4 password chars, 3 panel flags, mode
inline constexpr std::uint8_t SourceSum = 0x5D;       // ch 0..11, on 1 / off 0
inline constexpr std::uint8_t InterfaceType = 0x5E;   // group 0..2, pair index, entry

// Name of a request code for traffic logs and tests; nullptr when unknown.
const char* RequestName(std::uint8_t code);
}  // namespace mcs

// The lock bits of the unit status (0x2C's reply). Byte 5 (`lockMask`) holds
// the locks in force for this connection, byte 9 (`lockState`) the locks set
// on the processor; bytes 6..8 are the panel lock's flag bytes, as 0x5C sets
// them: what a user who connected with the user password may not change.
namespace lockbits {
inline constexpr std::uint8_t MachineInForce = 0x01;  // lockMask
inline constexpr std::uint8_t PanelInForce = 0x02;    // lockMask
inline constexpr std::uint8_t MachineSet = 0x01;      // lockState
inline constexpr std::uint8_t PanelSet = 0x02;        // lockState
// Panel flag byte 0: the inputs and the matrix.
inline constexpr std::uint8_t InGain = 0x01, InGate = 0x02, InPeq = 0x04, InComp = 0x08,
                              InDelay = 0x10, Matrix = 0x20;
// Panel flag byte 1: the outputs (0x08 is not used).
inline constexpr std::uint8_t OutGain = 0x01, OutPeq = 0x02, OutLimit = 0x04, OutDelay = 0x10;
// Panel flag byte 2: the presets.
inline constexpr std::uint8_t Store = 0x01, Recall = 0x02;
}  // namespace lockbits

// The fixed frame of the discovery request: 10 02 00 01 01 16 10 03 17.
BSTM DiscoveryFrame();

// ---- Fixed-code packets of the transfers, the lock dialogs and the FIR pages ----

inline constexpr std::size_t kCoeffsPerPacket = 12;  // 0x4E and 0x5A carry up to 12 floats

// 0x04: none.
class CM_MCS_MCU_RESET : public LCmd {
  public:
    explicit CM_MCS_MCU_RESET(std::uint8_t deviceId) : LCmd(deviceId, mcs::McuReset) {}
};

// 0x19: address lo, address hi, count. The unit header is address 0, count 31.
class CM_MCS_READ_EEPROM : public LCmd {
  public:
    CM_MCS_READ_EEPROM(std::uint8_t deviceId, std::uint16_t address, std::uint8_t count);
};

// 0x1A: address lo, address hi, count, then count data bytes (count = bytes.size()).
class CM_MCS_WRITE_EEPROM : public LCmd {
  public:
    CM_MCS_WRITE_EEPROM(std::uint8_t deviceId, std::uint16_t address,
                        std::span<const std::uint8_t> bytes);
};

// 0x25: chunk number 0..27, preset index 0..29, then the chunk's bytes of that
// preset's image (50 bytes, 14 in chunk 27).
class CM_MCS_DOWNLOAD : public LCmd {
  public:
    CM_MCS_DOWNLOAD(std::uint8_t deviceId, std::uint8_t chunk, std::uint8_t presetIndex,
                    std::span<const std::uint8_t> bytes);
};

// 0x2D: mode, 4 password characters.
class CM_MCS_PASS_SUBMIT : public LCmd {
  public:
    CM_MCS_PASS_SUBMIT(std::uint8_t deviceId, std::uint8_t mode,
                       const ostrel::PasswordCode& password);
};

// 0x2F: 4 password characters, mode.
class CM_MCS_SET_LOCK : public LCmd {
  public:
    CM_MCS_SET_LOCK(std::uint8_t deviceId, const ostrel::PasswordCode& password, std::uint8_t mode);
};

// 0x39: test signal mode, sine frequency index, level.
class CM_MCS_WORK_MODE : public LCmd {
  public:
    CM_MCS_WORK_MODE(std::uint8_t deviceId, std::uint8_t mode, std::uint8_t sineIndex,
                     std::uint8_t level);
};

// 0x4E: ch, chunk k, tap count lo, tap count hi, then coefficients 12k.. (at
// most 12, further ones are not sent) as floats, most significant byte first.
class CM_MCS_EXT_FIR : public LCmd {
  public:
    CM_MCS_EXT_FIR(std::uint8_t deviceId, std::uint8_t channel, std::uint8_t chunk,
                   std::uint16_t taps, std::span<const float> coeffs);
};

// 0x5A: preset number 1..30, ch, chunk, tap count lo, tap count hi, then up to
// 12 coefficients, most significant byte first. 53 bytes of payload at most.
class CM_MCS_FIR_EXT_EEPROM : public LCmd {
  public:
    CM_MCS_FIR_EXT_EEPROM(std::uint8_t deviceId, std::uint8_t preset, std::uint8_t channel,
                          std::uint8_t chunk, std::uint16_t taps, std::span<const float> coeffs);
};

// 0x5C: 4 password characters, 3 panel-lock flag bytes, mode.
class CM_MCS_SET_USER_LOCK : public LCmd {
  public:
    CM_MCS_SET_USER_LOCK(std::uint8_t deviceId, const ostrel::PasswordCode& password,
                         std::span<const std::uint8_t, 3> panelFlags, std::uint8_t mode);
};
