#pragma once
// The serial link. The port itself is a seam (LCommPort): the real termios
// port plugs in here, tests use an in-memory one. The port hands the bytes it
// reads to the link (LCommPortSink), which feeds them to the framer on the
// link's worker in order, exactly as the other links do with OnData.
//
// Differences from the network link: frames only (no raw mode), a frame may
// complete at 5 bytes (LEN 0 completes at 8), "COM W " / "COM R " traffic at
// every hand-over and every delivered frame, a frame read at another rate than
// 115200 baud is reported as OnLinkFrameAltBaud, the keep-alive sets a 2000 ms
// time-out, and time-outs may first spend a number of free resends.

#include <atomic>

#include "LLink.h"
#include "LLinkProc.h"

class LCommPortSink {
  public:
    virtual ~LCommPortSink() = default;
    // Bytes read from the port, in order, from any thread.
    virtual void OnPortData(const std::uint8_t* bytes, std::size_t count) = 0;
    // Waiting for port events failed (code kLinkErrorPortEvents or
    // kLinkErrorWaitFailed): the link reports it and its worker ends.
    virtual void OnPortFailed(int code) = 0;
};

class LCommPort {
  public:
    virtual ~LCommPort() = default;
    // Opens and configures port number `port` (the caller has checked the
    // ranges); the port reports its bytes to sink until Close.
    virtual bool Open(int port, int baudRate, int dataBits, int parity, int stopBits,
                      LCommPortSink& sink) = 0;
    // Stops reading, discards pending input and output, closes the port.
    virtual void Close() = 0;
    virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;
    // The rate the port runs at now.
    virtual int BaudRate() const = 0;

    // A port read by the link's own worker (a real device) says so: the
    // worker then waits in WaitIo, which also returns when Wake is called
    // (after every signal of the worker's events). A port that pushes its
    // bytes from a thread of its own keeps these defaults.
    virtual bool ReadsOnWorker() const { return false; }
    enum class Io {
        Ready,       // input was handed to the sink, or Wake was called
        TimedOut,    // nothing within the time
        PortFailed,  // the port hung up or failed (it vanished)
        WaitFailed,  // the wait itself failed
    };
    // Worker: waits up to timeoutMs for input or a wake-up and hands any
    // input to the sink before it returns.
    virtual Io WaitIo(int /*timeoutMs*/) { return Io::WaitFailed; }
    // Any thread.
    virtual void Wake() {}
};

class LComm : public LLink, protected LCommPortSink {
  public:
    static constexpr int kDefaultBaud = 115200;

    LComm(LLinkOwner& owner, platform::MessageTarget& target, LCommPort& port);
    ~LComm() override;

    // Port 1 to 98, 1200 to 128000 baud; false when out of range, already
    // running, or the port does not open.
    virtual bool Open(int port, int baudRate, int dataBits, int parity, int stopBits);
    void Close() override;
    // Time-outs that may still resend without counting a retry (the page
    // navigation sets 1).
    void SetFreeResends(int n) { freeResends_ = n; }

  protected:
    bool Open() override { return false; }  // a serial link needs its port settings
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    void OnSilence() override;
    void OnHandOver(const BSTM& frame) override;
    void OnPortData(const std::uint8_t* bytes, std::size_t count) override;
    void OnPortFailed(int code) override;
    int WaitForEvents(std::span<platform::Event* const> events, int timeoutMs) override;
    void WakeWorker() override { port_.Wake(); }

    LCommPort& port_;

  private:
    std::atomic<int> freeResends_{0};
    bool portOpen_ = false;
};

class LCommProc : public LLinkProc<LComm> {
  public:
    LCommProc(LLinkOwner& owner, platform::MessageTarget& target, LCommPort& port);
    ~LCommProc() override;

  protected:
    platform::SendResult DeliverToOwner(const LLinkAnswer& answer) override;
    std::uint32_t KeepAliveTimeoutMs() const override { return 2000; }
};
