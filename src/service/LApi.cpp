/*
 * Answers the service's HTTP API, under /api/v1, for a list of processors. HandleApi wraps the
 * client's callback so that it answers exactly once, then Route splits the path into segments.
 * Owner callers are handed to HandleOwnerApi. Paths under devices/NAME go to DeviceRoutes, which
 * calls a handler for each route and method. Reads run through LProcessor::Read, and edits through
 * QueueEdit on the processor's thread. Each job first checks that the processor is online and
 * answers from inside the job, often after the device has acknowledged. Every error body is a JSON
 * object with "error" and "detail", and sometimes extra keys.
 */
#include "LApi.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>

#include "LAssignments.h"
#include "LChannelCurve.h"
#include "LChannelEntry.h"
#include "LChannelName.h"
#include "LCmd.h"
#include "LConnection.h"
#include "LDeviceText.h"
#include "LOwnerApi.h"
#include "LPageAccess.h"
#include "LPeqImport.h"
#include "LQuietServices.h"
#include "LRequestChecks.h"
#include "LServiceText.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ostrel::service {

namespace {

using device::Assignment;

// The status is left at ApiResult's default; only the content type and the body are set.
ApiResult TextResult(std::string text) {
    ApiResult r;
    r.contentType = kTextType;
    r.body = std::move(text);
    return r;
}

// The same list of methods that the detail text names is also kept in the result's allow field.
ApiResult MethodNotAllowed(const std::string& allow) {
    ApiResult r = ErrorResult(405, "method not allowed", "this route takes " + allow);
    r.allow = allow;
    return r;
}

// A reason as the command line words it, without the place it names first.
std::string Reason(std::string why) {
    // The rfind at position 0 is a prefix test, so only a leading ": " is removed. ": out of
    // range" becomes "out of range", and any other text is returned unchanged.
    if (why.rfind(": ", 0) == 0) why.erase(0, 2);
    return why;
}

// Used when Read or Job reports that the processor has ended, so the job will never run.
ApiResult Ended() {
    return ErrorResult(503, "processor offline", "the processor is no longer served");
}

// The last problem is added only when there is one, giving a detail such as "the processor NAME is
// offline: REASON".
ApiResult Offline(LProcessorCore& core) {
    std::string detail = "the processor " + core.Name() + " is offline";
    if (!core.lastProblem.empty()) detail += ": " + core.lastProblem;
    return ErrorResult(503, "processor offline", detail);
}

// A client's edit, queued for the processor's thread; past the edits
// waiting already (LProcessor::kMaxJobs) the client is told to come back
// (503 with Retry-After) rather than kept waiting without end.
void QueueEdit(const std::shared_ptr<LProcessor>& p, std::function<void(LProcessorCore&)> job,
               const Answer& answer) {
    // When the job is Taken, the job itself must answer later. When the queue is Full or Ended,
    // the answer is given here at once.
    switch (p->Job(std::move(job))) {
        case LProcessor::Queued::Taken:
            return;
        case LProcessor::Queued::Full:
            return answer(Busy(p->Name()));
        case LProcessor::Queued::Ended:
            return answer(Ended());
    }
}

// A job whose sequence failed: the link is lost and will be looked for again.
ApiResult Failed(LProcessorCore& core) {
    // The kinds are tried in order: Locked gives 409, Refused gives 422, and anything else gives
    // 504. The connection's failure text is the detail, or a stock phrase if that text is empty.
    device::LConnection& d = core.Connection();
    const std::string why = d.failure.empty() ? "the processor stopped answering" : d.failure;
    if (d.failed == FailureKind::Locked) return ErrorResult(409, "locked", why);
    if (d.failed == FailureKind::Refused) return ErrorResult(422, "refused", why);
    return ErrorResult(504, "no answer", why);
}

// As `ostrel get` prints them: an action that keeps no value (a FIR file
// loaded) has none to show.
Json SettingsOf(const LUnitControl& model, const std::vector<const settings::Setting*>& picked) {
    // Keyed by setting name, so a setting picked twice appears once. Write-only rows are left out,
    // since they have no value to show.
    Json doc = Json::object();
    for (const settings::Setting* s : picked)
        if (!s->row->writeOnly) doc[s->name] = s->row->show(model, s->target);
    return doc;
}

// Checks every assignment against the live image as the earlier ones leave
// it, through the one editor of edits; every refusal with its name, and the
// first one a lock in force holds (the 409's detail), in the order given.
Json CheckEach(std::vector<Assignment>& assignments, settings::LSettingEditor& editor,
               std::optional<std::string>& locked) {
    // editor.Check returns one verdict per assignment. The loop stops at the shorter list, so an
    // extra verdict or assignment is ignored. Only the first Locked verdict fills locked, but
    // every refusal, Locked ones included, gets its name in the result.
    Json names = Json::object();
    const std::vector<settings::Verdict> verdicts = editor.Check(assignments);
    for (std::size_t k = 0; k < verdicts.size() && k < assignments.size(); ++k) {
        if (verdicts[k].Ok()) continue;
        if (verdicts[k].refusal == settings::Refusal::Locked && !locked) locked = verdicts[k].why;
        names[assignments[k].setting->name] = Reason(verdicts[k].why);
    }
    return names;
}

// The values refused as values (their form, their range, a name given
// twice): what needs no processor to judge, against the settings as last
// held, by the connection's one editor.
Json ValueRefusals(std::vector<Assignment>& assignments, const settings::LSettingEditor& editor) {
    // Only Value and Twice refusals are reported. Any other refusal, such as a lock, is skipped
    // here, since it depends on the processor's live state.
    const std::vector<settings::Verdict> verdicts = editor.Check(assignments);
    Json names = Json::object();
    for (std::size_t k = 0; k < verdicts.size() && k < assignments.size(); ++k)
        if (verdicts[k].refusal == settings::Refusal::Value ||
            verdicts[k].refusal == settings::Refusal::Twice)
            names[assignments[k].setting->name] = Reason(verdicts[k].why);
    return names;
}

// A coefficient file's path names a file on the service's own machine, read
// as its own user: a client gives the coefficients themselves, as show
// prints them. Such an assignment is taken out, its name refused.
void RefuseFilePaths(std::vector<Assignment>& assignments, Json& refused) {
    // Only FIR-memory settings whose text is not coefficient text are removed. The refusal is
    // written under the setting's name and replaces any earlier entry for that name.
    std::erase_if(assignments, [&refused](const Assignment& a) {
        if (!settings::InFirMemory(*a.setting) || settings::IsCoefficientText(a.text)) return false;
        refused[a.setting->name] =
            "the service reads no file: give the coefficients as show prints them "
            "(COUNT:V0,V1,...) or none";
        return true;
    });
}

// PATCH and PUT show: checked whole, sent as `ostrel set` sends them,
// answered once acknowledged with what moved.
void SendSettings(const std::shared_ptr<LProcessor>& p, std::vector<Assignment> assignments,
                  Json refused, EditGuard guard, const std::string& source, Answer answer) {
    // Done before queueing, so the processor's job never sees a file path.
    RefuseFilePaths(assignments, refused);
    QueueEdit(
        p,
        [assignments = std::move(assignments), refused = std::move(refused),
         guard = std::move(guard), source, answer](LProcessorCore& core) mutable {
            // Offline, the value refusals are still reported as 422. If none are found, the answer
            // is the 503 offline result instead.
            if (!core.Online()) {
                // A bad value is one whatever the processor's state: 422
                // offline too; only what is good waits for the processor.
                Json names = ValueRefusals(assignments, core.Connection().Editor());
                // Refusals made while parsing are merged last, so for the same name they replace
                // the editor's verdict.
                for (auto& [k, v] : refused.items()) names[k] = v;
                return answer(names.empty()
                                  ? Offline(core)
                                  : ErrorResult(422, "bad value",
                                                "a setting or value is refused; nothing was sent",
                                                Json{{"names", names}}));
            }
            device::LConnection& d = core.Connection();
            // The connection's one editor, with the processor's panel lock.
            settings::LSettingEditor& editor = d.Editor();
            // A lock in force answers for the whole edit, whatever else
            // is refused beside it.
            std::optional<std::string> locked;
            // Checking assignments in order against the image as earlier ones leave it means a
            // value that is legal only after an earlier assignment is judged correctly.
            Json names = CheckEach(assignments, editor, locked);
            // A lock takes precedence: even if other names are refused, the answer is 409 with the
            // first lock's reason.
            if (locked) return answer(ErrorResult(409, "locked", *locked));
            // Parse and file-path refusals join the editor's, so the 422 lists every refused name
            // at once.
            for (auto& [k, v] : refused.items()) names[k] = v;
            // Nothing is sent if any single name is refused; an edit is applied whole or not at
            // all.
            if (!names.empty())
                return answer(ErrorResult(422, "bad value",
                                          "a setting or value is refused; nothing was sent",
                                          Json{{"names", names}}));
            // The guard is optional (PutShow passes none). It sees the live model and the checked
            // assignments, and any result it returns is given as the answer instead of sending.
            if (guard)
                if (auto refusal = guard(d.Model(), assignments))
                    return answer(std::move(*refusal));
            // Answered once the processor has acknowledged every request,
            // with what it holds now; the events went out as it did.
            if (!d.Apply(assignments, source)) return answer(Failed(core));
            // The settings shown are the ones device::PrintedAfterSet selects from the assignments
            // and core.Moved().
            answer(JsonResult(
                Json{{"settings",
                      SettingsOf(d.Model(), device::PrintedAfterSet(assignments, core.Moved()))}}));
        },
        answer);
}

void PatchSettings(const std::shared_ptr<LProcessor>& p, const std::string& body, EditGuard guard,
                   const std::string& source, Answer answer) {
    // Parsed without a callback and without exceptions, so malformed JSON gives a discarded value
    // instead of a throw.
    const Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded())
        return answer(ErrorResult(400, "bad JSON", "the body is no JSON document"));
    // An empty object is refused too, so a PATCH always carries at least one assignment.
    if (!doc.is_object() || doc.empty())
        return answer(ErrorResult(400, "bad request",
                                  "the body is an object of one or more \"NAME\": \"VALUE\""));
    std::vector<Assignment> assignments;
    Json names = Json::object();
    // A bad entry does not end the loop. For {"a": 3, "b": "x"}, "a" is refused for not being a
    // string, and "b" is still parsed and judged.
    for (const auto& [name, value] : doc.items()) {
        if (!value.is_string()) {
            names[name] = "a value is a text, as `ostrel get` prints it";
            continue;
        }
        std::string why;
        // A name or form refused here goes into names and reaches SendSettings as refused, so the
        // eventual 422 reports it beside any live-image refusals.
        if (auto a = device::NamedAssignment(name, value.get<std::string>(), "", why))
            assignments.push_back(std::move(*a));
        else
            names[name] = Reason(why);
    }
    // The names and forms refused now; the values are judged against the
    // live image, with the rest, before anything is sent.
    SendSettings(p, std::move(assignments), std::move(names), std::move(guard), source,
                 std::move(answer));
}

void PutShow(const std::shared_ptr<LProcessor>& p, const std::string& body,
             const std::string& source, Answer answer) {
    // The whole text is parsed up front. One bad line refuses it all with 422 and an empty names
    // object, and nothing is queued.
    std::string why;
    auto assignments = device::ParseAssignmentText(body, "the body", why);
    if (!assignments)
        return answer(ErrorResult(422, "bad value", why + "; nothing was sent",
                                  Json{{"names", Json::object()}}));
    // No guard and no earlier refusals: PUT show is judged only by the file-path check and the
    // editor.
    SendSettings(p, std::move(*assignments), Json::object(), nullptr, source, std::move(answer));
}

void GetSettings(const std::shared_ptr<LProcessor>& p, const std::string& query, Answer answer) {
    std::vector<std::string> patterns;
    // Any badly encoded pair makes the whole query a 400, even if it is not a name pair.
    if (!QueryValues(query, "name", patterns))
        return answer(ErrorResult(400, "bad request", "the query is not well encoded"));
    std::vector<const settings::Setting*> picked;
    // With no name values, every known setting is picked, in settings::All() order.
    if (patterns.empty())
        for (const settings::Setting& s : settings::All()) picked.push_back(&s);
    for (const std::string& pattern : patterns) {
        std::string why;
        const auto some = settings::Match(pattern, why);
        // A single pattern that matches nothing ends the request with 404, even if other patterns
        // matched.
        if (some.empty())
            return answer(
                ErrorResult(404, "unknown setting", device::Quoted(pattern) + ": " + why));
        // Duplicates are dropped while keeping first-seen order. name=a*&name=ab lists ab once, at
        // the place the first pattern put it.
        for (const settings::Setting* s : some)
            if (std::find(picked.begin(), picked.end(), s) == picked.end()) picked.push_back(s);
    }
    // Read returns false when the processor is no longer served, and the answer is then Ended's
    // 503.
    if (!p->Read([picked = std::move(picked), answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            answer(JsonResult(Json{{"settings", SettingsOf(core.Connection().Model(), picked)}}));
        }))
        answer(Ended());
}

void GetShow(const std::shared_ptr<LProcessor>& p, Answer answer) {
    // Lines are NAME=VALUE followed by a newline, in the same order and form that PutShow accepts
    // back.
    if (!p->Read([answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            const LUnitControl& model = core.Connection().Model();
            std::string text;
            // As `ostrel show` prints them, so that PUT show takes them back.
            for (const settings::Setting& s : settings::All())
                if (!s.row->writeOnly) text += s.name + "=" + s.row->show(model, s.target) + "\n";
            answer(TextResult(std::move(text)));
        }))
        answer(Ended());
}

void GetPresets(const std::shared_ptr<LProcessor>& p, Answer answer) {
    if (!p->Read([answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            const LUnitControl& model = core.Connection().Model();
            Json list = Json::array();
            // The numbers 1..30 map to the model's preset indices 0..29, which is why
            // IsPresetPresent is given n - 1.
            for (int n = 1; n <= 30; ++n)
                list.push_back(Json{{"number", n},
                                    {"name", core.PresetName(n)},
                                    {"stored", model.IsPresetPresent(n - 1)}});
            // current is the sequences' currentPreset, which is 0 after recalling the factory
            // preset F00.
            answer(JsonResult(
                Json{{"current", core.Connection().Sequences().currentPreset}, {"presets", list}}));
        }))
        answer(Ended());
}

// DeviceRoutes has already limited the number to 0..30. The panel lock is checked on the
// processor's thread against its current flags.
void Recall(const std::shared_ptr<LProcessor>& p, int number, Answer answer) {
    QueueEdit(
        p,
        [number, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            device::LConnection& d = core.Connection();
            if (PanelLockHoldsPresets(d, lockbits::Recall))
                return answer(
                    ErrorResult(409, "locked", "the processor's panel lock does not allow recall"));
            // A failed recall sequence is reported through Failed, using the connection's failure
            // kind.
            if (!d.Recall(number)) return answer(Failed(core));
            answer(JsonResult(Json{{"preset", core.PresetJson()}}));
        },
        answer);
}

// The body must be an object with a string "name". The number is 1..30, already checked by
// DeviceRoutes.
void Store(const std::shared_ptr<LProcessor>& p, int number, const std::string& body,
           Answer answer) {
    const Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded())
        return answer(ErrorResult(400, "bad JSON", "the body is no JSON document"));
    if (!doc.is_object() || !doc.contains("name"))
        return answer(ErrorResult(400, "bad request", "the body is {\"name\": \"NAME\"}"));
    if (!doc["name"].is_string())
        return answer(ErrorResult(422, "bad value", "the name is a text"));
    std::string why;
    const std::string name = doc["name"].get<std::string>();
    // Never cut: a name the processor cannot keep whole is refused, with the
    // limit told in characters of the name's own script.
    auto bytes = device::PresetNameBytes(name, why);
    // The name is converted before queueing, so a name that is too long or unusable never takes a
    // place in the edit queue.
    if (!bytes) return answer(ErrorResult(422, "bad value", why));
    QueueEdit(
        p,
        [number, bytes = *bytes, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            device::LConnection& d = core.Connection();
            if (PanelLockHoldsPresets(d, lockbits::Store))
                return answer(
                    ErrorResult(409, "locked", "the processor's panel lock does not allow store"));
            // The answer reads the name back through core.PresetName, so it shows what the
            // processor now holds for that number.
            if (!d.Store(number, bytes)) return answer(Failed(core));
            answer(JsonResult(
                Json{{"preset", Json{{"number", number}, {"name", core.PresetName(number)}}}}));
        },
        answer);
}

void GetHistory(const std::shared_ptr<LProcessor>& p, Answer answer) {
    if (!p->Read([answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            Json steps = Json::array();
            for (const device::LHistory::Shown& step : core.History().Steps()) {
                Json settings = Json::array();
                for (const auto& s : step.settings)
                    settings.push_back(
                        Json{{"setting", s.name}, {"before", s.before}, {"after", s.after}});
                steps.push_back(Json{{"caption", step.caption}, {"settings", settings}});
            }
            // Each step carries its caption and, per setting, the values before and after. done
            // comes straight from History().Done().
            answer(JsonResult(Json{{"steps", steps}, {"done", core.History().Done()}}));
        }))
        answer(Ended());
}

// Undo or redo a step of the history, through the one editor.
void Walk(const std::shared_ptr<LProcessor>& p, bool undo, Answer answer) {
    QueueEdit(
        p,
        [undo, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            bool nothing = false;
            // The nothing flag separates an empty history (409) from a step that failed on the
            // device (Failed's answer).
            const bool done = undo ? core.History().Undo(nothing) : core.History().Redo(nothing);
            if (nothing)
                return answer(ErrorResult(
                    409, undo ? "nothing to undo" : "nothing to redo",
                    undo ? "no step of the history is done" : "no step of the history is undone"));
            if (!done) return answer(Failed(core));
            answer(JsonResult(
                Json{{"settings", SettingsOf(core.Connection().Model(), core.Moved())}}));
        },
        answer);
}

void GetLevels(const std::shared_ptr<LProcessor>& p, Answer answer) {
    if (!p->Read([answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            // The answer is given from the Levels callback, which may run after this job returns.
            // No levels gives 504.
            core.Levels([answer](std::optional<Json> levels) {
                if (!levels)
                    return answer(ErrorResult(504, "no answer", "the processor sent no levels"));
                answer(JsonResult(Json{{"levels", *levels}}));
            });
        }))
        answer(Ended());
}

void GetCurves(const std::shared_ptr<LProcessor>& p, int channel, Answer answer) {
    if (!p->Read([channel, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            // The channel was parsed and checked in DeviceRoutes, so the curve is computed only
            // for a known channel.
            const ChannelCurve curve =
                ComputeChannelCurve(core.Connection().Model(), core.Connection(), channel);
            answer(JsonResult(Json{{"channel", ChannelName(channel)},
                                   {"freq", curve.freqHz},
                                   {"magnitude", curve.magnitudeDb},
                                   {"phase", curve.phaseDegrees}}));
        }))
        answer(Ended());
}

void GetPeq(const std::shared_ptr<LProcessor>& p, int channel, Answer answer) {
    if (!p->Read([channel, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            answer(TextResult(
                ExportPeqText(core.Connection().Model(), channel, ChannelName(channel))));
        }))
        answer(Ended());
}

Json ImportReport(const PeqImport& import, bool sent) {
    const std::string name = ChannelName(import.channel);
    Json bands = Json::array();
    for (const ImportedBand& b : import.bands)
        bands.push_back(Json{{"band", b.band + 1},
                             {"file", FileFilterText(b.file)},
                             {"device", PeqBandValuesText(b.device)},
                             {"bypass", b.bypass}});
    return Json{{"channel", name},
                {"bands", bands},
                {"preampDb", import.preampDb ? Json(*import.preampDb) : Json(nullptr)},
                {"largestDifferenceDb", import.largestDifferenceDb},
                {"largestDifferenceAtHz", import.largestDifferenceAtHz},
                {"report", FormatImportReport(import, PeqImportTargets(import, false), name)},
                {"sent", sent}};
}

void PutPeq(const std::shared_ptr<LProcessor>& p, int channel, const std::string& query,
            const std::string& body, Answer answer) {
    std::vector<std::string> dry;
    if (!QueryValues(query, "dry_run", dry))
        return answer(ErrorResult(400, "bad request", "the query is not well encoded"));
    // Only the last dry_run value counts, and only "0" or "false" turns it off. For
    // ?dry_run=1&dry_run=0 the import is sent.
    const bool dryRun = !dry.empty() && dry.back() != "0" && dry.back() != "false";
    // The filter text is parsed before queueing. A dry run answers from the parsed import alone,
    // never touches the processor, and reports sent as false.
    PeqImportResult result = ImportPeqText(body, channel);
    if (!result.import) return answer(ErrorResult(422, "bad filter text", result.Message()));
    if (dryRun) return answer(JsonResult(ImportReport(*result.import, false)));
    QueueEdit(
        p,
        [import = *result.import, answer](LProcessorCore& core) {
            if (!core.Online()) return answer(Offline(core));
            device::LConnection& d = core.Connection();
            // Checked against the lock mask and the two panel-lock flags as the processor holds
            // them when the job runs.
            if (auto held = PeqPanelLockHolds(import, d.Sequences().lockMask, d.panelLockFlags[0],
                                              d.panelLockFlags[1]))
                return answer(ErrorResult(409, "locked", held->Text()));
            PeqReason reason;
            // The preamp is judged against the channel's current gain position (stored gain plus
            // kGainMinPosition). A refusal here comes before any edit is made.
            if (!PreampGainPosition(import, d.Model().GetGain(import.channel) + kGainMinPosition,
                                    reason))
                return answer(ErrorResult(422, "bad value", reason.Text()));
            std::string why;
            // The import goes through the connection's Edit under the source "api". A false result
            // means the sequence failed and is answered by Failed.
            if (!d.Edit("api",
                        [&](LUnitControl& m) { device::ApplyPeqImport(m, import, false, why); }))
                return answer(Failed(core));
            answer(JsonResult(ImportReport(import, true)));
        },
        answer);
}

// seg[0] is "devices", seg[1] names the processor, and seg[2] picks the route. The route is
// matched before the method, so a known route with the wrong method gives 405 with the methods it
// allows.
void DeviceRoutes(const std::shared_ptr<LProcessor>& p, const std::vector<std::string_view>& seg,
                  const ApiRequest& r, Answer answer) {
    const std::string& m = r.method;
    const std::string_view what = seg.size() > 2 ? seg[2] : std::string_view{};
    auto notFound = [&] {
        answer(ErrorResult(404, "not found", "no such route: /api/v1" + r.path));
    };
    // /devices/NAME alone answers with the processor's snapshot.
    if (seg.size() == 2) {
        if (m != "GET") return answer(MethodNotAllowed("GET"));
        return answer(JsonResult(p->Snapshot()));
    }
    if (what == "settings" && seg.size() == 3) {
        if (m == "GET") return GetSettings(p, r.query, answer);
        if (m == "PATCH") return PatchSettings(p, r.body, r.guard, r.source, answer);
        return answer(MethodNotAllowed("GET, PATCH"));
    }
    if (what == "show" && seg.size() == 3) {
        if (m == "GET") return GetShow(p, answer);
        if (m == "PUT") return PutShow(p, r.body, r.source, answer);
        return answer(MethodNotAllowed("GET, PUT"));
    }
    if (what == "presets" && seg.size() == 3) {
        if (m != "GET") return answer(MethodNotAllowed("GET"));
        return GetPresets(p, answer);
    }
    if (what == "presets" && seg.size() == 5 && (seg[4] == "recall" || seg[4] == "store")) {
        const bool recall = seg[4] == "recall";
        // Recall accepts 0..30, where 0 is the factory preset; store accepts only 1..30. The
        // number is checked before the method, so a bad number gives 404 even for a wrong method.
        const auto n = device::ParseNumber(seg[3], recall ? 0 : 1, 30);
        if (!n)
            return answer(ErrorResult(
                404, "unknown preset",
                recall ? "a preset to recall is 0..30 (0: F00)" : "a preset to store is 1..30"));
        if (m != "POST") return answer(MethodNotAllowed("POST"));
        if (recall) return Recall(p, *n, answer);
        return Store(p, *n, r.body, answer);
    }
    if (what == "history" && seg.size() == 3) {
        if (m != "GET") return answer(MethodNotAllowed("GET"));
        return GetHistory(p, answer);
    }
    if ((what == "undo" || what == "redo") && seg.size() == 3) {
        if (m != "POST") return answer(MethodNotAllowed("POST"));
        return Walk(p, what == "undo", answer);
    }
    if (what == "levels" && seg.size() == 3) {
        if (m != "GET") return answer(MethodNotAllowed("GET"));
        return GetLevels(p, answer);
    }
    if ((what == "peq" || what == "curves") && seg.size() == 4) {
        const auto channel = ParseChannelName(seg[3]);
        // The channel is checked before the method, for both peq and curves.
        if (!channel)
            return answer(
                ErrorResult(404, "unknown channel", "a channel is in.A..in.D or out.1..out.8"));
        if (what == "curves") {
            if (m != "GET") return answer(MethodNotAllowed("GET"));
            return GetCurves(p, *channel, answer);
        }
        if (m == "GET") return GetPeq(p, *channel, answer);
        if (m == "PUT") return PutPeq(p, *channel, r.query, r.body, answer);
        return answer(MethodNotAllowed("GET, PUT"));
    }
    // A plain request to the events route is refused with 400, because that route only works as a
    // WebSocket.
    if (what == "events" && seg.size() == 3)
        return answer(ErrorResult(400, "bad request", "the event stream is a WebSocket: upgrade"));
    notFound();
}

// Returns -1 for any character that is not a hex digit, and Decode refuses the escape on that.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: '+' becomes a space and %XX becomes one byte. A '%' followed by fewer than two
// characters, or by non-hex characters, fails. "a%41" gives "aA", and "a%4" fails.
bool Decode(std::string_view in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // i + 2 must be a valid index. For "%41", i is 0 and 2 < 3, so both digits exist.
            if (i + 2 >= in.size()) return false;
            const int hi = Hex(in[i + 1]), lo = Hex(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

}  // namespace

// Only the status and the JSON text are set; the content type stays at ApiResult's default.
ApiResult JsonResult(const Json& doc, unsigned status) {
    ApiResult r;
    r.status = status;
    r.body = JsonText(doc);
    return r;
}

// The extra keys are merged after "error" and "detail", so an extra key with either name replaces
// it.
ApiResult ErrorResult(unsigned status, std::string_view error, std::string_view detail,
                      Json extra) {
    Json doc{{"error", error}, {"detail", detail}};
    for (auto& [k, v] : extra.items()) doc[k] = v;
    ApiResult r;
    r.status = status;
    r.body = JsonText(doc);
    return r;
}

ApiResult InternalError() {
    return ErrorResult(500, "internal error",
                       "the request could not be answered; the service goes on, and its log "
                       "says what failed");
}

// Retry-After of 1 second goes with the 503, and the detail names the queue limit
// LProcessor::kMaxJobs.
ApiResult Busy(std::string_view name) {
    ApiResult r = ErrorResult(503, "busy",
                              "the processor " + std::string(name) + " has " +
                                  std::to_string(LProcessor::kMaxJobs) +
                                  " edits waiting already: try again shortly");
    r.headers.emplace_back("Retry-After", "1");
    return r;
}

// The loop runs over the longer length whatever byte differs first, so its length does not depend
// on where the inputs differ. A length mismatch sets diff from the start, and an empty expected
// value never matches.
bool TokenMatches(std::string_view given, std::string_view expected) {
    // Every byte of the longer is looked at, whatever differs first.
    const std::size_t n = std::max(given.size(), expected.size());
    unsigned char diff = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        diff |= static_cast<unsigned char>(a ^ b);
    }
    return diff == 0 && !expected.empty();
}

// Names are tried first, so a processor named "2" wins over index 2. Otherwise a number from 0 to
// 999 that is below the list size picks by position.
std::shared_ptr<LProcessor> FindProcessor(const ProcessorList& list, std::string_view dev) {
    for (const auto& p : list)
        if (p->Name() == dev) return p;
    if (const auto n = device::ParseNumber(dev, 0, 999); n && *n < static_cast<int>(list.size()))
        return list[std::size_t(*n)];
    return nullptr;
}

// Pairs are split on '&' and empty pairs are skipped. A pair without '=' gives an empty value.
// "name=a%2Bb&x&name=c" appends "a+b" and "c".
bool QueryValues(std::string_view query, std::string_view key, std::vector<std::string>& out) {
    while (!query.empty()) {
        const auto amp = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, amp);
        query.remove_prefix(std::min(amp + 1, query.size()));
        if (pair.empty()) continue;
        const auto eq = std::min(pair.find('='), pair.size());
        std::string k, v;
        // Both key and value are decoded. One bad escape anywhere fails the whole query, even in a
        // pair with another key.
        if (!Decode(pair.substr(0, eq), k)) return false;
        if (!Decode(eq < pair.size() ? pair.substr(eq + 1) : std::string_view{}, v)) return false;
        if (k == key) out.push_back(std::move(v));
    }
    return true;
}

namespace {

// Holds the client's callback and lets only the first Give through. If it is destroyed without any
// answer given, it sends the 500 internal error.
class OnceAnswer {
  public:
    explicit OnceAnswer(Answer answer) : answer_(std::move(answer)) {}
    // Runs when the last holder lets go, for example a queued job dropped without answering.
    // Exceptions cannot escape a destructor, so any thrown by that late answer are swallowed.
    ~OnceAnswer() {
        if (given_) return;
        try {
            Give(InternalError());
        } catch (...) {
            // Nowhere left to answer.
        }
    }
    OnceAnswer(const OnceAnswer&) = delete;
    OnceAnswer& operator=(const OnceAnswer&) = delete;
    void Give(ApiResult result) {
        // exchange both marks the object as answered and returns the old state, so two threads
        // giving at once still produce a single call.
        if (!given_.exchange(true)) answer_(std::move(result));
    }

  private:
    Answer answer_;
    std::atomic<bool> given_{false};
};

void Route(const ProcessorList& processors, bool tokenSet, const Caller& caller,
           const ApiRequest& r, Answer answer) {
    // Owner callers take a separate route table, and none of the routes below applies to them.
    if (caller.Owner()) return HandleOwnerApi(processors, caller, r, std::move(answer));
    const auto seg = PathSegments(r.path);
    if (seg.size() == 1 && seg[0] == "auth") {
        if (r.method != "GET") return answer(MethodNotAllowed("GET"));
        // Reports only whether a token is configured.
        return answer(JsonResult(Json{{"auth", tokenSet}}));
    }
    if (seg.size() == 1 && seg[0] == "openapi.json") {
        if (r.method != "GET") return answer(MethodNotAllowed("GET"));
        ApiResult res;
        // The document is returned with the default status and content type.
        res.body = OpenApiDocument();
        return answer(std::move(res));
    }
    if (!seg.empty() && seg[0] == "devices") {
        if (seg.size() == 1) {
            if (r.method != "GET") return answer(MethodNotAllowed("GET"));
            Json list = Json::array();
            // Every processor's snapshot is listed, in list order.
            for (const auto& p : processors) list.push_back(p->Snapshot());
            return answer(JsonResult(Json{{"devices", list}}));
        }
        const auto p = FindProcessor(processors, seg[1]);
        if (!p)
            return answer(ErrorResult(404, "unknown processor",
                                      "no processor is called '" + std::string(seg[1]) + "'"));
        return DeviceRoutes(p, seg, r, std::move(answer));
    }
    answer(ErrorResult(404, "not found", "no such route: /api/v1" + r.path));
}

}  // namespace

Answer AnswerOnce(Answer answer) {
    // Shared, so that every copy of the returned Answer, including those captured by queued jobs,
    // shares one OnceAnswer; the last copy dropped triggers its destructor.
    const auto once = std::make_shared<OnceAnswer>(std::move(answer));
    return [once](ApiResult result) { once->Give(std::move(result)); };
}

void HandleApi(const ProcessorList& processors, bool tokenSet, const Caller& caller,
               const ApiRequest& r, Answer answer) {
    // Every path below answers through this, so a second answer from the catch blocks after a
    // first is ignored.
    const Answer once = AnswerOnce(std::move(answer));
    try {
        Route(processors, tokenSet, caller, r, once);
    } catch (const std::exception& e) {
        // An exception thrown while routing is logged with the method and path, and the client is
        // given the 500.
        LogLine(r.method + " /api/v1" + r.path + " failed: " + e.what());
        once(InternalError());
    } catch (...) {
        LogLine(r.method + " /api/v1" + r.path + " failed");
        once(InternalError());
    }
}

}  // namespace ostrel::service
