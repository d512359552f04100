/*
 * Checks invoice numbering and business-day dating against the main box that CoreTest opens. The
 * numbering tests set or clear the stored license id and counter, then reopen the box so nothing
 * cached is carried over. Two numbers are drawn in a row, including while the counter write fails.
 * The business-day tests store opening and closing times and check which calendar date
 * getWorkingTime assigns to an instant.
 */
#include <fcntl.h>
#include <unistd.h>

#include "configs/main_db.h"
#include "core_test_support.h"
#include "kevra/box/box_impl.h"
#include "kevra/error.h"
#include "utils/format_error.h"

using namespace tillora;
using namespace tillora::test;

using NumberingTest = CoreTest;

// The cases expect a leading 1, the license id padded to five digits (zero when none is stored),
// then the counter. The counter starts at 1000 when absent and grows past four digits without
// wrapping: 9999 is followed by 10000.
TEST_F(NumberingTest, NumbersFollowTheCounter) {
    struct Case {
        const char *name;
        Value licenseId;
        Value counter;
        QString first, second;
    };
    const Case cases[] = {
        {"empty box", Value(), Value(), "1000001000", "1000001001"},
        {"stored none", Value(), Value(nullptr), "1000001000", "1000001001"},
        {"terminal 3", Value(3), Value(), "1000031000", "1000031001"},
        {"counter passes 9999", Value(123), Value(9999), "1001239999", "10012310000"},
        {"small counter", Value(1), Value(7), "1000010007", "1000010008"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start: the box reopened, so nothing of the last case is remembered.
        wait(DB::main().deleteAll({kevra::Key("licenseId"), kevra::Key("invoiceCurrentNumber")}));
        if (!c.licenseId.isNull()) wait(DB::main().put("licenseId", c.licenseId));
        // The "stored none" case writes an explicit null, which must behave like an absent
        // counter.
        if (!c.counter.isNull() || std::string(c.name) == "stored none") wait(DB::main().put("invoiceCurrentNumber", c.counter));
        // Closing, resetting DB and reopening bMain makes the next number come only from what was
        // written to disk.
        wait(DB::main().close());
        DB::resetForTesting();
        mainBox = kevra::await(engine.openBox("bMain"));
        EXPECT_EQ(InvoiceConfigs::generateNextInvoiceNumber(), c.first);
        EXPECT_EQ(InvoiceConfigs::generateNextInvoiceNumber(), c.second);
    }
}

TEST_F(NumberingTest, NonIntegerCounterFailsAndWritesNothing) {
    wait(DB::main().put("invoiceCurrentNumber", Value(1000.0)));
    // A counter stored as the double 1000.0 is rejected rather than truncated, and the stored
    // value stays untouched.
    EXPECT_THROW(InvoiceConfigs::generateNextInvoiceNumber(), RecordError);
    EXPECT_EQ(DB::main().get("invoiceCurrentNumber"), Value(1000.0));
}

TEST_F(NumberingTest, FailedCounterWriteNeverReusesANumber) {
    auto &impl = dynamic_cast<kevra::BoxBaseImpl &>(DB::main());
    const int fd = impl.backend().writeDescriptorForTesting();
    // The write descriptor is saved, then pointed at /dev/full so the counter append fails with
    // ENOSPC; dup2 restores it afterwards.
    const int saved = ::dup(fd);
    const int full = ::open("/dev/full", O_WRONLY);
    ::dup2(full, fd);
    ::close(full);
    QFuture<void> write;
    const QString first = InvoiceConfigs::generateNextInvoiceNumber(&write);
    // The number is still handed out; only the write future fails, and the stored counter returns
    // to absent.
    EXPECT_THROW(wait(write), kevra::FileSystemError); // reported to the caller
    EXPECT_EQ(DB::main().get("invoiceCurrentNumber"), Value()); // rolled back
    ::dup2(saved, fd);
    ::close(saved);
    // Although the first write was rolled back, 1000 is not issued again; after the successful
    // write settles, the stored counter is 1002.
    const QString second = InvoiceConfigs::generateNextInvoiceNumber();
    EXPECT_EQ(first, "1000001000");
    EXPECT_EQ(second, "1000001001");
    settle();
    EXPECT_EQ(DB::main().get("invoiceCurrentNumber"), Value(1002));
}

using BusinessDayTest = CoreTest;

// When closing is earlier than opening, instants before the closing time belong to the previous
// date, across month, leap-day and year ends. Exactly 02:30 is already the new day. A later or
// equal closing time never shifts the date, and the result is always midnight.
TEST_F(BusinessDayTest, LateClosingShopBooksEarlyHoursOnTheDayBefore) {
    struct Case {
        QString opening, closing;
        QDateTime time;
        QDate expected;
    };
    auto at = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    const Case cases[] = {
        {"09:00", "02:30", at(2025, 3, 5, 1, 15), QDate(2025, 3, 4)},
        {"09:00", "02:30", at(2025, 3, 5, 2, 29), QDate(2025, 3, 4)},
        {"09:00", "02:30", at(2025, 3, 5, 2, 30), QDate(2025, 3, 5)},
        {"09:00", "02:30", at(2025, 3, 5, 23, 50), QDate(2025, 3, 5)},
        {"09:00", "02:30", at(2025, 3, 1, 0, 10), QDate(2025, 2, 28)},
        {"09:00", "02:30", at(2024, 3, 1, 0, 10), QDate(2024, 2, 29)},
        {"09:00", "02:30", at(2025, 1, 1, 0, 10), QDate(2024, 12, 31)},
        {"09:00", "02:30", at(2025, 3, 30, 1, 30), QDate(2025, 3, 29)}, // the night clocks go forward in Berlin
        {"09:00", "21:00", at(2025, 3, 5, 22, 30), QDate(2025, 3, 5)},
        {"09:00", "21:00", at(2025, 3, 5, 3, 0), QDate(2025, 3, 5)},
        {"08:00", "08:00", at(2025, 3, 5, 7, 59), QDate(2025, 3, 5)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.closing + " " + c.time.toString(Qt::ISODate)).toStdString());
        wait(DB::main().putAll(kevra::Map{{Value("branchOpeningTime"), Value(c.opening)},
                                          {Value("branchClosingTime"), Value(c.closing)}}));
        const QDateTime day = StoreConfigs::getWorkingTime(c.time);
        EXPECT_EQ(day.date(), c.expected);
        EXPECT_EQ(day.time(), QTime(0, 0));
    }
}

TEST_F(BusinessDayTest, MalformedHoursFail) {
    wait(DB::main().put("branchClosingTime", Value("0230")));
    // A closing time without a colon throws std::out_of_range, and a non-numeric hour throws
    // FormatError.
    EXPECT_THROW(StoreConfigs::getWorkingTime(QDateTime::currentDateTime()), std::out_of_range);
    wait(DB::main().put("branchClosingTime", Value("xx:30")));
    EXPECT_THROW(StoreConfigs::getWorkingTime(QDateTime::currentDateTime()), FormatError);
}
