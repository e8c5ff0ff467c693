#pragma once
// Real links on a recording medium for the main window's tests: the window's
// owner of the links opens a link of the chosen kind on this medium, as a
// connect opens one (LLinkKeeper::OpenLink through media of the test's own),
// and owns it from then on. The medium answers nothing, so the first frame
// stays in flight and the rest wait in the link's queue: Frames() gives both,
// in sending order. The medium outlives the window.
//
// Silence makes a link write its pending frame again after each reply
// time-out and report it lost after the last retry. A slow run (a sanitizer
// build on a busy machine) can pass a time-out between two steps of a test,
// so the medium sets a time-out no test reaches, and Frames() counts the
// frame in flight once however often it was written.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "FMain.h"
#include "LComm.h"
#include "LLinkKeeper.h"
#include "LNet.h"
#include "LUsb.h"

namespace maintest {

class RecordingMedium : public LLinkWriter, public LCommPort, public ostrel::LLinkMedia {
  public:
    enum class Kind { Com, Usb, Net };

    // LLinkMedia: this medium is every link's.
    LCommPort* SerialPort() override { return this; }
    LLinkWriter* UsbWriter() override { return this; }
    LLinkWriter* NetWriter() override { return this; }
    std::string LinkName(ostrel::LinkKind) const override { return "recording"; }

    // LLinkWriter (network and USB), on the link's worker.
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        {
            std::lock_guard l(mutex_);
            writes_.emplace_back(bytes, bytes + count);
        }
        cv_.notify_all();
    }
    // LCommPort (serial).
    bool Open(int, int, int, int, int, LCommPortSink&) override { return true; }
    void Close() override {}
    int BaudRate() const override { return LComm::kDefaultBaud; }

    // The main window's owner of the links opens a link of the kind on this medium.
    LLink* Attach(TfmMain& w, Kind kind) {
        static constexpr ostrel::LinkKind kinds[] = {ostrel::LinkKind::Serial,
                                                     ostrel::LinkKind::Usb, ostrel::LinkKind::Net};
        w.links.SetMedia(*this);
        if (!w.links.OpenLink(kinds[static_cast<int>(kind)])) return nullptr;
        link_ = w.links.ActiveLink();
        w.links.SetLinkTimeout(kSilentTimeoutMs);
        // The medium never answers: a keep-alive of the idle link would sit in
        // flight among the frames a test looks at, and once its time-out gave
        // it up, the next request written would read as a resend of it.
        w.links.SetKeepAliveOff(true);
        return link_;
    }

    std::vector<BSTM> Writes() const {
        std::lock_guard l(mutex_);
        return writes_;
    }
    // The frames handed to the link: the one written, then the queued ones.
    std::vector<BSTM> Frames() {
        std::vector<BSTM> out;
        if (link_ == nullptr) return out;
        if (link_->IsBusy()) {
            std::unique_lock l(mutex_);
            cv_.wait_for(l, std::chrono::seconds(5), [&] { return !writes_.empty(); });
        }
        out = Writes();
        if (out.size() > 1) out.resize(1);  // the rest are resends of the frame in flight
        for (std::size_t i = 0; i < link_->QueuedCount(); ++i) out.push_back(link_->QueuedFrame(i));
        return out;
    }
    // The frames of one command code handed to the link (keep-alives aside).
    std::vector<BSTM> Sent(std::uint8_t code) {
        std::vector<BSTM> out;
        for (const BSTM& f : Frames())
            if (f.size() > 5 && f[5] == code) out.push_back(f);
        return out;
    }

  private:
    static constexpr int kSilentTimeoutMs = 3'600'000;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<BSTM> writes_;
    LLink* link_ = nullptr;
};

// The band the refresh tests write into a channel's model: +6.0 dB at
// 1 kHz, Q index 10, type 1; its boxes read "+6.0dB".
inline PEQ_PARAM SixDecibelBand() {
    PEQ_PARAM band;
    band.gain = 180;
    band.freq = 170;
    band.q = 10;
    band.type = 1;
    return band;
}

}  // namespace maintest
