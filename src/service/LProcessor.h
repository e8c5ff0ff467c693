#pragma once
// One processor held by `ostreld`: its own event thread (LEventLoop) runs
// its connection (LConnection: the link, the sequences, the model and its
// one editor) and keeps it connected and current - the link's keep-alive, a
// reconnect with back-off, the whole read after each connect. The API's threads reach it only by
// posted calls (Read: at the thread's next turn; Job: one after another, an
// edit waiting for the one before it), and every answer leaves it the same
// way, through the callback the call brought. What the event stream needs
// (a setting that moved, online, a recalled preset, the levels) it hands to
// the subscribers, each of which posts it onto its own connection. No Qt.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HidBackend.h"
#include "LBstm.h"
#include "LConnection.h"
#include "LDaemonOptions.h"
#include "LDeviceFiles.h"
#include "LEventLoop.h"
#include "LHistory.h"

namespace ostrel::service {

using Json = nlohmann::ordered_json;

// A connection of the event stream, as a processor sees it.
class LEventSink {
  public:
    virtual ~LEventSink() = default;
    // One message; `levels` marks the level messages, which only a sink that
    // asked for them takes, at its rate. Called from the processor's thread:
    // the sink only queues it for its own.
    virtual void Deliver(std::shared_ptr<const std::string> text, bool levels) = 0;
    // Level messages a second it wants (0..20).
    virtual int LevelRate() const = 0;
    // The processor is no longer served (a new configuration left it out,
    // or the daemon ends): the sink closes, telling why. Called from any thread.
    virtual void Gone(const std::string& reason) { (void)reason; }
};

class LProcessorCore;

class LProcessor {
  public:
    // The edits (jobs) that may wait for a processor; the API refuses more
    // with 503 and Retry-After rather than keep a client waiting without end.
    static constexpr std::size_t kMaxJobs = 64;

    LProcessor(int index, ProcessorSpec spec, platform::HidBackend* hid);
    ~LProcessor();
    LProcessor(const LProcessor&) = delete;
    LProcessor& operator=(const LProcessor&) = delete;

    void Start();
    // Ends the link (the end command to a processor that answers) and the
    // thread; then tells each subscriber that it is gone.
    void Stop();

    int Index() const { return index_; }
    // A new configuration kept this processor at another place in its list.
    void SetIndex(int index);
    const std::string& Name() const { return spec_.name; }
    const ProcessorSpec& Spec() const { return spec_; }

    // The processor as GET /devices shows it, as of its last change.
    Json Snapshot() const;

    // Runs fn on the processor's thread at its next turn, between the steps
    // of a job too; false (fn never runs) once the thread has ended. A call
    // taken runs, offline at worst, however the thread ends.
    bool Read(std::function<void(LProcessorCore&)> fn);
    // What became of a job handed to Job.
    enum class Queued {
        Taken,  // it runs, offline at worst, however the thread ends
        Full,   // kMaxJobs wait already: fn never runs (the API answers 503)
        Ended,  // the thread has ended: fn never runs
    };
    // Which jobs the bound holds back.
    enum class Bound {
        Edits,  // a client's edit: refused while kMaxJobs wait
        None,   // the forwarded port's (one in flight a client) and the daemon's own
    };
    // Runs fn on the processor's thread once the jobs before it are done.
    Queued Job(std::function<void(LProcessorCore&)> fn, Bound bound = Bound::Edits);

    void Subscribe(const std::shared_ptr<LEventSink>& sink);
    void Unsubscribe(const LEventSink* sink);
    // A sink's level rate changed: the poll follows the fastest.
    void LevelRatesChanged();

  private:
    friend class LProcessorCore;
    void Run();
    bool Post(std::function<void()> fn);
    // Runs a posted call or a job; an exception it throws is logged, and the
    // thread goes on (whoever waits for its answer is answered 500 by the
    // API's guard).
    void Guarded(const std::function<void()>& fn);
    // To every sink (levels: only to those that asked).
    void Broadcast(const std::string& text, bool levels);
    int FastestLevelRate();

    std::atomic<int> index_;
    const ProcessorSpec spec_;
    platform::HidBackend* hid_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;  // never held across a call into the core or a sink
    std::condition_variable ready_;
    bool started_ = false;
    device::LEventLoop* loop_ = nullptr;
    LProcessorCore* core_ = nullptr;
    std::deque<std::function<void(LProcessorCore&)>> jobs_;
    Json snapshot_;
    std::vector<std::weak_ptr<LEventSink>> sinks_;
};

// What a posted call finds on the processor's thread: the processor's one
// connection, held current for as long as the daemon runs, whose editor
// every client edits through (the API, the web page, a forwarded client,
// undo), and the events of what moved, told as the connection tells it.
class LProcessorCore : public device::LConnectionHost, private device::LConnectionListener {
  public:
    LProcessorCore(LProcessor& owner, device::LEventLoop& loop, platform::HidBackend* hid);
    ~LProcessorCore() override;
    LProcessorCore(const LProcessorCore&) = delete;
    LProcessorCore& operator=(const LProcessorCore&) = delete;

    bool Online() const { return online_; }
    device::LConnection& Connection() { return connection_; }
    // The undo history of what the clients edited.
    device::LHistory& History() { return history_; }
    const std::string& Name() const { return owner_.Name(); }
    // The settings the job under way moved, as the connection told them.
    const std::vector<const settings::Setting*>& Moved() const { return moved_; }
    // The levels as GET levels gives them, once the next level reply has
    // come (nothing: offline or no answer).
    void Levels(std::function<void(std::optional<Json>)> answer);
    // The current preset as the API shows it; null when unknown.
    Json PresetJson() const;
    std::string PresetName(int number) const;

    void Main();
    // The level poll at the rate the fastest subscriber asked for.
    void ApplyLevelRate();

    // A request of a client of the forwarded port (a whole frame), sent in
    // turn with the daemon's own; `answer` gets the frame the processor
    // answered with, or nothing (offline, no answer). An edit it
    // acknowledged reaches the connection as an edit of the owner (source
    // "forward"); any other change (a recall, a store, a transfer, what the
    // connection cannot decode) is read back whole once the forwarded
    // requests pause (LForwardCore.cpp).
    void Forward(const BSTM& frame, const std::function<void(std::optional<BSTM>)>& answer);
    // A client of the forwarded port went away (`busy`: with requests of it
    // unanswered): when it may have left the processor half-written, the
    // others are told and the processor is read back.
    void ForwardClientLeft(const std::string& peer, bool busy);

    // ---- LConnectionHost ----
    std::optional<std::string> AskPassword(std::string& why) override;
    void OnLevels(std::span<const std::uint8_t> payload) override;
    bool Abandoned() const override { return owner_.stopping_.load(); }

  private:
    friend class LProcessor;
    bool Connect();
    void GoOffline();
    void TakeJobs();
    void RunJob(std::function<void(LProcessorCore&)>& job);
    void OnLevels(const Json& levels);
    void FailLevelWaiters();
    void UpdateSnapshot();
    // ---- LConnectionListener: what moved, as events ----
    void OnSettingChanged(const settings::Change& change) override;
    void OnPresetsChanged() override;

    LProcessor& owner_;
    device::LEventLoop& loop_;
    device::CommandFiles files_{nullptr};
    device::LConnection connection_;
    device::LHistory history_{connection_};
    bool online_ = false;
    bool everOnline_ = false;
    std::string lastSeen_;  // UTC, ISO 8601; empty: never
    std::vector<const settings::Setting*> moved_;
    std::vector<std::function<void(std::optional<Json>)>> levelWaiters_;
    int levelTimer_ = 0, levelTimeout_ = 0;
    int levelRate_ = 0;
    std::chrono::steady_clock::time_point lastLevels_{};
    std::optional<Json> latestLevels_;

  public:
    std::string lastProblem;  // why the last connect failed
};

// The time as the API writes it: UTC, seconds, "2026-12-15T10:00:00Z".
std::string UtcNow();

}  // namespace ostrel::service
