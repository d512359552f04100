// Grabs the Credits and Tables tabs to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='CreditsTablesGallery*'
#include <QPushButton>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/customer_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "gallery_support.h"
#include "screens/credits/credits_page.h"
#include "screens/main/index_page.h"
#include "screens/tables/table_card.h"
#include "screens/tables/table_management.h"

using namespace tillora;

class CreditsTablesGallery : public test::GalleryTest {
protected:
    // The staff member, the current user and both add-ons are all written before the IndexPage is
    // created.
    IndexPage *showIndex() {
        wait(DB::staffs().put("s1", kevra::Map{{Value("id"), Value("s1")}, {Value("username"), Value("amira")},
                                               {Value("pin"), Value("1")}, {Value("role"), Value("manager")}}));
        wait(MainDB::setCurrentUserId("s1"));
        // Each of the two add-ons is made active and shown in the menu, so their tabs can be
        // selected below.
        for (const char *id : {addon_ids::tables, addon_ids::credits}) {
            wait(AddonsDB::setAddonActive(id, true));
            wait(AddonsDB::toggleShowInMenu(id, true));
        }
        auto *page = new IndexPage;
        navigator->replaceAll(page);
        settle();
        return page;
    }
};

TEST_F(CreditsTablesGallery, DISABLED_Grab) {
    const struct {
        const char *name, *phone;
        double balance;
    } people[] = {{"Amira Haddad", "0501234567", 420.0}, {"Bruno Keller", "0529988776", 86.5},
                  {"Chen Wei", "0559876543", 1250.75}, {"Dalia Noor", "0523344556", 35.0},
                  {"Emil Roth", "0567788990", 0.0},    {"Farah Said", "0541122334", 212.4}};
    // The shared minute counter gives the six customers creation times of 9:00, 9:01 and so on, so
    // no two are equal.
    int minute = 0;
    for (const auto &p : people) {
        CustomerModel c = CustomerModel::create(p.name, p.phone, {}, {}, {}, CustomerType::individual, CustomerStatus::active)
                              .copyWith([&](CustomerModel &m) {
                                  m.dateCreated = QDateTime(QDate(2024, 6, 1), QTime(9, minute++));
                                  m.creditBalance = p.balance;
                              });
        wait(CustomerDB::saveCustomer(c));
    }
    IndexPage *index = showIndex();
    index->selectTab(NavTab::credits);
    settle();
    auto *credits = qobject_cast<CreditsPage *>(index->currentPage());
    ASSERT_NE(credits, nullptr);
    // The second and third customers in the page's own order get new balances. loadData then
    // refreshes the page so the shot shows them.
    wait(CustomerDB::updateCreditBalance(credits->customers().at(1).id, 120));
    wait(CustomerDB::updateCreditBalance(credits->customers().at(2).id, -50));
    credits->loadData();
    shot("credits");
    // Tapping the first card opens its update dialog for the second shot.
    QTest::mouseClick(credits->cards().at(0), Qt::LeftButton);
    settle();
    shot("credits_update_dialog");
    // Every overlay dialog is rejected, so the next screen is grabbed without a dialog on top.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    // Three sections are stored, but every table is placed in section "1".
    wait(TableDB::saveSection({"1", "Main Hall", 0xFF2196F3}));
    wait(TableDB::saveSection({"2", "Terrace", 0xFF2196F3}));
    wait(TableDB::saveSection({"3", "Private Room", 0xFF2196F3}));
    const struct {
        const char *name;
        qint64 capacity;
        TableStatus status;
        int orders;
    } tables[] = {{"T1", 4, TableStatus::available, 0}, {"T2", 2, TableStatus::onDine, 1},
                  {"T3", 6, TableStatus::reserved, 0},  {"T4", 5, TableStatus::unpaid, 0},
                  {"T5", 8, TableStatus::onDine, 2},    {"T6", 4, TableStatus::available, 0},
                  {"Bar 1", 1, TableStatus::available, 0}, {"Bar 2", 3, TableStatus::reserved, 0},
                  {"Window", 10, TableStatus::onDine, 3}, {"Garden Terrace Long Table", 24, TableStatus::available, 0}};
    // One order counter runs across all tables. With 1 + 2 + 3 = 6 orders, the order ids run from
    // 1712000500000 to 1712000500005 without repeats.
    int order = 0;
    for (int i = 0; i < int(std::size(tables)); ++i) {
        RestaurantTable t;
        // Table ids are the base plus the row index. So "1712000000104", tapped below, is index 4:
        // T5, which is on dine with two orders.
        t.id = QString::number(1712000000100 + i);
        t.name = tables[i].name;
        t.sectionId = "1";
        t.capacity = tables[i].capacity;
        t.status = tables[i].status;
        for (int o = 0; o < tables[i].orders; ++o) {
            TableOrder record;
            record.id = QString::number(1712000500000 + order++);
            record.tableId = t.id;
            BillItemModel line;
            // The lines alternate by order index: the first order of a table gets "Grilled
            // Halloumi" and the second gets "Latte".
            line.name = o % 2 ? "Latte" : "Grilled Halloumi";
            line.quantity = 2;
            record.items = {line};
            // Each order is saved, and its id added to activeOrderIds, before the table itself is
            // saved, so the stored table lists ids of orders that already exist.
            wait(TableOrderDB::saveOrder(record));
            t.activeOrderIds << record.id;
        }
        wait(TableDB::saveTable(t));
    }
    index->selectTab(NavTab::tables);
    settle();
    auto *floor = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(floor, nullptr);
    shot("tables");
    // Tapping T5 outside edit mode opens its dialog for the tables_dialog shot.
    QTest::mouseClick(floor->card("1712000000104"), Qt::LeftButton);
    settle();
    shot("tables_dialog");
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();
    // After the edit button is pressed, tapping the same card grabs the table's edit view instead.
    QTest::mouseClick(floor->editButton(), Qt::LeftButton);
    settle();
    shot("tables_edit");
    QTest::mouseClick(floor->card("1712000000104"), Qt::LeftButton);
    settle();
    shot("tables_edit_table");
    // Only the first visible button labelled "Delete" is clicked, and the break stops any second
    // delete.
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == "Delete") {
            QTest::mouseClick(b, Qt::LeftButton);
            break;
        }
    settle();
    shot("tables_delete_table");
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();

    // The More page's own floor plan, beside its menu.
    index->selectTab(NavTab::more);
    settle();
    shot("more_tables");
    // There no order opens: its tiles show no arrow.
    for (TableManagement *plan : window->findChildren<TableManagement *>())
        if (plan->isVisible()) QTest::mouseClick(plan->card("1712000000104"), Qt::LeftButton);
    settle();
    shot("more_tables_dialog");
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>()) d->reject();
    settle();
    index->selectTab(NavTab::tables);
    settle();
    // The current page is looked up again after the tab switch instead of reusing the earlier
    // pointer.
    floor = qobject_cast<TableManagement *>(index->currentPage());
    QTest::mouseClick(floor->editButton(), Qt::LeftButton);
    settle();

    // All three sections are deleted straight in the store. The edit button is then pressed once
    // more before the tables_empty shot.
    wait(TableDB::deleteSection("1"));
    wait(TableDB::deleteSection("2"));
    wait(TableDB::deleteSection("3"));
    QTest::mouseClick(floor->editButton(), Qt::LeftButton);
    settle();
    shot("tables_empty");
}
