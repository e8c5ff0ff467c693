#pragma once
// What a link reports to its owner (the main window) and how it reaches its
// medium. The link core is plain C++: the owner implements these interfaces,
// and every call into the owner runs on the owner's (GUI) thread through a
// platform::MessageTarget, never on the link's worker.

#include <cstddef>
#include <cstdint>
#include <string>

#include "LBstm.h"

class LCmd;

// Identity of one link object, unique for the life of the process. Errors
// carry it, so a late report from a link that has since been replaced can be
// told apart from one of the open link.
using LLinkId = std::uint64_t;

// Link error codes (the argument is the device ID of the abandoned request
// where one exists).
enum LLinkError : int {
    kLinkErrorNoReply = 0,         // the retries are used up
    kLinkErrorPortEvents = 1,      // serial: waiting for port events failed; the worker ended
    kLinkErrorCloseTimeout = 5,    // kept for the code table; our Close always joins its worker
    kLinkErrorWaitFailed = 6,      // serial: the event wait failed; the worker ended
    kLinkErrorOverflow = 7,        // input kept coming faster than it could be handled
                                   // (a flood): the link counts as broken
    kLinkErrorPeerClosed = 8,      // network: the device closed the TCP connection (told by
                                   // the program that reads it; the window leaves it to the
                                   // time-outs)
    kLinkErrorBadReply = 9,        // the replies did not fit the request, and the retries
                                   // are used up (LReplies.h)
    kLinkErrorEndUnanswered = 10,  // the end command 0x11, written once, had no answer in
                                   // time: nothing more is owed (no failure: the end was
                                   // asked for)
};

// What a link hands its owner for each answer: the frame, read once by the
// link, and the request in flight that it answers and fits (LReplies.h).
struct LLinkAnswer {
    const BSTM& frame;
    const LCmd& reply;
    const LCmd& request;
    std::uint32_t elapsedMs;  // since the request was handed over
};

class LLinkOwner {
  public:
    virtual ~LLinkOwner() = default;

    // The answer of the request in flight arrived. Runs on the GUI thread
    // while the link's worker waits for it to return; requests sent from here
    // only queue and the first of them goes out as soon as this returns. The
    // answer is valid only during the call. Never close or delete the link
    // from inside this call: defer it.
    virtual void OnLinkFrame(LLinkId link, const LLinkAnswer& answer) = 0;

    // A link error (LLinkError). Posted; never called for a link that has been
    // closed since the error was raised.
    virtual void OnLinkError(LLinkId link, int code, int argument) = 0;

    // A frame from a serial port that runs at another rate than 115200 baud:
    // the main window leaves it unhandled, so the default does nothing.
    virtual void OnLinkFrameAltBaud(LLinkId /*link*/, const LLinkAnswer& /*answer*/) {}

    // A frame the link dropped: it answered no request in flight, or did
    // not fit the one in flight (LReplies.h), or was too long to be a frame
    // (its first bytes). Posted; never a step of a sequence.
    virtual void OnLinkFrameDropped(LLinkId /*link*/, const BSTM& /*frame*/) {}

    // A line for the link's log (the traffic window; ostrel's warnings): what
    // the link decided about the processor it talks to. Posted.
    virtual void OnLinkNote(LLinkId /*link*/, const std::string& /*text*/) {}

    // A single received byte, raised only by a link that has no framer.
    virtual void OnLinkByte(LLinkId /*link*/, std::uint8_t /*byte*/) {}

    // Traffic of the serial link ("COM W " at each hand-over, "COM R " at each
    // delivered frame). Posted in order.
    virtual void LogComWrite(const BSTM& /*bytes*/) {}
    virtual void LogComRead(const BSTM& /*bytes*/) {}
};

// The medium writer of the network and USB links (the main window's network
// and HID writers). Called on the link's worker thread, one frame per call; it
// must not wait for the GUI thread (queue Qt work with a posted call).
class LLinkWriter {
  public:
    virtual ~LLinkWriter() = default;
    virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;
};
