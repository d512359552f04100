/*
 * Exercises the cafeteria KOT notes dialog, opened from the action bar's KOT notes button, with
 * the kot addon activated in SetUp. Top-level options that have members open as groups, those
 * without members are chosen directly, and the price box shows the running price adjustment.
 * Saving passes the chosen options and notes to the layout, which puts the options on the cart's
 * last line in place of its earlier ones, adds their prices to the payable total and queues a
 * snack message. Cancelling, an empty cart or free options leave lines or messages unchanged as
 * each test shows. Options stored with a non-finite or too large price are shown as out of range
 * and refused both in the dialog and when applied.
 */
#include <cmath>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "cafeteria_test_support.h"
#include "components/billing_layouts/cafeteria/cafeteria_action_bar.h"
#include "components/billing_layouts/cafeteria/cafeteria_billing_area.h"
#include "components/billing_layouts/cafeteria/cafeteria_checkout_area.h"
#include "components/billing_layouts/cafeteria/kot_notes_dialog.h"
#include "components/common/snack_messenger.h"
#include "constants/addons.h"
#include "db/kot_option_db.h"

using namespace tillora;

namespace {

// Builds a KotOption; giving a parent id makes it a member of that group.
KotOption option(const QString &id, const QString &label, double price, std::optional<QString> parent = std::nullopt) {
    KotOption o;
    o.id = id;
    o.label = label;
    o.price = price;
    o.parentId = std::move(parent);
    return o;
}

class KotNotesDialogTest : public test::CafeteriaTest {
protected:
    // Activates the kot addon before each test; every test reaches the dialog through the action
    // bar's KOT notes button.
    void SetUp() override {
        CafeteriaTest::SetUp();
        activate(addon_ids::kot);
    }

    // Groups "Milk" and "Size", each with members, and two single options.
    void seed() {
        // Two options share the label Large: large-a at 1.00 in Size and large-b at 2.00 in Milk,
        // used to test how a repeated label is merged.
        wait(KotOptionDB::saveAll({option("g-milk", "Milk", 0.0), option("oat", "Oat milk", 0.5, "g-milk"),
                                   option("soy", "Soy milk", 0.75, "g-milk"), option("shot", "Extra shot", 1.5),
                                   option("nosugar", "No sugar", 0.0), option("g-size", "Size", 0.0),
                                   option("large-a", "Large", 1.0, "g-size"), option("large-b", "Large", 2.0, "g-milk")}));
    }

    // Builds the layout only on first use, clicks the KOT notes button and returns the first
    // KotNotesSelectionDialog found under the window, or null if none opened.
    KotNotesSelectionDialog *open() {
        if (!layout) makeLayout();
        QTest::mouseClick(layout->actionBar()->kotNotesButton(), Qt::LeftButton);
        settle();
        return window->findChild<KotNotesSelectionDialog *>();
    }

    // Reads each tile's tileLabel text in tile order.
    static QStringList tileLabels(KotNotesSelectionDialog *d) {
        QStringList out;
        for (QPushButton *tile : d->tiles()) out << tile->findChild<QLabel *>("tileLabel")->text();
        return out;
    }

    // Clicks the first tile whose label matches, so of two tiles labelled alike only the first is
    // reachable. A missing label is recorded as a failure and the test goes on.
    static void tap(KotNotesSelectionDialog *d, const QString &label) {
        for (QPushButton *tile : d->tiles())
            if (tile->findChild<QLabel *>("tileLabel")->text() == label) {
                QTest::mouseClick(tile, Qt::LeftButton);
                settle();
                return;
            }
        ADD_FAILURE() << "no tile " << label.toStdString();
    }
};

// Checks both views: categories lists top-level options in store order, and tapping a group
// switches to its members and shows a back button.
TEST_F(KotNotesDialogTest, BrowsesFromGroupsIntoMembersAndBack) {
    seed();
    KotNotesSelectionDialog *d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->heading()->text(), "Categories");
    EXPECT_FALSE(d->backButton()->isVisible());
    // Only Milk and Size have members, but Extra shot and No sugar are top-level too, so all four
    // appear in store order.
    EXPECT_EQ(tileLabels(d), (QStringList{"Milk", "Extra shot", "No sugar", "Size"}));
    EXPECT_FALSE(d->priceBox()->isVisible());

    tap(d, "Milk"); // has members: opens
    EXPECT_EQ(d->view(), NotesDialogView::items);
    EXPECT_EQ(d->heading()->text(), "Milk");
    EXPECT_TRUE(d->backButton()->isVisible());
    // Milk's members include large-b, labelled Large, after Oat and Soy in store order.
    EXPECT_EQ(tileLabels(d), (QStringList{"Oat milk", "Soy milk", "Large"}));
    // Member prices show with a plus sign, two decimals and the AED suffix.
    EXPECT_EQ(d->tiles()[1]->findChild<QLabel *>("tilePrice")->text(), "+0.75 AED");
    EXPECT_TRUE(d->selected().empty());

    tap(d, "Oat milk");
    // A second tap on a chosen tile neither deselects it nor adds it twice, so the adjustment
    // stays 0.50.
    tap(d, "Oat milk"); // once only
    ASSERT_EQ(d->selected().size(), 1u);
    EXPECT_TRUE(d->priceBox()->isVisible());
    EXPECT_EQ(d->priceText()->text(), "Price adjustment: +0.50 AED");

    QTest::mouseClick(d->backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(d->heading()->text(), "Categories");
    EXPECT_FALSE(d->openGroup().has_value());
    // Tapping a top-level option without members selects it and stays in the categories view.
    tap(d, "Extra shot"); // no members: chosen directly
    tap(d, "No sugar");
    EXPECT_EQ(d->selected().size(), 3u);
    EXPECT_EQ(d->view(), NotesDialogView::categories);
    // 0.50 + 1.50 + 0.00 = 2.00, so the choice made inside Milk is kept after going back.
    EXPECT_EQ(d->priceText()->text(), "Price adjustment: +2.00 AED");
}

// With two cart lines, saving Extra shot and No sugar replaces Latte's old option, leaves Tea
// alone, stores the notes and reprices the cart.
TEST_F(KotNotesDialogTest, SavedOptionsReplaceThoseOfTheLastLineAndAddToItsPrice) {
    seed();
    makeLayout();
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0), line("Latte", 10.0, 0.5, 2.0, {{"Old note", 9.0}})});
    KotNotesSelectionDialog *d = open();
    ASSERT_NE(d, nullptr);
    // The QPointer lets the test see later whether this dialog object was destroyed.
    const QPointer<KotNotesSelectionDialog> saved(d);
    tap(d, "Extra shot");
    tap(d, "No sugar");
    d->notesField()->setPlainText("Table by the window");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    settle();

    ASSERT_EQ(cart.items.size(), 2u);
    EXPECT_TRUE(cart.items[0].kotOptions.empty());
    // Old note is gone, so the new options replace the line's existing ones instead of joining
    // them.
    EXPECT_EQ(cart.items[1].kotOptions, (KotOptions{{"Extra shot", 1.5}, {"No sugar", 0.0}}));
    EXPECT_EQ(layout->notes(), "Table by the window");
    EXPECT_EQ(messages, QStringList{"KOT options added: +1.50 AED"});
    // 3 + (10 + 1.5) x 2 + 0.5 x 2
    EXPECT_EQ(layout->checkoutArea()->payableLabel()->text(), "27");
    CafeteriaLineRow *row = layout->billingArea()->rows()[1];
    ASSERT_EQ(row->optionLabels().size(), 2u);
    // Each option row shows a bullet, the label, and the price with a sign and two decimals.
    EXPECT_EQ(row->optionLabels()[0]->text(), QString::fromUtf8("  \u2022 Extra shot (+1.50)"));

    // The next opening starts from the notes, in the groups view, with nothing chosen.
    KotNotesSelectionDialog *again = open();
    ASSERT_NE(again, nullptr);
    // A dialog of its own: the saved one is gone (the new one may lie where it lay).
    ASSERT_TRUE(saved.isNull());
    EXPECT_EQ(again->notesField()->toPlainText(), "Table by the window");
    EXPECT_TRUE(again->selected().empty());
    EXPECT_EQ(again->view(), NotesDialogView::categories);
}

// When two chosen options share a label, only one reaches the line, carrying the later tap's price
// of 2.00. The message reports 2.00, not the 3.00 the dialog showed.
TEST_F(KotNotesDialogTest, SameLabelKeepsTheLaterPriceAndTheMessageCountsWhatTheLineGot) {
    seed();
    makeLayout();
    test::CafeteriaTest::setCart({line("Latte", 10.0, 0.0, 1.0)});
    KotNotesSelectionDialog *d = open();
    tap(d, "Size");
    tap(d, "Large"); // 1.00
    // Back returns to categories so Milk can be opened; Size's Large stays selected.
    QTest::mouseClick(d->backButton(), Qt::LeftButton);
    tap(d, "Milk");
    // tap finds Milk's Large (large-b) because only Milk's members are shown now.
    tap(d, "Large"); // 2.00, same label
    // The dialog still sums both picks: 1.00 + 2.00.
    EXPECT_EQ(d->priceText()->text(), "Price adjustment: +3.00 AED");
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(cart.items[0].kotOptions, (KotOptions{{"Large", 2.0}}));
    EXPECT_EQ(messages, QStringList{"KOT options added: +2.00 AED"});
}

// Two saves that must leave either the notes or the line in a set state and queue no message.
TEST_F(KotNotesDialogTest, ResultsThatChangeNoLine) {
    struct Case {
        const char *name;
        bool withCart;
        QStringList taps;
        QString notes;
        QString expectedNotes;
    };
    const std::vector<Case> cases = {
        {"empty cart keeps the notes", false, {"Extra shot"}, "No onions", "No onions"},
        {"free options bring no message", true, {"No sugar"}, "", "Earlier"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replacing the screen and clearing layout makes makeLayout build a new one, so the
        // previous case's state does not carry over.
        navigator->replaceAll(new QWidget);
        layout = nullptr;
        messages.clear();
        seed();
        makeLayout();
        // Starts the layout with notes "Earlier" so each case shows whether they are replaced: an
        // empty notes field keeps them, and non-empty text replaces them even with no cart.
        layout->applyKotNotes({QString("Earlier"), 0.0, {}});
        test::CafeteriaTest::setCart(c.withCart ? std::vector<BillItemModel>{line("Tea", 3.0, 0.0, 1.0)}
                                                : std::vector<BillItemModel>{});
        KotNotesSelectionDialog *d = open();
        for (const QString &label : c.taps) tap(d, label);
        d->notesField()->setPlainText(c.notes);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(layout->notes(), c.expectedNotes);
        // No message is expected either way: an empty cart has no line to change, and No sugar is
        // free.
        EXPECT_TRUE(messages.isEmpty());
        if (c.withCart) {
            EXPECT_EQ(cart.items[0].kotOptions, (KotOptions{{"No sugar", 0.0}}));
        } else {
            EXPECT_TRUE(cart.items.empty());
        }
    }
}

// An option stored before prices were checked shows as out of range and never reaches a line: the
// dialog refuses it when tapped, and a result that still names one (chosen before the price went bad)
// changes no line.
TEST_F(KotNotesDialogTest, AnOptionStoredWithAPriceOutOfRangeIsRefusedAndShownAsSuch) {
    // Covers NaN, both infinities and a finite value far above the range; each round rebuilds the
    // layout and reseeds the store.
    for (const double price : {std::nan(""), double(INFINITY), -double(INFINITY), 1e12}) {
        SCOPED_TRACE(price);
        navigator->replaceAll(new QWidget);
        layout = nullptr;
        // Messages as they are queued: one shown before may still hold the screen.
        QSignalSpy queued(SnackMessenger::of(window.get()), &SnackMessenger::queued);
        // Returns the texts queued since the last call and clears the spy, so each check sees only
        // the messages from the step before it.
        const auto told = [&queued] {
            QStringList texts;
            for (const QList<QVariant> &args : queued) texts << args.at(0).toString();
            queued.clear();
            return texts;
        };
        wait(KotOptionDB::saveAll({option("bad", "Gold leaf", price), option("shot", "Extra shot", 1.5)}));
        makeLayout();
        test::CafeteriaTest::setCart({line("Latte", 10.0, 0.0, 1.0)});
        const std::vector<BillItemModel> before = cart.items;
        KotNotesSelectionDialog *d = open();
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(tileLabels(d), (QStringList{"Gold leaf", "Extra shot"}));
        // The tile says "out of range" where a price would be.
        EXPECT_EQ(d->tiles()[0]->findChild<QLabel *>("tilePrice")->text(), "out of range");
        // Tapping the bad option queues a refusal and selects nothing, while Extra shot is still
        // accepted afterwards.
        tap(d, "Gold leaf");
        EXPECT_TRUE(d->selected().empty());
        EXPECT_EQ(told(), QStringList{"The price of Gold leaf is out of range"});
        tap(d, "Extra shot");
        EXPECT_EQ(d->priceText()->text(), "Price adjustment: +1.50 AED");
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        settle();

        // Drops the messages left over from the dialog so the check below sees only what
        // applyKotNotes queues.
        told();
        // Applies a result that names the bad option directly, skipping the dialog's tap check.
        // The line takes none of the options, not even Extra shot, but the notes are still stored.
        layout->applyKotNotes({QString("Ring twice"), 0.0, {option("shot", "Extra shot", 1.5), option("bad", "Gold leaf", price)}});
        settle();
        // The cart equals its copy from before the dialog opened, so no option reached the line.
        EXPECT_EQ(cart.items, before);
        EXPECT_EQ(told(), QStringList{"The price of Gold leaf is out of range"});
        EXPECT_EQ(layout->notes(), "Ring twice") << "the notes are kept";
    }
}

// With nothing seeded the dialog shows no tiles and the empty text, and cancel discards the typed
// notes.
TEST_F(KotNotesDialogTest, CancelChangesNothingAndAnEmptyCatalogueSaysSo) {
    makeLayout();
    test::CafeteriaTest::setCart({line("Tea", 3.0, 0.0, 1.0)});
    KotNotesSelectionDialog *d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->tiles().empty());
    EXPECT_TRUE(d->emptyText()->isVisible());
    EXPECT_EQ(d->emptyText()->text(), "No options found");
    d->notesField()->setPlainText("Ignored");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(layout->notes().isEmpty());
    EXPECT_TRUE(cart.items[0].kotOptions.empty());
}

} // namespace
