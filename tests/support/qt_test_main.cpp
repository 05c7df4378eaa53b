// The main of the suites that run on Qt's event loop (widgets, the serial
// port, the whole program): one QApplication for the whole run, on the
// offscreen platform so that nothing appears on a screen, unless the caller
// asks for another platform to watch the tests.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
