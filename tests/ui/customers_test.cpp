/*
 * Tests the customers page and its add and edit forms by driving real widgets and then checking
 * both the widgets and the stored records. The fixture helpers write customers straight into
 * CustomerDB with a chosen creation day, push a fresh CustomersIndex, click buttons and let events
 * settle. openDialogs tells whether a form is still open, and cardNames gives the order of the
 * cards. The failure tests close the customers store before submitting, so the save itself fails
 * while the form is still showing.
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "components/common/submit_button.h"
#include "db/customer_db.h"
#include "screens/customers/customer_forms.h"
#include "screens/customers/customers_index.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Only direct children of the window that are visible and not finished count, so a dialog that has
// been closed but not yet deleted is not taken as an open form.
QList<OverlayDialog *> openDialogs(QWidget *window) {
    QList<OverlayDialog *> out;
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly))
        if (!d->isFinished() && d->isVisible()) out << d;
    return out;
}

// Names come in the page's cards() order, so comparing the list checks the ordering as well as the
// content.
QStringList cardNames(const CustomersIndex *page) {
    QStringList out;
    for (CustomerCard *card : page->cards()) out << card->nameText();
    return out;
}

} // namespace

class CustomersTest : public test::UiTest {
protected:
    // The creation time is noon on day `day` of May 2024, so `day` sets each record's place in the
    // newest-first list. `change` runs after the date is set, so it can override any field,
    // including dateCreated. The returned copy is what was saved, and the tests compare its id and
    // dateCreated later.
    CustomerModel addCustomer(const QString &name, const QString &phone, int day,
                              const std::function<void(CustomerModel &)> &change = {}) {
        CustomerModel c = CustomerModel::create(name, phone, {}, {}, {}, CustomerType::individual, CustomerStatus::active)
                              .copyWith([&](CustomerModel &m) {
                                  m.dateCreated = QDateTime(QDate(2024, 5, day), QTime(12, 0));
                                  if (change) change(m);
                              });
        wait(CustomerDB::saveCustomer(c));
        return c;
    }
    // Each call builds a new page, so the page reads the store again rather than reusing an
    // earlier page's cards.
    CustomersIndex *showPage() {
        auto *page = new CustomersIndex;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // Returns the first visible Form under the window, or nullptr when none is shown, which is why
    // callers assert on the result.
    template <typename Form>
    Form *openForm() {
        for (Form *form : window->findChildren<Form *>())
            if (form->isVisible()) return form;
        return nullptr;
    }
    // Presses "Add" on the page and returns the form it opens.
    AddCustomerWidget *pressAdd(CustomersIndex *page) {
        QTest::mouseClick(page->addButton(), Qt::LeftButton);
        settle();
        return openForm<AddCustomerWidget>();
    }
    void submit(CustomerFormWidget *form) {
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        settle();
    }
    // Used by the failure tests to read the reason shown after a save fails.
    QString message() { return SnackMessenger::of(window.get())->currentMessage(); }
    std::vector<CustomerModel> stored() { return CustomerDB::getAllCustomers().valueOrThrow(); }
};

// With nothing stored, the empty box carries the only visible "Add Customer" button.
TEST_F(CustomersTest, AnEmptyListShowsTheEmptyBoxWithItsOwnAddButton) {
    CustomersIndex *page = showPage();
    EXPECT_EQ(page->findChild<QLabel *>("pageTitle")->text(), "Customers");
    ASSERT_NE(page->emptyBox(), nullptr);
    EXPECT_EQ(page->emptyBox()->findChild<QLabel *>("emptyMessage")->text(), "No customers found");
    ASSERT_NE(page->addButton(), nullptr);
    EXPECT_TRUE(page->addButton()->isVisible());
    EXPECT_EQ(page->addButton()->text(), "Add Customer");
    // The button that addButton() returns is the one inside the empty box, not the header's.
    EXPECT_EQ(page->addButton()->parentWidget(), page->emptyBox());
    // The header's button shows only beside a list.
    int visibleAddButtons = 0;
    for (QPushButton *b : page->findChildren<QPushButton *>())
        if (b->isVisible() && b->text() == "Add Customer") ++visibleAddButtons;
    EXPECT_EQ(visibleAddButtons, 1);
    EXPECT_TRUE(page->cards().isEmpty());
}

// Days 1, 3 and 2 give the order Bob (3), the nameless customer (2), then ana silva (1). The
// avatar is the upper-cased first letter, or empty for an empty name. A blank phone shows as
// "N/A".
TEST_F(CustomersTest, CardsAreNewestFirstWithInitialNameAndPhoneOrNA) {
    addCustomer("ana silva", "0501234", 1);
    addCustomer("Bob", "", 3);
    addCustomer("", "0777", 2);
    CustomersIndex *page = showPage();
    EXPECT_EQ(page->emptyBox(), nullptr);
    EXPECT_TRUE(page->addButton()->isVisible());
    const QList<CustomerCard *> cards = page->cards();
    ASSERT_EQ(cards.size(), 3);
    const struct {
        QString avatar, name, phone;
    } expected[] = {{"B", "Bob", "N/A"}, {"", "", "0777"}, {"A", "ana silva", "0501234"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]->avatarText(), expected[i].avatar);
        EXPECT_EQ(cards[i]->findChild<QLabel *>("customerName")->text(), expected[i].name);
        EXPECT_EQ(cards[i]->findChild<QLabel *>("customerPhone")->text(), expected[i].phone);
        EXPECT_EQ(cards[i]->width(), 200);
    }
    // The second card sits on the same row, 210 px to the right: the 200 px card width plus a 10
    // px gap.
    EXPECT_EQ(cards[1]->y(), cards[0]->y());
    EXPECT_EQ(cards[1]->x(), cards[0]->x() + 210);
}

// The customer added through the form outranks the one seeded on day 1 both on the page and in
// storage.
TEST_F(CustomersTest, AddingStoresAnActiveCustomerAndPutsItsCardFirst) {
    addCustomer("Old One", "1", 1);
    CustomersIndex *page = showPage();
    auto *form = pressAdd(page);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Add Customer");
    EXPECT_EQ(form->submitButton()->text(), "Submit");
    EXPECT_EQ(form->typeField()->currentText(), "Individual");
    EXPECT_EQ(form->typeField()->count(), 2);
    EXPECT_EQ(form->typeField()->itemText(1), "Business");
    QTest::keyClicks(form->nameField(), "Nadia Rahman");
    QTest::keyClicks(form->addressField(), "12 Harbour Road");
    QTest::keyClicks(form->phoneField(), "0551112");
    QTest::keyClicks(form->emailField(), "nadia@example.com");
    QTest::keyClicks(form->taxNumberField(), "TRN-9");
    // Index 1 is "Business", so the stored type must be business even though the form opens on
    // Individual.
    form->typeField()->setCurrentIndex(1);
    submit(form);

    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    EXPECT_EQ(cardNames(page), QStringList({"Nadia Rahman", "Old One"}));
    const std::vector<CustomerModel> all = stored();
    ASSERT_EQ(all.size(), 2u);
    const CustomerModel &added = all.front();
    EXPECT_EQ(added.fullName, "Nadia Rahman");
    EXPECT_EQ(added.billingAddress, "12 Harbour Road");
    EXPECT_EQ(added.phone, "0551112");
    EXPECT_EQ(added.email, "nadia@example.com");
    EXPECT_EQ(added.taxNumber, "TRN-9");
    EXPECT_EQ(added.customerType, CustomerType::business);
    EXPECT_EQ(added.status, CustomerStatus::active);
    // The form sets none of these fields, so they keep the values that create gives a new
    // customer.
    EXPECT_EQ(added.usageCount, 0);
    EXPECT_EQ(added.creditBalance, 0.0);
    EXPECT_EQ(added.id.size(), 26);

    // Entering the tab again reads the box: newest creation first.
    EXPECT_EQ(cardNames(showPage()), QStringList({"Nadia Rahman", "Old One"}));
}

// Only an empty name is refused: three spaces pass the check and are stored exactly as typed.
TEST_F(CustomersTest, TheNameIsRequiredButBlanksPass) {
    CustomersIndex *page = showPage();
    auto *form = pressAdd(page);
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->phoneField(), "0551112");
    submit(form);
    EXPECT_TRUE(form->nameError()->isVisible());
    EXPECT_EQ(form->nameError()->text(), "Please enter customer name");
    // After the refused submit the form is still the single open dialog and nothing has been
    // written.
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
    EXPECT_TRUE(stored().empty());

    QTest::keyClicks(form->nameField(), "   ");
    submit(form);
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().front().fullName, "   ");
    EXPECT_EQ(cardNames(page), QStringList({"   "}));
}

// A scanner's Enter must not submit the form.
TEST_F(CustomersTest, EnterInAFieldDoesNotSubmit) {
    CustomersIndex *page = showPage();
    auto *form = pressAdd(page);
    ASSERT_NE(form, nullptr);
    // The name field has focus as soon as the form opens, so scanned input lands there.
    EXPECT_TRUE(form->nameField()->hasFocus());
    QTest::keyClicks(form->nameField(), "Nadia");
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    form->submitButton()->setFocus();
    // Neither Return in a field nor Enter on the focused submit button saves anything.
    QTest::keyClick(form->submitButton(), Qt::Key_Enter);
    settle();
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
}

// Fields that are not on the form (creation date, status, usage count, credit balance) must
// survive an edit unchanged.
TEST_F(CustomersTest, EditingKeepsIdCreationStatusUsageAndBalanceAndUpdatesTheCard) {
    const CustomerModel owing = addCustomer("Rui Costa", "0101", 4, [](CustomerModel &m) {
        m.billingAddress = "Old Street 1";
        m.email = "rui@old.io";
        m.taxNumber = "T1";
        m.customerType = CustomerType::business;
        m.usageCount = 7;
        m.creditBalance = 42.5;
    });
    addCustomer("Other", "0202", 1);
    CustomersIndex *page = showPage();
    // Rui Costa (day 4) is newer than Other (day 1), so he is the first card.
    QTest::mouseClick(page->cards().front(), Qt::LeftButton);
    settle();
    auto *form = openForm<EditCustomerWidget>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QLabel *>("formTitle")->text(), "Add Customer");
    EXPECT_EQ(form->nameField()->text(), "Rui Costa");
    EXPECT_EQ(form->addressField()->text(), "Old Street 1");
    EXPECT_EQ(form->phoneField()->text(), "0101");
    EXPECT_EQ(form->emailField()->text(), "rui@old.io");
    EXPECT_EQ(form->taxNumberField()->text(), "T1");
    EXPECT_EQ(form->typeField()->currentText(), "Business");

    // Clearing the name brings back the required-name check, and the edit form stays open.
    form->nameField()->clear();
    submit(form);
    EXPECT_EQ(form->nameError()->text(), "Please enter customer name");
    EXPECT_EQ(openDialogs(window.get()).size(), 1);

    QTest::keyClicks(form->nameField(), "Rui M. Costa");
    form->phoneField()->setText("0999");
    // Index 0 switches the type back from business to individual.
    form->typeField()->setCurrentIndex(0);
    submit(form);
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());

    const std::optional<CustomerModel> after = CustomerDB::getCustomer(owing.id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->fullName, "Rui M. Costa");
    EXPECT_EQ(after->phone, "0999");
    EXPECT_EQ(after->customerType, CustomerType::individual);
    EXPECT_EQ(after->billingAddress, "Old Street 1");
    EXPECT_EQ(after->dateCreated, owing.dateCreated);
    EXPECT_EQ(after->status, owing.status);
    EXPECT_EQ(after->usageCount, 7);
    EXPECT_EQ(after->creditBalance, 42.5);
    EXPECT_EQ(stored().size(), 2u);
    // Because the 42.5 credit balance survives the edit, Rui stays the only customer with credit.
    const std::vector<CustomerModel> owingList = CustomerDB::getCustomersWithCredit().valueOrThrow();
    ASSERT_EQ(owingList.size(), 1u);
    EXPECT_EQ(owingList.front().id, owing.id);

    // The card follows the edit at once, in its place.
    EXPECT_EQ(cardNames(page), QStringList({"Rui M. Costa", "Other"}));
    EXPECT_EQ(page->cards().front()->phoneText(), "0999");
}

// A write that fails is not shown as an added customer: the form stays open with the reason.
TEST_F(CustomersTest, AFailedWriteKeepsTheFormOpenAndAddsNoCard) {
    addCustomer("Old One", "1", 1);
    CustomersIndex *page = showPage();
    auto *form = pressAdd(page);
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->nameField(), "Lost Customer");
    // Closing the customers store after the form opens makes the submit's write fail.
    wait(DB::customers().close());
    submit(form);
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
    EXPECT_TRUE(message().startsWith("Failed to add cusotmer")) << message().toStdString();
    // The message carries the store's own reason as well as the fixed prefix.
    EXPECT_TRUE(message().contains("closed")) << message().toStdString();
    EXPECT_EQ(cardNames(page), QStringList({"Old One"}));
}

// A failed edit write shows the same message prefix as a failed add, and the card keeps its old
// name.
TEST_F(CustomersTest, AFailedEditWriteKeepsTheFormAndTheCardAsTheyWere) {
    addCustomer("Rui Costa", "0101", 4);
    CustomersIndex *page = showPage();
    QTest::mouseClick(page->cards().front(), Qt::LeftButton);
    settle();
    auto *form = openForm<EditCustomerWidget>();
    ASSERT_NE(form, nullptr);
    form->nameField()->setText("Changed");
    wait(DB::customers().close());
    submit(form);
    EXPECT_EQ(openDialogs(window.get()).size(), 1);
    EXPECT_TRUE(message().startsWith("Failed to add cusotmer")) << message().toStdString();
    EXPECT_EQ(cardNames(page), QStringList({"Rui Costa"}));
}
