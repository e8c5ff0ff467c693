#pragma once
// A host of the sequences with no program around it: the model's services of
// FakeMain (every frame sent is recorded, framed, with its urgent flag), links
// that are only names, the settings the sequences give them, timers that run
// only when the test fires them, and the fakes of the windows
// (MainTestFakes.h). The milestones go to a recorder of their own.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "FakeMain.h"
#include "LSequenceHost.h"
#include "LSequences.h"
#include "MainTestFakes.h"

namespace seqtest {

using ostrel::LinkKind;
using ostrel::SeqTimer;

// A request as the device sees it: code, payload and how it was queued.
struct Sent {
    std::uint8_t code = 0;
    BSTM payload;
    bool urgent = true;
    bool operator==(const Sent&) const = default;
};
inline void PrintTo(const Sent& s, std::ostream* os) {
    *os << "0x" << std::hex << int(s.code) << " {";
    for (std::size_t i = 0; i < s.payload.size(); ++i) *os << (i ? " " : "") << int(s.payload[i]);
    *os << "}" << (s.urgent ? "" : " not urgent") << std::dec;
}

// The milestones, as short words in the order they came.
class EventLog : public ostrel::LSequenceEvents {
  public:
    void OnIdentity(std::string_view text) override { Add("identity " + std::string(text)); }
    void OnUnitStatus(std::uint8_t mask, std::uint8_t state) override {
        Add("status " + std::to_string(mask) + "/" + std::to_string(state));
    }
    void OnPresetNamesRead() override { Add("names"); }
    void OnReadComplete() override { Add("read"); }
    void OnStoreComplete() override { Add("stored"); }
    void OnPresetFileSent() override { Add("preset file sent"); }
    void OnUploadComplete(bool written) override {
        Add(written ? "uploaded" : "uploaded, no file");
    }
    void OnDownloadComplete() override { Add("downloaded"); }
    void OnOffline() override { Add("offline"); }

    bool Has(const std::string& event) const {
        for (const auto& e : events)
            if (e == event) return true;
        return false;
    }
    std::vector<std::string> events;

  private:
    void Add(std::string event) { events.push_back(std::move(event)); }
};

class FakeSequenceHost : public FakeMainOf<ostrel::LSequenceHost>, public ostrel::LSequenceLink {
  public:
    // ---- The link: a set of kinds; settings only while one is open ----
    ostrel::LSequenceLink& Link() override { return *this; }
    bool HasLink(LinkKind kind) const override { return links.count(kind) != 0; }
    bool OpenLink(LinkKind kind) override {
        opened.push_back(kind);
        links.erase(kind);
        if (openFails) return false;
        links.insert(kind);
        return true;
    }
    void ReleaseLink(LinkKind kind) override {
        if (links.erase(kind)) released.push_back(kind);
    }
    void CloseNetConnection() override { ++netConnectionCloses; }
    void SetLinkTimeout(int ms) override {
        if (!links.empty()) timeoutMs = ms;
    }
    void SetLinkMaxRetries(int count) override {
        if (!links.empty()) maxRetries = count;
    }
    void SetKeepAliveOff(bool off) override {
        if (!links.empty()) keepAliveOff = off;
    }
    int LinkTimeoutMs() const override { return links.empty() ? 0 : timeoutMs; }
    int LinkMaxRetries() const override { return links.empty() ? 0 : maxRetries; }
    bool LinkHasPending() const override { return !links.empty() && pending; }
    void SetDeviceId(int id) override {
        if (id >= 1 && id <= 254) deviceId = static_cast<std::uint8_t>(id);
    }
    std::string LinkName() const override { return linkName; }

    // ---- The clock: the test fires a timer ----
    void StartTimer(SeqTimer timer) override {
        running.insert(timer);
        started.push_back(timer);
    }
    void StopTimer(SeqTimer timer) override { running.erase(timer); }
    bool Running(SeqTimer timer) const { return running.count(timer) != 0; }
    // Runs the timer's tick as the program's clock would; false (and nothing
    // runs) when the timer is not running.
    bool Fire(SeqTimer timer) {
        if (!Running(timer)) return false;
        sequences->OnTimer(timer);
        return true;
    }

    // ---- The windows: the fakes, or none at all (a program without windows) ----
    ostrel::LConnectWindow* ConnectWindow() override {
        return withWindows ? &windows.connectWindow : nullptr;
    }
    ostrel::LProgressWindow* Progress() override {
        return withWindows ? &windows.progress : nullptr;
    }
    ostrel::LLockDialogs* LockDialogs() override {
        return withWindows ? &windows.lockDialogs : nullptr;
    }
    ostrel::LMainFace* Face() override { return withWindows ? &windows.face : nullptr; }
    ostrel::LFileDialogs& FileDialogs() override { return windows.files; }
    void ShowInfo(std::string_view key, std::string_view detail) override {
        windows.info.ShowInformation(key, detail);
    }
    // The failures the sequences reported, each also shown as the program
    // shows it; a warning is shown alone.
    std::vector<ostrel::SequenceFailure> failures;
    void ReportFailure(const ostrel::SequenceFailure& failure) override {
        failures.push_back(failure);
        ShowInfo(failure.sidKey, failure.detail);
    }
    void SetLoading(bool on) override { loading = on; }
    void ShowOfflineTitle() override { ++offlineTitles; }
    void EnableWindow(bool activate) override { enables.push_back(activate); }

    // ---- What was sent ----
    // Every request since the start, or since `from` (an index into `sent`).
    std::vector<Sent> Requests(std::size_t from = 0) const {
        std::vector<Sent> out;
        for (std::size_t i = from; i < sent.size(); ++i) {
            const BSTM& f = sent[i].frame;
            out.push_back({f[5], BSTM(f.begin() + 6, f.end() - 3), sent[i].urgent});
        }
        return out;
    }
    // The device ID every request carried; 0 when they differ (or none was sent).
    std::uint8_t RequestId(std::size_t from = 0) const {
        std::uint8_t id = 0;
        for (std::size_t i = from; i < sent.size(); ++i) {
            if (id != 0 && sent[i].frame[3] != id) return 0;
            id = sent[i].frame[3];
        }
        return id;
    }

    ostrel::LSequences* sequences = nullptr;

    std::set<LinkKind> links;
    bool openFails = false;
    std::vector<LinkKind> opened, released;
    int netConnectionCloses = 0;
    int timeoutMs = 0;
    int maxRetries = 0;
    bool keepAliveOff = true;
    bool pending = false;  // the link holds frames it has not written
    std::string linkName = "IP : 192.168.1.100";

    std::set<SeqTimer> running;
    std::vector<SeqTimer> started;

    bool withWindows = true;
    maintest::FakeWindows windows;
    int offlineTitles = 0;
    std::vector<bool> enables;
};

}  // namespace seqtest
