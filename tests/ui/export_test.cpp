/*
 * Tests exporting sales, products and categories to xlsx. ExportLogic reads the records, asks the
 * installed SaveFileChooser for a path, writes the workbook and returns an Outcome: nullopt on
 * success, otherwise a message. The fixture installs FakeSaveDialog as the chooser, so no real
 * dialog opens and each question it is asked is recorded. HeldWorkers parks the export pool's only
 * thread so tests can watch the page while work is queued, and PaintCounter counts paints of a
 * named widget. Written files are checked through readBack or the import reader.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>

#include "db/bill_db.h"
#include "db/category_db.h"
#include "purchase_test_support.h"
#include "screens/export/export_data_addon.h"
#include "screens/export/export_logic.h"
#include "screens/export/save_file_chooser.h"
#include "services/xlsx/workbook_reader.h"
#include "support/workbook_writers.h"
#include "utils/clock.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Answers the save dialog with a path, or closes it; remembers what it was asked.
class FakeSaveDialog : public SaveFileChooser {
public:
    // Records title, extension and suggested name, runs whileAsking during the question, and
    // returns answer. A nullopt answer stands for closing the dialog.
    std::optional<QString> chooseSavePath(const QString &title, const QString &extension,
                                          const QString &suggestedName) override {
        asked << QStringList{title, extension, suggestedName};
        if (whileAsking) whileAsking();
        return answer;
    }
    // Asked when the chosen path was lengthened onto an existing file; returning false cancels the
    // export.
    bool confirmReplace(const QString &path) override {
        replaceAsked << path;
        return replace;
    }
    std::optional<QString> answer;
    std::function<void()> whileAsking;
    bool replace = true;
    QList<QStringList> asked;
    QStringList replaceAsked;
};

// Holds the export's one worker until release(): the work started meanwhile waits behind it.
class HeldWorkers {
public:
    // Saves the pool's thread limit, lowers it to one, then starts a task that blocks on the
    // semaphore. The one thread stays busy, so any export work started later queues behind it.
    HeldWorkers() : threads_(ExportLogic::workers().maxThreadCount()) {
        ExportLogic::workers().setMaxThreadCount(1);
        ExportLogic::workers().start([this] { gate_.acquire(); });
    }
    // Releasing first matters: otherwise waitForDone would wait forever on the blocked gate task.
    ~HeldWorkers() {
        release();
        ExportLogic::workers().waitForDone();
    }
    // released_ makes repeated calls harmless; the destructor always calls this again.
    void release() {
        if (released_) return;
        released_ = true;
        gate_.release();
        ExportLogic::workers().setMaxThreadCount(threads_);
    }

private:
    QSemaphore gate_;
    const int threads_;
    bool released_ = false;
};

// For example, line(10, 0.5, 2) is two items at 10 with 0.5 tax each: 20 plus 1 tax.
BillItemModel line(double price, double unitTax, double quantity) {
    BillItemModel item;
    item.id = "[#00001]";
    item.name = "Tea";
    item.productId = "P1";
    item.price = price;
    item.unitTax = unitTax;
    item.quantity = quantity;
    return item;
}

} // namespace

class ExportTest : public PurchaseUiTest {
protected:
    void SetUp() override {
        PurchaseUiTest::SetUp();
        // The fake must be installed before any export asks for a path; TearDown uninstalls it so
        // the chooser no longer points at this fixture's member.
        SaveFileChooser::install(&dialog);
        // out is not created here; the missing-folder case below expects the export to create
        // folders.
        out = dir.filePath("out");
    }
    void TearDown() override {
        SaveFileChooser::install(nullptr);
        PurchaseUiTest::TearDown();
    }
    BillModel storeBill(const QString &no, const QDateTime &created, std::optional<QString> customer,
                        std::vector<BillItemModel> lines, double discount) {
        // The fixed clock gives the bill its creation time. Every stored bill is a card, pickup
        // sale with nothing paid.
        ScopedFixedClock at(created);
        const BillModel bill = BillModel::create({.billNo = no,
                                                  .cashierId = std::nullopt,
                                                  .customerId = std::nullopt,
                                                  .customerName = customer,
                                                  .deliveryPersonId = std::nullopt,
                                                  .deliveryType = DeliveryType::pickup,
                                                  .discountOverall = discount,
                                                  .items = std::move(lines),
                                                  .paidAmount = 0,
                                                  .paymentMethod = PaymentMethod::card,
                                                  .tenderAmount = 0});
        wait(BillDB::saveBill(bill));
        return bill;
    }
    // Blocks until the export future finishes and yields its Outcome.
    ExportLogic::Outcome run(QFuture<ExportLogic::Outcome> f) { return wait(std::move(f)); }

    FakeSaveDialog dialog;
    QString out;
};

TEST_F(ExportTest, SalesAreWrittenNewestFirstWithTheirTotalsAndTexts) {
    storeBill("00123", QDateTime(QDate(2025, 3, 1), QTime(8, 30)), QString("Ann"), {line(4, 0, 1)}, 0);
    storeBill("1000002", QDateTime(QDate(2025, 3, 2), QTime(17, 45)), std::nullopt, {line(10, 0.5, 2)}, 5);
    dialog.answer = out + "/sales";
    // The suggested name is built from this clock as sales_YYYYMMDD_HHMM.xlsx, and ".xlsx" is
    // appended to the extensionless answer.
    ScopedFixedClock now(QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    EXPECT_EQ(run(ExportLogic::exportSales()), std::nullopt);
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0], (QStringList{"Save Excel File", "xlsx", "sales_20250307_0905.xlsx"}));

    const ReadBack book = readBack(out + "/sales.xlsx");
    EXPECT_EQ(book.sheets, QStringList{"Sales"});
    // One heading row plus two bills, with the newer bill, 1000002, in row 1.
    ASSERT_EQ(book.rows.size(), 3);
    QStringList headings;
    for (int c = 0; c < 8; ++c) headings << book.value(0, c).toString();
    EXPECT_EQ(headings, (QStringList{"Bill No", "Date", "Customer", "Total", "Discount", "Payment Method",
                                     "Delivery Type", "Finalized"}));
    EXPECT_EQ(book.value(1, 0).toString(), "1000002");
    EXPECT_EQ(book.value(1, 1).toString(), "2025-03-02 17:45");
    // A bill without a customer name is written as "Walk-in".
    EXPECT_EQ(book.value(1, 2).toString(), "Walk-in");
    EXPECT_EQ(book.kind(1, 3), "n");
    EXPECT_DOUBLE_EQ(book.value(1, 3).toDouble(), 16.0); // 20 + 1 tax - 5
    EXPECT_DOUBLE_EQ(book.value(1, 4).toDouble(), 5.0);
    EXPECT_EQ(book.value(1, 5).toString(), "card");
    EXPECT_EQ(book.value(1, 6).toString(), "pickup");
    EXPECT_EQ(book.value(1, 7).toString(), "No");
    EXPECT_EQ(book.kind(2, 0), "s");
    // The bill number is a string cell, so "00123" keeps its leading zeros.
    EXPECT_EQ(book.value(2, 0).toString(), "00123"); // text, leading zeros kept
    EXPECT_EQ(book.value(2, 2).toString(), "Ann");
}

// With an empty store, each export returns its message and never opens the save dialog.
TEST_F(ExportTest, NothingToExportSaysSoWithoutTheSaveDialog) {
    EXPECT_EQ(run(ExportLogic::exportSales()), QString("No sales to export"));
    EXPECT_EQ(run(ExportLogic::exportProducts()), QString("No products to export"));
    EXPECT_EQ(run(ExportLogic::exportCategories()), QString("No categories to export"));
    EXPECT_TRUE(dialog.asked.isEmpty());
}

TEST_F(ExportTest, ProductsKeepTextAsTextAndNameTheirCategory) {
    Category drinks = Category::create("Drinks");
    wait(CategoryDB::saveCategory(drinks));
    // The barcode "00042" must stay text, and "=1+1" must be written as a string rather than a
    // formula.
    Product tea = Product::create("Tea", "00042", 12.5, 7.25, drinks.id, 30, "");
    // The category id "gone" matches no stored category, so the name column reads "Unknown" while
    // the id column keeps "gone".
    Product formula = Product::create("=1+1", "", 1, 0.5, QString("gone"), 2, "");
    wait(ProductDB::saveProduct(tea));
    wait(ProductDB::saveProduct(formula));
    dialog.answer = out + "/products.xlsx";
    ScopedFixedClock now(QDateTime(QDate(2025, 11, 30), QTime(23, 59)));
    EXPECT_EQ(run(ExportLogic::exportProducts()), std::nullopt);
    EXPECT_EQ(dialog.asked[0][2], "products_20251130_2359.xlsx");
    const ReadBack book = readBack(out + "/products.xlsx");
    EXPECT_EQ(book.sheets, QStringList{"Products"});
    ASSERT_EQ(book.rows.size(), 3);
    // Row order is not assumed; each row is recognised by its name.
    for (int r = 1; r <= 2; ++r) {
        const QString name = book.value(r, 0).toString();
        if (name == "Tea") {
            EXPECT_EQ(book.value(r, 1).toString(), "00042");
            EXPECT_DOUBLE_EQ(book.value(r, 2).toDouble(), 12.5);
            EXPECT_DOUBLE_EQ(book.value(r, 3).toDouble(), 7.25);
            EXPECT_EQ(book.value(r, 5).toString(), "Drinks");
            EXPECT_EQ(book.value(r, 6).toInt(), 30);
        } else {
            EXPECT_EQ(name, "=1+1");
            EXPECT_EQ(book.kind(r, 0), "s"); // not a formula
            EXPECT_EQ(book.value(r, 4).toString(), "gone");
            EXPECT_EQ(book.value(r, 5).toString(), "Unknown");
        }
    }
}

TEST_F(ExportTest, CategoriesHaveTheirOrderAndActiveFlag) {
    Category food = Category::create("Food").copyWith([](Category &c) {
        c.description = "Hot";
        c.displayOrder = 3;
        c.isActive = false;
    });
    wait(CategoryDB::saveCategory(food));
    dialog.answer = out + "/c.xlsx";
    EXPECT_EQ(run(ExportLogic::exportCategories()), std::nullopt);
    const ReadBack book = readBack(out + "/c.xlsx");
    EXPECT_EQ(book.sheets, QStringList{"Categories"});
    EXPECT_EQ(book.value(0, 2).toString(), "Display Order");
    EXPECT_EQ(book.value(1, 1).toString(), "Hot");
    EXPECT_EQ(book.value(1, 2).toInt(), 3);
    EXPECT_EQ(book.value(1, 3).toString(), "No");
}

// ".xlsx" is appended unless the path already ends in exactly that lowercase suffix, so
// "report.XLSX" becomes "report.XLSX.xlsx".
TEST_F(ExportTest, TheSuffixIsAddedUnlessThePathEndsInExactlyIt) {
    wait(CategoryDB::saveCategory(Category::create("Food")));
    const std::vector<std::pair<QString, QString>> cases{
        {"report", "report.xlsx"},
        {"report.XLSX", "report.XLSX.xlsx"},
        {"report.xlsx", "report.xlsx"},
        {"missing/folder/report", "missing/folder/report.xlsx"},
    };
    for (const auto &[chosen, written] : cases) {
        SCOPED_TRACE(chosen.toStdString());
        EXPECT_EQ(ExportLogic::withSuffix(chosen), written);
        dialog.answer = out + "/" + chosen;
        EXPECT_EQ(run(ExportLogic::exportCategories()), std::nullopt);
        EXPECT_TRUE(QFile::exists(out + "/" + written));
    }
    // A lengthened path that names an existing file is asked about; "No" cancels.
    dialog.answer = out + "/report";
    dialog.replace = false;
    EXPECT_EQ(run(ExportLogic::exportCategories()), ExportLogic::kCancelled);
    EXPECT_EQ(dialog.replaceAsked, QStringList{out + "/report.xlsx"});
}

TEST_F(ExportTest, AFolderThatCannotBeWrittenGivesTheErrorText) {
    wait(ProductDB::saveProduct(Product::create("Tea", "", 1, 1, std::nullopt, 1, "")));
    QDir().mkpath(out);
    // Owner read and execute only, so creating a file in out fails for an ordinary user.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The superuser writes anywhere; /proc refuses new files even to it.
    const QString folder = geteuid() == 0 ? QString("/proc") : out;
    dialog.answer = folder + "/products.xlsx";
    const ExportLogic::Outcome outcome = run(ExportLogic::exportProducts());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->startsWith("Error exporting products: ")) << outcome->toStdString();
    // Write permission is restored so the folder is writable again after the check.
    QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The catalogue is decoded off the UI thread; a product that does not read still fails the export
// before anything is asked or saved.
TEST_F(ExportTest, AProductThatDoesNotReadFailsTheExportBeforeTheSaveDialog) {
    wait(ProductDB::saveProduct(Product::create("Tea", "", 1, 1, std::nullopt, 1, "")));
    // A plain string under a product key fails to decode, so the export stops before any question
    // or file.
    wait(DB::products().put("broken", Value("not a product")));
    dialog.answer = out + "/products.xlsx";
    const ExportLogic::Outcome outcome = run(ExportLogic::exportProducts());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->startsWith("Error exporting products: ")) << outcome->toStdString();
    EXPECT_TRUE(outcome->contains("product")) << outcome->toStdString();
    EXPECT_TRUE(dialog.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(out + "/products.xlsx"));
}

TEST_F(ExportTest, ThePageShowsExportingAndThenTheOutcome) {
    wait(CategoryDB::saveCategory(Category::create("Food")));
    auto *page = new ExportDataAddon;
    navigator->replaceAll(page);
    settle();
    // The page has three tiles: index 1 exports categories and index 2 exports sales.
    ASSERT_EQ(page->tiles().size(), 3);
    EXPECT_EQ(page->tiles()[1]->accessibleName(), "Export Categories");

    dialog.answer = out + "/c";
    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    QPointer<OverlayDialog> progress = page->progressDialog();
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->isDismissable());
    EXPECT_EQ(progress->findChild<QLabel *>("exportingText")->text(), "Exporting...");
    // The QPointer becomes null once the progress dialog is deleted; the loop polls for up to
    // about 10 seconds.
    for (int i = 0; i < 1000 && progress; ++i) QTest::qWait(10);
    EXPECT_FALSE(progress);
    EXPECT_EQ(lastMessage(), "Export successful!");

    // Closing the save dialog: no message.
    messages.clear();
    // A nullopt answer means the dialog was closed, and the page reports nothing.
    dialog.answer = std::nullopt;
    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    progress = page->progressDialog();
    for (int i = 0; i < 1000 && progress; ++i) QTest::qWait(10);
    EXPECT_FALSE(progress);
    EXPECT_TRUE(messages.isEmpty());

    // No sales: the reason in red.
    QTest::mouseClick(page->tiles()[2], Qt::LeftButton);
    settle();
    EXPECT_EQ(lastMessage(), "No sales to export");
}

TEST_F(ExportTest, TheExportingDialogClosesWhenThePageHasGone) {
    wait(CategoryDB::saveCategory(Category::create("Food")));
    QPointer<ExportDataAddon> page = new ExportDataAddon;
    navigator->replaceAll(page);
    settle();
    dialog.answer = out + "/c";
    // The page goes while the export runs (the tab was left, say): the work waits behind a held
    // worker until then.
    HeldWorkers held;
    // The click queues the export behind the held worker; the page is deleted before the work can
    // run.
    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    QPointer<OverlayDialog> progress = page->progressDialog();
    ASSERT_TRUE(progress);
    delete page.data();
    held.release();
    // After release, the progress dialog still goes away, no message is reported, and the file is
    // still written.
    for (int i = 0; i < 1000 && progress; ++i) QTest::qWait(10);
    EXPECT_FALSE(progress);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
    EXPECT_TRUE(QFile::exists(out + "/c.xlsx"));
}

// Counts the paint events of the widgets of one name.
class PaintCounter : public QObject {
public:
    // A filter on the application sees events for every object, and returning false lets each
    // event carry on unchanged.
    explicit PaintCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == name_) ++count;
        return false;
    }

private:
    QString name_;
};

TEST_F(ExportTest, TheExportingDialogIsPaintedAndTheWindowAnswersWhileTheSalesAreBuilt) {
    storeBill("1", QDateTime(QDate(2025, 3, 1), QTime(8, 30)), std::nullopt, {line(4, 0, 1)}, 0);
    auto *page = new ExportDataAddon;
    navigator->replaceAll(page);
    settle();
    dialog.answer = out + "/sales";
    // The sheet is built behind a held worker, so the work is still running below.
    HeldWorkers held;
    PaintCounter painted(QStringLiteral("exportingText"));

    QTest::mouseClick(page->tiles()[2], Qt::LeftButton);
    QPointer<OverlayDialog> progress = page->progressDialog();
    ASSERT_TRUE(progress);
    // A paint of "exportingText" has already happened inside mouseClick, before it returned.
    EXPECT_GT(painted.count, 0); // before the click returned
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    const int paintsBefore = painted.count;
    // Moving the window and calling update() request a repaint, which only arrives if the event
    // loop is running.
    window->move(window->pos() + QPoint(40, 30));
    window->update();
    // The worker is held, so the loop turning at all shows the window answers; how fast depends on the machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 5 && painted.count > paintsBefore; }, 5000))
        << ticks << " ticks, " << painted.count - paintsBefore << " paints"; // repainted while the work runs
    EXPECT_TRUE(progress && progress->isVisible());
    // The save dialog is asked only after the sheet is built, so nothing has been asked while the
    // worker is held.
    EXPECT_TRUE(dialog.asked.isEmpty());

    held.release();
    for (int i = 0; i < 1000 && progress; ++i) QTest::qWait(10);
    EXPECT_FALSE(progress);
    EXPECT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(lastMessage(), "Export successful!");
    // One heading row plus the single stored bill.
    EXPECT_EQ(readBack(out + "/sales.xlsx").rows.size(), 2);
}

TEST_F(ExportTest, ABillThatDoesNotDecodeFailsTheSalesExportWithoutTheSaveDialog) {
    storeBill("1", QDateTime(QDate(2025, 3, 1), QTime(8, 30)), std::nullopt, {line(4, 0, 1)}, 0);
    // An integer stored under a bill key does not decode as a bill, so the export fails before
    // asking for a path.
    wait(DB::bills().put(QStringLiteral("broken"), Value(qint64(42))));
    dialog.answer = out + "/sales";
    const ExportLogic::Outcome outcome = run(ExportLogic::exportSales());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->startsWith("Error exporting sales: ")) << outcome->toStdString();
    EXPECT_TRUE(dialog.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(out + "/sales.xlsx"));
}

// The export's writer and the import's reader live in one process; each zip library must keep to
// its own calls (they share function names), or the second one used crashes.
TEST_F(ExportTest, AnExportReadsBackThroughTheImportReaderInTheSameProcess) {
    Product tea = Product::create("Tea", "00042", 12.5, 7.25, QString(), 30, "");
    wait(ProductDB::saveProduct(tea));
    // The reader first: it loads its zip library before the writer does.
    EXPECT_THROW(xlsx::readWorkbook(QByteArray("not a zip")), xlsx::XlsxError);
    dialog.answer = out + "/products.xlsx";
    ASSERT_EQ(run(ExportLogic::exportProducts()), std::nullopt);
    const xlsx::Workbook book = xlsx::readWorkbookFile(out + "/products.xlsx");
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheets[0].name(), "Products");
    ASSERT_EQ(test::denseRows(book.sheets[0]).size(), 2u);
    EXPECT_EQ(test::denseRows(book.sheets[0])[1][0], "Tea");
    EXPECT_EQ(test::denseRows(book.sheets[0])[1][1], "00042");
    // denseRows yields text, so the price 12.5 reads back as "12.5".
    EXPECT_EQ(test::denseRows(book.sheets[0])[1][2], "12.5");
    // And a second export after the reader ran.
    dialog.answer = out + "/again.xlsx";
    // A second export after the reader has run must still succeed and read back the same two rows.
    EXPECT_EQ(run(ExportLogic::exportProducts()), std::nullopt);
    EXPECT_EQ(test::denseRows(xlsx::readWorkbookFile(out + "/again.xlsx").sheets[0]).size(), 2u);
}
