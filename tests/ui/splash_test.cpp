/*
 * Tests for the sign-in screen (Splash), run through the navigator and window that test::UiTest
 * provides. Each test writes staff records into the staffs store and pushes the screen. It then
 * reads the staff cards, the PIN dialog and the snack messenger the way a person would meet them.
 * Helpers build staff maps, list the card names and visible label texts that are shown, open the
 * PIN dialog by clicking a card, and type on its numeric keypad. Data is put before showLogin, and
 * any put made after the screen is up is followed by settle, so the screen has had its turn to
 * follow the store.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/snack_messenger.h"
#include "configs/main_db.h"
#include "screens/main/index_page.h"
#include "screens/main/splash.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

// Builds one staff record with id, username, pin, role and status keys. Status defaults to
// "active", so a test passes "inactive" to make a staff the screen should leave out.
kevra::Map staff(const QString &id, const QString &name, const QString &pin, const QString &role,
                 const QString &status = QStringLiteral("active")) {
    return kevra::Map{{Value("id"), Value(id)},         {Value("username"), Value(name)},
                      {Value("pin"), Value(pin)},       {Value("role"), Value(role)},
                      {Value("status"), Value(status)}};
}

// Collects the usernames of StaffCard children whose own hidden flag is clear, in findChildren
// order. The order lets tests compare whole lists such as {"amira", "Bilal"}.
QStringList cardNames(const QWidget *screen) {
    QStringList names;
    for (const StaffCard *card : screen->findChildren<StaffCard *>())
        if (!card->isHidden()) names << card->user().username;
    return names;
}

// Uses isVisible, so a label counts only when it and every ancestor are shown; this is how the
// header and empty-layout lines a person would actually see are checked.
QStringList visibleTexts(const QWidget *root) {
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible()) texts << label->text();
    return texts;
}

} // namespace

class SplashTest : public test::UiTest {
protected:
    // Stores each map under a key built from its own "id" value and waits for every write in turn,
    // so all records are in the store before the screen is built.
    void putStaff(std::initializer_list<kevra::Map> maps) {
        for (const kevra::Map &m : maps) wait(DB::staffs().put(kevra::Key(m.value("id")), m));
    }
    // Pushes rather than replaces, so a page already on the navigator stays underneath. The
    // right-PIN test relies on that for its depth of 2. settle lets the screen load its staff
    // before any check.
    Splash *showLogin() {
        auto *login = new Splash;
        navigator->push(login);
        settle();
        return login;
    }
    // Clicks every card whose username matches the given name. It then returns the PinDialog found
    // anywhere under the window, or null when none opened, so callers assert on the result.
    PinDialog *openPin(Splash *login, const QString &name) {
        for (StaffCard *card : login->findChildren<StaffCard *>())
            if (card->user().username == name) QTest::mouseClick(card, Qt::LeftButton);
        settle();
        return window->findChild<PinDialog *>();
    }
    void press(PinDialog *dialog, const QString &keys) {
        // Key positions on the pad: 1-9, ".", 0, backspace ("<").
        const QString order = QStringLiteral("123456789.0<");
        // Each typed character picks the key at its position in order; for example "0" is key 10
        // and "<" is key 11.
        for (QChar c : keys) QTest::mouseClick(dialog->keypad()->key(int(order.indexOf(c))), Qt::LeftButton);
    }
};

// Of the four staff, only the active cashier and the manager get cards, listed as s1 then s2. The
// avatar is the first letter upper-cased ("amira" gives "A"), and the role is shown upper-cased.
TEST_F(SplashTest, CardsForActiveTillStaffOnlyAndTheyFollowTheBox) {
    wait(DB::main().put("branchName", Value("Corner Grocer")));
    putStaff({staff("s1", "amira", "1234", "cashier"), staff("s2", "Bilal", "1", "manager"),
              staff("s3", "Dana", "9", "delivery_person"), staff("s4", "Emre", "9", "cashier", "inactive")});
    Splash *login = showLogin();
    EXPECT_FALSE(login->showsEmptyLayout());
    EXPECT_EQ(cardNames(login), QStringList({"amira", "Bilal"}));
    const StaffCard *first = login->findChildren<StaffCard *>().first();
    EXPECT_EQ(first->findChild<QLabel *>("avatar")->text(), "A");
    EXPECT_EQ(first->findChild<QLabel *>("staffRole")->text(), "CASHIER");
    const QStringList texts = visibleTexts(login);
    EXPECT_TRUE(texts.contains("Corner Grocer"));
    EXPECT_TRUE(texts.contains("Select Staff"));

    // Written after the screen is already up: a third card must appear without showing the screen
    // again.
    putStaff({staff("s5", "Farah", "5", "cashier")});
    settle();
    EXPECT_EQ(cardNames(login), QStringList({"amira", "Bilal", "Farah"}));
}

// A one-character branch name produces no storeName label at all (findChild gives null). The
// address line is still made and shown.
TEST_F(SplashTest, StoreHeaderLinesNeedMoreThanOneCharacter) {
    wait(DB::main().put("branchName", Value("X")));
    wait(DB::main().put("branchAddress", Value("12 Harbour Road")));
    putStaff({staff("s1", "amira", "1", "cashier")});
    Splash *login = showLogin();
    EXPECT_EQ(login->findChild<QLabel *>("storeName"), nullptr);
    ASSERT_NE(login->findChild<QLabel *>("storeAddress"), nullptr);
    EXPECT_EQ(login->findChild<QLabel *>("storeAddress")->text(), "12 Harbour Road");
}

// A driver and an inactive cashier count as no staff, so the empty layout with its two lines
// appears. Adding an active cashier must swap it for a card.
TEST_F(SplashTest, OnlyDriversOrInactiveStaffGiveTheEmptyLayoutUntilTillStaffArrive) {
    putStaff({staff("s3", "Dana", "9", "delivery_person"), staff("s4", "Emre", "9", "cashier", "inactive")});
    Splash *login = showLogin();
    EXPECT_TRUE(login->showsEmptyLayout());
    EXPECT_TRUE(cardNames(login).isEmpty());
    const QStringList texts = visibleTexts(login);
    EXPECT_TRUE(texts.contains("No Staffs Found"));
    EXPECT_TRUE(texts.contains("Please Add Staff from Tillora Dashboard"));

    putStaff({staff("s1", "amira", "1", "cashier")});
    settle();
    EXPECT_FALSE(login->showsEmptyLayout());
    EXPECT_EQ(cardNames(login), QStringList({"amira"}));
    EXPECT_FALSE(visibleTexts(login).contains("No Staffs Found"));
}

TEST_F(SplashTest, WrongPinSaysSoAndClearsTheField) {
    putStaff({staff("s1", "amira", "1234", "cashier")});
    Splash *login = showLogin();
    PinDialog *dialog = openPin(login, "amira");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("pinTitle")->text(), "Enter PIN for amira");
    press(dialog, "12..3<5"); // the second point is ignored, backspace drops the 3
    EXPECT_EQ(dialog->field()->text(), "12.5");
    EXPECT_EQ(dialog->field()->echoMode(), QLineEdit::Password);
    // The typed "12.5" is not amira's "1234".
    QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
    settle();
    // A wrong PIN leaves everything in place: the message "Incorrect PIN", an emptied field, the
    // dialog still open, the same page, and no stored user.
    EXPECT_EQ(SnackMessenger::of(window.get())->currentMessage(), "Incorrect PIN");
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(navigator->current(), login);
    EXPECT_EQ(MainDB::currentUserId(), std::nullopt);
}

TEST_F(SplashTest, RightPinStoresTheStaffIdAndReplacesEveryPageWithTheNavigation) {
    struct Case {
        const char *pin;
        const char *typed;
    };
    // An empty PIN signs in with nothing typed; a point is compared as text like any digit.
    for (const Case &c : {Case{"1234", "1234"}, Case{"", ""}, Case{"1.5", "1.5"}}) {
        SCOPED_TRACE(c.pin);
        // Each case clears the staffs store and the "licenseStaffs" key first, so nothing from the
        // previous case is left behind.
        wait(DB::staffs().clear());
        wait(DB::main().deleteKey("licenseStaffs"));
        putStaff({staff("s1", "amira", "0000", "cashier"), staff("s2", "Bilal", c.pin, "manager")});
        navigator->replaceAll(new QWidget); // an earlier page that must go too
        Splash *login = showLogin();
        // Depth 2 is the placeholder page plus the sign-in screen.
        ASSERT_EQ(navigator->depth(), 2);
        PinDialog *dialog = openPin(login, "Bilal");
        ASSERT_NE(dialog, nullptr);
        press(dialog, c.typed);
        QTest::mouseClick(dialog->loginButton(), Qt::LeftButton);
        settle();
        // Signing in stores the staff id and leaves a single IndexPage with no overlay. The
        // earlier placeholder page is removed too, not only the sign-in screen.
        EXPECT_EQ(MainDB::currentUserId(), std::optional<QString>("s2"));
        EXPECT_EQ(navigator->depth(), 1);
        EXPECT_NE(qobject_cast<IndexPage *>(navigator->current()), nullptr);
        EXPECT_EQ(window->findChild<OverlayDialog *>(), nullptr);
    }
}

// amira's PIN is empty, so pressing login would sign in. Dismissing the dialog must not do that.
TEST_F(SplashTest, ClickOutsideTheDialogClosesItWithoutSigningIn) {
    putStaff({staff("s1", "amira", "", "cashier")});
    Splash *login = showLogin();
    PinDialog *dialog = openPin(login, "amira");
    ASSERT_NE(dialog, nullptr);
    auto *overlay = window->findChild<OverlayDialog *>();
    ASSERT_NE(overlay, nullptr);
    // Clicks the overlay itself at (5, 5), not the dialog or its buttons.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_EQ(window->findChild<OverlayDialog *>(), nullptr);
    EXPECT_EQ(navigator->current(), login);
    EXPECT_EQ(MainDB::currentUserId(), std::nullopt);
}
