#include "LProcessor.h"

#include <cmath>
#include <ctime>

#include "LChannelName.h"
#include "LCliDevice.h"
#include "LCliFiles.h"
#include "LCliLoop.h"
#include "LCmd.h"
#include "LMeters.h"
#include "LNameCodec.h"
#include "LPageAccess.h"
#include "LPassword.h"
#include "LSettingTable.h"
#include "LText.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

using namespace std::chrono_literals;
using Clock = cli::LCliLoop::Clock;

constexpr auto kTcpConnect = 4000ms;     // the window's connecting time-out over the network
constexpr auto kUsbNetAttempt = 6000ms;  // the connect window's budget of an attempt
constexpr auto kSerialAttempt = 10000ms;
constexpr auto kFirstBackOff = 500ms;  // then doubled for each failed attempt ...
constexpr auto kLastBackOff = 8000ms;  // ... up to this
constexpr auto kLevelAnswer = 2000ms;  // a level reply later than this is no answer
constexpr auto kLevelFresh = 50ms;     // a reply this young answers GET levels itself
constexpr int kMaxLevelRate = 20;

}  // namespace

std::string UtcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The window's shell as the daemon has it: only the level replies matter.
class LProcessorCore::Face : public LMainFace {
  public:
    explicit Face(LProcessorCore& core) : core_(core) {}
    void UpdateAllFromModel() override {}
    void ResetMeters() override {}
    void ShowLevels(std::span<const std::uint8_t> payload) override {
        const auto reply = meters::DecodeLevelReply(payload);
        if (!reply) return;
        Json list = Json::array();
        for (int c = 0; c < meters::kChannels; ++c) {
            const float level = reply->level[std::size_t(c)];
            double x = level;
            if (!(x > 0)) x = 1e-7;
            // As the meter reads it; one decimal is what a meter shows.
            const double db = std::round(200.0 * std::log10(x + 1e-7)) / 10.0;
            const bool input = c < 4;
            const int lit = meters::MeterSegments(level, input);
            list.push_back(Json{{"channel", ChannelName(c)},
                                {"db", db},
                                {"clip", lit >= 8},
                                {"limit", bool(reply->flags & (1u << c))}});
        }
        core_.OnLevels(list);
    }
    void SetMenusLocked(bool) override {}
    void StartLevelPoll() override {}
    void StopLevelPoll() override {}
    void ResetDspLoadAlarm() override {}
    void SetLinkButton(bool, bool, bool) override {}
    void SetConnectCaption(bool) override {}
    void SetLinkName(const std::string&) override {}
    void SetAddressControlsEnabled(bool) override {}
    void SetPresetLabels(const std::string&, const std::string&) override {}
    void SetWindowEnabled(bool) override {}
    void RescanUsbDevices() override {}

  private:
    LProcessorCore& core_;
};

// ---- LProcessor ----

LProcessor::LProcessor(int index, ProcessorSpec spec, platform::HidBackend* hid)
    : index_(index), spec_(std::move(spec)), hid_(hid) {
    snapshot_ = Json{{"index", index_},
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
    ready_.wait(lock, [this] { return started_; });
}

void LProcessor::Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    Post([] {});
    thread_.join();
}

void LProcessor::Run() {
    cli::LCliLoop loop;
    cli::CommandFiles files(nullptr);
    cli::LCliDevice device(loop, hid_, files);
    LProcessorCore core(*this, loop, device);
    {
        std::lock_guard lock(mutex_);
        loop_ = &loop;
        core_ = &core;
        started_ = true;
    }
    ready_.notify_all();
    core.Main();
    std::deque<std::function<void(LProcessorCore&)>> left;
    {
        std::lock_guard lock(mutex_);
        loop_ = nullptr;
        left.swap(jobs_);
    }
    // Whoever waits for a read or a job still queued is answered: offline.
    loop.RunUntil([] { return true; }, cli::LCliLoop::Clock::now(), false);
    for (auto& job : left) job(core);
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
    return Post([this, fn = std::move(fn)] { fn(*core_); });
}

bool LProcessor::Job(std::function<void(LProcessorCore&)> fn) {
    {
        std::lock_guard lock(mutex_);
        if (!loop_) return false;
        jobs_.push_back(std::move(fn));
    }
    Post([] {});  // wakes the loop to take it
    return true;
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
    LevelRatesChanged();
}

void LProcessor::Unsubscribe(const LEventSink* sink) {
    {
        std::lock_guard lock(mutex_);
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
    const auto shared = std::make_shared<const std::string>(text);
    for (const auto& s : sinks) s->Deliver(shared, levels);
}

// ---- LProcessorCore ----

LProcessorCore::LProcessorCore(LProcessor& owner, cli::LCliLoop& loop, cli::LCliDevice& device)
    : owner_(owner), loop_(loop), device_(device), face_(std::make_unique<Face>(*this)) {
    device_.face = face_.get();
    device_.abandon = [this] { return owner_.stopping_.load(); };
    device_.password = [this](std::string& why) -> std::optional<std::string> {
        if (!owner_.spec_.passwordFile) {
            why = "the processor is locked: give its password with --password-file";
            return std::nullopt;
        }
        return cli::ReadPasswordFile(*owner_.spec_.passwordFile, why);
    };
    levelTimer_ = loop_.AddTimer([this] {
        if (online_ && device_.Running())
            device_.SendCmd(CM_MCS_CMD(device_.GetDeviceId(), mcs::ReadLevels), false, 1);
    });
    levelTimeout_ = loop_.AddTimer([this] { FailLevelWaiters(); });
    forwardReadTimer_ = loop_.AddTimer(
        [this] { owner_.Job([](LProcessorCore& core) { core.ReadBackForwarded(); }); });
}

LProcessorCore::~LProcessorCore() {
    device_.face = nullptr;
    device_.abandon = nullptr;
    device_.password = nullptr;
}

void LProcessorCore::Main() {
    auto backOff = std::chrono::milliseconds(kFirstBackOff);
    while (!owner_.stopping_) {
        if (!online_) {
            if (Connect()) {
                backOff = kFirstBackOff;
                online_ = everOnline_ = true;
                lastSeen_ = UtcNow();
                owner_.Broadcast(
                    Json{{"type", "online"}, {"online", true}, {"lastSeen", lastSeen_}}.dump(),
                    false);
                Publish("device");
                ApplyLevelRate();
                continue;
            }
            device_.CloseLink();
            FailLevelWaiters();
            UpdateSnapshot();
            // Meanwhile the jobs are answered: offline.
            const auto until = Clock::now() + backOff;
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
        loop_.RunUntil(
            [this] {
                std::lock_guard lock(owner_.mutex_);
                return owner_.stopping_ || !owner_.jobs_.empty() || !device_.Running();
            },
            Clock::now() + 1s);
        if (device_.Running()) lastSeen_ = UtcNow();
        if (!device_.Running()) {
            GoOffline();
            continue;
        }
        TakeJobs();
        if (online_ && !device_.Running()) GoOffline();
    }
    if (online_) {
        // SIGTERM: the end command, waited for a short while only.
        device_.abandon = nullptr;
        device_.EndLink(WaitingFrames::Drop);
    }
    device_.CloseLink();
    online_ = false;
}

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
    job(*this);
    if (online_ && device_.Running()) lastSeen_ = UtcNow();
    UpdateSnapshot();
}

bool LProcessorCore::Connect() {
    const ProcessorSpec& spec = owner_.spec_;
    device_.CloseLink();
    device_.ResetForConnect();
    device_.SetDeviceId(spec.deviceId);
    if (auto problem = device_.PrepareMedium(spec.link, kTcpConnect)) {
        lastProblem = *problem;
        return false;
    }
    device_.Sequences().readBeyondNames = true;
    device_.Sequences().parametersOnly = false;
    device_.StartConnect();
    const auto budget = spec.link.kind == LinkKind::Serial ? kSerialAttempt : kUsbNetAttempt;
    loop_.RunUntil([this] { return device_.found || !device_.Running() || owner_.stopping_; },
                   Clock::now() + budget);
    if (!device_.found) {
        device_.NoAnswer();
        lastProblem = device_.failure;
        return false;
    }
    if (!device_.Await([this] { return device_.readsComplete > 0; })) {
        lastProblem = device_.failure;
        return false;
    }
    lastProblem.clear();
    return true;
}

void LProcessorCore::GoOffline() {
    device_.CloseLink();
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
    if (number < 0 || number > 30) return "";
    return TrimNamePadding(DecodeName(device_.presetNames[std::size_t(number)]));
}

Json LProcessorCore::PresetJson() const {
    if (!everOnline_) return nullptr;
    const int n = device_.Sequences().currentPreset;
    return Json{{"number", n}, {"name", PresetName(n)}};
}

void LProcessorCore::Publish(const char* source) {
    if (!online_) return;
    const auto& all = settings::All();
    const LUnitControl& model = device_.Model();
    const bool first = values_.size() != all.size();
    if (first) values_.resize(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const settings::Setting& s = all[i];
        std::string now = s.row->show(model, s.target);
        if (now == values_[i]) continue;
        if (!first)
            owner_.Broadcast(Json{{"type", "setting"},
                                  {"setting", s.name},
                                  {"value", now},
                                  {"before", values_[i]},
                                  {"source", source}}
                                 .dump(),
                             false);
        values_[i] = std::move(now);
    }
    UpdateSnapshot();
}

void LProcessorCore::AnnounceRecall() {
    owner_.Broadcast(Json{{"type", "preset"}, {"preset", PresetJson()}}.dump(), false);
}

void LProcessorCore::UpdateSnapshot() {
    const LSequences& seq = device_.Sequences();
    Json snap{{"index", owner_.index_},
              {"name", owner_.spec_.name},
              {"link", LinkText(owner_.spec_)},
              {"identity", everOnline_ ? seq.identity : std::string()},
              {"online", online_},
              {"lastSeen", lastSeen_.empty() ? Json(nullptr) : Json(lastSeen_)},
              {"lock", Json{{"machine", bool(seq.lockState & lockbits::MachineSet)},
                            {"panel", bool(seq.lockState & lockbits::PanelSet)}}},
              {"preset", PresetJson()},
              {"access", PageAccess(device_, online_)}};
    Json access;
    {
        std::lock_guard lock(owner_.mutex_);
        if (owner_.snapshot_.value("access", Json()) != snap["access"]) access = snap["access"];
        owner_.snapshot_ = std::move(snap);
    }
    // A lock or the link changed what a client may do: told at once.
    if (!access.is_null())
        owner_.Broadcast(Json{{"type", "access"}, {"access", access}}.dump(), false);
}

void LProcessorCore::Levels(std::function<void(std::optional<Json>)> answer) {
    if (!online_ || !device_.Running()) {
        answer(std::nullopt);
        return;
    }
    if (latestLevels_ && Clock::now() - lastLevels_ < kLevelFresh) {
        answer(latestLevels_);
        return;
    }
    levelWaiters_.push_back(std::move(answer));
    if (levelWaiters_.size() == 1) {
        device_.SendCmd(CM_MCS_CMD(device_.GetDeviceId(), mcs::ReadLevels), false, 1);
        loop_.StartTimer(levelTimeout_, kLevelAnswer, false);
    }
}

void LProcessorCore::OnLevels(const Json& levels) {
    lastLevels_ = Clock::now();
    latestLevels_ = levels;
    auto waiters = std::move(levelWaiters_);
    levelWaiters_.clear();
    loop_.StopTimer(levelTimeout_);
    for (auto& w : waiters) w(levels);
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
    loop_.StartTimer(levelTimer_, std::chrono::milliseconds(1000 / levelRate_), true);
}

}  // namespace ostrel::service
