/*
 * Shows the print settings page: a title, the settings form, a scan button and a list of printers
 * found by the search. Results travel from the search's devicesFound signal into found_, and
 * rebuildPrinters turns them into one entry per device, marking the one that matches the stored
 * default. Clicking an entry saves it as the default through PrintDB. The list is rebuilt again
 * whenever the form reports that the stored printer changed. Leaving the page through the
 * application stops the search and sets stale_, and the next such showing resets the form and the
 * search.
 */
#include "screens/settings/print_settings.h"

#include <exception>

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/print_db.h"
#include "screens/settings/print_settings_form.h"
#include "screens/settings/print_settings_icons.h"
#include "screens/settings/printer_search.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"

namespace tillora {

using namespace print_look;

PrintSettings::PrintSettings(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel *heading = title(QStringLiteral("Print Settings"), {.size = theme::textPage}, this);
    heading->setObjectName(QStringLiteral("printTitle"));
    column->addWidget(heading);
    column->addWidget(br(20, this));

    form_ = new PrintSettingsForm(this);
    column->addWidget(form_);
    // Rebuilt when the stored default changes so the default mark moves to the matching entry.
    connect(form_, &PrintSettingsForm::storedPrinterChanged, this, &PrintSettings::rebuildPrinters);

    search_ = new PrinterSearch(this);
    connect(search_, &PrinterSearch::scanningChanged, this, &PrintSettings::rebuildScanButton);
    // Each result replaces found_ wholesale rather than adding to it, and the list is redrawn from
    // it.
    connect(search_, &PrinterSearch::devicesFound, this, [this](const std::vector<PrinterDevice> &devices) {
        found_ = devices;
        rebuildPrinters();
    });

    auto *scanRow = new QHBoxLayout;
    scanRow->setContentsMargins(0, 0, 0, 0);
    scanButton_ = primaryButton(icons::search(), QStringLiteral("Scan for Printers"), [this] { onScanPressed(); },
                                {}, this);
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setMinimumWidth(220);
    scanButton_->setMinimumHeight(46);
    scanRow->addWidget(scanButton_);
    scanRow->addStretch(1);
    column->addLayout(scanRow);
    column->addWidget(br(24, this));

    printersHeading_ = sectionHeading(QStringLiteral("Printers"), this);
    printersHeading_->setObjectName(QStringLiteral("printersHeading"));
    column->addWidget(printersHeading_);
    printersBox_ = new QWidget(this);
    printersBox_->setObjectName(QStringLiteral("foundPrinters"));
    printersLayout_ = new QVBoxLayout(printersBox_);
    printersLayout_->setContentsMargins(0, 10, 0, 0);
    printersLayout_->setSpacing(8);
    column->addWidget(printersBox_);
    column->addStretch(1);

    // Runs last because it touches scanButton_, printersHeading_, printersBox_ and
    // printersLayout_, which must already exist.
    resetSearch();
}

// Runs before Qt deletes the children, so search_ is still alive here and can drop a running scan.
PrintSettings::~PrintSettings() { search_->abandon(); }

bool PrintSettings::isScanning() const { return search_->isScanning(); }
QFrame *PrintSettings::currentPrinterCard() const { return form_->currentPrinterCard(); }
ToggleSwitch *PrintSettings::drawerSwitch() const { return form_->drawerSwitch(); }
QList<PrintChoiceButton *> PrintSettings::printerTypeButtons() const { return form_->printerTypeButtons(); }
QList<PrintChoiceButton *> PrintSettings::pageSizeButtons() const { return form_->pageSizeButtons(); }
QList<PrintChoiceButton *> PrintSettings::connectionChips() const { return form_->connectionChips(); }

QList<FoundPrinterEntry *> PrintSettings::printerEntries() const {
    QList<FoundPrinterEntry *> out;
    // entries_ holds guarded pointers, so entries already deleted come back null and are left out.
    for (const QPointer<FoundPrinterEntry> &entry : entries_)
        if (entry) out << entry;
    return out;
}

void PrintSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after a minimise. Those
    // keep the page as it was; only a show by the application after such a hide starts afresh.
    if (event->spontaneous() || !stale_) return;
    form_->reset();
    resetSearch();
}

void PrintSettings::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    stale_ = true;
    search_->abandon();
}

void PrintSettings::resetSearch() {
    stale_ = false;
    // Ends the scan session, so late results or errors from the old scan are dropped and cannot
    // refill found_.
    search_->abandon();
    found_.clear();
    rebuildScanButton();
    rebuildPrinters();
}

void PrintSettings::rebuildScanButton() {
    const bool scanning = search_->isScanning();
    scanButton_->setText(scanning ? QStringLiteral("Stop Scanning") : QStringLiteral("Scan for Printers"));
    scanButton_->setIcon(icons::tinted(scanning ? print_icons::stop() : icons::search(), theme::onFill()));
}

void PrintSettings::rebuildPrinters() {
    clearLayout(printersLayout_);
    entries_.clear();
    printersHeading_->setVisible(!found_.empty());
    printersBox_->setVisible(!found_.empty());
    if (found_.empty()) return;
    // An unreadable default marks no entry; the card above says why.
    const std::optional<StoredPrinter> stored = PrintSettingsForm::storedPrinter().value.value_or(std::nullopt);
    for (const PrinterDevice &device : found_) {
        // A device is marked only when it has both a name and an address and both equal the stored
        // ones. A device missing either one is never marked.
        const bool isDefault = stored && device.name && device.address && *device.name == stored->name &&
                               *device.address == stored->address;
        auto *entry = new FoundPrinterEntry(device, isDefault, printersBox_);
        entry->setObjectName(QStringLiteral("printerEntry"));
        // The entry's click handler keeps its own copy, since found_ is replaced on the next
        // result.
        const PrinterDevice chosen = device;
        connect(entry, &QAbstractButton::clicked, this, [this, chosen] { choosePrinter(chosen); });
        printersLayout_->addWidget(entry);
        entries_ << entry;
    }
}

void PrintSettings::onScanPressed() {
    // Presses are ignored while a Bluetooth check or a stop is still pending.
    if (search_->isBusy()) return;
    if (search_->isScanning()) {
        search_->stop();
        return;
    }
    // Inkjet starts no scan; only the notice is shown.
    if (form_->isInkjet()) {
        showSuccess(QStringLiteral("Inkjet print option coming soon"));
        return;
    }
    search_->start(form_->connectionType());
}

void PrintSettings::choosePrinter(const PrinterDevice &device) {
    const QString name = device.name.value_or(QString());
    const QString address = device.address.value_or(QString());
    // An entry without a name or address cannot be stored as the default.
    if (name.isEmpty() || address.isEmpty()) {
        showFailure(QStringLiteral("Unknown printer"));
        return;
    }
    QFuture<void> saved;
    // Catches a throw before any future exists; a failure of the write itself is reported below.
    try {
        saved = PrintDB::saveDefaultPrinter(name, connectionTypeText(device.connectionType), address);
    } catch (...) {
        showFailure(errorText(std::current_exception()));
        return;
    }
    // Told once the write is done, so a failed save is not reported as saved.
    onUiThread(saved, [](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) showFailure(*error);
        else showSuccess(QStringLiteral("Printer saved"));
    });
}

} // namespace tillora
