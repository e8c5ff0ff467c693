/*
 * Checks argv before Qt starts. The first --help, -h or --version ends the scan, and every other
 * argument must be an option Qt takes for itself; the first one that is not becomes a UsageError
 * with a one-line message. A Qt option with a value also consumes the next argument, unchecked.
 */
#include "LStartOptions.h"

#include <string_view>

namespace ostrel {

namespace {

// The options Qt takes out of argv for itself. Qt reads "--name" as "-name",
// and the style options also as "-style=NAME".
constexpr std::string_view kQtOptionsWithValue[] = {
    // QGuiApplication
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "session",
    // QApplication
    "style", "stylesheet",
    // the X11 platform
    "display", "name", "geometry", "title", "icon"};
constexpr std::string_view kQtFlags[] = {"reverse", "sync", "nograb", "dograb", "widgetcount"};

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

StartRequest Wrong(std::string error) {
    return {StartAction::UsageError, std::move(error)};
}

}  // namespace

StartRequest ReadStartOptions(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") return {StartAction::Help, {}};
        if (arg == "--version") return {StartAction::Version, {}};
        // A lone '-' and any word without a leading dash are refused: 'foo' gives "unexpected
        // argument 'foo'".
        if (arg.size() < 2 || arg[0] != '-')
            return Wrong("unexpected argument '" + std::string(arg) + "'");
        // One or two dashes are dropped, so '--display' and '-display' both match "display";
        // '---sync' keeps a dash and is unknown.
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        if (IsOneOf(name, kQtFlags)) continue;
        if (name.starts_with("style=") || name.starts_with("stylesheet=")) continue;
        if (IsOneOf(name, kQtOptionsWithValue)) {
            // With argv {prog, "-display"}, i is 1 and argc 2, so no value is left and the option
            // is refused.
            if (i + 1 >= argc) return Wrong("option '" + std::string(arg) + "' needs a value");
            ++i;
            continue;
        }
        return Wrong("unknown option '" + std::string(arg) + "'");
    }
    // A default StartRequest: Run with no error.
    return {};
}

const char* EditorHelpText() {
    return "Usage: ostrel-editor [OPTION]...\n"
           "Edit the settings of the Ostrel 4-in, 8-out FIR DSP processor over USB,\n"
           "RS-232 or the network, or try the editor offline in demo mode.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Qt's own options (-platform, -display, -style, -stylesheet, -geometry,\n"
           "-reverse, ...) are passed to Qt. See ostrel-editor(1).\n";
}

}  // namespace ostrel
