// Many clients at once through the real `ostreld`: 50 watching the events
// and the levels while 50 others send PATCHes, each of its own setting, a
// few at a time. Every PATCH is answered, and what the processor holds at
// the end is what the last answers said. Counts of calls, not a time, bound
// it (the minute-long form with the memory is bench/service).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LQuietServices.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ServiceSoakTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;
using namespace ostrel;

constexpr int kWatchers = 50;
constexpr int kEditors = 50;
constexpr int kPatchesEach = 6;

// Client k of a kind comes from an address of ten: a room's clients come
// from devices of their own, and the service holds each address to its share
// of connections.
std::string AddressOf(int kind, int k) {
    return "127.0." + std::to_string(kind) + "." + std::to_string(k % 10 + 1);
}

// Editor k's own setting: a band of its own, never linked to another's.
std::string SettingOf(int k) {
    return "out." + std::to_string(k % 8 + 1) + ".peq." + std::to_string(k / 8 + 1) + ".gain";
}

TEST(ServiceSoak, AHundredClientsEveryPatchAnsweredTheLastAnswersHeld) {
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link()});
    ASSERT_TRUE(daemon.Started()) << daemon.Err();
    ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    const std::string target = "/api/v1/devices/0/settings";

    std::vector<std::unique_ptr<WsClient>> watchers;
    for (int k = 0; k < kWatchers; ++k) {
        watchers.push_back(std::make_unique<WsClient>(
            daemon.Port(), "/api/v1/devices/0/events", std::vector<std::string>{"ostrel.v1"},
            std::string(R"({"levels": 20})"), AddressOf(1, k)));
        ASSERT_TRUE(watchers.back()->Open()) << k;
    }

    // Each editor's answers, in the order they came.
    std::vector<std::vector<HttpReply>> answers(kEditors);
    std::vector<std::thread> editors;
    for (int k = 0; k < kEditors; ++k)
        editors.emplace_back([&, k] {
            for (int n = 0; n < kPatchesEach; ++n) {
                const std::string value = std::to_string((k + n) % 7 - 3) + "dB";
                answers[std::size_t(k)].push_back(HttpFrom(AddressOf(2, k), daemon.Port(), "PATCH",
                                                           target,
                                                           Json{{SettingOf(k), value}}.dump()));
            }
        });
    for (std::thread& t : editors) t.join();

    // What each editor's last answer says its setting now holds.
    std::map<std::string, std::string> last;
    for (int k = 0; k < kEditors; ++k) {
        const std::string name = SettingOf(k);
        for (const HttpReply& r : answers[std::size_t(k)]) {
            ASSERT_EQ(r.status, 200) << name << ": " << r.body;
            const Json held = r.Doc()["settings"];
            ASSERT_TRUE(held.contains(name)) << r.body;
            last[name] = held[name].get<std::string>();
        }
    }
    // The processor holds it, and so does the daemon's image.
    const unit::Image image = sim.Device([](devsim::DeviceSim& d) { return d.image; });
    LQuietServices quiet;
    LUnitControl model(quiet);
    model.image = image;
    std::string query;
    for (const auto& [name, value] : last) {
        const settings::Setting* s = settings::Find(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->row->show(model, s->target), value) << name;
        query += (query.empty() ? "?name=" : "&name=") + name;
    }
    const Json now = Get(daemon.Port(), target + query).Doc()["settings"];
    for (const auto& [name, value] : last) EXPECT_EQ(now.value(name, ""), value) << name;

    // Every watcher was served throughout: it had levels, and it sees an
    // edit made once the others are done.
    const HttpReply marker = Http(daemon.Port(), "PATCH", target, R"({"out.8.peq.9.gain": "5dB"})");
    ASSERT_EQ(marker.status, 200) << marker.body;
    const std::string held = marker.Doc()["settings"].value("out.8.peq.9.gain", "");
    for (auto& w : watchers) {
        EXPECT_TRUE(w->Next([](const Json& m) { return m.value("type", "") == "levels"; }));
        EXPECT_TRUE(w->Next([&held](const Json& m) {
            return m.value("setting", "") == "out.8.peq.9.gain" && m.value("value", "") == held;
        }));
    }
}

}  // namespace ServiceSoakTest
