/*
 * Drives the discount and quantity overlay dialogs through their keypads and buttons. It checks
 * the text they show and the values they hand to their callbacks. The fixture opens each dialog
 * with a callback that appends every value to applied or updated, then finds the dialog widget
 * under the test window. Helpers press keypad keys by index and ask whether the overlay still
 * shows a given content. Each test acts on a dialog, then checks both the recorded values and
 * whether the overlay closed or stayed open.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "checkout_test_support.h"
#include "components/billing_layouts/common/checkout.h"
#include "components/billing_layouts/common/discount_dialog.h"
#include "components/billing_layouts/common/quantity_dialog.h"
#include "components/common/numeric_keypad.h"
#include "components/common/overlay_dialog.h"
#include "components/common/submit_button.h"

using namespace tillora;
using namespace tillora::test;

namespace {

// Keypad key indices: after the nine digit keys 1 to 9 at indices 0 to 8 come the point at 9 and
// zero at 10.
constexpr int kDot = 9;
constexpr int kZero = 10;
constexpr int kBack = NumericKeypad::kBackspace;
// Maps a digit to its key index. Digits 1 to 9 sit one lower, so digit(5) is 4, while 0 has its
// own key at kZero, so digit(0) is 10.
int digit(int d) { return d == 0 ? kZero : d - 1; }

class CheckoutDialogsTest : public UiTest {
protected:
    // Opens the discount dialog with the discount already on the sale and the base that a
    // percentage is taken of. Settling lets the dialog appear before the lookup, which yields null
    // when no DiscountDialog is found.
    DiscountDialog *openDiscount(double current, double base) {
        showDiscountDialog([this](double d) { applied.push_back(d); }, current, base);
        settle();
        return window->findChild<DiscountDialog *>();
    }
    // Same as openDiscount for the quantity dialog; the unit is only shown, and defaults to kg.
    UpdateQuantityDialogWidget *openQuantity(double current, const QString &unit = QStringLiteral("kg")) {
        showUpdateQuantityDialog([this](double q) { updated.push_back(q); }, unit, current);
        settle();
        return window->findChild<UpdateQuantityDialogWidget *>();
    }
    // Clicks the keys in the order given, as a cashier would; an empty list clicks nothing.
    static void press(NumericKeypad *keypad, const std::vector<int> &keys) {
        for (int k : keys) click(keypad->key(k));
    }
    // True only while an overlay is visible and still holds this very content. Settling first lets
    // a pending close take effect, and the pointer is only compared, never dereferenced.
    bool isOpen(QWidget *content) {
        settle();
        auto *dialog = window->findChild<OverlayDialog *>();
        return dialog && dialog->isVisible() && dialog->content() == content;
    }

    // Each discount the dialog applied, in order.
    std::vector<double> applied;
    std::vector<double> updated;
};

// A current discount of 0 leaves the entry empty while the value label reads 0. A non-zero one is
// entered with at least one decimal, so 10 reads 10.0 and 12.5 stays 12.5, and fixed mode is the
// starting mode.
TEST_F(CheckoutDialogsTest, DiscountStartsFromTheCurrentDiscountInFixedMode) {
    struct Case {
        double current;
        QString text, shown;
    };
    for (const Case &c : std::vector<Case>{{0, "", "0"}, {10, "10.0", "10.0"}, {12.5, "12.5", "12.5"}}) {
        DiscountDialog *d = openDiscount(c.current, 80);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->enteredText(), c.text);
        EXPECT_EQ(d->valueLabel()->text(), c.shown);
        EXPECT_EQ(d->unitLabel()->text(), "AED");
        EXPECT_FALSE(d->isPercentage());
        // Looked up by object name, since the close button is not found by its text.
        click(d->findChild<QPushButton *>("closeButton"));
        EXPECT_FALSE(isOpen(d));
    }
    EXPECT_TRUE(applied.empty()) << "closing applies nothing";
}

// Percentage mode takes the typed number as a share of the base, with no cap: 10 of 52.5 is 5.25,
// and 150 of 40 is 60, above the base. Fixed mode applies the typed amount as is, even above the
// base. A lone point, or no key at all, applies 0.
TEST_F(CheckoutDialogsTest, DiscountAppliesAnAmountOrAShareOfTheBaseUncapped) {
    struct Case {
        const char *what;
        bool percentage;
        std::vector<int> keys;
        double base, expected;
    };
    const std::vector<Case> cases = {
        {"fixed", false, {digit(5)}, 52.5, 5.0},
        {"fixed with decimals", false, {digit(2), kDot, digit(7), digit(5)}, 52.5, 2.75},
        {"ten percent", true, {digit(1), digit(0)}, 52.5, 5.25},
        {"over a hundred percent", true, {digit(1), digit(5), digit(0)}, 40.0, 60.0},
        {"an amount above the base", false, {digit(1), digit(0), digit(0)}, 60.0, 100.0},
        {"only a point", false, {kDot}, 60.0, 0.0},
        {"nothing typed", true, {}, 60.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so the size check counts only this case's Apply.
        applied.clear();
        DiscountDialog *d = openDiscount(0, c.base);
        // The dialog opens in fixed mode, so only percentage cases switch.
        if (c.percentage) click(buttonNamed(d, "Percentage (%)"));
        EXPECT_EQ(d->unitLabel()->text(), c.percentage ? "%" : "AED");
        press(d->keypad(), c.keys);
        click(buttonNamed(d, "Apply"));
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_DOUBLE_EQ(applied[0], c.expected);
        EXPECT_FALSE(isOpen(d));
    }
}

// Switching mode keeps the typed text and only changes how it is read: with base 200, 20 gives 40
// as a percentage and 20 as an amount. Remove applies 0 and closes.
TEST_F(CheckoutDialogsTest, DiscountModeSwitchKeepsTheTextAndRemoveAppliesZero) {
    DiscountDialog *d = openDiscount(0, 200);
    press(d->keypad(), {digit(2), digit(0)});
    click(buttonNamed(d, "Percentage (%)"));
    EXPECT_EQ(d->valueLabel()->text(), "20");
    EXPECT_DOUBLE_EQ(d->calculateDiscount(), 40.0);
    click(buttonNamed(d, "Fixed Amount"));
    EXPECT_EQ(d->valueLabel()->text(), "20");
    EXPECT_DOUBLE_EQ(d->calculateDiscount(), 20.0);
    click(buttonNamed(d, "Remove Discount"));
    EXPECT_EQ(applied, std::vector<double>{0.0});
    EXPECT_FALSE(isOpen(d));

    d = openDiscount(5, 200);
    // A click at (4, 4) lands on the overlay beside its content, which closes the dialog; nothing
    // is added to applied.
    QTest::mouseClick(window->findChild<OverlayDialog *>(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(isOpen(d));
    EXPECT_EQ(applied.size(), 1u) << "a tap beside applies nothing";
}

TEST_F(CheckoutDialogsTest, QuantityStartsWithTheWholeQuantity) {
    struct Case {
        double current;
        QString text;
    };
    for (const Case &c : std::vector<Case>{{1.0, "1.0"}, {2.5, "2.5"}, {1.5, "1.5"}, {0.125, "0.125"}}) {
        UpdateQuantityDialogWidget *q = openQuantity(c.current);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->quantityField()->text(), c.text);
        q->updateButton()->click();
        ASSERT_FALSE(updated.empty());
        // An exact comparison holds because 1.0, 2.5, 1.5 and 0.125 are all exact in binary
        // doubles.
        EXPECT_EQ(updated.back(), c.current) << "Update unchanged hands the same quantity back";
        EXPECT_FALSE(isOpen(q));
    }
    // The unit passed in is what the label named quantityUnit shows.
    UpdateQuantityDialogWidget *q = openQuantity(1.0, "kg");
    EXPECT_EQ(q->findChild<QLabel *>("quantityUnit")->text(), "kg");
}

TEST_F(CheckoutDialogsTest, QuantityButtonsAndKeypad) {
    struct Case {
        const char *what;
        double start;
        std::vector<QString> steps; // "+", "-", or a keypad key index as text
        QString text;
    };
    const std::vector<Case> cases = {
        {"plus", 1.0, {"+"}, "2.0"},
        {"minus stops at one", 1.0, {"-"}, "1.0"},
        {"minus below one is refused", 0.5, {"-"}, "0.5"},
        {"minus from one and a half", 1.5, {"-"}, "0.5"},
        {"digits are appended", 1.0, {QString::number(digit(5))}, "1.05"},
        {"plus on an emptied field counts from one", 1.0, {QString::number(kBack), QString::number(kBack),
                                                           QString::number(kBack), "+"}, "2.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UpdateQuantityDialogWidget *q = openQuantity(c.start);
        for (const QString &step : c.steps) {
            if (step == "+") click(q->plusButton());
            else if (step == "-") click(q->minusButton());
            else click(q->keypad()->key(step.toInt()));
        }
        EXPECT_EQ(q->quantityField()->text(), c.text);
        // Each case ends with a tap beside the dialog, so nothing is handed back and updated stays
        // empty.
        QTest::mouseClick(window->findChild<OverlayDialog *>(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(isOpen(q));
    }
    EXPECT_TRUE(updated.empty());
}

// Update refuses an empty field, a lone point and a zero, keeping the dialog open; 2.5 typed on
// the keys is accepted and closes it.
TEST_F(CheckoutDialogsTest, QuantityUpdateNeedsAPositiveNumber) {
    UpdateQuantityDialogWidget *q = openQuantity(1.0);
    // Three backspaces remove the three characters of the starting 1.0.
    q->keypad()->press(kBack);
    q->keypad()->press(kBack);
    q->keypad()->press(kBack);
    for (const std::vector<int> &keys : std::vector<std::vector<int>>{{}, {kDot}, {kZero}}) {
        // Cleared directly before each entry so the keys start from an empty field.
        q->quantityField()->clear();
        press(q->keypad(), keys);
        click(q->updateButton());
        EXPECT_TRUE(isOpen(q)) << "text " << q->quantityField()->text().toStdString();
    }
    EXPECT_TRUE(updated.empty());
    q->quantityField()->clear();
    press(q->keypad(), {digit(2), kDot, digit(5)});
    click(q->updateButton());
    EXPECT_EQ(updated, std::vector<double>{2.5});
    EXPECT_FALSE(isOpen(q));
}

// Every button in both dialogs must be neither default nor auto-default and must take no focus.
// That way the Return ending a scanned barcode cannot press one: Return on the quantity overlay
// leaves it open with nothing updated.
TEST_F(CheckoutDialogsTest, NoButtonTakesTheScannersEnter) {
    DiscountDialog *d = openDiscount(0, 10);
    for (QPushButton *b : d->findChildren<QPushButton *>()) {
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->text().toStdString();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    }
    click(d->findChild<QPushButton *>("closeButton"));
    UpdateQuantityDialogWidget *q = openQuantity(1.0);
    for (QPushButton *b : q->findChildren<QPushButton *>()) {
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->text().toStdString();
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
    }
    QTest::keyClick(window->findChild<OverlayDialog *>(), Qt::Key_Return);
    EXPECT_TRUE(isOpen(q));
    EXPECT_TRUE(updated.empty());
}

} // namespace
