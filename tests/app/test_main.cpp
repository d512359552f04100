#include <QApplication>
#include <gtest/gtest.h>

#include "crash_child.h"

int main(int argc, char **argv) {
    // Re-run by the crash tests as a child that installs the reporter and dies.
    if (argc >= 4 && QByteArray(argv[1]) == tillora::test::kCrashChildFlag) return tillora::test::runCrashChild(argv[2], argv[3]);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
