// `ostrel` over USB. The binary reaches USB through hidapi, so these run the
// command line in process, `RunOstrel` with the fake HID backend in place of
// hidapi: the same journeys as the window's, and the messages of a missing
// device.
#include <gtest/gtest.h>

#include <map>

#include "CliInProcess.h"
#include "CliRig.h"
#include "FakeHid.h"
#include "LCmd.h"
#include "LPresetFile.h"

namespace clitest {
namespace cli_usb_test {
namespace {

using devsim::DeviceSim;

// Each test gets a simulated device set up for the journeys and plugged into a fake HID backend;
// `path` is the path that Plug returned.
class CliUsb : public testing::Test {
  protected:
    CliUsb() {
        journey::SetUpDevice(device);
        path = backend.Plug(device);
    }
    journal::Journal Journal() {
        std::vector<BSTM> requests;
        // Reads the requests of the device as the backend holds it, then normalises them so they
        // compare with the window's recorded journal.
        backend.WithDevice(path, [&](DeviceSim& d) { requests = d.requests; });
        return journal::Normalise(journal::Journal(requests.begin(), requests.end()));
    }
    DeviceSim device;
    devsim::FakeHidBackend backend;
    std::string path;
    TempDir dir;
};

TEST_F(CliUsb, ReadIsTheWindowsConnect) {
    const std::string prs = dir.Path("usb.prs");
    // With `--usb` and no path, the run finds this backend's only plugged device.
    const auto r = RunOstrelInProcess({"--usb", "read", prs}, &backend);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(MatchesWindowFile("connect-saved.prs", ReadBytes(prs)));
    EXPECT_TRUE(MatchesWindowJournal("connect", Journal()));
}

TEST_F(CliUsb, StoreAtTheDevicesPath) {
    // The device's path given as a separate argument; Recall uses the `--usb=path` form instead.
    const auto r = RunOstrelInProcess({"--usb", path, "store", "8", "Main1"}, &backend);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Stored U08 \"Main1\"\n");
    EXPECT_TRUE(MatchesWindowJournal("store", Journal()));
}

TEST_F(CliUsb, Recall) {
    const auto r = RunOstrelInProcess({"--usb=" + path, "recall", "5"}, &backend);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(MatchesWindowJournal("recall", Journal()));
}

TEST_F(CliUsb, BackupIsTheWindowsUpload) {
    const std::string unt = dir.Path("usb.unt");
    const auto r = RunOstrelInProcess({"--usb", "backup", unt}, &backend);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(MatchesWindowDigest("upload-written.unt.sha256", ReadBytes(unt)));
    EXPECT_TRUE(MatchesWindowJournal("upload", Journal()));
}

TEST_F(CliUsb, ALockedDeviceTakesThePasswordFromTheEnvironment) {
    backend.WithDevice(path, [](DeviceSim& d) {
        // A locked device with a set password; the run can unlock it only through OSTREL_PASSWORD.
        d.lockState = d.lockMask = 0x01;
        d.adminPassword = {'1', '2', '3', '4'};
    });
    const auto r = RunOstrelInProcess({"--usb", "info"}, &backend, {{"OSTREL_PASSWORD", "1234"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Link:           USB, device ID 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Lock:           machine lock set"), std::string::npos) << r.out;
    // The password taken from the environment must not appear in the output.
    EXPECT_EQ(r.out.find("1234"), std::string::npos) << r.out;
}

// The first case has nothing plugged and the second has a device plugged under another path. Both
// must end with status 3, one stderr line with the message, and no request reaching the local
// device.
TEST_F(CliUsb, NoDeviceIsStatus3) {
    struct Case {
        std::vector<std::string> args;
        bool plugged;
        std::string word;
    };
    const Case cases[] = {
        {{"--usb", "info"}, false, "no processor on USB"},
        {{"--usb", "/dev/hidraw-ostrel-none", "info"}, true, "no processor on USB at"},
    };
    for (const Case& c : cases) {
        DeviceSim d;
        devsim::FakeHidBackend other;
        if (c.plugged) other.Plug(d);
        const auto r = RunOstrelInProcess(c.args, &other);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_TRUE(OneLineWith(r.err, c.word));
        EXPECT_TRUE(d.requests.empty());
    }
}

}  // namespace
}  // namespace cli_usb_test
}  // namespace clitest
