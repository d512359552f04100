/*
 * UI tests of the purchase screens. Each test makes a PurchaseIndex the navigator's only page,
 * opens the add/edit page from it, and drives the vendor and item pickers, fields and save buttons
 * as a user would. Results are checked in three places: the snack messages the fixture collects,
 * the records read back from PurchaseDB, and the labels, cards and current page. Fixed clocks set
 * the dates that purchase numbers and card details carry.
 */
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "components/common/currency.h"
#include "components/common/load_state.h"
#include "db/purchase_db.h"
#include "purchase_test_support.h"
#include "screens/more/addons/toggle_switch.h"
#include "screens/purchases/add_edit_purchase.h"
#include "screens/purchases/add_item_dialog.h"
#include "screens/purchases/purchase_index.h"
#include "screens/purchases/purchases_tab.h"
#include "utils/clock.h"

using namespace tillora;
using namespace tillora::test;

class PurchasesTest : public PurchaseUiTest {
protected:
    // Replacing the whole stack drops any page left from an earlier step, and a new index reads
    // what is stored at that moment.
    PurchaseIndex *showIndex() {
        auto *page = new PurchaseIndex;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // "New Purchase" on the list; the page it pushed.
    AddEditPurchase *newPurchase(PurchaseIndex *index) {
        click(index->purchasesTab()->newPurchaseButton());
        // qobject_cast gives nullptr if the current page is of another type, which the callers
        // assert.
        return qobject_cast<AddEditPurchase *>(navigator->current());
    }
    void pickVendor(AddEditPurchase *page, const QString &name) {
        click(page->vendorSelector());
        // The picker is the topmost unfinished overlay; its row is chosen by shown text in the
        // list named selectionList.
        OverlayDialog *picker = topDialog();
        ASSERT_NE(picker, nullptr);
        clickRow(picker->findChild<QListView *>("selectionList"), name);
    }
    AddItemDialog *openItemDialog(AddEditPurchase *page) {
        click(page->addItemButton());
        // shown takes the last visible AddItemDialog, so hidden ones do not count.
        return shown<AddItemDialog>();
    }
    void addCustomItem(AddEditPurchase *page, const QString &name, const QString &quantity, const QString &price) {
        AddItemDialog *dialog = openItemDialog(page);
        ASSERT_NE(dialog, nullptr);
        // The switch starts off, in product mode, so it is clicked once to turn on the free name
        // field.
        click(dialog->customSwitch());
        type(dialog->itemNameField(), name);
        type(dialog->quantityField(), quantity);
        type(dialog->unitPriceField(), price);
        click(dialog->addButton());
    }
    // Reads every stored purchase; valueOrThrow makes a failed read fail the test instead of
    // looking like an empty store.
    std::vector<Purchase> stored() { return PurchaseDB::getAllPurchases().valueOrThrow(); }
    QPushButton *saveButton(AddEditPurchase *page, const QString &label) {
        // Buttons are told apart by accessible name: a new page offers Save as Pending and Save &
        // Mark Received, while an edit page offers only Update Purchase.
        for (QPushButton *b : page->saveButtons())
            if (b->accessibleName() == label) return b;
        return nullptr;
    }
};

TEST_F(PurchasesTest, SavingAsksForTheVendorBeforeTheItems) {
    addVendor("Acme", "555");
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel *>("pageTitle")->text(), "New Purchase");
    EXPECT_EQ(page->findChild<QLabel *>("noItems")->text(), "No items added");
    EXPECT_EQ(page->vendorSelector()->text(), "Select Vendor");

    // With neither vendor nor items, the vendor is the one named, so the vendor check comes first.
    click(saveButton(page, "Save as Pending"));
    EXPECT_EQ(lastMessage(), "Please select a vendor");
    pickVendor(page, "Acme");
    // The selector shows the vendor's name and phone on two lines.
    EXPECT_EQ(page->vendorSelector()->text(), "Acme\n555");
    click(saveButton(page, "Save & Mark Received"));
    EXPECT_EQ(lastMessage(), "Please add at least one item");
    // Neither refusal stores a record or leaves the page.
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(navigator->current(), page);
}

TEST_F(PurchasesTest, TotalsTaxAndNumbersOfTwoPurchasesMadeToday) {
    // The pinned day gives the first number of that day: 2025-03-07 becomes PO-20250307-001.
    ScopedFixedClock clock(QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
    addVendor("Acme", "555");
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    pickVendor(page, "Acme");
    addCustomItem(page, "Flour", "2", "5.0");
    addCustomItem(page, "Oil", "1", "10");
    type(page->taxRateField(), "5");
    EXPECT_EQ(page->taxLabel()->text(), "Tax (5.0%)");
    // Subtotal 2 × 5.0 + 1 × 10 = 20, tax 5 % of 20 = 1, total 21.
    EXPECT_EQ(page->subtotalAmount()->amountLabel()->text(), formatCurrencyAmount(20.0));
    EXPECT_EQ(page->taxAmount()->amountLabel()->text(), formatCurrencyAmount(1.0));
    EXPECT_EQ(page->totalAmount()->amountLabel()->text(), formatCurrencyAmount(21.0));
    // A row shows the name, the quantity with one decimal, and the unit price and line total with
    // two decimals.
    EXPECT_EQ(page->rowTexts(0), (QStringList{"Flour", "2.0", "5.00", "10.00"}));
    click(saveButton(page, "Save & Mark Received"));

    // A successful save pops back to the index.
    EXPECT_EQ(navigator->current(), index);
    EXPECT_EQ(lastMessage(), "Purchase created successfully");
    ASSERT_EQ(stored().size(), 1u);
    const Purchase first = stored().front();
    EXPECT_EQ(first.purchaseNo, "PO-20250307-001");
    EXPECT_EQ(first.vendorName, "Acme");
    EXPECT_DOUBLE_EQ(first.subtotal, 20.0);
    EXPECT_DOUBLE_EQ(first.taxAmount, 1.0);
    EXPECT_DOUBLE_EQ(first.totalAmount, 21.0);
    EXPECT_EQ(first.status, PurchaseStatus::received);
    EXPECT_TRUE(first.receivedAt.has_value());

    // A minute later on the same day, the day's counter moves on to 002.
    ScopedFixedClock later(QDateTime(QDate(2025, 3, 7), QTime(9, 6)));
    page = newPurchase(index);
    pickVendor(page, "Acme");
    addCustomItem(page, "Salt", "1", "3");
    click(saveButton(page, "Save as Pending"));
    const std::vector<Purchase> both = stored();
    ASSERT_EQ(both.size(), 2u);
    // The newer purchase comes first in what stored() returns.
    EXPECT_EQ(both[0].purchaseNo, "PO-20250307-002");
    EXPECT_EQ(both[0].status, PurchaseStatus::pending);
    EXPECT_FALSE(both[0].receivedAt.has_value());

    // Newest first; only the pending one can be marked received.
    QList<PurchaseCard *> cards = index->purchasesTab()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->purchase().purchaseNo, "PO-20250307-002");
    EXPECT_EQ(cards[0]->statusText(), "PENDING");
    EXPECT_EQ(cards[1]->statusText(), "RECEIVED");
    // A received card has no mark-received button at all, rather than a disabled one.
    EXPECT_EQ(cards[1]->markReceivedButton(), nullptr);
    // The detail line joins vendor, date and item count with spaced dots; a single item still
    // reads 1 items.
    EXPECT_EQ(cards[0]->detailText(), "Acme  ·  Mar 7, 2025  ·  1 items");
    click(cards[0]->markReceivedButton());
    EXPECT_EQ(lastMessage(), "Purchase marked as received");
    EXPECT_EQ(stored()[0].status, PurchaseStatus::received);
    // The cards are read again after the status change; the first card no longer offers the button
    // either.
    EXPECT_EQ(index->purchasesTab()->cards()[0]->markReceivedButton(), nullptr);

    // The filters show one status each.
    click(index->purchasesTab()->chips()[1]);
    // Both purchases are received now, so the chip at index 1 shows no cards and the empty-state
    // message, while the one at index 2 shows both.
    EXPECT_TRUE(index->purchasesTab()->cards().isEmpty());
    EXPECT_EQ(index->purchasesTab()->stateView()->message(), "No purchases found");
    click(index->purchasesTab()->chips()[2]);
    EXPECT_EQ(index->purchasesTab()->cards().size(), 2);
}

TEST_F(PurchasesTest, TheItemDialogRefusesWhatCannotMakeALine) {
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    struct Case {
        const char *name;
        bool custom;
        QString itemName, quantity, price, message;
    };
    // Every case but the first turns on custom mode. The order of checks shows in the messages:
    // abc fails to parse and gets the generic text, while NaN parses and is refused as not finite.
    // A quantity of 1e308 is refused before the price. 1000 × 1000000 = 1e9 passes each field on
    // its own, but the line total exceeds 999,999,999.99.
    const std::vector<Case> cases{
        {"no product chosen", false, "", "1", "5", "Please select a product"},
        {"a custom name of spaces", true, "   ", "1", "5", "Please enter item name"},
        {"quantity 0", true, "Flour", "0", "5", "Invalid quantity or price"},
        {"price -1", true, "Flour", "1", "-1", "Invalid quantity or price"},
        {"no price", true, "Flour", "1", "", "Invalid quantity or price"},
        {"a quantity that is no number", true, "Flour", "abc", "5", "Invalid quantity or price"},
        {"not a number", true, "Flour", "NaN", "5", "Quantity must be a finite number"},
        {"a price of infinity", true, "Flour", "1", "Infinity", "Unit Price must be a finite number"},
        {"a comma", true, "Flour", "1,5", "5", "Quantity: use a point for decimals (1.5, not 1,5)"},
        {"a quantity past the range", true, "Flour", "1e308", "1e308", "Quantity must be at most 1,000,000,000"},
        {"a price past the range", true, "Flour", "1", "1e308", "Unit Price must be at most 999,999,999.99"},
        {"400 nines", true, "Flour", "1", QString(400, '9'), "Unit Price must be at most 999,999,999.99"},
        {"a price one cent past the range", true, "Flour", "1", "1000000000.00",
         "Unit Price must be at most 999,999,999.99"},
        {"a third decimal", true, "Flour", "1", "2.755", "Unit Price must have at most 2 decimals"},
        {"a line total past the range", true, "Flour", "1000", "1000000",
         "The line total would be too large (the limit is 999,999,999.99)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the dialog afresh and cancels it at the end, so no case adds a line.
        AddItemDialog *dialog = openItemDialog(page);
        ASSERT_NE(dialog, nullptr);
        if (c.custom) {
            click(dialog->customSwitch());
            type(dialog->itemNameField(), c.itemName);
        }
        type(dialog->quantityField(), c.quantity);
        type(dialog->unitPriceField(), c.price);
        click(dialog->addButton());
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_TRUE(dialog->isVisible()); // kept open with what was typed
        click(dialog->cancelButton());
    }
    // None of the refused cases added a line to the page.
    EXPECT_TRUE(page->items().empty());
}

TEST_F(PurchasesTest, ACustomItemIsTrimmedAndAProductBringsItsCostPrice) {
    const Product flour = addProduct("Flour sack", 4.5);
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    // The spaces around the custom name are trimmed, and the id is custom- followed by digits.
    addCustomItem(page, "  Flour ", "2", "3");
    ASSERT_EQ(page->items().size(), 1u);
    EXPECT_EQ(page->items()[0].productName, "Flour");
    EXPECT_TRUE(QRegularExpression("^custom-\\d+$").match(page->items()[0].productId).hasMatch())
        << page->items()[0].productId.toStdString();

    AddItemDialog *dialog = openItemDialog(page);
    EXPECT_EQ(dialog->productSelector()->text(), "Select Product");
    click(dialog->productSelector());
    OverlayDialog *picker = topDialog();
    ASSERT_NE(picker, nullptr);
    QListView *rows = picker->findChild<QListView *>("selectionList");
    ASSERT_NE(rows, nullptr);
    // Only one product is stored, so the picker has exactly one row.
    ASSERT_EQ(rows->model()->rowCount(), 1);
    clickRow(rows, "Flour sack");
    EXPECT_EQ(dialog->productSelector()->text(), "Flour sack");
    // Picking fills the price with the product's cost at two decimals: 4.5 shows as 4.50.
    EXPECT_EQ(dialog->unitPriceField()->text(), "4.50");
    // Turning the switch on and off again forgets the product.
    click(dialog->customSwitch());
    EXPECT_FALSE(dialog->chosenProduct().has_value());
    click(dialog->customSwitch());
    click(dialog->productSelector());
    clickRow(topDialog()->findChild<QListView *>("selectionList"), "Flour sack");
    // The filled cost can be overwritten; the line keeps 4, not 4.5.
    type(dialog->unitPriceField(), "4");
    click(dialog->addButton());
    ASSERT_EQ(page->items().size(), 2u);
    EXPECT_EQ(page->items()[1].productId, flour.id);
    EXPECT_DOUBLE_EQ(page->items()[1].unitPrice, 4.0);

    // A line's delete button removes it.
    click(page->findChildren<QPushButton *>("removeItemButton")[0]);
    // Removing the first line leaves the product line, now at index 0.
    ASSERT_EQ(page->items().size(), 1u);
    EXPECT_EQ(page->items()[0].productName, "Flour sack");
}

TEST_F(PurchasesTest, TheProductPickerListsTheCatalogueAndTakesAProductAsStored) {
    Product flour = addProduct("Flour sack", 4.5);
    const Product oil = addProduct("Olive oil", 7);
    AddEditPurchase *page = newPurchase(showIndex());
    AddItemDialog *dialog = openItemDialog(page);
    click(dialog->productSelector());
    // A QPointer turns null if the picker is deleted, so the later check accepts a deleted picker
    // as well as a finished one.
    const QPointer<OverlayDialog> picker = topDialog();
    ASSERT_NE(picker, nullptr);
    auto *rows = picker->findChild<QListView *>("selectionList");
    ASSERT_NE(rows, nullptr);
    std::vector<std::pair<QString, QString>> listed;
    for (int i = 0; i < rows->model()->rowCount(); ++i) {
        const QModelIndex row = rows->model()->index(i, 0);
        // UserRole + 1 holds the row's second text, the cost line.
        listed.push_back({row.data().toString(), row.data(Qt::UserRole + 1).toString()});
    }
    // Store order: the ids, as the box iterates.
    std::vector<std::pair<QString, QString>> expected{{"Flour sack", "Cost: 4.50"}, {"Olive oil", "Cost: 7.00"}};
    // Rows come in id order, so the expected order follows the two generated ids.
    if (oil.id < flour.id) std::swap(expected[0], expected[1]);
    EXPECT_EQ(listed, expected);

    // A scan typed while the list is up picks nothing.
    rows->setFocus();
    // A row is made current first, so a Return would pick it unless the typed digits stop it; the
    // picker must stay open.
    rows->setCurrentIndex(rows->model()->match(rows->model()->index(0, 0), Qt::DisplayRole, "Flour sack").first());
    QTest::keyClicks(rows, "6291041500213");
    QTest::keyClick(rows, Qt::Key_Return);
    settle();
    ASSERT_FALSE(picker->isFinished());
    EXPECT_EQ(dialog->productSelector()->text(), "Select Product");

    // Changed while the list is open: the pick brings the stored cost.
    flour.costPrice = 5.25;
    // The cost changes in the store after the list was built; the pick reads the stored record,
    // giving 5.25 rather than the listed 4.50.
    wait(ProductDB::saveProduct(flour));
    clickRow(rows, "Flour sack");
    EXPECT_TRUE(!picker || picker->isFinished());
    EXPECT_EQ(dialog->productSelector()->text(), "Flour sack");
    EXPECT_EQ(dialog->unitPriceField()->text(), "5.25");

    // A product deleted meanwhile is not taken.
    click(dialog->productSelector());
    // Olive oil is deleted after the list opened, so its row can still be clicked but the lookup
    // fails.
    wait(ProductDB::deleteProduct(oil.id));
    clickRow(topDialog()->findChild<QListView *>("selectionList"), "Olive oil");
    EXPECT_EQ(lastMessage(), "Product not found");
    // The earlier choice is kept.
    EXPECT_EQ(dialog->productSelector()->text(), "Flour sack");
}

TEST_F(PurchasesTest, ATaxRateThatIsNoNumberCountsAsZeroAndOnePastTheRangeIsRefused) {
    addVendor("Acme", "555");
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    // A new page's rate field starts at 0.0.
    EXPECT_EQ(page->taxRateField()->text(), "0.0");
    pickVendor(page, "Acme");
    // addItem skips the dialog: one line of 1 × 10.
    page->addItem("P1", "Flour", 1, 10);
    const struct {
        const char *rate, *label, *refusal; // refusal empty: the rate is taken
    } cases[] = {
        {"abc", "Tax (0.0%)", ""},
        {"NaN", "Tax (0.0%)", "Tax Rate must be a finite number"},
        {"Infinity", "Tax (0.0%)", "Tax Rate must be a finite number"},
        {"1,5", "Tax (0.0%)", "Tax Rate: use a point for decimals (1.5, not 1,5)"}, // never 0 %
        {"7.5", "Tax (7.5%)", ""},
        {"100", "Tax (100.0%)", ""},
        {"-5", "Tax (0.0%)", "Tax Rate must be at least 0"},
        {"100.01", "Tax (0.0%)", "Tax Rate must be at most 100"},
        {"1e308", "Tax (0.0%)", "Tax Rate must be at most 100"},
    };
    // For each rate the typed text stays, and the label shows the rate in effect. The message
    // appears only for refused rates, and saving is then refused with the same text. abc counts as
    // 0 without a message, while NaN, Infinity, 1,5, -5 and anything above 100 are refused.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        type(page->taxRateField(), c.rate);
        EXPECT_EQ(page->taxRateField()->text(), c.rate); // what was typed stays
        EXPECT_EQ(page->taxLabel()->text(), c.label);
        // isVisibleTo(page) checks visibility relative to the page, whether or not the window
        // itself is shown.
        EXPECT_EQ(page->taxRateMessage()->isVisibleTo(page), *c.refusal != 0);
        if (*c.refusal == 0) continue;
        EXPECT_EQ(page->taxRateMessage()->text(), c.refusal);
        click(saveButton(page, "Save as Pending"));
        EXPECT_EQ(lastMessage(), c.refusal);
    }
    EXPECT_TRUE(stored().empty());
    // Nothing was stored in the loop; a rate that is not a number then saves with taxRate 0.
    type(page->taxRateField(), "abc");
    click(saveButton(page, "Save as Pending"));
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].taxRate, 0.0);
}

TEST_F(PurchasesTest, APurchaseTotalPastTheRangeIsRefusedAndAStoredOneShowsTheMark) {
    const Vendor acme = addVendor("Acme", "555");
    PurchaseIndex *index = showIndex();
    AddEditPurchase *page = newPurchase(index);
    pickVendor(page, "Acme");
    // The lines come to 1000 × 999,999 = 999,999,000 and 1 × 999,999. That makes 1,000,998,999,
    // past 999,999,999.99, though each line alone is within the limit.
    page->addItem("P1", "Flour", 1000, 999999);
    page->addItem("P2", "Oil", 1, 999999);
    click(saveButton(page, "Save as Pending"));
    EXPECT_EQ(lastMessage(), "The purchase total would be too large (the limit is 999,999,999.99)");
    EXPECT_TRUE(stored().empty());

    // A purchase stored before prices were checked: its figures show the mark, not a clipped integer.
    click(page->cancelButton());
    // This purchase is stored directly, outside the dialog's checks, with a unit price of 1e308.
    Purchase old = Purchase::create({PurchaseItem::create("P1", "Flour", 1, 1e308)}, "", "PO-20250301-001", 0, acme.id,
                                    acme.name);
    wait(PurchaseDB::addPurchase(old));
    index = showIndex();
    // The total card shows the words out of range, while the count is unaffected.
    EXPECT_EQ(index->cardValue("Total Spent"), "out of range");
    EXPECT_EQ(index->cardValue("Total Purchases"), "1");
}

TEST_F(PurchasesTest, AnEditedReceivedPurchaseKeepsItsNumberAndStatus) {
    const Vendor acme = addVendor("Acme", "555");
    // Stored as received with a set receivedAt, so the edit can be checked to keep both.
    Purchase received = Purchase::create({PurchaseItem::create("P1", "Flour", 2, 5)}, "old", "PO-20250301-001", 0,
                                         acme.id, acme.name)
                            .copyWith([](Purchase &p) {
                                p.status = PurchaseStatus::received;
                                p.receivedAt = QDateTime(QDate(2025, 3, 2), QTime(8, 0));
                            });
    wait(PurchaseDB::addPurchase(received));
    // The vendor was deleted since: the page still shows it.
    wait(VendorDB::deleteVendor(acme.id));
    PurchaseIndex *index = showIndex();
    EXPECT_EQ(index->cardValue("Total Purchases"), "1");
    // Total Spent is 2 × 5 = 10, shown without decimals.
    EXPECT_EQ(index->cardValue("Total Spent"), "10");
    click(index->purchasesTab()->cards()[0]);
    auto *page = qobject_cast<AddEditPurchase *>(navigator->current());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel *>("pageTitle")->text(), "Edit Purchase");
    EXPECT_EQ(page->vendorSelector()->text(), "Acme\n555");
    // An edit page has a single save button.
    ASSERT_EQ(page->saveButtons().size(), 1);
    EXPECT_EQ(page->saveButtons()[0]->accessibleName(), "Update Purchase");
    // The subtotal becomes 10 + 10 = 20, and a 10 % rate gives a total of 22.
    page->addItem("P2", "Oil", 1, 10);
    type(page->taxRateField(), "10");
    click(page->saveButtons()[0]);

    EXPECT_EQ(navigator->current(), index);
    ASSERT_EQ(stored().size(), 1u);
    const Purchase edited = stored()[0];
    // The edit keeps id, number, status, receivedAt, createdAt and vendor id, even though the
    // vendor record is gone.
    EXPECT_EQ(edited.id, received.id);
    EXPECT_EQ(edited.purchaseNo, "PO-20250301-001");
    EXPECT_EQ(edited.status, PurchaseStatus::received);
    EXPECT_EQ(edited.receivedAt, received.receivedAt);
    EXPECT_EQ(edited.createdAt, received.createdAt);
    EXPECT_EQ(edited.vendorId, acme.id);
    EXPECT_DOUBLE_EQ(edited.subtotal, 20.0);
    EXPECT_DOUBLE_EQ(edited.totalAmount, 22.0);
    // Statistics are read when the page opens, not after each change.
    EXPECT_EQ(index->cardValue("Total Spent"), "10");
}

TEST_F(PurchasesTest, AFailedWriteKeepsThePageOpenWithTheReason) {
    const Vendor acme = addVendor("Acme", "555");
    const Purchase p = Purchase::create({PurchaseItem::create("P1", "Flour", 1, 10)}, "", "PO-20250301-001", 0, acme.id,
                                        acme.name);
    wait(PurchaseDB::addPurchase(p));
    PurchaseIndex *index = showIndex();
    click(index->purchasesTab()->cards()[0]);
    auto *page = qobject_cast<AddEditPurchase *>(navigator->current());
    ASSERT_NE(page, nullptr);
    page->addItem("P2", "Oil", 1, 4);
    wait(DB::purchases().close()); // every write now fails
    click(page->saveButtons()[0]);
    // Only the prefix is fixed; the reason after it comes from the failed write.
    EXPECT_TRUE(lastMessage().startsWith("Could not save the purchase: ")) << lastMessage().toStdString();
    // After the failure the page stays current with both lines, and the save button is enabled
    // again so the user can retry.
    EXPECT_EQ(navigator->current(), page);
    EXPECT_EQ(page->items().size(), 2u);
    EXPECT_TRUE(page->saveButtons()[0]->isEnabled());
}
