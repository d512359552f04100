/*
 * Checks two reads against a read of whole bills. BillDB::readAmounts takes only a bill's id,
 * creation time and amounts from its stored value, and must agree with BillDB::readBill to the
 * bit. ReportsDB::taken over the box's detached values must give the figures of
 * ReportsDB::current. BillMaker builds seeded random bills as the till stores them, with any
 * creation text. oddShapes() changes such bills into older or damaged shapes. Whether a shape is
 * old data or damage is decided by whether readBill throws on it, and the tests compare the reads
 * under that outcome.
 */
#include <cstring>
#include <functional>
#include <random>

#include "configs/main_db.h"
#include "db/created_at_reader.h"
#include "utils/date_text.h"
#include "core_test_support.h"
#include "db/bill_db.h"
#include "db/reports_db.h"
#include "sales_fixtures.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Stored bills as the till writes them, tax-inclusive or -exclusive, with line and bill discounts
// and KOT options, at the creation texts given.
class BillMaker {
public:
    // A fixed seed makes every run build the same bills.
    explicit BillMaker(unsigned seed) : random_(seed) {}

    Map bill(const QString &createdText) {
        BillModel b;
        // The id is the serial zero-padded to 22 digits, so each bill's id is unique; the bill
        // number takes the serial after the increment.
        b.id = QStringLiteral("01JQ%1").arg(serial_++, 22, 10, QChar('0'));
        b.billNo = QString::number(100000 + serial_);
        if (pick(3) == 0) b.customerName = QStringLiteral("Customer");
        // Tax-inclusive and tax-exclusive bills each about half the time.
        const bool inclusive = pick(2) == 0;
        const double rate = std::array{0.0, 0.05, 0.15, 0.2}[pick(4)];
        // Zero to four lines, so bills with no lines occur too.
        for (int i = 0, n = pick(5); i < n; ++i) {
            BillItemModel line;
            line.id = QStringLiteral("[#0000%1]").arg(i);
            line.name = QStringLiteral("Item");
            line.productId = QStringLiteral("P%1").arg(i);
            const double amount = cents(4000);
            // Inclusive amounts are gross: at rate 0.15 an amount of 11.50 splits into price 10.00
            // and tax 1.50, give or take double rounding; exclusive amounts are the price, with
            // tax at amount times rate.
            line.price = inclusive ? amount / (1 + rate) : amount;
            line.unitTax = inclusive ? amount - line.price : amount * rate;
            line.quantity = std::array{1.0, 2.0, 0.5, 1.25, 3.0}[pick(5)];
            if (pick(4) == 0) line.discount = cents(300);
            // About one line in four gets one to three options, each priced below 2.50.
            for (int k = 0, options = pick(4) == 0 ? 1 + pick(3) : 0; k < options; ++k)
                line.kotOptions.emplace_back(QStringLiteral("Option %1").arg(k), cents(250));
            b.items.push_back(line);
        }
        if (pick(5) == 0) b.discountOverall = cents(500);
        // A real time is set only so toMap() has one to write; the stored text is then replaced by
        // createdText.
        b.createdAt = QDateTime(QDate(2025, 3, 1), QTime(12, 0));
        Map m = b.toMap();
        m.insert(Value("createdAt"), Value(createdText));
        return m;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    // Gives 0.00 up to (most - 1) / 100 in steps of one cent.
    double cents(int most) { return pick(most) / 100.0; }

    std::mt19937 random_;
    int serial_ = 0;
};

// Works on a copy, so the caller's map is left as it was.
Map withField(Map m, const char *key, const Value &value) {
    m.insert(Value(key), value);
    return m;
}

Map without(const Map &m, const char *key) {
    // Rebuilds the map without the key, keeping every other entry in order.
    Map out;
    for (const auto &[k, v] : m)
        if (k != Value(key)) out.append(k, v);
    return out;
}

// The bill with its first line changed, or given one when it has none.
Map withLine(const Map &m, const std::function<Map(Map)> &change) {
    // A bill with no lines is given a Tea line, so each line shape has a line to change.
    std::vector<Value> lines = m.value("items").toList();
    if (lines.empty()) lines.push_back(BillItemModel::fromProduct({.barcode = "", .name = "Tea", .productId = "P1",
                                                                   .unit = "pc", .price = 2.5, .quantity = 2.0,
                                                                   .unitTax = 0.25}).toMap());
    lines[0] = Value(change(lines[0].toMap()));
    return withField(m, "items", Value::list(lines));
}

struct Odd {
    const char *what;
    std::function<Value(Map)> make;
};

// Shapes of older data, which read, and of damage, which fails the read.
const std::vector<Odd> &oddShapes() {
    // Built once and shared by both tests, so the shapes keep their order.
    static const std::vector<Odd> shapes{
        {"a line price as an integer", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "price", Value(3)); })); }},
        {"the legacy tax key", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(without(l, "unitTax"), "tax", Value(0.3)); })); }},
        {"a none unit tax beside the legacy key", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(withField(l, "unitTax", Value()), "tax", Value(0.2)); })); }},
        {"a none unit tax alone", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "unitTax", Value()); })); }},
        {"no quantity", [](const Map &m) { return Value(withLine(m, [](Map l) { return without(l, "quantity"); })); }},
        {"an integer line discount", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "discount", Value(1)); })); }},
        {"KOT options none", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "kotOptions", Value()); })); }},
        {"a KOT option at an integer price", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "kotOptions", Value(Map{{Value("Extra"), Value(1)}})); })); }},
        {"KOT options as a list", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "kotOptions", Value::list({Value(1.0)})); })); }},
        {"a KOT option with an integer label", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "kotOptions", Value(Map{{Value(1), Value(1.5)}})); })); }},
        {"a line without its name", [](const Map &m) { return Value(withLine(m, [](Map l) { return without(l, "name"); })); }},
        {"a line price as text", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "price", Value("2.5")); })); }},
        {"a line without a price", [](const Map &m) { return Value(withLine(m, [](Map l) { return without(l, "price"); })); }},
        {"a line barcode as a number", [](const Map &m) { return Value(withLine(m, [](Map l) { return withField(l, "barcode", Value(629)); })); }},
        {"a line with an integer key", [](const Map &m) { return Value(withLine(m, [](Map l) { l.insert(Value(7), Value("x")); return l; })); }},
        {"a line that is no map", [](const Map &m) { return Value(withField(m, "items", Value::list({Value("line")}))); }},
        {"items none", [](const Map &m) { return Value(withField(m, "items", Value())); }},
        {"no items", [](const Map &m) { return Value(without(m, "items")); }},
        {"items an empty integer list", [](const Map &m) { return Value(withField(m, "items", Value::intList({}))); }},
        {"items an integer list", [](const Map &m) { return Value(withField(m, "items", Value::intList({1}))); }},
        {"items a text", [](const Map &m) { return Value(withField(m, "items", Value("items"))); }},
        {"an integer bill discount", [](const Map &m) { return Value(withField(m, "discountOverall", Value(2))); }},
        {"no bill discount", [](const Map &m) { return Value(without(m, "discountOverall")); }},
        {"a bill discount as text", [](const Map &m) { return Value(withField(m, "discountOverall", Value("1"))); }},
        {"no bill number", [](const Map &m) { return Value(without(m, "billNo")); }},
        {"an integer id", [](const Map &m) { return Value(withField(m, "id", Value(7))); }},
        {"a customer name as a number", [](const Map &m) { return Value(withField(m, "customerName", Value(1))); }},
        {"notes none", [](const Map &m) { return Value(withField(m, "notes", Value())); }},
        {"notes as a number", [](const Map &m) { return Value(withField(m, "notes", Value(1))); }},
        {"a store id as a number", [](const Map &m) { return Value(withField(m, "storeId", Value(1))); }},
        {"finalized as text", [](const Map &m) { return Value(withField(m, "isFinalized", Value("yes"))); }},
        {"a paid amount as text", [](const Map &m) { return Value(withField(m, "paidAmount", Value("20"))); }},
        {"an unknown payment method", [](const Map &m) { return Value(withField(m, "paymentMethod", Value("barter"))); }},
        {"an integer key", [](Map m) { m.insert(Value(7), Value("x")); return Value(m); }},
        {"a creation text that is no date", [](const Map &m) { return Value(withField(m, "createdAt", Value("yesterday"))); }},
        {"a creation text with a space", [](const Map &m) { return Value(withField(m, "createdAt", Value("2025-03-07 09:05:02"))); }},
        {"a creation text in UTC", [](const Map &m) { return Value(withField(m, "createdAt", Value("2025-03-07T23:05:02.041Z"))); }},
        {"a creation time in the spring-forward gap", [](const Map &m) { return Value(withField(m, "createdAt", Value("2025-03-30T02:30:00.000"))); }},
        {"a creation time in the repeated hour", [](const Map &m) { return Value(withField(m, "createdAt", Value("2025-10-26T02:30:00.000123"))); }},
        {"a creation day that does not exist", [](const Map &m) { return Value(withField(m, "createdAt", Value("2025-02-30T10:00:00.000"))); }},
        {"no creation text", [](const Map &m) { return Value(without(m, "createdAt")); }},
        {"a creation time as a number", [](const Map &m) { return Value(withField(m, "createdAt", Value(1))); }},
        {"a stored value that is no map", [](const Map &) { return Value("bill"); }},
    };
    // The same vector on every call.
    return shapes;
}

// Bits rather than ==, so 0.0 and -0.0, or sums rounded differently, count as different.
uint64_t bitsOf(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

} // namespace

using BillAmountsTest = CoreTest;

// What is read alone gives the id, creation time and total of the bill read whole, to the bit; a
// value that the whole read fails is never taken alone, and a bill as the till stores it always is.
TEST_F(BillAmountsTest, AmountsReadAloneAreThoseOfTheBillReadWholeAndNeverPassDamage) {
    // The seed differs from the other test's, so the bills differ too.
    BillMaker maker(7);
    CreatedAtReader createdAt;
    BillModel amounts; // kept from one bill to the next, as a worker keeps it
    const std::vector<Odd> &odd = oddShapes();
    // Forty passes over the shapes: even i gives a plain bill, odd i walks the shapes, each coming
    // up twenty times; one bill in three carries a microsecond time at the very end of March.
    for (size_t i = 0; i < 40 * odd.size(); ++i) {
        const Map plain = maker.bill(i % 3 ? "2025-03-07T09:05:02.041" : "2025-03-31T23:59:59.999999");
        const Odd *shape = i % 2 ? &odd[i / 2 % odd.size()] : nullptr;
        SCOPED_TRACE(shape ? shape->what : "a bill as the till stores it");
        const Value stored = shape ? shape->make(plain) : Value(plain);
        // The amounts go into `amounts`, and the result carries the id and creation time, or is
        // empty when the value is not taken alone.
        const auto alone = BillDB::readAmounts(stored, createdAt, amounts);
        if (!shape) {
            // A bill as the till stores it must always be taken alone.
            EXPECT_TRUE(alone);
        }
        std::optional<BillModel> whole;
        try {
            whole = BillDB::readBill(stored);
        } catch (const std::exception &) {
            // When the whole read fails, the read alone must have refused the value too.
            EXPECT_FALSE(alone);
            continue;
        }
        // A value the whole read accepts may still be refused alone; then there is nothing to
        // compare.
        if (!alone) continue;
        // The id comes as UTF-8 bytes and is compared as text.
        EXPECT_EQ(QString::fromUtf8(alone->id.data(), qsizetype(alone->id.size())), whole->id);
        EXPECT_EQ(QDateTime(alone->created.date, alone->created.time), whole->createdAt);
        // The milliseconds kept alone must equal the epoch time of the whole read, so zone and DST
        // handling agree.
        EXPECT_EQ(alone->created.ms, whole->createdAt.toMSecsSinceEpoch());
        EXPECT_EQ(bitsOf(ReportsDB::billTotal(amounts)), bitsOf(ReportsDB::billTotal(*whole)));
    }
}

namespace {

// Every figure of an overview, as the screen takes them.
struct Overview {
    // The current month's figures by key.
    kevra::Map month;
    double lastMonth;
    kevra::Map last7;
    kevra::Map weeks;
    // The first read failure of the overview, if any.
    std::optional<ReadError> failure;
    ReadResult<std::vector<BillModel>> recent;
    std::vector<std::vector<BillModel>> days;

    // Every figure is taken from the same ReportsDB, and days holds the bills of Mar 24 to 31 at
    // noon, eight days, with a failed day kept as empty.
    explicit Overview(ReportsDB r)
        : month(r.saveCurrentMonthReport()), lastMonth(r.saveLastMonthSales()), last7(r.saveLast7DaysSales()),
          weeks(r.saveMonthlyWeeklySales()), failure(r.failure()), recent(r.getRecentBills()) {
        for (QDate d(2025, 3, 24); d <= QDate(2025, 3, 31); d = d.addDays(1))
            days.push_back(r.getBillsForDate(QDateTime(d, QTime(12, 0))).value.value_or(std::vector<BillModel>{}));
    }
};

// Works from detached copies of the bills box's values, with the configured working hours and no
// archive.
ReportsDB takenNow() { return ReportsDB::taken(DB::bills().detachedValues(), StoreConfigs::workingHours(), nullptr); }

void expectSame(const Overview &taken, const Overview &whole) {
    EXPECT_EQ(taken.month, whole.month);
    EXPECT_EQ(taken.lastMonth, whole.lastMonth);
    EXPECT_EQ(taken.last7, whole.last7);
    EXPECT_EQ(taken.weeks, whole.weeks);
    // Both must fail with the same error, or both not fail.
    EXPECT_EQ(taken.failure, whole.failure);
    EXPECT_EQ(taken.recent.ok(), whole.recent.ok());
    if (taken.recent.ok() && whole.recent.ok()) {
        // Only ids are compared here, since a failed read has no bills to compare.
        EXPECT_EQ(ids(*taken.recent.value), ids(*whole.recent.value));
    } else {
        EXPECT_EQ(taken.recent.error, whole.recent.error);
    }
    ASSERT_EQ(taken.days.size(), whole.days.size());
    for (size_t d = 0; d < taken.days.size(); ++d) {
        EXPECT_EQ(ids(taken.days[d]), ids(whole.days[d])) << "day " << d;
        // Beyond the ids, each day's bills must be equal whole.
        EXPECT_TRUE(taken.days[d] == whole.days[d]) << "day " << d;
    }
}

} // namespace

// The overview over bills taken from the box gives every figure of the overview over bills read
// whole: over the clock change, with a store that closes after midnight (so one hour is shared by
// two business days), bills of older shapes and bills of one moment; and a damaged bill fails the
// same figures with the same reason.
TEST_F(BillAmountsTest, TakenBillsGiveTheFiguresOfTheBillsReadWhole) {
    // A store open from 08:00 to 02:30 puts the hours after midnight in the previous business day,
    // and the clock is fixed at 10:00 on Mar 31.
    setStoreHours("08:00", "02:30");
    ScopedFixedClock clock(at(2025, 3, 31, 10));
    BillMaker maker(11);
    std::mt19937 random(3);
    kevra::Map box;
    const auto add = [&](const Value &stored) { box.append(Value(QStringLiteral("B%1").arg(box.size(), 6, 10, QChar('0'))), stored); };
    // Random times from Feb 1 to the fixed now, so the last month, the last seven days and every
    // week all hold bills.
    const qint64 from = at(2025, 2, 1, 0).toMSecsSinceEpoch(), to = at(2025, 3, 31, 10).toMSecsSinceEpoch();
    for (int i = 0; i < 1200; ++i) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(std::uniform_int_distribution<qint64>(from, to)(random));
        add(Value(maker.bill(dateTimeToText(t, i % 7 ? 0 : 123))));
    }
    // Texts on both sides of the 02:30 close, around the clock change of Mar 30 and the month
    // change, plus a text with a space and one in UTC.
    for (const char *text : {"2025-03-28T02:29:59.999", "2025-03-28T02:30:00.000", "2025-03-29T02:15:00.000",
                             "2025-03-30T01:59:59.999", "2025-03-30T02:15:00.000", "2025-03-30T03:00:00.000",
                             "2025-03-31T02:29:00.000", "2025-02-28T23:30:00.000", "2025-03-01T01:00:00.000",
                             "2025-03-31 02:10:00", "2025-03-30T23:10:00.000Z"})
        add(Value(maker.bill(text)));
    // Twelve bills of one moment, so ordering must agree on ties.
    for (int i = 0; i < 12; ++i) add(Value(maker.bill("2025-03-31T09:59:00.000")));
    // Only shapes that the whole read accepts are added here; damaged shapes are tried one at a
    // time below.
    for (const Odd &shape : oddShapes()) {
        const Value odd = shape.make(maker.bill("2025-03-27T11:00:00.000"));
        try {
            BillDB::readBill(odd);
            add(odd);
        } catch (const std::exception &) {
        }
    }
    wait(DB::bills().putAll(box));
    // With every bill readable, both overviews must agree on every figure.
    expectSame(Overview(takenNow()), Overview(ReportsDB::current()));

    // Its own maker, so the damaged bills do not shift the bills already stored.
    BillMaker damaged(5);
    for (const Odd &shape : oddShapes()) {
        const Value odd = shape.make(damaged.bill("2025-03-27T11:00:00.000"));
        try {
            BillDB::readBill(odd);
            continue;
        } catch (const std::exception &) {
        }
        SCOPED_TRACE(shape.what);
        // Two damaged bills: the first in the box is the one told.
        wait(DB::bills().put("B000100", odd));
        wait(DB::bills().put("B002000", Value("bill")));
        const Overview taken(takenNow());
        ASSERT_TRUE(taken.failure);
        EXPECT_FALSE(taken.recent.ok());
        expectSame(taken, Overview(ReportsDB::current()));
        // Puts back what the box map held under both keys, so the next shape starts from the
        // readable box.
        wait(DB::bills().put("B000100", box.value("B000100")));
        wait(DB::bills().put("B002000", box.value("B002000")));
    }
}
