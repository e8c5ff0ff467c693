// The editor as a desktop starts it, read as an X desktop reads it: the
// class of its main window (WM_CLASS) is the one its menu entry names as
// StartupWMClass, so that the desktop files the window under the entry and
// its icon; the version is in the title alone, so a new version keeps the
// match.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TestPaths.h"
#include "TestPump.h"
#include "XSession.h"

namespace window_class_test {

using testsupport::PumpUntil;
using testsupport::Session;

namespace {

const QString kTitle = QStringLiteral("Ostrel FIR DSP Processor Editor V1.0");

// A key's value in the menu entry's [Desktop Entry] group; empty when absent.
QString DesktopEntryValue(const QString& key) {
    QFile file(QString::fromStdString(ostrel::testpaths::SourceDir() +
                                      "/packaging/ostrel-editor.desktop"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return {};
}

struct Free {
    void operator()(void* p) const { std::free(p); }
};

// A text property of a window, as the server holds it.
QByteArray Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, Free> reply(
        xcb_get_property_reply(c, cookie, nullptr));
    if (!reply) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

TEST(WindowClass, TheMainWindowsClassIsTheOneItsMenuEntryNames) {
    const QString entryClass = DesktopEntryValue(QStringLiteral("StartupWMClass"));
    ASSERT_FALSE(entryClass.isEmpty())
        << "no StartupWMClass in "
        << ostrel::testpaths::SourceDir() + "/packaging/ostrel-editor.desktop";

    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> c(
        xcb_connect(Session().Display().c_str(), nullptr), xcb_disconnect);
    ASSERT_EQ(xcb_connection_has_error(c.get()), 0);
    const xcb_atom_t wmName = Atom(c.get(), "_NET_WM_NAME");
    const xcb_atom_t type = Atom(c.get(), "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = Atom(c.get(), "_NET_WM_WINDOW_TYPE_NORMAL");

    QProcess editor;
    editor.setProgram(QString::fromStdString(ostrel::testpaths::EditorProgram()));
    editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    editor.start();
    ASSERT_TRUE(editor.waitForStarted()) << editor.errorString().toStdString();

    // The editor's main window, once the manager manages it: the normal
    // window (not the splash) with the product's title.
    xcb_window_t main = 0;
    const auto isNormal = [&](xcb_window_t window) {
        const QByteArray types = Property(c.get(), window, type);
        xcb_atom_t first = XCB_ATOM_NONE;
        if (types.size() < int(sizeof first)) return false;
        std::memcpy(&first, types.data(), sizeof first);
        return first == normal;
    };
    PumpUntil(
        [&] {
            for (xcb_window_t window : Session().Stacking())
                if (isNormal(window) &&
                    QString::fromUtf8(Property(c.get(), window, wmName)) == kTitle)
                    main = window;
            return main != 0 || editor.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    ASSERT_NE(main, 0u) << "no window titled " << kTitle.toStdString();

    // Two texts, each ended by a NUL: the instance, then the class.
    const QList<QByteArray> wmClass = Property(c.get(), main, XCB_ATOM_WM_CLASS).split('\0');
    ASSERT_GE(wmClass.size(), 2);
    const std::string windowClass = wmClass[1].toStdString();
    EXPECT_EQ(windowClass, entryClass.toStdString());
    EXPECT_TRUE(windowClass.find(OSTREL_PROJECT_VERSION) == std::string::npos)
        << "the class carries the version: " << windowClass;

    editor.kill();
    editor.waitForFinished();
}

}  // namespace window_class_test
