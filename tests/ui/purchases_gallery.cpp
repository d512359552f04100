// Grabs the purchase, vendor, VAT report and export pages to PNG for looking at them; not a check.
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='PurchasesGallery*'
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/bill_db.h"
#include "db/product_db.h"
#include "db/purchase_db.h"
#include "db/vendor_db.h"
#include "gallery_support.h"
#include "screens/more/more_index.h"
#include "screens/purchases/add_edit_purchase.h"
#include "screens/purchases/add_item_dialog.h"
#include "screens/purchases/purchase_index.h"
#include "utils/clock.h"

using namespace tillora;

namespace {

// Stores a vendor and blocks on the write with kevra::await, because this free function has no
// fixture to wait through.
Vendor vendor(const QString &name, const QString &phone, const QString &contact, const QString &email,
              const QString &tax) {
    Vendor v = Vendor::create("", contact, email, name, "", phone, tax);
    kevra::await(VendorDB::addVendor(v));
    return v;
}

void purchase(const Vendor &v, const QDateTime &at, std::vector<PurchaseItem> items, double rate, bool received) {
    // The fixed clock dates the record; a number generated under it carries that day, as the
    // PO-YYYYMMDD-NNN numbers in the tests show.
    ScopedFixedClock clock(at);
    Purchase p = Purchase::create(std::move(items), "", PurchaseDB::generatePurchaseNo(), rate, v.id,
                                  v.name);
    // Only a received purchase gets its status and receivedAt set, on a copy; otherwise it is
    // stored as created.
    if (received)
        p = p.copyWith([&](Purchase &x) {
            x.status = PurchaseStatus::received;
            x.receivedAt = at;
        });
    kevra::await(PurchaseDB::addPurchase(p));
}

void bill(const QDateTime &at, double price, double tax, double quantity) {
    // The clock dates each bill on its own day.
    ScopedFixedClock clock(at);
    BillItemModel line;
    // Every bill reuses the same line id, product and bill number; only date, price, tax and
    // quantity vary.
    line.id = "[#00001]";
    line.name = "Coffee";
    line.productId = "P1";
    line.price = price;
    line.unitTax = tax;
    line.quantity = quantity;
    kevra::await(BillDB::saveBill(BillModel::create({.billNo = "1000001",
                                                                 .cashierId = std::nullopt,
                                                                 .customerId = std::nullopt,
                                                                 .customerName = std::nullopt,
                                                                 .deliveryPersonId = std::nullopt,
                                                                 .deliveryType = DeliveryType::inShop,
                                                                 .discountOverall = 0,
                                                                 .items = {line},
                                                                 .paidAmount = 0,
                                                                 .paymentMethod = PaymentMethod::cash,
                                                                 .tenderAmount = 0})));
}

} // namespace

class PurchasesGallery : public test::GalleryTest {};

TEST_F(PurchasesGallery, DISABLED_Grab) {
    // The pinned day, 20 March, falls after every seeded purchase and bill date, which run up to
    // the 19th.
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 20), QTime(11, 0)));
    // Branch settings are written to the main database before any page is built.
    wait(DB::main().put("branchName", Value("Corner Grocery")));
    wait(DB::main().put("branchAddress", Value("12 Market Street, Old Town")));
    wait(DB::main().put("branchTaxNumber", Value("100234567800003")));
    wait(DB::main().put("licenseShopType", Value("grocery")));
    // Turns on the three add-ons whose menu entries are selected below by their ids.
    for (const char *id : {addon_ids::purchase, addon_ids::vatReport, addon_ids::exportData})
        wait(AddonsDB::setAddonActive(id, true));
    const Vendor fresh = vendor("Fresh Farms", "+971 50 123 4567", "Maria Lopez", "orders@freshfarms.example", "TX-1180");
    const Vendor mill = vendor("Golden Mill", "+971 4 555 0100", "", "sales@goldenmill.example", "");
    // These two vendors only fill the vendor tab; they are not used again.
    vendor("Harbour Fish Co", "+971 55 987 6543", "Omar", "", "TX-2290");
    vendor("bluebird dairy", "+971 52 222 3344", "", "", "");
    // Two received purchases and one pending one give the list both statuses.
    purchase(fresh, QDateTime(QDate(2025, 3, 3), QTime(9, 0)),
             {PurchaseItem::create("P1", "Tomatoes", 20, 2.5), PurchaseItem::create("P2", "Onions", 15, 1.2)}, 5, true);
    purchase(mill, QDateTime(QDate(2025, 3, 10), QTime(9, 0)), {PurchaseItem::create("P3", "Flour 25 kg", 4, 38)}, 5,
             true);
    purchase(fresh, QDateTime(QDate(2025, 3, 18), QTime(9, 0)), {PurchaseItem::create("P4", "Lettuce", 30, 1.75)}, 5,
             false);
    // One bill per day from the 1st to the 19th. Quantity 1 + d % 3 cycles through 2, 3, 1 (d = 1
    // gives 2), giving the VAT report sales to show.
    for (int d = 1; d <= 19; ++d) bill(QDateTime(QDate(2025, 3, d), QTime(12, 0)), 42.5, 2.125, 1 + d % 3);

    auto *more = new MoreIndex;
    navigator->replaceAll(more);
    settle();
    // The row to select is the position of the purchase add-on id in menuIds.
    more->select(int(more->menuIds().indexOf(QString::fromLatin1(addon_ids::purchase))));
    settle();
    shot("purchases_list");

    // The selected screen is cast to the purchase index; tab 1 is the vendor tab that is shot
    // next.
    auto *index = qobject_cast<PurchaseIndex *>(more->currentScreen());
    ASSERT_NE(index, nullptr);
    index->tabs()->setCurrentIndex(1);
    shot("vendors_tab");

    // Opened with no purchase, so this is a new-purchase page, filled through its own methods
    // rather than the dialogs.
    auto *page = AddEditPurchase::open(std::nullopt, {});
    settle();
    page->setVendor(fresh);
    page->addItem("P1", "Tomatoes", 20, 2.5);
    // The item id follows the custom-<digits> form that the tests expect from the dialog.
    page->addItem("custom-1742464800000", "Olive oil 5 l", 6, 21.9);
    page->addItem("P2", "Onions", 15, 1.2);
    page->taxRateField()->setText("5");
    shot("new_purchase");
    // Popping makes the More page current again before the report entries are selected.
    navigator->pop();
    settle();

    more->select(int(more->menuIds().indexOf(QString::fromLatin1(addon_ids::vatReport))));
    settle();
    shot("vat_report");
    more->select(int(more->menuIds().indexOf(QString::fromLatin1(addon_ids::exportData))));
    settle();
    shot("export_page");

    // The pickers of a new purchase.
    for (const auto &[name, cost] : std::vector<std::pair<QString, double>>{{"Tomatoes", 2.5}, {"Onions", 1.2}, {"Flour 25 kg", 38}})
        wait(ProductDB::saveProduct(Product::create(name, "", cost * 2, cost, std::nullopt, 10, "")));
    // Products are stored just before this second page opens, so the product picker has rows to
    // show.
    auto *picking = AddEditPurchase::open(std::nullopt, {});
    settle();
    QTest::mouseClick(picking->vendorSelector(), Qt::LeftButton);
    settle();
    shot("vendor_picker");
    // Escape on the focused widget dismisses the vendor picker so the add-item button can be
    // reached.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    QTest::mouseClick(picking->addItemButton(), Qt::LeftButton);
    settle();
    // The add-item dialog is looked up among the window's visible children, and its product
    // selector is clicked to open the list for the last shot.
    for (AddItemDialog *d : window->findChildren<AddItemDialog *>())
        if (d->isVisible()) QTest::mouseClick(d->productSelector(), Qt::LeftButton);
    settle();
    shot("product_picker");
}
