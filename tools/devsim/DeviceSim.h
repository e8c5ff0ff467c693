#pragma once
// A fake processor built from the protocol: it keeps a live parameter image,
// 30 stored presets with names and flags, the FIR memory, the unit header
// (device memory) and the lock state, and answers every well-formed request
// frame with exactly one reply. It can be told to misbehave.
//
// The simulator is a plain object: it takes the bytes the PC wrote and
// returns what the device sends back. A medium (MemoryMedium, later a
// pseudo-terminal, sockets or a fake HID device) carries the bytes.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LBstm.h"
#include "LCmd.h"
#include "LFramer.h"
#include "LUnitRecords.h"

namespace devsim {

// What the device does with the requests it is given.
enum class Fault {
    None,
    Silent,       // no reply, and the request has no effect
    Late,         // the reply comes after `delay`
    ForeignId,    // the reply carries another device ID (`foreignId`)
    Garbage,      // bytes that are no frame instead of the reply
    NoiseBefore,  // bytes that are no frame, then the reply
    HalfFrame,    // only the first half of the reply
    DropLink,     // the link goes down: no reply now nor later
};

// How the device answers one request oddly (OddAnswer): with frames well
// formed and of the right device ID, or with none, a refusal, or a frame
// the PC cannot take.
enum class Twist {
    Twice,        // the answer, and the same answer again
    Late,         // the answer only once the request comes again (the PC's
                  // resend), then the answer to that copy as well
    ExtraBefore,  // another frame (OddAnswer::extra), then the answer
    ExtraAfter,   // the answer, then another frame
    Lost,         // no answer (the request takes effect: its answer is lost on the way)
    Refused,      // the refusal 0x02 instead of the answer; the request takes no effect
    LengthZero,   // a frame of length zero (10 02 id 00 00 10 03 xor) instead of the answer
    TooLong,      // a start longer than any frame (LEN 246) instead of the answer
    Damaged,      // the answer with one bit changed on the line (a byte of its payload, or
                  // its code when it has none) and its check byte as sent
    Short,        // the answer one byte short of its payload, well framed (an answer
                  // without payload goes whole)
};

// Which request is answered oddly: the occurrence-th request of the code
// (from 1), or every one (0); or, with `every`, every every-th request the
// device answers (of the code; of any code when it is 0), spread over a
// transfer. The device's timer requests (keep-alive, level poll) are not
// counted there, nor twisted: their number depends on time.
struct OddAnswer {
    std::uint8_t request = 0;
    int occurrence = 0;
    Twist twist = Twist::Twice;
    int every = 0;
    // How many copies of the chosen request in a row are answered so (the
    // PC's resends of it count): 1, the first only.
    int tries = 1;
    // The frame ExtraBefore and ExtraAfter add: a reply code and payload,
    // sent with the device's ID.
    std::uint8_t extraCode = 0x01;
    BSTM extraPayload;
};

// One transmission of the device.
struct Transmission {
    BSTM bytes;
    std::chrono::milliseconds delay{0};  // wait this long before sending
    bool dropLink = false;               // the link goes down instead
};

class DeviceSim {
  public:
    static constexpr int kPresets = 30;
    static constexpr std::size_t kFirResetBlock = 4096;  // blocks of 0x58
    static constexpr std::size_t kMemorySize = 256;      // device memory of 0x19 / 0x1A
    using FirImage = std::array<std::uint8_t, unit::kFirImageSize>;

    DeviceSim();

    // Bytes from the PC; any split. Returns the transmissions the complete
    // requests among them produce, in order.
    std::vector<Transmission> Receive(const std::uint8_t* bytes, std::size_t count);
    std::vector<Transmission> Receive(const BSTM& bytes) {
        return Receive(bytes.data(), bytes.size());
    }

    // Misbehave for the next `count` requests (-1: until told otherwise).
    void SetFault(Fault fault, int count = -1);
    std::chrono::milliseconds delay{200};  // Late
    std::uint8_t foreignId = 0x63;         // ForeignId
    // Looks at each well-formed request before the device handles it (under
    // the medium's lock, on its thread): a test may set a fault there to
    // misbehave from a given request on, that request included.
    std::function<void(DeviceSim&, const BSTM& frame)> beforeRequest;
    // A processor with a fault of its own in one reply: given the code of a
    // request and the payload the device would answer it with, returns the
    // payload it answers with (the reply code stays). Unset: as it should.
    std::function<BSTM(std::uint8_t request, const BSTM& payload)> replyPayload;
    // A processor that answers one request oddly (a flaky firmware, a noisy
    // line, a second path to the PC); none when the code is 0 and `every` 0.
    OddAnswer oddAnswer;
    // How long the processor works on a request of a code before it answers
    // (a store's flash write, a recall): its answer leaves after that, lost
    // or not, and no later request is answered before it.
    std::array<std::chrono::milliseconds, 256> workTime{};
    int oddAnswers = 0;             // answers given oddly so far
    std::vector<BSTM> oddRequests;  // the requests answered so, in order
    // Copies of a request the device had answered at once and plainly that
    // the machine's load explains, not the PC's link: a copy that came in
    // the same hand-over of bytes as its original (the device read the
    // original late, after the PC had waited for its answer and written it
    // again: a loaded machine held the device's thread), or while the medium
    // still held the answer unread by the PC (answerUnread, which the medium
    // sets before it hands over the copy). A test counts them with the
    // machine, not the link.
    bool answerUnread = false;
    int lateCopies = 0;
    // Answers oddly from now on: the occurrences count from here, whatever
    // came before (a connect that took resends on a busy machine).
    void AnswerOddlyFromNow(const OddAnswer& odd) {
        oddAnswer = odd;
        seen_.fill(0);
        counted_ = 0;
        triesLeft_ = 0;
    }

    // A reply frame of the device: 10 02 id 00 LEN code payload 10 03 xor.
    static BSTM BuildReply(std::uint8_t deviceId, std::uint8_t code, const BSTM& payload);

    // ---- The device's state, open for tests to set up and inspect ----
    std::uint8_t deviceId = 1;
    std::string identity = "Ostrel V010 DSP 4x8";
    unit::Image image{};  // the live parameters
    struct StoredPreset {
        bool present = false;
        unit::Image image{};
    };
    std::array<StoredPreset, kPresets> presets{};  // preset n at [n - 1]
    // FIR memory: [0] the live filters, [n] stored preset n; coefficients
    // least significant byte first, FF FF FF FF ends a channel.
    std::vector<FirImage> fir;
    std::array<std::uint8_t, kMemorySize> memory{};  // the unit header is bytes 0..30
    std::uint8_t currentPreset = 0;
    std::uint8_t readPreset = 0;  // stored preset selected by 0x24 for 0x28 reads
    // The unit status's lock bytes (lockbits in LCmd.h): the locks in force
    // for the connection, the locks set, the panel lock's flags.
    std::uint8_t lockMask = 0;
    std::uint8_t lockState = 0;
    std::array<std::uint8_t, 3> panelFlags{};
    ostrel::PasswordCode adminPassword{};
    ostrel::PasswordCode userPassword{};
    std::array<float, 12> levels{};  // linear, 1.0 = 0 dB
    std::uint16_t meterFlags = 0;
    std::uint32_t dspFree = 4000;
    bool resetRequested = false;  // 0x04 received

    // Every well-formed request received (frames), while recordRequests is
    // set, and the number of rejected ones.
    std::vector<BSTM> requests;
    bool recordRequests = true;
    // Bytes given to Receive and bytes of the transmissions it returned.
    std::size_t bytesReceived = 0, bytesSent = 0;
    int badFrames = 0;

    // The live FIR coefficient k of a channel (reads the LSB-first image).
    float LiveCoefficient(int channel, int k) const;
    static std::size_t FirSlotOffset(int channel);
    static std::size_t FirSlotSize(int channel);

  private:
    void Handle(const BSTM& frame, std::vector<Transmission>& out);
    BSTM Answer(std::uint8_t code, const BSTM& p, std::uint8_t& replyCode);
    bool SetParameter(std::uint8_t code, const BSTM& p);
    void WriteCoefficients(FirImage& image, int channel, int chunk, int taps, const BSTM& p,
                           std::size_t first);
    void CopyChannel(int source, int destination);
    // The request is the one oddAnswer names; counts it.
    bool TakeOddOne(const BSTM& request);
    // Sends the reply of a request as oddAnswer says (oddOne), or plainly.
    void Transmit(const BSTM& request, BSTM reply, bool oddOne, std::vector<Transmission>& out);

    LFramer framer_{9, LFramer::Mode::Frames};
    Fault fault_ = Fault::None;
    int faultCount_ = 0;
    bool linkDown_ = false;
    std::array<int, 256> seen_{};    // requests received, by code
    int counted_ = 0;                // requests counted for oddAnswer.every
    BSTM oddRequest_;                // the odd one, whose next copies may be odd too
    int triesLeft_ = 0;              // copies of oddRequest_ still answered oddly
    BSTM heldRequest_, heldAnswer_;  // Twist::Late: the answer held until the request comes again
    // The last request handled, in which hand-over (Receive) it came, and
    // whether it was answered at once and plainly (for lateCopies).
    BSTM lastRequest_;
    std::uint64_t receives_ = 0, lastRequestIn_ = 0;
    bool lastPlain_ = false;
};

}  // namespace devsim
