#pragma once
// The ports an ostreld started with `--listen 127.0.0.1:0` (and `--forward
// 127.0.0.1:0`) took, read from what it says on standard error. Tests run side
// by side in one network namespace, so none names a port of its own: a port
// found free and handed over later may be taken in between by another test's
// connection.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

struct DaemonPorts {
    std::uint16_t listen = 0;
    std::uint16_t forward = 0;  // 0: no forwarding line
};

// From "ostreld: listening on 127.0.0.1:PORT" (or "[::1]:PORT") and, before it, "ostreld:
// forwarding NAME on 127.0.0.1:PORT"; nullopt until the listening line is
// there whole.
inline std::optional<DaemonPorts> PortsFromLog(const std::string& err) {
    const std::string mark = "listening on ";
    const auto at = err.find(mark);
    if (at == std::string::npos) return std::nullopt;
    // The port follows the address's last colon ("[::1]:PORT" has others).
    const auto end = err.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    const auto colon = err.rfind(':', end);
    if (colon == std::string::npos || colon < at + mark.size()) return std::nullopt;
    DaemonPorts ports;
    ports.listen = static_cast<std::uint16_t>(std::atoi(err.c_str() + colon + 1));
    const std::string forward = "forwarding ";
    if (const auto f = err.find(forward); f != std::string::npos && f < at) {
        const auto on = err.find(" on ", f);
        const auto c = on == std::string::npos ? on : err.find(':', on);
        if (c != std::string::npos && c < at)
            ports.forward = static_cast<std::uint16_t>(std::atoi(err.c_str() + c + 1));
    }
    return ports;
}

}  // namespace testsupport
