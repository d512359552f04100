/*
 * Tests for the table floor plan: section chips, table cards and the TableDialog, along with the
 * path from a table's order to the billing counter and back. The fixture writes sections, tables
 * and orders straight through TableDB and TableOrderDB, shows the page with replaceAll, and works
 * the dialog on top through helpers. Those helpers fill line edits by object name and press
 * buttons by their text. Each helper that clicks ends with settle, so dialogs and repaints exist
 * before the next check. Many tests check both the stored record, through stored(), and the card
 * on screen, because the page should follow the store without a reload.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_layout.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/common/labelled_icon_button.h"
#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "configs/main_db.h"
#include "constants/addons.h"
#include "controllers/sale_operations.h"
#include "db/addons_db.h"
#include "db/bill_db.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "screens/delivery/active_orders_tab.h"
#include "screens/billing/billing.h"
#include "screens/customers/customer_forms.h"
#include "screens/main/index_page.h"
#include "screens/tables/section_chip.h"
#include "screens/tables/table_card.h"
#include "screens/tables/table_dialog.h"
#include "screens/tables/table_management.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Section names in the order the page holds its chips.
QStringList chipNames(const TableManagement *page) {
    QStringList out;
    for (SectionChip *chip : page->chips()) out << chip->section().name;
    return out;
}

// Table names in the order the page holds its cards, which is the selected section's tables.
QStringList cardNames(const TableManagement *page) {
    QStringList out;
    for (TableCard *card : page->cards()) out << card->table().name;
    return out;
}

// The button of the dialog on top whose text is label; null when it has none.
QPushButton *dialogButton(const QString &label) {
    // With no dialog open the result is null, so a following press() fails its assertion instead
    // of clicking nothing.
    OverlayDialog *top = topmostDialog();
    if (!top) return nullptr;
    for (QPushButton *b : top->findChildren<QPushButton *>())
        if (b->text() == label && b->isVisible()) return b;
    return nullptr;
}

// Gives an empty string when no dialog is open or it has no "dialogTitle" label. A failed
// comparison then prints a readable value instead of crashing.
QString dialogTitle() {
    OverlayDialog *top = topmostDialog();
    auto *label = top ? top->findChild<QLabel *>("dialogTitle") : nullptr;
    return label ? label->text() : QString();
}

// A bill line whose id and name are both the given text, with the price fixed at 5. Tiles show
// only quantity and name, as in "2x Espresso".
BillItemModel line(const QString &name, double quantity) {
    BillItemModel l;
    l.id = name;
    l.name = name;
    l.quantity = quantity;
    l.price = 5;
    return l;
}

} // namespace

class TablesTest : public test::UiTest {
protected:
    // Uses the same colour value that a section made through the page's own dialog gets; the first
    // test checks that value.
    void addSection(const QString &id, const QString &name) { wait(TableDB::saveSection({id, name, 0xFF2196F3})); }
    // Defaults to capacity 4, available and no orders. Status and order ids are stored exactly as
    // given, so a test can list an order id that has no order record behind it.
    RestaurantTable addTable(const QString &id, const QString &name, const QString &sectionId, qint64 capacity = 4,
                             TableStatus status = TableStatus::available, const QStringList &orders = {}) {
        RestaurantTable t;
        t.id = id;
        t.name = name;
        t.sectionId = sectionId;
        t.capacity = capacity;
        t.status = status;
        t.activeOrderIds = orders;
        wait(TableDB::saveTable(t));
        return t;
    }
    // The start time is the id read as a number, so ids like "1712000000001" double as start
    // times. A non-numeric id gives 0.
    TableOrder addOrder(const QString &id, const QString &tableId, std::vector<BillItemModel> items = {}) {
        TableOrder o;
        o.id = id;
        o.tableId = tableId;
        o.startTime = id.toLongLong();
        o.items = std::move(items);
        wait(TableOrderDB::saveOrder(o));
        return o;
    }
    // onSelected is what the page calls when a tile's arrow opens an order. Left empty, there is
    // nowhere to open it, and tiles hide their arrow.
    TableManagement *showTables(TableManagement::OrderSelected onSelected = {}) {
        auto *page = new TableManagement(std::move(onSelected));
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // On a null button the assertion ends only this helper; the calling test carries on with the
    // failure recorded.
    void press(QPushButton *button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    // Returns null when the page has no card with that id, or when the top dialog's content is not
    // a TableDialog.
    TableDialog *tapTable(TableManagement *page, const QString &id) {
        TableCard *card = page->card(id);
        if (!card) return nullptr;
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
        OverlayDialog *top = topmostDialog();
        return top ? qobject_cast<TableDialog *>(top->content()) : nullptr;
    }
    // Clears the field and types it key by key, so the dialog's text handling runs as it would for
    // a person.
    void fill(const char *field, const QString &value) {
        auto *edit = topmostDialog()->findChild<QLineEdit *>(field);
        ASSERT_NE(edit, nullptr) << field;
        edit->clear();
        QTest::keyClicks(edit, value);
    }
    void longPress(SectionChip *chip) {
        bool held = false;
        // The connection is kept so it can be cut before release. held then reflects only this
        // press, and the lambda holding a reference to a local stops being called after return.
        const QMetaObject::Connection heard = QObject::connect(chip, &SectionChip::longPressed, [&held] { held = true; });
        QTest::mousePress(chip, Qt::LeftButton, {}, chip->rect().center());
        // On a busy machine the wait can end before the chip's timer has had its turn: held until it has.
        QTest::qWait(SectionChip::kLongPressMs + 100);
        // Waits up to 5 s more for the signal. The release below is sent at the same centre point
        // as the press.
        EXPECT_TRUE(QTest::qWaitFor([&held] { return held; }, 5000)) << "the chip took no long press";
        QObject::disconnect(heard);
        QTest::mouseRelease(chip, Qt::LeftButton, {}, chip->rect().center());
        settle();
    }
    // Dereferences the looked-up table without checking, so it is used only for tables the test
    // expects to still exist.
    RestaurantTable stored(const QString &id) { return *TableDB::getTable(id); }
};

// Follows one table through its life. With no section yet, only the create-section button is
// offered. Adding the first section selects it and offers a table button. The table then goes from
// available to reserved and back.
TEST_F(TablesTest, ATablesLifeFromTheFirstSectionToReservedAndFreeAgain) {
    TableManagement *page = showTables();
    EXPECT_EQ(page->findChild<QLabel *>("pageTitle")->text(), "Table Management");
    EXPECT_EQ(page->emptyText(), "No sections defined.");
    EXPECT_TRUE(page->createSectionButton()->isVisible());
    EXPECT_FALSE(page->addTableButton()->isVisible()) << "no section, no table to add";

    press(page->createSectionButton());
    EXPECT_EQ(dialogTitle(), "Add Section");
    fill("sectionName", "Main Hall");
    press(dialogButton("Add"));
    EXPECT_EQ(chipNames(page), QStringList{"Main Hall"});
    EXPECT_TRUE(page->chips().at(0)->isSelected());
    EXPECT_EQ(page->emptyText(), "No tables in this section.");
    ASSERT_TRUE(page->addTableButton()->isVisible());
    const Section hall = TableDB::getAllSections().valueOrThrow().at(0);
    EXPECT_EQ(hall.color, qint64(0xFF2196F3));
    EXPECT_EQ(hall.id.size(), 13) << "milliseconds as decimal text";

    const struct {
        const char *name, *capacity;
        qint64 stored;
        int top, bottom;
    } added[] = {{"T1", "abc", 4, 2, 2}, {"T2", "5", 5, 3, 2}};
    for (const auto &a : added) {
        press(page->addTableButton());
        EXPECT_EQ(dialogTitle(), "Add Table");
        // Every add form opens with capacity "4" already filled.
        EXPECT_EQ(topmostDialog()->findChild<QLineEdit *>("tableCapacity")->text(), "4");
        fill("tableName", a.name);
        fill("tableCapacity", a.capacity);
        press(dialogButton("Add"));
    }
    ASSERT_EQ(cardNames(page), QStringList({"T1", "T2"}));
    for (int i = 0; i < 2; ++i) {
        TableCard *card = page->cards().at(i);
        EXPECT_EQ(card->table().capacity, added[i].stored);
        EXPECT_EQ(card->topChairs(), added[i].top);
        EXPECT_EQ(card->bottomChairs(), added[i].bottom);
        EXPECT_EQ(card->table().status, TableStatus::available);
        EXPECT_EQ(card->table().sectionId, hall.id);
        EXPECT_EQ(card->orderChipText(), "");
    }

    const QString t1 = page->cards().at(0)->table().id;
    TableDialog *dialog = tapTable(page, t1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("tableNameChip")->text(), "T1");
    EXPECT_EQ(dialog->findChild<QLabel *>("noActiveOrders")->text(), "No active orders");
    EXPECT_NE(dialog->newOrderButton(), nullptr);
    // An available table offers a new order and a reserve button, but no way to mark it available.
    EXPECT_EQ(dialog->markAvailableButton(), nullptr);
    press(dialog->reserveButton());
    EXPECT_EQ(topmostDialog(), nullptr);
    EXPECT_EQ(page->card(t1)->table().status, TableStatus::reserved);

    dialog = tapTable(page, t1);
    ASSERT_NE(dialog, nullptr);
    // A reserved table swaps these: no reserve button, but mark-available. That writes available
    // to both the store and the card.
    EXPECT_EQ(dialog->reserveButton(), nullptr);
    press(dialog->markAvailableButton());
    EXPECT_EQ(stored(t1).status, TableStatus::available);
    EXPECT_EQ(page->card(t1)->table().status, TableStatus::available);
}

TEST_F(TablesTest, NewOrderGoesToTheCounterAndTheTableFillsThenFreesLive) {
    wait(DB::staffs().put("s1", kevra::Map{{Value("id"), Value("s1")}, {Value("username"), Value("amira")},
                                           {Value("pin"), Value("1")}, {Value("role"), Value("cashier")}}));
    wait(MainDB::setCurrentUserId("s1"));
    // The tables add-on is switched on and shown in the menu before IndexPage is built, so the
    // page offers a tables tab to click.
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, true));
    addSection("1", "Hall");
    addTable("100", "T1", "1");

    auto *index = new IndexPage;
    navigator->replaceAll(index);
    settle();
    QTest::mouseClick(index->tabButton(NavTab::tables), Qt::LeftButton);
    settle();
    auto *page = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(page, nullptr);
    TableDialog *dialog = tapTable(page, "100");
    ASSERT_NE(dialog, nullptr);
    // A new order from the dialog stores an empty, active, dine-in order on the table and marks
    // the table on-dine. It also moves the index page to the billing tab with that order in the
    // cart.
    press(dialog->newOrderButton());

    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    const TableOrder &order = orders[0];
    EXPECT_EQ(order.tableId, std::optional<QString>("100"));
    EXPECT_EQ(order.status, TableOrderStatus::active);
    EXPECT_EQ(order.orderType, OrderType::dineIn);
    EXPECT_TRUE(order.items.empty());
    EXPECT_FALSE(order.customerName.has_value());
    EXPECT_EQ(stored("100").activeOrderIds, QStringList{order.id});
    EXPECT_EQ(stored("100").status, TableStatus::onDine);
    EXPECT_EQ(index->selectedTab(), NavTab::billing);
    auto *billing = qobject_cast<Billing *>(index->currentPage());
    ASSERT_NE(billing, nullptr);
    EXPECT_EQ(billing->cart().orderId, std::optional<QString>(order.id));

    QTest::mouseClick(index->tabButton(NavTab::tables), Qt::LeftButton);
    settle();
    // The tables page is fetched again after switching tabs instead of reusing the old pointer.
    page = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->card("100")->table().status, TableStatus::onDine);
    EXPECT_EQ(page->card("100")->orderChipText(), "1 orders");

    // Paid at the counter: the sale settles the order, and the shown table frees without a reload.
    QPointer<TableCard> card = page->card("100");
    SaleRequest sale;
    sale.bill.id = "B1";
    sale.bill.createdAt = QDateTime(QDate(2025, 3, 7), QTime(20, 15));
    // Settling the sale with closeOrder against the table's order marks the order completed and
    // frees the table.
    sale.settlement = Settlement::closeOrder;
    sale.orderId = order.id;
    wait(storeSale(sale));
    settle();
    ASSERT_FALSE(card.isNull()) << "the card is kept and repainted";
    EXPECT_EQ(card->table().status, TableStatus::available);
    EXPECT_EQ(card->orderChipText(), "");
    EXPECT_EQ(TableOrderDB::getOrder(order.id)->status, TableOrderStatus::completed);
}

TEST_F(TablesTest, OrderTilesShowTheirLinesAndClosingTheLastFreesTheTable) {
    addSection("1", "Hall");
    addTable("100", "T1", "1", 4, TableStatus::onDine, {"1712000000001", "1712000000002"});
    addOrder("1712000000001", "100", {line("Espresso", 2.0), line("Tea", 1.5)});
    addOrder("1712000000002", "100");
    std::vector<TableOrder> opened;
    TableManagement *page = showTables([&](const TableOrder &o) { opened.push_back(o); });

    TableDialog *dialog = tapTable(page, "100");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("activeOrdersHeading")->text(), "Active Orders:");
    EXPECT_EQ(dialog->markAvailableButton(), nullptr);
    EXPECT_EQ(dialog->reserveButton(), nullptr);
    ASSERT_EQ(dialog->tiles().size(), 2);
    OrderTile *first = dialog->tiles().at(0);
    // The tile shows the last six characters of the order id: "1712000000001" gives "000001". The
    // next test sees "999999" the same way.
    EXPECT_EQ(first->idText(), "Order ID: 000001");
    EXPECT_EQ(first->statusText(), "ACTIVE");
    // Quantities are printed without trailing zeros: 2.0 shows as "2" and 1.5 as "1.5".
    EXPECT_EQ(first->lineTexts(), QStringList({"2x Espresso", "1.5x Tea"}));
    EXPECT_TRUE(dialog->tiles().at(1)->lineTexts().isEmpty());

    // The arrow hands the order over and closes the dialog.
    EXPECT_TRUE(first->openButton()->isVisible());
    // The arrow passes the whole order to onSelected and closes the table dialog.
    press(first->openButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].id, "1712000000001");
    EXPECT_EQ(topmostDialog(), nullptr);

    dialog = tapTable(page, "100");
    press(dialog->tiles().at(0)->closeButton());
    EXPECT_EQ(dialogTitle(), "Close Order #1712000000001?");
    // Cancelling the confirmation changes nothing; both order ids stay on the table.
    press(dialogButton("Cancel"));
    EXPECT_EQ(stored("100").activeOrderIds.size(), 2);
    press(dialog->tiles().at(0)->closeButton());
    // Closing one of two orders completes it and removes its id. The table stays on-dine with one
    // order, and the card's chip says so.
    press(dialogButton("Close Order"));
    EXPECT_EQ(topmostDialog(), nullptr) << "the confirmation and the table dialog close";
    EXPECT_EQ(stored("100").activeOrderIds, QStringList{"1712000000002"});
    EXPECT_EQ(stored("100").status, TableStatus::onDine);
    EXPECT_EQ(TableOrderDB::getOrder("1712000000001")->status, TableOrderStatus::completed);
    EXPECT_EQ(page->card("100")->orderChipText(), "1 orders");

    dialog = tapTable(page, "100");
    ASSERT_EQ(dialog->tiles().size(), 1);
    // Closing the last order frees the table and empties its order list.
    press(dialog->tiles().at(0)->closeButton());
    press(dialogButton("Close Order"));
    EXPECT_EQ(stored("100").status, TableStatus::available);
    EXPECT_TRUE(stored("100").activeOrderIds.isEmpty());
    EXPECT_EQ(page->card("100")->table().status, TableStatus::available);
}

TEST_F(TablesTest, AnOrderIdWithoutItsRecordCanStillBeTakenOffTheTable) {
    addSection("1", "Hall");
    addTable("100", "T1", "1", 4, TableStatus::onDine, {"1712000999999"});
    std::vector<TableOrder> opened;
    TableManagement *page = showTables([&](const TableOrder &o) { opened.push_back(o); });
    TableDialog *dialog = tapTable(page, "100");
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->tiles().size(), 1);
    OrderTile *tile = dialog->tiles().at(0);
    EXPECT_EQ(tile->idText(), "Order ID: 999999");
    // With no order record for the id, the tile still shows the id's last six characters. Its
    // status reads "NULL" and it has no lines.
    EXPECT_EQ(tile->statusText(), "NULL");
    EXPECT_TRUE(tile->lineTexts().isEmpty());
    EXPECT_EQ(dialog->markAvailableButton(), nullptr);

    EXPECT_FALSE(tile->openButton()->isVisible()) << "a missing order has nothing to open";
    EXPECT_TRUE(tile->closeButton()->isVisible());

    press(tile->closeButton());
    press(dialogButton("Close Order"));
    EXPECT_TRUE(stored("100").activeOrderIds.isEmpty());
    EXPECT_EQ(stored("100").status, TableStatus::available);
    // Closing it only removes the id from the table and frees it; no order record is created.
    EXPECT_TRUE(TableOrderDB::getAllOrders().valueOrThrow().empty()) << "nothing is made up for the missing record";
}

TEST_F(TablesTest, OnTheMorePageNewOrderIsStoredButNothingOpens) {
    addSection("1", "Hall");
    addTable("100", "T1", "1");
    TableManagement *page = showTables();
    // With no onSelected handler, the new order is stored and listed on the card, but the dialog
    // just closes.
    press(tapTable(page, "100")->newOrderButton());
    EXPECT_EQ(topmostDialog(), nullptr);
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(stored("100").activeOrderIds, QStringList{orders[0].id});
    EXPECT_EQ(page->card("100")->orderChipText(), "1 orders");

    // No counter to open it in: the tile shows no arrow, only its close button.
    OrderTile *tile = tapTable(page, "100")->tiles().at(0);
    EXPECT_FALSE(tile->openButton()->isVisible());
    EXPECT_TRUE(tile->closeButton()->isVisible());
}

TEST_F(TablesTest, TwoOrdersStartedInTheSameMillisecondKeepTwoRecords) {
    addSection("1", "Hall");
    addTable("100", "T1", "1");
    // The frozen clock makes both new orders start in the same millisecond. The clicks below run
    // back to back with no settle between them.
    ScopedFixedClock frozen(QDateTime(QDate(2025, 3, 7), QTime(19, 30)));
    TableManagement *page = showTables();
    QTest::mouseClick(page->card("100"), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<TableDialog *>(topmostDialog()->content())->newOrderButton(), Qt::LeftButton);
    QTest::mouseClick(page->card("100"), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<TableDialog *>(topmostDialog()->content())->newOrderButton(), Qt::LeftButton);
    // Waits up to 3 s for two stored records. Their ids must differ and both must be on the table.
    ASSERT_TRUE(QTest::qWaitFor([] { return TableOrderDB::getAllOrders().valueOrThrow().size() == 2; }, 3000));
    settle();
    const std::vector<TableOrder> orders = TableOrderDB::getAllOrders().valueOrThrow();
    EXPECT_NE(orders[0].id, orders[1].id);
    EXPECT_EQ(stored("100").activeOrderIds.size(), 2);
}

TEST_F(TablesTest, EditModeRenamesAndResizesTablesAndDeletesASectionWithItsTables) {
    addSection("1", "Hall");
    addSection("2", "Terrace");
    addTable("100", "T1", "1");
    addTable("200", "P1", "2", 2, TableStatus::onDine, {"1712000000001"});
    addOrder("1712000000001", "200");
    TableManagement *page = showTables();
    EXPECT_EQ(chipNames(page), QStringList({"Hall", "Terrace"}));
    // A long press outside edit mode opens no dialog.
    longPress(page->chips().at(0));
    EXPECT_EQ(topmostDialog(), nullptr) << "a long press outside edit mode does nothing";

    // Entering edit mode renames the button and puts each chip and card into edit mode.
    press(page->editButton());
    EXPECT_TRUE(page->isEditMode());
    EXPECT_EQ(page->editButton()->text(), "Finish Editing");
    EXPECT_TRUE(page->chips().at(0)->isEditMode());
    EXPECT_TRUE(page->card("100")->isEditMode());

    // A tap in edit mode edits the table; a capacity that is no whole number stores 4.
    QTest::mouseClick(page->card("100"), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogTitle(), "Edit Table");
    fill("tableName", "Window 1");
    fill("tableCapacity", "6");
    press(dialogButton("Save"));
    EXPECT_EQ(stored("100").name, "Window 1");
    // Capacity 6 splits evenly into 3 top and 3 bottom chairs.
    EXPECT_EQ(page->card("100")->topChairs(), 3);
    EXPECT_EQ(page->card("100")->bottomChairs(), 3);

    QTest::mouseClick(page->chips().at(1), Qt::LeftButton);
    settle();
    // Selecting the second chip shows only that section's tables.
    EXPECT_EQ(page->selectedSectionId(), std::optional<QString>("2"));
    EXPECT_EQ(cardNames(page), QStringList{"P1"});
    longPress(page->chips().at(1));
    EXPECT_EQ(dialogTitle(), "Edit Section");
    press(dialogButton("Delete"));
    EXPECT_EQ(dialogTitle(), "Delete Section?");
    ASSERT_NE(topmostDialog(), nullptr);
    // The warning counts the open orders of the section's tables and names where they will go.
    EXPECT_EQ(topmostDialog()->findChild<QLabel *>("dialogText")->text(),
              "This will delete all tables in this section. Their 1 open order will move to the held orders under "
              "\"Saved Orders\" at the counter (shown once the Delivery add-on is on).");
    press(dialogButton("Cancel"));
    EXPECT_EQ(dialogTitle(), "Edit Section") << "cancelling keeps the edit dialog";
    // The first Delete, on the edit dialog, opens the confirmation again; the second confirms.
    // Afterwards the page selects the remaining section, table 200 is gone, and its order stays
    // active. The order is then listed among the counter's held orders.
    press(dialogButton("Delete"));
    press(dialogButton("Delete"));
    EXPECT_EQ(topmostDialog(), nullptr);
    EXPECT_EQ(chipNames(page), QStringList{"Hall"});
    EXPECT_EQ(page->selectedSectionId(), std::optional<QString>("1"));
    EXPECT_FALSE(TableDB::getTable("200").has_value());
    EXPECT_EQ(TableOrderDB::getOrder("1712000000001")->status, TableOrderStatus::active) << "its orders stay stored";
    const std::vector<TableOrder> held = ActiveOrdersTab::activeOrders(ActiveOrdersTab::HeldSales::listed).valueOrThrow();
    ASSERT_EQ(held.size(), 1u) << "and can be opened from the counter's held orders";
    EXPECT_EQ(held[0].id, "1712000000001");

    // Pressing the button again leaves edit mode and restores its label.
    press(page->editButton());
    EXPECT_EQ(page->editButton()->text(), "Edit Layout");
    EXPECT_FALSE(page->card("100")->isEditMode());
}

TEST_F(TablesTest, ASectionWhoseOrdersCannotBeReadSaysSoAndIsNotDeleted) {
    addSection("1", "Hall");
    addTable("100", "T1", "1");
    // A value in the orders store that is not an order makes reading the orders fail.
    wait(DB::tableOrders().put("broken", kevra::Value(QStringLiteral("not an order"))));
    TableManagement *page = showTables();
    press(page->editButton());
    longPress(page->chips().at(0));
    press(dialogButton("Delete"));
    EXPECT_EQ(dialogTitle(), "Delete Section?");
    const QString warning = topmostDialog()->findChild<QLabel *>("dialogText")->text();
    // The warning states the read failure instead of claiming there are no open orders.
    EXPECT_TRUE(warning.startsWith("This will delete all tables in this section. Could not read the orders: "))
        << warning.toStdString() << " (not told it holds no open orders)";
    // Confirming still deletes nothing while the orders cannot be read: the section and its table
    // remain.
    press(dialogButton("Delete"));
    EXPECT_EQ(TableDB::getAllSections().valueOrThrow().size(), 1u);
    EXPECT_TRUE(TableDB::getTable("100").has_value());
}

// Where the delete warnings send the held orders follows the shop kind and the delivery add-on; a
// setting that cannot be read is said, not replaced by the default counter's button.
TEST_F(TablesTest, TheHeldOrdersPlaceNamesTheCountersButtonOrSaysWhyItCannot) {
    const QString deliveryId = QString::fromLatin1(addon_ids::delivery);
    const struct {
        const char *what;
        kevra::Value shopType;     // null: not stored
        kevra::Value activeAddons; // null: not stored
        const char *place;         // the start of the text
        bool toldFailure;
    } cases[] = {
        {"a grocery without the add-on", {}, {}, "\"Saved Orders\" at the counter (shown once the Delivery add-on is on)", false},
        {"a cafe with the add-on", kevra::Value("cafe"),
         kevra::Value(kevra::Map{{kevra::Value(deliveryId), kevra::Value()}}), "\"Delivery Orders\" at the counter", false},
        {"an unreadable shop kind", kevra::Value(int64_t(7)), {}, "\"Saved Orders\" or \"Delivery Orders\" at the counter (Could not read the shop kind: ", true},
        {"unreadable add-on switches", kevra::Value("restaurant"), kevra::Value("on"),
         "\"Delivery Orders\" at the counter (Could not read the add-on switches: ", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both keys are written or deleted in every case, so nothing carries over from the case
        // before. A null value means the key is deleted.
        for (const auto &[key, value] : {std::pair{"licenseShopType", c.shopType}, std::pair{"activeAddons", c.activeAddons}})
            wait(value.isNull() ? DB::main().deleteKey(key) : DB::main().put(key, value));
        const QString place = heldOrdersPlace();
        EXPECT_TRUE(place.startsWith(QString::fromUtf8(c.place))) << place.toStdString();
        if (!c.toldFailure) {
            // When nothing failed, the text is exactly the expected place with nothing after it.
            // When something failed, a reason must follow the prefix.
            EXPECT_EQ(place.size(), QString::fromUtf8(c.place).size()) << place.toStdString();
        } else {
            EXPECT_GT(place.size(), QString::fromUtf8(c.place).size() + 1) << "the reason follows";
        }
    }
}

TEST_F(TablesTest, RightClickOnASectionIsItsLongPress) {
    addSection("1", "Hall");
    TableManagement *page = showTables();
    // A right click acts as a long press. Outside edit mode it opens nothing; in edit mode it
    // opens the section's edit dialog.
    rightClick(page->chips().at(0));
    EXPECT_EQ(topmostDialog(), nullptr) << "outside edit mode it does nothing";
    press(page->editButton());
    rightClick(page->chips().at(0));
    EXPECT_EQ(dialogTitle(), "Edit Section");
}

TEST_F(TablesTest, DeletingATableWithAnOpenOrderAsksFirstAndKeepsTheOrder) {
    addSection("1", "Hall");
    addTable("100", "Empty", "1");
    addTable("200", "Busy", "1", 4, TableStatus::onDine, {"1712000000001"});
    addOrder("1712000000001", "200");
    TableManagement *page = showTables();
    press(page->editButton());

    QTest::mouseClick(page->card("100"), Qt::LeftButton);
    settle();
    // A table with no orders is deleted at once from its edit dialog, with no confirmation.
    press(dialogButton("Delete"));
    EXPECT_EQ(topmostDialog(), nullptr) << "a table without orders goes at once";
    EXPECT_FALSE(TableDB::getTable("100").has_value());

    QTest::mouseClick(page->card("200"), Qt::LeftButton);
    settle();
    press(dialogButton("Delete"));
    EXPECT_EQ(dialogTitle(), "Delete Table?");
    EXPECT_TRUE(topmostDialog()->findChild<QLabel *>("dialogText")->text().contains("1 open order."));
    // Cancelling the confirmation keeps the table and returns to its edit dialog.
    press(dialogButton("Cancel"));
    EXPECT_TRUE(TableDB::getTable("200").has_value());
    EXPECT_EQ(dialogTitle(), "Edit Table");
    press(dialogButton("Delete"));
    // The first Delete opens the confirmation; the second confirms it. The order stays active but
    // no longer names the deleted table.
    press(dialogButton("Delete"));
    EXPECT_EQ(topmostDialog(), nullptr);
    EXPECT_FALSE(TableDB::getTable("200").has_value());
    EXPECT_EQ(page->emptyText(), "No tables in this section.");
    EXPECT_EQ(TableOrderDB::getOrder("1712000000001")->status, TableOrderStatus::active);
    EXPECT_EQ(TableOrderDB::getOrder("1712000000001")->tableId, QString()) << "a held sale of the counter now";
}

TEST_F(TablesTest, ChairRowsFollowTheCapacityButNeverPassTenAChair) {
    addSection("1", "Hall");
    const struct {
        qint64 capacity;
        int top, bottom;
        const char *seats; // shown only when the chairs cannot tell
    } cases[] = {{0, 0, 0, ""},        {-3, 0, 0, ""},       {1, 1, 0, ""},
                 {5, 3, 2, ""},        {6, 3, 3, ""},        {21, 10, 10, "21 seats"},
                 {100000, 10, 10, "100000 seats"}, {20, 10, 10, ""}};
    int n = 0;
    // Each table's id comes from a counter starting at 100, and its name is its capacity, so cards
    // can be matched to cases by position.
    for (const auto &c : cases) addTable(QString::number(100 + n++), QString::number(c.capacity), "1", c.capacity);
    TableManagement *page = showTables();
    ASSERT_EQ(page->cards().size(), int(std::size(cases)));
    for (int i = 0; i < page->cards().size(); ++i) {
        SCOPED_TRACE(cases[i].capacity);
        EXPECT_EQ(page->cards().at(i)->topChairs(), cases[i].top);
        EXPECT_EQ(page->cards().at(i)->bottomChairs(), cases[i].bottom);
        EXPECT_EQ(page->cards().at(i)->seatCountText(), cases[i].seats);
        EXPECT_EQ(page->cards().at(i)->table().capacity, cases[i].capacity) << "the stored capacity is what was typed";
    }
    // Six square cells to a row.
    EXPECT_EQ(page->cards().at(6)->y(), page->cards().at(0)->y() + page->cards().at(0)->height() + 20);
    EXPECT_EQ(page->cards().at(0)->width(), page->cards().at(0)->height());
}

TEST_F(TablesTest, AnUnreadableFloorSaysSoInsteadOfShowingNoSections) {
    // A sections value that is not a list makes the floor unreadable. The page must show a failure
    // state, not "No sections defined.", and offer no table button.
    wait(DB::tables().put(TableDB::kSectionsKey, kevra::Value(QStringLiteral("not a list"))));
    TableManagement *page = showTables();
    ASSERT_NE(page->loadState(), nullptr);
    EXPECT_TRUE(page->loadState()->isVisible());
    EXPECT_TRUE(page->loadState()->isFailure());
    EXPECT_TRUE(page->loadState()->message().startsWith("Could not read the tables: "));
    EXPECT_EQ(page->emptyText(), "");
    EXPECT_FALSE(page->addTableButton()->isVisible());

    // Mended elsewhere: the screen follows the box and shows the floor.
    wait(DB::tables().deleteKey(TableDB::kSectionsKey));
    addSection("1", "Hall");
    settle();
    EXPECT_FALSE(page->loadState()->isVisible());
    EXPECT_EQ(chipNames(page), QStringList{"Hall"});
}

// The café evening end to end through the real counter: a section and two tables, an order on one,
// paid at the counter, and the table free again on the floor plan.
TEST_F(TablesTest, AnOrderOpenedOnATableAndPaidAtTheCounterFreesTheTable) {
    // The cafe shop kind gives the billing page a CafeteriaLayout, which is what the cast below
    // expects.
    wait(DB::main().put("licenseShopType", Value("cafe")));
    wait(DB::staffs().put("s1", test::staffMap("s1", "amira", "cashier")));
    wait(MainDB::setCurrentUserId("s1"));
    wait(AddonsDB::setAddonActive(addon_ids::tables, true));
    wait(AddonsDB::toggleShowInMenu(addon_ids::tables, true));
    Product latte;
    latte.id = "p1";
    latte.name = "Latte";
    latte.price = 15.0;
    wait(ProductDB::saveProduct(latte));

    auto *index = new IndexPage;
    navigator->replaceAll(index);
    settle();
    QTest::mouseClick(index->tabButton(NavTab::tables), Qt::LeftButton);
    settle();
    auto *page = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(page, nullptr);
    press(page->createSectionButton());
    fill("sectionName", "Hall");
    press(dialogButton("Add"));
    for (const char *name : {"T1", "T2"}) {
        press(page->addTableButton());
        fill("tableName", name);
        press(dialogButton("Add"));
    }
    ASSERT_EQ(cardNames(page), QStringList({"T1", "T2"}));
    const QString t1 = page->cards().at(0)->table().id;
    press(tapTable(page, t1)->newOrderButton());

    auto *billing = qobject_cast<Billing *>(index->currentPage());
    ASSERT_NE(billing, nullptr);
    // Adds the product straight to the cart of the order opened from table T1.
    billing->onProductSelected(latte);
    settle();
    auto *layout = qobject_cast<CafeteriaLayout *>(billing->billingLayout());
    ASSERT_NE(layout, nullptr);
    test::click(layout->checkoutArea()->checkoutButton());
    settle();
    const auto checkouts = window->findChildren<CheckoutWidget *>();
    ASSERT_FALSE(checkouts.isEmpty());
    ASSERT_EQ(index->currentPage(), billing);
    // Pays through the last checkout widget. The test then waits up to 3 s for the table's order
    // list to empty, expecting the table available and exactly one bill stored.
    test::click(checkouts.back()->button("Pay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored(t1).activeOrderIds.isEmpty(); }, 3000));
    EXPECT_EQ(stored(t1).status, TableStatus::available);
    ASSERT_EQ(BillDB::getAllBillsAsMap().valueOrThrow().values().size(), 1u);

    // Leaving the counter at once, before the checkout has finished clearing it, is safe.
    QTest::mouseClick(index->tabButton(NavTab::tables), Qt::LeftButton);
    settle();
    page = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->card(t1)->table().status, TableStatus::available);
    EXPECT_EQ(page->card(t1)->orderChipText(), "");
    // The order paid at the counter is stored as completed.
    EXPECT_EQ(TableOrderDB::getAllOrders().valueOrThrow().at(0).status, TableOrderStatus::completed);
}
