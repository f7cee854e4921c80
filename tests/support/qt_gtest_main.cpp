#include "tests/support/private_session_guard.h"
#include "tests/support/test_watchdog.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstring>

#ifdef NUBRELA_TEST_NEEDS_PRIVATE_SESSION
namespace {

bool onlyListing(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

} // namespace
#endif

// Qt objects (timers, network replies, D-Bus) need an application object on the main thread
// before any test runs. A program started by the private session with a virtual display gets the
// platform the session chose; every other one draws offscreen, whatever the caller's environment
// holds, so a stray DISPLAY or QT_QPA_PLATFORM cannot change what the tests see.
int main(int argc, char **argv) {
#ifdef NUBRELA_TEST_NEEDS_PRIVATE_SESSION
    if (!onlyListing(argc, argv) && nubrela::testing::refuseOutsidePrivateSession(argv[0])) return 2;
#endif
    if (qEnvironmentVariableIsEmpty("NUBRELA_PRIVATE_SESSION_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    nubrela::testing::installTestWatchdog(argc, argv);
    return RUN_ALL_TESTS();
}
