/*
 * Exercises the vendors tab and its add and edit dialog against the vendor database. The fixture
 * makes the tab the only screen and drives the dialog through its fields and submit button. It
 * reads results both from the cards shown and from the active vendors stored. Tests cover required
 * fields, and name clashes that ignore case and end once the other vendor is deleted. They also
 * cover edits that keep a vendor's identity, the fields search looks at, and card order and
 * content.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include "components/common/load_state.h"
#include "components/common/submit_button.h"
#include "purchase_test_support.h"
#include "screens/purchases/vendor_dialog.h"
#include "screens/purchases/vendors_tab.h"

using namespace tillora;
using namespace tillora::test;

class VendorsTest : public PurchaseUiTest {
protected:
    // Makes the tab the only screen and lets pending events run before the tab is inspected.
    VendorsTab *showTab() {
        auto *tab = new VendorsTab;
        navigator->replaceAll(tab);
        settle();
        return tab;
    }
    // Lists vendor names in the order the tab shows its cards, so comparisons also check sorting.
    QStringList names(VendorsTab *tab) {
        QStringList out;
        for (VendorCard *card : tab->cards()) out << card->vendor().name;
        return out;
    }
    // Returns the vendor dialog the add button brought up, or null when none is shown; callers
    // assert on that.
    VendorDialog *openAdd(VendorsTab *tab) {
        click(tab->addButton());
        return shown<VendorDialog>();
    }
    void fill(VendorDialog *dialog, const QString &name, const QString &phone) {
        type(dialog->nameField(), name);
        type(dialog->phoneField(), phone);
    }
    void submit(VendorDialog *dialog) { click(dialog->submitButton()); }
    // Reads the stored vendors and throws on a database error. The delete test shows deactivated
    // vendors are left out of this list while DB::vendors() still counts them.
    std::vector<Vendor> active() { return VendorDB::getAllVendors().valueOrThrow(); }
    // Returns the first card whose vendor name matches exactly, case included, or null if none
    // does. Callers that chain a button call on it need that vendor to be shown.
    VendorCard *cardOf(VendorsTab *tab, const QString &name) {
        for (VendorCard *card : tab->cards())
            if (card->vendor().name == name) return card;
        return nullptr;
    }
};

TEST_F(VendorsTest, TheNameAndPhoneAreRequired) {
    VendorsTab *tab = showTab();
    EXPECT_EQ(tab->stateView()->message(), "No vendors yet");
    VendorDialog *dialog = openAdd(tab);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("dialogTitle")->text(), "Add Vendor");
    EXPECT_EQ(dialog->submitButton()->label(), "Add Vendor");
    // Fields made only of spaces count as empty, so both errors appear, the dialog stays open and
    // nothing is saved.
    fill(dialog, "  ", "  ");
    submit(dialog);
    EXPECT_EQ(dialog->nameError()->text(), "Please enter vendor name");
    EXPECT_EQ(dialog->phoneError()->text(), "Please enter phone number");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(active().empty());
}

TEST_F(VendorsTest, ANameDifferingOnlyInCaseClashesUntilThatVendorIsDeleted) {
    addVendor("Acme", "555");
    VendorsTab *tab = showTab();
    VendorDialog *dialog = openAdd(tab);
    ASSERT_NE(dialog, nullptr);
    // Other letter case plus a trailing space still clashes with the stored name, so the name
    // error shows.
    fill(dialog, "aCME ", "777");
    submit(dialog);
    EXPECT_EQ(dialog->nameError()->text(), "Vendor name already exists");
    click(dialog->findChild<QPushButton *>("cancelButton"));

    // Deleting asks first, then deactivates.
    click(cardOf(tab, "Acme")->deleteButton());
    OverlayDialog *confirm = topDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>("deleteQuestion")->text(), "Are you sure you want to delete Acme?");
    click(confirm->findChild<QPushButton *>("cancelButton"));
    // Cancelling the confirmation leaves the vendor listed.
    EXPECT_EQ(names(tab), QStringList{"Acme"});
    click(cardOf(tab, "Acme")->deleteButton());
    ASSERT_NE(topDialog(), nullptr);
    click(topDialog()->findChild<QPushButton *>("confirmDeleteButton"));
    EXPECT_EQ(lastMessage(), "Vendor deleted");
    EXPECT_TRUE(names(tab).isEmpty());
    EXPECT_EQ(DB::vendors().length(), 1u); // kept, inactive

    // Held weakly: a dialog that closed is deleted on the next turn of the loop.
    QPointer<VendorDialog> again = openAdd(tab);
    ASSERT_NE(again, nullptr);
    // After the delete, the same name in other case and with a space is accepted, because the
    // clash check only looks at active vendors.
    fill(again, "ACME ", "777");
    submit(again);
    EXPECT_EQ(lastMessage(), "Vendor added successfully");
    // Passes whether the closed dialog is already deleted or only hidden.
    EXPECT_FALSE(again && again->isVisible());
    ASSERT_EQ(active().size(), 1u);
    // Stored trimmed: a later "ACME" cannot slip past the check with a space.
    EXPECT_EQ(active()[0].name, "ACME");
    EXPECT_EQ(names(tab), QStringList{"ACME"});
}

TEST_F(VendorsTest, EditingKeepsItsOwnNameAndItsId) {
    // Keeps the stored vendor so its id and creation time can be compared after the edit.
    const Vendor acme = addVendor("Acme", "555");
    VendorsTab *tab = showTab();
    click(cardOf(tab, "Acme")->editButton());
    VendorDialog *dialog = shown<VendorDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>("dialogTitle")->text(), "Edit Vendor");
    EXPECT_EQ(dialog->nameField()->text(), "Acme");
    // Only the contact person changes; the dialog's unchanged name must not clash with the
    // vendor's own record.
    type(dialog->contactField(), "Jo");
    submit(dialog);
    EXPECT_EQ(lastMessage(), "Vendor updated successfully");
    ASSERT_EQ(active().size(), 1u);
    EXPECT_EQ(active()[0].id, acme.id);
    EXPECT_EQ(active()[0].contactPerson, "Jo");
    // The update keeps the original id and creation time instead of creating a new record.
    EXPECT_EQ(active()[0].createdAt, acme.createdAt);
}

TEST_F(VendorsTest, SearchLooksAtNamePhoneEmailAndContactOnly) {
    addVendor("Northwind", "555-1000", [](Vendor &v) {
        v.email = "orders@north.example";
        v.contactPerson = "Maria";
        v.address = "Harbour Road";
        v.taxNumber = "TX-77";
        v.notes = "weekly";
    });
    addVendor("Baker", "222");
    VendorsTab *tab = showTab();
    // Matching ignores case and covers name, phone, email and contact person. Address, tax number
    // and notes find nothing, and the empty query brings back the full sorted list.
    const std::vector<std::pair<QString, QStringList>> cases{
        {"NORTH", {"Northwind"}},  {"1000", {"Northwind"}}, {"orders@", {"Northwind"}},
        {"maria", {"Northwind"}},  {"harbour", {}},         {"TX-77", {}},
        {"weekly", {}},            {"", {"Baker", "Northwind"}},
    };
    for (const auto &[query, expected] : cases) {
        SCOPED_TRACE(query.toStdString());
        type(tab->searchField(), query);
        // Lets the filter apply before the cards are read.
        settle();
        EXPECT_EQ(names(tab), expected);
        // An empty result shows the no-results message, not the no-vendors message seen on an
        // empty database.
        if (expected.isEmpty()) {
            EXPECT_EQ(tab->stateView()->message(), "No vendors found");
        }
    }
}

TEST_F(VendorsTest, UpperCaseNamesComeFirstAndCardsShowOnlyWhatIsGiven) {
    addVendor("alpha", "111");
    addVendor("Zeta", "999", [](Vendor &v) { v.taxNumber = "T1"; });
    VendorsTab *tab = showTab();
    // The capitalised name sorts before the lower-case one, so ordering does not fold case.
    EXPECT_EQ(names(tab), (QStringList{"Zeta", "alpha"}));
    // Info lines show only fields that are set: the phone alone for one vendor, and the phone then
    // a Tax: line for the vendor with a tax number.
    EXPECT_EQ(cardOf(tab, "alpha")->infoTexts(), QStringList{"111"});
    EXPECT_EQ(cardOf(tab, "Zeta")->infoTexts(), (QStringList{"999", "Tax: T1"}));
}
