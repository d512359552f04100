#include <cmath>
#include <stdexcept>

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

// A figure stored past its range is written as the text "out of range", never as an empty cell or
// int64's largest value; a text no cell could hold stops the export, naming whose it is.
TEST(ProductsSheetTest, FiguresOutOfRangeAreSaidSoAndOverlongTextsAreRefused) {
    const struct {
        double price;
        qint64 stock;
        ExportSheet::Cell priceCell, stockCell;
    } cases[] = {
        {12.5, 7, 12.5, qint64(7)},
        {INFINITY, 9223372036854775807LL, QStringLiteral("out of range"), QStringLiteral("out of range")},
        {std::nan(""), -9223372036854775807LL - 1, QStringLiteral("out of range"), QStringLiteral("out of range")},
        {-INFINITY, 1000000001, QStringLiteral("out of range"), QStringLiteral("out of range")},
        {999999999.99, -1000000000, 999999999.99, qint64(-1000000000)},
    };
    for (const auto &c : cases) {
        Product p = Product::create("Tea", "", c.price, 1.0, "", c.stock, "");
        const ExportSheet sheet = productsSheet({p}, {});
        ASSERT_EQ(sheet.rows.size(), 2u);
        EXPECT_EQ(sheet.rows[1][2], c.priceCell);
        EXPECT_EQ(sheet.rows[1][6], c.stockCell);
    }

    Product longName = Product::create(QString(kMaxCellTextLength + 1, 'n'), "", 1.0, 1.0, "", 1, "");
    longName.id = "P1";
    try {
        (void)productsSheet({longName}, {});
        ADD_FAILURE() << "a 32,768-character name was exported";
    } catch (const std::length_error &e) {
        EXPECT_EQ(std::string(e.what()), "Product \"" + std::string(40, 'n') +
                                             "...\" (P1): Name has 32,768 characters, and a cell holds at most 32,767");
    }
    Product fits = Product::create(QString(kMaxCellTextLength, 'n'), "", 1.0, 1.0, "", 1, "");
    EXPECT_EQ(std::get<QString>(productsSheet({fits}, {}).rows[1][0]).size(), kMaxCellTextLength);

    BillModel bill;
    bill.billNo = "B-7";
    bill.customerId = "C9";
    bill.customerName = QString(40000, 'c');
    try {
        (void)salesSheet(std::vector<BillModel>{bill});
        ADD_FAILURE() << "a 40,000-character customer name was exported";
    } catch (const std::length_error &e) {
        EXPECT_EQ(std::string(e.what()), "Customer \"" + std::string(40, 'c') +
                                             "...\" (C9) of Bill B-7: Customer has 40,000 characters, and a cell "
                                             "holds at most 32,767");
    }
    Category category = Category::create("Drinks");
    category.description = QString(kMaxCellTextLength + 1, 'd');
    EXPECT_THROW(categoriesSheet({category}), std::length_error);
}
