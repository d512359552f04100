// Grabs the customers page, its form and the pickers to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CustomersGallery*'
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "components/dataselect/table_select.h"
#include "db/customer_db.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "gallery_support.h"
#include "screens/customers/customer_forms.h"
#include "screens/customers/customers_index.h"
#include "ui_test_support.h"

using namespace tillora;

// seed() fills the store with eight customers so the page has a populated list to capture after
// the empty one.
class CustomersGallery : public test::GalleryTest {
protected:
    // Eight active individual customers are saved, two of them with blank phones, and each save is
    // waited on before the next is made.
    void seed() {
        const struct {
            const char *name, *phone;
        } people[] = {{"Amira Haddad", "0501234567"}, {"Bruno Keller", ""},     {"Chen Wei", "0559876543"},
                      {"Dalia Noor", "0523344556"},   {"Emil Roth", "0567788990"}, {"Farah Said", "0541122334"},
                      {"Gustavo Lima", "0582233445"}, {"Hana Mori", ""}};
        // Creation times run from 09:00 to 09:07, one minute apart, so every customer has a
        // distinct creation time.
        int minute = 0;
        for (const auto &p : people) {
            CustomerModel c = CustomerModel::create(p.name, p.phone, {}, {}, {}, CustomerType::individual,
                                                    CustomerStatus::active)
                                  .copyWith([&](CustomerModel &m) {
                                      // The lambda captures minute by reference, so the increment
                                      // carries over to the next customer.
                                      m.dateCreated = QDateTime(QDate(2024, 6, 1), QTime(9, minute++));
                                  });
            wait(CustomerDB::saveCustomer(c));
        }
    }
};

// The DISABLED_ prefix means googletest runs this only with --gtest_also_run_disabled_tests.
TEST_F(CustomersGallery, DISABLED_Grab) {
    // This page is built before seed() runs, so it shows the store before any customers are added.
    auto *empty = new CustomersIndex;
    navigator->replaceAll(empty);
    shot("customers_empty");

    seed();
    // A new page is pushed after seeding, so it lists the saved customers.
    auto *page = new CustomersIndex;
    navigator->replaceAll(page);
    shot("customers");

    // The callback is empty because the form is only captured, never submitted.
    showAddCustomerDialog([](const CustomerModel &) {});
    shot("customer_add_form");
    settle();
    // Every OverlayDialog under the window is rejected so the next capture shows the picker alone.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    // at(2) picks the third stored customer, whose id the customer picker opens with; seeding made
    // eight, so it exists.
    const std::vector<CustomerModel> all = CustomerDB::getAllCustomers().valueOrThrow();
    SelectCustomer *picker = selectCustomer([](const CustomerModel &) {}, all.at(2).id);
    shot("customer_picker");
    closePicker(picker);
    settle();

    // i sets each product's barcode and price: for i = 2, "Oat Milk 1 L" gets "62910" followed by
    // 1074 and a price of 4.5 + 6 = 10.5.
    int i = 0;
    for (const char *name :
         {"Green Tea 500 g", "Black Coffee Beans", "Oat Milk 1 L", "Tea Biscuits", "Basmati Rice 5 kg"}) {
        wait(ProductDB::saveProduct(
            Product::create(name, QStringLiteral("62910%1").arg(1000 + i * 37), 4.5 + 3 * i, 0, std::nullopt, 10, {})));
        ++i;
    }
    searchProduct([](const Product &) {});
    shot("product_picker");
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    // Only section "1" gets tables, so "Terrace" has none.
    wait(TableDB::saveSection({.id = "1", .name = "Main Hall"}));
    wait(TableDB::saveSection({.id = "2", .name = "Terrace"}));
    const TableStatus statuses[] = {TableStatus::available, TableStatus::onDine, TableStatus::reserved,
                                    TableStatus::unpaid, TableStatus::available, TableStatus::onDine};
    // The tables get ids "10" to "15" and names T1 to T6, each with its own entry from statuses.
    for (int t = 0; t < 6; ++t) {
        RestaurantTable table;
        table.id = QString::number(10 + t);
        table.name = QStringLiteral("T%1").arg(t + 1);
        table.sectionId = "1";
        table.status = statuses[t];
        wait(TableDB::saveTable(table));
    }
    selectTable([](const std::optional<RestaurantTable> &) {});
    shot("table_picker");
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    // A damaged record: the page says so instead of "No customers found".
    wait(DB::customers().put("damaged", kevra::Value(int64_t(7))));
    // The page is rebuilt after the bad record is written so that it reads it.
    navigator->replaceAll(new CustomersIndex);
    shot("customers_unreadable");
}
