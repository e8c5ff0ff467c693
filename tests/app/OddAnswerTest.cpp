// The window against a processor that answers one request oddly, every frame
// well formed with the right device ID and size: twice; late, after the
// window's resend; or with another frame before or after the answer. Each
// journey - the link button's connect and read, File > Upload, File >
// Download, File > Open onto the device, a preset recall - ends with the
// same model, the same unit file and the same processor as a good run, or
// with its failure told (the information box, the connect window's "Link
// Broken") and nothing half written; no progress window is left, and no
// more requests go than a good run's and the retries. An answer lost on the
// way (of an upload, a download, a preset file sent) costs one resend of its
// request and nothing else; a refusal (0x02) of any request of an upload or
// a download, or of a preset store or recall, ends it, told once, and the
// window goes on: the same store or recall done again succeeds. The link's
// time-outs are scaled down (LinkTimeScale.h), but for the first late
// answer of the recall in a Release build.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>
#include <sstream>

#include "FMain.h"
#include "JourneyDevice.h"
#include "LCmd.h"
#include "LReplies.h"
#include "LUnitControl.h"
#include "LinkTimeScale.h"
#include "MainTestFakes.h"
#include "ProgramActions.h"
#include "ProgramRig.h"
#include "StatusProbes.h"
#include "SweepRows.h"

namespace odd_answer_test {

using namespace apptest;
using devsim::DeviceSim;
using devsim::OddAnswer;
using devsim::Twist;

namespace {

enum class Journey { Connect, Upload, Download, OpenFile, Recall, Store };
const char* Name(Journey j) {
    switch (j) {
        case Journey::Connect:
            return "Connect";
        case Journey::Upload:
            return "Upload";
        case Journey::Download:
            return "Download";
        case Journey::OpenFile:
            return "OpenFile";
        case Journey::Recall:
            return "Recall";
        case Journey::Store:
            return "Store";
    }
    return "";
}

// The ways of answering oddly, grouped so that the groups run side by side.
enum class Group { Twice, Late, Before, After, Lost };
const char* Name(Group g) {
    switch (g) {
        case Group::Twice:
            return "Twice";
        case Group::Late:
            return "Late";
        case Group::Before:
            return "Before";
        case Group::After:
            return "After";
        case Group::Lost:
            return "Lost";
    }
    return "";
}

struct Extra {
    const char* name;
    std::uint8_t code;
    BSTM payload;
};
const Extra kBefore[] = {{"a unit status", mcs::ReadUnitStatus, BSTM(10, 0)},
                         {"an acknowledgement", mcs::Ack, {}}};
const Extra kAfter[] = {{"a level answer", mcs::ReadLevels, BSTM(42, 0x11)},
                        {"a frame of no request's code", 0x77, {1, 2, 3}}};

// What the window holds of the device: the parameters, the preset flags, the
// preset in use and its name, the FIR filters.
BSTM ModelOf(TfmMain& w) {
    const LUnitControl& m = *w.unitControl;
    BSTM s(m.image.begin(), m.image.end());
    s.insert(s.end(), m.presetFlags.begin(), m.presetFlags.end());
    const auto name = m.GetPresetName();
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(std::uint8_t(w.sequences->currentPreset));
    auto floats = [&](const auto& arrays) {
        for (const auto& a : arrays) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(a.data());
            s.insert(s.end(), bytes, bytes + a.size() * sizeof(float));
        }
    };
    floats(w.InputFirCoeffs());
    floats(w.OutputFirCoeffs());
    return s;
}

struct Outcome {
    std::vector<QString> told;  // the failures the user was told
    BSTM model, file, device;
    std::vector<BSTM> requests;
    std::size_t connectLength = 0;  // requests of the connect's read
    bool progressLeft = false, modalLeft = false, online = false;
    // After a failure: the window was enabled and online with its meters
    // polled, and the preset step done again (RunJourney's `again`) ended
    // with nothing more told.
    bool enabledAfter = false, doneAgain = false;
    // After a failure: what the window showed and the processor does not
    // hold (of the presets stored, the preset in use, its number and name).
    std::string notHeld;
    std::size_t failedLength = 0;  // requests before the step done again
    int oddAnswers = 0;
    int lateCopies = 0;    // copies the machine's load explains (DeviceSim::lateCopies)
    int statusTwists = 0;  // answers twisted of them, the link's status probes' (no copy follows)
    // At the end: the window takes input, and its link button can be pressed.
    bool windowEnabled = false, linkButtonEnabled = false;
};

// The preset steps through the real lists: the recall of U05 (the recall
// list starts with F00), the store of U08 under a new name.
void PresetStep(ProgramRig& rig, Journey journey) {
    if (journey == Journey::Recall)
        // A late answer to the recall comes after its 50 s time-out.
        PresetThroughLists(rig, "bRecall", "fmRecallPreset", 5, QString(), 80000);
    else
        PresetThroughLists(rig, "bStore", "fmStorePreset", 7, "Odd Answers");
}

// The link's time-outs of a run: scaled down (a late or lost answer waits
// milliseconds), as the program has them, or ten times as long and unpaced,
// for a case whose point is no time-out (a refusal), which a loaded
// machine's late turn of the simulator must not pass for a lost answer.
enum class TimeOuts { Scaled, Real, Long };

// `again`: once a preset step's failure has been told, the user does the
// step again (the processor answers it plainly now).
Outcome RunJourney(Journey journey, const OddAnswer& odd, TimeOuts timeOuts = TimeOuts::Scaled,
                   bool again = false) {
    Outcome out;
    maintest::FakeFileDialogs files;  // outlives the window
    ProgramRig rig;
    Watchdog dog(120000);
    rig.w->fileDialogs = &files;
    if (timeOuts == TimeOuts::Scaled) rig.w->links.SetTimeScale(testsupport::kSweepTimeScale);
    if (timeOuts == TimeOuts::Long) rig.w->links.SetTimeScale(testsupport::kLongTimeScale);
    // The connect's own requests are tried from the start; a journey's from
    // the moment it starts, so a connect that took resends on a busy machine
    // moves nothing.
    rig.Device([&](DeviceSim& d) {
        journey::SetUpDevice(d);
        if (journey == Journey::Connect) d.AnswerOddlyFromNow(odd);
    });
    QTemporaryDir dir;
    const QString unt = dir.filePath("unit.unt");
    const QString prs = dir.filePath("hall.prs");
    if (journey == Journey::Download)
        WriteFile(unt, rig.Device([](DeviceSim& d) { return journey::UnitFileOf(d); }));
    if (journey == Journey::OpenFile)
        WriteFile(prs, rig.Device([](DeviceSim& d) {
            return journey::PresetFileOf(d.presets[4].image, d.fir[5]);
        }));
    // Failures are told by the information box, then the connect window
    // comes back saying "Link Broken", which the user leaves (Demo).
    WhenModal failures([&](QWidget* top) {
        if (top->objectName() == "fmInformation") {
            out.told.push_back(top->findChild<QLabel*>("lbMessage")->text());
            UserClick(top->findChild<QPushButton*>("btnOK"));
        } else if (top->objectName() == "fmNetwork" &&
                   top->findChild<QLabel*>("lblScan")->text() == "Link Broken") {
            out.told.push_back("Link Broken");
            UserClick(top->findChild<QPushButton*>("btnExit"));
        } else if (top->objectName() == "fmNetwork" && !out.told.empty() &&
                   top->findChild<QPushButton*>("btnExit")->isEnabled()) {
            // A failure told during the scan (a refused connect): the scan
            // has ended, and the user leaves it.
            UserClick(top->findChild<QPushButton*>("btnExit"));
        }
        return false;
    });
    auto settled = [&] {
        return rig.w->IsOnline() && rig.w->tmInLevelDet.isActive() && rig.w->netLink() &&
               !rig.w->netLink()->IsBusy() && rig.w->netLink()->QueuedCount() == 0 &&
               rig.w->sequences->sequenceState == SequenceState::Idle &&
               rig.w->sequences->progressMode == ostrel::ProgressMode::None;
    };
    auto over = [&] { return !out.told.empty(); };
    auto receivedSince = [&](std::size_t from, const LCmd& request) {
        const BSTM frame = LCmd::BuildFrame(request, kFrameFull);
        const auto all = rig.Requests();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i] == frame) return true;
        return false;
    };
    // Each wait is bounded by a silence of the device, not by the time a
    // loaded machine takes for the whole step.
    const auto runUntil = [&](const std::function<bool()>& pred, int idleMs) {
        return rig.RunWhileTheDeviceWorks(pred, idleMs);
    };
    rig.PressTheLinkButtonToScan();
    runUntil([&] { return settled() || over(); }, 30000);
    out.connectLength = rig.Requests().size();
    // A journey started before the read has ended would not be the journey
    // the good run made (nor would its odd answer be given).
    if (!over() && !settled()) ADD_FAILURE() << "the connect and read did not end";
    if (!over() && settled()) {
        const std::size_t before = rig.Requests().size();
        auto receivedAfter = [&](const LCmd& request) { return receivedSince(before, request); };
        if (journey != Journey::Connect)
            rig.Device([&](DeviceSim& d) { d.AnswerOddlyFromNow(odd); });
        switch (journey) {
            case Journey::Connect:
                break;
            case Journey::Upload:
                files.path = unt.toStdString();
                rig.Trigger("Upload");
                runUntil(
                    [&] {
                        return (receivedAfter(CM_MCS_CMD(1, mcs::ReadDump, 31)) && settled()) ||
                               over();
                    },
                    30000);
                break;
            case Journey::Download:
                files.path = unt.toStdString();
                rig.Trigger("Download");
                runUntil([&] { return rig.w->netLink() == nullptr || over(); }, 60000);
                break;
            case Journey::OpenFile:
                files.path = prs.toStdString();
                rig.Trigger("Open");
                runUntil([&] { return settled() || over(); }, 30000);
                break;
            case Journey::Recall:
                PresetStep(rig, journey);
                runUntil(
                    [&] {
                        return (receivedAfter(CM_MCS_CMD(1, mcs::NextChunk, 27)) && settled()) ||
                               over();
                    },
                    30000);
                break;
            case Journey::Store:
                PresetStep(rig, journey);
                runUntil(
                    [&] {
                        return (receivedAfter(CM_MCS_CMD(1, mcs::StorePreset, 8)) && settled()) ||
                               over();
                    },
                    30000);
                break;
        }
    }
    RunFor(50);  // a failure a moment late is still told
    if (again && over()) {
        // Nothing hangs: the window is the user's again, its meters polled
        // (settled), and the step works.
        out.enabledAfter =
            RunUntil([&] { return settled() && QApplication::activeModalWidget() == nullptr; },
                     5000) &&
            rig.w->isEnabled();
        out.notHeld = rig.Device([&](DeviceSim& d) {
            const LUnitControl& m = *rig.w->unitControl;
            std::string differs;
            for (std::size_t i = 0; i < m.presetFlags.size(); ++i)
                if ((m.presetFlags[i] != 0) != d.presets[i].present)
                    differs += "the flag of U" + std::to_string(i + 1) + "; ";
            const auto name = m.GetPresetName();
            if (!std::equal(name.begin(), name.end(), d.image.begin() + unit::kPresetName))
                differs += "the preset's name; ";
            if (rig.w->sequences->currentPreset != d.currentPreset)
                differs +=
                    "the preset in use " + std::to_string(rig.w->sequences->currentPreset) + "; ";
            const QString number =
                QString::asprintf(d.currentPreset < 1 ? "F%02d" : "U%02d", d.currentPreset);
            const QString shown = rig.Widget<QLabel>("lbPstNum")->text();
            if (shown != number) differs += "the number shown " + shown.toStdString() + "; ";
            return differs;
        });
        const std::size_t told = out.told.size();
        const std::size_t before = out.failedLength = rig.Requests().size();
        PresetStep(rig, journey);
        // The step's last request: the recall's re-read ends with the last
        // chunk, the store with its own request.
        const LCmd last = journey == Journey::Recall ? CM_MCS_CMD(1, mcs::NextChunk, 27)
                                                     : CM_MCS_CMD(1, mcs::StorePreset, 8);
        out.doneAgain = runUntil([&] { return receivedSince(before, last) && settled(); }, 30000) &&
                        out.told.size() == told;
        RunFor(50);
    }
    // A failure that ends the connection closes the link a moment later
    // (its end command first).
    if (over())
        RunUntil([&] { return rig.w->isEnabled() && rig.Widget("rzbMenuLink")->isEnabled(); },
                 5000);
    out.windowEnabled = rig.w->isEnabled();
    out.linkButtonEnabled = rig.Widget("rzbMenuLink")->isEnabled();
    out.online = rig.w->IsOnline();
    if (out.online) {
        UserClick(rig.Widget("rzbMenuLink"));  // the end command; the link closes
        RunUntil([&] { return rig.w->netLink() == nullptr; });
    }
    RunUntil([&] { return QApplication::activeModalWidget() == nullptr; }, 3000);
    out.modalLeft = QApplication::activeModalWidget() != nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == "fmProcess" && t->isVisible()) out.progressLeft = true;
    out.model = ModelOf(*rig.w);
    out.file = ReadFile(unt);
    if (journey == Journey::Download) out.file.clear();  // the file sent, not one written
    // The last frames written as the link closed (a download's restart) may
    // still be on their way to the device.
    EXPECT_TRUE(rig.Taken());
    rig.Device([&](DeviceSim& d) {
        out.device = journey::StateOf(d);
        out.oddAnswers = d.oddAnswers;
        out.lateCopies = d.lateCopies;
        out.statusTwists = testsupport::StatusRequests(d.oddRequests);
    });
    out.requests = rig.Requests();
    return out;
}

// Requests by code, without the keep-alives and level polls, which come
// with time.
std::map<std::uint8_t, int> ByCode(const std::vector<BSTM>& requests) {
    std::map<std::uint8_t, int> n;
    for (const BSTM& f : requests)
        if (f.size() > 5 && f[5] != mcs::KeepAlive && f[5] != mcs::ReadLevels) ++n[f[5]];
    return n;
}

std::string Hex(std::uint8_t code) {
    std::ostringstream s;
    s << "0x" << std::hex << int(code);
    return s.str();
}

struct Case {
    OddAnswer odd;
    std::string what;
    bool realTimeOuts = false;
};

// For each request code of the journey's own part (the whole run for the
// connect), its first occurrence there, answered the group's ways. A
// journey's occurrences count from its start, as RunJourney arms the device.
// Under a sanitizer, unless `everyCode`, one code of each path of an odd
// answer (SweepRows.h).
std::vector<Case> CasesOf(Journey journey, Group group, const Outcome& good,
                          bool everyCode = false) {
    std::map<std::uint8_t, int> seen, first;
    for (std::size_t i = 0; i < good.requests.size(); ++i) {
        if (journey != Journey::Connect && i == good.connectLength) seen.clear();
        const std::uint8_t code = good.requests[i].size() > 5 ? good.requests[i][5] : 0;
        const int n = ++seen[code];
        if (code == mcs::KeepAlive || code == mcs::ReadLevels || first.count(code)) continue;
        // The end command of the link button comes with every journey: the
        // connect tries it.
        if (code == mcs::EndConnection && journey != Journey::Connect) continue;
        if (journey == Journey::Connect || i >= good.connectLength) first[code] = n;
    }
    // A preset file's requests are acknowledged parameters sent one after
    // another: a few stand for the rest here (ostrel's write tries each).
    if (journey == Journey::OpenFile)
        std::erase_if(first, [](const auto& kv) {
            return kv.first != mcs::PresetName && kv.first != mcs::Peq && kv.first != mcs::ExtFir &&
                   kv.first != mcs::FirBlockReset;
        });
    if (!everyCode)
        testsupport::KeepOneCodeOfEachPath(first, good.requests,
                                           journey == Journey::Connect ? 0 : good.connectLength);
    std::vector<Case> cases;
    for (const auto& [code, n] : first) {
        // A lost answer to the restart that ends a download is waited for
        // by nobody: the link closes.
        if (group == Group::Lost && code == mcs::McuReset) continue;
        const std::string at = Hex(code) + " #" + std::to_string(n);
        OddAnswer odd;
        odd.request = code;
        odd.occurrence = n;
        switch (group) {
            case Group::Twice:
                odd.twist = Twist::Twice;
                cases.push_back({odd, at + " answered twice"});
                break;
            case Group::Late:
                odd.twist = Twist::Late;
                cases.push_back({odd, at + " answered late, after the resend"});
                break;
            case Group::Lost:
                odd.twist = Twist::Lost;
                cases.push_back({odd, at + " not answered"});
                break;
            case Group::Before: {
                odd.twist = Twist::ExtraBefore;
                bool otherKept = false;
                for (const Extra& e : kBefore) {
                    if (!testsupport::FrameBeforeTheAnswerIsWorthARow(code, e.code, otherKept))
                        continue;
                    otherKept = otherKept || mcs::AnswerCode(code) != e.code;
                    odd.extraCode = e.code;
                    odd.extraPayload = e.payload;
                    cases.push_back({odd, at + " answered after " + e.name});
                }
                break;
            }
            case Group::After:
                odd.twist = Twist::ExtraAfter;
                odd.occurrence = 0;
                for (const Extra& e : kAfter) {
                    odd.extraCode = e.code;
                    odd.extraPayload = e.payload;
                    cases.push_back({odd, "every " + Hex(code) + " answered, then " + e.name});
                }
                break;
        }
    }
    return cases;
}

struct Param {
    Journey journey;
    Group group;
};

class WindowOddAnswer : public testing::TestWithParam<Param> {};

std::vector<Param> AllParams() {
    std::vector<Param> all;
    for (Journey j :
         {Journey::Connect, Journey::Upload, Journey::Download, Journey::OpenFile, Journey::Recall})
        for (Group g : {Group::Twice, Group::Late, Group::Before, Group::After})
            all.push_back({j, g});
    for (Journey j : {Journey::Upload, Journey::Download, Journey::OpenFile})
        all.push_back({j, Group::Lost});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Journeys, WindowOddAnswer, testing::ValuesIn(AllParams()),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::string(Name(info.param.journey)) + "_" +
                                    Name(info.param.group);
                         });

TEST_P(WindowOddAnswer, SameModelFileAndProcessorOrTheFailureToldAndNoMoreThanTheRetries) {
    const auto [journey, group] = GetParam();
    // The good run with long time-outs, waited whole: no request of it goes
    // twice on a loaded machine's silence of a scaled time-out, nor at the
    // pace of the real ones.
    const Outcome good = RunJourney(journey, {}, TimeOuts::Long);
    ASSERT_TRUE(good.told.empty()) << good.told[0].toStdString();
    ASSERT_FALSE(good.progressLeft);
    const auto needed = ByCode(good.requests);
    std::vector<Case> cases = CasesOf(journey, group, good);
    ASSERT_FALSE(cases.empty());
    if (journey == Journey::Recall && group == Group::Late &&
        testsupport::OneCaseKeepsRealTimeOuts())
        cases.front().realTimeOuts = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + (c.realTimeOuts ? " (real time-outs)" : ""));
        const Outcome o =
            RunJourney(journey, c.odd, c.realTimeOuts ? TimeOuts::Real : TimeOuts::Scaled);
        EXPECT_GT(o.oddAnswers, 0);
        EXPECT_FALSE(o.progressLeft);
        EXPECT_FALSE(o.modalLeft);
        constexpr int kRetries = 3;
        for (const auto& [code, n] : ByCode(o.requests)) {
            const auto it = needed.find(code);
            EXPECT_LE(n, (it == needed.end() ? 0 : it->second) + kRetries + 1) << Hex(code);
        }
        // A second answer, a late one, or one stray frame beside an answer
        // costs nothing: the same model, file and processor as a good run.
        EXPECT_TRUE(o.told.empty()) << o.told[0].toStdString();
        if (!o.told.empty()) {
            // Told, and nothing half written.
            EXPECT_TRUE(o.file.empty());
            continue;
        }
        EXPECT_TRUE(o.model == good.model) << "the window holds other settings";
        EXPECT_TRUE(o.file == good.file) << "the unit file differs";
        EXPECT_TRUE(o.device == good.device) << "the processor holds other settings";
        if (group == Group::Lost) {
            // A resend of the request whose answer was lost; the requests
            // after it at their pace, not each after a time-out of its own
            // (one resend more is left to a loaded machine's silence, and
            // the copies the device read late, with their originals).
            const auto sent = ByCode(o.requests);
            // (A late copy's answer of the request before, come after this
            // one went out, stands for its lost answer: the device had it.)
            EXPECT_GE(sent.at(c.odd.request) + o.lateCopies, needed.at(c.odd.request) + 1);
            int total = 0, good = 0;
            for (const auto& [code, n] : sent) total += n;
            for (const auto& [code, n] : needed) good += n;
            EXPECT_LE(total, good + 2 + o.lateCopies);
        }
    }
}

// A noisy line under File > Upload and File > Download: every 20th answer
// lost, or damaged on the line (one bit changed, the check byte as the
// processor sent it). The unit file written is a good run's, and the
// processor holds what a good run leaves: every request reached it.
class WindowNoisyLine : public testing::TestWithParam<std::pair<Journey, Twist>> {};

INSTANTIATE_TEST_SUITE_P(Journeys, WindowNoisyLine,
                         testing::Values(std::pair{Journey::Upload, Twist::Lost},
                                         std::pair{Journey::Upload, Twist::Damaged},
                                         std::pair{Journey::Download, Twist::Lost},
                                         std::pair{Journey::Download, Twist::Damaged}),
                         [](const testing::TestParamInfo<std::pair<Journey, Twist>>& info) {
                             return std::string(Name(info.param.first)) +
                                    (info.param.second == Twist::Lost ? "_Lost" : "_Damaged");
                         });

TEST_P(WindowNoisyLine, TheFileAndTheProcessorAreAGoodRunsAndEveryRequestWasAsked) {
    const auto [journey, twist] = GetParam();
    const Outcome good = RunJourney(journey, {}, TimeOuts::Long);
    ASSERT_TRUE(good.told.empty()) << good.told[0].toStdString();
    OddAnswer odd;
    odd.twist = twist;
    odd.every = 20;
    // The time-outs as the window has them: the link's own pace is the point.
    const Outcome o = RunJourney(journey, odd, TimeOuts::Real);
    EXPECT_GE(o.oddAnswers, 3);
    EXPECT_TRUE(o.told.empty()) << o.told[0].toStdString();
    EXPECT_FALSE(o.progressLeft);
    EXPECT_FALSE(o.modalLeft);
    EXPECT_TRUE(o.file == good.file) << "the unit file differs";
    EXPECT_TRUE(o.device == good.device) << "the processor holds other settings";
    EXPECT_TRUE(o.model == good.model) << "the window holds other settings";
    // Each twisted answer's request went again; nothing else went more
    // often than in a good run (a loaded machine may add a copy or two, and
    // those the device read late, with their originals).
    const auto sent = ByCode(o.requests), needed = ByCode(good.requests);
    int total = 0, goodTotal = 0;
    for (const auto& [code, n] : sent) total += n;
    for (const auto& [code, n] : needed) goodTotal += n;
    EXPECT_GE(total, goodTotal + o.oddAnswers - o.statusTwists - 2);
    EXPECT_LE(total, goodTotal + 2 * o.oddAnswers + o.lateCopies);
}

class WindowRefusal : public testing::TestWithParam<Journey> {};

INSTANTIATE_TEST_SUITE_P(Journeys, WindowRefusal,
                         testing::Values(Journey::Upload, Journey::Download, Journey::Recall,
                                         Journey::Store),
                         [](const testing::TestParamInfo<Journey>& info) {
                             return std::string(Name(info.param));
                         });

TEST_P(WindowRefusal, ARefusalEndsTheJourneyToldOnceWithTheRequestNamed) {
    const Journey journey = GetParam();
    // The good run with long time-outs, waited whole: no request of it goes
    // twice on a loaded machine's silence of a scaled time-out, nor at the
    // pace of the real ones.
    const Outcome good = RunJourney(journey, {}, TimeOuts::Long);
    ASSERT_TRUE(good.told.empty()) << good.told[0].toStdString();
    // A refusal ends the journey where it falls: every code, in every build.
    std::vector<Case> cases = CasesOf(journey, Group::Lost, good, true);
    // A preset step's own requests: the recall, the store and its name (the
    // recall's re-read is a read like the connect's).
    const bool presetStep = journey == Journey::Recall || journey == Journey::Store;
    if (presetStep)
        std::erase_if(cases, [](const Case& c) {
            return c.odd.request != mcs::RecallPreset && c.odd.request != mcs::StorePreset &&
                   c.odd.request != mcs::PresetName;
        });
    ASSERT_FALSE(cases.empty());
    for (Case& c : cases) {
        c.odd.twist = Twist::Refused;
        SCOPED_TRACE(Hex(c.odd.request) + " #" + std::to_string(c.odd.occurrence) + " refused");
        const Outcome o = RunJourney(journey, c.odd, TimeOuts::Long, presetStep);
        EXPECT_GT(o.oddAnswers, 0);
        EXPECT_FALSE(o.progressLeft);
        EXPECT_FALSE(o.modalLeft);
        ASSERT_EQ(o.told.size(), 1u);
        EXPECT_TRUE(o.told[0].startsWith("Command Error")) << o.told[0].toStdString();
        EXPECT_TRUE(o.told[0].contains(mcs::RequestName(c.odd.request))) << o.told[0].toStdString();
        // Nothing half written, and nothing past the good run's requests
        // but the link button's end command (a download ends with the
        // processor's restart instead); for a preset step, up to the
        // moment it was done again.
        EXPECT_TRUE(o.file.empty());
        auto needed = ByCode(good.requests);
        needed[mcs::EndConnection] = 1;
        const std::vector<BSTM> failed(
            o.requests.begin(),
            o.requests.begin() + std::ptrdiff_t(presetStep ? o.failedLength : o.requests.size()));
        if (presetStep) {
            // The window is the user's again: the step done once more
            // leaves the window and the processor as a good run does.
            EXPECT_TRUE(o.enabledAfter);
            EXPECT_EQ(o.notHeld, "");
            EXPECT_TRUE(o.doneAgain);
            EXPECT_TRUE(o.model == good.model) << "the window holds other settings";
            EXPECT_TRUE(o.device == good.device) << "the processor holds other settings";
        }
        // A preset step's requests before the refusal wait a whole scaled
        // time-out for their answers: one resend is left to a loaded
        // machine's silence there (the refused request itself is never
        // written again: tests/link, NetLink.ARefusedRequest...).
        int spare = presetStep ? 1 : 0;
        for (const auto& [code, n] : ByCode(failed)) {
            const auto it = needed.find(code);
            const int allowed = it == needed.end() ? 0 : it->second;
            if (n == allowed + 1 && spare > 0) {
                --spare;
                continue;
            }
            EXPECT_LE(n, allowed) << Hex(code);
        }
    }
}

// A refusal (0x02) of any request of the connect - its attempt, the
// identify, the reads that follow - or of the read after a recall: told
// once, with the request named, and the window is the user's again: no
// progress window left, no box, the window and its link button enabled; the
// link either up with the read done (a refused closing status) or closed (a
// read cut short, a refused attempt).
class WindowReadRefusal : public testing::TestWithParam<Journey> {};

INSTANTIATE_TEST_SUITE_P(Journeys, WindowReadRefusal,
                         testing::Values(Journey::Connect, Journey::Recall),
                         [](const testing::TestParamInfo<Journey>& info) {
                             return std::string(Name(info.param));
                         });

TEST_P(WindowReadRefusal, ARefusalOfTheConnectOrTheReadIsToldOnceAndLeavesTheWindowUsable) {
    const Journey journey = GetParam();
    const Outcome good = RunJourney(journey, {}, TimeOuts::Long);
    ASSERT_TRUE(good.told.empty()) << good.told[0].toStdString();
    std::vector<Case> cases = CasesOf(journey, Group::Lost, good, true);
    // The recall's own request is WindowRefusal's; here, the read after it.
    std::erase_if(cases, [](const Case& c) { return c.odd.request == mcs::RecallPreset; });
    // Under a sanitizer (SweepRows.h), one request of each way a refusal
    // ends there: the attempt (the connect), the read cut short (a FIR
    // block), the read done (its closing status) and the link button's end.
    if (!testsupport::EverySweepRow())
        std::erase_if(cases, [](const Case& c) {
            return c.odd.request != mcs::Connect && c.odd.request != mcs::ReadFirBlock &&
                   c.odd.request != mcs::KeepAlive && c.odd.request != mcs::EndConnection;
        });
    ASSERT_FALSE(cases.empty());
    for (Case& c : cases) {
        c.odd.twist = Twist::Refused;
        SCOPED_TRACE(Hex(c.odd.request) + " #" + std::to_string(c.odd.occurrence) + " refused");
        const Outcome o = RunJourney(journey, c.odd, TimeOuts::Long);
        EXPECT_GT(o.oddAnswers, 0);
        ASSERT_EQ(o.told.size(), 1u);
        EXPECT_TRUE(o.told[0].startsWith("Command Error")) << o.told[0].toStdString();
        EXPECT_TRUE(o.told[0].contains(mcs::RequestName(c.odd.request))) << o.told[0].toStdString();
        EXPECT_FALSE(o.progressLeft);
        EXPECT_FALSE(o.modalLeft);
        EXPECT_TRUE(o.windowEnabled);
        EXPECT_TRUE(o.linkButtonEnabled);
        EXPECT_TRUE(o.file.empty());
    }
}

}  // namespace
}  // namespace odd_answer_test
