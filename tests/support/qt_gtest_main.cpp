#include <QGuiApplication>

#include <gtest/gtest.h>

// Qt objects (timers, network replies, D-Bus) need an application object on the main thread
// before any test runs. Without a display the tests draw offscreen; a test program started under
// a virtual X display keeps it.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
