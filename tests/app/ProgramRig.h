#pragma once
// The editor as main() builds it (LProgram.h), shown offscreen, with the
// simulated device behind its network side (MainRig.h): in memory (the
// link's writes go straight to the simulator) or over loopback TCP and UDP.
// No USB device and no serial port is present. Tests act only through widgets and menu items:
// UserClick, UserType, UserKey and Trigger below, and WhenModal to answer the
// modal windows those open.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "ExpectedModal.h"
#include "FMain.h"
#include "FNetWorkScan.h"
#include "FakeHid.h"
#include "LProgram.h"
#include "MainRig.h"
#include "TestPump.h"

namespace apptest {

inline bool RunUntil(const std::function<bool()>& pred, int limitMs = 8000) {
    return testsupport::PumpUntil(pred, std::chrono::milliseconds(limitMs));
}

// A file's bytes (none if it cannot be read), and bytes written whole.
inline BSTM ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    return BSTM(bytes.begin(), bytes.end());
}

inline bool WriteFile(const QString& path, const BSTM& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(bytes.data()),
                                                   qint64(bytes.size())) == qint64(bytes.size());
}

inline void RunFor(int ms) {
    testsupport::Pump(std::chrono::milliseconds(ms));
}

// A click of the left button in the middle of the widget.
inline void UserClick(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Typing into whatever has the keyboard focus of the active window.
inline void UserType(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget takes the keys";
    QTest::keyClicks(focus, text);
}

inline void UserKey(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget takes the keys";
    QTest::keyClick(focus, key);
}

// The program's own waits: modal windows that close by themselves once the
// device has answered (the progress window; the connect window while it
// scans, its buttons off). A test that waits on them bounds that wait
// itself (Watchdog, PressTheLinkButtonToScan). The connect window that
// offers its buttons ("Link Broken", "No Device found.") waits for the user.
inline bool ClosesByItself(const QWidget* top) {
    if (top->objectName() == "fmProcess") return true;
    if (top->objectName() != "fmNetwork") return false;
    const auto* exit = top->findChild<QWidget*>("btnExit");
    return exit != nullptr && !exit->isEnabled();
}

// Answers modal windows from a timer while the code that opened one waits in
// its loop: `answer` sees the modal window on top and returns true once it
// has dealt with the last one it expects. While it lives it expects the
// modal windows `expects` admits (all, without one); a modal window no
// answer expects fails the test (UnexpectedModals).
class WhenModal {
  public:
    explicit WhenModal(std::function<bool(QWidget*)> answer,
                       std::function<bool(const QWidget*)> expects = {})
        : answer_(std::move(answer)), expects_(std::move(expects)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr || !top->isVisible() || answering_.count(top)) return;
            seen.push_back(top->objectName());
            // The answer runs outside this tick: a window its click opens runs
            // its own loop, in which the ticks must go on (a timer does not
            // fire while its own tick runs).
            answering_.insert(top);
            testsupport::Soon(&timer_, [this, top, guard = QPointer<QWidget>(top)] {
                if (!done_ && guard && guard->isVisible() && Expects(guard) && answer_(guard)) {
                    done_ = true;
                    timer_.stop();
                }
                answering_.erase(top);
            });
        });
        timer_.start();
    }
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool Done() const { return done_; }
    // Whether `top` is one of this answer's windows (answered, or closing
    // by itself after the answer: a password box waits for the device).
    bool Expects(const QWidget* top) const { return !expects_ || expects_(top); }
    std::vector<QString> seen;  // the modal windows on top, at each tick

  private:
    std::function<bool(QWidget*)> answer_;
    std::function<bool(const QWidget*)> expects_;
    QTimer timer_;
    std::set<QWidget*> answering_;  // windows whose answer is running
    bool done_ = false;
    testsupport::ExpectedModal expected_{[this](const QWidget* top) { return Expects(top); }};
};

// What a modal window says: its title and the texts of its labels.
inline std::string ModalText(const QWidget* top) {
    QString text = "'" + top->windowTitle() + "' (" + top->objectName() + ")";
    for (const QLabel* label : top->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) text += ": " + label->text();
    return text.toStdString();
}

// A modal window that no answer of the test expects would hold the test in
// its loop until ctest's time-out ends it: it fails the test at once, with
// what it says, and is closed (a dialog rejected) so that the code that
// opened it goes on. The timer fires in any loop, the modal window's own
// included; a window is taken as unexpected when two ticks in a row find it
// so, which lets one whose answer has just closed it go.
class UnexpectedModals {
  public:
    UnexpectedModals() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (top == nullptr || !top->isVisible() || Expected(top)) {
                suspect_ = nullptr;
                return;
            }
            if (suspect_ != top) {
                suspect_ = top;
                return;
            }
            suspect_ = nullptr;
            ADD_FAILURE() << "a modal window that the test does not answer opened: "
                          << ModalText(top);
            if (auto* d = qobject_cast<QDialog*>(top))
                d->reject();
            else
                top->close();
        });
        timer_.start();
    }

  private:
    static bool Expected(const QWidget* top) {
        return ClosesByItself(top) || testsupport::ExpectedModal::Any(top);
    }
    QTimer timer_;
    QPointer<QWidget> suspect_;
};

class ProgramRig : public maintest::SimNetSide {
  public:
    // `startAddress`: the device address the editor starts with; with
    // `discovery` off the device does not answer the discovery probes, so
    // the address stays until the user types another.
    explicit ProgramRig(Medium medium = Medium::Memory, bool discovery = true,
                        netd::Ipv4 startAddress = {127, 0, 0, 1})
        : SimNetSide(medium, discovery), unexpected_(std::make_unique<UnexpectedModals>()) {
        EXPECT_TRUE(Started());
        TfmMain::DefaultNetSettings().deviceAddress = startAddress;
        w = ostrel::CreateProgramWindows();
        w->UseHidBackend(std::make_unique<devsim::FakeHidBackend>());
        w->listSerialPorts = [] { return std::vector<std::string>{}; };
        Join(*w);
        w->show();
        QApplication::setActiveWindow(w);
    }
    ~ProgramRig() {
        unexpected_.reset();  // what is left open is closed below
        Leave();
        if (fmMain != nullptr) {
            // Whatever the test left open goes with the program.
            while (QWidget* m = QApplication::activeModalWidget()) {
                m->close();
                QCoreApplication::processEvents();
                if (QApplication::activeModalWidget() == m) break;
            }
            fmMain->links.ReleaseAll();
            ostrel::DestroyProgramWindows();
        }
    }

    // A menu item found in the window's real menu bar, at any depth.
    QAction* MenuItem(const QString& name) const {
        std::function<QAction*(const QList<QAction*>&)> walk =
            [&](const QList<QAction*>& actions) -> QAction* {
            for (QAction* a : actions) {
                if (a->objectName() == name) return a;
                if (QMenu* m = a->menu())
                    if (QAction* found = walk(m->actions())) return found;
            }
            return nullptr;
        };
        return walk(w->menuBar()->actions());
    }
    // Every item of the menu bar, submenus first-level and below.
    std::vector<QAction*> AllMenuItems() const {
        std::vector<QAction*> out;
        std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* a : actions) {
                out.push_back(a);
                if (QMenu* m = a->menu()) walk(m->actions());
            }
        };
        walk(w->menuBar()->actions());
        return out;
    }
    // The user picks the item (hidden items are reached as the original's
    // shortcuts reached them: the item's own trigger).
    void Trigger(const QString& name) {
        QAction* a = MenuItem(name);
        ASSERT_NE(a, nullptr) << name.toStdString() << " is not in the menu bar";
        a->trigger();
    }
    template <class T = QWidget>
    T* Widget(const QString& name) const {
        return w->Find<T>(name);  // a control of a channel page not made yet makes it
    }

    // Waits for `pred` as long as the device goes on taking requests: the
    // limit is a silence of `idleMs` in which it took none (the keep-alive
    // and the level poll come with time and do not count), not the length
    // of the whole wait, which a loaded machine stretches. `capMs` ends a
    // wait whose requests never stop.
    bool RunWhileTheDeviceWorks(const std::function<bool()>& pred, int idleMs, int capMs = 600000) {
        std::size_t scanned = 0, taken = 0;
        const auto progressed = [&] {
            const std::size_t before = taken;
            Device([&](devsim::DeviceSim& d) {
                if (d.requests.size() < scanned) scanned = 0;  // the test cleared them
                for (; scanned < d.requests.size(); ++scanned) {
                    const BSTM& f = d.requests[scanned];
                    if (f.size() > kFrameCodeAt && !ComesWithTime(f[kFrameCodeAt])) ++taken;
                }
            });
            return taken != before;
        };
        progressed();  // what came before the wait is no progress of it
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
        for (;;) {
            const bool moved = RunUntil([&] { return pred() || progressed(); }, idleMs);
            if (pred()) return true;
            if (!moved || std::chrono::steady_clock::now() > end) return false;
        }
    }

    // The link button starts the scan; the connect window closes itself once
    // the device has answered, and the read ends with the level poll running.
    bool ConnectWithTheLinkButton() {
        PressTheLinkButtonToScan();
        return RunUntil(
            [&] {
                return w->IsOnline() && w->tmInLevelDet.isActive() && w->netLink() &&
                       !w->netLink()->IsBusy();
            },
            30000);  // the whole read, on a busy machine
    }
    // The link button offline: returns when the connect window has closed
    // (the device answered the identify request), the read going on behind.
    void PressTheLinkButtonToScan() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the connect window did not close";
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->objectName() == "fmNetwork") t->close();
        });
        guard.start(30000);                // a late answer alone waits out a time-out
        UserClick(Widget("rzbMenuLink"));  // returns when the connect window closes
    }

  private:
    std::unique_ptr<UnexpectedModals> unexpected_;

  public:
    TfmMain* w = nullptr;
};

}  // namespace apptest
