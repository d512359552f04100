// Grabs the shared controls to PNG for looking at them; not a check. Run with
//   TILLORA_SHOTS=/some/dir tillora_ui_tests --gtest_also_run_disabled_tests --gtest_filter='*Gallery*'
#include <QBoxLayout>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "app/assets.h"
#include "components/common/action_dialog.h"
#include "components/common/currency.h"
#include "components/common/decimal_input_formatter.h"
#include "components/common/form_item.h"
#include "components/common/icons.h"
#include "components/common/labelled_icon_button.h"
#include "components/common/numeric_keypad.h"
#include "components/common/primary_button.h"
#include "components/common/snack.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/month_picker.h"
#include "ui_test_support.h"
#include "gallery_support.h"

using namespace tillora;

namespace {

// Uses the shared UI fixture, so the main window, navigator and wait helpers are ready before the
// grab.
class ComponentsGallery : public test::UiTest {};

TEST_F(ComponentsGallery, DISABLED_Grab) {
    // Every PNG below is saved into this folder.
    const QString out = test::brandedShots();

    // The page has no parent until the navigator push, so the whole grid shows only after every
    // control has been added.
    auto *pageWidget = new QWidget;
    auto *grid = new QGridLayout(pageWidget);
    grid->setContentsMargins(32, 28, 32, 28);
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(10);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    // The left column stacks text styles, buttons, currency rows, tabs and a form field with small
    // fixed gaps.
    left->addWidget(title("Shared controls", {.color = theme::brand(), .size = 28}));
    left->addWidget(br(6));
    left->addWidget(text("Plain text from the theme"));
    left->addWidget(text("Grey caption at 13", {.color = theme::textGrey(), .size = 13}));
    left->addWidget(text("A very long product name that does not fit into its box at all",
                         {.overflow = TextOverflow::ellipsis, .size = 15}));
    left->addWidget(br(18));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(primaryButton(icons::check(), "Confirm", [] {}));
    buttons->addWidget(primaryButton(icons::errorCircle(), "Delete", [] {}, {.backgroundColor = theme::failure()}));
    buttons->addWidget(textButton("Cancel"));
    buttons->addStretch();
    left->addLayout(buttons);
    left->addWidget(br(14));
    auto *submits = new QHBoxLayout;
    submits->setSpacing(10);
    // Three states side by side: idle, loading, and disabled through the fifth argument. The
    // full-width Checkout button below sets the fourth.
    submits->addWidget(new SubmitButton([] {}, false, "Save", false, false));
    submits->addWidget(new SubmitButton([] {}, true, "Save", false, false));
    submits->addWidget(new SubmitButton([] {}, false, "Save", false, true));
    submits->addStretch();
    left->addLayout(submits);
    left->addWidget(br(10));
    left->addWidget(new SubmitButton([] {}, false, "Checkout", true, false));
    left->addWidget(br(18));

    // Each code is written and waited on before its row's Currency widgets are built, so each row
    // shows that code's sign.
    for (const char *code : {"AED", "OMR", "SAR", "USD"}) {
        wait(DB::main().put("branchCurrency", kevra::Value(QString::fromLatin1(code))));
        auto *row = new QHBoxLayout;
        row->addWidget(text(QString::fromLatin1(code), {.color = theme::textGrey(), .size = 13}));
        row->addWidget(brw(12));
        // Arguments are the amount, colour, amount pixel size, sign pixel size and an optional
        // weight. 1234.5 is shown as "1234.50", and a text amount such as "n/a" is shown
        // unchanged.
        row->addWidget(new Currency(1234.5, theme::textDark(), 22, 20, std::nullopt));
        row->addWidget(brw(24));
        row->addWidget(new Currency(12, theme::brand(), 16, 14, 700));
        row->addWidget(brw(24));
        row->addWidget(new Currency("n/a", QColor(Qt::red), 16, 14, std::nullopt));
        row->addStretch();
        left->addLayout(row);
        left->addWidget(br(6));
    }
    left->addWidget(br(12));
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    // Only the first tab is built selected, so the grab shows one filled and two plain.
    tabs->addWidget(new LabelledIconButton("Billing", icons::checkCircle(), [] {}, true));
    tabs->addWidget(new LabelledIconButton("Sales", icons::infoCircle(), [] {}, false));
    tabs->addWidget(new LabelledIconButton("Customers", icons::errorCircle(), [] {}, false));
    tabs->addStretch();
    left->addLayout(tabs);
    left->addWidget(br(12));
    auto *price = new QLineEdit;
    price->setPlaceholderText("Price");
    // Gives the field the shared price validator.
    price->setValidator(priceFormatter());
    price->setMinimumHeight(40);
    left->addWidget(formItem(price));
    left->addStretch();
    grid->addLayout(left, 0, 0);

    auto *right = new QVBoxLayout;
    auto *amount = new QLineEdit("12.5");
    amount->setMinimumHeight(44);
    amount->setMaximumWidth(400);
    right->addWidget(amount);
    right->addWidget(br(10));
    // The keypad writes into the amount field above it.
    right->addWidget(new NumericKeypad(amount));
    right->addStretch();
    grid->addLayout(right, 0, 1, Qt::AlignTop);
    navigator->push(pageWidget);

    // The snack is raised before the first grab. The short wait lets it appear on the window.
    snack("Product saved");
    QTest::qWait(50);

    window->grab().save(out + "/controls.png");

    // The dialog is held through QPointer so the code can tell whether it still exists after it
    // closes.
    QPointer<OverlayDialog> dialog =
        showActionDialog(text("Delete \"Espresso\" from the catalogue?", {.size = 15, .textAlign = Qt::AlignCenter}),
                         "Delete product", [] {});
    QTest::qWait(50);
    window->grab().save(out + "/action_dialog.png");
    // Reject then settle lets the overlay close before the month picker opens over the same
    // window.
    dialog->reject();
    settle();

    // Only the dialog's look is wanted, so the returned future is never read; the dialog is closed
    // through its cancel button.
    auto future = showMonthPicker(window.get(), QDateTime(QDate(2020, 1, 1), QTime()),
                                  QDateTime(QDate(2025, 3, 17), QTime()), QDateTime(QDate(2025, 5, 20), QTime()));
    QTest::qWait(50);
    window->grab().save(out + "/month_picker.png");
    window->findChild<MonthPickerDialog *>()->cancelButton()->click();

    // The second snack queues behind the first. The two waits are spaced so one grab falls while
    // the failure pill shows and the next after the notice has taken its place.
    snack("Could not print", {.color = theme::failure(), .icon = icons::errorCircle()});
    snack("Printer is offline", {.color = theme::notice(), .icon = icons::infoCircle()});
    QTest::qWait(1700);
    window->grab().save(out + "/snack_failure.png");
    QTest::qWait(1600);
    window->grab().save(out + "/snack_notice.png");
    // Clears any application-wide style sheet so tests that run later in the same process get the
    // default look.
    qApp->setStyleSheet(QString());
}

} // namespace
