#pragma once
// A real main window, offscreen, connected over the network link to the
// simulated device on the in-memory medium. The device's bytes reach the link
// on the GUI thread, as a TCP read would. The windows the sequences open are
// fakes that answer at once.

#include <chrono>
#include <string>
#include <vector>

#include "DeviceSim.h"
#include "FMain.h"
#include "LNet.h"
#include "MainTestFakes.h"
#include "MemoryMedium.h"
#include "TestPump.h"

namespace e2e {

class NameList : public LPresetNameList {
  public:
    void SetPresetName(int row, const std::string& text) override {
        if (row >= 0 && row < 31) rows[std::size_t(row)] = text;
    }
    std::array<std::string, 31> rows;
};

struct Rig {
    devsim::DeviceSim device;
    devsim::MemoryMedium medium{device};
    maintest::FakeConnectWindow connectWindow;
    maintest::FakeProgress progress;
    maintest::FakeInfo info;
    maintest::FakeLockDialogs lockDialogs;
    maintest::FakeFace face;
    NameList recallList, storeList;
    TfmMain w;

    Rig() {
        progress.maximum = 0;
        w.netWriter = &medium;
        w.connectWindow = &connectWindow;
        w.progress = &progress;
        w.information = &info;
        w.lockDialogs = &lockDialogs;
        w.face = &face;
        w.recallPresetList = &recallList;
        w.storePresetList = &storeList;
        medium.Connect([this](const std::uint8_t* bytes, std::size_t n) {
            BSTM data(bytes, bytes + n);
            QMetaObject::invokeMethod(
                &w,
                [this, data] {
                    if (w.netLink) w.netLink->OnData(data.data(), std::uint32_t(data.size()));
                },
                Qt::QueuedConnection);
        });
    }
    ~Rig() {
        medium.Disconnect();
        w.ReleaseAllLinks();
    }

    // The device under the medium's lock.
    template <class Fn>
    auto Device(Fn&& fn) {
        return medium.WithDevice(std::forward<Fn>(fn));
    }
    std::vector<BSTM> Requests() {
        return Device([](devsim::DeviceSim& d) { return d.requests; });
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

    // Shortens the reply time-out of the open link at once: the worker reads
    // it when it next starts waiting, so a stray byte wakes it.
    void ShortenTimeout(int ms) {
        w.SetLinkTimeout(ms);
        const std::uint8_t stray = 0;
        if (w.netLink) w.netLink->OnData(&stray, 1);
    }

    // Connects and waits for the whole read (identity, presets, FIR,
    // parameters) and for the status request that ends it to be answered.
    bool ConnectAndRead() {
        const int refreshes = face.refreshes;
        w.ConnectNet();
        return testsupport::PumpUntil([&] { return face.refreshes > refreshes; }) &&
               testsupport::PumpUntil([&] { return w.netLink && !w.netLink->IsBusy(); });
    }
};

// The rig's face, but its refresh writes the model into the real window, as
// the window's own face does: the captions and the grid follow the re-reads.
struct RefreshingFace : maintest::FakeFace {
    explicit RefreshingFace(TfmMain& main) : w(main) {}
    void UpdateAllFromModel() override {
        maintest::FakeFace::UpdateAllFromModel();
        w.UpdateAllFromModel(*w.unitControl);
    }
    TfmMain& w;
};

// The re-read after a change has ended: the model was written into the
// window again and the link is idle.
inline bool AwaitRefresh(Rig& rig, const RefreshingFace& face, int refreshes) {
    return testsupport::PumpUntil([&] { return face.refreshes > refreshes; },
                                  std::chrono::seconds(20)) &&
           testsupport::PumpUntil([&] {
               return rig.w.sequenceState == 0 && rig.w.netLink && !rig.w.netLink->IsBusy();
           });
}

}  // namespace e2e
