/*
 * Starts Xvfb and, unless asked for none, openbox as children that die with the test, then talks
 * to the server over one xcb connection to read the manager's properties and to give pointer and
 * key input through XTEST. Start must run first: every other method uses the connection c_ and the
 * root window root_ that it sets. Stop, also run by the destructor, drops the connection and then
 * ends the manager before the server. The public input methods end with Sync, a round trip, so the
 * server has taken the events before they return; ManagerCaughtUp also waits for the manager to
 * answer a request sent after them. ForeignWindow opens a second connection to show a window of
 * another program.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace testsupport {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a loaded two-core machine starts both programs slowly.
constexpr auto kStartLimit = 60s;

// Runs `argv` in a child that the kernel ends when this process ends, with
// its output dropped (the server's key-map warnings say nothing to a test).
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
    // Taken before the fork, so the child can tell below whether its parent is still the test.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent returns the child's id here, or -1 when fork fails; everything below runs in the
    // child only.
    if (pid != 0) return pid;
    // SIGKILL reaches the child when the parent ends, so no server or manager outlives a test that
    // crashes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test ended before the line above
    // If /dev/null cannot be opened, the child keeps the test's standard streams.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Nothing else of the test's is handed on.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    // An empty display leaves DISPLAY as it was inherited; the server is spawned that way, the
    // manager with the new display.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // execvp searches PATH for argv[0]; it returns only when the program cannot run, and _exit
    // then skips the test's atexit handlers.
    execvp(args[0], args.data());
    _exit(127);
}

// True once the child has ended (and is reaped).
bool Ended(pid_t pid) {
    // With WNOHANG this returns 0 at once while the child runs; only a return equal to pid means
    // it ended and has now been reaped.
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void End(pid_t& pid) {
    // A pid of 0 or -1 is skipped: kill would signal the whole group or every process. It also
    // makes a second Stop do nothing.
    if (pid <= 0) return;
    // SIGTERM first, polled every 5 ms; after 10 s, SIGKILL and a blocking wait reap the child.
    kill(pid, SIGTERM);
    const auto until = Clock::now() + 10s;
    while (!Ended(pid)) {
        if (Clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Cleared so that a later Stop or the destructor never signals an id the system may have
    // reused.
    pid = -1;
}

}  // namespace

XSession::~XSession() {
    Stop();
}

bool XSession::Start(std::string& error) {
    // The server writes its display number to a pipe once it listens.
    int ready[2];
    if (pipe(ready) != 0) {
        error = "no pipe";
        return false;
    }
    // Xvfb picks a free display number itself and writes it to the descriptor named by -displayfd,
    // the one descriptor Spawn keeps open; -noreset keeps the server up when its last client
    // leaves.
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1600x1200x24",
                     "-nolisten", "tcp", "-noreset"},
                    "", ready[1]);
    // The parent's copy of the write end is closed, so once the server closes its own, read sees
    // end of file instead of blocking.
    close(ready[1]);
    std::string number;
    const auto until = Clock::now() + kStartLimit;
    // Reads the number one byte at a time up to its newline, polling in 100 ms steps against the
    // start limit; the bytes '1', '2', '\n' give "12", and so the display ":12".
    for (;;) {
        pollfd p{ready[0], POLLIN, 0};
        if (Clock::now() > until || poll(&p, 1, 100) < 0) break;
        // POLLHUP counts too, so a server that died ends the loop through the failed read instead
        // of waiting out the limit.
        if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    // Empty after a timeout, a poll error or a server that exited before writing; Stop still ends
    // a half-started server.
    if (number.empty()) {
        error = "Xvfb did not start (is the package xvfb installed?)";
        Stop();
        return false;
    }
    display_ = ":" + number;
    // xcb_connect returns a connection object even when it fails, so its error flag, not null,
    // tells whether it worked.
    c_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) {
        error = "no connection to Xvfb on " + display_;
        Stop();
        return false;
    }
    // The first screen's root, which holds the manager's properties and on which fake pointer
    // motion is placed.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    if (managerKind_ == Manager::None) return true;

    manager_ = Spawn({"openbox", "--sm-disable"}, display_);
    // The manager has taken the screen once it sets _NET_SUPPORTING_WM_CHECK on the root; polled
    // every 20 ms under the same deadline as the server.
    while (RootProperty("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty()) {
        if (Ended(manager_) || Clock::now() > until) {
            manager_ = -1;
            error = "openbox did not take the screen (is the package openbox installed?)";
            Stop();
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

bool XSession::ManagerCaughtUp() {
    if (managerKind_ == Manager::None) {
        // With no manager, the server's round trip is all there is to wait for.
        Sync();
        return true;
    }
    // The manager handles its events in order: once it has answered a
    // request for frame extents sent after the input reached the server, it
    // has handled the input.
    if (probe_ == 0) {
        // The probe is an unmapped 1x1 window made once per connection; Stop clears probe_, so a
        // new connection makes a new probe.
        probe_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    // The old answer goes first, so a value read below can only be the answer to this request.
    xcb_delete_property(c_, probe_, extents);
    Message(To::Manager, probe_, "_NET_REQUEST_FRAME_EXTENTS", {});
    xcb_flush(c_);
    const auto until = Clock::now() + 30s;
    for (;;) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(c_, 0, probe_, extents, XCB_ATOM_CARDINAL, 0, 4);
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c_, cookie, nullptr), &std::free);
        // value_len counts the CARDINALs returned, so any at all means the manager has written the
        // extents; polled every 2 ms for up to 30 s.
        if (reply && reply->value_len > 0) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(2ms);
    }
}

void XSession::Stop() {
    if (c_ != nullptr) {
        // The server destroys the probe window together with the connection that made it, hence
        // probe_ is cleared here.
        xcb_disconnect(c_);
        c_ = nullptr;
        probe_ = 0;
    }
    // The manager goes first, while its server still runs.
    End(manager_);
    End(server_);
}

// only_if_exists is 0, so the server makes the atom when it lacks one; XCB_ATOM_NONE comes only
// from a failed reply.
xcb_atom_t XSession::Atom(const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c_, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Asks for up to 4096 32-bit items of the given type; a missing property, a mismatched type or a
// format other than 32 gives an empty vector.
std::vector<std::uint32_t> XSession::Property(xcb_window_t window, const char* name,
                                              xcb_atom_t type) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c_, 0, window, Atom(name), type, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c_, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length comes in bytes, so dividing by 4 gives the number of 32-bit values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

std::vector<xcb_window_t> XSession::Stacking() {
    const std::vector<std::uint32_t> list =
        RootProperty("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    return std::vector<xcb_window_t>(list.begin(), list.end());
}

xcb_window_t XSession::ActiveWindow() {
    const std::vector<std::uint32_t> active = RootProperty("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // 0 when no window is active or the property is missing.
    return active.empty() ? 0 : active.front();
}

xcb_window_t XSession::InputFocus() {
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
    // None (0) and PointerRoot (1) are no window.
    return focus && focus->focus > 1 ? focus->focus : 0;
}

bool XSession::TitleBarMiddle(xcb_window_t window, int& x, int& y) {
    // Left, right, top and bottom.
    const std::vector<std::uint32_t> extents =
        Property(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // extents[2] is the top extent, the height of the title bar; 0 means there is none yet, as
    // before the manager has framed the window.
    if (extents.size() != 4 || extents[2] == 0) return false;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr), &std::free);
    // Translating the window's (0,0) to the root gives its place on the screen whatever frame
    // holds it; the geometry's own x and y are relative to the parent.
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0),
                                        nullptr),
        &std::free);
    if (!geometry || !origin) return false;
    // For a window at (100, 200), 400 wide, with a top extent of 24, this gives (300, 188),
    // halfway up the bar above the window.
    x = origin->dst_x + geometry->width / 2;
    y = origin->dst_y - static_cast<int>(extents[2]) / 2;
    return true;
}

void XSession::Sync() {
    // A round trip: the server has handled every request sent before it.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void XSession::Click(int x, int y) {
    // Moves the pointer to root coordinates; the press and release of button 1 name no window and
    // so happen where the pointer is.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    Sync();
}

xcb_keycode_t XSession::KeyCode(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    // Keycodes span at most 8 to 255, so the count fits the 8-bit field and the whole map comes in
    // one request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const xcb_get_keyboard_mapping_cookie_t cookie =
        xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count));
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_mapping_reply(c_, cookie, nullptr), &std::free);
    if (!reply) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    // Only the first keysym of each keycode, the unshifted one, is matched: 'a' is found, while
    // 'A' sits in a later column of the same key.
    for (int k = 0; k < count; ++k)
        if (syms[k * per] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return 0;
}

void XSession::Key(xcb_keycode_t code, bool press) {
    xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

void XSession::Press(std::uint32_t keysym, std::uint32_t held) {
    // A modifier with no key is simply left out, while a main key with no key sends nothing at
    // all.
    const xcb_keycode_t modifier = held != 0 ? KeyCode(held) : xcb_keycode_t{0};
    const xcb_keycode_t code = KeyCode(keysym);
    if (code == 0) return;
    if (modifier != 0) Key(modifier, true);
    Key(code, true);
    Key(code, false);
    if (modifier != 0) Key(modifier, false);
    Sync();
}

bool XSession::HasState(xcb_window_t window, const char* state) {
    const xcb_atom_t wanted = Atom(state);
    for (std::uint32_t s : Property(window, "_NET_WM_STATE", XCB_ATOM_ATOM))
        if (s == wanted) return true;
    return false;
}

bool XSession::Allows(xcb_window_t window, const char* action) {
    const xcb_atom_t wanted = Atom(action);
    for (std::uint32_t a : Property(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM))
        if (a == wanted) return true;
    return false;
}

void XSession::Type(std::string_view text) {
    constexpr std::uint32_t kShiftL = 0xffe1;
    const xcb_keycode_t shift = KeyCode(kShiftL);
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // Letters, digits and the blank are their own keysyms, in lower case.
        const xcb_keycode_t code = KeyCode(static_cast<std::uint32_t>(upper ? c - 'A' + 'a' : c));
        // Characters whose keysym is first on no key, such as punctuation typed with shift, are
        // skipped without a word.
        if (code == 0) continue;
        if (upper) Key(shift, true);
        Key(code, true);
        Key(code, false);
        if (upper) Key(shift, false);
    }
    Sync();
}

void XSession::Message(To to, xcb_window_t window, const char* type,
                       std::initializer_list<std::uint32_t> values) {
    // Zero-initialised, so unused data words stay 0; at most five 32-bit values fit, and further
    // ones are dropped.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(type);
    std::size_t i = 0;
    for (std::uint32_t v : values)
        if (i < 5) message.data.data32[i++] = v;
    // To the window, with no mask, only its owner gets the event; to the manager, it goes through
    // the root with the substructure masks, as EWMH has clients send requests to the window
    // manager.
    if (to == To::Window)
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
    else
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
}

void XSession::AskToClose(xcb_window_t window) {
    // The data holds the WM_DELETE_WINDOW atom and a timestamp, as the ICCCM lays out a
    // WM_PROTOCOLS message.
    Message(To::Window, window, "WM_PROTOCOLS", {Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME});
    Sync();
}

void XSession::Raise(xcb_window_t window) {
    // From a pager: the user's own request.
    Message(To::Manager, window, "_NET_RESTACK_WINDOW", {2, XCB_NONE, XCB_STACK_MODE_ABOVE});
    // Sync only makes sure the server has passed the message on; ManagerCaughtUp waits for the
    // manager to act on it.
    Sync();
}

}  // namespace testsupport

namespace testsupport {

ForeignWindow::ForeignWindow(const std::string& display, int x, int y, int width, int height) {
    // On a failed connection window_ stays 0 and nothing is made; the destructor still disconnects
    // the object xcb returned.
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    // A white background lets the server paint the window without the object drawing anything.
    const std::uint32_t values[] = {screen->white_pixel};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    const std::string_view title = "another program";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    // WM_NORMAL_HINTS: the place and size come from the user (USPosition,
    // USSize), so the manager keeps them; the other 16 fields stay zero.
    std::uint32_t hints[18] = {};
    // hints[0] is the flags word; fields 1 to 4 carry x, y, width and height.
    hints[0] = 1 | 2;
    hints[1] = static_cast<std::uint32_t>(x);
    hints[2] = static_cast<std::uint32_t>(y);
    hints[3] = static_cast<std::uint32_t>(width);
    hints[4] = static_cast<std::uint32_t>(height);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(c_, window_);
    // Flushed at once, since the object never talks to the server again; the manager answers the
    // map by framing the window.
    xcb_flush(c_);
}

ForeignWindow::~ForeignWindow() {
    // The server destroys the window along with its connection.
    if (c_ != nullptr) xcb_disconnect(c_);
}

}  // namespace testsupport
