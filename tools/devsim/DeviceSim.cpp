/*
 * Simulates the device on the far end of a serial link. Bytes given to Receive are cut into
 * frames, and each frame whose XOR check byte matches goes to Handle. Handle applies any fault
 * armed by SetFault, lets TakeOddOne choose requests that get a twisted answer, and gets the reply
 * payload from Answer, which also changes the device state. That state covers the parameter image,
 * preset slots, EEPROM bytes, lock state and FIR memory: fir[0] is live and fir[n] belongs to
 * preset n. Transmit shapes the reply into Transmissions and can hold a Late answer across calls
 * in heldRequest_/heldAnswer_, so it is released when a later frame is handled.
 */
#include "DeviceSim.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "LCmd.h"
#include "LParameterPackets.h"
#include "LUnitControl.h"

namespace devsim {

namespace {

// Reply codes that Answer puts in replyCode; kNak is also used for refused requests and unknown
// codes.
constexpr std::uint8_t kAck = 0x01;
constexpr std::uint8_t kNak = 0x02;

// Reads a little-endian 16-bit value at offset at, treating bytes past the end as 0: {0x34, 0x12}
// gives 0x1234, and {0x34} alone gives 0x0034.
std::uint16_t U16(const BSTM& p, std::size_t at) {
    return static_cast<std::uint16_t>((at < p.size() ? p[at] : 0) |
                                      ((at + 1 < p.size() ? p[at + 1] : 0) << 8));
}

}  // namespace

// Holds kPresets + 1 filter images, the live one at index 0 and one per preset slot after it.
DeviceSim::DeviceSim() : image(LUnitControl::DefaultImage()), fir(kPresets + 1) {
    for (auto& f : fir) f.fill(0xFF);  // every filter empty: identity
    for (auto& p : presets) p.image = LUnitControl::DefaultImage();
    // Gives the header bytes distinct, predictable values starting at 0x30, so EEPROM reads of the
    // header have known content.
    for (std::size_t i = 0; i < unit::kUnitHeaderSize; ++i)
        memory[i] = static_cast<std::uint8_t>(0x30 + i);
}

// A count of 0 arms nothing, because Handle applies a fault only while faultCount_ is nonzero. A
// positive count is used up one handled frame at a time, and a negative count never runs out.
// Setting None also brings back a dropped link.
void DeviceSim::SetFault(Fault fault, int count) {
    fault_ = fault;
    faultCount_ = count;
    if (fault == Fault::None) linkDown_ = false;
}

// Frame layout: DLE STX, id, 0x00, length (code plus payload), code, payload, DLE ETX, then the
// XOR of every byte before it. For id 1, code 0x01 and no payload, the bytes 10 02 01 00 01 01 10
// 03 XOR to a check byte of 0x00.
BSTM DeviceSim::BuildReply(std::uint8_t id, std::uint8_t code, const BSTM& payload) {
    BSTM f;
    f.reserve(payload.size() + 9);
    for (std::uint8_t b : {std::uint8_t{0x10}, std::uint8_t{0x02}, id, std::uint8_t{0x00},
                           static_cast<std::uint8_t>(payload.size() + 1), code})
        f.push_back(b);
    for (std::uint8_t b : payload) f.push_back(b);
    f.push_back(0x10);
    f.push_back(0x03);
    std::uint8_t x = 0;
    for (std::uint8_t b : f) x ^= b;
    f.push_back(x);
    return f;
}

// receives_ counts calls, so Handle can tell whether two frames came in the same call. bytesSent
// adds only the transmissions produced by this call.
std::vector<Transmission> DeviceSim::Receive(const std::uint8_t* bytes, std::size_t count) {
    std::vector<Transmission> out;
    bytesReceived += count;
    ++receives_;
    for (std::size_t i = 0; i < count; ++i) {
        framer_.Push(bytes[i], [&](const BSTM& frame) {
            std::uint8_t x = 0;
            // XOR of every byte but the last, compared with the last byte, the check byte.
            for (std::size_t k = 0; k + 1 < frame.size(); ++k) x ^= frame[k];
            if (x != frame.back()) {
                ++badFrames;  // a device drops a frame with a bad check byte
            } else {
                Handle(frame, out);
            }
            return true;
        });
    }
    for (const Transmission& t : out) bytesSent += t.bytes.size();
    return out;
}

void DeviceSim::Handle(const BSTM& frame, std::vector<Transmission>& out) {
    // While the link is down, every frame is swallowed without a hook call, a record or an answer,
    // until SetFault(None).
    if (linkDown_) return;
    // The hook runs before a fault is taken, so it can still change faults for this frame.
    if (beforeRequest) beforeRequest(*this, frame);
    Fault fault = Fault::None;
    if (faultCount_ != 0 && fault_ != Fault::None) {
        fault = fault_;
        if (faultCount_ > 0 && --faultCount_ == 0) fault_ = Fault::None;
    }
    // A Silent frame is neither recorded nor applied to the device.
    if (fault == Fault::Silent) return;
    if (fault == Fault::DropLink) {
        linkDown_ = true;
        // The third field marks this Transmission as the link going down.
        out.push_back({{}, {}, true});
        return;
    }
    // Only frames that get an answer are recorded; Silent and DropLink return above.
    if (recordRequests) requests.push_back(frame);
    const LCmd request(frame, kFrameFull);
    std::uint8_t replyCode = request.code;
    // The copy a held answer waits for is no request of its own; the faults
    // that garble the answer leave no room for an odd one.
    const bool again = !heldRequest_.empty() && frame == heldRequest_;
    const bool garbled = fault == Fault::Late || fault == Fault::Garbage ||
                         fault == Fault::NoiseBefore || fault == Fault::HalfFrame;
    // Short-circuit: for a repeat of a held request or a garbled answer, TakeOddOne is not called,
    // so its counters do not advance.
    const bool odd = !again && !garbled && TakeOddOne(frame);
    const std::chrono::milliseconds work = workTime[request.code];
    // Counts a repeat of a request whose plain answer is still unread, or which came in the same
    // Receive call.
    if (frame == lastRequest_ && lastPlain_ && (answerUnread || lastRequestIn_ == receives_))
        ++lateCopies;
    lastRequest_ = frame;
    lastRequestIn_ = receives_;
    // Only a fault-free, non-odd, non-repeat answer with no work time counts as plain for the
    // late-copy test.
    lastPlain_ = !odd && !again && fault == Fault::None && work.count() == 0;
    // A refused request changes nothing on the device.
    const bool refuse = odd && oddAnswer.twist == Twist::Refused;
    // Answer runs for the Late, Garbage, NoiseBefore and HalfFrame faults too, so the device state
    // changes even when the reply is lost or garbled.
    BSTM payload = refuse ? BSTM{} : Answer(request.code, request.data, replyCode);
    if (refuse) replyCode = kNak;
    // The hook can replace the payload after Answer has changed the state; the reply code stays as
    // chosen.
    if (replyPayload) payload = replyPayload(request.code, payload);
    const std::uint8_t id = fault == Fault::ForeignId ? foreignId : deviceId;
    BSTM reply = BuildReply(id, replyCode, payload);
    // A fixed byte sequence, sent instead of the reply (Garbage) or before it (NoiseBefore).
    static const BSTM kNoise{0x55, 0xAA, 0x10, 0x00, 0xFF, 0x10, 0x10, 0x03};
    switch (fault) {
        case Fault::Late:
            // The work time is added on top of the fault delay.
            out.push_back({std::move(reply), delay + work, false});
            break;
        case Fault::Garbage:
            out.push_back({kNoise, {}, false});
            break;
        case Fault::NoiseBefore: {
            BSTM both = kNoise;
            both.insert(both.end(), reply.begin(), reply.end());
            out.push_back({std::move(both), {}, false});
            break;
        }
        case Fault::HalfFrame:
            // Keeps the first half rounded down: a 9-byte frame is cut to 4 bytes, losing the
            // trailer and check byte.
            reply.resize(reply.size() / 2);
            out.push_back({std::move(reply), {}, false});
            break;
        default: {
            // Remembers where Transmit starts, so the work delay lands on the first thing sent,
            // which may be a released held answer.
            const std::size_t first = out.size();
            Transmit(frame, std::move(reply), odd, out);
            // The processor is at work before it answers, whatever becomes of
            // the answer: nothing after it is answered sooner.
            if (work.count() > 0) {
                // When Transmit sent nothing (Lost or a held Late answer), an empty Transmission
                // still carries the delay.
                if (out.size() == first) out.push_back({{}, {}, false});
                out[first].delay += work;
            }
            break;
        }
    }
}

// Identical resends of the last odd request get odd answers for tries − 1 more times; any other
// request ends that run. With every > 0, each every-th counted request is odd. Otherwise the code
// named by odd.request is odd on every occurrence if occurrence is 0, or only on the occurrence-th
// one (1-based). Example: with occurrence 2, seen_ is 0 on the first request (0 + 1 ≠ 2) and 1 on
// the second (match).
bool DeviceSim::TakeOddOne(const BSTM& request) {
    const OddAnswer& odd = oddAnswer;
    // A frame too short to hold a code counts as code 0.
    const std::uint8_t code = request.size() > kFrameCodeAt ? request[kFrameCodeAt] : 0;
    if (triesLeft_ > 0 && request == oddRequest_) {
        // A copy of the odd one (the PC's resend), answered oddly again.
        --triesLeft_;
        ++seen_[code];
        return true;
    }
    triesLeft_ = 0;
    bool oddOne = false;
    if (odd.every > 0) {
        // The timer requests come with time, not with the transfer.
        const bool counts = code != mcs::KeepAlive && code != mcs::ReadLevels &&
                            (odd.request == 0 || code == odd.request);
        oddOne = counts && ++counted_ % odd.every == 0;
    } else if (odd.request != 0 && code == odd.request) {
        oddOne = odd.occurrence == 0 || seen_[code] + 1 == odd.occurrence;
    }
    ++seen_[code];
    if (oddOne) {
        oddRequest_ = request;
        // With tries at 1 or below, no resend is answered oddly.
        triesLeft_ = std::max(odd.tries, 1) - 1;
    }
    return oddOne;
}

void DeviceSim::Transmit(const BSTM& request, BSTM reply, bool oddOne,
                         std::vector<Transmission>& out) {
    // A held answer is released by whichever answered frame Transmit sees next, ahead of that
    // frame's own reply.
    if (!heldRequest_.empty()) {
        // The held answer goes once its request has come again, or before
        // anything else is answered.
        out.push_back({std::move(heldAnswer_), {}, false});
        const bool again = request == heldRequest_;
        heldRequest_.clear();
        heldAnswer_.clear();
        // The repeat of the held request gets its own fresh reply too, never an odd one.
        if (again) {
            out.push_back({std::move(reply), {}, false});
            return;
        }
    }
    const OddAnswer& odd = oddAnswer;
    if (!oddOne) {
        out.push_back({std::move(reply), {}, false});
        return;
    }
    ++oddAnswers;
    oddRequests.push_back(request);
    // Built for every odd answer, but only the ExtraBefore and ExtraAfter twists send it.
    const BSTM extra = BuildReply(deviceId, odd.extraCode, odd.extraPayload);
    switch (odd.twist) {
        case Twist::Twice:
            out.push_back({reply, {}, false});
            out.push_back({std::move(reply), {}, false});
            break;
        case Twist::Late:
            // Nothing is sent now; the next frame that reaches Transmit releases this reply.
            heldRequest_ = request;
            heldAnswer_ = std::move(reply);
            break;
        case Twist::ExtraBefore:
            out.push_back({extra, {}, false});
            out.push_back({std::move(reply), {}, false});
            break;
        case Twist::ExtraAfter:
            out.push_back({std::move(reply), {}, false});
            out.push_back({extra, {}, false});
            break;
        case Twist::Lost:
            break;
        case Twist::Refused:  // Handle made the reply a refusal
            out.push_back({std::move(reply), {}, false});
            break;
        case Twist::LengthZero: {
            // A well-formed frame whose length is 0 and which has no code byte, with a correct
            // check byte.
            BSTM empty{kFrameDle, kFrameStx, deviceId, 0x00, 0x00, kFrameDle, kFrameEtx};
            std::uint8_t check = 0;
            for (std::uint8_t b : empty) check ^= b;
            empty.push_back(check);
            out.push_back({std::move(empty), {}, false});
            break;
        }
        case Twist::TooLong: {
            // LEN 246: 254 bytes, past what any link's framer holds.
            BSTM tooLong{kFrameDle, kFrameStx, deviceId, 0x00, 0xF6, reply[kFrameCodeAt]};
            tooLong.resize(254, 0x00);
            out.push_back({std::move(tooLong), {}, false});
            break;
        }
        case Twist::Damaged: {
            // One bit of the middle payload byte (of the code, without a
            // payload); the frame's length and ends stay, so does the check
            // byte the device computed.
            const std::size_t payload = reply.size() - kFrameOverhead - 1;
            reply[payload > 0 ? kFrameCodeAt + 1 + payload / 2 : kFrameCodeAt] ^= 0x01;
            out.push_back({std::move(reply), {}, false});
            break;
        }
        case Twist::Short: {
            const std::size_t payload = reply.size() - kFrameOverhead - 1;
            if (payload > 0) {
                const auto from = reply.begin() + kFrameCodeAt + 1;
                // Rebuilt one payload byte shorter, with a correct length and check, so the frame
                // is consistent but the data is short. A reply with no payload is sent unchanged.
                reply = BuildReply(reply[kFrameReplyIdAt], reply[kFrameCodeAt],
                                   BSTM(from, from + static_cast<std::ptrdiff_t>(payload - 1)));
            }
            out.push_back({std::move(reply), {}, false});
            break;
        }
    }
}

// The reply payload of one request; replyCode starts as the request's code.
BSTM DeviceSim::Answer(std::uint8_t code, const BSTM& p, std::uint8_t& replyCode) {
    // ack() sets the reply code to kAck with an empty payload. arg() returns −1 for missing bytes,
    // so every range test below fails on a short request.
    auto ack = [&] {
        replyCode = kAck;
        return BSTM{};
    };
    auto arg = [&](std::size_t i) -> int { return i < p.size() ? p[i] : -1; };
    switch (code) {
        case mcs::McuReset:
            resetRequested = true;
            return ack();
        case mcs::Connect:
            // The reply keeps the request's own code, with no payload.
            return {};
        case mcs::EndConnection:
        case mcs::KeepAlive:
            return ack();
        case mcs::Identify:
        case mcs::Discovery:
            return BSTM(identity.begin(), identity.end());
        case mcs::PresetListStart:
            return {currentPreset};
        case mcs::DelayUnit:
            if (arg(0) >= 0) image[unit::kDelayUnit] = p[0];
            return ack();
        case mcs::ReadEeprom: {  // reply: the bytes asked for
            // Address is little-endian at bytes 0–1 and the count is at byte 2; a missing count
            // reads nothing. The range is clipped at the end of memory.
            const std::size_t at = U16(p, 0), n = static_cast<std::size_t>(std::max(arg(2), 0));
            BSTM data;
            for (std::size_t i = at; i < at + n && i < memory.size(); ++i)
                data.push_back(memory[i]);
            return data;
        }
        case mcs::WriteEeprom: {
            const std::size_t at = U16(p, 0), n = static_cast<std::size_t>(std::max(arg(2), 0));
            // Writes at most n bytes, also stopping at the end of the supplied data or of memory;
            // the reply is an acknowledgement either way.
            for (std::size_t i = 0; i < n && 3 + i < p.size() && at + i < memory.size(); ++i)
                memory[at + i] = p[3 + i];
            return ack();
        }
        case mcs::RecallPreset: {
            const int n = arg(0);
            // Preset 0 is the factory default with empty live filters. An empty or out-of-range
            // slot leaves the image as it is, although an empty slot still becomes the current
            // preset.
            if (n == 0) {
                image = LUnitControl::DefaultImage();
                fir[0].fill(0xFF);
            } else if (n >= 1 && n <= kPresets &&
                       presets[static_cast<std::size_t>(n - 1)].present) {
                image = presets[static_cast<std::size_t>(n - 1)].image;
                fir[0] = fir[static_cast<std::size_t>(n)];
            }
            if (n >= 0 && n <= kPresets) currentPreset = static_cast<std::uint8_t>(n);
            return ack();
        }
        case mcs::StorePreset: {
            const int n = arg(0);
            if (n >= 1 && n <= kPresets) {
                auto& slot = presets[static_cast<std::size_t>(n - 1)];
                slot.present = true;
                slot.image = image;
                // The live filters go with the image into slot n.
                fir[static_cast<std::size_t>(n)] = fir[0];
                currentPreset = static_cast<std::uint8_t>(n);
            }
            return ack();
        }
        case mcs::ReadPresetFlags: {
            BSTM flags;
            // One flag per slot: 0xFF for a stored preset, 0x00 for an empty one.
            for (const auto& s : presets) flags.push_back(s.present ? 0xFF : 0x00);
            return flags;
        }
        case mcs::StartDownload:  // also the factory default
            image = LUnitControl::DefaultImage();
            fir[0].fill(0xFF);
            currentPreset = 0;
            return ack();
        case mcs::ReadDump:  // selects a stored preset for 0x28; 31 ends an upload
            if (arg(0) >= 1 && arg(0) <= kPresets) readPreset = p[0];
            return ack();
        case mcs::Download: {  // chunk, preset index, data: reply 0x25 with the chunk
            // Here the preset index is 0-based. Chunk c fills image bytes 50c onward from p[2];
            // for c = 2, p[2] lands at byte 100. Chunk 27 or later marks the slot stored. The
            // reply keeps the request's code and echoes the chunk number.
            const int c = arg(0), idx = arg(1);
            if (c >= 0 && idx >= 0 && idx < kPresets) {
                auto& slot = presets[static_cast<std::size_t>(idx)];
                for (std::size_t i = 2; i < p.size(); ++i) {
                    const std::size_t at = 50 * static_cast<std::size_t>(c) + i - 2;
                    if (at < unit::kImageSize) slot.image[at] = p[i];
                }
                if (c >= 27) slot.present = true;
            }
            return {static_cast<std::uint8_t>(std::max(c, 0))};
        }
        case mcs::PresetName:
            for (std::size_t i = 0; i < unit::kPresetNameSize; ++i)
                image[unit::kPresetName + i] = i < p.size() ? p[i] : 0;
            return ack();
        case mcs::NextChunk:          // reply 0x24: chunk c of the live image
        case mcs::ReadPresetChunk: {  // reply 0x28: chunk c of the selected stored preset
            // The reply is the chunk number, then up to 50 bytes, fewer at the end of the image.
            // ReadPresetChunk falls back to the live image when no valid preset is selected.
            const int c = std::max(arg(0), 0);
            const unit::Image* src = &image;
            if (code == mcs::NextChunk) {
                replyCode = mcs::ReadDump;
            } else if (readPreset >= 1 && readPreset <= kPresets) {
                src = &presets[readPreset - 1u].image;
            }
            BSTM data{static_cast<std::uint8_t>(c)};
            for (std::size_t i = 0; i < 50; ++i) {
                const std::size_t at = 50 * static_cast<std::size_t>(c) + i;
                if (at < unit::kImageSize) data.push_back((*src)[at]);
            }
            return data;
        }
        case mcs::ReadPresetName: {
            // Index 0-based; an index past the last slot returns the default image's name.
            const int i = std::max(arg(0), 0);
            BSTM data{static_cast<std::uint8_t>(i)};
            const unit::Image& src = i < kPresets ? presets[static_cast<std::size_t>(i)].image
                                                  : LUnitControl::DefaultImage();
            for (std::size_t k = 0; k < unit::kPresetNameSize; ++k)
                data.push_back(src[unit::kPresetName + k]);
            return data;
        }
        case mcs::CopyChannel:
            // arg(1) ≥ 0 means both channel bytes are present.
            if (arg(1) >= 0) CopyChannel(p[0], p[1]);
            return ack();
        case mcs::ReadUnitStatus: {
            // Ten bytes, all zero except bytes 5–9.
            BSTM s(10, 0);
            s[5] = lockMask;
            s[6] = panelFlags[0];
            s[7] = panelFlags[1];
            s[8] = panelFlags[2];
            s[9] = lockState;
            return s;
        }
        case mcs::PassSubmit: {  // mode, 4 characters: reply 0x2D (0, answer)
            // Byte 0 (mode) is skipped and the password comes from bytes 1–4. The admin password
            // is checked first: answer 1 clears lockMask, answer 2 sets PanelInForce, and 0 means
            // no match.
            ostrel::PasswordCode pw{};
            for (std::size_t i = 0; i < pw.size(); ++i) pw[i] = 1 + i < p.size() ? p[1 + i] : 0;
            std::uint8_t answer = 0;
            if ((lockState & lockbits::MachineSet) && pw == adminPassword) {
                answer = 1;
                lockMask = 0;
            } else if ((lockState & lockbits::PanelSet) && pw == userPassword) {
                answer = 2;
                lockMask = lockbits::PanelInForce;
            }
            return {0x00, answer};
        }
        case mcs::SetLock: {  // 4 characters, mode
            // Mode 1 stores a new admin password; mode 0 removes the lock and its mask bit. Any
            // other mode changes nothing but is still acknowledged.
            if (arg(4) == 1) {
                std::copy(p.begin(), p.begin() + 4, adminPassword.begin());
                lockState |= lockbits::MachineSet;
            } else if (arg(4) == 0) {
                lockState &= static_cast<std::uint8_t>(~lockbits::MachineSet);
                lockMask &= static_cast<std::uint8_t>(~lockbits::MachineInForce);
            }
            return ack();
        }
        case mcs::SetUserLock: {  // 4 characters, 3 flags, mode
            // Same scheme as SetLock, with the mode at byte 7 and the panel flags at bytes 4–6.
            if (arg(7) == 1) {
                std::copy(p.begin(), p.begin() + 4, userPassword.begin());
                std::copy(p.begin() + 4, p.begin() + 7, panelFlags.begin());
                lockState |= lockbits::PanelSet;
            } else if (arg(7) == 0) {
                panelFlags.fill(0);
                lockState &= static_cast<std::uint8_t>(~lockbits::PanelSet);
                lockMask &= static_cast<std::uint8_t>(~lockbits::PanelInForce);
            }
            return ack();
        }
        case mcs::ReadLevels: {  // 12 x 3 level bytes, flag word, DSP free u32
            // Each level's float bits are sent as bits 16–23, 24–31 and 8–15, dropping the low
            // byte. The flags and DSP free count follow, least significant byte first.
            BSTM data(42, 0);
            for (std::size_t c = 0; c < levels.size(); ++c) {
                const auto bits = std::bit_cast<std::uint32_t>(levels[c]);
                data[3 * c] = static_cast<std::uint8_t>(bits >> 16);
                data[3 * c + 1] = static_cast<std::uint8_t>(bits >> 24);
                data[3 * c + 2] = static_cast<std::uint8_t>(bits >> 8);
            }
            data[36] = static_cast<std::uint8_t>(meterFlags);
            data[37] = static_cast<std::uint8_t>(meterFlags >> 8);
            for (std::size_t i = 0; i < 4; ++i)
                data[38 + i] = static_cast<std::uint8_t>(dspFree >> (8 * i));
            return data;
        }
        case mcs::ExtFir: {  // ch, chunk, taps lo, hi, floats (MSB first): live filters
            const int ch = arg(0);
            if (unit::IsChannel(ch) && p.size() >= 4) {
                // The coefficients start at byte 4, after the channel, chunk and tap count.
                WriteCoefficients(fir[0], ch, p[1], U16(p, 2), p, 4);
                // What the PC sends is the filter that runs: its count is the
                // channel's, and an output runs it as a file filter.
                const std::size_t r = unit::RecordOffset(ch);
                if (unit::IsInput(ch)) {
                    unit::WriteU16(image, r + unit::kInFirTaps, U16(p, 2));
                } else {
                    image[r + unit::kOutFirParam + 8] = FIR_PARAM::kTypeFile;
                    unit::WriteU16(image, r + unit::kOutFirParam + 14, U16(p, 2));
                }
            }
            return ack();
        }
        case mcs::FirExtEeprom: {  // preset, ch, chunk, taps lo, hi, floats
            const int n = arg(0), ch = arg(1);
            // Changes only that preset's filter memory, not the image.
            if (n >= 1 && n <= kPresets && unit::IsChannel(ch) && p.size() >= 5)
                WriteCoefficients(fir[static_cast<std::size_t>(n)], ch, p[2], U16(p, 3), p, 5);
            return ack();
        }
        case mcs::FirBlockReset: {  // 4096-byte block b of preset b / 16
            // For b = 35: preset n = 2, local block 3, so bytes 3 × kFirResetBlock onward are
            // reset to 0xFF. A block number past the last preset is ignored.
            const std::size_t b = U16(p, 0), n = b / 16, local = b % 16;
            if (p.size() >= 2 && n <= static_cast<std::size_t>(kPresets))
                std::fill_n(fir[n].begin() + static_cast<std::ptrdiff_t>(local * kFirResetBlock),
                            kFirResetBlock, 0xFF);
            return ack();
        }
        case mcs::ReadFirBlock: {  // selector, block lo, hi: reply (0, hi, lo, data)
            // A selector outside 1..kPresets reads the live filters.
            const int sel = arg(0);
            const std::size_t b = U16(p, 1);
            const FirImage& src =
                sel >= 1 && sel <= kPresets ? fir[static_cast<std::size_t>(sel)] : fir[0];
            // The block number is echoed high byte first, though the request sends it low byte
            // first.
            BSTM data{0x00, static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b)};
            for (std::size_t i = 0; i < mcs::kFirBlockData; ++i) {
                const std::size_t at = b * mcs::kFirBlockData + i;
                if (at < unit::kFirImageSize) data.push_back(src[at]);
            }
            return data;
        }
        default:
            // Codes not listed above are tried as parameter packets on the image, and only those
            // it rejects are refused.
            if (SetParameter(code, p)) return ack();
            replyCode = kNak;  // a request this device does not know
            return {};
    }
}

bool DeviceSim::SetParameter(std::uint8_t code, const BSTM& p) {
    return unit::ApplyParameterPacket(image, code, p);
}

// Inputs get 8192-byte slots from offset 0 and outputs get 4096-byte slots from 32768. Input 2
// starts at 16384, and the second output at 36864.
std::size_t DeviceSim::FirSlotOffset(int channel) {
    return unit::IsInput(channel)
               ? 8192u * static_cast<std::size_t>(channel)
               : 32768u + 4096u * static_cast<std::size_t>(channel - unit::kInputs);
}

std::size_t DeviceSim::FirSlotSize(int channel) {
    return unit::IsInput(channel) ? 8192 : 4096;
}

void DeviceSim::WriteCoefficients(FirImage& img, int channel, int chunk, int taps, const BSTM& p,
                                  std::size_t first) {
    // Chunk k carries coefficients 12k.. as floats, most significant byte
    // first; the memory keeps them least significant byte first, and FF
    // bytes after the last of the channel's taps.
    const std::size_t slot = FirSlotOffset(channel), size = FirSlotSize(channel);
    // Taps are capped at what the slot holds: 2048 floats for an input, 1024 for an output.
    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(taps), size / 4);
    // Chunk 3 starts at coefficient 36, at byte offset slot + 144.
    std::size_t k = 12u * static_cast<std::size_t>(chunk);
    for (std::size_t at = first; at + 4 <= p.size() && k < limit; at += 4, ++k) {
        for (std::size_t b = 0; b < 4; ++b) img[slot + 4 * k + b] = p[at + 3 - b];
    }
    // Only the chunk that reaches the last tap fills the rest of the slot with 0xFF; earlier
    // chunks leave it as it was.
    if (k >= limit)
        std::fill(img.begin() + static_cast<std::ptrdiff_t>(slot + 4 * limit),
                  img.begin() + static_cast<std::ptrdiff_t>(slot + size), 0xFF);
}

// Reads coefficient k from the live filter memory, least significant byte first.
float DeviceSim::LiveCoefficient(int channel, int k) const {
    const std::size_t at = FirSlotOffset(channel) + 4u * static_cast<std::size_t>(k);
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b) bits |= std::uint32_t{fir[0][at + b]} << (8 * b);
    return std::bit_cast<float>(bits);
}

// Copies only between channels of the same kind. It copies the band bypass word, the mute and EQ
// bypass bits, record bytes 8–87 (inputs) or 18–103 (outputs), and the live filter slot; preset
// filters stay as they are.
void DeviceSim::CopyChannel(int s, int d) {
    using namespace unit;
    if (!IsChannel(s) || !IsChannel(d) || IsInput(s) != IsInput(d)) return;
    const bool in = IsInput(s);
    const int si = SideBit(s), di = SideBit(d);
    WriteU16(image, BandBypassOffset(d), ReadU16(image, BandBypassOffset(s)));
    for (std::size_t word : {in ? kInputMute : kOutputMute, in ? kInputEqBypass : kOutputEqBypass})
        SetBit16(image, word, di, (ReadU16(image, word) >> si) & 1);
    const std::size_t from = in ? 8 : 18, to = in ? 88 : 104;
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(RecordOffset(s) + from),
              image.begin() + static_cast<std::ptrdiff_t>(RecordOffset(s) + to),
              image.begin() + static_cast<std::ptrdiff_t>(RecordOffset(d) + from));
    std::copy_n(fir[0].begin() + static_cast<std::ptrdiff_t>(FirSlotOffset(s)), FirSlotSize(s),
                fir[0].begin() + static_cast<std::ptrdiff_t>(FirSlotOffset(d)));
}

}  // namespace devsim
