#pragma once
// The serial ports the system lists, read afresh at each call: the terminal
// devices under /sys/class/tty that have a device behind them (a `device`
// link). Virtual consoles and pseudo-terminals have none and are not listed,
// nor are the legacy UART slots that report no UART (`type` 0).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Device paths (devDir + "/" + name), sorted by ascending port number, names
// of equal number in name order.
std::vector<std::string> ListSerialPorts(const std::string& sysClassTty = "/sys/class/tty",
                                         const std::string& devDir = "/dev");

// The number a port name ends in (ttyS3 gives 3, /dev/ttyUSB12 gives 12,
// /dev/pts/4 gives 4); -1 when it ends in no digit.
int SerialPortIndex(std::string_view name);

// The port number the serial link is opened with, counted from 1 as the
// device's own numbering is (the first port, ttyS0 or ttyUSB0, is port 1).
inline int SerialPortNumber(std::string_view name) {
    const int index = SerialPortIndex(name);
    return index < 0 ? 0 : index + 1;
}

}  // namespace platform
