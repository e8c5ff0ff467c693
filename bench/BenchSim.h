#pragma once
// What the measuring programs that run against the simulated device share:
// their options (`--name VALUE`, every one they take given), the median of
// their runs, and the simulated unit on loopback TCP they measure against.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DeviceSim.h"
#include "NetDevice.h"

namespace bench {

// One option a program takes: its name and what its value is ("--ostrel",
// "PATH"), for the usage line.
using Option = std::pair<const char*, const char*>;

// The values of `options`, in their order; when one is missing, the usage
// line ("usage: PROGRAM --ostrel PATH") on standard error and nothing.
inline std::optional<std::vector<std::string>> TakeOptions(int argc, char** argv,
                                                           const char* program,
                                                           const std::vector<Option>& options) {
    std::vector<std::string> values(options.size());
    for (int i = 1; i + 1 < argc; ++i)
        for (std::size_t k = 0; k < options.size(); ++k)
            if (argv[i] == std::string(options[k].first)) values[k] = argv[i + 1];
    if (std::none_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); }))
        return values;
    std::string usage = std::string("usage: ") + program;
    for (const auto& [name, what] : options) usage += std::string(" ") + name + " " + what;
    std::fprintf(stderr, "%s\n", usage.c_str());
    return std::nullopt;
}

// A filter of `taps` coefficients (0.5, 0.25, 0.166...) into a FIR memory
// at byte `at`, least significant byte first; the end word follows where
// the memory held one.
inline void PutFilter(devsim::DeviceSim::FirImage& fir, std::size_t at, int taps) {
    for (int i = 0; i < taps; ++i) {
        const auto w = std::bit_cast<std::uint32_t>(0.5f / float(i + 1));
        for (int b = 0; b < 4; ++b)
            fir[at + 4 * std::size_t(i) + std::size_t(b)] = std::uint8_t(w >> (8 * b));
    }
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

// A simulated unit listening on loopback TCP.
class SimulatedUnit {
  public:
    // False, told on standard error, when it does not listen. `setUp` sees
    // the device before it serves (a hook on its requests).
    bool Start(const char* program, const std::function<void(devsim::DeviceSim&)>& setUp = {}) {
        if (setUp) setUp(device_);
        if (net_.Start()) return true;
        std::fprintf(stderr, "%s: the simulator does not listen\n", program);
        return false;
    }
    // "127.0.0.1:PORT", and `ostrel`'s option for it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(net_.TcpPort()); }
    std::string NetOption() const { return "--net=" + Address(); }
    // Runs fn with the device under the simulator's lock (from any thread).
    template <class Fn>
    auto WithDevice(Fn&& fn) {
        return net_.WithDevice(std::forward<Fn>(fn));
    }

  private:
    devsim::DeviceSim device_;
    devsim::NetDevice net_{device_};
};

}  // namespace bench
