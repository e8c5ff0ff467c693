/*
 * Turns the ostrel tool's arguments into an Invocation and writes its help texts, both from the
 * one table of commands. ParseArguments first scans every argument, taking known options wherever
 * they stand and collecting the rest as the command and its operands, and keeps the first fault
 * found. It then joins the two-word peq commands and looks the command up with Find. Finally it
 * checks the operand count, preset number, channel, and which options and link the command may
 * take. GeneralHelp and CommandHelp format the same entries' synopses, summaries and texts.
 */
#include "LCliArgs.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "LChannelName.h"
#include "LConstants.h"
#include "LNetDiscovery.h"
#include "LPackageVersion.h"

namespace ostrel::cli {

namespace {

// One command of the tool: its name as typed (two words for the peq commands), its usage and help
// texts, and the rules ParseArguments checks its operands against.
struct CommandInfo {
    Command id;
    const char* name;
    const char* synopsis;
    const char* summary;  // one sentence, for the list of commands
    const char* text;     // what `ostrel COMMAND --help` says beside the usage
    // Whether the command talks to a processor: the usage texts then show LINK, and ParseArguments
    // requires or refuses --net, --serial or --usb according to it.
    bool link;
    // Bounds on the operands after the command name, counted after the peq words are joined:
    // recall takes exactly 1, get 1 to 1000.
    int minArgs, maxArgs;
    int firstPreset;  // the preset number comes first, from this one to 30; -1: none
};

// The texts are wrapped to fit 80 columns, and say what the manual page says.
constexpr CommandInfo kCommands[] = {
    {Command::Discover, "discover", "discover [--to ADDR[:PORT]]...",
     "Lists the processors that answer the discovery probes.",
     "Lists the processors that answer the discovery probes within about 2 s: one\n"
     "line for each address and port that answered, with the address, the UDP port\n"
     "and what it answered, between tabs. The probes go to the broadcast address\n"
     "of every local network and to the discovery multicast group. With --to they\n"
     "go to that IPv4 address instead (port 30303 unless given), for a processor on\n"
     "a routed network or the simulator; --to may be given several times, and all\n"
     "its addresses are probed in the same 2 s. Needs no link. Status 3 when no\n"
     "processor answered, and at once on a machine whose only network is loopback.\n",
     false, 0, 0, -1},
    {Command::Info, "info", "info", "Shows the processor's identity, presets and lock state.",
     "Shows the processor's identity, its current preset, the names of F00 and\n"
     "U01..U30 with the presets that are stored, and its lock state. A control\n"
     "character in the processor's texts shows escaped (\\x1b); --json gives the\n"
     "texts as they are.\n",
     true, 0, 0, -1},
    {Command::Read, "read", "read FILE", "Saves the live settings to a preset file.",
     "Reads the live settings and the FIR memories and saves them as a preset file\n"
     "(.prs), as the editor's File > Save saves them after its connect. FILE is\n"
     "used as given, with no extension added; - writes the file on standard output.\n"
     "The file is written whole or not at all.\n",
     true, 1, 1, -1},
    {Command::Write, "write", "write FILE", "Sends a preset file to the live settings.",
     "Sends a preset file (.prs) to the live settings, as the editor's File > Open\n"
     "does while connected; - reads the file from standard input. A file of the\n"
     "wrong size or kind is refused before anything is sent. Interrupted, the\n"
     "processor may hold a partial transfer.\n",
     true, 1, 1, -1},
    {Command::Recall, "recall", "recall N", "Recalls preset N: 0 is F00, 1..30 are U01..U30.",
     "Recalls preset N: 0 the factory preset (F00), 1..30 a stored preset\n"
     "(U01..U30). N is decimal digits alone.\n",
     true, 1, 1, 0},
    {Command::Store, "store", "store N NAME",
     "Stores the live settings as preset N (1..30) under NAME.",
     "Stores the live settings as preset N (1..30) under NAME: at most 14 bytes in\n"
     "the code page of names (see the manual), cut at a character boundary. A\n"
     "character that code page cannot hold, and a control character, are refused.\n",
     true, 2, 2, 1},
    {Command::Backup, "backup", "backup FILE", "Saves the whole unit to a unit file.",
     "Saves the whole unit (every stored preset with its FIR memory) to a unit file\n"
     "(.unt), as the editor's Upload does. FILE is used as given, with no extension\n"
     "added; - writes the file on standard output. The file is written whole or\n"
     "not at all.\n",
     true, 1, 1, -1},
    {Command::Restore, "restore", "restore FILE",
     "Sends a unit file to the processor, which restarts.",
     "Sends a unit file (.unt) to the processor, as the editor's Download does; -\n"
     "reads the file from standard input. The processor restarts at the end. A\n"
     "file of the wrong size or kind is refused before anything is sent.\n"
     "Interrupted, the processor may hold a partial transfer.\n",
     true, 1, 1, -1},
    {Command::Get, "get", "get NAME...", "Prints settings by name (a * picks a family).",
     "Prints each named setting of the live processor as NAME=VALUE, in the units\n"
     "and words the editor shows. A * stands for a whole part of a name\n"
     "(in.*.mute, out.3.peq.*.gain) or, last, for the rest (out.3.*). The\n"
     "connection reads the parameter image alone. ostrel names lists every name.\n",
     true, 1, 1000, -1},
    {Command::Set, "set", "set NAME=VALUE... | set --file FILE",
     "Sets settings by name as the editor does.",
     "Sets each setting to its value, in order, with the requests the editor sends\n"
     "for the same edit typed or clicked in its window, byte for byte; a setting\n"
     "of a linked channel moves its link group, as in the editor. A value is typed\n"
     "as in the editor's box (-6, -6dB, 1.2k, 3.062ms, Low Shelf, on) and becomes\n"
     "the step the editor makes of it. --file FILE takes NAME=VALUE lines (what\n"
     "show prints; - is standard input; blank lines and # comments are skipped).\n"
     "Every assignment is checked before anything is sent: an unknown name, a\n"
     "value of the wrong form or out of range, or an edit the editor's controls\n"
     "cannot make in the processor's state is refused with status 2; FIR filters\n"
     "beyond the 4096-tap budget with status 1; and nothing is sent. Prints what\n"
     "the processor holds afterwards, read back, with every setting that moved.\n",
     true, 0, 1000, -1},
    {Command::Show, "show", "show [FILE] [--preset N]", "Prints every setting, live or of a file.",
     "Prints every setting as NAME=VALUE, one a line, in a fixed order: of the live\n"
     "processor, or of FILE, a preset file or preset N of a unit file (--preset N);\n"
     "- reads the file from standard input. What show prints, set --file takes back.\n"
     "A file holds no delay unit, interfaces or EQ bypass: those lines are live only.\n",
     true, 0, 1, -1},
    {Command::Diff, "diff", "diff A B [--preset N]", "Compares two sets of settings.",
     "Prints NAME: A -> B for every setting that differs between A and B, each a\n"
     "preset file, a unit file (its preset N, --preset N), or live for the\n"
     "processor. Status 0 when none differ, 1 when some do, as diff(1).\n",
     true, 2, 2, -1},
    {Command::Names, "names", "names [PATTERN]", "Lists the names of the settings.",
     "Lists every setting's name, or those PATTERN picks (as get takes it), with\n"
     "what it takes. Needs no link.\n",
     false, 0, 1, -1},
    {Command::PeqImport, "peq import",
     "peq import CHANNEL FILE [--reset-rest] [--dry-run] [--into FILE.prs]\n"
     "             [--section NAME] [--processor-values]",
     "Sets a channel's PEQ bands from a filter text file.",
     "Reads the filters a room-measurement program exports as text (\"Filter 1: ON PK\n"
     "Fc 63.5 Hz Gain -5.2 dB Q 4.32\", one a line; - is standard input), maps each\n"
     "as the audio-cookbook filter it names, turns it into the processor's own\n"
     "definition of the band type, places it on the processor's steps as the band\n"
     "closest to the file's filter, and sends the bands as the editor's band editor\n"
     "sends them, band 1 first. CHANNEL is in.A..in.D or out.1..out.8. It prints,\n"
     "per band, the file's values and the processor's, and the largest difference\n"
     "of the bands from the file's filters, 20 Hz to 20 kHz (below -20 dB a curve\n"
     "counts as -20 dB). Preamp changes the channel gain by as much; lines of a\n"
     "system equaliser that are no filters are left out with a note. A filter the\n"
     "processor cannot take (a type it has no band for, more filters than bands, a\n"
     "value beyond its range) refuses the file, with its line, before anything is\n"
     "sent.\n"
     "  --reset-rest        the bands the file leaves out become flat and bypassed\n"
     "  --dry-run           prints the report and sends nothing; with a link, beside\n"
     "                      the processor's current bands\n"
     "  --into FILE.prs     writes the bands into the preset file, not a processor\n"
     "  --section NAME      takes the filters under \"Channel: NAME\" (and those before\n"
     "                      any Channel line); a file with several is refused without\n"
     "  --processor-values  takes Fc and Q as the processor's own definitions (a file\n"
     "                      written for it), not as the cookbook's\n",
     true, 2, 2, -1},
    {Command::PeqExport, "peq export", "peq export CHANNEL",
     "Writes a channel's PEQ bands as filter text.",
     "Writes the channel's PEQ bands on standard output as the filter text a\n"
     "measurement program reads (a bypassed band is OFF); peq import reads it back\n"
     "to the same bands. CHANNEL is in.A..in.D or out.1..out.8.\n",
     true, 1, 1, -1},
};

// Linear search of kCommands by exact name; nullptr for a name not in the table, "peq" alone
// included.
const CommandInfo* Find(const std::string& name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// The number of an argument, or why it is none: "WHO takes WHAT LOW..HIGH, not 'TEXT'".
std::optional<int> NumberOf(const std::string& text, int low, int high, const std::string& who,
                            const char* what, std::string& error) {
    // When ParseNumber gives nothing, the message is built from the arguments: NumberOf("70000",
    // 1, 65535, "--net", "a port", e) sets e to "--net takes a port 1..65535, not '70000'". error
    // is written only on failure.
    const auto n = ParseNumber(text, low, high);
    if (!n)
        error = who + " takes " + what + " " + std::to_string(low) + ".." + std::to_string(high) +
                ", not '" + text + "'";
    return n;
}

// An IPv6 address as a host may be written: ::1, fe80::1%lo, [::1]:9761.
bool LooksLikeIpv6(const std::string& text) {
    // Only the host is tested. A bracketed form is cut to what lies inside, '[::1]:9761' to '::1',
    // and a '[' without ']' is not taken for IPv6; ParseHostPort then refuses it for its bracket.
    std::string host = text;
    if (host.size() > 1 && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos) return false;
        host = host.substr(1, close - 1);
    }
    // find gives npos without '%', and substr(0, npos) keeps the whole text; 'fe80::1%lo' becomes
    // 'fe80::1'.
    host = host.substr(0, host.find('%'));  // a zone
    in6_addr address{};
    // inet_pton returns 1 only for a valid IPv6 text, so an IPv4 address or a host name gives
    // false.
    return ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// HOST[:PORT] of an option; the port 1..65535.
bool ParseHostPort(const std::string& option, const std::string& text, std::string& host,
                   std::uint16_t& port, std::string& error) {
    // The processor's network is IPv4 alone.
    if (LooksLikeIpv6(text)) {
        error = option + " '" + text + "' is an IPv6 address: the processor is reached over IPv4";
        return false;
    }
    // Past the IPv6 test, a bracket or a second ':' means the text is not HOST[:PORT].
    if (text.find_first_of("[]") != std::string::npos ||
        std::count(text.begin(), text.end(), ':') > 1) {
        error = option + " takes HOST[:PORT], one host and at most one port, not '" + text + "'";
        return false;
    }
    // Without a colon, rfind gives npos, the host is the whole text, and port keeps the caller's
    // value, such as the TCP port --net sets beforehand.
    const auto colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos) {
        // The port is checked before the host, so ':0' reports the port, ':9761' the missing host,
        // and 'host:' fails as an empty port.
        const auto n = NumberOf(text.substr(colon + 1), 1, 65535, option, "a port", error);
        if (!n) return false;
        port = static_cast<std::uint16_t>(*n);
    }
    if (host.empty()) {
        error = "no host in '" + text + "'";
        return false;
    }
    return true;
}

}  // namespace

// Always returns the Invocation. A non-empty error afterwards means the line is wrong, and the
// fields may then be filled only in part.
Invocation ParseArguments(std::span<const std::string> args, std::string& error) {
    Invocation inv;
    // The whole line is read whatever it holds, so that --json, --help and
    // --version count wherever they stand; the first fault is the one told.
    std::string fault;
    // A second link option of any kind is a fault; the first link stays.
    auto setLink = [&](device::LinkTarget target) {
        if (inv.link) {
            fault = "give one link only (--net, --serial or --usb)";
            return;
        }
        inv.link = std::move(target);
    };
    // The first argument that is no option names the command; the rest are its operands, in order.
    auto operand = [&](const std::string& a) {
        if (inv.command.empty())
            inv.command = a;
        else
            inv.args.push_back(a);
    };
    // Set by a lone '--': every later argument is an operand, even '--json' or '--help'.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // fault holds only the fault of the previous argument. It is moved into error only while
        // error is still empty, so a later fault never replaces an earlier one; the last
        // argument's fault is taken after the loop.
        if (error.empty()) error = fault;
        fault.clear();
        const std::string& a = args[i];
        if (optionsEnded) {
            operand(a);
            continue;
        }
        // The value of an option: "--opt VALUE" or "--opt=VALUE". A next
        // argument that begins with "--" is an option, not a value (a value
        // that begins so is given as --opt=VALUE).
        auto value = [&](const char* option) -> std::optional<std::string> {
            // '--opt=VALUE' gives what follows '=', which may be empty: '--section=' gives an
            // empty section.
            const std::string prefix = std::string(option) + "=";
            if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
            if (a != option) return std::nullopt;
            // '--net --json' sets the fault "--net needs a value" and leaves i alone, so --json is
            // still read as an option on the next turn. '--id -5' takes -5 as the value, since
            // only '--' marks an option.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                fault = std::string(option) + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        // True for the exact option or its '=' form, so '--network' matches none of these and
        // falls through to the unknown-option test.
        auto is = [&](const char* option) {
            return a == option || a.rfind(std::string(option) + "=", 0) == 0;
        };
        if (a == "--") {
            optionsEnded = true;  // all that follows is the command and its arguments
        } else if (a == "--help" || a == "-h") {
            inv.help = true;
        } else if (a == "--version") {
            inv.version = true;
        } else if (a == "--json") {
            inv.json = true;
        } else if (is("--net")) {
            if (auto v = value("--net")) {
                device::LinkTarget t;
                t.kind = LinkKind::Net;
                // The default port is set before parsing; ParseHostPort replaces it only when the
                // text has ':PORT'.
                t.port = netd::kDeviceTcpPort;
                if (ParseHostPort("--net", *v, t.host, t.port, fault)) setLink(t);
            }
        } else if (is("--serial")) {
            if (auto v = value("--serial")) {
                device::LinkTarget t;
                t.kind = LinkKind::Serial;
                t.device = *v;
                setLink(t);
            }
        } else if (is("--usb")) {
            device::LinkTarget t;
            t.kind = LinkKind::Usb;
            // The path is optional: "--usb=PATH", or a path after it.
            if (a.rfind("--usb=", 0) == 0)
                t.device = a.substr(6);
            else if (i + 1 < args.size() && args[i + 1].rfind("/", 0) == 0)
                t.device = args[++i];
            // Without a path t.device stays empty. A following word that does not begin with '/',
            // as in '--usb info', is left for the next turn to read as the command.
            setLink(t);
        } else if (is("--id")) {
            // The device ID must be 1..254; a failure goes into fault through NumberOf.
            if (auto v = value("--id"))
                if (auto n = NumberOf(*v, 1, 254, "--id", "a device ID", fault)) inv.deviceId = *n;
        } else if (is("--password-file")) {
            if (auto v = value("--password-file")) inv.passwordFile = *v;
        } else if (is("--file")) {
            if (auto v = value("--file")) inv.settingsFile = *v;
        } else if (is("--preset")) {
            // The unit-file preset is 1..30, with no F00; it goes to unitPreset, apart from the
            // preset operand of recall and store.
            if (auto v = value("--preset"))
                if (auto n = NumberOf(*v, 1, 30, "--preset", "a preset number", fault))
                    inv.unitPreset = *n;
        } else if (a == "--dry-run") {
            inv.dryRun = true;
        } else if (a == "--reset-rest") {
            inv.resetRest = true;
        } else if (a == "--processor-values") {
            inv.processorValues = true;
        } else if (is("--section")) {
            if (auto v = value("--section")) inv.section = *v;
        } else if (is("--into")) {
            if (auto v = value("--into")) inv.into = *v;
        } else if (is("--to")) {
            // Each --to adds one target, so several are kept in order. A target is kept only when
            // ParseHostPort accepts it and netd::ParseIp accepts its host part.
            if (auto v = value("--to")) {
                ProbeTarget t;
                if (ParseHostPort("--to", *v, t.address, t.port, fault)) {
                    if (netd::ParseIp(t.address))
                        inv.to.push_back(t);
                    else
                        fault = "--to takes an IPv4 address, not '" + *v + "'";
                }
            }
        } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) &&
                   !(inv.command == "store" && !inv.args.empty())) {
            // A preset name may begin with '-' (store N -NAME), and no option
            // begins with a digit: "-1" is a number, out of range.
            // Its name only: what follows '=' may be a password typed where
            // none is taken, and it is never repeated.
            fault = "unknown option '" + a.substr(0, a.find('=')) + "'";
        } else {
            // Reached by a lone '-' (standard input), a word without a dash, and a '-' followed by
            // a digit. It is also reached, after 'store N', by any argument beginning with '-'
            // that is no known option, even '--foo'.
            operand(a);
        }
    }
    if (error.empty()) error = fault;
    // On a fault the command is not checked at all, so a wrong option is told before an unknown
    // command.
    if (!error.empty()) return inv;
    // "peq import" and "peq export" are commands of two words.
    if (inv.command == "peq" && !inv.args.empty() &&
        (inv.args.front() == "import" || inv.args.front() == "export")) {
        // 'peq import out.1 eq.txt' becomes command "peq import" with operands out.1 and eq.txt;
        // any other second word leaves the command "peq".
        inv.command += " " + inv.args.front();
        inv.args.erase(inv.args.begin());
    }
    if (inv.command == "peq") {
        // 'peq --help' returns with command "peq", for which CommandHelp gives both peq commands'
        // help.
        if (inv.help) return inv;
        error = "usage: ostrel LINK peq import CHANNEL FILE, or ostrel LINK peq export CHANNEL";
        return inv;
    }
    const CommandInfo* c = Find(inv.command);
    // An unknown command is a wrong command line however it is followed,
    // --help and --version included.
    if (c == nullptr && !inv.command.empty()) {
        error = "unknown command '" + inv.command + "'";
        return inv;
    }
    // --help and --version are honoured for a known command, or for none, before its operands are
    // counted, so 'store --help' needs no N or NAME.
    if (inv.help || inv.version) return inv;
    if (c == nullptr) {
        error = "no command given";
        return inv;
    }
    inv.id = c->id;
    const int n = static_cast<int>(inv.args.size());
    // Operands outside the entry's range give its usage line: 'recall' alone gives "usage: ostrel
    // LINK recall N", and 'names' shows no LINK.
    if (n < c->minArgs || n > c->maxArgs) {
        error = std::string("usage: ostrel ") + (c->link ? "LINK " : "") + c->synopsis;
        return inv;
    }
    // Only recall (0..30, F00 included) and store (1..30) take a preset first; args[0] exists
    // because both need at least one operand. NumberOf writes straight into error: 'recall 31'
    // gives "recall takes a preset number 0..30, not '31'".
    if (c->firstPreset >= 0) {
        const auto n =
            NumberOf(inv.args[0], c->firstPreset, 30, inv.command, "a preset number", error);
        if (!n) return inv;
        inv.preset = *n;
    }
    const bool peq = inv.id == Command::PeqImport || inv.id == Command::PeqExport;
    if (peq) {
        // Both peq commands need at least one operand, so args[0] is there to be read as the
        // channel.
        const auto channel = ParseChannelName(inv.args[0]);
        if (!channel) {
            error = inv.command + " takes a channel in.A..in.D or out.1..out.8, not '" +
                    inv.args[0] + "'";
            return inv;
        }
        inv.channel = *channel;
    }
    if (inv.id != Command::PeqImport &&
        (inv.dryRun || inv.resetRest || inv.into || !inv.section.empty() || inv.processorValues)) {
        // When several are given, the first in this order is named: --dry-run, --reset-rest,
        // --into, --processor-values, --section.
        error = std::string(inv.dryRun            ? "--dry-run"
                            : inv.resetRest       ? "--reset-rest"
                            : inv.into            ? "--into"
                            : inv.processorValues ? "--processor-values"
                                                  : "--section") +
                " belongs to peq import";
        return inv;
    }
    // show and diff need the processor only to read it; peq import's preset
    // file reads none, its dry run one only when given a link.
    const bool live = c->id == Command::Show ? inv.args.empty()
                      : c->id == Command::Diff
                          ? std::find(inv.args.begin(), inv.args.end(), kLive) != inv.args.end()
                      : c->id == Command::PeqImport ? !(inv.dryRun || inv.into)
                                                    : true;
    // A link may be given where the processor is read, and to peq import's dry run without --into.
    // For example, 'diff a.prs live' is live and needs a link, while 'show x.prs' is not live and
    // refuses one.
    const bool linkAllowed = live || (c->id == Command::PeqImport && inv.dryRun && !inv.into);
    // From here each failing check overwrites error, so of several faults the last one is told.
    // With a link, 'show x.prs --file y' ends with "--file belongs to set".
    if (c->link && live && !inv.link)
        error = "'" + inv.command + "' needs a link: --net, --serial or --usb";
    // Only show, diff and peq import can have live false. The reason names the case: "'names'
    // takes no link" for a command without one, " with --into" for peq import, and " with files
    // alone" for show and diff.
    if ((!c->link || !linkAllowed) && inv.link)
        error = "'" + inv.command + "' takes no link" +
                (!c->link                      ? std::string()
                 : c->id == Command::PeqImport ? std::string(" with --into")
                                               : std::string(" with files alone"));
    if (inv.settingsFile && inv.id != Command::Set) error = "--file belongs to set";
    // set takes either NAME=VALUE operands or --file; the two sides compare equal exactly when
    // both are given or neither is.
    if (inv.id == Command::Set && inv.settingsFile.has_value() == !inv.args.empty())
        error = "usage: ostrel LINK set NAME=VALUE... | set --file FILE";
    if (inv.unitPreset && inv.id != Command::Show && inv.id != Command::Diff)
        error = "--preset belongs to show and diff";
    if (!inv.to.empty() && inv.id != Command::Discover) error = "--to belongs to discover";
    return inv;
}

// Names in table order, the two-word peq commands among them.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandInfo& c : kCommands) names.emplace_back(c.name);
    return names;
}

std::string GeneralHelp() {
    std::string text =
        "Usage: ostrel [LINK] [--id N] [--json] COMMAND [ARGS]\n"
        "Scripts an Ostrel 4x8 DSP processor with the editor's own requests.\n"
        "\n"
        "LINK (one of):\n"
        "  --net HOST[:PORT]     the network over IPv4, TCP port 9761 unless given\n"
        "  --serial DEVICE       RS-232 at 115200 baud 8N1 (such as /dev/ttyUSB0)\n"
        "  --usb [PATH]          USB: the first processor found, or the hidraw node PATH\n"
        "\n"
        "Options:\n"
        "  --id N                the device ID, 1..254 (1 unless given)\n"
        "  --json                one JSON document on stdout (errors too), for scripts\n"
        "  --password-file FILE  a locked processor's password, the first line of FILE;\n"
        "                        else OSTREL_PASSWORD, else a prompt on the terminal\n"
        "  -h, --help            this text; ostrel COMMAND --help for a command\n"
        "  --version             the version\n"
        "  --                    the end of the options\n"
        "\n"
        "Commands:\n";
    // Summaries start at column 24. A line of at most 22 characters is padded to 24, leaving at
    // least two spaces; a longer one, such as '  discover [--to ADDR[:PORT]]...', gets a newline
    // and then 24 spaces.
    constexpr std::size_t kColumn = 24;
    for (const CommandInfo& c : kCommands) {
        std::string line = std::string("  ") + c.synopsis;
        // A long synopsis has its summary on a line of its own.
        if (line.size() + 2 > kColumn) line += "\n";
        // After the newline, size + kColumn adds exactly 24 spaces; otherwise the line is shorter
        // than 24 and is padded up to it.
        line.resize(line.back() == '\n' ? line.size() + kColumn : kColumn, ' ');
        text += line + c.summary + "\n";
    }
    text +=
        "\n"
        "N is decimal digits alone. FILE is used as given; - is standard input for\n"
        "write, restore, set --file, show and peq import, standard output for read\n"
        "and backup.\n"
        "NAME is a setting's name: ostrel names lists them (in.A.gain,\n"
        "out.3.peq.2.freq, out.3.mix.B.gain, ...).\n"
        "\n"
        "Exit status: 0 done; 1 the processor or a file refused, a lock held, the\n"
        "output was lost, or diff found settings that differ; 2 a wrong command line\n"
        "(nothing sent); 3 no processor, the link lost, or a wrong type or version;\n"
        "128+N ended by signal N (129 SIGHUP, 130 Ctrl+C, 141\n"
        "a closed pipe, 143 SIGTERM), after the end command when a link was open.\n"
        "\n"
        "Environment: OSTREL_PASSWORD (above); OSTREL_TEST_TIME_SCALE, a scale of\n"
        "the link's time-outs for tests, which ostrel tells on stderr when it is set.\n";
    return text;
}

std::string CommandHelp(const std::string& command) {
    // 'peq' alone, which has no entry, gets both peq commands' help one after the other; any other
    // unknown name gets the general help.
    if (command == "peq") return CommandHelp("peq import") + "\n" + CommandHelp("peq export");
    const CommandInfo* c = Find(command);
    if (c == nullptr) return GeneralHelp();
    // Commands that take a link also show LINK and --id in the usage; every command shows --json.
    std::string usage = std::string("Usage: ostrel ") + (c->link ? "LINK [--id N] " : "") +
                        "[--json] " + c->synopsis;
    // A long synopsis goes on below the usage, under its first word.
    constexpr std::size_t kWidth = 80;
    // While more than 80 characters remain after the last cut, the last space within them becomes
    // a newline and seven spaces, the width of 'Usage: '. The loop stops when no space lies after
    // the last cut, so a word longer than a line stays whole.
    for (std::size_t start = 0; usage.size() - start > kWidth;) {
        const std::size_t cut = usage.rfind(' ', start + kWidth);
        if (cut == std::string::npos || cut <= start) break;
        usage.replace(cut, 1, "\n       ");
        start = cut + 1;
    }
    return usage + "\n\n" + c->text;
}

std::string VersionText() {
    return std::string("ostrel ") + PackageVersion + "\n";
}

}  // namespace ostrel::cli
