/*
 * Drives the settings page's reset panel through its real widgets to check which storage boxes
 * each reset card empties and which data it must leave alone. The fixture seeds one entry in every
 * box, the sales archive with a month-figures file beside it, the kept main-box keys, the option
 * keys and a signed-in staff record. Helpers then open the panel, tap cards, press dialog buttons
 * and record snack messages with their pill style. Parameterised suites confirm each card fully or
 * close one box to force a failure, and single tests back out of each dialog, hold the archive
 * during a reset and remove the page mid-run. Each test calls seed() first and recordSnacks()
 * before any reset starts, because messages shown earlier are never captured.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "db/archived_figures.h"
#include "db/sales_archiver.h"
#include "screens/settings/factory_reset.h"
#include "screens/settings/settings_page.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Compared by name wherever the archive must be reached through SalesArchiver acquire and release
// rather than through registryBox.
const QString kArchive = QStringLiteral("bOlderSales");

// Every box a reset could touch, registry order, then the archive.
const QStringList kAllBoxes = {"bMain",    "bProducts",  "bOrders",      "bCategories", "bBills",
                               "bCustomers", "bReports", "bTables",      "bTableOrders", "bStaffs",
                               "bKotOptions", "bVendors", "bPurchases", "bOlderSales", "bIntents",
                               "bIntentsSetAside"};

// Option keys in the main box that only the Factory Reset card removes; every other card, and
// every failed run, must leave them in place.
const QStringList kSettingKeys = {"activeAddons", "defaultPrinter", "paperSize", "openDrawerAfterPrint"};

// Main-box keys that must outlive every reset: the store profile, the signed-in staff and the
// invoice counter among them.
const QStringList kKeptMainKeys = {"branchName", "branchCurrency", "licenseId", "licenseStaffs",
                                   "invoiceCurrentNumber", "lastArchivedMonth"};

// An unknown name throws std::invalid_argument carrying that name, so a misspelt box in a case
// table aborts the test instead of passing quietly.
kevra::Box &registryBox(const QString &name) {
    for (const BoxSlot &slot : boxSlots())
        if (name == QLatin1String(slot.boxName)) return slot.variable->get();
    throw std::invalid_argument(name.toStdString());
}

// The exact title and message one dialog must show, compared with its dialogTitle and
// dialogMessage labels.
struct Confirmation {
    QString title;
    QString message;
};

} // namespace

// Each test gets a fresh window and navigator from UiTest; the helpers below work on that window
// and the panel opened by showPanel().
class FactoryResetFixture : public test::UiTest {
protected:
    // One entry in every box, the archive included, and the main-box keys of both kinds.
    void seed() {
        for (const QString &name : kAllBoxes) {
            // bMain and bStaffs get their own keys further down, and the archive needs acquire and
            // release, so these three are skipped here.
            if (name == kArchive || name == "bMain" || name == "bStaffs") continue;
            // A single key k1 per box means a box reads as empty afterwards exactly when the reset
            // cleared it.
            wait(registryBox(name).put("k1", Value(QStringLiteral("%1 entry").arg(name))));
        }
        // Acquire and release stay paired so the archive's user count is back where it started;
        // the archive test below expects exactly one user, its own.
        kevra::BoxPtr archive = wait(SalesArchiver::acquireArchive());
        wait(archive->put("old1", Value("archived bill")));
        wait(SalesArchiver::releaseArchive());
        // The month figures beside the archive, as a run leaves them.
        ASSERT_TRUE(QDir().mkpath(figuresFolder()));
        QFile month(QDir(figuresFolder()).filePath("2025-03.dat"));
        ASSERT_TRUE(month.open(QIODevice::WriteOnly));
        month.write("bill ids, numbers and times");

        kevra::Box &main = DB::main();
        wait(main.put("branchName", Value("Corner Cafe")));
        wait(main.put("branchCurrency", Value("OMR")));
        wait(main.put("licenseId", Value(int64_t(7))));
        // The counter 1042 must survive: every card test later expects the next invoice number to
        // be the prefix plus 1042.
        wait(main.put("invoiceCurrentNumber", Value(int64_t(1042))));
        wait(main.put("lastArchivedMonth", Value("2025-3")));
        // A nested map, so the option keys include a structured value and not only plain strings
        // and flags.
        wait(main.put("activeAddons", Map{{Value("tables"), Map{{Value("menu"), Value(true)}}}}));
        wait(main.put("defaultPrinter", Value("usb:thermal")));
        wait(main.put("paperSize", Value("58mm")));
        wait(main.put("openDrawerAfterPrint", Value(true)));
        wait(DB::staffs().put("s1", Map{{Value("id"), Value("s1")},
                                       {Value("username"), Value("amira")},
                                       {Value("pin"), Value("1234")},
                                       {Value("role"), Value("manager")}}));
        // Staff s1 as the current user; every card test checks that s1 stays in the staff box and
        // stays signed in.
        wait(MainDB::setCurrentUserId("s1"));
    }

    static QString figuresFolder() { return ArchivedFigures::current().folder(); }

    // Reads the length inside its own acquire and release, so calling it leaves the archive's user
    // count unchanged.
    static int64_t archiveLength() {
        kevra::BoxPtr archive = wait(SalesArchiver::acquireArchive());
        const int64_t n = int64_t(archive->length());
        wait(SalesArchiver::releaseArchive());
        return n;
    }

    // Boxes that hold nothing now (the main box counts by its entries, so it never shows up here).
    static QStringList emptyBoxes() {
        QStringList empty;
        for (const QString &name : kAllBoxes) {
            // The archive is counted through archiveLength, every other box by its map size; the
            // result keeps kAllBoxes order, so every expected list in the case tables must follow
            // that order.
            const int64_t n = name == kArchive ? archiveLength() : int64_t(registryBox(name).toMap().size());
            if (n == 0) empty << name;
        }
        return empty;
    }

    // Replaces whatever the navigator shows with a fresh SettingsPage, selects section 1 and
    // settles layouts; page is a QPointer so the mid-run removal test can see it destroyed.
    FactoryReset *showPanel() {
        page = new SettingsPage;
        navigator->replaceAll(page);
        page->select(1);
        settle();
        return page->factoryReset();
    }

    // The confirmation on screen, or null.
    OverlayDialog *openDialog() const {
        OverlayDialog *shown = nullptr;
        // Finished dialogs can remain children of the window, so only visible, unfinished ones
        // count; with several, the last one found is returned.
        for (OverlayDialog *d : window->findChildren<OverlayDialog *>())
            if (!d->isFinished() && d->isVisible()) shown = d;
        return shown;
    }

    // A missing label yields an empty string, which fails the equality checks instead of crashing.
    static QString labelText(OverlayDialog *dialog, const char *name) {
        auto *label = dialog->findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }

    // ASSERT_NE here returns from this helper only; the calling test carries on, with the failure
    // already recorded.
    static void press(OverlayDialog *dialog, const char *button) {
        auto *b = dialog->findChild<QPushButton *>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Clicks the card by its title and settles, so the first confirmation is already on screen
    // when this returns.
    void tapCard(FactoryReset *panel, const QString &title) {
        ResetCard *card = panel->card(title);
        ASSERT_NE(card, nullptr) << title.toStdString();
        QTest::mouseClick(card, Qt::LeftButton);
        settle();
    }

    QStringList messages; // snack messages in the order shown
    QString lastPillStyle;
    // The pill style is read when each message is shown, because a later message replaces the
    // messenger's current pill.
    void recordSnacks() {
        SnackMessenger *messenger = SnackMessenger::of(window.get());
        QObject::connect(messenger, &SnackMessenger::shown, messenger, [this, messenger](const QString &m) {
            messages << m;
            lastPillStyle = messenger->currentPill() ? messenger->currentPill()->styleSheet() : QString();
        });
    }
    // Spins the event loop for up to 5000 ms until at least one message has arrived; false on
    // timeout.
    bool waitForMessage() {
        return QTest::qWaitFor([this] { return !messages.isEmpty(); }, 5000);
    }

    QPointer<SettingsPage> page;
};

// ---- each card, confirmed all the way ----

struct CardCase {
    // The card title, also used to find the card on the panel and to name the test.
    const char *card;
    std::vector<Confirmation> confirmations;
    // Boxes expected empty after the reset, in kAllBoxes order because that is the order
    // emptyBoxes() returns.
    QStringList emptied;
    // True only for Factory Reset: the option keys and the figures folder go as well.
    bool clearsSettings;
    const char *message;
};

// Lets gtest print the parameter as its card title instead of raw bytes.
void PrintTo(const CardCase &c, std::ostream *os) { *os << c.card; }

class ResetCardTest : public FactoryResetFixture, public ::testing::WithParamInterface<CardCase> {};

// Confirms every dialog of one card, then checks the message, the panel state and each kind of
// data that must stay.
TEST_P(ResetCardTest, EmptiesExactlyItsBoxesAfterItsConfirmations) {
    const CardCase &c = GetParam();
    seed();
    recordSnacks();
    FactoryReset *panel = showPanel();
    tapCard(panel, c.card);

    for (size_t i = 0; i < c.confirmations.size(); ++i) {
        OverlayDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << "confirmation " << i;
        EXPECT_EQ(labelText(dialog, "dialogTitle"), c.confirmations[i].title);
        EXPECT_EQ(labelText(dialog, "dialogMessage"), c.confirmations[i].message);
        EXPECT_EQ(dialog->findChild<QPushButton *>("cancelButton")->text(), "Cancel");
        EXPECT_EQ(dialog->findChild<QPushButton *>("confirmButton")->text(), "Confirm");
        // Checked at each dialog, so a card that starts clearing on the first of its two
        // confirmations fails here.
        EXPECT_EQ(emptyBoxes(), QStringList()) << "nothing is emptied before the last confirmation";
        press(dialog, "confirmButton");
        settle();
    }
    EXPECT_EQ(openDialog(), nullptr);

    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(messages, QStringList{c.message});
    // A successful run shows its message in the theme's success colour.
    EXPECT_TRUE(lastPillStyle.contains(theme::css(theme::success()))) << lastPillStyle.toStdString();
    EXPECT_FALSE(panel->isBusy());
    // Every card must be enabled again once the run ends, not only the one tapped.
    for (ResetCard *card : panel->cards()) EXPECT_TRUE(card->isEnabled()) << card->titleText().toStdString();

    EXPECT_EQ(emptyBoxes(), c.emptied);
    // The folder goes only with a factory reset; for the other cards it must still exist.
    EXPECT_EQ(QFileInfo::exists(figuresFolder()), !c.clearsSettings) << "the month figures go with a factory reset";
    EXPECT_TRUE(DB::staffs().containsKey("s1"));
    for (const QString &key : kKeptMainKeys) EXPECT_TRUE(DB::main().containsKey(key)) << key.toStdString();
    for (const QString &key : kSettingKeys)
        EXPECT_EQ(DB::main().containsKey(key), !c.clearsSettings) << key.toStdString();
    EXPECT_EQ(MainDB::currentUserId(), std::optional<QString>("s1"));
    // With the counter at 1042 kept, the next number must continue from it rather than restart.
    EXPECT_EQ(InvoiceConfigs::generateNextInvoiceNumber(), InvoiceConfigs::getInvoicePrefix() + "1042")
        << "the numbering goes on";
}

// Factory Reset asks twice; these are its two dialogs in order.
const Confirmation kFactoryFirst{
    "FACTORY RESET?", "This will delete EVERYTHING: Products, Sales, Customers, and Settings. The app will return to "
                      "its initial state. THIS CANNOT BE UNDONE."};
const Confirmation kFactorySecond{"ARE YOU ABSOLUTELY SURE?", "There is no going back. All data will be lost forever."};

// The Factory Reset case empties every box except bMain and bStaffs.
INSTANTIATE_TEST_SUITE_P(
    Cards, ResetCardTest,
    ::testing::Values(
        CardCase{"Reset Products",
                 {{"Reset Products?", "This will delete ALL products and categories. This action cannot be undone."}},
                 {"bProducts", "bCategories"},
                 false,
                 "Products and Categories have been cleared."},
        CardCase{"Reset Sales",
                 {{"Reset Sales History?",
                   "This will delete ALL bills, orders, and reports. This action cannot be undone."}},
                 {"bOrders", "bBills", "bReports"},
                 false,
                 "Sales history has been cleared."},
        CardCase{"Reset Customers",
                 {{"Reset Customers?", "This will delete ALL customer data. This action cannot be undone."}},
                 {"bCustomers"},
                 false,
                 "Customers have been cleared."},
        // Everything but the main box and the staff.
        CardCase{"Factory Reset",
                 {kFactoryFirst, kFactorySecond},
                 {"bProducts", "bOrders", "bCategories", "bBills", "bCustomers", "bReports", "bTables",
                  "bTableOrders", "bKotOptions", "bVendors", "bPurchases", "bOlderSales", "bIntents",
                  "bIntentsSetAside"},
                 true,
                 "Factory Reset Complete"}),
    [](const ::testing::TestParamInfo<CardCase> &info) {
        // Spaces are dropped because gtest names allow only letters, digits and underscores; Reset
        // Products becomes ResetProducts.
        return QString::fromLatin1(info.param.card).remove(' ').toStdString();
    });

// ---- backing out ----

class FactoryResetTest : public FactoryResetFixture {};

// Backs out at each dialog in turn, by each of the three ways, and requires that nothing is
// cleared and no message appears.
TEST_F(FactoryResetTest, BackingOutOfAnyConfirmationChangesNothing) {
    enum class Way { cancelButton, escape, tapOutside };
    struct Case {
        const char *card;
        int confirmsFirst; // confirmations accepted before backing out
        Way way;
    };
    // The cases run in sequence on one panel and one seeded store, so each also shows that the
    // previous back-out left the panel usable.
    const std::vector<Case> cases = {
        {"Reset Products", 0, Way::cancelButton}, {"Reset Sales", 0, Way::tapOutside},
        {"Reset Customers", 0, Way::escape},      {"Factory Reset", 0, Way::cancelButton},
        {"Factory Reset", 1, Way::cancelButton},  {"Factory Reset", 1, Way::tapOutside},
    };
    seed();
    recordSnacks();
    FactoryReset *panel = showPanel();
    // Snapshot of the whole main box, compared after every case to catch an option key or kept key
    // being dropped.
    const Map mainBefore = DB::main().toMap();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.card) + " after " + std::to_string(c.confirmsFirst));
        tapCard(panel, c.card);
        for (int i = 0; i < c.confirmsFirst; ++i) {
            ASSERT_NE(openDialog(), nullptr);
            press(openDialog(), "confirmButton");
            settle();
        }
        OverlayDialog *dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        switch (c.way) {
        case Way::cancelButton: press(dialog, "cancelButton"); break;
        case Way::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
        // A click at (5, 5) in the dialog's own coordinates, the point the test uses for a tap
        // outside its content.
        case Way::tapOutside: QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); break;
        }
        settle();
        // A short extra wait lets any work queued after the dialog closes run before the checks,
        // so a reset started by mistake would show here.
        QTest::qWait(20);
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_FALSE(panel->isBusy());
        EXPECT_EQ(emptyBoxes(), QStringList());
    }
    EXPECT_EQ(DB::main().toMap(), mainBefore);
    EXPECT_EQ(messages, QStringList());
}

// ---- a box that cannot be emptied ----

struct FailureCase {
    // The card tapped and how many dialogs it needs confirmed before the run starts.
    const char *card;
    int confirmations;
    // The registry box closed before the run; clearing it is where the run must stop.
    const char *closedBox;
    QStringList emptied; // the boxes before the failing one
};

// Prints the parameter as the card and the closed box.
void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.card << " with " << c.closedBox << " closed"; }

class FailingClearTest : public FactoryResetFixture, public ::testing::WithParamInterface<FailureCase> {};

// A closed box must stop the run at that box, report the error in the failure colour and leave the
// panel usable.
TEST_P(FailingClearTest, StopsTheRunAndSaysWhyInRed) {
    const FailureCase &c = GetParam();
    seed();
    recordSnacks();
    // Closing a box makes clearing it throw; the expected message carries that error's own text.
    wait(registryBox(c.closedBox).close());
    FactoryReset *panel = showPanel();
    tapCard(panel, c.card);
    for (int i = 0; i < c.confirmations; ++i) {
        ASSERT_NE(openDialog(), nullptr);
        press(openDialog(), "confirmButton");
        settle();
    }
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not clear %1: Box has already been closed.").arg(c.closedBox)});
    EXPECT_TRUE(lastPillStyle.contains(theme::css(theme::failure()))) << lastPillStyle.toStdString();
    // Boxes the run clears after the failing one must still hold their k1 entry.
    EXPECT_EQ(emptyBoxes(), c.emptied) << "the boxes after the failing one are untouched";
    // The option keys are cleared after all boxes, so they must survive a failure at any box.
    for (const QString &key : kSettingKeys) EXPECT_TRUE(DB::main().containsKey(key)) << key.toStdString();
    EXPECT_FALSE(panel->isBusy());
    EXPECT_TRUE(panel->card(c.card)->isEnabled()) << "the panel can be used again";
}

// The emptied lists reveal the clearing order: Reset Sales failing at bBills empties nothing, so
// bBills comes first, while Factory Reset failing at bCustomers has already emptied products,
// orders, categories, bills and reports.
INSTANTIATE_TEST_SUITE_P(
    Boxes, FailingClearTest,
    ::testing::Values(FailureCase{"Reset Products", 1, "bCategories", {"bProducts"}},
                      FailureCase{"Reset Sales", 1, "bBills", {}},
                      FailureCase{"Factory Reset", 2, "bCustomers",
                                  {"bProducts", "bOrders", "bCategories", "bBills", "bReports"}},
                      // The last box before the settings: the add-on and print keys stay.
                      FailureCase{"Factory Reset", 2, "bPurchases",
                                  {"bProducts", "bOrders", "bCategories", "bBills", "bCustomers", "bReports",
                                   "bTables", "bTableOrders", "bKotOptions", "bVendors"}}),
    [](const ::testing::TestParamInfo<FailureCase> &info) {
        // Joins the card and box and drops spaces; Factory Reset with bCustomers becomes
        // FactoryResetbCustomers.
        return QString(QString::fromLatin1(info.param.card) + QLatin1String(info.param.closedBox)).remove(QChar(' ')).toStdString();
    });

// ---- the shared archive and the page going away ----

TEST_F(FactoryResetTest, EmptiesTheArchiveWithoutClosingItUnderAnotherUser) {
    seed();
    kevra::BoxPtr held = wait(SalesArchiver::acquireArchive()); // as a sales query in progress would
    recordSnacks();
    FactoryReset *panel = showPanel();
    tapCard(panel, "Factory Reset");
    press(openDialog(), "confirmButton");
    settle();
    // No settle after the second confirmation; waitForMessage runs the loop until the reset
    // reports.
    press(openDialog(), "confirmButton");
    ASSERT_TRUE(waitForMessage());
    EXPECT_EQ(messages, QStringList{"Factory Reset Complete"});
    // The held archive stays open and empty, with one user left, the test's own acquire.
    EXPECT_TRUE(held->isOpen());
    EXPECT_EQ(held->length(), 0u);
    EXPECT_EQ(SalesArchiver::archiveUsers(), 1);
    wait(SalesArchiver::releaseArchive());
    // Only the test's own release closes it, showing that the reset left the count balanced.
    EXPECT_FALSE(held->isOpen());
}

TEST_F(FactoryResetTest, TellsTheOutcomeEvenWhenThePageIsGoneBeforeTheResetEnds) {
    seed();
    recordSnacks();
    FactoryReset *panel = showPanel();
    tapCard(panel, "Reset Customers");
    // No settle after confirming, so the checks and the page removal below happen while the reset
    // is still running.
    press(openDialog(), "confirmButton");
    EXPECT_TRUE(panel->isBusy());
    // While one reset runs, every card is disabled, so a second one cannot start.
    EXPECT_FALSE(panel->card("Reset Products")->isEnabled()) << "no second reset while one runs";
    // Replacing the stack destroys the settings page and its panel; page going null proves it.
    navigator->replaceAll(new QWidget);
    settle();
    ASSERT_TRUE(page.isNull());
    ASSERT_TRUE(waitForMessage());
    // The message still arrives and the customers box is still the only one emptied, with the page
    // already gone.
    EXPECT_EQ(messages, QStringList{"Customers have been cleared."});
    EXPECT_EQ(emptyBoxes(), QStringList{"bCustomers"});
}
