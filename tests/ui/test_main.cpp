#include <cstring>

#include <QApplication>
#include <gtest/gtest.h>

#include "order_store_support.h"

int main(int argc, char **argv) {
    // The kill test's till: no window, only the boxes.
    if (argc == 3 && std::strcmp(argv[1], "--order-kill-child") == 0) {
        QCoreApplication app(argc, argv);
        return tillora::test::runOrderKillChild(QString::fromLocal8Bit(argv[2]));
    }
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
