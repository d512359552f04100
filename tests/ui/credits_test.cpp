/*
 * UI tests for the credits screen: a CreditsPage lists customers with an outstanding balance and
 * shows three stat cards, and an UpdateCreditDialog either adds credit or takes a payment. Each
 * test stores customers through CustomerDB and shows the page through the navigator. It then taps
 * a card or opens the dialog directly, types an amount and presses Update. The results are read
 * back from CustomerDB for balances and daily totals, and from SnackMessenger for messages.
 * Because a new message would otherwise queue behind the last, freshMessages swaps in a new main
 * window for each case, and TearDown puts the fixture window back.
 */
#include <cmath>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include "components/common/load_state.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "components/common/submit_button.h"
#include "components/dataselect/select_customer.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "screens/credits/credits_page.h"
#include "screens/credits/update_credit_dialog.h"
#include "screens/customers/customer_forms.h"
#include "ui_test_support.h"
#include "utils/clock.h"

using namespace tillora;

namespace {

// Only direct children of the window are searched, and a dialog counts only while it is unfinished
// and visible, so closed dialogs waiting to be deleted are left out.
QList<OverlayDialog *> openDialogs(QWidget *window) {
    QList<OverlayDialog *> out;
    for (OverlayDialog *d : window->findChildren<OverlayDialog *>(Qt::FindDirectChildrenOnly))
        if (!d->isFinished() && d->isVisible()) out << d;
    return out;
}

// The names come in the page's card order, so comparing the lists also checks the sort.
QStringList cardNames(const CreditsPage *page) {
    QStringList out;
    for (CreditCard *card : page->cards()) out << card->customer().fullName;
    return out;
}

} // namespace

class CreditsTest : public test::UiTest {
protected:
    // The phone is "050" plus the minute, so minute 7 gives "0507". The minute also sets the
    // creation time at 12:minute, so it must stay between 0 and 59 for the QTime to be valid.
    CustomerModel addCustomer(const QString &name, double balance, int minute = 0) {
        CustomerModel c = CustomerModel::create(name, "050" + QString::number(minute), {}, {}, {}, CustomerType::individual,
                                                CustomerStatus::active)
                              .copyWith([&](CustomerModel &m) {
                                  m.dateCreated = QDateTime(QDate(2024, 5, 1), QTime(12, minute));
                                  m.creditBalance = balance;
                              });
        wait(CustomerDB::saveCustomer(c));
        return c;
    }
    CreditsPage *showPage() {
        auto *page = new CreditsPage;
        navigator->replaceAll(page);
        settle();
        return page;
    }
    // Looks under whatever main window AppContext holds now, which freshMessages may have
    // replaced. Returns the first visible dialog, or nullptr if none is open.
    UpdateCreditDialog *openDialog() {
        for (UpdateCreditDialog *d : AppContext::instance().mainWindow()->findChildren<UpdateCreditDialog *>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    UpdateCreditDialog *tapCard(CreditsPage *page, int index) {
        QTest::mouseClick(page->cards().at(index), Qt::LeftButton);
        settle();
        return openDialog();
    }
    // The mode button is pressed first, then the field is cleared before typing, so text typed
    // earlier by a test does not merge with the amount. Settling after Update lets the write and
    // its message finish.
    void update(UpdateCreditDialog *dialog, UpdateCreditDialog::Mode mode, const QString &amount) {
        QTest::mouseClick(mode == UpdateCreditDialog::Mode::addCredit ? dialog->addCreditButton() : dialog->paymentButton(),
                          Qt::LeftButton);
        dialog->amountField()->clear();
        QTest::keyClicks(dialog->amountField(), amount);
        QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
        settle();
    }
    // The optional is dereferenced directly, so the customer must still be stored.
    double balanceOf(const QString &id) { return CustomerDB::getCustomer(id)->creditBalance; }
    QString message(QWidget *host = nullptr) { return SnackMessenger::of(host ? host : window.get())->currentMessage(); }
    // A window of its own for the next message, so it shows at once instead of queueing behind the last.
    QWidget *freshMessages() {
        caseWindow = std::make_unique<QMainWindow>();
        caseWindow->resize(1280, 800);
        caseWindow->show();
        AppContext::instance().setMainWindow(caseWindow.get(), navigator);
        return caseWindow.get();
    }
    // AppContext is pointed back at the fixture window before caseWindow is destroyed, so it never
    // holds a deleted window.
    void TearDown() override {
        AppContext::instance().setMainWindow(window.get(), navigator);
        caseWindow.reset();
        UiTest::TearDown();
    }
    std::unique_ptr<QMainWindow> caseWindow;
};

// Only positive balances are listed, largest first. The total is 120 + 30 = 150 over 2 customers.
// The 0 and -5 customers are left out. With cards showing, there is no load state.
TEST_F(CreditsTest, ListsWhoOwesLargestFirstWithTheTotalAndTodaysCounters) {
    addCustomer("Thirty", 30, 1);
    addCustomer("Hundred Twenty", 120, 2);
    addCustomer("Settled", 0, 3);
    addCustomer("In Credit", -5, 4);
    CreditsPage *page = showPage();
    EXPECT_EQ(page->findChild<QLabel *>("pageTitle")->text(), "Credits Manager");
    EXPECT_EQ(page->addCreditButton()->text(), "Add Credit");
    EXPECT_EQ(cardNames(page), QStringList({"Hundred Twenty", "Thirty"}));
    // A whole balance shows no decimals ("120"), while one with cents shows two ("70.50", below).
    EXPECT_EQ(page->cards().at(0)->balanceText(), "120");
    EXPECT_EQ(page->loadState(), nullptr);

    const QList<StatCard *> stats = page->statCards();
    ASSERT_EQ(stats.size(), 3);
    const struct {
        const char *title, *amount, *subtitle;
    } expected[] = {{"Total Outstanding", "150", "2 customers pending"},
                    {"Given Today", "0", "No credits added"},
                    {"Collected Today", "0", "No payments received"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stats[i]->title(), expected[i].title);
        EXPECT_EQ(stats[i]->amountText(), expected[i].amount);
        EXPECT_EQ(stats[i]->subtitle(), expected[i].subtitle);
    }
}

TEST_F(CreditsTest, ACardShowsThePhoneOrNAAsTheCustomerCardsDo) {
    addCustomer("With Phone", 20, 7);
    CustomerModel without = addCustomer("No Phone", 10, 8);
    wait(CustomerDB::saveCustomer(without.copyWith([](CustomerModel &m) { m.phone.clear(); })));
    CreditsPage *page = showPage();
    // "With Phone" comes first only because its balance of 20 is larger than 10.
    ASSERT_EQ(cardNames(page), QStringList({"With Phone", "No Phone"}));
    EXPECT_EQ(page->cards().at(0)->findChild<QLabel *>("creditPhone")->text(), "0507");
    EXPECT_EQ(page->cards().at(1)->findChild<QLabel *>("creditPhone")->text(), "N/A");
}

TEST_F(CreditsTest, GivingAndCollectingCreditUpdatesTheBalanceTheDayAndThePage) {
    const CustomerModel rana = addCustomer("Rana", 50);
    CreditsPage *page = showPage();
    UpdateCreditDialog *dialog = tapCard(page, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("customerLine")->text(), "Customer: Rana");
    EXPECT_EQ(dialog->balanceLabel()->text(), "Current Balance: 50.00");
    EXPECT_EQ(dialog->mode(), UpdateCreditDialog::Mode::addCredit);

    // 50 + 20.5 = 70.5. The update closes the dialog, refreshes the card, and turns Given Today
    // into 20.50 with the subtitle "Credits added".
    update(dialog, UpdateCreditDialog::Mode::addCredit, "20.5");
    EXPECT_EQ(balanceOf(rana.id), 70.5);
    EXPECT_EQ(message(), "Balance Updated");
    EXPECT_TRUE(openDialogs(window.get()).isEmpty());
    EXPECT_EQ(page->cards().at(0)->balanceText(), "70.50");
    EXPECT_EQ(page->statCards().at(1)->amountText(), "20.50");
    EXPECT_EQ(page->statCards().at(1)->subtitle(), "Credits added");

    // A payment larger than the balance: the customer drops off and the whole payment is counted.
    QWidget *host = freshMessages();
    dialog = tapCard(page, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->balanceLabel()->text(), "Current Balance: 70.50");
    update(dialog, UpdateCreditDialog::Mode::payment, "100");
    // 70.5 - 100 = -29.5. Rana is no longer owed anything, so the list empties into the "No
    // outstanding credits!" state, which is not a failure, and Collected Today counts the full
    // 100.
    EXPECT_EQ(balanceOf(rana.id), -29.5);
    EXPECT_EQ(message(host), "Balance Updated");
    EXPECT_TRUE(page->cards().isEmpty());
    ASSERT_NE(page->loadState(), nullptr);
    EXPECT_EQ(page->loadState()->message(), "No outstanding credits!");
    EXPECT_FALSE(page->loadState()->isFailure());
    EXPECT_EQ(page->statCards().at(0)->subtitle(), "0 customers pending");
    EXPECT_EQ(page->statCards().at(2)->amountText(), "100");
    EXPECT_EQ(page->statCards().at(2)->subtitle(), "Payments received");
}

TEST_F(CreditsTest, AmountsThatAreNoPositiveNumberAreRefusedAndChangeNothing) {
    const CustomerModel rana = addCustomer("Rana", 10);
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"", "Invalid Amount"},
        {"abc", "Invalid Amount"},
        {"0", "Invalid Amount"},
        {"-5", "Invalid Amount"},
        {"NaN", "Amount must be a finite number"},
        {"Infinity", "Amount must be a finite number"},
    };
    for (const auto &[typed, expected] : cases) {
        SCOPED_TRACE(typed);
        QWidget *host = freshMessages();
        // The dialog is opened directly with an empty callback, without the page, so only the
        // dialog's own checks are tested.
        showUpdateCreditDialog(*CustomerDB::getCustomer(rana.id), [] {});
        settle();
        UpdateCreditDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        update(dialog, UpdateCreditDialog::Mode::payment, typed);
        EXPECT_EQ(message(host), expected);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        EXPECT_EQ(balanceOf(rana.id), 10.0);
        dialog->cancelButton()->click();
        settle();
    }
    // None of the refused payments was counted as collected today.
    EXPECT_EQ(CustomerDB::getCreditsCollectedToday(), 0.0);

    // Balances hold cents: more decimals are named as typed, never rounded or dropped.
    for (const char *typed : {"1.234", "1e-9"}) {
        SCOPED_TRACE(typed);
        QWidget *host = freshMessages();
        showUpdateCreditDialog(*CustomerDB::getCustomer(rana.id), [] {});
        settle();
        UpdateCreditDialog *dialog = openDialog();
        // The text is typed once before update to check the field keeps it unchanged. update then
        // clears the field and types it again before pressing Update.
        QTest::keyClicks(dialog->amountField(), typed);
        EXPECT_EQ(dialog->amountField()->text(), typed);
        update(dialog, UpdateCreditDialog::Mode::payment, typed);
        EXPECT_EQ(message(host), "Amount must have at most 2 decimals");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(balanceOf(rana.id), 10.0);
        dialog->cancelButton()->click();
        settle();
    }
}

TEST_F(CreditsTest, AnAmountOrABalancePastTheRangeIsNamedAndChangesNothing) {
    // The starting balance is 999,999,000, so 1000 is a valid amount on its own but would make
    // 1,000,000,000, above the 999,999,999.99 limit. The other cases fail on the amount alone,
    // including a 400-digit number and 1e308.
    const CustomerModel rana = addCustomer("Rana", 999999000);
    const struct {
        QString typed;
        const char *message;
    } cases[] = {
        {"1e308", "Amount must be at most 999,999,999.99"},
        {QString(400, '9'), "Amount must be at most 999,999,999.99"},
        {"1000000000", "Amount must be at most 999,999,999.99"},
        {"1000", "The balance would be too large (the limit is 999,999,999.99)"},
    };
    for (const auto &c : cases) {
        // Only the first 20 characters go into the trace, so the 400-digit case stays readable.
        SCOPED_TRACE(c.typed.left(20).toStdString());
        QWidget *host = freshMessages();
        showUpdateCreditDialog(*CustomerDB::getCustomer(rana.id), [] {});
        settle();
        UpdateCreditDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        update(dialog, UpdateCreditDialog::Mode::addCredit, c.typed);
        EXPECT_EQ(message(host), c.message);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        EXPECT_EQ(balanceOf(rana.id), 999999000.0);
        dialog->cancelButton()->click();
        settle();
    }
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.0);
}

TEST_F(CreditsTest, ABalanceStoredPastTheRangeShowsTheMarkAndThePageStillWorks) {
    addCustomer("Old", INFINITY, 1);
    addCustomer("Rana", 25, 2);
    // Storing today's stat day next to the INFINITY means the page takes it as today's added
    // amount and shows the range mark for it.
    wait(DB::main().put("creditsAddedToday", Value(INFINITY)));
    wait(DB::main().put("lastCreditStatDate", Value(CustomerDB::creditStatDay(Clock::now().date()))));
    CreditsPage *page = showPage();
    // The infinite balance sorts above 25.
    EXPECT_EQ(cardNames(page), (QStringList{"Old", "Rana"}));
    EXPECT_EQ(page->cards().at(0)->balanceText(), "out of range");
    EXPECT_EQ(page->cards().at(1)->balanceText(), "25");
    EXPECT_EQ(page->statCards().at(0)->amountText(), "out of range");
    EXPECT_EQ(page->statCards().at(1)->amountText(), "out of range");
}

// A balance stored past the range (before sums were checked) can still be paid down toward it;
// nothing may take it further out, and one that is no number says so.
TEST_F(CreditsTest, ABalanceStoredPastTheRangeCanBePaidDownButNotRaised) {
    // The balance starts at 1,000,000,100, above the limit. A payment of 5 lowers it to
    // 1,000,000,095 and is allowed. Adding 5 is refused. A payment of 100 brings it to
    // 999,999,995, back within range, and 0.01 more brings it to 999,999,994.99.
    const CustomerModel big = addCustomer("Big", 1000000100, 1);
    const CustomerModel endless = addCustomer("Endless", INFINITY, 2);
    const struct {
        QString customer;
        UpdateCreditDialog::Mode mode;
        const char *typed;
        const char *message;
        double balance; // after
    } cases[] = {
        {big.id, UpdateCreditDialog::Mode::payment, "5", "Balance Updated", 1000000095},
        {big.id, UpdateCreditDialog::Mode::addCredit, "5", "The balance would be too large (the limit is 999,999,999.99)",
         1000000095},
        {big.id, UpdateCreditDialog::Mode::payment, "100", "Balance Updated", 999999995},
        {big.id, UpdateCreditDialog::Mode::payment, "0.01", "Balance Updated", 999999994.99},
        {endless.id, UpdateCreditDialog::Mode::payment, "5",
         "The balance is out of range: it is no number, and no amount changes it", INFINITY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " for " + c.customer.toStdString());
        QWidget *host = freshMessages();
        showUpdateCreditDialog(*CustomerDB::getCustomer(c.customer), [] {});
        settle();
        // QPointer turns null if a dialog that updated successfully is deleted, so the check below
        // never touches a freed widget.
        QPointer<UpdateCreditDialog> dialog = openDialog();
        ASSERT_FALSE(dialog.isNull());
        update(dialog, c.mode, c.typed);
        EXPECT_EQ(message(host), c.message);
        EXPECT_EQ(balanceOf(c.customer), c.balance);
        // A dialog that updated closed (and may be gone); a refused one is still open.
        if (dialog && dialog->isVisible()) dialog->cancelButton()->click();
        settle();
    }
}

TEST_F(CreditsTest, CentsAddUpSoAPaidOffCustomerOwesExactlyNothing) {
    const CustomerModel rana = addCustomer("Rana", 0);
    CreditsPage *page = showPage();
    // In doubles, 0.1 + 0.2 - 0.3 is not 0. Ending at exactly 0.0 and dropping off the list
    // therefore shows the sums are kept in whole cents. Added today is 0.1 + 0.2, which is
    // expected to equal 0.3.
    for (const auto &[mode, amount] : std::vector<std::pair<UpdateCreditDialog::Mode, QString>>{
             {UpdateCreditDialog::Mode::addCredit, "0.1"},
             {UpdateCreditDialog::Mode::addCredit, "0.2"},
             {UpdateCreditDialog::Mode::payment, "0.3"}}) {
        // Each step opens the dialog from the freshly stored customer, so the dialog starts from
        // the balance the last step left.
        page->showUpdateDialog(*CustomerDB::getCustomer(rana.id));
        settle();
        update(openDialog(), mode, amount);
    }
    EXPECT_EQ(balanceOf(rana.id), 0.0);
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_EQ(page->statCards().at(0)->amountText(), "0");
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.3);
}

TEST_F(CreditsTest, AddCreditThroughAPickedOrANewCustomerOpensTheUpdateDialogWithoutThePicker) {
    const CustomerModel ali = addCustomer("Ali", 12.5);
    CreditsPage *page = showPage();

    // A customer tapped in the picker.
    QTest::mouseClick(page->addCreditButton(), Qt::LeftButton);
    settle();
    auto *picker = window->findChild<SelectCustomer *>();
    ASSERT_NE(picker, nullptr);
    const QRect row = picker->list()->visualRect(picker->list()->model()->index(0, 0));
    QTest::mouseClick(picker->list()->viewport(), Qt::LeftButton, {}, row.center());
    settle();
    // Exactly one open dialog after the tap means the picker closed and only the update dialog is
    // left.
    ASSERT_EQ(openDialogs(window.get()).size(), 1);
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->customer().id, ali.id);
    EXPECT_EQ(openDialog()->balanceLabel()->text(), "Current Balance: 12.50");
    openDialog()->cancelButton()->click();
    settle();

    // "Add" in the picker: the new customer's update dialog stays, the picker and the form are gone.
    QTest::mouseClick(page->addCreditButton(), Qt::LeftButton);
    settle();
    picker = nullptr;
    // The last visible picker is taken, because the first one may still exist as a hidden child.
    for (SelectCustomer *p : window->findChildren<SelectCustomer *>())
        if (p->isVisible()) picker = p;
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    settle();
    AddCustomerWidget *form = nullptr;
    for (AddCustomerWidget *f : window->findChildren<AddCustomerWidget *>())
        if (f->isVisible()) form = f;
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->nameField(), "Noor");
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    settle();

    const QList<OverlayDialog *> dialogs = openDialogs(window.get());
    ASSERT_EQ(dialogs.size(), 1);
    // The open overlay holds the update dialog as its content. A failed cast here would mean some
    // other form stayed open.
    UpdateCreditDialog *dialog = qobject_cast<UpdateCreditDialog *>(dialogs.front()->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->customer().fullName, "Noor");
    EXPECT_EQ(dialog->balanceLabel()->text(), "Current Balance: 0.00");
    for (SelectCustomer *p : window->findChildren<SelectCustomer *>()) EXPECT_FALSE(p->isVisible());

    update(dialog, UpdateCreditDialog::Mode::addCredit, "8");
    // Noor, at 8, is listed after Ali, at 12.5.
    EXPECT_EQ(cardNames(page), QStringList({"Ali", "Noor"}));
}

TEST_F(CreditsTest, ACustomerNoLongerStoredIsNotFoundAndNothingIsWritten) {
    const CustomerModel gone = addCustomer("Gone", 40);
    CreditsPage *page = showPage();
    UpdateCreditDialog *dialog = tapCard(page, 0);
    ASSERT_NE(dialog, nullptr);
    // The customer is deleted after the dialog opened with its copy, so Update finds nothing
    // stored.
    wait(DB::customers().deleteKey(gone.id));
    update(dialog, UpdateCreditDialog::Mode::addCredit, "5");
    EXPECT_EQ(message(), "Customer not found");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(CustomerDB::getCustomer(gone.id).has_value());
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 0.0);
}

TEST_F(CreditsTest, UpdateIsBusyWhileItsWriteIsPendingSoASecondPressAddsNothing) {
    const CustomerModel rana = addCustomer("Rana", 10);
    CreditsPage *page = showPage();
    UpdateCreditDialog *dialog = tapCard(page, 0);
    ASSERT_NE(dialog, nullptr);
    // A single press starts the write. Until settle runs, the dialog reports busy and the button
    // shows loading.
    QTest::keyClicks(dialog->amountField(), "5");
    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_TRUE(dialog->updateButton()->isLoading());
    // The second press and Return come while the first write is still pending. Only 10 + 5 = 15
    // and an added-today total of 5 show they were ignored.
    QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
    QTest::keyClick(dialog->amountField(), Qt::Key_Return);
    // Neither Escape nor a tap beside it closes the dialog before the write has answered.
    auto *overlay = qobject_cast<OverlayDialog *>(dialog->parentWidget()->parentWidget());
    ASSERT_NE(overlay, nullptr);
    QTest::keyClick(overlay, Qt::Key_Escape);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(overlay->isFinished());
    settle();
    EXPECT_EQ(message(), "Balance Updated");
    EXPECT_EQ(balanceOf(rana.id), 15.0);
    EXPECT_EQ(CustomerDB::getCreditsAddedToday(), 5.0);
}
