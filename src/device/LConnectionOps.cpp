// The operations of a connection (LConnection.h): connecting, the edits
// through the one editor and their acknowledgements, recall, store and the
// reads; the changes held until the processor holds them; the requests of
// others; and the looks that keep the processor current.
#include <algorithm>
#include <utility>

#include "LCmd.h"
#include "LConnection.h"
#include "LImageLimits.h"
#include "LParameterPackets.h"
#include "LSilenceBudget.h"

namespace ostrel::device {

namespace {

using namespace std::chrono_literals;
using Clock = LEventLoop::Clock;

constexpr auto kTcpConnect = 4000ms;     // the window's connecting time-out over the network
constexpr auto kUsbNetAttempt = 6000ms;  // the connect window's budget of an attempt
constexpr auto kSerialAttempt = 10000ms;

}  // namespace

settings::LSettingEditor& LConnection::Editor() {
    SyncPanelLock();
    return editor_;
}

void LConnection::AddListener(LConnectionListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end())
        listeners_.push_back(&listener);
}

void LConnection::RemoveListener(LConnectionListener& listener) {
    std::erase(listeners_, &listener);
}

void LConnection::SyncPanelLock() {
    editor_.SetPanelLock((sequences_.lockMask & lockbits::PanelInForce) != 0, panelLockFlags);
}

// ---- connecting ----

bool LConnection::Connect(const LinkTarget& target, ReadScope scope) {
    Operation op(*this);
    CloseLink();
    ResetForConnect();
    if (auto problem = PrepareMedium(target, kTcpConnect)) {
        Fail(FailureKind::NoProcessor, *problem);
        return false;
    }
    sequences_.readBeyondNames = scope == ReadScope::Everything;
    sequences_.parametersOnly = scope == ReadScope::Parameters;
    sequences_.Connect(target_.kind);
    // The connect window gives an attempt its budget to find the device,
    // counted as the link counts its time-outs: the device's silence while
    // this thread kept up, not this program's late turns on a loaded machine.
    const auto attemptDone = [this] { return found || !Running() || host_.Abandoned(); };
    LSilenceBudget budget;
    budget.Start(target.kind == LinkKind::Serial ? kSerialAttempt : kUsbNetAttempt,
                 links_.AnswersHeard(), Clock::now());
    while (!loop_.RunUntil(attemptDone, budget.NextLook(Clock::now())) &&
           !LEventLoop::Interrupted()) {
        const auto now = Clock::now();
        budget.Look(links_.AnswersHeard(), now);
        if (budget.Spent(now)) break;
    }
    if (LEventLoop::Interrupted() || host_.Abandoned()) return false;
    if (!found) {
        NoAnswer();
        return false;
    }
    const bool read = scope == ReadScope::Names ? Await([this] { return namesRead; })
                                                : Await([this] { return readsComplete > 0; });
    if (read && keepCurrent_ && lookEvery_.count() > 0)
        loop_.StartTimer(lookTimer_, lookEvery_, true);
    return read;
}

bool LConnection::Online() const {
    if (!sequences_.online || offline || links_.ActiveLink() == nullptr) return false;
    return !failed || *failed == FailureKind::Refused || *failed == FailureKind::Locked;
}

void LConnection::KeepCurrent(bool on, std::chrono::milliseconds lookEvery) {
    keepCurrent_ = on;
    lookEvery_ = on ? lookEvery : std::chrono::milliseconds(0);
    if (lookEvery_.count() > 0 && Online())
        loop_.StartTimer(lookTimer_, lookEvery_, true);
    else
        loop_.StopTimer(lookTimer_);
}

void LConnection::PauseLooks(std::chrono::milliseconds quiet) {
    quietUntil_ = std::max(quietUntil_, Clock::now() + quiet);
}

void LConnection::ReadWholeSoon(std::chrono::milliseconds quiet, std::string_view source) {
    PauseLooks(quiet);
    if (!readWanted_) wantedSource_ = source;
    readWanted_ = true;
    loop_.StartTimer(readTimer_, quiet, false);
}

void LConnection::ReadIfWanted() {
    if (!readWanted_ || !Online()) return;
    // Not inside an operation, nor while others' requests still pass: later.
    const auto now = Clock::now();
    if (depth_ > 0 || now < quietUntil_) {
        loop_.StartTimer(
            readTimer_,
            std::max(std::chrono::ceil<std::chrono::milliseconds>(quietUntil_ - now), 1ms), false);
        return;
    }
    readWanted_ = false;
    ReadWhole(wantedSource_);
}

void LConnection::ForgetRefusal() {
    if (keepCurrent_ && failed &&
        (*failed == FailureKind::Refused || *failed == FailureKind::Locked)) {
        failed.reset();
        failure.clear();
    }
}

void LConnection::OnReadComplete() {
    ++readsComplete;
    const std::string source = std::exchange(readSource_, "device");
    if (!started_) {
        // The first read is where the model starts: nothing moved.
        started_ = true;
        editor_.Announce(editor_.Take(), source);
        return;
    }
    // What the processor holds now, beside what the editor saw last (a
    // reconnect, a recall, a read after a change elsewhere).
    editor_.Settle(source);
}

void LConnection::OnPresetFileSent() {
    presetFileSent = true;
}

// ---- operations ----

LConnection::Operation::Operation(LConnection& c) : c_(c) {
    if (c_.depth_++ == 0) c_.ForgetRefusal();
}

LConnection::Operation::~Operation() {
    if (--c_.depth_ > 0) return;
    c_.TellHeld();
    // A read asked for while the operation ran goes once it is over.
    if (c_.readWanted_) c_.loop_.StartTimer(c_.readTimer_, 1ms, false);
}

bool LConnection::Apply(std::vector<Assignment>& assignments, std::string_view source) {
    Operation op(*this);
    SyncPanelLock();
    const auto applyAll = [this, source](std::vector<Assignment>& batch) {
        if (batch.empty()) return true;
        std::string why;
        if (FirstRefusal(batch, editor_.Apply(batch, source), why) != Check::Ok) {
            Fail(FailureKind::Refused, why);
            return false;
        }
        batch.clear();
        return true;
    };
    // The edits in order; a new link group is applied as the link window's
    // Set applies it: the copies and masks, then 0x12, whose answer starts
    // the window's whole re-read (preset flags, names, FIR image, parameters).
    std::vector<Assignment> batch;
    for (std::size_t k = 0; k < assignments.size();) {
        const Assignment& a = assignments[k];
        if (std::string_view(a.setting->row->key) != "link") {
            batch.push_back(a);
            ++k;
            continue;
        }
        if (!applyAll(batch)) return false;
        const settings::Snapshot before = editor_.Take();
        // The groups given one after the other in one Set, as the link window's.
        std::vector<Assignment> link;
        for (; k < assignments.size() && assignments[k].setting->row == a.setting->row; ++k)
            link.push_back(assignments[k]);
        if (!applyAll(link)) return false;
        if (before.image != model_.image && !ReadAfterLinkChange(source)) return false;
    }
    if (!applyAll(batch)) return false;
    return AwaitAnswers();
}

bool LConnection::Edit(std::string_view source, const std::function<void(LUnitControl&)>& write) {
    Operation op(*this);
    editor_.Write(source, write);
    return AwaitAnswers();
}

bool LConnection::Restore(std::span<const settings::LSettingEditor::Move> moves,
                          std::string_view source, bool linksMoved) {
    Operation op(*this);
    SyncPanelLock();
    const settings::Verdict verdict = editor_.Restore(moves, source);
    if (!verdict.Ok()) {
        Fail(verdict.refusal == settings::Refusal::Locked ? FailureKind::Locked
                                                          : FailureKind::Refused,
             verdict.why);
        return false;
    }
    if (linksMoved && !ReadAfterLinkChange(source)) return false;
    return AwaitAnswers();
}

bool LConnection::ReadAfterLinkChange(std::string_view source) {
    const int reads = readsComplete;
    // What the read brings belongs to the change that asked for it.
    readSource_ = source;
    sequences_.readBeyondNames = true;
    sequences_.ExpectChangeAck();
    SendCmd(CM_MCS_CMD(GetDeviceId(), mcs::KeepAlive), true, kFrameFull);
    return Await([this, reads] { return readsComplete > reads; });
}

bool LConnection::AwaitAnswers() {
    if (Await([this] { return !owed_; })) return true;
    if (keepCurrent_ && failed == FailureKind::Refused && Online()) {
        // What went through and nothing else: the processor's image, read
        // back once the rest of what was sent is answered.
        const FailureKind kind = *failed;
        std::string why = std::move(failure);
        failed.reset();
        failure.clear();
        ReadParameters();
        if (!failed) {
            failed = kind;
            failure = std::move(why);
        }
    }
    return false;
}

bool LConnection::Recall(int number) {
    Operation op(*this);
    const int reads = readsComplete;
    sequences_.RecallPreset(number);
    if (!Await([this, reads] { return readsComplete > reads; })) return false;
    presetsChanged_ = true;
    return true;
}

bool LConnection::Store(int number, const std::string& nameBytes) {
    Operation op(*this);
    storeComplete = false;
    sequences_.StorePreset(number - 1, nameBytes);
    if (!Await([this] { return storeComplete; })) return false;
    // The recall list as the window's store dialog leaves it.
    presetNames[std::size_t(number)] = nameBytes;
    presetsChanged_ = true;
    return true;
}

bool LConnection::ReadParameters(std::string_view source) {
    Operation op(*this);
    const int reads = readsComplete;
    readSource_ = source;
    sequences_.StartParameterRead();
    return Await([this, reads] { return readsComplete > reads; });
}

bool LConnection::ReadWhole(std::string_view source) {
    Operation op(*this);
    const int reads = readsComplete;
    readSource_ = source;
    const int preset = sequences_.currentPreset;
    const auto names = presetNames;
    // The window's read after a change it made: 0x22, then the names, the
    // FIR image and the parameters, each reply asking the next.
    sequences_.readBeyondNames = true;
    sequences_.parametersOnly = false;
    SendCmd(CM_MCS_CMD(GetDeviceId(), mcs::ReadPresetFlags), true, kFrameFull);
    if (!Await([this, reads] { return readsComplete > reads; })) return false;
    if (preset != sequences_.currentPreset || names != presetNames) presetsChanged_ = true;
    return true;
}

// ---- what moved ----

void LConnection::OnSettingChanged(const settings::Change& c) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&c](const Held& h) { return h.setting == c.setting; });
    if (it == held_.end()) {
        held_.push_back(
            {c.setting, c.before, c.after, c.beforeValue, c.afterValue, std::string(c.source)});
    } else {
        it->after = c.after;
        it->afterValue = c.afterValue;
    }
    if (depth_ == 0) TellHeld();
}

void LConnection::TellHeld() {
    std::vector<Held> held;
    held.swap(held_);
    const bool presets = std::exchange(presetsChanged_, false);
    const std::vector<LConnectionListener*> listeners = listeners_;
    // The preset first (a recall), then the settings it brought.
    if (presets)
        for (LConnectionListener* l : listeners) l->OnPresetsChanged();
    bool told = false;
    for (const Held& h : held) {
        // A value that went and came back (a refused edit read back) is no change.
        if (h.beforeValue == h.afterValue) continue;
        const settings::Change change{h.setting, h.before,      h.after,
                                      h.source,  h.beforeValue, h.afterValue};
        for (LConnectionListener* l : listeners) l->OnSettingChanged(change);
        told = true;
    }
    if (told)
        for (LConnectionListener* l : listeners) l->OnChangesEnd();
}

// ---- requests of others ----

void LConnection::SendOwn(const LCmd& request, std::function<void(const LLinkAnswer*)> answered) {
    if (links_.ActiveLink() == nullptr) {
        answered(nullptr);
        return;
    }
    own_.push_back({request, std::move(answered)});
    // Urgent: never merged with a waiting frame of the same target.
    links_.SendCmd(request, true);
}

bool LConnection::TakeAnswer(const LLinkAnswer& answer) {
    // The delivery of the last frame that waited: once it returns the link
    // is idle, unless its handler sends more (which owes again).
    owed_ = links_.LinkHasPending();
    for (auto it = own_.begin(); it != own_.end(); ++it) {
        if (it->request.code != answer.request.code || it->request.data != answer.request.data)
            continue;
        const auto answered = std::move(it->answered);
        own_.erase(it);
        answered(&answer);
        return true;
    }
    return false;
}

void LConnection::DropOwnRequests() {
    auto own = std::move(own_);
    own_.clear();
    looking_ = false;
    for (Own& o : own) o.answered(nullptr);
}

bool LConnection::TakeAcknowledged(const LCmd& request, std::string_view source) {
    unit::Image image = model_.image;
    const std::span<const std::uint8_t> p(request.data);
    if (request.code == mcs::DelayUnit && !p.empty()) {
        image[unit::kDelayUnit] = p[0];
    } else if (request.code == mcs::PresetName) {
        for (std::size_t i = 0; i < unit::kPresetNameSize; ++i)
            image[unit::kPresetName + i] = i < p.size() ? p[i] : 0;
    } else if (!unit::ApplyParameterPacket(image, request.code, p)) {
        return false;
    }
    editor_.Write(source, [&image](LUnitControl& m) { m.image = image; });
    return true;
}

// ---- kept current ----

void LConnection::Look() {
    if (!keepCurrent_ || looking_ || depth_ > 0 || readWanted_ || owed_ || !own_.empty()) return;
    if (!Online() || sequences_.readingParameters ||
        sequences_.sequenceState != SequenceState::Idle || !links_.LinkSettled())
        return;
    if (Clock::now() < quietUntil_) return;
    const int step = lookStep_;
    lookStep_ = (lookStep_ + 1) % (LUnitControl::kChunks + 1);
    // A chunk of the image as the read asks for it (0x27), or the preset in
    // use as the read's 0x14 gives it.
    const LCmd request = step < LUnitControl::kChunks
                             ? CM_MCS_CMD(GetDeviceId(), mcs::NextChunk, std::uint8_t(step))
                             : CM_MCS_CMD(GetDeviceId(), mcs::PresetListStart);
    looking_ = true;
    const std::uint64_t steps = stepsSent;
    SendOwn(request, [this, step, steps](const LLinkAnswer* answer) {
        looking_ = false;
        OnLook(answer, step, steps);
    });
}

void LConnection::OnLook(const LLinkAnswer* answer, int step, std::uint64_t steps) {
    // An answer to compare: the model held what the processor held when the
    // look went out (nothing was sent since, no read runs).
    if (answer == nullptr || depth_ > 0 || steps != stepsSent || mcs::IsRefusal(answer->reply) ||
        sequences_.readingParameters)
        return;
    const BSTM& p = answer->reply.data;
    if (p.empty()) return;
    bool differs = false;
    if (step < LUnitControl::kChunks) {
        // As a read takes the chunk: bytes 0 and 1 stay, every field within its range.
        unit::Image read = model_.image;
        const std::size_t start = LUnitControl::kChunkSize * std::size_t(p[0]);
        for (std::size_t i = 1; i < p.size(); ++i) {
            const std::size_t at = start + i - 1;
            if (at >= read.size()) break;
            if (at >= 2) read[at] = p[i];
        }
        unit::ClampImage(read);
        differs = read != model_.image;
    } else {
        differs = p[0] <= unit::kPresets && p[0] != sequences_.currentPreset;
    }
    // The processor changed by itself (its front panel, a preset recalled
    // there, another program): read whole now.
    if (differs) ReadWholeSoon(0ms, "device");
}

}  // namespace ostrel::device
