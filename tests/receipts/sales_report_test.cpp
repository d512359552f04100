/*
 * Checks the bytes of the daily sales report that SalesReportReceiptController builds from a list
 * of bills, under the ReceiptTest fixture's fixed store settings. One test pins the whole printout
 * of a fixed day byte for byte. The others check only slices: row order and absent rows for some
 * mixes of payment and order types, the wrapping of a long store name on 58mm paper, and a store
 * name in Arabic script printed as a picture.
 */
#include <gtest/gtest.h>

#include "receipt_test_support.h"
#include "receipts/receipt_controller.h"
#include "receipts/sales_report_receipt_controller.h"
#include "utils/clock.h"

namespace tillora::test {
namespace {

// Builds one bill line. Discount is an amount taken off the line, and each option pairs a name
// with a price.
BillItemModel item(const QString &name, double price, double unitTax, double quantity, double discount = 0,
                   KotOptions options = {}) {
    BillItemModel line;
    line.name = name;
    line.price = price;
    line.unitTax = unitTax;
    line.quantity = quantity;
    line.discount = discount;
    line.kotOptions = std::move(options);
    return line;
}

// Every bill gets the same bill number. Only the payment method, order type, lines and whole-bill
// discount vary between them.
BillModel bill(PaymentMethod method, DeliveryType type, std::vector<BillItemModel> items, double discount = 0) {
    BillModel b;
    b.billNo = QStringLiteral("10000700001");
    b.paymentMethod = method;
    b.deliveryType = type;
    b.items = std::move(items);
    b.discountOverall = discount;
    return b;
}

// The report day, at midnight. The fixed-day test expects it printed as '07 Mar 2025'.
const QDateTime kDay(QDate(2025, 3, 7), QTime(0, 0));

// Waits for the report to finish. The closing time "23:30" comes before the day and the opening
// time "09:00", yet the printout reads 'Working Hours: 09:00 - 23:30'.
Bytes report(const std::vector<BillModel> &bills) {
    return kevra::await(SalesReportReceiptController().generateSalesReport(bills, "23:30", kDay, "09:00"));
}

TEST_F(ReceiptTest, DailyReportOfAFixedDay) {
    // The printed time comes from this clock, so 22:15 shows as 'Printed: 10:15 PM'.
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(22, 15)));
    // Expected totals, traced from the bill comments. Sales are 7.80 + 9.60 + 16.80 + 2.10 =
    // 36.30. Discount is 2.00 + 1.00 = 3.00, and tax is 0.30 + 0.60 + 0.80 + 0.10 = 1.80. CASH
    // covers bills one, two and four, giving 19.50. DINE-IN covers bills one, three and four,
    // giving 26.70. The tea line's 7.50 is 3 × 2 plus the 0.50 option on each of the three units.
    const std::vector<BillModel> bills = {
        // 7.50 + 0.30 tax
        bill(PaymentMethod::cash, DeliveryType::inShop, {item("Karak Tea", 2, 0.1, 3, 0, {{"Extra", 0.5}})}),
        // 12.00 + 0.60 tax - 2.00 line discount - 1.00 bill discount
        bill(PaymentMethod::cash, DeliveryType::pickup, {item("Sandwich", 12, 0.6, 1, 2)}, 1),
        // 16.00 + 0.80 tax
        bill(PaymentMethod::card, DeliveryType::inShop, {item("Juice", 8, 0.4, 2)}),
        // 2.00 + 0.10 tax
        bill(PaymentMethod::cash, DeliveryType::inShop, {item("Water", 1, 0.05, 2)}),
    };
    // Centred texts start at 308.5 - length / 2 dots (halves away from zero); amounts end at 570.
    const char *expected =
        "1B 24 00 00 1C 2E 1B 24 B1 00 1B 61 31 1B 45 01 1D 21 11 1C 2E 'Corner Cafe' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1D 21 00 1C 2E 1B 24 B1 00 1B 61 31 1B 45 01 1C 2E '12 Harbour Road, Dubai' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 1B 24 C3 00 1B 61 31 1C 2E 'Shop 4, Marina Walk' 0A\n"
        "0A\n"
        "1B 24 00 00 1B 61 30 1C 2E 1B 24 C9 00 1B 61 31 1B 45 01 1B 2D 01 1C 2E 'DAILY SALES REPORT' 0A\n"
        "0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1B 2D 00 1C 2E 1B 24 F3 00 1B 61 31 1C 2E '07 Mar 2025' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E 1B 24 8D 00 1B 61 31 1B 45 01 1C 2E 'Working Hours: 09:00 - 23:30' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 1B 24 CF 00 1B 61 31 1C 2E 'Printed: 10:15 PM' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E '------------------------------------------------' 0A\n"
        "1B 24 00 00 1C 2E 'Total Bills:' 1B 24 2E 02 1B 61 32 1B 45 01 1C 2E '4' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 'Total Sales:' 1B 24 CE 01 1B 61 32 1B 45 01 1C 2E '36.30 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 'Total Discount:' 1B 24 DA 01 1B 61 32 1C 2E '3.00 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E 'Total Tax:' 1B 24 DA 01 1B 61 32 1C 2E '1.80 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E '------------------------------------------------' 0A\n"
        "1B 24 00 00 1C 2E 1B 24 DB 00 1B 61 31 1B 45 01 1C 2E 'PAYMENT METHODS' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 'CASH' 1B 24 CE 01 1B 61 32 1C 2E '19.50 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E 'CARD' 1B 24 CE 01 1B 61 32 1C 2E '16.80 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E '------------------------------------------------' 0A\n"
        "1B 24 00 00 1C 2E 1B 24 F3 00 1B 61 31 1B 45 01 1C 2E 'ORDER TYPES' 0A\n"
        "1B 24 00 00 1B 61 30 1B 45 00 1C 2E 'DINE-IN' 1B 24 CE 01 1B 61 32 1C 2E '26.70 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E 'PICKUP' 1B 24 DA 01 1B 61 32 1C 2E '9.60 AED' 0A\n"
        "1B 24 00 00 1B 61 30 1C 2E '------------------------------------------------' 0A\n"
        "1B 64 01 1B 24 00 00 1C 2E 1B 24 DB 00 1B 61 31 1C 2E 'www.tillora.app' 0A\n"
        "1B 64 03 0A\n0A\n0A\n0A\n0A\n1D 56 30";
    // Both sides go through listing, so a failure prints a line-per-row diff rather than two raw
    // byte arrays.
    EXPECT_EQ(listing(report(bills)), listing(bytesOf(expected)));
}

// For each case, the rows in rowsInOrder must appear in that order, and none of the texts in
// absent may appear. In "card first", CARD comes before CASH, while the fixed day prints CASH
// first. So payment rows follow the order of the bills rather than a set order. Order types with
// no bills get no row.
TEST_F(ReceiptTest, DailyReportGroupings) {
    const BillItemModel tea = item("Tea", 2, 0.1, 1);
    struct Case {
        const char *name;
        std::vector<BillModel> bills;
        std::vector<QString> rowsInOrder;
        std::vector<QString> absent;
    };
    const std::vector<Case> cases = {
        {"card first", {bill(PaymentMethod::card, DeliveryType::inShop, {tea}),
                        bill(PaymentMethod::cash, DeliveryType::delivery, {tea})},
         {"CARD", "CASH", "ORDER TYPES", "DINE-IN", "DELIVERY"}, {"No sales recorded."}},
        {"only take-away", {bill(PaymentMethod::online, DeliveryType::pickup, {tea}),
                            bill(PaymentMethod::other, DeliveryType::pickup, {tea})},
         {"ONLINE", "OTHER", "ORDER TYPES", "PICKUP"}, {"DINE-IN", "DELIVERY"}},
        {"no bills", {}, {"Total Bills:", "0", "Total Sales:", "0.00 AED", "PAYMENT METHODS", "No sales recorded."},
         {"CASH", "DINE-IN", "PICKUP"}},
    };
    for (const Case &c : cases) {
        const Bytes bytes = report(c.bills);
        long at = 0;
        // Each search starts where the previous row was found, which proves the order. The search
        // stops at the first missing row, so that one miss does not fail every row after it.
        for (const QString &row : c.rowsInOrder) {
            at = indexOf(bytes, latin1(row), at);
            EXPECT_GE(at, 0) << c.name << ": " << row.toStdString();
            if (at < 0) break;
        }
        for (const QString &text : c.absent) EXPECT_FALSE(contains(bytes, text)) << c.name << ": " << text.toStdString();
    }
    // No order rows on an empty day: the rule follows the heading at once.
    EXPECT_GE(indexOf(report({}), cat({latin1("ORDER TYPES"), bytesOf("0A 1B 24 00 00 1B 61 30 1B 45 00 1C 2E '---'")})),
              0);
}

TEST_F(ReceiptTest, LongStoreNameWrapsAtDoubleSizeOn58mm) {
    // These settings replace the fixture's store settings for this test only.
    setSetting("paperSize", kevra::Value("58mm"));
    setSetting("branchName", kevra::Value("Corner Cafe and Bakery"));
    const std::string text = listing(report({}));
    // Fourteen characters fit eleven twelfths at double width; the rest follows, still centred
    // and double sized (no size change between the two lines).
    EXPECT_NE(text.find("1B 61 31 1B 45 01 1D 21 11 1C 2E 'Corner Cafe an' 0A\n"
                        "1B 24 00 00 1B 61 30 1B 45 00 1D 21 00 1C 2E 1B 24 6D 00 1B 61 31 1B 45 01 1D 21 11 1C 2E "
                        "'d Bakery' 0A"),
              std::string::npos)
        << text;
}

TEST_F(ReceiptTest, ArabicStoreNamePrintsAsAPicture) {
    setSetting("branchName", kevra::Value(QStringLiteral("مقهى الزاوية")));
    const Bytes bytes = report({bill(PaymentMethod::cash, DeliveryType::inShop, {item("Tea", 2, 0.1, 1)})});
    // The first eleven bytes are checked, so the picture of the name comes before any text on the
    // page.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 11), bytesOf("1B 61 31 1C 2E 1B 33 00 1B 2A 21"));
    // After the picture the address line restates its style.
    EXPECT_GE(indexOf(bytes, bytesOf("0A 1B 32 1B 24 00 00 1B 61 30 1B 45 00 1B 2D 00 1D 21 00 1C 2E")), 0);
    EXPECT_TRUE(contains(bytes, "12 Harbour Road, Dubai"));
}

} // namespace
} // namespace tillora::test
