#pragma once
// What the rigs that run a real main window against the simulated device
// share, so that each wires it the same way: the simulator behind the
// window's network side (SimNetSide), and a window whose sequences' windows
// are the fakes of MainTestFakes.h (FakedMain).

#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "DeviceSim.h"
#include "FMain.h"
#include "LCmd.h"
#include "LNet.h"
#include "MainTestFakes.h"
#include "MemoryMedium.h"
#include "NetDevice.h"
#include "NetDeviceAim.h"
#include "StatusProbes.h"

namespace maintest {

// The simulated device behind a main window's network side.
// Memory: the link's writes go straight to the simulator, and its bytes
// reach the link on the GUI thread, as a TCP read would.
// Tcp: the simulator listens on loopback TCP and UDP, and the network
// defaults of the windows made afterwards are aimed at it.
// Either way the network defaults are put back at the end.
class SimNetSide {
  public:
    enum class Medium { Memory, Tcp };

    // `answerDiscovery` off: the device keeps quiet to the discovery probes.
    explicit SimNetSide(Medium medium = Medium::Memory, bool answerDiscovery = true)
        : saved_(TfmMain::DefaultNetSettings()) {
        if (medium == Medium::Memory) {
            memory_ = std::make_unique<devsim::MemoryMedium>(sim);
            return;
        }
        net_ = std::make_unique<devsim::NetDevice>(sim);
        started_ = net_->Start();
        net_->SetAnswerDiscovery(answerDiscovery);
        AimAt(*net_);
    }
    ~SimNetSide() {
        Leave();
        if (net_) net_->Stop();
        TfmMain::DefaultNetSettings() = saved_;
    }
    SimNetSide(const SimNetSide&) = delete;
    SimNetSide& operator=(const SimNetSide&) = delete;

    // In memory: the window's network link writes to the device, and the
    // device's bytes go to whatever network link the window has open then.
    // Over TCP the window finds the device by its defaults.
    void Join(TfmMain& w) {
        if (!memory_) return;
        w.netWriter = memory_.get();
        QPointer<TfmMain> main = &w;
        memory_->Connect([main](const std::uint8_t* bytes, std::size_t n) {
            BSTM data(bytes, bytes + n);
            QMetaObject::invokeMethod(
                main.data(),
                [main, data] {
                    if (main && main->netLink())
                        main->netLink()->OnData(data.data(), std::uint32_t(data.size()));
                },
                Qt::QueuedConnection);
        });
    }
    // Stops the device's bytes; returns once none is being handed over, so
    // the window may go afterwards.
    void Leave() {
        if (memory_) memory_->Disconnect();
    }

    // The socket device is listening (always so in memory).
    bool Started() const { return memory_ != nullptr || started_; }
    devsim::MemoryMedium& Memory() { return *memory_; }
    devsim::NetDevice& Net() { return *net_; }

    // The device, under the simulator's lock.
    template <class Fn>
    auto Device(Fn&& fn) {
        return memory_ ? memory_->WithDevice(std::forward<Fn>(fn))
                       : net_->WithDevice(std::forward<Fn>(fn));
    }
    // Returns once the device has taken every byte written to it so far: a
    // last frame written as the link closed may still be on its way through
    // the socket (in memory the device takes each write at once).
    bool Taken() { return !net_ || net_->WaitUntilTaken(std::chrono::seconds(5)); }
    // The requests the device took, without the link's status probes
    // (StatusProbes.h), whose number depends on time.
    std::vector<BSTM> Requests() {
        return testsupport::WithoutStatusProbes(
            Device([](devsim::DeviceSim& d) { return d.requests; }));
    }
    void ClearRequests() {
        Device([](devsim::DeviceSim& d) { d.requests.clear(); });
    }
    // Codes of the requests the device received, in order.
    std::vector<int> RequestCodes() {
        std::vector<int> codes;
        for (const BSTM& r : Requests()) codes.push_back(r.size() > 5 ? r[5] : -1);
        return codes;
    }
    // The requests a link sends with time while it is up: the keep-alive and
    // the level poll. A loaded machine may put one inside any short wait.
    static bool ComesWithTime(int code) {
        return code == mcs::KeepAlive || code == mcs::ReadLevels;
    }
    // Codes of the requests besides those, in order.
    std::vector<int> AskedCodes() {
        std::vector<int> codes = RequestCodes();
        std::erase_if(codes, ComesWithTime);
        return codes;
    }
    bool Received(int code) {
        for (int c : RequestCodes())
            if (c == code) return true;
        return false;
    }
    // Discovery probes the socket device has answered.
    int Probes() const { return net_ ? net_->ProbesAnswered() : 0; }
    // TCP connections the socket device has accepted.
    int Connections() const { return net_ ? net_->Connections() : 0; }

    devsim::DeviceSim sim;

  private:
    TfmMain::NetSettings saved_;
    std::unique_ptr<devsim::MemoryMedium> memory_;
    std::unique_ptr<devsim::NetDevice> net_;
    bool started_ = false;
};

// A real main window, offscreen, whose sequences' windows are fakes that
// answer at once (the progress bar starts empty). Whatever the window's links
// talk to must outlive it: declare (or derive from) that first.
struct FakedMain : FakeWindows {
    TfmMain w;

    FakedMain() {
        progress.maximum = 0;
        Attach(w);
    }
    ~FakedMain() { w.links.ReleaseAll(); }
    FakedMain(const FakedMain&) = delete;
    FakedMain& operator=(const FakedMain&) = delete;
};

}  // namespace maintest
