/*
 * Serves one processor on a thread of its own. LProcessor is what other threads call: under mutex_
 * it holds the snapshot, the event sinks and the job queue, and it hands closures to the thread's
 * event loop. LProcessorCore lives on that thread, where it keeps the link up with a growing
 * back-off and runs the queued jobs. It rebuilds the snapshot after each job and broadcasts
 * changes as JSON events. Levels are read on a timer at the fastest rate any subscriber asks for,
 * and each GET levels shares one read with the others waiting.
 */
#include "LProcessor.h"

#include <cmath>
#include <ctime>

#include "LChannelName.h"
#include "LCmd.h"
#include "LConnection.h"
#include "LDeviceFiles.h"
#include "LEventLoop.h"
#include "LMeters.h"
#include "LNameCodec.h"
#include "LPageAccess.h"
#include "LPassword.h"
#include "LServiceText.h"
#include "LSettingTable.h"
#include "LText.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

using namespace std::chrono_literals;
using Clock = device::LEventLoop::Clock;

// Example: waits of 500, 1000, 2000 and 4000 ms, then 8000 ms for every later failure, until a
// connect succeeds and resets the wait.
constexpr auto kFirstBackOff = 500ms;  // then doubled for each failed attempt ...
constexpr auto kLastBackOff = 8000ms;  // ... up to this
constexpr auto kLevelAnswer = 2000ms;  // a level reply later than this is no answer
constexpr auto kLevelFresh = 50ms;     // a reply this young answers GET levels itself
// At 20 a second the level timer fires every 50 ms (1000 / rate).
constexpr int kMaxLevelRate = 20;

}  // namespace

// UTC to the second in ISO 8601 form, as lastSeen uses it; gmtime_r fills a local struct rather
// than a shared one.
std::string UtcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// ---- LProcessor ----

LProcessor::LProcessor(int index, ProcessorSpec spec, platform::HidBackend* hid)
    : index_(index), spec_(std::move(spec)), hid_(hid) {
    // The snapshot exists from construction, offline, so Snapshot answers before the thread first
    // connects.
    snapshot_ = Json{{"index", index},
                     {"name", spec_.name},
                     {"link", LinkText(spec_)},
                     {"identity", ""},
                     {"online", false},
                     {"lastSeen", nullptr},
                     {"lock", Json{{"machine", false}, {"panel", false}}},
                     {"preset", nullptr},
                     {"access", OfflineAccess()}};
}

LProcessor::~LProcessor() {
    Stop();
}

void LProcessor::Start() {
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    // Waits until Run has published loop_ and core_, so a Post made after Start is taken.
    ready_.wait(lock, [this] { return started_; });
}

void LProcessor::Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    // The empty post wakes the loop so that Main sees stopping_ and returns.
    Post([] {});
    thread_.join();
    std::vector<std::shared_ptr<LEventSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : sinks_)
            if (auto s = w.lock()) sinks.push_back(std::move(s));
        sinks_.clear();
    }
    // Sinks are collected under the lock and told after it is released, so Gone never runs with
    // mutex_ held.
    for (const auto& s : sinks) s->Gone("the processor " + spec_.name + " is no longer served");
}

void LProcessor::SetIndex(int index) {
    std::lock_guard lock(mutex_);
    index_ = index;
    snapshot_["index"] = index;
}

// A job's exception is logged and goes no further, so one failed request does not end the
// processor's thread.
void LProcessor::Guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        LogLine("a request to the processor " + spec_.name + " failed: " + e.what());
    } catch (...) {
        LogLine("a request to the processor " + spec_.name + " failed");
    }
}

void LProcessor::Run() {
    device::LEventLoop loop;
    LProcessorCore core(*this, loop, hid_);
    {
        std::lock_guard lock(mutex_);
        // The loop and core live on this thread's stack; their addresses are published under
        // mutex_ and withdrawn before they go out of scope.
        loop_ = &loop;
        core_ = &core;
        started_ = true;
    }
    ready_.notify_all();
    core.Main();
    std::deque<std::function<void(LProcessorCore&)>> left;
    {
        std::lock_guard lock(mutex_);
        // With loop_ null, Post returns false and Job returns Ended, so nothing joins the queue
        // after the swap.
        loop_ = nullptr;
        left.swap(jobs_);
    }
    // Whoever waits for a read or a job still queued is answered: offline.
    loop.RunUntil([] { return true; }, device::LEventLoop::Clock::now(), false);
    // Jobs still queued run now, with the core offline, so each caller gets an answer.
    for (auto& job : left) Guarded([&] { job(core); });
    std::lock_guard lock(mutex_);
    core_ = nullptr;
}

bool LProcessor::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!loop_) return false;
    loop_->Post(std::move(fn));
    return true;
}

bool LProcessor::Read(std::function<void(LProcessorCore&)> fn) {
    // Run on the processor's thread, which alone sets core_, while the
    // core lives (its loop runs what is still posted before it goes).
    return Post([this, fn = std::move(fn)] { Guarded([&] { fn(*core_); }); });
}

// Only Bound::Edits is capped at kMaxJobs; any other bound is queued whatever the queue's length.
LProcessor::Queued LProcessor::Job(std::function<void(LProcessorCore&)> fn, Bound bound) {
    {
        std::lock_guard lock(mutex_);
        if (!loop_) return Queued::Ended;
        // Counted and taken under one lock: the bound holds whatever number
        // of clients ask at once.
        if (bound == Bound::Edits && jobs_.size() >= kMaxJobs) return Queued::Full;
        jobs_.push_back(std::move(fn));
    }
    // The empty post wakes RunUntil, whose predicate then finds the queue not empty.
    Post([] {});  // wakes the loop to take it
    return Queued::Taken;
}

Json LProcessor::Snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void LProcessor::Subscribe(const std::shared_ptr<LEventSink>& sink) {
    {
        std::lock_guard lock(mutex_);
        sinks_.push_back(sink);
    }
    // The rate is worked out again on the processor's thread, since the new sink may ask for a
    // faster one.
    LevelRatesChanged();
}

void LProcessor::Unsubscribe(const LEventSink* sink) {
    {
        std::lock_guard lock(mutex_);
        // Sinks already destroyed are dropped here too.
        std::erase_if(sinks_, [sink](const std::weak_ptr<LEventSink>& w) {
            const auto s = w.lock();
            return !s || s.get() == sink;
        });
    }
    LevelRatesChanged();
}

void LProcessor::LevelRatesChanged() {
    Read([](LProcessorCore& core) { core.ApplyLevelRate(); });
}

// Returns the fastest rate of the live sinks, each clamped to 0..20, or 0 with no sinks. Example:
// sinks asking 5 and 50 give 20.
int LProcessor::FastestLevelRate() {
    std::vector<std::shared_ptr<LEventSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : sinks_)
            if (auto s = w.lock()) sinks.push_back(std::move(s));
    }
    int rate = 0;
    for (const auto& s : sinks) rate = std::max(rate, std::clamp(s->LevelRate(), 0, kMaxLevelRate));
    return rate;
}

void LProcessor::Broadcast(const std::string& text, bool levels) {
    std::vector<std::shared_ptr<LEventSink>> sinks;
    {
        std::lock_guard lock(mutex_);
        for (const auto& w : sinks_)
            if (auto s = w.lock()) sinks.push_back(std::move(s));
    }
    if (sinks.empty()) return;
    // One shared copy of the text goes to every sink.
    const auto shared = std::make_shared<const std::string>(text);
    for (const auto& s : sinks) s->Deliver(shared, levels);
}

// ---- LProcessorCore ----

LProcessorCore::LProcessorCore(LProcessor& owner, device::LEventLoop& loop,
                               platform::HidBackend* hid)
    : owner_(owner), loop_(loop), connection_(loop, hid, files_, *this) {
    connection_.AddListener(*this);
    connection_.KeepCurrent(true, std::chrono::milliseconds(owner_.spec_.lookEveryMs));
    levelTimer_ = loop_.AddTimer([this] {
        // An operation under way is answered first; the meters wait for it.
        if (online_ && connection_.Online() && !connection_.Busy())
            connection_.SendCmd(CM_MCS_CMD(connection_.GetDeviceId(), mcs::ReadLevels), false, 1);
    });
    levelTimeout_ = loop_.AddTimer([this] { FailLevelWaiters(); });
}

LProcessorCore::~LProcessorCore() {
    connection_.RemoveListener(*this);
}

std::optional<std::string> LProcessorCore::AskPassword(std::string& why) {
    // A locked processor can be opened only with --password-file; without one, the reason says so.
    if (!owner_.spec_.passwordFile) {
        why = "the processor is locked: give its password with --password-file";
        return std::nullopt;
    }
    return device::ReadPasswordFile(*owner_.spec_.passwordFile, why);
}

void LProcessorCore::Main() {
    auto backOff = std::chrono::milliseconds(kFirstBackOff);
    while (!owner_.stopping_) {
        if (!online_) {
            // Success resets the back-off, announces the processor online and restarts the level
            // timer at the current rate.
            if (Connect()) {
                backOff = kFirstBackOff;
                online_ = everOnline_ = true;
                lastSeen_ = UtcNow();
                owner_.Broadcast(
                    Json{{"type", "online"}, {"online", true}, {"lastSeen", lastSeen_}}.dump(),
                    false);
                UpdateSnapshot();
                ApplyLevelRate();
                continue;
            }
            connection_.CloseLink();
            FailLevelWaiters();
            UpdateSnapshot();
            // Meanwhile the jobs are answered: offline.
            const auto until = Clock::now() + backOff;
            // Jobs are still taken during the back-off wait; they run with online_ false and so
            // answer as offline.
            while (!owner_.stopping_ && Clock::now() < until) {
                loop_.RunUntil(
                    [this] {
                        std::lock_guard lock(owner_.mutex_);
                        return owner_.stopping_ || !owner_.jobs_.empty();
                    },
                    until);
                TakeJobs();
            }
            backOff = std::min<std::chrono::milliseconds>(backOff * 2, kLastBackOff);
            continue;
        }
        // Waits up to a second for a stop, a job or the link dropping, so lastSeen_ advances about
        // once a second while online.
        loop_.RunUntil(
            [this] {
                std::lock_guard lock(owner_.mutex_);
                return owner_.stopping_ || !owner_.jobs_.empty() || !connection_.Online();
            },
            Clock::now() + 1s);
        if (!connection_.Online()) {
            GoOffline();
            continue;
        }
        lastSeen_ = UtcNow();
        TakeJobs();
        // A job may drop the link; this notices it at once rather than on the next pass.
        if (online_ && !connection_.Online()) GoOffline();
    }
    if (online_) {
        // SIGTERM: the end command, waited for a short while only.
        connection_.EndLink(WaitingFrames::Drop);
    }
    connection_.CloseLink();
    online_ = false;
}

// Each job is taken under the lock and run without it, so other threads may queue meanwhile. Once
// stopping_ is set, the rest are left for Run to answer.
void LProcessorCore::TakeJobs() {
    for (;;) {
        std::function<void(LProcessorCore&)> job;
        {
            std::lock_guard lock(owner_.mutex_);
            if (owner_.jobs_.empty() || owner_.stopping_) return;
            job = std::move(owner_.jobs_.front());
            owner_.jobs_.pop_front();
        }
        RunJob(job);
    }
}

void LProcessorCore::RunJob(std::function<void(LProcessorCore&)>& job) {
    // moved_ collects only the settings OnSettingChanged reports during this one job.
    moved_.clear();
    owner_.Guarded([&] { job(*this); });
    if (online_ && connection_.Online()) lastSeen_ = UtcNow();
    UpdateSnapshot();
}

bool LProcessorCore::Connect() {
    const ProcessorSpec& spec = owner_.spec_;
    connection_.SetDeviceId(spec.deviceId);
    if (!connection_.Connect(spec.link, device::ReadScope::Everything)) {
        // lastProblem keeps the connection's failure text until a later connect clears it.
        lastProblem = connection_.failure;
        return false;
    }
    lastProblem.clear();
    return true;
}

void LProcessorCore::GoOffline() {
    connection_.CloseLink();
    online_ = false;
    loop_.StopTimer(levelTimer_);
    FailLevelWaiters();
    owner_.Broadcast(Json{{"type", "online"},
                          {"online", false},
                          {"lastSeen", lastSeen_.empty() ? Json(nullptr) : Json(lastSeen_)}}
                         .dump(),
                     false);
    UpdateSnapshot();
}

std::string LProcessorCore::PresetName(int number) const {
    // Numbers 0..30 index presetNames; any other number has an empty name.
    if (number < 0 || number > 30) return "";
    return TrimNamePadding(DecodeName(connection_.presetNames[std::size_t(number)]));
}

Json LProcessorCore::PresetJson() const {
    // Stays null until the first connect, since no preset has been read before it.
    if (!everOnline_) return nullptr;
    const int n = connection_.Sequences().currentPreset;
    return Json{{"number", n}, {"name", PresetName(n)}};
}

void LProcessorCore::OnSettingChanged(const settings::Change& c) {
    moved_.push_back(c.setting);
    owner_.Broadcast(Json{{"type", "setting"},
                          {"setting", c.setting->name},
                          {"value", c.after},
                          {"before", c.before},
                          {"source", c.source}}
                         .dump(),
                     false);
}

void LProcessorCore::OnPresetsChanged() {
    UpdateSnapshot();
    owner_.Broadcast(Json{{"type", "preset"}, {"preset", PresetJson()}}.dump(), false);
}

void LProcessorCore::UpdateSnapshot() {
    const LSequences& seq = connection_.Sequences();
    // Built without the lock, with index 0 until the current index is set under it.
    Json snap{{"index", 0},
              {"name", owner_.spec_.name},
              {"link", LinkText(owner_.spec_)},
              {"identity", everOnline_ ? seq.identity : std::string()},
              {"online", online_},
              {"lastSeen", lastSeen_.empty() ? Json(nullptr) : Json(lastSeen_)},
              {"lock", Json{{"machine", bool(seq.lockState & lockbits::MachineSet)},
                            {"panel", bool(seq.lockState & lockbits::PanelSet)}}},
              {"preset", PresetJson()},
              {"access", PageAccess(connection_, online_)}};
    Json access;
    {
        std::lock_guard lock(owner_.mutex_);
        // Under the lock that SetIndex takes: a new place is never undone.
        snap["index"] = owner_.index_.load();
        // Only a change in access is broadcast. Example: a panel lock taking hold changes recall
        // or edit and sends one "access" event.
        if (owner_.snapshot_.value("access", Json()) != snap["access"]) access = snap["access"];
        owner_.snapshot_ = std::move(snap);
    }
    // A lock or the link changed what a client may do: told at once.
    if (!access.is_null())
        owner_.Broadcast(Json{{"type", "access"}, {"access", access}}.dump(), false);
}

void LProcessorCore::OnLevels(std::span<const std::uint8_t> payload) {
    const auto reply = meters::DecodeLevelReply(payload);
    if (!reply) return;
    Json list = Json::array();
    for (int c = 0; c < meters::kChannels; ++c) {
        const float level = reply->level[std::size_t(c)];
        double x = level;
        // Zero, negative and NaN levels are floored at 1e-7.
        if (!(x > 0)) x = 1e-7;
        // As the meter reads it; one decimal is what a meter shows.
        const double db = std::round(200.0 * std::log10(x + 1e-7)) / 10.0;
        // Channels 0..3 use the input meter's scale. Eight or more lit segments count as a clip,
        // and bit c of the reply's flags sets limit.
        const bool input = c < 4;
        const int lit = meters::MeterSegments(level, input);
        list.push_back(Json{{"channel", ChannelName(c)},
                            {"db", db},
                            {"clip", lit >= 8},
                            {"limit", bool(reply->flags & (1u << c))}});
    }
    OnLevels(list);
}

void LProcessorCore::Levels(std::function<void(std::optional<Json>)> answer) {
    // Offline, the answer is nothing, given at once.
    if (!online_ || !connection_.Online()) {
        answer(std::nullopt);
        return;
    }
    // A reply under 50 ms old answers without a new read.
    if (latestLevels_ && Clock::now() - lastLevels_ < kLevelFresh) {
        answer(latestLevels_);
        return;
    }
    levelWaiters_.push_back(std::move(answer));
    // Only the first waiter sends the read and starts the 2 s timeout; later waiters share that
    // reply. FailLevelWaiters answers them all with nothing if it does not come.
    if (levelWaiters_.size() == 1) {
        connection_.SendCmd(CM_MCS_CMD(connection_.GetDeviceId(), mcs::ReadLevels), false, 1);
        loop_.StartTimer(levelTimeout_, kLevelAnswer, false);
    }
}

void LProcessorCore::OnLevels(const Json& levels) {
    lastLevels_ = Clock::now();
    latestLevels_ = levels;
    // Waiters are moved out before they are called, so one that calls Levels again does not touch
    // the list being answered.
    auto waiters = std::move(levelWaiters_);
    levelWaiters_.clear();
    loop_.StopTimer(levelTimeout_);
    for (auto& w : waiters) w(levels);
    // Levels are broadcast only while some sink asks for them, not for a read made for GET levels
    // alone.
    if (levelRate_ > 0) owner_.Broadcast(Json{{"type", "levels"}, {"levels", levels}}.dump(), true);
}

void LProcessorCore::FailLevelWaiters() {
    auto waiters = std::move(levelWaiters_);
    levelWaiters_.clear();
    loop_.StopTimer(levelTimeout_);
    for (auto& w : waiters) w(std::nullopt);
}

void LProcessorCore::ApplyLevelRate() {
    levelRate_ = owner_.FastestLevelRate();
    if (levelRate_ <= 0 || !online_) {
        loop_.StopTimer(levelTimer_);
        return;
    }
    // Example: a rate of 3 repeats every 333 ms (1000 / 3 in whole milliseconds).
    loop_.StartTimer(levelTimer_, std::chrono::milliseconds(1000 / levelRate_), true);
}

}  // namespace ostrel::service
