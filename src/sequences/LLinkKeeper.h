#pragma once
// The one owner of the link to the device, for every program that runs the
// sequences (the window, the command line). It opens and releases the links,
// routes each request to the active one (serial, else USB, else network),
// keeps the active link's settings (time-out, retries, keep-alive, device
// ID), and hands what a link reports - its frames and its errors - to the
// sequences on the program's event thread, dropping the late reports of a
// link it has let go of. A program gives it only its media (LLinkMedia) and
// the message target its links reach the event thread through. It also ends
// a link cleanly for both programs (EndLink): the end command, the wait until
// the link has settled, the close. No Qt here.
//
// A link released inside its own frame delivery cannot be closed there: the
// close would wait for the very call that runs. It is closed from a call
// posted to the message target, once that delivery has returned.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LCmd.h"
#include "LLinkOwner.h"
#include "LSequenceHost.h"
#include "MessageTarget.h"

class LCommPort;
class LCommProc;
class LLink;
class LNetProc;
class LUsbProc;

namespace ostrel {

class LSequences;

// What a program gives its links: the serial port, the USB and network
// writers, the start and end of the TCP connection, its names for the links
// and the serial traffic lines. On the event thread unless said otherwise.
class LLinkMedia {
  public:
    virtual ~LLinkMedia() = default;
    // The port a new serial link opens, and the port number it passes to the
    // open (1..98); without a port the serial link does not open.
    virtual LCommPort* SerialPort() = 0;
    virtual int SerialPortNumber() const { return 1; }
    // The writers of new USB and network links (called on the links'
    // workers); without one that link does not open.
    virtual LLinkWriter* UsbWriter() = 0;
    virtual LLinkWriter* NetWriter() = 0;
    // A link of the kind opened: its medium hands its input to it from now
    // on (the network starts its TCP connection). Released: no more.
    virtual void LinkOpened(LinkKind /*kind*/, LLink& /*link*/) {}
    virtual void LinkReleased(LinkKind /*kind*/) {}
    // Ends the TCP connection once the network link's last frames are written.
    virtual void CloseNetConnection() {}
    // How the serial or network link is named: the serial port, or "IP : "
    // and the device address (a USB link is "USB").
    virtual std::string LinkName(LinkKind kind) const = 0;
    // The serial link's traffic: "COM W " at each hand-over, "COM R " at each
    // delivered frame, told while a serial link is open.
    virtual void LogComWrite(const BSTM& /*bytes*/) {}
    virtual void LogComRead(const BSTM& /*bytes*/) {}
    // A frame a link dropped (LLinkOwner::OnLinkFrameDropped), for the
    // traffic window.
    virtual void LogDroppedFrame(const BSTM& /*frame*/) {}
    // A line of the link's own (LLinkOwner::OnLinkNote): the traffic window's
    // text, ostrel's warnings.
    virtual void LogLinkNote(const std::string& /*text*/) {}
};

// Why the last link ended, as far as the link itself told: a program that
// tells its user the cause reads it once the sequences have reported the end.
enum class LinkFailure {
    None,
    NoReply,     // the device stopped answering: the retries were used up
    Flooded,     // more input came than any device sends
    PeerClosed,  // the device closed the TCP connection
    PortFailed,  // the serial port failed or vanished
    BadReply,    // the replies did not fit what was asked, after the retries
};

// How a program runs its event loop while the keeper waits for a link to
// settle: until done() holds or `until` passes, whichever comes first. It may
// return sooner; the keeper asks again.
using LoopPump = std::function<void(const std::function<bool()>& done,
                                    std::chrono::steady_clock::time_point until)>;

// What becomes of the frames that wait behind the request in flight when a
// link ends: they go out before the end command (an exit keeps the user's
// last edits), or are dropped (an interrupted transfer: the end command goes
// right after the request in flight).
enum class WaitingFrames { Send, Drop };

class LLinkKeeper : public LSequenceLink, public LLinkOwner {
  public:
    LLinkKeeper(platform::MessageTarget& target, LLinkMedia& media);
    // Closes every link; outside every delivery.
    ~LLinkKeeper() override;
    LLinkKeeper(const LLinkKeeper&) = delete;
    LLinkKeeper& operator=(const LLinkKeeper&) = delete;

    // Where the links' frames and errors go.
    LSequences* sequences = nullptr;
    // A program that sends requests on behalf of someone else (the service's
    // forwarded clients) takes their answers here before the sequences see
    // them: true when the answer was its own. Unset: every answer is the
    // sequences'.
    std::function<bool(const LLinkAnswer&)> answerTaker;
    // The media new links open on; a program's tests give their own (a
    // recording writer, a fake port). Only while no link is open.
    void SetMedia(LLinkMedia& media);

    // The links, each open or null. In normal operation at most one exists:
    // each open replaces only its own kind, and every end closes the link.
    // The keeper owns them: they open through OpenLink, end through
    // ReleaseLink, ReleaseAll or EndLink.
    LCommProc* ComLink() const { return comLink_.get(); }
    LUsbProc* UsbLink() const { return usbLink_.get(); }
    LNetProc* NetLink() const { return netLink_.get(); }
    // 1..254, written into every request and the keep-alive.
    std::uint8_t DeviceId() const { return deviceId_; }

    // Frames the packet and gives it to the active link, which copies it into
    // its queue; silent without a link, and once the link is ending.
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode = kFrameFull);
    // The link the send path uses, or null.
    LLink* ActiveLink() const;
    // The active link's count of answers (LLink::AnswersHeard); 0 with none.
    std::uint64_t AnswersHeard() const;
    // The link is one of those held now.
    bool Owns(LLinkId link) const;
    // Accepts 1..254 only (false, nothing changed, for anything else):
    // stores it and writes it into the active link.
    bool SetDeviceId(int id);
    // Nothing waits to be written and the last request has its answer: a
    // close now loses nothing.
    bool LinkSettled() const;
    // Closes every link, also those waiting for a deferred close. Outside
    // every delivery.
    void ReleaseAll();
    // Ends the active link cleanly, as the window's exit and ostrel's end do,
    // then releases every link (and ends the TCP connection). The end command
    // 0x11 goes once per link, and only to a device that has answered on it;
    // from here on nothing else joins the queue, and neither frames nor
    // errors reach the sequences, but a refusal, which they tell
    // (LSequences::OnRefusedAtEnd). The link is released once it has
    // settled: the end command's answer came (a device that never answered:
    // what is queued is written), the link reported that none comes (the
    // end command is written once, and waits as the keep-alive's answers
    // come; a report on an earlier request while the end command waits to be
    // written does not count), or kEndLimit passed. The request in flight
    // before the end command keeps its tries. Meanwhile `pump` runs the
    // program's event loop. Outside every delivery.
    void EndLink(WaitingFrames waiting, const LoopPump& pump);
    static constexpr std::chrono::milliseconds kEndLimit{3000};
    LinkFailure Failure() const { return failure_; }
    // Frames the links dropped since the keeper was made: answers to nothing
    // in flight, and frames that did not fit the request in flight.
    std::size_t FramesDropped() const { return framesDropped_; }
    // Tests only: the share of every reply time-out the links it opens from
    // now on take (LLink::SetTimeScale), so that a test whose point is a
    // late or lost answer waits milliseconds, not the 50 s of a file. The
    // keeper starts with the value of the environment variable
    // kTimeScaleVariable (a number above 0, up to LLink::kMaxTimeScale;
    // unset, or anything else: 1, the time-outs as asked); a program never
    // sets it.
    void SetTimeScale(double scale) { timeScale_ = scale; }
    double TimeScale() const { return timeScale_; }
    static constexpr const char* kTimeScaleVariable = "OSTREL_TEST_TIME_SCALE";

    // ---- LSequenceLink ----
    bool HasLink(LinkKind kind) const override;
    bool OpenLink(LinkKind kind) override;
    void ReleaseLink(LinkKind kind) override;
    void CloseNetConnection() override { media_->CloseNetConnection(); }
    void SetLinkTimeout(int ms) override;
    void SetLinkMaxRetries(int count) override;
    void SetKeepAliveOff(bool off) override;
    int LinkTimeoutMs() const override;
    int LinkMaxRetries() const override;
    bool LinkHasPending() const override;
    void DropWaitingFrames() override;
    std::string LinkName() const override;

    // ---- LLinkOwner ----
    void OnLinkFrame(LLinkId link, const LLinkAnswer& answer) override;
    void OnLinkFrameDropped(LLinkId link, const BSTM& frame) override;
    void OnLinkError(LLinkId link, int code, int argument) override;
    void OnLinkNote(LLinkId link, const std::string& text) override;
    void LogComWrite(const BSTM& bytes) override;
    void LogComRead(const BSTM& bytes) override;

  private:
    template <class L>
    void Release(std::unique_ptr<L>& link, LinkKind kind);
    template <class L>
    bool Opened(std::unique_ptr<L>& link, LinkKind kind, bool opened);
    template <class L>
    bool OpenOnWriter(std::unique_ptr<L>& link, LinkKind kind, LLinkWriter* writer);
    // The end may release the link: nothing more comes of it.
    bool EndSettled() const;
    LLink* LinkOf(LinkKind kind) const;

    platform::MessageTarget& target_;
    LLinkMedia* media_;
    std::unique_ptr<LCommProc> comLink_;
    std::unique_ptr<LUsbProc> usbLink_;
    std::unique_ptr<LNetProc> netLink_;
    std::uint8_t deviceId_ = 1;
    LinkKind lastKind_ = LinkKind::Net;  // the kind opened last: the name of a link gone
    LLinkId delivering_ = 0;             // the link whose frame is being handled (0: none)
    std::vector<std::unique_ptr<LLink>> retired_;  // released in their delivery
    LinkFailure failure_ = LinkFailure::None;
    std::size_t framesDropped_ = 0;
    double timeScale_ = 1.0;
    // Of the link opened last.
    bool answered_ = false;  // a frame of the device came
    bool endSent_ = false;   // the end command went to it
    bool ending_ = false;    // EndLink runs, or ran: deaf, and nothing more is sent
    bool endOver_ = false;   // the end command's answer came, or the link gave up
    // Calls posted to the target find the keeper gone once it is.
    std::shared_ptr<LLinkKeeper*> self_ = std::make_shared<LLinkKeeper*>(this);
};

}  // namespace ostrel
