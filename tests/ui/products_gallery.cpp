/*
 * Renders gallery screenshots of the products screen. Each test fills the catalogue with
 * categories and products whose pictures are PNGs served by a local HTTPS test server. It then
 * shows the Products page through the navigator, waits for the pictures and calls shot. SetUp
 * starts the server and points NetworkImage's shared configuration at a temporary cache and the
 * server's client SSL settings; TearDown undoes both and clears the file picker. The import test
 * writes a workbook, answers the file picker with its path through AnsweringPicker, and drives the
 * import dialog through analysis and import, waiting on its signals.
 */
#include <QToolButton>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "components/common/file_picker.h"
#include "components/common/network_image.h"
#include "components/common/submit_button.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "gallery_support.h"
#include "screens/products/import_products_dialog.h"
#include "screens/products/product_form.h"
#include "screens/products/products.h"
#include "support/https_test_server.h"
#include "support/workbook_writers.h"

using namespace tillora;

namespace {

// A picture of a product: a soft colour field with a round "fruit" in it.
QByteArray picturePng(const QColor &colour) {
    QImage image(240, 180, QImage::Format_ARGB32);
    // The background is a lighter shade of the colour, so the full-strength circle drawn next
    // stands out from it.
    image.fill(colour.lighter(170));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(120, 95), 55, 55);
    p.setBrush(colour.darker(140));
    p.drawEllipse(QPoint(140, 40), 14, 8);
    // Painting is ended here because the painter would otherwise stay active on the image until
    // the function returns, which is after the save below.
    p.end();
    QByteArray png;
    // The PNG is encoded into the byte array through a QBuffer, so no file is written.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// openFile ignores both arguments and returns path. A test sets path and installs the picker with
// setFilePicker instead of showing a file dialog. An unset path comes back as an empty string, not
// as an empty optional.
class AnsweringPicker : public FilePicker {
public:
    QString path;
    std::optional<QString> openFile(const QString &, const QString &) override { return path; }
};

} // namespace

class ProductsGallery : public test::GalleryTest {
protected:
    void SetUp() override {
        test::GalleryTest::SetUp();
        // Stops the test when the server cannot start and prints the server's error.
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        server.setHandler([](const test::RecordedRequest &request) {
            const QList<QColor> colours{QColor("#e53935"), QColor("#fb8c00"), QColor("#43a047"), QColor("#1e88e5"),
                                        QColor("#8e24aa"), QColor("#6d4c41")};
            // The picture number is taken from the request path. For "/img/7.png", the last
            // segment is "7.png" and the part before the dot is "7". That gives 7 % 6 = 1, the
            // second colour. A path without a number gives toInt 0 and so the first colour.
            const int n = request.path.split('/').last().split('.').first().toInt();
            return test::CannedReply{200, picturePng(colours[n % colours.size()]), "image/png", false};
        });
        // Pictures are cached in the fixture's temporary directory and fetched with the test
        // server's client SSL settings.
        NetworkImage::configureShared({.cacheDirectory = cache.path(), .ssl = server.clientSsl()});
    }
    void TearDown() override {
        // The picker is a fixture member, so it is uninstalled before the fixture goes away. The
        // shared image configuration is reset so later tests do not reach this server or cache.
        setFilePicker(nullptr);
        NetworkImage::configureShared({});
        test::GalleryTest::TearDown();
    }
    // For example, imageUrl(3) is the server's base URL followed by "/img/3.png".
    QString imageUrl(int n) const { return server.baseUrl() + QString("/img/%1.png").arg(n); }
    void fillCatalogue() {
        const QStringList categoryNames{"Fruit", "Dairy", "Bakery", "Drinks", "Household"};
        QStringList ids;
        for (int i = 0; i < categoryNames.size(); ++i) {
            Category c = Category::create(categoryNames[i]);
            // Ids run "C0" to "C4". Only the first three categories get a picture (numbers 20 to
            // 22), so the sidebar shows rows both with and without one.
            c.id = QString("C%1").arg(i);
            c.imageUrl = i < 3 ? imageUrl(i + 20) : QString();
            wait(CategoryDB::saveCategory(c));
            ids << c.id;
        }
        const struct {
            const char *name;
            double price;
            int category;
            int stock;
        } items[] = {{"Red apples", 6.5, 0, 40},  {"Oranges 1 kg", 7.25, 0, 3},    {"Fresh milk 1 L", 5, 1, 24},
                     {"Greek yoghurt", 4.75, 1, 5}, {"Sourdough loaf", 12, 2, 8},   {"Butter croissant", 3.5, 2, 2},
                     {"Sparkling water", 2, 3, 120}, {"Orange juice", 9.5, 3, 15}, {"Dish soap", 11, 4, 30},
                     {"Paper towels", 14.9, 4, 6},  {"Bananas", 5.5, 0, 50},       {"Cheddar block", 18, 1, 4}};
        int n = 0;
        for (const auto &item : items) {
            // The barcode is "6291" and n padded to nine digits; n = 11 gives "6291000000011".
            // Products 4 and 9 (n % 5 == 4) get no picture, so cards without one appear in the
            // shot too.
            Product p = Product::create(item.name, QString("6291%1").arg(n, 9, 10, QChar('0')), item.price, item.price / 2,
                                        ids[item.category], item.stock, n % 5 == 4 ? QString() : imageUrl(n));
            // Creation times lie one minute apart, so the order of the cards is fixed from run to
            // run.
            p.createdAt = QDateTime(QDate(2024, 6, 1), QTime(8, 0)).addSecs(60 * n);
            wait(ProductDB::saveProduct(p));
            ++n;
        }
    }
    Products *showProducts() {
        auto *page = new Products;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // A fixed wait of one and a half seconds gives the pictures time to download before the final
    // settle.
    void waitForPictures() {
        QTest::qWait(1500);
        settle();
    }
    QTemporaryDir cache;
    test::HttpsTestServer server;
    AnsweringPicker picker;
};

TEST_F(ProductsGallery, ProductsTab) {
    fillCatalogue();
    showProducts();
    waitForPictures();
    shot("products_tab");
}

TEST_F(ProductsGallery, ProductFormsWithAMessage) {
    fillCatalogue();
    Products *page = showProducts();
    waitForPictures();
    // The add form opens with "C1" (Dairy in fillCatalogue) preselected, and its callback does
    // nothing.
    addProduct(CategoryDB::getAllCategories().valueOrThrow(), [](const Product &) {}, QString("C1"));
    settle();
    ProductForm *form = window->findChild<ProductForm *>();
    ASSERT_NE(form, nullptr);
    form->nameField()->setText("Goat cheese");
    // The shot is taken after a submit of a 29-digit price, a three-decimal cost and a fractional
    // stock.
    form->priceField()->setText(QString(29, '9'));
    form->costField()->setText("2.755");
    form->stockField()->setText("7.5");
    form->submit();
    shot("product_add_form");
    // The add form is hidden and scheduled for deletion, so it is not taken for the edit form
    // looked up below.
    form->parentWidget()->hide();
    form->deleteLater();
    settle();
    // The front of the shown list is the newest product, the last one made in fillCatalogue.
    const Product *first = page->shownProducts().front();
    editProduct(CategoryDB::getAllCategories().valueOrThrow(), [](const Product &) {}, [](const QString &) {}, *first);
    settle();
    // Keeps the last visible ProductForm found.
    for (ProductForm *f : window->findChildren<ProductForm *>())
        if (f->isVisible()) form = f;
    // Selects the tax type whose item data is "custom" and submits, so the shot shows the form
    // after that choice.
    form->taxTypeField()->setCurrentIndex(form->taxTypeField()->findData("custom"));
    form->submit();
    shot("product_edit_form");
}

TEST_F(ProductsGallery, ImportDialogAfterARunWithErrors) {
    fillCatalogue();
    showProducts();
    const QString file = dir.filePath("price_list.xlsx");
    // The sheet has a header row, a full row, an empty row, a row whose category is "fruit" in
    // lower case and a row without a name.
    test::writeWithOpenpyxl(file, {{"Sheet1",
                                    {{QString("Name"), QString("Price"), QString("Barcode"), QString("Category")},
                                     {QString("Pears"), 6.0, QString("6291999000011"), QString("Fruit")},
                                     {},
                                     {QString("Lemons"), 4.5, QString("6291999000012"), QString("fruit")},
                                     {QString(), 3.0, QString("6291999000013"), QString("Fruit")}}}});
    picker.path = file;
    setFilePicker(&picker);
    showImportProductsDialog([] {});
    settle();
    auto *dialog = window->findChild<ImportProductsDialog *>();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy analyzed(dialog, &ImportProductsDialog::analyzed);
    dialog->pickFile();
    // The signal may already have fired inside pickFile. Waiting only when the spy is still empty
    // avoids a wait that would then run out.
    if (analyzed.isEmpty()) {
        ASSERT_TRUE(analyzed.wait(10000));
    }
    shot("import_dialog_picked");
    dialog->formatToggle()->setChecked(true); // the columns list open above the errors
    settle();
    QSignalSpy finished(dialog, &ImportProductsDialog::importFinished);
    dialog->importProducts();
    // As above: importProducts may finish before it returns, so the wait only happens when the spy
    // is empty.
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(20000));
    }
    shot("import_dialog_errors");
}
