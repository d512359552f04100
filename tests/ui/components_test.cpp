/*
 * Tests for the shared UI controls: currency text and sign, numeric keypad, decimal validator,
 * submit button, snack queue, action dialogs, tab and primary buttons, form width, empty-state
 * layout and text helpers. Most tests walk a table of cases through one control and print the
 * input on failure. Controls that need real layout, focus or painting go on a page pushed onto the
 * main window by the fixture. The others are built standalone. Store settings are written through
 * the database and waited on before building, because the currency sign is chosen at construction.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "components/common/action_dialog.h"
#include "components/common/activity_spinner.h"
#include "components/common/currency.h"
#include "components/common/decimal_input_formatter.h"
#include "components/common/elided_label.h"
#include "components/common/form_item.h"
#include "components/common/icons.h"
#include "components/common/labelled_icon_button.h"
#include "components/common/load_state.h"
#include "components/common/numeric_keypad.h"
#include "components/common/primary_button.h"
#include "components/common/screen_size.h"
#include "components/common/snack.h"
#include "components/common/snack_messenger.h"
#include "components/common/submit_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "ui_test_support.h"

using namespace tillora;

namespace {

class ComponentsTest : public test::UiTest {
protected:
    // Waits for the write to finish, so a Currency built on the next line already sees the new
    // code.
    void setCurrency(const QString &code) { wait(DB::main().put("branchCurrency", kevra::Value(code))); }

    // A page on the main window for controls that need to be on screen.
    QWidget *page() {
        // The layout constructor installs itself on the widget, so callers add controls through
        // host->layout().
        auto *widget = new QWidget;
        new QVBoxLayout(widget);
        navigator->push(widget);
        return widget;
    }
};

// ---- Currency ----

TEST(CurrencyAmount, FormatsAmounts) {
    struct Case {
        Currency::Amount amount;
        QString shown;
    };
    // Whole values drop their decimals ("12.0" gives "12"); others get exactly two. Text that does
    // not parse as a number comes back unchanged. 0.125 is exact in binary, so it is a true tie
    // and rounds up to 0.13.
    const Case cases[] = {
        {12.0, "12"},
        {12, "12"},
        {12.5, "12.50"},
        {"12.5", "12.50"},
        {"12.0", "12"},
        {" 7.10 ", "7.10"},
        {"1e3", "1000"},
        {0.125, "0.13"},   // a tie goes away from zero
        {2.675, "2.67"},   // the double lies below 2.675
        {-3.456, "-3.46"},
        {-0.0, "0"},
        {"999999999999999", "999999999999999"}, // whole texts stay exact up to what is shown
        // Past what is shown as a figure: a stored record from before numbers were checked.
        {"9007199254740993", "out of range"},
        {"9223372036854775807", "out of range"},
        {1e29, "out of range"},
        {"1e308", "out of range"},
        {"Infinity", "out of range"},
        {999999999.99, "999999999.99"},
        {1e9, "1000000000"},
        {"abc", "abc"},
        {"12,50", "12,50"},
        {"", ""},
    };
    for (const Case &c : cases) {
        const Currency::Amount &a = c.amount;
        // Calls the overload that matches what the variant holds, so both the double and the text
        // path are checked.
        const QString shown = std::holds_alternative<double>(a.value) ? formatCurrencyAmount(std::get<double>(a.value))
                                                                      : formatCurrencyAmount(std::get<QString>(a.value));
        EXPECT_EQ(shown, c.shown) << (std::holds_alternative<double>(a.value) ? QString::number(std::get<double>(a.value))
                                                                              : std::get<QString>(a.value))
                                         .toStdString();
    }
}

TEST_F(ComponentsTest, CurrencySignFollowsTheStoreSetting) {
    struct Case {
        std::optional<QString> setting;
        QString glyph; // empty: the code is shown as text
        int gap;
    };
    const Case cases[] = {
        {std::nullopt, QString(QChar(0xE002)), 3}, // AED when nothing is stored
        {"AED", QString(QChar(0xE002)), 3},
        {"OMR", QString(QChar(0xE003)), 15},
        {"SAR", QString(QChar(0xE001)), 0},
        {"USD", QString(), 0},
        {"aed", QString(), 0}, // codes are not case-folded
    };
    for (const Case &c : cases) {
        // Cases with no stored setting print "(none)" in failure messages.
        const QString label = c.setting.value_or("(none)");
        // The nullopt case must stay first. It skips the write, and once any later case stores a
        // code, the "nothing stored" default can no longer be seen.
        if (c.setting) setCurrency(*c.setting);
        Currency currency(12.5, QColor(Qt::red), 18, 16, std::nullopt);
        QLabel *symbol = currency.symbol();
        // The glyph is read from a widget property, and the gap after the sign from the label's
        // right margin.
        EXPECT_EQ(symbol->property("currencyGlyph").toString(), c.glyph) << label.toStdString();
        EXPECT_EQ(symbol->contentsMargins().right(), c.gap) << label.toStdString();
        // With no glyph the code itself is the label text. With a glyph the text is empty and a
        // drawn pixmap takes its place.
        if (c.glyph.isEmpty()) {
            EXPECT_EQ(symbol->text(), *c.setting);
        } else {
            EXPECT_TRUE(symbol->text().isEmpty());
            ASSERT_FALSE(symbol->pixmap().isNull()) << label.toStdString();
        }
        // The amount is formatted the same whatever the sign, 12.5 giving "12.50".
        EXPECT_EQ(currency.amountLabel()->text(), "12.50");
    }
}

TEST_F(ComponentsTest, CurrencyEmptyAmountShowsOnlyTheSign) {
    setCurrency("OMR");
    // An empty text amount leaves the amount label blank, but the OMR sign is still drawn.
    Currency currency(QString(), std::nullopt, 18, 16, std::nullopt);
    EXPECT_EQ(currency.amountLabel()->text(), "");
    EXPECT_FALSE(currency.symbol()->pixmap().isNull());
}

TEST_F(ComponentsTest, CurrencyAmountStyle) {
    setCurrency("USD");
    // With no weight given the amount is DemiBold. The amount uses its own pixel size (20), and
    // the sign uses the display family at its size (14).
    Currency semi(10, QColor(Qt::blue), 20, 14, std::nullopt);
    EXPECT_EQ(semi.amountLabel()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(semi.amountLabel()->font().pixelSize(), 20);
    EXPECT_EQ(semi.symbol()->font().pixelSize(), 14);
    EXPECT_EQ(semi.symbol()->font().family(), theme::displayFamily());
    // Weight 800 maps to QFont::ExtraBold.
    Currency bold(10, std::nullopt, 20, 14, 800);
    EXPECT_EQ(bold.amountLabel()->font().weight(), QFont::ExtraBold);
}

TEST(GetAptCurrency, SignIsColoured) {
    // The test owns the returned label and deletes it at the end.
    QLabel *sign = getAptCurrency("SAR", QColor(Qt::red), 24);
    const QImage image = sign->pixmap().toImage();
    bool red = false, other = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels below alpha 200 are edge or background and are skipped. Any opaque pixel that
            // is not strongly red counts as another colour and fails the test.
            if (c.alpha() < 200) continue;
            (c.red() > 200 && c.green() < 40 && c.blue() < 40 ? red : other) = true;
        }
    EXPECT_TRUE(red);
    EXPECT_FALSE(other);
    delete sign;
}

// ---- NumericKeypad ----

TEST(NumericKeypad, KeysAndTheirLabels) {
    QLineEdit field;
    NumericKeypad keypad(&field);
    // Key indices run across the rows: 9 is the point, 10 is zero, and the last key has no text.
    const QStringList labels = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", ""};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(keypad.key(k)->text(), labels[k]) << k;
    EXPECT_FALSE(keypad.key(NumericKeypad::kBackspace)->icon().isNull());
    // Keeps the keypad within the 400 px the gallery gives its amount field.
    EXPECT_LE(keypad.sizeHint().width(), 400);
}

TEST_F(ComponentsTest, NumericKeypadPresses) {
    struct Case {
        QString start;
        std::vector<int> keys;
        QString result;
    };
    constexpr int dot = 9, zero = 10, back = NumericKeypad::kBackspace;
    // A second point is ignored ("1.5" plus point and 5 gives "1.55"). Backspace on an empty field
    // does nothing. Index 8 is the "9" key, so "7", back, back, 8 ends as "9". The emoji is a
    // surrogate pair and is removed whole.
    const Case cases[] = {
        {"", {0, 1, 2}, "123"},
        {"", {zero, zero}, "00"},
        {"1", {dot, dot}, "1."},
        {"1.5", {dot, 4}, "1.55"},
        {"", {dot, 6}, ".7"},
        {"12", {back}, "1"},
        {"", {back, back}, ""},
        {"7", {back, back, 8}, "9"},
        {QString("1") + QString::fromUcs4(U"\U0001F600"), {back}, "1"}, // never half a character
    };
    QWidget *host = page();
    auto *field = new QLineEdit(host);
    auto *keypad = new NumericKeypad(field, host);
    host->layout()->addWidget(field);
    host->layout()->addWidget(keypad);
    // One field serves all cases; setText resets it before each.
    for (const Case &c : cases) {
        field->setText(c.start);
        for (int k : c.keys) QTest::mouseClick(keypad->key(k), Qt::LeftButton);
        EXPECT_EQ(field->text(), c.result) << c.start.toStdString();
        // After every press the cursor sits at the end of the text.
        EXPECT_EQ(field->cursorPosition(), field->text().size());
    }
}

TEST(NumericKeypad, BypassesTheFieldsFilter) {
    QLineEdit field;
    field.setValidator(priceFormatter());
    field.setText("1.25");
    NumericKeypad keypad(&field);
    // press(4) inserts "5" past the validator, giving three decimals that typing could not add.
    keypad.press(4);
    EXPECT_EQ(field.text(), "1.255");
}

TEST(NumericKeypad, ControllerGoneIsHarmless) {
    auto *field = new QLineEdit;
    // The keypad does not own the field. After the field is deleted, press does nothing and
    // controller() reports null.
    NumericKeypad keypad(field);
    delete field;
    keypad.press(0);
    EXPECT_EQ(keypad.controller(), nullptr);
}

// ---- DecimalInputFormatter ----

TEST(DecimalInputFormatter, AcceptsAndRefuses) {
    struct Case {
        QString text;
        int range;
        bool accepted;
    };
    // range is the number of decimals allowed after the point: -1 means no limit, and 0 still
    // accepts a trailing point. Only ASCII digits and at most one point pass; signs, spaces,
    // commas and exponents do not.
    const Case cases[] = {
        {"", 2, true},
        {"0", 2, true},
        {"12.34", 2, true},
        {"12.345", 2, false},
        {".", 2, true},
        {".5", 2, true},
        {"5.", 2, true},
        {"123456789012345678901234567890.5", 2, true}, // no limit before the point
        {"1.2.3", 2, false},
        {"..", 2, false},
        {"1a", 2, false},
        {"-1", 2, false},
        {"+1", 2, false},
        {" 1", 2, false},
        {"1,5", 2, false},
        {"1e5", 2, false},
        {QString::fromUtf8("\u0661\u0662"), 2, false}, // Arabic-Indic digits are not ASCII
        {"5.", 0, true},
        {"5.1", 0, false},
        {"1.2345", 4, true},
        {"1.23456", 4, false},
        {"1.23456", -1, true},
        {"1.2.3", -1, false},
    };
    for (const Case &c : cases) {
        DecimalInputFormatter formatter(c.range);
        QString text = c.text;
        // Puts the cursor at the end, as if the text had just been typed.
        int pos = int(text.size());
        EXPECT_EQ(formatter.validate(text, pos) == QValidator::Acceptable, c.accepted)
            << c.text.toStdString() << " range " << c.range;
        EXPECT_EQ(text, c.text); // never rewrites the text
    }
}

TEST_F(ComponentsTest, DecimalInputFormatterKeepsTheOldValueOfARefusedEdit) {
    struct Case {
        QString start;
        QString typed;
        QString result;
    };
    // Refused keys leave the field as it was: "1.5" plus "." stays "1.5", and "12" plus "a" stays
    // "12". A lone or trailing point is kept.
    const Case cases[] = {
        {"", "12.34", "12.34"},
        {"12.34", "5", "12.345"}, // a third decimal stays, for the field's reader to name
        {"1.5", ".", "1.5"},
        {"12", "a", "12"},
        {"", ".", "."},
        {"7", ".", "7."},
    };
    QWidget *host = page();
    auto *field = new QLineEdit(host);
    host->layout()->addWidget(field);
    field->setValidator(priceFormatter());
    field->setFocus();
    for (const Case &c : cases) {
        field->setText(c.start);
        // Moves the cursor to the end without selecting, so the keys append.
        field->end(false);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.result) << c.start.toStdString() << " + " << c.typed.toStdString();
    }
    // Empty text is acceptable, so deleting a full selection clears the field.
    field->setText("12.34");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "");
}

TEST(DecimalInputFormatter, PriceFormatterIsOneSharedFilter) {
    // Each call returns the same instance, so every price field shares one validator.
    EXPECT_EQ(priceFormatter(), priceFormatter());
}

// ---- SubmitButton ----

TEST_F(ComponentsTest, SubmitButtonStates) {
    struct Case {
        bool loading;
        bool disabled;
        bool pressable;
    };
    // Only a button that is neither loading nor disabled takes presses.
    const Case cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    QWidget *host = page();
    for (const Case &c : cases) {
        int presses = 0;
        // Arguments are the action, loading flag, label, full-width flag, disabled flag and
        // parent.
        auto *button = new SubmitButton([&presses] { ++presses; }, c.loading, "Save", false, c.disabled, host);
        host->layout()->addWidget(button);
        // Lets the layout size the button before its width and height are checked.
        QCoreApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        // A pressable button counts two: one from the mouse and one from Space with focus.
        EXPECT_EQ(presses, c.pressable ? 2 : 0) << c.loading << c.disabled;
        EXPECT_EQ(button->text(), c.loading ? "" : "Save");
        EXPECT_EQ(button->spinner()->isVisible(), c.loading);
        EXPECT_EQ(button->spinner()->isSpinning(), c.loading);
        EXPECT_EQ(button->height(), 50);
        EXPECT_EQ(button->width(), 150);
        // Each case removes its button, so the next one is laid out alone on the page.
        delete button;
    }
}

TEST_F(ComponentsTest, SubmitButtonAfterLoading) {
    QWidget *host = page();
    int presses = 0;
    // Built loading and full-width, then switched out of loading.
    auto *button = new SubmitButton([&presses] { ++presses; }, true, "Save", true, false, host);
    host->layout()->addWidget(button);
    QCoreApplication::processEvents();
    // Ending the load brings back the label, hides the spinner and lets the next click through.
    button->setLoading(false);
    EXPECT_EQ(button->text(), "Save");
    EXPECT_FALSE(button->spinner()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_GT(button->width(), 150); // full width
}

TEST_F(ComponentsTest, SubmitButtonGrowsToFitALongLabel) {
    QWidget *host = page();
    auto *hbox = new QHBoxLayout;
    static_cast<QVBoxLayout *>(host->layout())->addLayout(hbox);
    for (const QString &label : {QStringLiteral("Save"), QStringLiteral("Update Vendor"),
                                QStringLiteral("Update Purchase Order Details")}) {
        auto *button = new SubmitButton([] {}, false, label, false, false, host);
        hbox->addWidget(button);
        QCoreApplication::processEvents();
        // The button must fit the label plus 32 px. If the longest label measures 200 px, the
        // button is at least 232 px wide, never below 150.
        const int textWidth = button->fontMetrics().horizontalAdvance(label);
        EXPECT_GE(button->width(), 150) << label.toStdString();
        EXPECT_GE(button->width(), textWidth + 32) << label.toStdString(); // 16 padding each side
        // While loading the label is gone, but the button keeps its width.
        const int width = button->width();
        button->setLoading(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(button->width(), width) << label.toStdString();
    }
}

// ---- snack ----

TEST_F(ComponentsTest, SnackMessagesQueue) {
    // The messenger's signals are logged in order; secondShown holds the clock time when a snack
    // was shown.
    QStringList events;
    QElapsedTimer clock;
    qint64 secondShown = -1;
    snack("Saved");
    SnackMessenger *messenger = SnackMessenger::of(window.get());
    QObject::connect(messenger, &SnackMessenger::hidden, [&](const QString &m) { events << "hidden " + m; });
    QObject::connect(messenger, &SnackMessenger::shown, [&](const QString &m) {
        events << "shown " + m;
        secondShown = clock.elapsed();
    });
    clock.start(); // the first is on screen already, so this undercounts its time
    snack("Could not print", {.color = theme::failure(), .icon = icons::errorCircle()});

    // The second waits; the first stays on screen.
    ASSERT_NE(messenger->currentPill(), nullptr);
    // A second snack queues rather than replacing the one on screen.
    EXPECT_EQ(messenger->currentMessage(), "Saved");
    EXPECT_EQ(messenger->pendingCount(), 1);
    const QRect pill = messenger->currentPill()->geometry();
    EXPECT_TRUE(messenger->currentPill()->isVisible());
    // The pill is centred on the window to within a pixel, and its bottom edge lies in the
    // window's last 40 px.
    EXPECT_NEAR(pill.center().x(), window->width() / 2, 1);
    EXPECT_GT(pill.bottom(), window->height() - 40);
    EXPECT_LE(pill.bottom(), window->height());

    // Waits up to five seconds for the queue to move on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messenger->currentMessage() == "Could not print"; }, 5000));
    EXPECT_EQ(events, QStringList({"hidden Saved", "shown Could not print"}));
    // The first snack stayed up at least one full duration before the second was shown.
    EXPECT_GE(secondShown, SnackMessenger::kDurationMs);
    EXPECT_EQ(messenger->pendingCount(), 0);
    // With nothing queued, the last pill goes away and emits its hidden signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messenger->currentPill() == nullptr; }, 5000));
    EXPECT_EQ(events.last(), "hidden Could not print");
}

TEST_F(ComponentsTest, SnackOutlivesTheScreenThatCalledIt) {
    QWidget *screen = page();
    // The snack is raised while the page is being destroyed. The messenger belongs to the window,
    // so the message is still shown.
    QObject::connect(screen, &QObject::destroyed, [] { snack("Deleted"); });
    navigator->replaceAll(new QWidget);
    // Lets the replaced page's deletion run so the destroyed handler fires.
    settle();
    SnackMessenger *messenger = SnackMessenger::of(window.get());
    EXPECT_EQ(messenger->currentMessage(), "Deleted");
}

// ---- showActionDialog ----

TEST_F(ComponentsTest, ActionDialogConfirmLeavesClosingToTheAction) {
    int confirms = 0;
    auto *content = new QLabel("Delete this product?");
    // An action taking no arguments runs on confirm but leaves the dialog open.
    QPointer<OverlayDialog> dialog = showActionDialog(content, "Delete", [&confirms] { ++confirms; });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_TRUE(dialog->isVisible());
    // The overlay covers the whole window, while its content sits in a 400 px card.
    EXPECT_EQ(dialog->geometry(), window->rect());
    EXPECT_EQ(dialog->content()->width(), 400);
    EXPECT_NE(dialog->findChild<QLabel *>(), nullptr);
    QStringList labels;
    for (QLabel *l : dialog->findChildren<QLabel *>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Delete"));
    EXPECT_TRUE(labels.contains("Delete this product?"));

    auto *confirm = dialog->findChild<QPushButton *>("confirmButton");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Confirm");
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Two clicks run the action twice, and the dialog is still visible.
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(confirms, 2);
    EXPECT_TRUE(dialog && dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    // Cancel closes the dialog and deletes it, which nulls the QPointer.
    settle();
    EXPECT_FALSE(dialog);
}

TEST_F(ComponentsTest, ActionDialogActionClosesIt) {
    int results = -1;
    QPointer<OverlayDialog> dialog = showActionDialog(
        new QLabel("x"), "Sync", [](OverlayDialog &d) { d.accept(); }, {.confirmLabel = "Upload"});
    QObject::connect(dialog, &OverlayDialog::finished, [&results](int r) { results = r; });
    auto *confirm = dialog->findChild<QPushButton *>("confirmButton");
    EXPECT_EQ(confirm->text(), "Upload");
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(results, OverlayDialog::Accepted);
    settle();
    EXPECT_FALSE(dialog);
}

TEST_F(ComponentsTest, ActionDialogBarrierTap) {
    for (bool dismissable : {true, false}) {
        QPointer<OverlayDialog> dialog =
            showActionDialog(new QLabel("x"), "Title", [] {}, {.isDismissable = dismissable});
        // Inside the card: stays open either way.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().center());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        EXPECT_EQ(bool(dialog), !dismissable) << dismissable;
        // A dialog that stayed open is rejected so the next case starts on a clean window.
        if (dialog) dialog->reject();
        settle();
    }
}

TEST_F(ComponentsTest, ClosingADialogGivesTheFocusBackToWhereItWas) {
    QWidget *host = page();
    auto *field = new QLineEdit(host);
    host->layout()->addWidget(field);
    // The button would take focus next if the dialog did not restore it.
    auto *decoy = new QPushButton("Sync", host); // next in the focus chain
    host->layout()->addWidget(decoy);
    field->setFocus();
    settle();
    ASSERT_TRUE(field->hasFocus());
    QPointer<OverlayDialog> dialog = showActionDialog(new QLabel("x"), "Title", [] {});
    // Opening the dialog takes focus off the field.
    EXPECT_FALSE(field->hasFocus());
    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(dialog);
    // After closing, focus returns to the field, not to the next widget in the chain.
    EXPECT_TRUE(field->hasFocus());
}

// The dialog closes on the first click of a double click; the second press must not reach the
// button that lay behind it, while a later, separate click does.
TEST_F(ComponentsTest, TheRestOfADoubleClickThatClosedADialogGoesNowhere) {
    QWidget *host = page();
    int behind = 0;
    auto *button = new QPushButton("Behind", host);
    host->layout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, [&behind] { ++behind; });
    settle();
    const QPoint at = button->mapTo(window.get(), button->rect().center());
    struct Case {
        int gapMs; // from the closing release to the next press
        int clicksBehind;
    };
    // A press 100 ms after the close counts as the second half of a double click and is dropped. A
    // press after one full interval plus 50 ms is a new click and reaches the button.
    for (const Case c : {Case{100, 0}, Case{QApplication::doubleClickInterval() + 50, 1}}) {
        behind = 0;
        QPointer<OverlayDialog> dialog = showActionDialog(new QLabel("x"), "Title", [](OverlayDialog &d) { d.accept(); });
        auto *confirm = dialog->findChild<QPushButton *>("confirmButton");
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(!dialog || !dialog->isVisible());
        // QTest spaces clicks by its double-click interval; bring the next press as close as asked.
        QTest::lastMouseTimestamp += c.gapMs - QTest::mouseDoubleClickInterval;
        // Clicks whatever widget now lies under the button's centre, whether a leftover overlay or
        // the button itself.
        QWidget *target = window->childAt(at);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.get(), at));
        settle();
        EXPECT_EQ(behind, c.clicksBehind) << c.gapMs;
        QTest::mouseClick(button, Qt::LeftButton); // a separate click always lands
        EXPECT_EQ(behind, c.clicksBehind + 1) << c.gapMs;
    }
}

// ---- primaryButton, LabelledIconButton, formItem, isRectangularPos ----

TEST_F(ComponentsTest, PrimaryButtonPress) {
    int presses = 0;
    QWidget *host = page();
    // Arguments are the icon, label, action, options and parent.
    QPushButton *button = primaryButton(icons::check(), "Pay", [&presses] { ++presses; }, {}, host);
    host->layout()->addWidget(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(button->text(), "Pay");
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ComponentsTest, LabelledIconButtonFillShowsSelection) {
    QWidget *host = page();
    int taps = 0;
    auto *tab = new LabelledIconButton("Sales", icons::check(), [&taps] { ++taps; }, true, host);
    host->layout()->addWidget(tab);
    QCoreApplication::processEvents();
    // The tab has a fixed 90 px width.
    EXPECT_EQ(tab->width(), 90);
    const QPoint inside(10, tab->height() / 2);
    // Grabbed images are in device pixels, so the point is scaled. At ratio 2, (10, y) is read at
    // (20, 2y). A selected tab is filled with the brand colour there; after setSelected(false) it
    // is not.
    EXPECT_EQ(tab->grab().toImage().pixelColor(inside * tab->devicePixelRatioF()), theme::brand());
    tab->setSelected(false);
    EXPECT_NE(tab->grab().toImage().pixelColor(inside * tab->devicePixelRatioF()), theme::brand());
    QTest::mouseClick(tab, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tab->label(), "Sales");
}

TEST_F(ComponentsTest, FormItemIsThirtyPercentOfTheWindow) {
    QWidget *host = page();
    FormItem *item = formItem(new QLineEdit, host);
    host->layout()->addWidget(item);
    QCoreApplication::processEvents();
    // The form takes 30% of the window width: 0.3 × 1280 = 384, and after the resize 0.3 × 1400 =
    // 420. Its height is the child's plus 20.
    EXPECT_EQ(item->width(), 384);
    EXPECT_EQ(item->height(), item->child()->height() + 20);
    window->resize(1400, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(item->width(), 420);
}

TEST_F(ComponentsTest, IsRectangularPosAboveFourteenTwenty) {
    QWidget *host = page();
    struct Case {
        int width;
        bool wide;
    };
    // The layout counts as wide only above 1420 px: 1420 is not wide, 1421 is. Both overloads,
    // with and without a widget, agree.
    for (const Case c : {Case{1280, false}, Case{1420, false}, Case{1421, true}, Case{1920, true}}) {
        window->resize(c.width, 800);
        EXPECT_EQ(isRectangularPos(host), c.wide) << c.width;
        EXPECT_EQ(isRectangularPos(), c.wide) << c.width;
    }
}

// ---- text, title, br, brw ----

// A tall empty state keeps its icon, message and hint together in the middle, not spread over it.
TEST_F(ComponentsTest, ATallEmptyStateKeepsItsPiecesTogether) {
    LoadStateView state;
    state.resize(600, 700);
    state.showEmpty(QStringLiteral("No sales in March 2025"), icons::search(theme::textGrey()), QStringLiteral("Choose another month."));
    state.show();
    QTest::qWait(10);
    auto *message = state.findChild<QLabel *>(QStringLiteral("loadStateMessage"));
    auto *hint = state.findChild<QLabel *>(QStringLiteral("loadStateHint"));
    ASSERT_TRUE(message && hint && hint->isVisible());
    auto inState = [&](QWidget *w) { return QRect(w->mapTo(&state, QPoint(0, 0)), w->size()); };
    const QRect said = inState(message), hinted = inState(hint);
    // The message top and hint bottom stay within 120 px of each other on a 700 px tall view.
    EXPECT_LT(hinted.bottom() - said.top(), 120) << "the hint sits " << hinted.top() - said.bottom() << " px below the message";
    // The message's centre lies within 60 px of the view's middle (350).
    EXPECT_NEAR(said.center().y(), state.height() / 2, 60);
}

TEST(Text, SetsOnlyTheGivenStyle) {
    QLabel plain;
    // With no style given, the label keeps QLabel's default font, alignment and an empty style
    // sheet.
    std::unique_ptr<QLabel> unset(text("Hello"));
    EXPECT_EQ(unset->font(), plain.font());
    EXPECT_TRUE(unset->styleSheet().isEmpty());
    EXPECT_EQ(unset->alignment(), plain.alignment());

    // Weight 600 becomes DemiBold at 22 px, the font family is left alone, and the colour goes
    // into the style sheet.
    std::unique_ptr<QLabel> styled(text("Total", {.color = theme::brand(), .fontWeight = 600, .size = 22,
                                                  .textAlign = Qt::AlignRight}));
    EXPECT_EQ(styled->font().pixelSize(), 22);
    EXPECT_EQ(styled->font().weight(), QFont::DemiBold);
    EXPECT_EQ(styled->font().family(), plain.font().family());
    EXPECT_EQ(styled->alignment(), Qt::AlignRight);
    EXPECT_TRUE(styled->styleSheet().contains("#0d6646"));

    // title switches to the display family in bold and uses the given size.
    std::unique_ptr<QLabel> heading(title("Products", {.size = 25}));
    EXPECT_EQ(heading->font().weight(), QFont::Bold);
    EXPECT_EQ(heading->font().family(), theme::displayFamily());
    EXPECT_EQ(heading->font().pixelSize(), 25);
}

TEST(Text, EllipsisKeepsTheWholeText) {
    // With ellipsis overflow the helper returns an ElidedLabel. text() keeps the whole string, and
    // shownText() ends in an ellipsis once the label is too narrow.
    std::unique_ptr<QLabel> label(text("A very long product name indeed", {.overflow = TextOverflow::ellipsis}));
    label->resize(60, 20);
    EXPECT_EQ(label->text(), "A very long product name indeed");
    auto *elided = qobject_cast<ElidedLabel *>(label.get());
    ASSERT_NE(elided, nullptr);
    EXPECT_TRUE(elided->shownText().endsWith(QStringLiteral("…")));
}

TEST(Gaps, FixedSizes) {
    // br is fixed in height with zero width; brw is fixed in width with zero height.
    std::unique_ptr<QWidget> v(br(15)), h(brw(10));
    EXPECT_EQ(v->minimumSize(), QSize(0, 15));
    EXPECT_EQ(v->maximumSize(), QSize(0, 15));
    EXPECT_EQ(h->minimumSize(), QSize(10, 0));
    EXPECT_EQ(h->maximumSize(), QSize(10, 0));
}

} // namespace
