// The serial port list read from a sysfs-like tree, and the port numbers.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SerialPortList.h"

namespace serial_port_list_test {

namespace fs = std::filesystem;

namespace {

class FakeSysfs : public testing::Test {
  protected:
    // A directory of its own: the tests run in parallel processes, which can
    // share a time-based seed and, under a sanitizer, their heap addresses.
    FakeSysfs() {
        std::string t = (fs::temp_directory_path() / "ostrel-tty-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        root = t;
        fs::create_directories(root / "devices" / "usb");
    }
    ~FakeSysfs() override { fs::remove_all(root); }
    // A class entry; with a device link when `device`, with a `type` file when type >= 0.
    void Add(const std::string& name, bool device, int type = -1) {
        const fs::path dir = root / "class" / name;
        fs::create_directories(dir);
        if (device) fs::create_directory_symlink(root / "devices" / "usb", dir / "device");
        if (type >= 0) std::ofstream(dir / "type") << type << "\n";
    }
    std::vector<std::string> List() {
        return platform::ListSerialPorts((root / "class").string(), "/dev");
    }
    fs::path root;
};

TEST_F(FakeSysfs, ListsPortsWithADeviceInAscendingNumber) {
    Add("ttyUSB10", true);
    Add("ttyS1", true, 4);
    Add("ttyS0", true, 0);  // a legacy slot with no UART behind it
    Add("ttyUSB2", true);
    Add("ttyACM1", true);
    Add("tty5", false);  // a virtual console
    Add("ptmx", false);
    Add("console", false);
    EXPECT_EQ(List(), (std::vector<std::string>{"/dev/ttyACM1", "/dev/ttyS1", "/dev/ttyUSB2",
                                                "/dev/ttyUSB10"}));
}

TEST_F(FakeSysfs, AMissingTreeListsNothing) {
    EXPECT_TRUE(platform::ListSerialPorts((root / "absent").string()).empty());
    EXPECT_TRUE(List().empty());
}

TEST(SerialPortNumber, IsTheTrailingNumberCountedFromOne) {
    struct Case {
        const char* name;
        int index, number;
    } cases[] = {
        {"/dev/ttyS0", 0, 1},       {"/dev/ttyUSB12", 12, 13}, {"/dev/pts/4", 4, 5},
        {"ttyACM3", 3, 4},          {"/dev/ttyS", -1, 0},      {"", -1, 0},
        {"ttyS99999999999", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SerialPortIndex(c.name), c.index) << c.name;
        EXPECT_EQ(platform::SerialPortNumber(c.name), c.number) << c.name;
    }
}

}  // namespace

}  // namespace serial_port_list_test
