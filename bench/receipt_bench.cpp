// Times the customer receipt on 80 mm paper: a stored bill of eight lines read back from the bills
// box and turned into the receipt's bytes, with the fixed sections cached (warm) and with the
// section cache emptied before every receipt (cold); and the same up to the bytes accepted by a
// private print spooler's raw queue (the send of PrinterService completed).
//
//   receipt_bench [Google Benchmark flags]

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "db/bill_db.h"
#include "db/dbs.h"
#include "db/open_boxes.h"
#include "kevra/box/kevra_impl.h"
#include "kevra/future.h"
#include "models/bill_model.h"
#include "receipts/receipt_controller.h"
#include "receipts/receipt_fonts.h"
#include "receipts/receipt_sections.h"
#include "services/printer_service.h"
#include "support/private_cupsd.h"

using namespace tillora;

namespace {

// Set by storeProfile and read by every receiptOfStoredBill call, so storeProfile has to run
// before the first receipt; main calls it before the warm-up render and before any benchmark.
QString storedBillId;

// Writes the settings the receipt sections read into the main box, then saves one bill of eight
// lines. It needs the boxes opened first, which main does through openAllBoxes.
void storeProfile() {
    const std::vector<std::pair<const char *, kevra::Value>> settings = {
        {"branchName", kevra::Value("Corner Cafe")},
        {"branchAddress", kevra::Value("12 Harbour Road, Dubai")},
        {"branchAddress2", kevra::Value("Shop 4, Marina Walk")},
        {"branchPhone1", kevra::Value("+971 4 555 0101")},
        {"branchEmail", kevra::Value("hello@cornercafe.example")},
        {"branchTaxNumber", kevra::Value("100234567800003")},
        {"licenseId", kevra::Value(int64_t(7))},
        {"showSecLangInReceipt", kevra::Value(true)},
        {"licenseShowBarcode", kevra::Value(true)},
        {"licenseShowPayMethod", kevra::Value(true)},
        {"licenseFooterText", kevra::Value("Thank you, come again!")},
        {"paperSize", kevra::Value("80mm")},
    };
    // Each put is awaited on its own, so every setting is stored before the bill is saved and
    // before the first receipt is made from them.
    for (const auto &[key, value] : settings) kevra::await(DB::main().put(QString::fromLatin1(key), value));

    std::vector<BillItemModel> lines;
    const char *names[] = {"Karak Tea", "Chicken Shawarma Plate", "Falafel Wrap", "Fresh Orange Juice",
                           "Hummus", "Mineral Water", "Kunafa", "Arabic Coffee"};
    // The figures vary by line. For i = 3 the price is 2.0 + 3 × 1.75 = 7.25, the quantity is 1 +
    // 3 % 3 = 1 and the unit tax is 0.1 + 3 × 0.0875 = 0.3625. For i = 7 they are 14.25, 2 and
    // 0.7125.
    for (int i = 0; i < 8; ++i) {
        BillItemModel line = BillItemModel::fromProduct({.barcode = QString(),
                                                         .name = QString::fromLatin1(names[i]),
                                                         .productId = "P" + QString::number(i),
                                                         .unit = "pc",
                                                         .price = 2.0 + i * 1.75,
                                                         .quantity = 1.0 + i % 3,
                                                         .unitTax = 0.1 + i * 0.0875});
        // Only the first line carries options, one priced at 0.5 and one at zero.
        if (i == 0) line.kotOptions = {{"Extra sugar", 0.5}, {"No ice", 0.0}};
        lines.push_back(line);
    }
    // The bill has an overall discount of 1.5, card payment and nothing paid or tendered.
    const BillModel bill = BillModel::create({.billNo = "10000700042",
                                              .cashierId = QString("staff-1"),
                                              .customerId = std::nullopt,
                                              .customerName = QString("Omar Haddad"),
                                              .deliveryPersonId = std::nullopt,
                                              .deliveryType = DeliveryType::inShop,
                                              .discountOverall = 1.5,
                                              .items = lines,
                                              .paidAmount = 0,
                                              .paymentMethod = PaymentMethod::card,
                                              .tenderAmount = 0});
    kevra::await(BillDB::saveBill(bill));
    // Only the id is kept. The receipt path reads the bill back from the bills box rather than
    // reusing `bill`, so each timed receipt includes that read and decode.
    storedBillId = bill.id;
}

// The reprint path: the bill as stored, its figures, the receipt.
Bytes receiptOfStoredBill() {
    // Every call reads and decodes the stored bill again.
    const BillModel bill = BillDB::readBill(DB::bills().get(storedBillId));
    // The total handed on is subtotal + tax − discount. The receipt is marked as a duplicate and
    // leaves the drawer shut.
    const double discount = bill.totalDiscount();
    return kevra::await(ReceiptController().generateReceiptBytes(
        QStringLiteral("amira"), bill.customerName, std::nullopt, bill.items, OrderType::dineIn, bill.subtotal(),
        bill.subtotal() + bill.totalTax() - discount, bill.totalTax(), bill.billNo,
        {.discount = discount, .duplicate = true, .openDrawer = false, .paymentMethod = valueName(bill.paymentMethod)}));
}

// cachePrintItems runs once, outside the timed loop, so every iteration finds the fixed sections
// already cached.
void BM_ReceiptWarmCache(benchmark::State &state) {
    kevra::await(cachePrintItems());
    size_t bytes = 0;
    for (auto _ : state) bytes = receiptOfStoredBill().size();
    // The counter holds the byte size of the last receipt made.
    state.counters["bytes"] = double(bytes);
}

// Cold variant: the clear sits inside the timed loop, so its own cost counts toward each
// iteration's time.
void BM_ReceiptColdCache(benchmark::State &state) {
    size_t bytes = 0;
    for (auto _ : state) {
        PrintImageCache::clear();
        bytes = receiptOfStoredBill().size();
    }
    state.counters["bytes"] = double(bytes);
}

// Name and address are both the private spooler's queue name. The connection type is USB, matching
// the printUSB call it is handed to.
PrinterDevice spoolerQueue() {
    PrinterDevice device;
    device.name = device.address = test::PrivateCupsd::shared().queueName();
    device.connectionType = PrinterConnectionType::USB;
    return device;
}

// Skips with the spooler's start error when it is not running. Otherwise each iteration makes a
// receipt and waits for printUSB to finish, caching once up front when warm and clearing before
// every receipt when cold.
void sendToSpooler(benchmark::State &state, bool warm) {
    test::PrivateCupsd &cupsd = test::PrivateCupsd::shared();
    if (!cupsd.running()) {
        state.SkipWithError(cupsd.startError().toStdString().c_str());
        return;
    }
    const PrinterDevice queue = spoolerQueue();
    if (warm) kevra::await(cachePrintItems());
    for (auto _ : state) {
        if (!warm) PrintImageCache::clear();
        kevra::await(PrinterService().printUSB(receiptOfStoredBill(), queue));
    }
}

void BM_ReceiptToSpoolerWarmCache(benchmark::State &state) { sendToSpooler(state, true); }
void BM_ReceiptToSpoolerColdCache(benchmark::State &state) { sendToSpooler(state, false); }

// Results are reported in milliseconds.
BENCHMARK(BM_ReceiptWarmCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptColdCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptToSpoolerWarmCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptToSpoolerColdCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform is set only when none is given, so a caller's own choice stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The substitutions are installed before the first render, which loads the fonts.
    installFontSubstitutions();
    QTemporaryDir dir;
    kevra::KevraImpl engine;
    // The engine works in a temporary folder that lives until main returns, after all benchmarks
    // have run.
    engine.init(dir.path());
    DB::setEngine(&engine);
    // The boxes are opened before storeProfile writes to them.
    kevra::await(openAllBoxes(engine));
    storeProfile();
    test::PrivateCupsd::shared().useAsServer();
    // The first render loads the fonts; that happens once per run, at sign-in.
    receiptOfStoredBill();

    // Flags are parsed only after all setup, so every benchmark sees stored data and a warmed
    // renderer.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Detaches the engine before `engine` goes out of scope.
    DB::setEngine(nullptr);
    return 0;
}
