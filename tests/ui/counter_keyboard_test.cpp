/*
 * Checks where the keyboard focus lands after paying, loading an order, picking a printer, saving
 * a purchase, importing products and opening a table order, and how scans and hand typing treat
 * the search, the checkout's received field and plain fields. Keys are sent with QTest while
 * keyClockMs, installed as BarcodeListener's default clock, is stepped by fixed amounts: 15 ms
 * between a scan's keys and 250 ms between a person's. showIndex builds a fresh IndexPage and
 * starts a spy on the Sync button's clicked signal. expectSpaceFiresNothing then presses Space
 * wherever the focus sits and requires that spy to stay at zero. SetUp stores three products, m, b
 * and s, at prices 15.75, 3.5 and 1.2.
 */
#include <QListView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout_widget.h"
#include "components/billing_layouts/common/delivery_dialogs.h"
#include "components/billing_layouts/common/last_change.h"
#include "components/billing_layouts/default/bill_items.h"
#include "components/billing_layouts/default/billing_products.h"
#include "components/billing_layouts/default/default_layout.h"
#include "components/common/file_picker.h"
#include "components/common/focus_keeper.h"
#include "components/common/overlay_dialog.h"
#include "components/widgets/barcode_listener.h"
#include "constants/addons.h"
#include "db/addons_db.h"
#include "db/product_db.h"
#include "db/purchase_db.h"
#include "db/table_db.h"
#include "db/table_order_db.h"
#include "db/vendor_db.h"
#include "print_settings_support.h"
#include "screens/billing/billing.h"
#include "screens/main/index_page.h"
#include "screens/more/addons/toggle_switch.h"
#include "screens/more/more_index.h"
#include "screens/products/import_products_dialog.h"
#include "screens/purchases/add_edit_purchase.h"
#include "screens/purchases/add_item_dialog.h"
#include "screens/purchases/purchase_index.h"
#include "screens/purchases/purchases_tab.h"
#include "screens/settings/print_settings.h"
#include "screens/settings/settings_page.h"
#include "screens/tables/table_card.h"
#include "screens/tables/table_management.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// The listener's clock: a loaded machine must not stretch or shrink the gaps between keys.
qint64 keyClockMs = 0;

// Keys as a person types them: far enough apart never to be taken for a scanner.
void typeByHand(QWidget *target, const QString &text) {
    // The clock moves before each key, so even the first key lands 250 ms after whatever came
    // before it.
    for (QChar c : text) {
        keyClockMs += 250;
        QTest::keyClick(target, c.toLatin1());
    }
}
void enterByHand(QWidget *target) {
    // Return also comes 250 ms after the last typed key, so it counts as the person's Enter.
    keyClockMs += 250;
    QTest::keyClick(target, Qt::Key_Return);
}
// A code as a wedge scanner types it into whatever has the focus: quick keys, then Enter.
void scan(const QString &code) {
    // A 1000 ms pause before the first digit keeps the scan apart from earlier keys. A 13-digit
    // code then spans 195 ms, Return included.
    keyClockMs += 1000;
    for (QChar c : code) {
        // The focus widget is looked up again for every key instead of being captured once.
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        keyClockMs += 15;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Stores the product with tax 0 and stock 10 and blocks until it is saved. The returned copy can
// then be passed to onProductSelected.
Product stored(const QString &id, const QString &name, double price, const QString &barcode) {
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = barcode;
    p.price = price;
    p.tax = 0.0;
    p.stock = 10;
    kevra::await(ProductDB::saveProduct(p));
    return p;
}

// Steals the focus as the system's file dialog does when its window closes, then cancels.
class FocusStealingPicker : public FilePicker {
public:
    // QPointer turns null when its widget is destroyed, so a deleted thief is skipped.
    QPointer<QWidget> thief;
    // Both arguments are ignored, and returning nullopt is the cancel.
    std::optional<QString> openFile(const QString &, const QString &) override {
        if (thief) thief->setFocus(Qt::ActiveWindowFocusReason);
        return std::nullopt;
    }
};

class CounterKeyboardTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Removed again in TearDown.
        BarcodeListener::setDefaultClock([] { return keyClockMs; });
        keeper = new FocusKeeper(window.get());
        keeper->followPages(navigator);
        // Exclusive tax with product tax 0 keeps the milk total at 15.75, so 20 received gives
        // 4.25 change.
        wait(DB::main().put("branchTaxMethod", Value("exclusive")));
        // Only the milk is kept as a member; the other two are reached by name or barcode.
        milk = stored("m", "Fresh Milk 1l", 15.75, "4006381333931");
        stored("b", "Brown Bread", 3.5, "4006381000012");
        stored("s", "Sparkling Water", 1.2, "5000112637922");
    }
    void TearDown() override {
        BarcodeListener::setDefaultClock({});
        // The picker a test installs lives on that test's stack, so it is uninstalled before the
        // next test.
        setFilePicker(nullptr);
        UiTest::TearDown();
    }
    void showAddon(const char *id) {
        wait(AddonsDB::setAddonActive(id, true));
        wait(AddonsDB::toggleShowInMenu(id, true));
    }
    // Recreates the spy for each new index, so the Sync click count starts at zero here.
    IndexPage *showIndex() {
        index = new IndexPage;
        navigator->replaceAll(index);
        settle();
        syncs = std::make_unique<QSignalSpy>(index->syncButton(), &QPushButton::clicked);
        return index;
    }
    // Null when no index exists or its current page is not Billing. layout() and cartArea() build
    // on this.
    Billing *counter() const { return index ? qobject_cast<Billing *>(index->currentPage()) : nullptr; }
    DefaultLayout *layout() const { return counter() ? qobject_cast<DefaultLayout *>(counter()->billingLayout()) : nullptr; }
    // The cart area is found by the object name "cartCard".
    QWidget *cartArea() const { return counter() ? counter()->findChild<QWidget *>("cartCard") : nullptr; }
    // Takes the last unfinished, visible overlay in findChildren order as the top one, or null if
    // there is none.
    OverlayDialog *topDialog() const {
        OverlayDialog *top = nullptr;
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (!d->isFinished() && d->isVisible()) top = d;
        return top;
    }
    static void press(QWidget *w) {
        // On null this records a failure and returns from the helper only. The calling test
        // carries on.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // The focus rests on no button (so not on "Sync") and a Space press fires nothing.
    void expectSpaceFiresNothing() {
        // Settling first lets focus changes posted by the last action take effect before the focus
        // is read.
        settle();
        QWidget *focus = QApplication::focusWidget();
        EXPECT_NE(focus, index->syncButton());
        EXPECT_EQ(qobject_cast<QAbstractButton *>(focus), nullptr)
            << "a Space would press " << (focus ? focus->objectName().toStdString() : "");
        // Falls back to the window when nothing has the focus.
        QTest::keyClick(focus ? focus : window.get(), Qt::Key_Space);
        settle();
        // Zero means Sync was never clicked since showIndex, whether by this Space or earlier.
        EXPECT_EQ(syncs->count(), 0);
    }
    CheckoutWidget *openCheckout() {
        press(layout()->summary()->checkoutButton());
        // Null when no dialog opened or its content is not a CheckoutWidget.
        return topDialog() ? qobject_cast<CheckoutWidget *>(topDialog()->content()) : nullptr;
    }

    FocusKeeper *keeper = nullptr;
    IndexPage *index = nullptr;
    std::unique_ptr<QSignalSpy> syncs;
    Product milk;
};

} // namespace

// ---- where the focus goes ----

TEST_F(CounterKeyboardTest, PayingLeavesTheFocusOnTheCart) {
    showIndex();
    counter()->onProductSelected(milk);
    CheckoutWidget *checkout = openCheckout();
    ASSERT_NE(checkout, nullptr);
    press(checkout->button("Pay"));
    // Waits up to 3 s for the cart to empty, which marks the payment as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter()->items().empty(); }, 3000));
    expectSpaceFiresNothing();
    EXPECT_EQ(QApplication::focusWidget(), cartArea());
}

TEST_F(CounterKeyboardTest, LoadingAnActiveOrderLeavesTheFocusOnTheNewCart) {
    showAddon(addon_ids::delivery);
    TableOrder order;
    // A takeaway order on the "pickup" table id, saved before the index is built so the delivery
    // orders list shows it.
    order.id = QStringLiteral("1712000000000");
    order.tableId = QStringLiteral("pickup");
    order.orderType = OrderType::takeaway;
    order.items = {cartLine("tea", 2.0, 0.1)};
    wait(TableOrderDB::saveOrder(order));
    showIndex();
    showDeliveryOrders();
    settle();
    ASSERT_NE(topDialog(), nullptr);
    press(buttonNamed(topDialog(), "Load Order"));
    // The order counts as loaded once the cart's orderId equals the stored id.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter() && counter()->cart().orderId == order.id; }, 3000));
    expectSpaceFiresNothing();
    EXPECT_EQ(QApplication::focusWidget(), cartArea());
}

TEST_F(CounterKeyboardTest, ChoosingAFoundPrinterKeepsTheFocusOffSync) {
    auto transport = std::make_shared<FakePrinterTransport>();
    // The fake transport and the granted permission probe let the scan run without hardware.
    // deliver() then hands it exactly one device.
    PrinterService::setSharedTransport(transport);
    BluetoothService::setPermissionProbe([] { return BluetoothService::PermissionStatus::granted; });
    showIndex();
    index->selectTab(NavTab::settings);
    settle();
    auto *settings = qobject_cast<SettingsPage *>(index->currentPage());
    ASSERT_NE(settings, nullptr);
    // Panel 0 of the settings page must be the print settings.
    auto *print = qobject_cast<PrintSettings *>(settings->panels().value(0));
    ASSERT_NE(print, nullptr);
    press(print->scanButton());
    transport->deliver({device("POS-80", "POS-80")});
    settle();
    ASSERT_FALSE(print->printerEntries().isEmpty());
    press(print->printerEntries()[0]);
    expectSpaceFiresNothing();
    PrinterService::setSharedTransport(nullptr);
    BluetoothService::setPermissionProbe({});
}

TEST_F(CounterKeyboardTest, SavingANewPurchaseKeepsTheFocusOffSync) {
    showAddon(addon_ids::purchase);
    // Only the fourth and sixth arguments are non-empty. "Acme" is the text the selection row is
    // found by below.
    const Vendor acme = Vendor::create("", "", "", "Acme", "", "555", "");
    wait(VendorDB::addVendor(acme));
    showIndex();
    index->selectTab(NavTab::more);
    settle();
    auto *more = qobject_cast<MoreIndex *>(index->currentPage());
    ASSERT_NE(more, nullptr);
    // Entry 0 of the More screen must open the purchases index.
    more->select(0);
    settle();
    auto *purchases = qobject_cast<PurchaseIndex *>(more->currentScreen());
    ASSERT_NE(purchases, nullptr);
    press(purchases->purchasesTab()->newPurchaseButton());
    auto *page = qobject_cast<AddEditPurchase *>(navigator->current());
    ASSERT_NE(page, nullptr);

    press(page->vendorSelector());
    ASSERT_NE(topDialog(), nullptr);
    clickRow(topDialog()->findChild<QListView *>("selectionList"), "Acme");
    press(page->addItemButton());
    AddItemDialog *item = nullptr;
    // Keeps the last visible AddItemDialog if more than one exists.
    for (AddItemDialog *d : window->findChildren<AddItemDialog *>())
        if (d->isVisible()) item = d;
    ASSERT_NE(item, nullptr);
    // The switch is pressed before the name, quantity and price fields are filled.
    press(item->customSwitch());
    item->itemNameField()->setText("Flour");
    item->quantityField()->setText("2");
    item->unitPriceField()->setText("5");
    press(item->addButton());
    // The save button is picked by its accessible name.
    for (QPushButton *b : page->saveButtons())
        if (b->accessibleName() == "Save as Pending") press(b);
    // The save must return to the index within 3 s and leave exactly one purchase stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator->current() == index; }, 3000));
    ASSERT_EQ(PurchaseDB::getAllPurchases().valueOrThrow().size(), 1u);
    expectSpaceFiresNothing();
}

TEST_F(CounterKeyboardTest, TheImportDialogKeepsTheFocusAfterItsFileDialog) {
    FocusStealingPicker picker;
    setFilePicker(&picker);
    showIndex();
    // The picker hands the focus to Sync when the file dialog returns. The import dialog must take
    // it back or Space would sync.
    picker.thief = index->syncButton();
    OverlayDialog *dialog = showImportProductsDialog([] {});
    settle();
    auto *import = qobject_cast<ImportProductsDialog *>(dialog->content());
    ASSERT_NE(import, nullptr);
    press(import->fileButton());
    // The focus must be inside the import dialog or on the dialog itself.
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == dialog);
    expectSpaceFiresNothing();
    // Space must not finish the dialog, while Escape must.
    ASSERT_FALSE(dialog->isFinished()) << "the Space must not close the dialog either";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isFinished()) << "Escape still closes the import dialog";
}

TEST_F(CounterKeyboardTest, ATablesNewOrderLeavesTheFocusOnTheCart) {
    showAddon(addon_ids::tables);
    // Section "1" holds table T1 with capacity 4, so the tables page has a card for it.
    wait(TableDB::saveSection(Section{.id = "1", .name = "Hall"}));
    RestaurantTable t;
    t.id = QStringLiteral("T1");
    t.name = QStringLiteral("Window");
    t.sectionId = QStringLiteral("1");
    t.capacity = 4;
    wait(TableDB::saveTable(t));
    showIndex();
    index->selectTab(NavTab::tables);
    settle();
    auto *tables = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(tables, nullptr);
    press(tables->card("T1"));
    ASSERT_NE(topDialog(), nullptr);
    press(buttonNamed(topDialog(), "New Order"));
    // Any orderId on the cart means the new table order reached the counter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter() && counter()->cart().orderId; }, 3000));
    expectSpaceFiresNothing();
    EXPECT_EQ(QApplication::focusWidget(), cartArea());
}

TEST_F(CounterKeyboardTest, ClickingTheCartTakesTheFocusOffTheSearch) {
    showIndex();
    QLineEdit *search = layout()->products()->searchField();
    press(search);
    ASSERT_EQ(QApplication::focusWidget(), search);
    press(cartArea());
    EXPECT_EQ(QApplication::focusWidget(), cartArea());
    // The keeper's mark must point at the cart and be shown.
    ASSERT_NE(keeper->mark(), nullptr);
    EXPECT_EQ(keeper->mark()->target(), cartArea()) << "the cart shows that it has the focus";
    EXPECT_TRUE(keeper->mark()->isVisible());
}

// ---- scans and the search ----

TEST_F(CounterKeyboardTest, AScanAfterASearchKeepsTheSearchAndAddsTheProduct) {
    showIndex();
    QLineEdit *search = layout()->products()->searchField();
    press(search);
    // Of the three stored names, "bread" matches only Brown Bread.
    typeByHand(search, "bread");
    ASSERT_EQ(layout()->products()->shownModel()->rowCount(), 1);
    // The cursor sits between "br" and "ead"; the scan must leave it there.
    search->setCursorPosition(2);

    // This is the milk's barcode, typed into the focused search.
    scan("4006381333931");
    EXPECT_EQ(search->text(), "bread") << "the scan's digits are taken out again";
    EXPECT_EQ(search->cursorPosition(), 2);
    EXPECT_EQ(layout()->products()->shownModel()->rowCount(), 1) << "the list still shows the search";
    ASSERT_EQ(counter()->items().size(), 1u);
    EXPECT_EQ(counter()->items()[0].productId, "m");

    // Cleared with its x the search still has the focus; a scan leaves it empty.
    search->clear();
    // The same milk again, so the existing line goes to quantity 2 instead of adding a line.
    scan("4006381333931");
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(counter()->items()[0].quantity, 2.0);
    // The heading shows the list has gone back from search results to its default.
    EXPECT_EQ(layout()->products()->heading()->text(), "Most Ordered");
}

TEST_F(CounterKeyboardTest, EnterInTheSearchAddsTheOneHit) {
    showIndex();
    QLineEdit *search = layout()->products()->searchField();
    press(search);
    // "r" matches all three names (Fresh, Brown Bread, Sparkling Water), so Enter must add
    // nothing.
    typeByHand(search, "r");
    ASSERT_GT(layout()->products()->shownModel()->rowCount(), 1);
    enterByHand(search);
    EXPECT_TRUE(counter()->items().empty()) << "more than one hit adds nothing";

    search->clear();
    // "milk" matches only Fresh Milk 1l, so Enter adds it and the search text is kept.
    typeByHand(search, "milk");
    ASSERT_EQ(layout()->products()->shownModel()->rowCount(), 1);
    enterByHand(search);
    ASSERT_EQ(counter()->items().size(), 1u);
    EXPECT_EQ(counter()->items()[0].name, "Fresh Milk 1l");
    EXPECT_EQ(search->text(), "milk");
}

TEST_F(CounterKeyboardTest, ReceivedTakesTypingAsSoonAsTheCheckoutOpens) {
    showIndex();
    counter()->onProductSelected(milk);
    CheckoutWidget *checkout = openCheckout();
    ASSERT_NE(checkout, nullptr);
    // The received field already has the focus; no click is needed before typing.
    ASSERT_EQ(QApplication::focusWidget(), checkout->receivedField());
    typeByHand(QApplication::focusWidget(), "20");
    EXPECT_EQ(checkout->receivedField()->text(), "20");
    // 20 − 15.75 = 4.25.
    EXPECT_DOUBLE_EQ(checkout->change(), 4.25);
    EXPECT_EQ(checkout->findChild<QLabel *>("changeAmount")->text(), "4.25");

    // A scan while the dialog is open keeps the amount.
    scan("4006381000012");
    EXPECT_EQ(checkout->receivedField()->text(), "20");
    EXPECT_DOUBLE_EQ(checkout->change(), 4.25);
}

TEST_F(CounterKeyboardTest, TheChangeStaysReadableAfterPayUntilTheNextSale) {
    showIndex();
    counter()->onProductSelected(milk);
    CheckoutWidget *checkout = openCheckout();
    ASSERT_NE(checkout, nullptr);
    typeByHand(checkout->receivedField(), "20");
    press(checkout->button("Pay"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter()->items().empty(); }, 3000));
    EXPECT_EQ(currentSnack(window.get()), "Checkout completed successfully. Change: 4.25");
    BillItems *cart = layout()->billItems();
    EXPECT_TRUE(cart->lastChange()->isVisible());
    EXPECT_EQ(cart->lastChange()->text(), "Change: 4.25");

    // Scanning the bread starts the next sale, which hides the last change.
    scan("4006381000012");
    ASSERT_EQ(counter()->items().size(), 1u);
    EXPECT_FALSE(cart->lastChange()->isVisible()) << "the next sale has started";
}

TEST_F(CounterKeyboardTest, TheChangeRowTakesItsRoomBeforeThereIsChange) {
    showIndex();
    counter()->onProductSelected(milk);
    CheckoutWidget *checkout = openCheckout();
    ASSERT_NE(checkout, nullptr);
    QPushButton *pay = checkout->button("Pay");
    // Pay's position inside the checkout is taken before any change exists.
    const QPoint before = pay->mapTo(checkout, QPoint());
    // 50 received gives change and shows the change row. Pay must not move, so the row's space was
    // already reserved.
    checkout->receivedField()->setText("50");
    settle();
    EXPECT_TRUE(checkout->findChild<QWidget *>("changeRow")->isVisible());
    EXPECT_EQ(pay->mapTo(checkout, QPoint()), before) << "the buttons stay where they were";
}

TEST_F(CounterKeyboardTest, ATinyQuantityIsRefused) {
    showIndex();
    counter()->onProductSelected(milk);
    // 1e-9 is below the 0.001 minimum, so the quantity stays 1 and a snack explains why.
    counter()->onUpdateQuantity("m", 0.000000001);
    ASSERT_EQ(counter()->items().size(), 1u);
    EXPECT_EQ(counter()->items()[0].quantity, 1.0);
    EXPECT_EQ(currentSnack(window.get()), "Quantity must be at least 0.001");
    // Exactly 0.001 is accepted, so the minimum is inclusive.
    counter()->onUpdateQuantity("m", 0.001);
    EXPECT_EQ(counter()->items()[0].quantity, 0.001);
}

// The listener alone: what a scan and what a person leave in a field.
TEST(BarcodeListenerFieldsTest, AScanLeavesTheFieldAsItWasAndTypingStays) {
    qint64 now = 0;
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *notes = new QPlainTextEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A listener with no parent and its own local clock, independent of the fixture.
    BarcodeListener listener(nullptr, [&] { return now; });
    QStringList codes;
    QObject::connect(&listener, &BarcodeListener::scanned, [&](const QString &c) { codes << c; });
    // Steps the clock by gapMs before each key. '\n' is sent as Return.
    auto keys = [&](QWidget *target, const QString &text, int gapMs) {
        for (QChar c : text) {
            now += gapMs;
            if (c == '\n') QTest::keyClick(target, Qt::Key_Return);
            else QTest::keyClick(target, c.toLatin1());
        }
    };
    struct Case {
        const char *what;
        QWidget *target;
        QString before, keys, after;
        int gapMs;
        QStringList codes;
    };
    // The third case types at person speed, so "5" joins "20" as "205" and no code fires. The
    // fourth types fast without Enter, so "12" stays and nothing fires.
    const std::vector<Case> cases = {
        {"a scan into a field with text", field, "milk", "123\n", "milk", 10, {"123"}},
        {"a scan replacing a selection", field, "25.50", "999\n", "25.50", 10, {"999"}},
        {"a person's typing stays", field, "20", "5\n", "205", 250, {}},
        {"typing fast but without Enter stays", field, "", "12", "12", 10, {}},
        {"a scan into the notes", notes, "no ice", "42\n", "no ice", 10, {"42"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        codes.clear();
        // A 1000 ms pause before each case keeps its first key from joining the previous case's
        // keys.
        now += 1000;
        c.target->setFocus();
        if (c.target == field) {
            field->setText(c.before);
            // Only the case whose description mentions "selection" selects the whole field first.
            if (QString(c.what).contains("selection")) field->selectAll();
        } else {
            notes->setPlainText(c.before);
            // The cursor goes to the end, so typed keys would append after "no ice".
            notes->moveCursor(QTextCursor::End);
        }
        keys(c.target, c.keys, c.gapMs);
        EXPECT_EQ(c.target == field ? field->text() : notes->toPlainText(), c.after);
        EXPECT_EQ(codes, c.codes);
        if (QString(c.what).contains("selection")) {
            // The scan must also leave the original selection in place.
            EXPECT_EQ(field->selectedText(), "25.50");
        }
    }
}

TEST_F(CounterKeyboardTest, AddTableTakesItsPlaceWithoutMovingAddSection) {
    showAddon(addon_ids::tables);
    showIndex();
    index->selectTab(NavTab::tables);
    settle();
    auto *tables = qobject_cast<TableManagement *>(index->currentPage());
    ASSERT_NE(tables, nullptr);
    // The Add Table button is hidden while no section exists.
    ASSERT_FALSE(tables->addTableButton()->isVisible());
    // Add Section's position is recorded before the section exists. Showing Add Table must not
    // shift it.
    const QPoint before = tables->addSectionButton()->mapTo(tables, QPoint());
    wait(TableDB::saveSection(Section{.id = "1", .name = "Hall"}));
    settle();
    ASSERT_TRUE(tables->addTableButton()->isVisible());
    EXPECT_EQ(tables->addSectionButton()->mapTo(tables, QPoint()), before);
}
