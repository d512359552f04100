/*
 * Drives SyncService against a local HTTPS test server to check the daily sales report. The tests
 * cover which bills and purchases fall in the reported business day, how each bill's total and
 * payment split into the form fields, how those fields are encoded, and when an upload counts as
 * confirmed. Before each test the fixture starts the server and stores a terminal number and a
 * secret. sync() builds a fresh service aimed at that server, and uploadBody() runs one upload and
 * returns its form body. Several tests call salesReportFields directly to check the fields without
 * sending a request.
 */
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "db/purchase_db.h"
#include "db/sales_archiver.h"
#include "sales_fixtures.h"
#include "services/sync_service.h"
#include "support/https_test_server.h"

namespace tillora {
namespace {

using test::at;
using test::billAt;
using test::CannedReply;
using test::store;

// A bill whose lines come to `total` (no tax, no discount), paid `paid` by `method`.
BillModel paidBill(const QDateTime &created, double total, double paid, PaymentMethod method) {
    BillModel bill = billAt(created, total);
    // Tender is set to the amount paid, so on the overpaid bill both are 8 against a total of 5.
    bill.paidAmount = paid;
    bill.tenderAmount = paid;
    bill.paymentMethod = method;
    return bill;
}

Purchase purchaseAt(const QDateTime &created, double total, PurchaseStatus status) {
    // Fixing the clock for this scope stamps the purchase with `created`, and that stamp places it
    // in or out of the reported day.
    ScopedFixedClock clock(created);
    Purchase p = Purchase::create({PurchaseItem::create("p1", "Flour", 1.0, total)}, "", "PO-1", 0.0, "v1", "Mill");
    p.status = status;
    return p;
}

QString field(const FormFields &fields, const QString &name) {
    for (const auto &[key, value] : fields)
        if (key == name) return value;
    // A missing field gives a marker text, so it fails the comparison instead of matching an
    // expected empty value.
    return QStringLiteral("<absent>");
}

class SyncServiceTest : public test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The server has to be up before any test builds a service from its base URL and client
        // SSL settings.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        // The terminal number is stored as an integer; the first test shows that a text or a
        // double counts as no number.
        wait(DB::main().put("licenseId", Value(int64_t(7))));
        // uploadBody expects this stored secret in the x-secret header.
        wait(DB::main().put("licenseSecret", Value("s3")));
    }
    SyncService sync() const { return SyncService(TilloraHttpService(server.baseUrl() + "/v1", "key", server.clientSsl())); }
    void addPurchase(const Purchase &p) { wait(PurchaseDB::addPurchase(p)); }
    // The one upload's form body.
    QByteArray uploadBody() {
        // The outer optional is empty only when no answer comes in time; the inner one is empty
        // when nothing was sent, as the first test shows.
        const auto reply = test::awaitWithin(sync().postSalesReportData());
        EXPECT_TRUE(reply && *reply);
        EXPECT_EQ(server.requests().size(), 1u);
        // Returning early keeps front() off an empty request list.
        if (server.requests().empty()) return {};
        EXPECT_EQ(server.requests().front().path, "/v1/pos/sales/report");
        EXPECT_EQ(server.requests().front().header("x-secret"), "s3");
        return server.requests().front().body;
    }

    test::HttpsTestServer server;
};

TEST_F(SyncServiceTest, WithoutATerminalNumberNothingIsSent) {
    struct Case {
        const char *what;
        std::optional<Value> licenseId; // none: key absent
    };
    // The text "7" and the double 7.0 are both treated like a missing key.
    const std::vector<Case> cases = {{"absent", std::nullopt}, {"a text", Value("7")}, {"a double", Value(7.0)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.licenseId) wait(DB::main().put("licenseId", *c.licenseId));
        else wait(DB::main().deleteKey("licenseId"));
        const auto reply = test::awaitWithin(sync().postSalesReportData());
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(reply->has_value());
        const std::optional<SyncOutcome> outcome = test::awaitWithin(sync().syncSalesData());
        ASSERT_TRUE(outcome.has_value());
        EXPECT_FALSE(outcome->confirmed);
        EXPECT_TRUE(outcome->failure.isEmpty()); // nothing went out
    }
    settle();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SyncServiceTest, ADayWithoutSalesSendsZeros) {
    // The fixed clock picks the reported day and also supplies reportDate, with its colons
    // percent-encoded and its milliseconds kept.
    ScopedFixedClock clock(at(2025, 3, 7, 18, 30, 15, 250));
    store(DB::bills(), billAt(at(2025, 3, 6, 12), 99.0)); // yesterday's
    // With no bills today the amounts go out as 0.0, while voidedAmount goes out as a bare 0.
    EXPECT_EQ(uploadBody(), "licenseId=7&reportDate=2025-03-07T18%3A30%3A15.250&grossSales=0.0&purchases=0.0"
                            "&voidedAmount=0&discounts=0.0&cashAmount=0.0&cardAmount=0.0&creditAmount=0.0");
}

TEST_F(SyncServiceTest, TheUploadOfAKnownDay) {
    ScopedFixedClock clock(at(2025, 3, 7, 18, 30, 15, 250));
    // 20 net + 1 tax, paid in cash.
    BillModel taxed = billAt(at(2025, 3, 7, 9, 15), 0.0);
    taxed.items = {BillItemModel::fromProduct(
        {.barcode = "", .name = "Tea", .productId = "P1", .unit = "pc", .price = 10.0, .quantity = 2.0, .unitTax = 0.5})};
    taxed.paidAmount = 21.0;
    store(DB::bills(), taxed);
    store(DB::bills(), paidBill(at(2025, 3, 7, 10), 100.0, 60.0, PaymentMethod::card));
    // 12.5 less a line discount of 0.5 and a bill discount of 1: 11, paid online.
    BillModel discounted = paidBill(at(2025, 3, 7, 11), 12.5, 11.0, PaymentMethod::online);
    discounted.items[0].discount = 0.5;
    discounted.discountOverall = 1.0;
    store(DB::bills(), discounted);
    store(DB::bills(), paidBill(at(2025, 3, 7, 12), 7.25, 7.25, PaymentMethod::other));
    store(DB::bills(), paidBill(at(2025, 3, 7, 13), 5.0, 8.0, PaymentMethod::cash)); // overpaid
    store(DB::bills(), paidBill(at(2025, 3, 6, 20), 99.0, 0.0, PaymentMethod::cash)); // yesterday's
    addPurchase(purchaseAt(at(2025, 3, 7, 8), 30.5, PurchaseStatus::received));
    addPurchase(purchaseAt(at(2025, 3, 7, 9), 12.0, PurchaseStatus::pending));
    addPurchase(purchaseAt(at(2025, 3, 7, 10), 100.0, PurchaseStatus::cancelled));
    addPurchase(purchaseAt(at(2025, 3, 6, 10), 7.0, PurchaseStatus::received)); // yesterday's

    // The bills give gross 21 + 100 + 11 + 7.25 + 5 = 144.25. Purchases take the received 30.5 and
    // the pending 12 but not the cancelled one, giving 42.5. Discounts are 0.5 + 1 = 1.5. Cash is
    // 21 + 8 = 29, counting what was paid on the overpaid bill. Card is 60 + 11 = 71, with online
    // counted as card. Credit is the unpaid 40 of the card bill, and the bill paid by other adds
    // only to gross.
    EXPECT_EQ(uploadBody(), "licenseId=7&reportDate=2025-03-07T18%3A30%3A15.250&grossSales=144.25&purchases=42.5"
                            "&voidedAmount=0&discounts=1.5&cashAmount=29.0&cardAmount=71.0&creditAmount=40.0");
}

TEST_F(SyncServiceTest, EachBillCountsByHowItWasPaid) {
    struct Case {
        const char *what;
        std::vector<std::tuple<double, double, PaymentMethod>> bills; // total, paid, method
        QString cash, card, credit, gross;
    };
    const std::vector<Case> cases = {
        {"part-paid by card", {{100.0, 60.0, PaymentMethod::card}}, "0.0", "60.0", "40.0", "100.0"},
        {"online counts as card", {{50.0, 50.0, PaymentMethod::online}}, "0.0", "50.0", "0.0", "50.0"},
        {"other is neither cash nor card", {{20.0, 20.0, PaymentMethod::other}}, "0.0", "0.0", "0.0", "20.0"},
        {"overpaid leaves no credit", {{5.0, 8.0, PaymentMethod::cash}}, "8.0", "0.0", "0.0", "5.0"},
        {"unpaid is all credit", {{30.0, 0.0, PaymentMethod::cash}}, "0.0", "0.0", "30.0", "30.0"},
        // Plain double additions, sent as the shortest text of the sum.
        {"sums are doubles", {{0.1, 0.1, PaymentMethod::cash}, {0.2, 0.2, PaymentMethod::cash}},
         "0.30000000000000004", "0.0", "0.0", "0.30000000000000004"},
    };
    const QDateTime now = at(2025, 3, 7, 20);
    ScopedFixedClock clock(now);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the bills keeps one case's bills out of the next case's totals.
        wait(DB::bills().clear());
        int minute = 0;
        for (const auto &[total, paid, method] : c.bills)
            store(DB::bills(), paidBill(at(2025, 3, 7, 10, minute++), total, paid, method));
        const std::optional<FormFields> fields = SyncService::salesReportFields(now);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(field(*fields, "cashAmount"), c.cash);
        EXPECT_EQ(field(*fields, "cardAmount"), c.card);
        EXPECT_EQ(field(*fields, "creditAmount"), c.credit);
        EXPECT_EQ(field(*fields, "grossSales"), c.gross);
    }
}

TEST_F(SyncServiceTest, ALateClosingShopAfterMidnightSendsTheDayItIsClosing) {
    test::setStoreHours("18:00", "02:00");
    store(DB::bills(), paidBill(at(2025, 3, 5, 1, 0), 1.0, 1.0, PaymentMethod::cash)); // the night before
    store(DB::bills(), paidBill(at(2025, 3, 5, 19, 0), 10.0, 10.0, PaymentMethod::cash));
    store(DB::bills(), paidBill(at(2025, 3, 6, 0, 30), 2.5, 2.5, PaymentMethod::card));
    // At 01:00 on the 6th the shop is still in the business day that opened at 18:00 on the 5th.
    // The 01:00 bill of the 5th therefore belongs to the day before, and gross is 10 + 2.5 = 12.5.
    // reportDate is the moment passed in.
    const std::optional<FormFields> fields = SyncService::salesReportFields(at(2025, 3, 6, 1, 0));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(field(*fields, "grossSales"), "12.5");
    EXPECT_EQ(field(*fields, "cashAmount"), "10.0");
    EXPECT_EQ(field(*fields, "cardAmount"), "2.5");
    EXPECT_EQ(field(*fields, "reportDate"), "2025-03-06T01:00:00.000");
}

TEST_F(SyncServiceTest, ABusinessDayOfLastMonthIsFoundInTheArchive) {
    test::setStoreHours("18:00", "02:00");
    store(DB::bills(), paidBill(at(2025, 3, 31, 20), 40.0, 40.0, PaymentMethod::cash));
    store(DB::bills(), paidBill(at(2025, 4, 1, 0, 30), 2.0, 2.0, PaymentMethod::cash));
    // 01:00 on 1 April still lies in the business day that began at 18:00 on 31 March.
    ScopedFixedClock clock(at(2025, 4, 1, 1, 0));
    // A restart after midnight moves the March bill to the archive.
    wait(SalesArchiver::archiveOldSales());
    // Only the April bill stays in the live store, so the 40.0 must come from the archive to make
    // 42.0.
    ASSERT_EQ(DB::bills().keys().size(), 1u);

    const QByteArray body = uploadBody();
    EXPECT_TRUE(body.contains("&grossSales=42.0&")) << body.toStdString();
    EXPECT_TRUE(body.contains("&cashAmount=42.0&")) << body.toStdString();
    settle();
    // After the upload no user of the archive is still counted.
    EXPECT_EQ(SalesArchiver::archiveUsers(), 0);
}

TEST_F(SyncServiceTest, OnlyAReplyWithSuccessTrueConfirms) {
    struct Case {
        const char *what;
        CannedReply canned;
        bool confirmed;
        QString failure = {};
    };
    CannedReply dropped;
    dropped.dropWithoutReply = true;
    // The status code plays no part. Only a JSON object whose success member is the boolean true
    // confirms; a text "true", another key, an array or a non-JSON body does not.
    const std::vector<Case> cases = {
        {"200 with success", CannedReply::json(200, R"({"success": true})"), true},
        {"500 with success", CannedReply::json(500, R"({"success": true})"), true},
        {"success false", CannedReply::json(200, R"({"success": false})"), false},
        {"success as text", CannedReply::json(200, R"({"success": "true"})"), false},
        {"no success member", CannedReply::json(200, R"({"ok": true})"), false},
        {"an array", CannedReply::json(200, R"([{"success": true}])"), false},
        {"not JSON", {200, "success: true", "text/plain"}, false},
        // Read and dropped: the report may have been taken, so it is not sent again.
        {"no reply", dropped, false, "the connection ended without a reply; the request is not sent again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.reply(c.canned);
        const std::optional<SyncOutcome> outcome = test::awaitWithin(sync().syncSalesData());
        ASSERT_TRUE(outcome.has_value()) << "no answer in time";
        EXPECT_EQ(outcome->confirmed, c.confirmed);
        EXPECT_EQ(outcome->failure, c.failure);
    }
    settle();
    // There is one request per case, so the dropped upload was not sent a second time.
    EXPECT_EQ(server.requests().size(), cases.size()); // one request for each upload
}

} // namespace
} // namespace tillora
