#pragma once
// What the window manager tells of the program's top-level windows, where
// the platform lets a program ask (X11 with an EWMH manager): how it stacks
// them (the root window's _NET_CLIENT_LIST_STACKING), a request to stack one
// directly above another (_NET_RESTACK_WINDOW), which one the pointer is on,
// and a report whenever the stacking changes; and, with a manager or
// without one, whether one runs and a report whenever a window of the
// program is given the keys. Where the platform tells nothing (offscreen,
// Wayland) every answer is "unknown" and nothing is reported.

#include <QObject>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

// Whether the manager stacks `upper` above `lower`; nullopt while it does
// not manage both or cannot tell.
std::optional<bool> StackedAbove(const QWidget& upper, const QWidget& lower);
// Asks the manager to stack `window` directly above `sibling`, whatever lies
// above them; false when it cannot be asked.
bool RestackAbove(const QWidget& window, const QWidget& sibling);
// Whether a window manager runs on the display (one that says so on the
// root window, _NET_SUPPORTING_WM_CHECK, as every EWMH manager does): one
// gives a window it maps the keys, a bare display gives none. nullopt when
// the platform cannot tell.
std::optional<bool> ManagerRunning();
// Whether the pointer is on the window or on the frame the manager draws
// round it (the server's word, not the program's idea of the geometry);
// nullopt when the platform cannot tell.
std::optional<bool> PointerOn(const QWidget& window);

// Reports the manager's changes of the stacking order.
class StackingWatch : public QObject {
    Q_OBJECT
  public:
    explicit StackingWatch(QObject* parent = nullptr);
    ~StackingWatch() override;

  signals:
    // The stacking order has changed. Emitted from the event loop, once for
    // a burst of changes (a family of windows restacked).
    void Restacked();

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

// Reports that the server gave one of the program's top-level windows the
// keys, whether or not Qt tells of it: it does not while it holds that
// window active already, as when it hands the keys of a window a modal one
// blocks (a click there) straight back to the modal one.
class FocusWatch : public QObject {
    Q_OBJECT
  public:
    explicit FocusWatch(QObject* parent = nullptr);
    ~FocusWatch() override;

  signals:
    // `window` has the keys. Emitted as the server's event comes in, before
    // Qt handles it.
    void Focused(QWidget* window);

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace platform
