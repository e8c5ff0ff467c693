#pragma once
// A display of a test program's own, as on a desktop: Xvfb on a free display
// number with openbox managing its windows, or, as a kiosk or a bare X
// display has it, with no window manager at all. Beyond what Qt shows, a
// test reads the window manager's stacking order and gives real pointer and
// key input through the XTEST extension, which the window manager sees as
// it sees a user's (a click on a title bar, a click that raises a window).
// The programs end with the session, and with the test program should it
// die.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class XSession {
  public:
    enum class Manager { Openbox, None };
    explicit XSession(Manager manager = Manager::Openbox) : managerKind_(manager) {}
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts the server, then the window manager (if any), and waits until
    // the manager has taken the screen; false, with `error` telling why, when
    // either does not come up.
    bool Start(std::string& error);
    // Ends the manager, then the server (the destructor does it too).
    void Stop();
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

    // The managed windows from the bottom to the top
    // (_NET_CLIENT_LIST_STACKING).
    std::vector<xcb_window_t> Stacking();
    // The managed window that has the keys (_NET_ACTIVE_WINDOW), or 0.
    xcb_window_t ActiveWindow();
    // The window that has the server's input focus (a program's own
    // top-level window, with or without a manager), or 0.
    xcb_window_t InputFocus();
    // The middle of the title bar the manager draws over a window, in screen
    // coordinates; false while the manager has set no title bar.
    bool TitleBarMiddle(xcb_window_t window, int& x, int& y);
    // A press and release of the left button at a point of the screen.
    void Click(int x, int y);
    // Types ASCII letters, digits and blanks.
    void Type(std::string_view text);
    // A press and release of the key of `keysym` (X11/keysymdef.h: 0xff1b
    // Escape, 0xffc1 F4), while the key of `held` is held down (0xffe9 the
    // left Alt; 0: none).
    void Press(std::uint32_t keysym, std::uint32_t held = 0);
    // Asks the window to close, as a window manager's close button does
    // (the WM_DELETE_WINDOW message of the ICCCM).
    void AskToClose(xcb_window_t window);
    // Asks the manager, as a pager or task bar would for the user, to put
    // the window above the others (without the keys).
    void Raise(xcb_window_t window);
    // The window's _NET_WM_STATE holds the state named (_NET_WM_STATE_ABOVE).
    bool HasState(xcb_window_t window, const char* state);
    // What the manager lets the user do to the window (_NET_WM_ALLOWED_ACTIONS)
    // holds the action named (_NET_WM_ACTION_CLOSE).
    bool Allows(xcb_window_t window, const char* action);
    // Returns once the window manager has handled all input given before
    // (and all it did in answer to it is done at the server); false when it
    // does not answer within a generous limit. Without a manager: once the
    // server has handled the input.
    bool ManagerCaughtUp();

  private:
    xcb_atom_t Atom(const char* name);
    std::vector<std::uint32_t> Property(xcb_window_t window, const char* name, xcb_atom_t type);
    std::vector<std::uint32_t> RootProperty(const char* name, xcb_atom_t type) {
        return Property(root_, name, type);
    }
    // A client message of the type named about `window`, with up to five
    // values: to the window itself, or to the manager (through the root).
    enum class To { Window, Manager };
    void Message(To to, xcb_window_t window, const char* type,
                 std::initializer_list<std::uint32_t> values);
    void Key(xcb_keycode_t code, bool press);
    xcb_keycode_t KeyCode(std::uint32_t keysym);
    void Sync();

    Manager managerKind_;
    pid_t server_ = -1, manager_ = -1;
    std::string display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t probe_ = 0;  // never shown: asks the manager for its frame extents
};

// A plain top-level window of another program: a connection of its own to
// the session's server, a window placed where the user asked (the manager
// keeps the place), shown until the object goes. It draws nothing and takes
// no input of its own.
class ForeignWindow {
  public:
    ForeignWindow(const std::string& display, int x, int y, int width, int height);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;
    xcb_window_t Id() const { return window_; }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
};

// The session of a program whose main() is wm_test_main.cpp.
XSession& Session();

}  // namespace testsupport
