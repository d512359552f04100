/*
 * Exercises the product import dialog end to end. Workbooks are written into the fixture's
 * directory by the test writers or as raw zip parts, and an AnsweringPicker answers the file
 * dialog. Each test picks a file, waits for the dialog's analyzed signal, clicks import and waits
 * for importFinished before reading ProductDB and CategoryDB. The checks cover header matching by
 * alias and by position, per-cell number rules, files that fail to read, progress text, closing
 * mid-run, and imported products reaching the billing counter's catalogue. SetUp installs the
 * picker and TearDown removes it before the base fixture tears down.
 */
#include <map>
#include <memory>
#include <thread>

#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "components/billing_layouts/default/billing_products.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/file_picker.h"
#include "components/common/overlay_dialog.h"
#include "components/common/submit_button.h"
#include "components/common/theme.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "controllers/product_catalogue.h"
#include "screens/billing/billing.h"
#include "screens/products/import_products_dialog.h"
#include "support/workbook_writers.h"
#include "ui_test_support.h"

using namespace tillora;
using test::TestCell;
using test::TestRow;
using test::TestSheet;

namespace {

// Shortens the many UTF-8 literals in the sheet tables.
QString s(const char *t) { return QString::fromUtf8(t); }

// Answers the open dialog with a chosen path, or cancels.
class AnsweringPicker : public FilePicker {
public:
    // openFile returns this unchanged: a path acts as a choice and nullopt as a cancelled dialog.
    std::optional<QString> answer;
    std::optional<QString> openFile(const QString &, const QString &extension) override {
        lastExtension = extension;
        return answer;
    }
    // The extension filter passed to the last openFile call, checked to be "xlsx".
    QString lastExtension;
};

// What an imported product holds that does not change from run to run (no id, no times).
QString summary(const Product &p) {
    // Stays "?" when no stored category has the product's id.
    QString category = "?";
    for (const Category &c : CategoryDB::getAllCategories().valueOrThrow())
        if (c.id == p.category) category = c.name;
    // The fields are joined by '|' in a fixed order: name, price, barcode, cost, category name,
    // brand, stock, min stock, weight, unit and image. QString::number prints 2.0 as "2", as in
    // "Tea|2|...".
    return QStringList{p.name, QString::number(p.price), p.barcode, QString::number(p.costPrice), category, p.brand,
                       QString::number(p.stock), QString::number(p.minStockAlert), QString::number(p.weight),
                       p.weightUnit, p.imageUrl}
        .join('|');
}

} // namespace

class ProductImportTest : public test::UiTest {
protected:
    // The picker goes in after the base set-up, so every dialog the test opens asks it.
    void SetUp() override {
        test::UiTest::SetUp();
        setFilePicker(&picker);
    }
    // The picker is removed before the base teardown, so nothing is left holding a pointer to this
    // member.
    void TearDown() override {
        setFilePicker(nullptr);
        test::UiTest::TearDown();
    }
    // Keeps the overlay in dialog so tests can reject it or click outside the card. The content is
    // cast to the import dialog and is null if it is something else.
    ImportProductsDialog *openDialog() {
        dialog = showImportProductsDialog([this] { ++doneCalls; });
        settle();
        return qobject_cast<ImportProductsDialog *>(dialog->content());
    }
    // Picks path through the file button and waits for the preview.
    void pick(ImportProductsDialog *d, const QString &path) {
        // Spying starts before the click, so an emission during the click is still counted.
        picker.answer = path;
        QSignalSpy analyzed(d, &ImportProductsDialog::analyzed);
        QTest::mouseClick(d->fileButton(), Qt::LeftButton);
        // A file that fails at once may have been answered while the click was delivered.
        if (analyzed.isEmpty()) {
            // Waits up to 20 s for the preview of the picked file.
            ASSERT_TRUE(analyzed.wait(20000));
        }
    }
    // Uses the same spy-before-click pattern for importFinished with a 60 s limit, then settles so
    // the dialog's final state is in place.
    void runImport(ImportProductsDialog *d) {
        QSignalSpy finished(d, &ImportProductsDialog::importFinished);
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(60000));
        }
        settle();
    }
    QStringList importedSummaries() {
        QStringList out;
        for (const Product &p : ProductDB::getAllProducts().valueOrThrow()) out << summary(p);
        // Sorting makes the comparison independent of the order the database returns rows in.
        out.sort();
        return out;
    }
    QString file(const QString &name) const { return dir.filePath(name); }

    AnsweringPicker picker;
    OverlayDialog *dialog = nullptr;
    int doneCalls = 0;
};

TEST_F(ProductImportTest, MapsHeadersByAliasOrPositionAcrossSheetsWithBothWriters) {
    const std::vector<TestSheet> sheets{
        // "item" in A loses to "name" in C; "code" repeated: the later column wins.
        {"Stock list", {{s("Item"), s("Selling Price"), s("NAME"), s("code"), s("Cat"), s("code"), s("QTY"),
                         s("alert"), s("weight"), s("unit"), s("photo")},
                        {s("ignored"), 4.5, s("Fresh milk"), 0.5, s("drinks"), qint64(6291041500213), qint64(1000000),
                         qint64(0), 1.5, TestCell{}, s("https://img.test/milk.png")},
                        {},
                        {s("ignored"), 2.0, s("Tea"), TestCell{}, s("Snacks"), s("00123"), 5.0, qint64(3), TestCell{},
                         s("pc"), TestCell{}}}},
        // No header of its own: the first row is taken as one, the rest use the first sheet's positions.
        {"More", {{s("Header?"), TestCell{}, s("Juice")},
                  {s("x"), 3.25, s("Cola"), TestCell{}, s("SNACKS"), s("55"), s("7.5")}}},
    };
    QStringList first;
    // The same sheets run through both writers. Each round clears products and categories and
    // reseeds "Drinks", so the lower-case "drinks" in the sheet must match it.
    for (const auto &[writer, name] : {std::pair{&test::writeWithOpenpyxl, "openpyxl.xlsx"},
                                       std::pair{&test::writeWithXlsxwriter, "xlsxwriter.xlsx"}}) {
        SCOPED_TRACE(name);
        for (const Product &p : ProductDB::getAllProducts().valueOrThrow()) wait(ProductDB::deleteProduct(p.id));
        for (const Category &c : CategoryDB::getAllCategories().valueOrThrow()) wait(CategoryDB::deleteCategory(c.id));
        wait(CategoryDB::saveCategory(Category::create("Drinks")));
        writer(file(name), sheets);

        ImportProductsDialog *d = openDialog();
        EXPECT_EQ(d->fileButton()->text(), "Select File");
        pick(d, file(name));
        EXPECT_EQ(picker.lastExtension, "xlsx");
        EXPECT_EQ(d->fileButton()->text(), name);
        // Found lists the recognised columns. Cost has no header here and is read from column D by
        // position, giving Fresh milk's 0.5, because Barcode took the later "code" in F.
        EXPECT_EQ(d->found(), (QStringList{"Name", "Price", "Barcode", "Category", "Stock", "Min Stock", "Weight", "Unit", "Image"}));
        EXPECT_TRUE(d->foundPanel()->isVisible());
        runImport(d);

        // Two rows are stored and two fail: the empty row 3 and Cola. Only Fresh milk has an
        // image.
        EXPECT_EQ(d->statusMessage(), "Imported 2 products successfully (1 images). Failed: 2");
        EXPECT_TRUE(d->statusLabel()->styleSheet().contains(theme::css(QColor::fromRgba(0xFF2E7D32))));
        // Cola's stock, read from the first sheet's QTY column, has a fraction: its row fails, not 0.
        const QStringList errors{"Stock list, row 3 skipped: Name is missing", "More, row 2, Stock: 7.5 is not a whole number"};
        EXPECT_EQ(d->errorLines(), errors);
        EXPECT_EQ(d->errorBox()->toPlainText(), errors.join('\n'));
        // After a run the file button and found panel reset, and the done callback fires once.
        EXPECT_EQ(d->fileButton()->text(), "Select File");
        EXPECT_FALSE(d->foundPanel()->isVisible());
        EXPECT_EQ(doneCalls, 1);
        const QStringList got = importedSummaries();
        // Brand has no header here, so it falls back to column F, the first "code" column.
        EXPECT_EQ(got, (QStringList{"Fresh milk|4.5|6291041500213|0.5|Drinks|6291041500213|1000000|5|1.5|kg|https://img.test/milk.png",
                                    "Tea|2|00123|0|Snacks|00123|5|3|0|pc|"}));
        // Matched without regard to case; "Snacks" created once.
        QStringList names;
        for (const Category &c : CategoryDB::getAllCategories().valueOrThrow()) names << c.name;
        names.sort();
        EXPECT_EQ(names, (QStringList{"Drinks", "Snacks"}));
        if (first.isEmpty()) first = got;
        else EXPECT_EQ(got, first) << "both writers give the same products";
        // Closing the dialog and zeroing doneCalls lets the next writer's round count from
        // scratch.
        dialog->reject();
        settle();
        doneCalls = 0;
    }
}

TEST_F(ProductImportTest, FallsBackToFixedPositionsWhenHeadersMatchNoAlias) {
    // "product", "selling price" and "qty" in A to C: Barcode falls back to C and reads the quantity.
    test::writeWithOpenpyxl(file("short.xlsx"), {{"S", {{s("Product"), s("selling price"), s("qty")},
                                                        {s("Soap"), 1.5, qint64(12)}}},
                                                 {"T", {{s("Product Name"), s("x")}, {s("Brush"), s("2")}}}});
    // Rows with no category go to "General", an absent min stock gives 5, and an absent unit gives
    // "kg".
    ImportProductsDialog *d = openDialog();
    pick(d, file("short.xlsx"));
    runImport(d);
    // The second sheet's first row is its header: "Product Name" is not an alias and is not imported.
    EXPECT_EQ(importedSummaries(), (QStringList{"Brush|2||0|General||0|5|0|kg|", "Soap|1.5|12|0|General||12|5|0|kg|"}));
}

// The workbook of a hand-made sheet: header name | price | cost | stock | min stock | weight, then
// one row per given cell markup, each row named after its position. Style 1 is a date.
std::vector<std::pair<QString, QByteArray>> numberCellsWorkbook(const std::vector<std::pair<int, QByteArray>> &cells) {
    // Namespace URIs for the sheet markup and for the package relationships.
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Builds an inline-string cell, used here for the header texts.
    const auto text = [](const char *t) { return QByteArray("<c t=\"inlineStr\"><is><t>") + t + "</t></is></c>"; };
    QByteArray rows = "<row>" + text("name") + text("price") + text("cost") + text("stock") + text("min stock") +
                      text("weight") + "</row>";
    // Case i becomes sheet row i + 2, below the header. Column A holds the name "P" plus that row
    // number, and the case's cell sits in the column given by its index. For example, case 0 with
    // column 1 lands in B2 beside "P2".
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto &[column, markup] = cells[i];
        const QByteArray ref = QByteArray(1, char('A' + column)) + QByteArray::number(qsizetype(i) + 2);
        QByteArray cell = markup;
        // Adds the cell reference to the markup's opening tag, so the cell lands in its column
        // whatever its markup.
        cell.replace("<c", "<c r=\"" + ref + "\"");
        rows += "<row><c r=\"A" + QByteArray::number(qsizetype(i) + 2) + "\" t=\"inlineStr\"><is><t>P" +
                QByteArray::number(qsizetype(i) + 2) + "</t></is></c>" + cell + "</row>";
    }
    // A minimal package: root relationships, a workbook with one sheet "S", the workbook's
    // relationships to the sheet and styles, the sheet, and two cell formats, the second being the
    // date style.
    return {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\"><sheets>"
                            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + rows + "</sheetData></worksheet>"},
        {"xl/styles.xml", "<styleSheet xmlns=\"" + ns + "\"><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
    };
}

// Every number a workbook can hand the import, in each kind of number column: a usable number is
// stored, anything else fails its row with the row, the column and the cell, and the summary
// counts only what was stored.
TEST_F(ProductImportTest, ACellThatIsNoUsableNumberFailsItsRowWithTheRowAndColumn) {
    // Column indices as in the generated header: A is the name, then price, cost, stock, min stock
    // and weight.
    enum { price = 1, cost = 2, stock = 3, minStock = 4, weight = 5 };
    const QByteArray nines400(400, '9');
    const auto v = [](const QByteArray &raw) { return "<c><v>" + raw + "</v></c>"; };
    const auto t = [](const QByteArray &raw) { return "<c t=\"inlineStr\"><is><t>" + raw + "</t></is></c>"; };
    const struct {
        int column;
        QByteArray cell;
        const char *failure; // after "Row N, "; empty: stored
        double stored;       // the column's stored value
    } cases[] = {
        {price, v("1e400"), "Price: 1e400 is out of range", 0},
        {price, v("-1e400"), "Price: -1e400 is out of range", 0},
        {price, v(nines400), "Price: 999999999999999999999999... is out of range", 0},
        {price, v("1e308"), "Price: 100000000000000000000000... is out of range", 0},
        {price, "<c t=\"b\"><v>1</v></c>", "Price: TRUE is not a number", 0},
        {price, "<c s=\"1\"><v>45352</v></c>", "Price: 2024-03-01 is not a number", 0},
        {price, "<c t=\"e\"><v>#NUM!</v></c>", "Price: #NUM! is not a number", 0},
        {price, t("1,5"), "Price: use a point for decimals (1.5, not 1,5)", 0},
        {price, t("NaN"), "Price: NaN is not a finite number", 0},
        {price, v("1e3"), "", 1000},
        {price, t("1e3"), "", 1000},
        {price, v("999999999.99"), "", 999999999.99},
        {cost, t("abc"), "", 0}, // a plain word is no value: nothing there, as before
        {cost, t("1e29"), "Cost Price: 1e29 is out of range", 0},
        {cost, v("0.125"), "", 0.125},
        {stock, v("7.5"), "Stock: 7.5 is not a whole number", 0},
        {stock, t("1e3"), "Stock: 1e3 is not a whole number", 0},
        {stock, t("5.0"), "Stock: 5.0 is not a whole number", 0},
        {stock, "<c t=\"b\"><v>0</v></c>", "Stock: FALSE is not a number", 0},
        {stock, v(nines400), "Stock: 999999999999999999999999... is out of range", 0},
        {stock, v("1000000000"), "", 1e9},
        {stock, v("-3"), "", -3},
        {minStock, "<c t=\"e\"><v>#DIV/0!</v></c>", "Min Stock: #DIV/0! is not a number", 0},
        {minStock, v("0"), "", 5},
        {weight, v("2e9"), "Weight: 2000000000 is out of range", 0},
        {weight, "<c s=\"1\"><v>0.5</v></c>", "Weight: 12:00:00 is not a number", 0},
        {weight, v("2.5"), "", 2.5},
    };
    // All cases go into one workbook, one row each, so a single import covers every case.
    std::vector<std::pair<int, QByteArray>> cells;
    for (const auto &c : cases) cells.emplace_back(c.column, c.cell);
    test::writeZip(file("numbers.xlsx"), numberCellsWorkbook(cells));
    const QLocale before;
    // The run happens under US English, so a comma in a text cell is not a decimal mark. The
    // default locale is restored as soon as the run ends.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ImportProductsDialog *d = openDialog();
    pick(d, file("numbers.xlsx"));
    runImport(d);
    QLocale::setDefault(before);

    QStringList failures;
    int storedRows = 0;
    std::map<QString, Product> byName;
    for (const Product &p : ProductDB::getAllProducts().valueOrThrow()) byName[p.name] = p;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        // The row's name P<row> identifies each case's product among those stored.
        const QString name = QStringLiteral("P%1").arg(i + 2);
        SCOPED_TRACE(name.toStdString() + " " + c.cell.left(40).toStdString());
        if (*c.failure) {
            // A failure line is "Row N, " followed by the case's text; this sheet's lines carry no
            // sheet name.
            failures << QStringLiteral("Row %1, ").arg(i + 2) + QString::fromUtf8(c.failure);
            EXPECT_EQ(byName.count(name), 0u);
            continue;
        }
        ++storedRows;
        ASSERT_EQ(byName.count(name), 1u);
        const Product &p = byName[name];
        // Min stock is compared as stored, so the case whose cell is 0 expects 5, the value a zero
        // becomes.
        const double value = c.column == price ? p.price
                             : c.column == cost ? p.costPrice
                             : c.column == stock ? double(p.stock)
                             : c.column == minStock ? double(p.minStockAlert)
                                                    : p.weight;
        EXPECT_EQ(value, c.stored);
    }
    EXPECT_EQ(d->errorLines(), failures);
    // The summary counts only stored rows and failed rows; no case carries an image.
    EXPECT_EQ(d->statusMessage(), QStringLiteral("Imported %1 products successfully (0 images). Failed: %2")
                                      .arg(storedRows)
                                      .arg(failures.size()));
}

TEST_F(ProductImportTest, ARowWithoutANameIsNamedByItsRowAndSheet) {
    test::writeWithOpenpyxl(file("names.xlsx"), {{"First", {{s("name"), s("price")}, {s("Tea"), 1.0}, {QString(), 2.0}}},
                                                 {"Second", {{s("name"), s("price")}, {QString(), 3.0}}}});
    ImportProductsDialog *d = openDialog();
    pick(d, file("names.xlsx"));
    runImport(d);
    // Row numbers are the sheet's own, with the header as row 1, and each line names its sheet.
    EXPECT_EQ(d->errorLines(), (QStringList{"First, row 3 skipped: Name is missing", "Second, row 2 skipped: Name is missing"}));
    EXPECT_EQ(d->statusMessage(), "Imported 1 products successfully (0 images). Failed: 2");
}

// In the 1280 x 800 window, errors below the open columns list take none of its height: it keeps
// what it had, scrolls to its last alias, and the whole dialog still fits the window.
TEST_F(ProductImportTest, ErrorsShowWithoutSqueezingTheColumnsList) {
    std::vector<TestRow> rows{{s("name"), s("price")}};
    // Forty nameless rows give forty error lines, more than the error box shows at once.
    for (int i = 0; i < 40; ++i) rows.push_back({QString(), double(i)});
    test::writeWithOpenpyxl(file("nameless.xlsx"), {{"S", rows}});
    ImportProductsDialog *d = openDialog();
    // The column list is opened before the file is picked, so its height is measured before any
    // error appears.
    QTest::mouseClick(d->formatToggle(), Qt::LeftButton);
    settle();
    QScrollArea *list = d->formatList();
    ASSERT_TRUE(list->isVisible());
    const int opened = list->height();
    EXPECT_GE(opened, 150) << "room for several columns";
    pick(d, file("nameless.xlsx"));
    runImport(d);
    ASSERT_EQ(d->errorLines().size(), 40);
    ASSERT_TRUE(d->errorBox()->isVisible());
    EXPECT_EQ(list->height(), opened);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "more columns than fit: the list scrolls";
    // Scrolling to the bottom must bring the last label wholly inside the viewport.
    bar->setValue(bar->maximum());
    settle();
    QLabel *last = list->widget()->findChildren<QLabel *>().last();
    const QRect shown(last->mapTo(list->viewport(), QPoint()), last->size());
    EXPECT_TRUE(list->viewport()->rect().contains(shown)) << "the last alias scrolls into view";
    // The dialog's card, mapped into the window, must lie entirely within it.
    const QRect card(d->mapTo(window.get(), QPoint()), d->size());
    EXPECT_TRUE(window->rect().contains(card));
    EXPECT_GT(d->errorBox()->verticalScrollBar()->maximum(), 0) << "the errors scroll in their own box";
}

TEST_F(ProductImportTest, AFileThatDoesNotReadStoresNothingAndSaysWhyInRed) {
    // Three files that must not read: CSV text under an xlsx name, a valid workbook with its last
    // 200 bytes cut off, and a package whose sheet entry is 110 MiB of spaces.
    QFile text(file("notes.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Name,Price\nMilk,5\n");
    text.close();
    test::writeWithOpenpyxl(file("good.xlsx"), {{"S", {{s("Name"), s("Price")}, {s("Milk"), 5.0}}}});
    QFile good(file("good.xlsx"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QFile cut(file("truncated.xlsx"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(good.readAll().chopped(200));
    cut.close();
    test::writeZip(file("bomb.xlsx"), {{"[Content_Types].xml", "<Types/>"},
                                       {"xl/workbook.xml", "<workbook><sheets><sheet name='S' r:id='rId1' xmlns:r='urn:r'/></sheets></workbook>"},
                                       {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id='rId1' Type='x/worksheet' Target='worksheets/sheet1.xml'/></Relationships>"},
                                       {"xl/worksheets/sheet1.xml", QByteArray(110 * 1024 * 1024, ' ')}});
    for (const char *name : {"notes.xlsx", "truncated.xlsx", "bomb.xlsx"}) {
        SCOPED_TRACE(name);
        ImportProductsDialog *d = openDialog();
        pick(d, file(name));
        // Nothing is found in the preview, yet import still runs and reports the read error in
        // red.
        EXPECT_TRUE(d->found().isEmpty());
        runImport(d);
        EXPECT_TRUE(d->statusMessage().startsWith("Error reading file: ")) << d->statusMessage().toStdString();
        EXPECT_TRUE(d->statusLabel()->styleSheet().contains(theme::css(theme::failure())));
        EXPECT_TRUE(ProductDB::getAllProducts().valueOrThrow().empty());
        EXPECT_TRUE(CategoryDB::getAllCategories().valueOrThrow().empty());
        // A failed read stores no products or categories and never calls done.
        EXPECT_EQ(doneCalls, 0);
        dialog->reject();
        settle();
    }
}

TEST_F(ProductImportTest, CancellingThePickerChangesNothingAndImportNeedsAFile) {
    ImportProductsDialog *d = openDialog();
    // A nullopt answer acts as a cancelled file dialog.
    picker.answer.reset();
    QTest::mouseClick(d->fileButton(), Qt::LeftButton);
    settle();
    // Cancelling leaves no file picked. Import then does nothing: no run starts and the status
    // stays hidden.
    EXPECT_FALSE(d->pickedFile());
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(d->isImporting());
    EXPECT_EQ(d->statusMessage(), "");
    EXPECT_FALSE(d->statusLabel()->isVisible());
}

TEST_F(ProductImportTest, ThePreviewSaysItIsReadingAndTheImportCountsItsRows) {
    std::vector<TestSheet> sheets{{"First", {{s("Name"), s("Price")}}}, {"Second", {{s("Name")}}}};
    // 15,000 plus 10,000 rows and two header rows make 25,002 rows walked.
    for (int r = 0; r < 15000; ++r) sheets[0].rows.push_back({QString("Tea %1").arg(r), 2.5});
    for (int r = 0; r < 10000; ++r) sheets[1].rows.push_back({QString("Cake %1").arg(r)});
    test::writeWithXlsxwriter(file("big.xlsx"), sheets);
    ImportProductsDialog *d = openDialog();

    picker.answer = file("big.xlsx");
    QSignalSpy analyzed(d, &ImportProductsDialog::analyzed);
    QTest::mouseClick(d->fileButton(), Qt::LeftButton);
    // The preview is read on a worker, so analyzed cannot have fired during the click itself.
    ASSERT_TRUE(analyzed.isEmpty()); // read on a worker, answered on a later turn
    EXPECT_TRUE(d->activityLabel()->isVisible());
    EXPECT_EQ(d->activityLabel()->text(), "Reading columns...");
    ASSERT_TRUE(analyzed.wait(20000));
    EXPECT_FALSE(d->activityLabel()->isVisible());
    EXPECT_EQ(d->found(), (QStringList{"Name", "Price"}));

    QSignalSpy finished(d, &ImportProductsDialog::importFinished);
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    EXPECT_EQ(d->activityLabel()->text(), "Reading file...");
    QStringList seen;
    // Polls the activity label each millisecond and records each change, stopping at import end or
    // after 1,000 distinct texts.
    while (finished.isEmpty() && seen.size() < 1000) {
        const QString shown = d->activityLabel()->isVisible() ? d->activityLabel()->text() : QString();
        if (seen.isEmpty() || seen.last() != shown) seen << shown;
        QTest::qWait(1);
    }
    ASSERT_TRUE(finished.size() == 1 || finished.wait(60000));
    // The rows walked climb to all of them (headers counted) in turns of rows.
    const QStringList counts = seen.filter(" rows");
    ASSERT_FALSE(counts.isEmpty()) << seen.join(" | ").toStdString();
    // Every progress text counts against the same total, including both headers.
    for (const QString &count : counts) EXPECT_TRUE(count.endsWith(" of 25,002 rows")) << count.toStdString();
    EXPECT_FALSE(d->activityLabel()->isVisible());
    EXPECT_EQ(d->statusMessage(), "Imported 25000 products successfully (0 images). Failed: 0");
}

TEST_F(ProductImportTest, ClosingTheDialogMidRunLetsTheRunFinish) {
    std::vector<TestRow> rows{{s("Name"), s("Price")}};
    // 400 rows, enough that the run is still going when the dialog closes.
    for (int i = 0; i < 400; ++i) rows.push_back({QString("P%1").arg(i), double(i)});
    test::writeWithXlsxwriter(file("many.xlsx"), {{"S", rows}});
    ImportProductsDialog *d = openDialog();
    pick(d, file("many.xlsx"));
    QTest::mouseClick(d->importButton(), Qt::LeftButton);
    EXPECT_TRUE(d->isImporting());
    // A click outside the card closes the dialog.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    // The run keeps going after the close: done fires once, all 400 rows are stored, and the empty
    // categories make one "General".
    EXPECT_TRUE(QTest::qWaitFor([&] { return doneCalls == 1; }, 60000));
    settle();
    EXPECT_EQ(ProductDB::getAllProducts().valueOrThrow().size(), 400u);
    EXPECT_EQ(CategoryDB::getAllCategories().valueOrThrow().size(), 1u); // "General", made once
}

// On a loaded machine the worker that read the file may be held up after finishing, still holding
// the read's promise while the run has begun. Letting go of it then must not reach the run again.
TEST_F(ProductImportTest, AReaderLettingGoOfItsReadLateLeavesTheRunAlone) {
    // Builds a one-row workbook in memory and starts the run on a promise's future, without any
    // dialog.
    xlsx::Workbook book;
    book.sheets.push_back(xlsx::Sheet::fromRows(s("S"), {{s("Name"), s("Price")}, {s("Tea"), s("2.5")}}));
    SharedWorkbook workbook = std::make_shared<const xlsx::Workbook>(std::move(book));
    auto promise = std::make_shared<QPromise<SharedWorkbook>>();
    promise->start();
    ProductImportRun::start(promise->future(), [this] { ++doneCalls; });
    QSemaphore letGo;
    // The thread delivers the result and finishes the promise. It then holds its reference until
    // letGo is released, which happens only after the run has called done.
    std::thread reader([&letGo, promise = std::move(promise), workbook = std::move(workbook)]() mutable {
        promise->addResult(std::move(workbook));
        promise->finish();
        letGo.acquire();
        promise.reset();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return doneCalls == 1; }, 60000));
    letGo.release();
    reader.join();
    settle();
    // Dropping the promise late must not run done a second time or store Tea twice.
    EXPECT_EQ(doneCalls, 1);
    ASSERT_EQ(ProductDB::getAllProducts().valueOrThrow().size(), 1u);
    EXPECT_EQ(ProductDB::getAllProducts().valueOrThrow()[0].name, "Tea");
}

// The counter is open while the import runs, as in a shop: what it offers afterwards is what the
// box holds, the imported products included.
TEST_F(ProductImportTest, ImportedProductsReachTheOpenCounterAsStored) {
    // The billing screen is pushed before the import, so its catalogue is live while products
    // arrive.
    auto *billing = new Billing(std::nullopt, {});
    navigator->push(billing);
    auto *layout = qobject_cast<DefaultLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    settle();

    std::vector<TestRow> rows{{s("Name"), s("Price"), s("Barcode"), s("Category")}};
    for (int i = 0; i < 300; ++i)
        rows.push_back({QString("Imported %1").arg(i), 1.5 + i, QString::number(6291041500000LL + i), s("Dairy")});
    test::writeWithOpenpyxl(file("counter.xlsx"), {{"S", rows}});
    ImportProductsDialog *d = openDialog();
    pick(d, file("counter.xlsx"));
    runImport(d);
    ASSERT_EQ(doneCalls, 1);

    QStringList shown;
    // The catalogue snapshot must hold the same 300 products as the database, summarised the same
    // way.
    const std::shared_ptr<const CatalogueSnapshot> catalogue = ProductCatalogue::shared().snapshot();
    for (int row = 0; row < catalogue->size(); ++row) shown << summary(catalogue->at(row));
    shown.sort();
    // "Category" in D is the category's column, not the cost price's by position.
    EXPECT_EQ(d->errorLines(), QStringList{});
    ASSERT_EQ(shown.size(), 300);
    EXPECT_EQ(shown, importedSummaries());
    ASSERT_NE(catalogue->byBarcode("6291041500299"), nullptr);
    EXPECT_EQ(catalogue->byBarcode("6291041500299")->name, "Imported 299");

    BillingProducts *panel = layout->products();
    // The search ignores case and matches part of a name. "imported 29" therefore finds Imported
    // 29 and 290 through 299, eleven names.
    panel->searchField()->setText("imported 29");
    settle();
    QStringList names;
    for (int i = 0; i < panel->shownModel()->rowCount(); ++i) names << panel->shownModel()->productAt(i).name;
    names.sort();
    QStringList expected{"Imported 29"};
    for (int i = 290; i < 300; ++i) expected << QString("Imported %1").arg(i);
    expected.sort();
    EXPECT_EQ(names, expected);
}
