/*
 * UI tests for the customer, product and table pickers opened over the main window. Each test
 * seeds the store through the DB helpers and opens a picker with an action that records what it
 * hands over. It drives the picker with clicks and keys, then checks the listed rows, the dialogs
 * still open and what the action received. openDialogs treats a dialog as open while it sits
 * directly on the window, is visible and is unfinished; every check of closing relies on that
 * count.
 */
#include <optional>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/submit_button.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_customer.h"
#include "components/dataselect/select_product.h"
#include "components/dataselect/table_select.h"
#include "db/customer_db.h"
#include "db/product_db.h"
#include "db/table_db.h"
#include "screens/customers/customer_forms.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Dialogs on the main window that are still open.
QList<OverlayDialog *> openDialogs(QWidget *window) {
    QList<OverlayDialog *> out;
    // Only direct children of the window are counted, and a finished dialog still on screen is not
    // counted.
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly))
        if (!d->isFinished() && d->isVisible()) out << d;
    return out;
}

void tapRow(QListView *list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // An invalid rect means the row is not laid out in view, where a click would miss, so the
    // assertion stops the helper first.
    ASSERT_TRUE(rect.isValid()) << "row " << row << " is not on screen";
    // The click goes to the middle of the row on the viewport, which is where the list takes mouse
    // input.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

QStringList names(const std::vector<CustomerModel> &customers) {
    QStringList out;
    for (const CustomerModel &c : customers) out << c.fullName;
    return out;
}

QStringList names(const std::vector<Product> &products) {
    QStringList out;
    for (const Product &p : products) out << p.name;
    return out;
}

void search(QLineEdit *field, const QString &text) {
    // The field is cleared first, so each case types into an empty field instead of extending the
    // previous query.
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace

class PickersTest : public test::UiTest {
protected:
    CustomerModel addCustomer(const QString &name, const QString &phone, const QString &email, int day) {
        // The day argument sets the creation time, so customers added later are newer; the picker
        // lists them newest first.
        CustomerModel c = CustomerModel::create(name, phone, email, {}, {}, CustomerType::individual,
                                                CustomerStatus::active)
                              .copyWith([day](CustomerModel &m) { m.dateCreated = QDateTime(QDate(2024, 3, day), QTime(9, 0)); });
        wait(CustomerDB::saveCustomer(c));
        return c;
    }
    Product addProduct(const QString &id, const QString &name, const QString &barcode, double price, bool active = true) {
        // The id and the active flag are set after create, so tests can add inactive products
        // under fixed ids.
        Product p = Product::create(name, barcode, price, 0.0, std::nullopt, 10, {}).copyWith([&](Product &m) {
            m.id = id;
            m.isActive = active;
        });
        wait(ProductDB::saveProduct(p));
        return p;
    }
    void seedCustomers() {
        // Created on days 1, 2 and 3, so the expected list order is third, second, first. Their
        // phones and emails are what the search cases match.
        addCustomer("Ana Silva", "0501234", "ana@example.com", 1);
        addCustomer("Bob Stone", "0219050", "bob@shop.io", 2);
        addCustomer("Cara Lee", "0777", "CARA@Mail.com", 3);
    }
    // "Add" in the picker, then the form stores a customer of that name.
    void addThroughTheForm(SelectCustomer *picker, const QString &name) {
        // Types only a name before submitting, so the form must accept a customer with nothing
        // else filled in.
        QTest::mouseClick(picker->addButton(), Qt::LeftButton);
        settle();
        auto *form = window->findChild<AddCustomerWidget *>();
        ASSERT_NE(form, nullptr);
        QTest::keyClicks(form->nameField(), name);
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        settle();
    }
};

TEST_F(PickersTest, CustomerPickerOpensFocusedWithEveryCustomerNewestFirst) {
    seedCustomers();
    SelectCustomer *picker = selectCustomer([](const CustomerModel &) {});
    settle();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->findChild<QLabel *>("pickerTitle")->text(), "Select Customer");
    EXPECT_EQ(picker->addButton()->text(), "Add");
    EXPECT_EQ(picker->searchField()->placeholderText(), "Search Customer");
    EXPECT_TRUE(picker->searchField()->hasFocus());
    // The customer created last comes first.
    EXPECT_EQ(names(picker->shownCustomers()), QStringList({"Cara Lee", "Bob Stone", "Ana Silva"}));
    // The list is expected to take exactly half the window height.
    EXPECT_EQ(picker->list()->height(), window->height() / 2);
}

TEST_F(PickersTest, CustomerSearchMatchesNamePhoneOrEmailWithATrimmedLowerCaseQuery) {
    seedCustomers();
    SelectCustomer *picker = selectCustomer([](const CustomerModel &) {});
    settle();
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        {"050", {"Bob Stone", "Ana Silva"}},
        {"ana", {"Ana Silva"}},
        {"  ANA  ", {"Ana Silva"}},
        {"cara@mail", {"Cara Lee"}},
        {"SHOP.IO", {"Bob Stone"}},
        {"zzz", {}},
        {"   ", {"Cara Lee", "Bob Stone", "Ana Silva"}},
    };
    for (const auto &c : cases) {
        search(picker->searchField(), c.typed);
        EXPECT_EQ(names(picker->shownCustomers()), c.shown) << c.typed.toStdString();
        // The view's row count must follow the filtered list, so the model is rebuilt and not only
        // the list returned by shownCustomers.
        EXPECT_EQ(picker->list()->model()->rowCount(), c.shown.size());
    }
}

TEST_F(PickersTest, TappingACustomerHandsItOverAndLeavesThePickerOpen) {
    seedCustomers();
    std::vector<CustomerModel> picked;
    SelectCustomer *picker = selectCustomer([&](const CustomerModel &c) { picked.push_back(c); });
    settle();
    search(picker->searchField(), "bob");
    tapRow(picker->list(), 0);
    settle();
    // One tap hands over one customer, and the picker stays as the only open dialog.
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].fullName, "Bob Stone");
    EXPECT_EQ(openDialogs(window.get()).size(), 1);

    // The picker stays open until closePicker closes it.
    closePicker(picker);
    settle();
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
}

TEST_F(PickersTest, EnterInTheCustomerSearchPicksNothing) {
    seedCustomers();
    int picked = 0;
    SelectCustomer *picker = selectCustomer([&](const CustomerModel &) { ++picked; });
    settle();
    QTest::keyClicks(picker->searchField(), "ana");
    // Return in the search field must neither pick the first match nor close the picker.
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
}

// The counter's action closes the picker; the add form then closes itself, so both are gone.
TEST_F(PickersTest, AddWorksWhenTheSearchMatchesNothingAndHandsOverTheNewCustomer) {
    seedCustomers();
    std::vector<CustomerModel> picked;
    QPointer<SelectCustomer> picker;
    // The QPointer is assigned after selectCustomer returns and captured by reference, so the
    // action reads the picker when it runs, after the assignment.
    picker = selectCustomer([&](const CustomerModel &c) {
        picked.push_back(c);
        closePicker(picker);
    });
    settle();
    search(picker->searchField(), "nobody here");
    EXPECT_TRUE(picker->shownCustomers().empty());
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    settle();
    auto *form = window->findChild<AddCustomerWidget *>();
    ASSERT_NE(form, nullptr);
    // Two dialogs are open at once: the picker and the add form over it.
    ASSERT_EQ(openDialogs(window.get()).size(), 2);
    QTest::keyClicks(form->nameField(), "Dana Cruz");
    QTest::keyClicks(form->phoneField(), "0509999");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].fullName, "Dana Cruz");
    EXPECT_EQ(picked[0].phone, "0509999");
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    // The new customer is stored as well as handed over.
    EXPECT_TRUE(CustomerDB::getCustomer(picked[0].id).has_value());
}

// An action that keeps the picker open: only the form closes, and the picker lists the new customer.
TEST_F(PickersTest, AddWithAnActionThatKeepsThePickerOpenListsTheNewCustomer) {
    seedCustomers();
    int picked = 0;
    SelectCustomer *picker = selectCustomer([&](const CustomerModel &) { ++picked; });
    settle();
    addThroughTheForm(picker, "Evan Park");
    EXPECT_EQ(picked, 1);
    ASSERT_EQ(openDialogs(window.get()).size(), 1);
    EXPECT_EQ(openDialogs(window.get()).front()->content(), picker);
    // The new customer is the newest, so it is listed first.
    EXPECT_EQ(names(picker->shownCustomers()).front(), "Evan Park");
    // The focus is back in the picker, so Escape still closes it.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    // On failure the message names the class that holds the focus instead.
    EXPECT_TRUE(picker->isAncestorOf(focused)) << focused->metaObject()->className();
    QTest::keyClick(focused, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
}

// With nobody stored the picker says so, with a hint at "Add", and the first customer added replaces it.
TEST_F(PickersTest, WithoutCustomersAHintShowsUntilTheFirstIsAdded) {
    SelectCustomer *picker = selectCustomer([](const CustomerModel &) {});
    settle();
    ASSERT_TRUE(picker->loadState()->isVisible());
    // An empty store is not a failed load: the load state shows a message, not an error.
    EXPECT_FALSE(picker->loadState()->isFailure());
    EXPECT_EQ(picker->loadState()->message(), "No customers yet");
    EXPECT_TRUE(picker->loadState()->hint().contains("\"Add\""));

    addThroughTheForm(picker, "Evan Park");
    EXPECT_FALSE(picker->loadState()->isVisible());
    // With a customer stored the hint is hidden and the list holds only that customer.
    EXPECT_EQ(names(picker->shownCustomers()), QStringList({"Evan Park"}));
}

TEST_F(PickersTest, ProductPickerOffersEveryProductInStoreOrderInactiveOnesToo) {
    addProduct("p1", "Green Tea", "8901234", 4.5);
    addProduct("p2", "Black Coffee", "5557788", 12.0);
    // An inactive product with an empty barcode.
    addProduct("p3", "Tea Biscuits", "", 2.25, false);
    SelectProduct *picker = searchProduct([](const Product &) {});
    settle();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QLabel *>("pickerTitle")->text(), "Select Product");
    EXPECT_EQ(picker->searchField()->placeholderText(), "Search Product");
    EXPECT_TRUE(picker->searchField()->hasFocus());
    // Products are listed in the order they were saved, the inactive one included.
    EXPECT_EQ(names(picker->shownProducts()), QStringList({"Green Tea", "Black Coffee", "Tea Biscuits"}));
}

TEST_F(PickersTest, ProductSearchMatchesANameOrBarcodePart) {
    addProduct("p1", "Green Tea", "8901234", 4.5);
    addProduct("p2", "Black Coffee", "5557788", 12.0);
    addProduct("p3", "Tea Biscuits", "", 2.25, false);
    addProduct("p4", "Oat Milk", "ABC-77", 3.0);
    SelectProduct *picker = searchProduct([](const Product &) {});
    settle();
    const struct {
        QString typed;
        QStringList shown;
    } cases[] = {
        {"tea", {"Green Tea", "Tea Biscuits"}},
        {"  GREEN ", {"Green Tea"}},
        {"5577", {"Black Coffee"}},
        {"77", {"Black Coffee", "Oat Milk"}},
        {"abc-", {"Oat Milk"}},
        {"biscuits", {"Tea Biscuits"}},
        {"nothing", {}},
        {"", {"Green Tea", "Black Coffee", "Tea Biscuits", "Oat Milk"}},
    };
    for (const auto &c : cases) {
        search(picker->searchField(), c.typed);
        EXPECT_EQ(names(picker->shownProducts()), c.shown) << c.typed.toStdString();
    }
}

TEST_F(PickersTest, TappingAProductHandsItOverAndLeavesThePickerOpen) {
    addProduct("p1", "Green Tea", "8901234", 4.5);
    const Product coffee = addProduct("p2", "Black Coffee", "5557788", 12.0);
    std::vector<Product> picked;
    SelectProduct *picker = searchProduct([&](const Product &p) { picked.push_back(p); });
    settle();
    search(picker->searchField(), "coffee");
    tapRow(picker->list(), 0);
    settle();
    ASSERT_EQ(picked.size(), 1u);
    // The handed-over product carries the stored id, name and price.
    EXPECT_EQ(picked[0].id, coffee.id);
    EXPECT_EQ(picked[0].name, "Black Coffee");
    EXPECT_EQ(picked[0].price, 12.0);
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
}

class TablePickerTest : public test::UiTest {
protected:
    void addSection(const QString &id, const QString &name) { wait(TableDB::saveSection({.id = id, .name = name})); }
    RestaurantTable addTable(const QString &id, const QString &name, const QString &section,
                             TableStatus status = TableStatus::available) {
        RestaurantTable t;
        t.id = id;
        t.name = name;
        t.sectionId = section;
        t.status = status;
        wait(TableDB::saveTable(t));
        return t;
    }
    // Opens the picker and records what its action receives.
    TableSelect *open() {
        // Each call of the action is pushed onto results: a table for a tile, or std::nullopt for
        // Clear Selection. An empty results means the action never ran.
        TableSelect *picker = selectTable([this](const std::optional<RestaurantTable> &t) { results.push_back(t); });
        settle();
        return picker;
    }
    static QStringList chipNames(TableSelect *picker) {
        QStringList out;
        for (QPushButton *chip : picker->sectionChips()) out << chip->text();
        return out;
    }
    static QStringList tileNames(TableSelect *picker) {
        QStringList out;
        for (TableTile *tile : picker->tiles()) out << tile->text();
        return out;
    }
    std::vector<std::optional<RestaurantTable>> results;
};

TEST_F(TablePickerTest, WithoutSectionsOnlyTheNoticeShowsAndClosingCallsNothing) {
    TableSelect *picker = open();
    // With no sections the picker shows only its notice and offers neither a close nor a clear
    // button.
    ASSERT_NE(picker->notice(), nullptr);
    EXPECT_EQ(picker->notice()->text(), "No sections/tables found. Please add them in Table Management.");
    EXPECT_EQ(picker->closeButton(), nullptr);
    EXPECT_EQ(picker->clearButton(), nullptr);
    EXPECT_TRUE(picker->tiles().isEmpty());
    // Escape sent to the open dialog closes it without calling the action.
    QTest::keyClick(openDialogs(window.get()).front(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    EXPECT_TRUE(results.empty());
}

TEST_F(TablePickerTest, TheFirstSectionIsSelectedAndAnEmptySectionSaysSo) {
    addSection("1", "Hall");
    addSection("2", "Terrace");
    TableSelect *picker = open();
    EXPECT_EQ(chipNames(picker), QStringList({"Hall", "Terrace"}));
    // The first section saved is selected when the picker opens.
    EXPECT_EQ(picker->selectedSectionId(), "1");
    EXPECT_EQ(picker->findChild<QLabel *>("pickerTitle")->text(), "Select Table");
    ASSERT_NE(picker->notice(), nullptr);
    // A selected section without tables shows its own notice in place of tiles.
    EXPECT_EQ(picker->notice()->text(), "No tables in this section");
    EXPECT_TRUE(picker->tiles().isEmpty());
}

TEST_F(TablePickerTest, ChipsSwitchTheSectionShown) {
    addSection("1", "Hall");
    addSection("2", "Terrace");
    addTable("10", "T1", "1");
    addTable("11", "T2", "1");
    addTable("12", "P1", "2");
    TableSelect *picker = open();
    EXPECT_EQ(tileNames(picker), QStringList({"T1", "T2"}));
    // No notice is shown while the selected section has tables.
    EXPECT_EQ(picker->notice(), nullptr);
    QTest::mouseClick(picker->sectionChips().at(1), Qt::LeftButton);
    settle();
    EXPECT_EQ(picker->selectedSectionId(), "2");
    EXPECT_EQ(tileNames(picker), QStringList({"P1"}));
    // The dynamic "selected" property moves to the chip that was clicked.
    EXPECT_FALSE(picker->sectionChips().at(0)->property("selected").toBool());
    EXPECT_TRUE(picker->sectionChips().at(1)->property("selected").toBool());
    // Switching sections hands nothing over.
    EXPECT_TRUE(results.empty());
}

TEST_F(TablePickerTest, TilesShowTheStatusInCapitalsInItsColourAndLaterRowsWrapAtFourColumns) {
    addSection("1", "Hall");
    const struct {
        TableStatus status;
        QString text;
        QColor color;
    } cases[] = {
        {TableStatus::available, "AVAILABLE", theme::success()},
        {TableStatus::reserved, "RESERVED", theme::notice()},
        {TableStatus::onDine, "ONDINE", theme::failure()},
        {TableStatus::unpaid, "UNPAID", theme::success()},
    };
    // Tables 100 to 103 take the four statuses in case order, and a fifth available table follows
    // them.
    for (int i = 0; i < 4; ++i) addTable(QString::number(100 + i), QStringLiteral("T%1").arg(i), "1", cases[i].status);
    addTable("200", "T4", "1");
    TableSelect *picker = open();
    const QList<TableTile *> tiles = picker->tiles();
    ASSERT_EQ(tiles.size(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tiles[i]->statusText(), cases[i].text);
        // The colour is checked through tableStatusColor, where unpaid shares the success colour
        // with available.
        EXPECT_EQ(tableStatusColor(cases[i].status), cases[i].color);
        // The first four tiles sit on one row.
        EXPECT_EQ(tiles[i]->y(), tiles[0]->y());
    }
    EXPECT_GT(tiles[4]->y(), tiles[0]->y());
    // The fifth tile sits below the first and at its x, so rows wrap after four tiles.
    EXPECT_EQ(tiles[4]->x(), tiles[0]->x());
}

TEST_F(TablePickerTest, ATileTapClosesWithThatTableWhateverItsStatus) {
    addSection("1", "Hall");
    addTable("10", "T1", "1");
    const RestaurantTable busy = addTable("11", "T2", "1", TableStatus::onDine);
    TableSelect *picker = open();
    QTest::mouseClick(picker->tiles().at(1), Qt::LeftButton);
    settle();
    ASSERT_EQ(results.size(), 1u);
    // Even an occupied table is handed over as stored, and the picker closes.
    EXPECT_EQ(results[0], busy);
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
}

TEST_F(TablePickerTest, ClearSelectionGivesNoneWhileTheCloseButtonAndABarrierTapGiveNothing) {
    addSection("1", "Hall");
    addTable("10", "T1", "1");

    TableSelect *picker = open();
    // The close button closes the picker without calling the action.
    QTest::mouseClick(picker->closeButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    EXPECT_TRUE(results.empty());

    open();
    OverlayDialog *dialog = openDialogs(window.get()).front();
    // A click at (5,5) on the dialog itself, outside the picker's content, also closes it without
    // calling the action.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    EXPECT_TRUE(results.empty());

    picker = open();
    EXPECT_EQ(picker->clearButton()->text(), "Clear Selection");
    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(results.size(), 1u);
    // Clear Selection hands over std::nullopt once and closes the picker.
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
}

// A scanner ends its code with Enter while the picker is open: the Enter presses nothing.
TEST_F(TablePickerTest, EnterPressesNothing) {
    addSection("1", "Hall");
    addTable("10", "T1", "1");
    TableSelect *picker = open();
    // Return on the focused clear button and Enter on the dialog must both leave the action
    // uncalled and the picker open.
    picker->clearButton()->setFocus();
    QTest::keyClick(picker->clearButton(), Qt::Key_Return);
    QTest::keyClick(openDialogs(window.get()).front(), Qt::Key_Enter);
    settle();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
}
