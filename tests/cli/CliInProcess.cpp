/*
 * Runs the ostrel command line inside this process against a given HID backend, with its standard
 * output and error going to temporary files that are read back and closed once the run returns.
 */
#include "CliInProcess.h"

#include <cstdio>
#include <optional>

#include "LCliRun.h"

namespace clitest {

namespace {

// The whole of a stream the run wrote, and the stream closed.
std::string Slurp(std::FILE* f) {
    if (f == nullptr) return {};
    // The run leaves the position at the end of what it wrote, so reading starts from the
    // beginning again.
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

}  // namespace

OstrelResult RunOstrelInProcess(const std::vector<std::string>& args, platform::HidBackend* hid,
                                std::map<std::string, std::string> env) {
    ostrel::cli::CliIo io;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    OstrelResult r;
    // Only startError is set here; the command never runs.
    if (io.out == nullptr || io.err == nullptr) {
        r.startError = "no temporary file for its output";
        if (io.out) std::fclose(io.out);
        if (io.err) std::fclose(io.err);
        return r;
    }
    // emplace leaves a caller's own LC_ALL in place.
    env.emplace("LC_ALL", "C.UTF-8");
    // The lambda holds its own copy of the map, so lookups during the run see only these
    // variables.
    io.env = [env](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
    };
    io.hidBackend = hid;
    r.status = ostrel::cli::RunOstrel(args, io);
    r.out = Slurp(io.out);
    r.err = Slurp(io.err);
    return r;
}

}  // namespace clitest
