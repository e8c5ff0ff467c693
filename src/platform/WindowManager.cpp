#include "WindowManager.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The X connection of the program's windows; nullptr on another platform
// (the offscreen one may hold an X connection of its own, for drawing).
xcb_connection_t* Connection() {
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Replies of xcb are malloc'd.
template <class Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_atom_t StackingAtom(xcb_connection_t* c) {
    static const xcb_atom_t atom = Atom(c, "_NET_CLIENT_LIST_STACKING");
    return atom;
}

// The X window of a shown top-level widget (none is made for it).
xcb_window_t XWindow(const QWidget& w) {
    return static_cast<xcb_window_t>(w.internalWinId());
}

// The window's root, and its ancestor that is a child of the root: the
// frame the manager has put round it, or the window itself.
bool RootAndTop(xcb_connection_t* c, xcb_window_t window, xcb_window_t& root, xcb_window_t& top) {
    top = window;
    for (;;) {
        Freed<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr)};
        if (!tree) return false;
        root = tree->root;
        if (tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) return true;
        top = tree->parent;
    }
}

}  // namespace

std::optional<bool> StackedAbove(const QWidget& upper, const QWidget& lower) {
    xcb_connection_t* c = Connection();
    xcb_window_t root = XCB_WINDOW_NONE, top = XCB_WINDOW_NONE;
    if (c == nullptr || XWindow(upper) == 0 || XWindow(lower) == 0 ||
        !RootAndTop(c, XWindow(upper), root, top))
        return std::nullopt;
    // The managed windows from the bottom to the top.
    Freed<xcb_get_property_reply_t> list{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, StackingAtom(c), XCB_ATOM_WINDOW, 0, 1 << 16), nullptr)};
    if (!list || list->format != 32) return std::nullopt;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.reply));
    const auto* end = ids + xcb_get_property_value_length(list.reply) / 4;
    const auto* u = std::find(ids, end, XWindow(upper));
    const auto* l = std::find(ids, end, XWindow(lower));
    if (u == end || l == end) return std::nullopt;
    return u > l;
}

bool RestackAbove(const QWidget& window, const QWidget& sibling) {
    xcb_connection_t* c = Connection();
    xcb_window_t root = XCB_WINDOW_NONE, top = XCB_WINDOW_NONE;
    if (c == nullptr || XWindow(window) == 0 || XWindow(sibling) == 0 ||
        !RootAndTop(c, XWindow(window), root, top))
        return false;
    static const xcb_atom_t restack = Atom(c, "_NET_RESTACK_WINDOW");
    if (restack == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = XWindow(window);
    event.type = restack;
    event.data.data32[0] = 2;  // the source a manager obeys here (a pager's)
    event.data.data32[1] = XWindow(sibling);
    event.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

std::optional<bool> ManagerRunning() {
    xcb_connection_t* c = Connection();
    if (c == nullptr) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    static const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr)};
    if (!reply) return std::nullopt;
    return reply->format == 32 && xcb_get_property_value_length(reply.reply) >= 4;
}

std::optional<bool> PointerOn(const QWidget& window) {
    xcb_connection_t* c = Connection();
    xcb_window_t root = XCB_WINDOW_NONE, top = XCB_WINDOW_NONE;
    if (c == nullptr || XWindow(window) == 0 || !RootAndTop(c, XWindow(window), root, top))
        return std::nullopt;
    Freed<xcb_query_pointer_reply_t> pointer{
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr)};
    if (!pointer) return std::nullopt;
    // The root's child under the pointer: a frame, or an unmanaged window.
    return pointer->same_screen && pointer->child == top;
}

// Sees the root's property changes among the program's own events: Qt
// already asks for them (it follows the work area and the settings there),
// and the stacking list is one of them.
class StackingWatch::Filter : public QAbstractNativeEventFilter {
  public:
    Filter(StackingWatch& owner, xcb_connection_t* c) : stacking_(StackingAtom(c)) {
        pending_.setSingleShot(true);
        pending_.setInterval(0);
        QObject::connect(&pending_, &QTimer::timeout, &owner, &StackingWatch::Restacked);
        qGuiApp->installNativeEventFilter(this);
    }
    ~Filter() override {
        if (qGuiApp != nullptr) qGuiApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == stacking_ &&
            stacking_ != XCB_ATOM_NONE && !pending_.isActive())
            pending_.start();
        return false;  // Qt handles the event as ever
    }

  private:
    xcb_atom_t stacking_;
    QTimer pending_;
};

StackingWatch::StackingWatch(QObject* parent) : QObject(parent) {
    if (xcb_connection_t* c = Connection()) filter_ = std::make_unique<Filter>(*this, c);
}

StackingWatch::~StackingWatch() = default;

// Sees the FocusIn events among the program's own: Qt asks for them on
// every top-level window.
class FocusWatch::Filter : public QAbstractNativeEventFilter {
  public:
    explicit Filter(FocusWatch& owner) : owner_(owner) { qGuiApp->installNativeEventFilter(this); }
    ~Filter() override {
        if (qGuiApp != nullptr) qGuiApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // The keys themselves, not a grab's coming and going, nor the
        // pointer's window hearing of focus elsewhere.
        if (focus->mode != XCB_NOTIFY_MODE_NORMAL || focus->detail == XCB_NOTIFY_DETAIL_POINTER)
            return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (XWindow(*w) == focus->event) {
                emit owner_.Focused(w);
                break;
            }
        return false;  // Qt handles the event as ever
    }

  private:
    FocusWatch& owner_;
};

FocusWatch::FocusWatch(QObject* parent) : QObject(parent) {
    if (Connection() != nullptr) filter_ = std::make_unique<Filter>(*this);
}

FocusWatch::~FocusWatch() = default;

}  // namespace platform
