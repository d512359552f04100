#include <gtest/gtest.h>

#include "db/export_sheets.h"

using namespace tillora;

// The sales sheet's date texts are made without QDateTime::toString; they must read exactly as it
// would, also across the clock changes of the local zone (the tests run in Europe/Berlin and in UTC).
TEST(SalesSheetTest, DateTextsReadAsTheLocalTime) {
    const qint64 minute = 60000, hour = 60 * minute;
    const QList<qint64> instants{
        QDateTime(QDate(2025, 3, 30), QTime(0, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch(), // before spring forward
        QDateTime(QDate(2025, 3, 30), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch(),           // 03:00 summer time
        QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch(),         // 02:30 first time
        QDateTime(QDate(2025, 10, 26), QTime(1, 30), Qt::UTC).toMSecsSinceEpoch(),         // 02:30 again
        QDateTime(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch(),         // local new year
        QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() - 1,
        QDateTime(QDate(1969, 12, 31), QTime(22, 59), Qt::UTC).toMSecsSinceEpoch(),        // before 1970
        QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(),
    };
    std::vector<BillModel> bills;
    for (qint64 at : instants)
        for (qint64 step : {qint64(0), minute - 1, hour / 2}) {
            BillModel bill;
            bill.billNo = QString::number(bills.size());
            bill.createdAt = QDateTime::fromMSecsSinceEpoch(at + step);
            bills.push_back(bill);
        }
    BillModel utc; // a time kept in another zone keeps that zone's text
    utc.billNo = QString::number(bills.size());
    utc.createdAt = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    bills.push_back(utc);

    const std::vector<ExportSheet::Row> rows = salesSheet(bills).rows;
    ASSERT_EQ(rows.size(), bills.size() + 1);
    for (size_t r = 1; r < rows.size(); ++r) {
        const BillModel &bill = bills[std::get<QString>(rows[r][0]).toULongLong()];
        EXPECT_EQ(std::get<QString>(rows[r][1]), bill.createdAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            << bill.createdAt.toString(Qt::ISODateWithMs).toStdString();
    }
}
