/*
 * Entries of the tty class directory that have a device behind them are scanned, legacy slots
 * whose type file reads 0 are dropped, and the rest are sorted by the trailing number
 * SerialPortIndex extracts before devDir is prefixed to each.
 */
#include "SerialPortList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

int SerialPortIndex(std::string_view name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return -1;
    int value = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        // Checked before multiplying: at most 100000000 * 10 + 9 = 1000000009, within int.
        if (value > 100000000) return -1;  // no port has such a number
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

namespace {

// A legacy UART slot that the kernel registers whether or not a UART is
// fitted reports type 0 (no UART found).
bool ReportsNoUart(const fs::path& entry) {
    std::ifstream in(entry / "type");
    int type = -1;
    // A missing or unreadable type file leaves type at -1, so the entry is kept.
    return in && (in >> type) && type == 0;
}

}  // namespace

std::vector<std::string> ListSerialPorts(const std::string& sysClassTty,
                                         const std::string& devDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        std::error_code e2;
        if (!fs::exists(entry / "device", e2)) continue;
        if (ReportsNoUart(entry)) continue;
        names.push_back(entry.filename().string());
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int na = SerialPortIndex(a), nb = SerialPortIndex(b);
        // Names without a number index -1 and sort first; ttyUSB2 precedes ttyS10, and on equal
        // numbers the name decides.
        return na != nb ? na < nb : a < b;
    });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const auto& n : names) paths.push_back(devDir + "/" + n);
    return paths;
}

}  // namespace platform
