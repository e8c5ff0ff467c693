// The processor held current through the real `ostreld`, with its one
// editor: `ostrel set`, a PATCH and a forwarded `ostrel --net set` send the
// same requests, the set reading the image once and the PATCH not at all; a
// forwarded edit is the owner's edit (the same event and history as a PATCH
// of it, undone as one); a forwarded recall is read back once; a change at
// the processor's front reaches every client; a refused edit answers its
// status and leaves the model as the processor holds it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>

#include "CliRig.h"
#include "DaemonRig.h"
#include "LCmd.h"
#include "LImageLimits.h"
#include "LQuietServices.h"
#include "LSettingTable.h"
#include "LUnitControl.h"

namespace ServiceCurrentTest {

using clitest::Medium;
using clitest::Sim;
using namespace servicetest;
using namespace std::chrono_literals;

using journal::CodeOf;
using journal::Since;

int CountOf(const journal::Journal& frames, int code) {
    return int(std::count_if(frames.begin(), frames.end(),
                             [code](const journal::Frame& f) { return CodeOf(f) == code; }));
}

clitest::OstrelResult Ostrel(const std::string& link, std::vector<std::string> rest) {
    clitest::OstrelRun run;
    run.args = {link};
    run.args.insert(run.args.end(), rest.begin(), rest.end());
    return clitest::RunOstrelBinary(run);
}

std::string Forwarded(const Daemon& daemon) {
    return "--net=127.0.0.1:" + std::to_string(daemon.ForwardPort());
}

Json Without(Json message, const char* key) {
    message.erase(key);
    return message;
}

// The messages of the stream once it has been quiet for a while.
std::vector<Json> Drain(WsClient& ws, const std::function<bool(const Json&)>& pred) {
    std::vector<Json> got;
    while (auto m = ws.Next(pred, 1500ms)) got.push_back(*m);
    return got;
}

bool IsSetting(const Json& m) {
    return m.value("type", "") == "setting";
}

bool IsHello(const Json& m) {
    return m.value("type", "") == "hello";
}

// A client of the forwarded port that sends one request and reads its answer.
BSTM ForwardOne(const Daemon& daemon, const LCmd& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(daemon.ForwardPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return {};
    }
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    const BSTM frame = LCmd::BuildFrame(request, kFrameFull);
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::uint8_t buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    ::close(fd);
    return n > 0 ? BSTM(buffer, buffer + n) : BSTM{};
}

class ServiceCurrent : public testing::Test {
  protected:
    void Start(Daemon& daemon) {
        ASSERT_TRUE(daemon.Started()) << daemon.Err();
        ASSERT_NE(daemon.ForwardPort(), 0) << daemon.Err();
        ASSERT_TRUE(AwaitOnline(daemon.Port(), "0", true)) << daemon.Err();
    }
    static HttpReply Patch(const Daemon& daemon, const std::string& body) {
        return Http(daemon.Port(), "PATCH", "/api/v1/devices/0/settings", body);
    }
    static std::string Get(const Daemon& daemon, const std::string& name) {
        const Json doc =
            servicetest::Get(daemon.Port(), "/api/v1/devices/0/settings?name=" + name).Doc();
        return doc.contains("settings") ? doc["settings"].value(name, "") : "";
    }
};

TEST_F(ServiceCurrent, OstrelSetAPatchAndAForwardedSetSendTheSameRequests) {
    const std::vector<std::string> set = {"set", "out.3.gain=-3dB", "out.3.mute=on",
                                          "in.B.peq.2.freq=1000Hz", "out.8.delay=1ms"};
    const std::string body =
        R"({"out.3.gain": "-3dB", "out.3.mute": "on", "in.B.peq.2.freq": "1000Hz",)"
        R"( "out.8.delay": "1ms"})";
    // ostrel set on a processor of its own: the connect, one whole read of
    // the parameter image, the edits, the end command.
    Sim direct(Medium::Net);
    const auto r = Ostrel(direct.Link(), set);
    ASSERT_EQ(r.status, 0) << r.Describe();
    const journal::Journal all = direct.Journal();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(CodeOf(all.back()), mcs::EndConnection);
    EXPECT_EQ(CountOf(all, mcs::NextChunk), 28);
    EXPECT_EQ(CountOf(all, mcs::ReadPresetFlags), 0);
    std::size_t lastChunk = 0;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (CodeOf(all[k]) == mcs::NextChunk) lastChunk = k;
    const journal::Journal edits(all.begin() + std::ptrdiff_t(lastChunk + 1), all.end() - 1);
    ASSERT_EQ(edits.size(), 4u);

    // The daemon without its looks, so that the link carries nothing else.
    Sim sim(Medium::Net);
    Daemon daemon({sim.Link(), "--look-every", "0"});
    Start(daemon);
    // A PATCH: the set's edits, no read.
    std::size_t mark = sim.Journal().size();
    const HttpReply patched = Patch(daemon, body);
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(journal::FirstDifference(edits, Since(sim.Journal(), mark)), std::nullopt);
    // Back, then the same set forwarded: its whole run reaches the
    // processor as it reached it directly (the end command is the port's).
    ASSERT_EQ(Patch(daemon, R"({"out.3.gain": "-2dB", "out.3.mute": "off", )"
                            R"("in.B.peq.2.freq": "5.04kHz", "out.8.delay": "0ms"})")
                  .status,
              200);
    mark = sim.Journal().size();
    const auto f = Ostrel(Forwarded(daemon), set);
    ASSERT_EQ(f.status, 0) << f.Describe();
    EXPECT_EQ(f.out, r.out);
    const journal::Journal expected(all.begin(), all.end() - 1);
    // The forwarded edits are the owner's: nothing is read back after them.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(journal::FirstDifference(expected, Since(sim.Journal(), mark)), std::nullopt);
}

TEST_F(ServiceCurrent, AForwardedEditIsTheSameEventAndHistoryAsAPatchOfIt) {
    struct Edit {
        const char* name;
        const char* value;
    };
    const Edit edits[] = {{"out.3.gain", "-5dB"}, {"in.B.peq.2.freq", "1000Hz"}};
    Sim patchedSim(Medium::Net), forwardedSim(Medium::Net);
    Daemon patched({patchedSim.Link()}), forwarded({forwardedSim.Link()});
    Start(patched);
    Start(forwarded);
    WsClient patchedEvents(patched.Port(), "/api/v1/devices/0/events");
    WsClient forwardedEvents(forwarded.Port(), "/api/v1/devices/0/events");
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const HttpReply r = Patch(patched, Json{{e.name, e.value}}.dump());
        ASSERT_EQ(r.status, 200) << r.body;
        const auto f = Ostrel(Forwarded(forwarded), {"set", std::string(e.name) + "=" + e.value});
        ASSERT_EQ(f.status, 0) << f.Describe();
        const auto a = patchedEvents.Next(IsSetting);
        const auto b = forwardedEvents.Next(IsSetting);
        ASSERT_TRUE(a && b);
        EXPECT_EQ((*a)["source"], "api");
        EXPECT_EQ((*b)["source"], "forward");
        EXPECT_EQ(Without(*a, "source"), Without(*b, "source"));
        EXPECT_EQ((*a)["setting"], e.name);
        // One event per setting moved, and nothing more.
        EXPECT_FALSE(forwardedEvents.Next(IsSetting, 300ms));
    }
    const HttpReply ha = servicetest::Get(patched.Port(), "/api/v1/devices/0/history");
    const HttpReply hb = servicetest::Get(forwarded.Port(), "/api/v1/devices/0/history");
    ASSERT_EQ(ha.status, 200) << ha.body;
    EXPECT_EQ(ha.Doc(), hb.Doc());
    EXPECT_EQ(ha.Doc()["done"], 2);
    EXPECT_EQ(ha.Doc()["steps"][0]["caption"], "Out 3 gain");
    // The forwarded step undoes as the PATCH's does, through the same owner.
    for (const Daemon* d : {&patched, &forwarded}) {
        const HttpReply undone = Http(d->Port(), "POST", "/api/v1/devices/0/undo");
        ASSERT_EQ(undone.status, 200) << undone.body;
        EXPECT_TRUE(undone.Doc()["settings"].contains("in.B.peq.2.freq")) << undone.body;
    }
    const auto back = forwardedEvents.Next(IsSetting);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["setting"], "in.B.peq.2.freq");
    EXPECT_EQ((*back)["source"], "undo");
    EXPECT_EQ(servicetest::Get(forwarded.Port(), "/api/v1/devices/0/history").Doc()["done"], 1);
    const auto image = [](devsim::DeviceSim& d) { return d.image; };
    EXPECT_EQ(patchedSim.Device(image), forwardedSim.Device(image));
    EXPECT_EQ(Get(forwarded, "in.B.peq.2.freq"), Get(patched, "in.B.peq.2.freq"));
    // Nothing left to redo twice.
    ASSERT_EQ(Http(forwarded.Port(), "POST", "/api/v1/devices/0/redo").status, 200);
    EXPECT_EQ(Http(forwarded.Port(), "POST", "/api/v1/devices/0/redo").status, 409);
}

// The settings whose values differ between two images, as the daemon holds
// them (read: every field within its range).
std::set<std::string> Differing(unit::Image a, unit::Image b) {
    unit::ClampImage(a);
    unit::ClampImage(b);
    ostrel::LQuietServices quiet;
    LUnitControl ma(quiet), mb(quiet);
    ma.image = a;
    mb.image = b;
    std::set<std::string> names;
    for (const ostrel::settings::Setting& s : ostrel::settings::All())
        if (!s.row->writeOnly && s.row->current(ma, s.target) != s.row->current(mb, s.target))
            names.insert(s.name);
    return names;
}

// One processor served as the daemon serves it by default, and a client of
// its event stream past its hello.
class ServiceHeld : public ServiceCurrent {
  protected:
    void SetUp() override {
        Start(daemon);
        ASSERT_TRUE(ws.Open());
        ASSERT_TRUE(ws.Next(IsHello));
    }
    Sim sim{Medium::Net};
    Daemon daemon{{sim.Link()}};
    WsClient ws{daemon.Port(), "/api/v1/devices/0/events"};
};

TEST_F(ServiceHeld, AForwardedRecallIsReadBackOnceWithAnEventPerSettingThatDiffers) {
    const auto [before, recalled] =
        sim.Device([](devsim::DeviceSim& d) { return std::pair(d.image, d.presets[4].image); });
    const std::set<std::string> differ = Differing(before, recalled);
    ASSERT_FALSE(differ.empty());
    const std::size_t mark = sim.Journal().size();
    const BSTM answer = ForwardOne(daemon, CM_MCS_CMD(1, mcs::RecallPreset, 5));
    ASSERT_GT(answer.size(), kFrameCodeAt);
    EXPECT_EQ(answer[kFrameCodeAt], mcs::Ack);
    const auto preset = ws.Next([](const Json& m) { return m.value("type", "") == "preset"; });
    ASSERT_TRUE(preset);
    EXPECT_EQ((*preset)["preset"]["number"], 5);
    std::multiset<std::string> moved;
    for (const Json& m : Drain(ws, IsSetting)) {
        EXPECT_EQ(m["source"], "forward") << m.dump();
        moved.insert(m["setting"].get<std::string>());
    }
    EXPECT_EQ(moved, std::multiset<std::string>(differ.begin(), differ.end()));
    // One whole read (preset flags, names, FIR image, parameters) after the recall.
    const journal::Journal sent = Since(sim.Journal(), mark);
    EXPECT_EQ(CountOf(sent, mcs::ReadPresetFlags), 1);
    EXPECT_EQ(CountOf(sent, mcs::RecallPreset), 1);
    EXPECT_EQ(Get(daemon, "in.C.gain"), "-5.0dB");
}

TEST_F(ServiceHeld, AChangeAtTheProcessorsFrontReachesEveryClient) {
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int k = 0; k < 3; ++k) {
        clients.push_back(std::make_unique<WsClient>(daemon.Port(), "/api/v1/devices/0/events"));
        ASSERT_TRUE(clients.back()->Next(IsHello));
    }
    const std::string was = Get(daemon, "out.2.gain");
    // A gain turned at the front panel: output 2 to -6 dB.
    sim.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(5) + unit::kOutGain, 220);
    });
    for (auto& ws : clients) {
        const auto gain =
            ws->Next([](const Json& m) { return m.value("setting", "") == "out.2.gain"; });
        ASSERT_TRUE(gain);
        EXPECT_EQ(*gain, (Json{{"type", "setting"},
                               {"setting", "out.2.gain"},
                               {"value", "-6.0dB"},
                               {"before", was},
                               {"source", "device"}}));
    }
    EXPECT_EQ(Get(daemon, "out.2.gain"), "-6.0dB");
    // A preset recalled at the front: the preset, then what it brought.
    sim.Device([](devsim::DeviceSim& d) {
        d.image = d.presets[4].image;
        d.fir[0] = d.fir[5];
        d.currentPreset = 5;
    });
    for (auto& ws : clients) {
        const auto preset = ws->Next([](const Json& m) { return m.value("type", "") == "preset"; });
        ASSERT_TRUE(preset);
        EXPECT_EQ((*preset)["preset"]["number"], 5);
        const auto gain =
            ws->Next([](const Json& m) { return m.value("setting", "") == "in.C.gain"; });
        ASSERT_TRUE(gain);
        EXPECT_EQ((*gain)["value"], "-5.0dB");
        EXPECT_EQ((*gain)["source"], "device");
    }
    EXPECT_EQ(servicetest::Get(daemon.Port(), "/api/v1/devices/0").Doc()["preset"]["number"], 5);
    // The history of the clients' edits starts afresh on what the processor changed.
    ASSERT_EQ(Patch(daemon, R"({"out.1.mute": "on"})").status, 200);
    sim.Device([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(4) + unit::kOutGain, 200);
    });
    ASSERT_TRUE(
        clients[0]->Next([](const Json& m) { return m.value("setting", "") == "out.1.gain"; }));
    EXPECT_EQ(servicetest::Get(daemon.Port(), "/api/v1/devices/0/history").Doc()["done"], 0);
}

// From now on the processor refuses the second gain it is sent.
void RefuseSecondGain(Sim& sim) {
    sim.Device([](devsim::DeviceSim& d) {
        devsim::OddAnswer odd;
        odd.request = mcs::Gain;
        odd.occurrence = 2;
        odd.twist = devsim::Twist::Refused;
        d.AnswerOddlyFromNow(odd);
    });
}

TEST_F(ServiceHeld, ARefusedEditIsAnsweredSoAndTheModelHoldsWhatWentThrough) {
    const std::string was = Get(daemon, "out.4.gain");
    // The second gain of the edit is refused by the processor.
    RefuseSecondGain(sim);
    const HttpReply r = Patch(daemon, R"({"out.3.gain": "-3dB", "out.4.gain": "-4dB"})");
    EXPECT_EQ(r.status, 422) << r.body;
    EXPECT_EQ(r.Doc()["error"], "refused") << r.body;
    // What went through is held, and nothing else; the events say so alone.
    EXPECT_EQ(Get(daemon, "out.3.gain"), "-3.0dB");
    EXPECT_EQ(Get(daemon, "out.4.gain"), was);
    const std::vector<Json> events = Drain(ws, IsSetting);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["setting"], "out.3.gain");
    EXPECT_EQ(events[0]["source"], "api");
    // And the processor goes on: the next edit is answered.
    EXPECT_EQ(Patch(daemon, R"({"out.4.gain": "-4dB"})").status, 200);
    EXPECT_EQ(Get(daemon, "out.4.gain"), "-4.0dB");
}

// An undo the processor refuses half-way: what it took of the undo goes
// back, so that it holds the step the history still says is done, and the
// step undoes whole once the processor takes it.
TEST_F(ServiceHeld, AnUndoRefusedHalfWayIsTakenBackAndTheStepKept) {
    const std::string was3 = Get(daemon, "out.3.gain"), was4 = Get(daemon, "out.4.gain");
    ASSERT_EQ(Patch(daemon, R"({"out.3.gain": "-3dB", "out.4.gain": "-4dB"})").status, 200);
    const auto gainOf = [&](int channel) {
        return sim.Device([channel](devsim::DeviceSim& d) {
            return unit::ReadU16(d.image, unit::RecordOffset(channel) + unit::kOutGain);
        });
    };
    const int step3 = gainOf(6), step4 = gainOf(7);
    // The undo's second gain is refused.
    RefuseSecondGain(sim);
    const HttpReply refused = Http(daemon.Port(), "POST", "/api/v1/devices/0/undo");
    EXPECT_EQ(refused.status, 422) << refused.body;
    EXPECT_NE(refused.Doc().value("detail", "").find("taken back"), std::string::npos)
        << refused.body;
    // The processor and the daemon hold the step, and the history keeps it.
    EXPECT_EQ(gainOf(6), step3);
    EXPECT_EQ(gainOf(7), step4);
    EXPECT_EQ(Get(daemon, "out.3.gain"), "-3.0dB");
    EXPECT_EQ(Get(daemon, "out.4.gain"), "-4.0dB");
    EXPECT_EQ(servicetest::Get(daemon.Port(), "/api/v1/devices/0/history").Doc()["done"], 1);
    // Taken now, the undo goes whole.
    const HttpReply undone = Http(daemon.Port(), "POST", "/api/v1/devices/0/undo");
    EXPECT_EQ(undone.status, 200) << undone.body;
    EXPECT_EQ(Get(daemon, "out.3.gain"), was3);
    EXPECT_EQ(Get(daemon, "out.4.gain"), was4);
    EXPECT_EQ(servicetest::Get(daemon.Port(), "/api/v1/devices/0/history").Doc()["done"], 0);
}

}  // namespace ServiceCurrentTest
