#pragma once
// A real main window, offscreen, connected over the network link to the
// simulated device on the in-memory medium (MainRig.h). The windows the
// sequences open are fakes that answer at once.

#include <array>
#include <chrono>
#include <string>

#include "FMain.h"
#include "LNet.h"
#include "MainRig.h"
#include "TestPump.h"

namespace e2e {

class NameList : public LPresetNameList {
  public:
    void SetPresetName(int row, const std::string& text) override {
        if (row >= 0 && row < 31) rows[std::size_t(row)] = text;
    }
    std::array<std::string, 31> rows;
};

// The device first: the window's links write to it until the window goes.
struct Rig : maintest::SimNetSide, maintest::FakedMain {
    NameList recallList, storeList;

    Rig() {
        w.recallPresetList = &recallList;
        w.storePresetList = &storeList;
        Join(w);
    }
    ~Rig() {
        Leave();
        // The lists go before the window (a base) does.
        w.recallPresetList = nullptr;
        w.storePresetList = nullptr;
    }

    // Shortens the reply time-out of the open link at once: the worker reads
    // it when it next starts waiting, so a stray byte wakes it.
    void ShortenTimeout(int ms) {
        w.links.SetLinkTimeout(ms);
        const std::uint8_t stray = 0;
        if (w.netLink()) w.netLink()->OnData(&stray, 1);
    }

    // Connects and waits for the whole read (identity, presets, FIR,
    // parameters) and for the status request that ends it to be answered.
    bool ConnectAndRead() {
        const int refreshes = face.refreshes;
        w.ConnectNet();
        return testsupport::PumpUntil([&] { return face.refreshes > refreshes; }) &&
               testsupport::PumpUntil([&] { return w.netLink() && !w.netLink()->IsBusy(); });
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
               return rig.w.sequences->sequenceState == SequenceState::Idle && rig.w.netLink() &&
                      !rig.w.netLink()->IsBusy();
           });
}

}  // namespace e2e
