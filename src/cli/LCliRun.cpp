/*
 * Runs one command line: it parses the arguments, answers --help or --version with nothing else
 * done, then chooses the code page of names and sends the command on to discovery, the offline PEQ
 * import or a device session. ChooseCodePage sets shared state that every later name decode uses,
 * so it must run before any command. Each refusal, including one from parsing, goes through an
 * Output so that --json still gets its document.
 */
#include "LCliRun.h"

#include <algorithm>

#include "LCliArgs.h"
#include "LCliDiscover.h"
#include "LCliOutput.h"
#include "LCliPeq.h"
#include "LCliSession.h"
#include "LEventLoop.h"
#include "LNameCodec.h"
#include "LPackageVersion.h"
#include "LPresetFile.h"

namespace ostrel::cli {

namespace {

// The code page of names, as the editor chooses it: the setting codePage of
// [names] in its settings file, else the one of the locale.
void ChooseCodePage(CliIo& io) {
    // Without an env function (io.env empty) every variable reads as unset, so only the locale
    // default "C" remains.
    auto env = [&](const char* name) { return io.env ? io.env(name) : std::nullopt; };
    std::string dir;
    // A non-empty XDG_CONFIG_HOME wins over HOME/.config; with neither, dir stays empty and the
    // settings file is never read.
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty())
        dir = *x;
    else if (auto h = env("HOME"); h && !h->empty())
        dir = *h + "/.config";
    BSTM bytes;
    if (!dir.empty() &&
        ReadRegularFile(dir + "/Ostrel/Editor.conf", 0, 64 * 1024, bytes) == FileReadStatus::Ok) {
        std::string section;
        std::string text(bytes.begin(), bytes.end());
        std::size_t at = 0;
        // The `<=` reads a last line without '\n': for "a\nb" the lines are "a" (at becomes 2) and
        // "b" (end 3, at becomes 4), then the loop stops.
        while (at <= text.size()) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            std::string line = text.substr(at, end - at);
            at = end + 1;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // "[]" is too short to be a header, so it keeps the current section.
            if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
                section = line.substr(1, line.size() - 2);
                continue;
            }
            const auto eq = line.find('=');
            if (section != "names" || eq == std::string::npos) continue;
            std::string key = line.substr(0, eq);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            if (key != "codePage") continue;
            std::string value = line.substr(eq + 1);
            value.erase(0, value.find_first_not_of(' '));
            // stoi throws on text that is no number or out of int range; that and a number naming
            // no code page both go on with the later lines.
            try {
                if (auto page = NameCodePageOfNumber(std::stoi(value))) {
                    SetNameCodePage(*page);
                    return;
                }
            } catch (...) {
            }
        }
    }
    std::string locale = "C";
    // The first non-empty of LC_ALL, LC_CTYPE and LANG decides, else "C".
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (auto v = env(name); v && !v->empty()) {
            locale = *v;
            break;
        }
    }
    SetNameCodePage(NameCodePageOfLocale(locale));
}

int Discover(const Invocation& inv, CliIo& io) {
    Output out(io.out, io.err, inv.json, inv.command);
    DiscoverOptions options;
    options.targets = inv.to;
    std::string error;
    const std::vector<DiscoveredProcessor> found = DiscoverProcessors(options, error);
    // An interrupt is checked first, so a signal reports its own status even when discovery also
    // set an error.
    if (device::LEventLoop::Interrupted())
        return out.Fail(ExitStatus(FailureKind::Interrupted), "interrupted");
    if (!error.empty()) return out.Fail(ExitStatus(FailureKind::NoProcessor), error);
    Json list = Json::array();
    for (const DiscoveredProcessor& p : found) {
        out.Line({p.address, std::to_string(p.port), p.identity});
        list.push_back(Json::object(
            {{"address", p.address}, {"port", int(p.port)}, {"identity", p.identity}}));
    }
    out.Doc()["processors"] = list;
    // With --json, the empty "processors" array is already in the document beside the failure.
    if (found.empty())
        return out.Fail(ExitStatus(FailureKind::NoProcessor),
                        "no processor answered the discovery probes");
    return out.Done();
}

}  // namespace

int RunOstrel(std::span<const std::string> args, CliIo& io) {
    std::string error;
    const Invocation inv = ParseArguments(args, error);
    if (!error.empty()) {
        // One line, as every other refusal; a document too for a script,
        // wherever --json stands on the line.
        Output out(io.out, io.err, inv.json, inv.command);
        return out.Fail(kUsage, error + " (see ostrel --help)");
    }
    if (inv.help || inv.version) {
        // Text, or with --json the one document that stdout always is then.
        const std::string text = !inv.help             ? VersionText()
                                 : inv.command.empty() ? GeneralHelp()
                                                       : CommandHelp(inv.command);
        if (!inv.json) return WriteOutput(io.out, io.err, text);
        Output out(io.out, io.err, true, inv.command);
        if (inv.help)
            out.Doc()["help"] = text;
        else
            out.Doc()["version"] = PackageVersion;
        return out.Done();
    }
    ChooseCodePage(io);
    if (inv.id == Command::Discover) return Discover(inv, io);
    // A dry run with a link reads the processor's bands to show them beside the new ones.
    if (inv.id == Command::PeqImport && ((inv.dryRun && !inv.link) || inv.into))
        return RunPeqImportOffline(inv, io);
    return RunDeviceCommand(inv, io);
}

}  // namespace ostrel::cli
