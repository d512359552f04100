/*
 * Sends ESC/POS bytes to a private CUPS daemon through PrinterService and checks each job as the
 * spooler stored it. Every print must arrive byte for byte as one document in its own job. Spooler
 * failures must fail the send with a reason and create no job. The queue discovery of the shared
 * SystemPrinterTransport must repeat its list until stopped and report an unreachable spooler
 * once. Tests that point the CUPS client elsewhere restore the private daemon before asserting.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cups/cups.h>

#include "core_test_support.h"
#include "sales_fixtures.h"
#include "receipts/escpos_builder.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_sections.h"
#include "receipts/sales_report_receipt_controller.h"
#include "utils/future_failure.h"
#include "services/printer_service.h"
#include "services/printer_transport.h"
#include "services/system_printer_transport.h"
#include "support/private_cupsd.h"

using namespace tillora;
using namespace tillora::test;

namespace {

QByteArray asBytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size())); }

template <typename T>
QFuture<T> finished(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return f;
}

Bytes textReceipt() {
    EscPosBuilder b(PaperSize::mm80);
    Bytes out;
    auto add = [&out](const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); };
    PrintStyle title;
    title.bold = true;
    title.align = PrintAlign::center;
    title.height = 2;
    add(b.textLine("Corner Cafe", title));
    add(b.rule());
    add(b.row({PrintColumn(6, "Karak tea"), PrintColumn(2, "2"), PrintColumn(4, "3.00")}));
    add(b.row({PrintColumn(6, "Total"), PrintColumn(6, "3.00 AED", PrintStyle{}.copyWith([](PrintStyle &s) {
                                                       s.align = PrintAlign::right;
                                                   }))}));
    add(b.feed(3));
    add(b.cut());
    add(b.drawerPulse());
    return out;
}

// All 256 byte values in order, so any dropped or changed byte fails the comparison.
Bytes everyByteValue() {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(uint8_t(i));
    return all;
}


// A customer receipt with its rendered sections (raster bands) and an Arabic item name.
Bytes wholeReceipt() {
    // Store settings go into the database first, because the receipt reads them while being built.
    kevra::await(DB::main().put("branchName", Value("Corner Cafe")));
    kevra::await(DB::main().put("paperSize", Value("80mm")));
    const std::vector<BillItemModel> items = {receiptLine("Karak Tea", 2.0, 0.1, 3), receiptLine(QStringLiteral("شاي أخضر"), 4.0, 0.2, 1)};
    ReceiptOptions options;
    options.paymentMethod = QStringLiteral("cash");
    options.openDrawer = true;
    return kevra::await(ReceiptController().generateReceiptBytes(QStringLiteral("amira"), std::nullopt, std::nullopt,
                                                                 items, OrderType::dineIn, 10.0, 10.5, 0.5,
                                                                 QStringLiteral("10000700042"), options));
}

Bytes dailyReport() {
    return kevra::await(SalesReportReceiptController().generateSalesReport(
        {}, QStringLiteral("23:30"), QDateTime(QDate(2025, 3, 7), QTime(0, 0)), QStringLiteral("09:00")));
}

class CupsPrintingTest : public CoreTest {
protected:
    // The CUPS client library is pointed at the private daemon. The print image cache is emptied
    // before and after each test, so rendered sections are rebuilt each time.
    void SetUp() override {
        CoreTest::SetUp();
        ASSERT_TRUE(cupsd.running());
        cupsd.useAsServer();
        PrintImageCache::clear();
    }
    void TearDown() override {
        PrintImageCache::clear();
        CoreTest::TearDown();
    }

    // The queue name serves as both address and name of a USB printer.
    PrinterDevice queue(const QString &name) const { return PrinterDevice{name, name, PrinterConnectionType::USB, true}; }

    PrivateCupsd &cupsd = PrivateCupsd::shared();
};

} // namespace

TEST_F(CupsPrintingTest, BytesArriveUnchangedAsOneRawDocument) {
    struct Case {
        const char *name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"drawer pulse", EscPosBuilder(PaperSize::mm72).drawerPulse()},
        {"text receipt", textReceipt()},
        {"every byte value", everyByteValue()},
        {"a large raster receipt", Bytes(300000, 0xA5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Job ids rise by one per print, so this is the id the next send should create.
        const int next = cupsd.jobsSoFar() + 1;
        PrinterService service;
        EXPECT_EQ(failureOf(finished(service.printUSB(c.bytes, queue(cupsd.queueName())))), std::nullopt);
        const auto job = cupsd.waitForJob(next);
        ASSERT_TRUE(job.has_value()) << cupsd.log().toStdString();
        EXPECT_EQ(job->bytes, asBytes(c.bytes));
        EXPECT_EQ(job->title, "ESC/POS Print Job");
        EXPECT_EQ(job->documents, 1);
    }
}

TEST_F(CupsPrintingTest, AWholeReceiptAndTheDailyReportArriveUnchanged) {
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(21, 5, 30)));
    struct Case {
        const char *name;
        std::function<Bytes()> build;
    };
    const Case cases[] = {{"receipt", wholeReceipt}, {"daily report", dailyReport}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.build();
        ASSERT_FALSE(bytes.empty());
        const int next = cupsd.jobsSoFar() + 1;
        EXPECT_EQ(failureOf(finished(PrinterService().printUSB(bytes, queue(cupsd.queueName())))), std::nullopt);
        const auto job = cupsd.waitForJob(next);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->bytes, asBytes(bytes));
        EXPECT_EQ(job->documents, 1);
    }
}

// Both sends start before either is awaited. Jobs follow the send order, and each holds only its
// own bytes.
TEST_F(CupsPrintingTest, EachPrintIsItsOwnJob) {
    const int first = cupsd.jobsSoFar() + 1;
    const Bytes a = EscPosBuilder(PaperSize::mm58).drawerPulse();
    const Bytes b = textReceipt();
    QFuture<void> sentA = PrinterService().printUSB(a, queue(cupsd.queueName()));
    QFuture<void> sentB = PrinterService().printUSB(b, queue(cupsd.queueName()));
    EXPECT_EQ(failureOf(finished(sentA)), std::nullopt);
    EXPECT_EQ(failureOf(finished(sentB)), std::nullopt);
    const auto jobA = cupsd.waitForJob(first);
    const auto jobB = cupsd.waitForJob(first + 1);
    ASSERT_TRUE(jobA && jobB);
    EXPECT_EQ(jobA->bytes, asBytes(a));
    EXPECT_EQ(jobB->bytes, asBytes(b));
}

TEST_F(CupsPrintingTest, SpoolerFailuresFailTheSendWithTheReason) {
    const int before = cupsd.jobsSoFar();
    const auto missing = failureOf(finished(PrinterService().printUSB(textReceipt(), queue("no-such-queue"))));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->contains("no-such-queue")) << missing->toStdString();
    EXPECT_TRUE(missing->contains("no such print queue")) << missing->toStdString();

    // Pointing at a socket path that does not exist makes the spooler unreachable. The server is
    // restored before the asserts, so a failed assert cannot leave later tests pointing at it.
    cupsSetServer(QByteArray(cupsd.socketPath().toUtf8() + ".gone").constData());
    const auto noServer = failureOf(finished(PrinterService().printUSB(textReceipt(), queue(cupsd.queueName()))));
    cupsd.useAsServer();
    ASSERT_TRUE(noServer.has_value());
    EXPECT_TRUE(noServer->contains("cannot be reached")) << noServer->toStdString();
    EXPECT_EQ(cupsd.jobsSoFar(), before);
}

TEST_F(CupsPrintingTest, DiscoveryListsTheQueuesUntilStopped) {
    auto *system = dynamic_cast<SystemPrinterTransport *>(PrinterService::sharedTransport().get());
    ASSERT_NE(system, nullptr);
    // Lists come every 10 ms instead of the default, which is restored after the loop.
    system->setDiscoveryInterval(10);

    struct Case {
        PrinterConnectionType type;
        std::vector<PrinterDevice> expected;
    };
    const Case cases[] = {
        {PrinterConnectionType::USB, {queue(cupsd.queueName())}},
        {PrinterConnectionType::NETWORK, {}}, // no source of its own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(connectionTypeText(c.type).toStdString());
        PrinterService scan;
        std::vector<std::vector<PrinterDevice>> lists;
        QStringList errors;
        scan.startScan([&](const QString &e) { errors.append(e); },
                       [&](const std::vector<PrinterDevice> &d) { lists.push_back(d); }, {c.type});
        const QDeadlineTimer deadline(3000);
        while (lists.size() < 2 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Two lists prove discovery repeats rather than answering once. NETWORK has no source, so
        // its lists are empty.
        ASSERT_GE(lists.size(), 2u) << "the lists come again and again";
        EXPECT_EQ(lists.front(), c.expected);
        EXPECT_TRUE(errors.isEmpty());
        kevra::await(scan.stopScan());
        const size_t seen = lists.size();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(lists.size(), seen);
    }
    system->setDiscoveryInterval(SystemPrinterTransport::defaultIntervalMs);
}

TEST_F(CupsPrintingTest, DiscoveryReportsAnUnreachableSpoolerOnce) {
    auto *system = dynamic_cast<SystemPrinterTransport *>(PrinterService::sharedTransport().get());
    ASSERT_NE(system, nullptr);
    system->setDiscoveryInterval(10);
    // Every poll fails from here on. At least three lists must come, yet only one error may be
    // reported.
    cupsSetServer(QByteArray(cupsd.socketPath().toUtf8() + ".gone").constData());
    PrinterService scan;
    int lists = 0;
    QStringList errors;
    scan.startScan([&](const QString &e) { errors.append(e); }, [&](const std::vector<PrinterDevice> &) { ++lists; },
                   {PrinterConnectionType::USB});
    const QDeadlineTimer deadline(3000);
    while (lists < 3 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    kevra::await(scan.stopScan());
    cupsd.useAsServer();
    system->setDiscoveryInterval(SystemPrinterTransport::defaultIntervalMs);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("cannot be reached")) << errors.front().toStdString();
}
