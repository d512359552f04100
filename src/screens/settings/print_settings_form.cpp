/*
 * Builds the settings half of the print page: a card for the stored default printer, the
 * open-drawer switch, and rows for printer type, page size and connection type. The card and the
 * switch are redrawn from PrintDB whenever a SettingsChanges watcher reports their key. A change
 * to the card's key is also passed on as storedPrinterChanged. Printer type and connection type
 * live only in this widget, while the page size is saved on each press and the drawer flag on each
 * switch request. A write failure, whether thrown at once or reported by its future, is shown with
 * showFailure.
 */
#include "screens/settings/print_settings_form.h"

#include <exception>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/common/messages.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/settings_changes.h"
#include "controllers/async.h"
#include "screens/more/addons/toggle_switch.h"
#include "screens/settings/print_controls.h"
#include "screens/settings/print_settings_icons.h"
#include "screens/settings/settings_icons.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

using namespace print_look;

namespace {

// Internal type keys compared against printerType_; the buttons show "Thermal" and "Inkjet"
// instead.
const QString kThermal = QStringLiteral("thermal");
const QString kInkjet = QStringLiteral("inkjet");

// A failed settings write is told; a good one needs no message (the page already shows it).
void reportFailure(QFuture<void> write) {
    // The callback runs on the UI thread once the write ends, and a successful write stays silent.
    onUiThread(write, [](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) showFailure(*error);
    });
}

} // namespace

// Built once on first call and returned by reference. The order is the order of the buttons, and
// the first entry is the size picked when switching to this type with a size it lacks.
const QStringList &PrintSettingsForm::thermalSizes() {
    static const QStringList sizes{QStringLiteral("58mm"), QStringLiteral("72mm"), QStringLiteral("80mm")};
    return sizes;
}

const QStringList &PrintSettingsForm::inkjetSizes() {
    static const QStringList sizes{QStringLiteral("A4"), QStringLiteral("A5")};
    return sizes;
}

PrintSettingsForm::PrintSettingsForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printSettingsForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Only the frame and its layout persist; rebuildCard empties the layout and refills it on each
    // call.
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("currentPrinterCard"));
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(18, 16, 18, 16);
    cardLayout_->setSpacing(0);
    column->addWidget(card_);
    column->addWidget(br(16, this));

    auto *drawerBox = new QFrame(this);
    drawerBox->setObjectName(QStringLiteral("drawerSetting"));
    theme::setLook(drawerBox, theme::Look::card);
    auto *drawerRow = new QHBoxLayout(drawerBox);
    drawerRow->setContentsMargins(18, 12, 18, 12);
    drawerRow->setSpacing(12);
    auto *drawerTexts = new QVBoxLayout;
    drawerTexts->setSpacing(3);
    QLabel *drawerTitle = plain(tillora::text(QStringLiteral("Open Cash Drawer After Print"),
                                              {.color = theme::textDark(), .fontWeight = 600, .size = theme::textLead}, drawerBox));
    drawerTitle->setObjectName(QStringLiteral("drawerTitle"));
    drawerTexts->addWidget(drawerTitle);
    QLabel *drawerLine = plain(tillora::text(QStringLiteral("Automatically open drawer when printing receipt"),
                                             {.color = theme::textGrey(), .size = theme::textCaption}, drawerBox));
    drawerLine->setObjectName(QStringLiteral("drawerSubtitle"));
    drawerTexts->addWidget(drawerLine);
    // Stays hidden and empty until reading the drawer flag fails.
    drawerFailure_ = plain(tillora::text(QString(), {.color = theme::failure(), .size = theme::textCaption}, drawerBox));
    drawerFailure_->setObjectName(QStringLiteral("drawerReadFailure"));
    drawerFailure_->setWordWrap(true);
    drawerFailure_->hide();
    drawerTexts->addWidget(drawerFailure_);
    drawerRow->addLayout(drawerTexts, 1);
    drawerSwitch_ = new ToggleSwitch(false, drawerBox);
    drawerSwitch_->setObjectName(QStringLiteral("drawerSwitch"));
    // The request is not applied to the switch here: setDrawerFlag saves it and then redraws the
    // switch from the stored value.
    connect(drawerSwitch_, &ToggleSwitch::changeRequested, this, &PrintSettingsForm::setDrawerFlag);
    drawerRow->addWidget(drawerSwitch_, 0, Qt::AlignVCenter);
    column->addWidget(drawerBox);
    column->addWidget(br(24, this));

    // Adds a heading and an empty row to the column and returns the row. The rebuild functions
    // fill the rows later.
    auto addRow = [this, column](const QString &headingText, int gapAfter) {
        column->addWidget(sectionHeading(headingText, this));
        column->addWidget(br(10, this));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        column->addLayout(row);
        column->addWidget(br(gapAfter, this));
        return row;
    };
    typeRow_ = addRow(QStringLiteral("Printer Type"), 22);
    sizeRow_ = addRow(QStringLiteral("Page Size"), 22);
    chipRow_ = addRow(QStringLiteral("Connection Type"), 26);

    // Redraws the card and tells the page, which re-marks its found printers.
    printerChanges_ = new SettingsChanges({setting_keys::defaultPrinter}, this);
    connect(printerChanges_, &SettingsChanges::changed, this, [this] {
        rebuildCard();
        emit storedPrinterChanged();
    });
    drawerChanges_ = new SettingsChanges({setting_keys::openDrawerAfterPrint}, this);
    connect(drawerChanges_, &SettingsChanges::changed, this, &PrintSettingsForm::rebuildDrawerSwitch);

    // The card and switch read their stored values first. reset then fills the three rows, which
    // exist by now.
    rebuildCard();
    rebuildDrawerSwitch();
    reset();
}

void PrintSettingsForm::reset() {
    // The screen shows what the receipts print at, so both read the one accessor. One that cannot
    // be read is told, and the default is shown for a choice that stores a good one.
    const ReadResult<QString> paper = readOrError(&PrintDB::getPaperSize);
    if (!paper.ok()) showFailure(readFailureText(QStringLiteral("the paper size"), paper.error));
    // A read with no value falls back to the paper size setting's own fallback.
    pageSize_ = paper.value.value_or(QString::fromUtf8(setting_keys::paperSize.fallback));
    // A stored sheet size belongs to the inkjet row; show it there rather than with nothing selected.
    printerType_ = inkjetSizes().contains(pageSize_) ? kInkjet : kThermal;
    // The connection type is not stored, so every reset puts it back on USB.
    connectionType_ = PrinterConnectionType::USB;
    rebuildTypeButtons();
    rebuildSizeButtons();
    rebuildChips();
}

bool PrintSettingsForm::isInkjet() const { return printerType_ == kInkjet; }

ReadResult<std::optional<StoredPrinter>> PrintSettingsForm::storedPrinter() {
    return readOrError([] { return PrintDB::getDefaultPrinter(); });
}

void PrintSettingsForm::rebuildCard() {
    // Emptied on every call, so each rebuild draws the card from scratch.
    clearLayout(cardLayout_);
    const ReadResult<std::optional<StoredPrinter>> read = storedPrinter();
    // Both a failed read and no stored printer end up empty here; read.ok() tells them apart
    // below.
    const std::optional<StoredPrinter> printer = read.value.value_or(std::nullopt);
    if (!printer) {
        // The property records whether the card shows a stored printer, alongside its look.
        card_->setProperty("stored", false);
        theme::setLook(card_, theme::Look::card);
        // An unreadable printer is not "none": the cashier is told why, and choosing one replaces it.
        const QString shown = read.ok() ? QStringLiteral("No printer selected")
                                        : readFailureText(QStringLiteral("the default printer"), read.error);
        QLabel *none = plain(tillora::text(
            shown, {.color = read.ok() ? theme::textGrey() : theme::failure(), .fontWeight = 500, .size = theme::textLabel}, card_));
        none->setObjectName(read.ok() ? QStringLiteral("noPrinterLabel") : QStringLiteral("printerReadFailure"));
        none->setWordWrap(true);
        cardLayout_->addWidget(none);
        return;
    }
    card_->setProperty("stored", true);
    theme::setLook(card_, theme::Look::chosenCard);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(iconLabel(settings_icons::printer(), 36, theme::brand(), card_), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *heading = plain(title(QStringLiteral("Current Printer"), {.color = theme::brand(), .size = theme::textTitle}, card_));
    heading->setObjectName(QStringLiteral("currentPrinterHeading"));
    texts->addWidget(heading);
    auto addLine = [this, texts](const QString &caption, const QString &value, const QString &name) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(plain(tillora::text(caption, {.color = theme::textGrey(), .size = theme::textBody}, card_)));
        // An empty stored name or address is shown as "Unknown".
        QLabel *shown = plain(tillora::text(value.isEmpty() ? QStringLiteral("Unknown") : value,
                                            {.color = theme::textDark(), .fontWeight = 700, .size = theme::textBody}, card_));
        shown->setObjectName(name);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(shown);
        line->addStretch(1);
        texts->addLayout(line);
    };
    addLine(QStringLiteral("Name: "), printer->name, QStringLiteral("currentPrinterName"));
    addLine(QStringLiteral("Address: "), printer->address, QStringLiteral("currentPrinterAddress"));
    row->addLayout(texts, 1);
    cardLayout_->addLayout(row);
}

void PrintSettingsForm::rebuildDrawerSwitch() {
    const ReadResult<bool> read = readOrError([] { return PrintDB::getOpenDrawerAfterPrint(); });
    // Unreadable, the switch shows off and says why; turning it stores a good value again.
    drawerSwitch_->setOn(read.value.value_or(false));
    drawerFailure_->setText(read.ok() ? QString() : readFailureText(QStringLiteral("the drawer setting"), read.error));
    drawerFailure_->setVisible(!read.ok());
}

void PrintSettingsForm::rebuildTypeButtons() {
    // The buttons are created once. Later calls only update the selection, with index 0 as thermal
    // and index 1 as inkjet, matching the array order.
    if (typeButtons_.isEmpty()) {
        const std::pair<QString, QString> types[] = {{QStringLiteral("Thermal"), kThermal},
                                                     {QStringLiteral("Inkjet"), kInkjet}};
        for (const auto &[label, type] : types) {
            auto *button = new PrintChoiceButton(label, QIcon(), PrintChoiceButton::Look::segment, this);
            button->setObjectName(QStringLiteral("printerTypeButton"));
            connect(button, &QAbstractButton::clicked, this, [this, type] { setPrinterType(type); });
            typeRow_->addWidget(button);
            typeButtons_ << button;
        }
        typeRow_->addStretch(1);
    }
    typeButtons_[0]->setSelected(printerType_ == kThermal);
    typeButtons_[1]->setSelected(printerType_ == kInkjet);
}

void PrintSettingsForm::rebuildSizeButtons() {
    // The size list for the current type decides which buttons should exist.
    const QStringList &sizes = printerType_ == kInkjet ? inkjetSizes() : thermalSizes();
    QStringList shown;
    for (PrintChoiceButton *b : sizeButtons_) shown << b->text();
    // The buttons are rebuilt only when their labels differ from that list. Example: thermal to
    // inkjet changes "58mm", "72mm", "80mm" to "A4", "A5", while a repeat call for the same type
    // keeps the existing buttons.
    if (shown != sizes) {
        clearLayout(sizeRow_);
        sizeButtons_.clear();
        for (const QString &size : sizes) {
            auto *button = new PrintChoiceButton(size, print_icons::pageSize(size), PrintChoiceButton::Look::segment, this);
            button->setObjectName(QStringLiteral("pageSizeButton"));
            connect(button, &QAbstractButton::clicked, this, [this, size] { choosePageSize(size); });
            sizeRow_->addWidget(button);
            sizeButtons_ << button;
        }
        sizeRow_->addStretch(1);
    }
    // A button is selected when its label equals pageSize_; this relies on the label being the
    // size text itself.
    for (PrintChoiceButton *b : sizeButtons_) b->setSelected(b->text() == pageSize_);
}

void PrintSettingsForm::rebuildChips() {
    if (chips_.isEmpty()) {
        const std::pair<QString, PrinterConnectionType> types[] = {
            {QStringLiteral("USB"), PrinterConnectionType::USB},
            {QStringLiteral("Bluetooth"), PrinterConnectionType::BLE},
            {QStringLiteral("Network"), PrinterConnectionType::NETWORK}};
        for (const auto &[label, type] : types) {
            auto *chip = new PrintChoiceButton(label, QIcon(), PrintChoiceButton::Look::chip, this);
            chip->setObjectName(QStringLiteral("connectionChip"));
            // Tapping the selected chip does not deselect it: one type is always chosen.
            connect(chip, &QAbstractButton::clicked, this, [this, type] {
                // Pressing the chip that is already selected does nothing, so it is not redrawn.
                if (connectionType_ == type) return;
                connectionType_ = type;
                rebuildChips();
            });
            chipRow_->addWidget(chip);
            chips_ << chip;
        }
        chipRow_->addStretch(1);
    }
    // This order must match the creation array so that chip i stands for order[i].
    const PrinterConnectionType order[] = {PrinterConnectionType::USB, PrinterConnectionType::BLE,
                                           PrinterConnectionType::NETWORK};
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(order[i] == connectionType_);
}

void PrintSettingsForm::setPrinterType(const QString &type) {
    printerType_ = type;
    const QStringList &sizes = type == kInkjet ? inkjetSizes() : thermalSizes();
    // Only shown: the stored size changes when a size is pressed.
    if (!sizes.contains(pageSize_)) pageSize_ = sizes.first();
    rebuildTypeButtons();
    rebuildSizeButtons();
}

void PrintSettingsForm::choosePageSize(const QString &size) {
    // The selection moves before the write finishes; a failed write is told but the selection
    // stays.
    pageSize_ = size;
    rebuildSizeButtons();
    try {
        // A throw at the call is caught below, while a failure of the future is told by
        // reportFailure.
        reportFailure(PrintDB::savePaperSize(size));
    } catch (...) {
        showFailure(errorText(std::current_exception()));
    }
}

void PrintSettingsForm::setDrawerFlag(bool open) {
    try {
        reportFailure(PrintDB::saveOpenDrawerAfterPrint(open));
    } catch (...) {
        showFailure(errorText(std::current_exception()));
    }
    // The switch shows the stored flag: moved by the box's change, or back when the write failed.
    rebuildDrawerSwitch();
}

} // namespace tillora
