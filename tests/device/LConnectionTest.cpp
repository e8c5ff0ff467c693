// A processor's connection in process, over loopback TCP to the simulated
// device: an acknowledged edit is held as sent and heard once the processor
// holds it; a link group is read back as the window reads it; a refused edit
// leaves what went through; a connection kept current hears what the
// processor changed by itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "DeviceSim.h"
#include "JourneyDevice.h"
#include "LAssignments.h"
#include "LCmd.h"
#include "LConnection.h"
#include "LDeviceFiles.h"
#include "LEventLoop.h"
#include "NetDevice.h"

namespace l_connection_test {
namespace {

using namespace ostrel;
using namespace std::chrono_literals;
using Clock = device::LEventLoop::Clock;
using device::Assignment;

struct Heard : device::LConnectionListener {
    struct Item {
        std::string name, before, after, source;
    };
    std::vector<Item> items;
    int ends = 0;
    int presets = 0;
    void OnSettingChanged(const settings::Change& c) override {
        items.push_back({c.setting->name, c.before, c.after, std::string(c.source)});
    }
    void OnChangesEnd() override { ++ends; }
    void OnPresetsChanged() override { ++presets; }
};

// The simulated processor of the journeys on loopback, and a connection to it
// on this thread.
class Rig : public device::LConnectionHost {
  public:
    Rig() {
        journey::SetUpDevice(sim);
        EXPECT_TRUE(net.Start());
        target.kind = LinkKind::Net;
        target.host = "127.0.0.1";
        target.port = net.TcpPort();
        connection.AddListener(heard);
    }
    bool Connect(bool keepCurrent) {
        connection.KeepCurrent(keepCurrent);
        return connection.Connect(target, device::ReadScope::Everything);
    }
    // Requests of the code the processor has taken.
    int Count(std::uint8_t code) {
        net.WaitUntilTaken(5s);
        return net.WithDevice([code](devsim::DeviceSim& d) {
            return int(std::count_if(d.requests.begin(), d.requests.end(), [code](const BSTM& f) {
                return f.size() > kFrameCodeAt && f[kFrameCodeAt] == code;
            }));
        });
    }
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s) {
        return loop.RunUntil(pred, Clock::now() + limit);
    }
    void RunFor(std::chrono::milliseconds time) {
        loop.RunUntil([] { return false; }, Clock::now() + time);
    }
    std::vector<Assignment> Assignments(
        std::initializer_list<std::pair<const char*, const char*>> a) {
        std::vector<Assignment> out;
        for (const auto& [name, value] : a) {
            std::string why;
            auto one = device::NamedAssignment(name, value, "test", why);
            EXPECT_TRUE(one) << why;
            if (one) out.push_back(*one);
        }
        return out;
    }
    std::string Shown(const char* name) {
        const settings::Setting* s = settings::Find(name);
        return s->row->show(connection.Model(), s->target);
    }

    devsim::DeviceSim sim;
    devsim::NetDevice net{sim};
    device::LEventLoop loop;
    device::CommandFiles files{nullptr};
    Heard heard;
    device::LinkTarget target;
    device::LConnection connection{loop, nullptr, files, *this};
};

TEST(Connection, AnAcknowledgedEditIsHeldAsSentAndALinkGroupIsReadBack) {
    Rig r;
    ASSERT_TRUE(r.Connect(false)) << r.connection.failure;
    // The first read is the model's start: nothing moved.
    EXPECT_TRUE(r.heard.items.empty());
    const int chunks = r.Count(mcs::NextChunk), wholeReads = r.Count(mcs::ReadPresetFlags);
    auto gain = r.Assignments({{"out.3.gain", "-6dB"}});
    ASSERT_TRUE(r.connection.Apply(gain, "test")) << r.connection.failure;
    ASSERT_EQ(r.heard.items.size(), 1u);
    EXPECT_EQ(r.heard.items[0].name, "out.3.gain");
    EXPECT_EQ(r.heard.items[0].before, "-2.0dB");
    EXPECT_EQ(r.heard.items[0].after, "-6.0dB");
    EXPECT_EQ(r.heard.items[0].source, "test");
    EXPECT_EQ(r.heard.ends, 1);
    // Acknowledged: the processor holds it, and nothing was read back.
    EXPECT_EQ(r.Count(mcs::NextChunk), chunks);
    EXPECT_EQ(r.net.WithDevice([](devsim::DeviceSim& d) {
        return unit::ReadU16(d.image, unit::RecordOffset(6) + unit::kOutGain);
    }),
              220);
    // A new link group: the copies and masks, then 0x12 and the window's
    // whole re-read; the member's copied settings heard as the change's.
    r.heard = {};
    auto link = r.Assignments({{"out.4.link", "out.3"}});
    ASSERT_TRUE(r.connection.Apply(link, "test")) << r.connection.failure;
    EXPECT_EQ(r.Count(mcs::ReadPresetFlags), wholeReads + 1);
    EXPECT_EQ(r.Shown("out.4.gain"), "-6.0dB");
    EXPECT_EQ(r.heard.ends, 1);
    EXPECT_TRUE(std::all_of(r.heard.items.begin(), r.heard.items.end(),
                            [](const Heard::Item& i) { return i.source == "test"; }));
    EXPECT_TRUE(std::any_of(r.heard.items.begin(), r.heard.items.end(),
                            [](const Heard::Item& i) { return i.name == "out.4.gain"; }));
}

TEST(Connection, ARefusedEditLeavesWhatWentThroughAndTheLinkGoesOn) {
    Rig r;
    ASSERT_TRUE(r.Connect(true)) << r.connection.failure;
    const std::string was = r.Shown("out.4.gain");
    r.net.WithDevice([](devsim::DeviceSim& d) {
        devsim::OddAnswer odd;
        odd.request = mcs::Gain;
        odd.occurrence = 2;
        odd.twist = devsim::Twist::Refused;
        d.AnswerOddlyFromNow(odd);
    });
    auto both = r.Assignments({{"out.3.gain", "-3dB"}, {"out.4.gain", "-4dB"}});
    EXPECT_FALSE(r.connection.Apply(both, "test"));
    EXPECT_EQ(r.connection.failed, FailureKind::Refused);
    EXPECT_TRUE(r.connection.Online());
    // The model holds what the processor holds, and only that was heard.
    EXPECT_EQ(r.Shown("out.3.gain"), "-3.0dB");
    EXPECT_EQ(r.Shown("out.4.gain"), was);
    ASSERT_EQ(r.heard.items.size(), 1u);
    EXPECT_EQ(r.heard.items[0].name, "out.3.gain");
    // The next operation goes on as the refusal never was.
    auto again = r.Assignments({{"out.4.gain", "-4dB"}});
    EXPECT_TRUE(r.connection.Apply(again, "test")) << r.connection.failure;
    EXPECT_FALSE(r.connection.failed);
    EXPECT_EQ(r.Shown("out.4.gain"), "-4.0dB");
}

TEST(Connection, KeptCurrentItHearsWhatTheProcessorChangedByItself) {
    Rig r;
    ASSERT_TRUE(r.Connect(true)) << r.connection.failure;
    const int wholeReads = r.Count(mcs::ReadPresetFlags);
    // A gain turned at the front panel.
    r.net.WithDevice([](devsim::DeviceSim& d) {
        unit::WriteU16(d.image, unit::RecordOffset(5) + unit::kOutGain, 220);
    });
    ASSERT_TRUE(r.RunUntil([&] { return !r.heard.items.empty(); }));
    EXPECT_EQ(r.heard.items[0].name, "out.2.gain");
    EXPECT_EQ(r.heard.items[0].after, "-6.0dB");
    EXPECT_EQ(r.heard.items[0].source, "device");
    // One whole read, and nothing more once the model holds it again.
    r.RunFor(500ms);
    EXPECT_EQ(r.Count(mcs::ReadPresetFlags), wholeReads + 1);
    EXPECT_EQ(r.heard.items.size(), 1u);
    // A preset recalled at the front: the preset told, then what it brought.
    r.net.WithDevice([](devsim::DeviceSim& d) {
        d.image = d.presets[4].image;
        d.fir[0] = d.fir[5];
        d.currentPreset = 5;
    });
    ASSERT_TRUE(r.RunUntil([&] { return r.heard.presets > 0; }));
    EXPECT_EQ(r.connection.Sequences().currentPreset, 5);
    EXPECT_EQ(r.Shown("in.C.gain"), "-5.0dB");
}

}  // namespace
}  // namespace l_connection_test
