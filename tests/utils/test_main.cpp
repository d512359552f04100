#include <ctime>

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Local-time cases are written for one zone with daylight saving time, whatever the machine uses.
    qputenv("TZ", QByteArrayLiteral("Europe/Berlin"));
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
