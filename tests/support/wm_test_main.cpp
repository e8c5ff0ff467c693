// main() for tests of how the program's windows behave under a window
// manager, or with none (built with OSTREL_TEST_WITHOUT_WINDOW_MANAGER): one
// X session of the run's own (XSession.h) and one QApplication on it through
// Qt's xcb platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "XSession.h"

namespace testsupport {

XSession& Session() {
#ifdef OSTREL_TEST_WITHOUT_WINDOW_MANAGER
    static XSession session(XSession::Manager::None);
#else
    static XSession session;
#endif
    return session;
}

}  // namespace testsupport

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as ctest does to find them) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // Neither the user's settings nor openbox's own configuration change
    // what the tests see.
    QTemporaryDir config;
    if (config.isValid()) setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    std::string error;
    if (!testsupport::Session().Start(error)) {
        std::fprintf(stderr, "no X session: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", testsupport::Session().Display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_SCALE_FACTOR");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testsupport::Session().Stop();
    return result;
}
