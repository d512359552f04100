#include "screens/settings/print_settings.h"

#include <exception>

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/settings_changes.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "kevra/box/box_listenable.h"
#include "kevra/future.h"
#include "screens/more/addons/toggle_switch.h"
#include "screens/settings/print_settings_icons.h"
#include "screens/settings/settings_icons.h"
#include "services/printer_service.h"
#include "utils/error_text.h"
#include "utils/future_failure.h"

namespace tillora {

namespace {

const QString kThermal = QStringLiteral("thermal");
const QString kInkjet = QStringLiteral("inkjet");

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QString rgba(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A failed settings write is told; a good one needs no message (the page already shows it).
void reportFailure(QFuture<void> write) {
    onUiThread(write, [](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) showFailure(*error);
    });
}

QString enumText(PrinterConnectionType type) {
    return QStringLiteral("PrinterConnectionType.") + connectionTypeText(type);
}

// Stops a scan whose page no longer follows it. The service stays alive until its stop is done.
void retire(std::shared_ptr<PrinterService> service) {
    QFuture<void> stopped;
    try {
        stopped = service->stopScan();
    } catch (...) {
        qDebug().noquote() << "Error stopping scan:" << errorText(std::current_exception());
        return;
    }
    // The service logs its own stop failures.
    onUiThread(stopped, [service](QFuture<void>) {});
}

// Takes a widget out of its layout at once and deletes it once its own signal (a tap that led
// here) has returned.
void discard(QWidget *widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) discard(w);
        if (QLayout *inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

QPixmap tintedPixmap(const QIcon &icon, int size, const QColor &color, qreal ratio) {
    QPixmap pixmap = icon.pixmap(QSize(size, size) * ratio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QLabel *iconLabel(const QIcon &icon, int size, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(tintedPixmap(icon, size, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QLabel *plain(QLabel *label) {
    label->setStyleSheet(label->styleSheet() + QStringLiteral(" background: transparent; border: none;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLabel *sectionHeading(const QString &content, QWidget *parent) {
    QLabel *label = title(content, {.color = theme::textDark(), .size = 17}, parent);
    label->setObjectName(QStringLiteral("printSectionHeading"));
    return label;
}

} // namespace

// ---- PrintChoiceButton ----

PrintChoiceButton::PrintChoiceButton(const QString &label, const QIcon &icon, Look look, QWidget *parent)
    : QAbstractButton(parent), icon_(icon), look_(look) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(theme::displayFont(look == Look::chip ? 14 : 15, 600));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrintChoiceButton::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize PrintChoiceButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    if (look_ == Look::chip) return {textWidth + 2 * 16 + 16 + 6, 36};
    const int iconPart = icon_.isNull() ? 0 : 22 + 8;
    return {std::max(112, textWidth + iconPart + 2 * 18), 46};
}

void PrintChoiceButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const bool hot = underMouse() || isDown();
    QColor fill;
    QColor edge;
    QColor ink;
    double radius;
    if (look_ == Look::chip) {
        radius = box.height() / 2;
        fill = selected_ ? theme::brand() : hot ? withAlpha(theme::brand(), 18) : QColor(Qt::white);
        edge = selected_ ? theme::brand() : theme::border();
        ink = selected_ ? QColor(Qt::white) : theme::textDark();
    } else {
        radius = 10;
        fill = selected_ ? withAlpha(theme::brand(), 30) : hot ? withAlpha(theme::brand(), 12) : QColor(Qt::white);
        edge = selected_ ? theme::brand() : theme::border();
        ink = selected_ ? theme::brand() : theme::textDark();
    }
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(edge, selected_ ? 1.5 : 1));
    painter.drawPath(path);

    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    QIcon icon = icon_;
    int iconSize = 22;
    if (look_ == Look::chip) {
        icon = selected_ ? icons::check() : QIcon();
        iconSize = 16;
    }
    const int iconPart = icon.isNull() ? 0 : iconSize + 6 + (look_ == Look::chip ? 0 : 2);
    const int contentWidth = iconPart + textWidth;
    int x = (width() - contentWidth) / 2;
    if (!icon.isNull()) {
        const QPixmap pixmap = tintedPixmap(icon, iconSize, ink, devicePixelRatioF());
        painter.drawPixmap(QPoint(x, (height() - iconSize) / 2), pixmap);
        x += iconPart;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- FoundPrinterEntry ----

FoundPrinterEntry::FoundPrinterEntry(const PrinterDevice &device, bool isDefault, QWidget *parent)
    : QAbstractButton(parent), device_(device), isDefault_(isDefault) {
    const QString name = device.name.value_or(QString());
    setText(name.isEmpty() ? QStringLiteral("Unknown Printer") : name);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    QLabel *icon = iconLabel(settings_icons::printer(), 24, theme::brand(), this);
    icon->setObjectName(QStringLiteral("printerEntryIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel *nameLabel = plain(tillora::text(text(), {.color = theme::textDark(), .fontWeight = 600,
                                                     .overflow = TextOverflow::ellipsis, .size = 15}, this));
    nameLabel->setObjectName(QStringLiteral("printerEntryName"));
    row->addWidget(nameLabel, 1, Qt::AlignVCenter);
    if (device.address && !device.address->isEmpty() && *device.address != text()) {
        QLabel *address = plain(tillora::text(*device.address, {.color = theme::textGrey(), .size = 13}, this));
        address->setObjectName(QStringLiteral("printerEntryAddress"));
        row->addWidget(address, 0, Qt::AlignVCenter);
    }
    if (isDefault) {
        auto *check = new QLabel(this);
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = print_icons::checkCircleFilled(theme::success()).pixmap(QSize(22, 22) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        check->setPixmap(pixmap);
        check->setFixedSize(22, 22);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setObjectName(QStringLiteral("printerEntryCheck"));
        row->addWidget(check, 0, Qt::AlignVCenter);
    }
}

QSize FoundPrinterEntry::sizeHint() const { return {360, 56}; }

void FoundPrinterEntry::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const bool hot = underMouse() || isDown();
    painter.fillPath(path, Qt::white);
    if (isDefault_ || hot) painter.fillPath(path, withAlpha(theme::brand(), isDown() ? 36 : hot ? 22 : 14));
    painter.setPen(QPen(isDefault_ ? withAlpha(theme::brand(), 110) : theme::border(), 1));
    painter.drawPath(path);
}

// ---- PrintSettings ----

const QStringList &PrintSettings::thermalSizes() {
    static const QStringList sizes{QStringLiteral("58mm"), QStringLiteral("72mm"), QStringLiteral("80mm")};
    return sizes;
}

const QStringList &PrintSettings::inkjetSizes() {
    static const QStringList sizes{QStringLiteral("A4"), QStringLiteral("A5")};
    return sizes;
}

QString PrintSettings::bluetoothIssueText(BluetoothIssueType issue) {
    switch (issue) {
    case BluetoothIssueType::notSupported:
        return QStringLiteral("Your device does not support Bluetooth. Please use a USB printer instead.");
    case BluetoothIssueType::disabled:
#ifdef Q_OS_WIN
        return QStringLiteral("Please enable Bluetooth in Windows Settings > Bluetooth & devices.");
#else
        return QStringLiteral("Please enable Bluetooth in your system's Bluetooth settings.");
#endif
    case BluetoothIssueType::permissionDenied:
        return QStringLiteral("Please grant Bluetooth permission in your device settings.");
    case BluetoothIssueType::unknown:
        break;
    }
    return QStringLiteral("An unknown error occurred. Please try restarting the app or your device.");
}

PrintSettings::PrintSettings(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printSettings"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QLabel *heading = title(QStringLiteral("Print Settings"), {.size = 26}, this);
    heading->setObjectName(QStringLiteral("printTitle"));
    column->addWidget(heading);
    column->addWidget(br(20, this));

    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("currentPrinterCard"));
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(18, 16, 18, 16);
    cardLayout_->setSpacing(0);
    column->addWidget(card_);
    column->addWidget(br(16, this));

    auto *drawerBox = new QFrame(this);
    drawerBox->setObjectName(QStringLiteral("drawerSetting"));
    drawerBox->setStyleSheet(QStringLiteral("#drawerSetting { background: #ffffff; border: 1px solid %1; border-radius: 12px; }")
                                 .arg(theme::css(theme::border())));
    auto *drawerRow = new QHBoxLayout(drawerBox);
    drawerRow->setContentsMargins(18, 12, 18, 12);
    drawerRow->setSpacing(12);
    auto *drawerTexts = new QVBoxLayout;
    drawerTexts->setSpacing(3);
    QLabel *drawerTitle = plain(tillora::text(QStringLiteral("Open Cash Drawer After Print"),
                                              {.color = theme::textDark(), .fontWeight = 600, .size = 16}, drawerBox));
    drawerTitle->setObjectName(QStringLiteral("drawerTitle"));
    drawerTexts->addWidget(drawerTitle);
    QLabel *drawerLine = plain(tillora::text(QStringLiteral("Automatically open drawer when printing receipt"),
                                             {.color = theme::textGrey(), .size = 13}, drawerBox));
    drawerLine->setObjectName(QStringLiteral("drawerSubtitle"));
    drawerTexts->addWidget(drawerLine);
    drawerRow->addLayout(drawerTexts, 1);
    drawerSwitch_ = new ToggleSwitch(false, drawerBox);
    drawerSwitch_->setObjectName(QStringLiteral("drawerSwitch"));
    connect(drawerSwitch_, &ToggleSwitch::changeRequested, this, &PrintSettings::setDrawerFlag);
    drawerRow->addWidget(drawerSwitch_, 0, Qt::AlignVCenter);
    column->addWidget(drawerBox);
    column->addWidget(br(24, this));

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

    printerChanges_ = new SettingsChanges({setting_keys::defaultPrinter}, this);
    connect(printerChanges_, &SettingsChanges::changed, this, [this] {
        rebuildCard();
        rebuildPrinters();
    });
    drawerChanges_ = new SettingsChanges({setting_keys::openDrawerAfterPrint}, this);
    connect(drawerChanges_, &SettingsChanges::changed, this, &PrintSettings::rebuildDrawerSwitch);

    rebuildCard();
    rebuildDrawerSwitch();
    resetState();
}

PrintSettings::~PrintSettings() { leave(); }

QList<FoundPrinterEntry *> PrintSettings::printerEntries() const {
    QList<FoundPrinterEntry *> out;
    for (const QPointer<FoundPrinterEntry> &entry : entries_)
        if (entry) out << entry;
    return out;
}

void PrintSettings::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous() && stale_) resetState();
}

void PrintSettings::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) leave();
}

void PrintSettings::resetState() {
    stale_ = false;
    busy_ = false;
    scanning_ = false;
    pageSize_ = PrintConfigs::paperSize();
    // A stored sheet size belongs to the inkjet row; show it there rather than with nothing selected.
    printerType_ = inkjetSizes().contains(pageSize_) ? kInkjet : kThermal;
    connectionType_ = PrinterConnectionType::USB;
    found_.clear();
    rebuildTypeButtons();
    rebuildSizeButtons();
    rebuildChips();
    rebuildScanButton();
    rebuildPrinters();
}

QObject *PrintSettings::scanSession() {
    if (!scanSession_) scanSession_ = new QObject(this);
    return scanSession_;
}

QObject *PrintSettings::newScanSession() {
    endScanSession();
    return scanSession();
}

void PrintSettings::endScanSession() { delete scanSession_.data(); }

void PrintSettings::leave() {
    stale_ = true;
    endScanSession();
    busy_ = false;
    scanning_ = false;
    if (scanService_) retire(std::shared_ptr<PrinterService>(std::move(scanService_)));
}

std::optional<StoredPrinter> PrintSettings::storedPrinter() const {
    try {
        return PrintDB::getDefaultPrinter();
    } catch (...) {
        // A value the page cannot read counts as no printer; choosing one replaces it.
        qDebug().noquote() << "Unreadable default printer:" << errorText(std::current_exception());
        return std::nullopt;
    }
}

void PrintSettings::rebuildCard() {
    clearLayout(cardLayout_);
    const std::optional<StoredPrinter> printer = storedPrinter();
    if (!printer) {
        card_->setProperty("stored", false);
        card_->setStyleSheet(QStringLiteral("#currentPrinterCard { background: #ffffff; border: 1px solid %1;"
                                            " border-radius: 12px; }")
                                 .arg(theme::css(theme::border())));
        QLabel *none = plain(tillora::text(QStringLiteral("No printer selected"),
                                           {.color = theme::textGrey(), .fontWeight = 500, .size = 15}, card_));
        none->setObjectName(QStringLiteral("noPrinterLabel"));
        cardLayout_->addWidget(none);
        return;
    }
    card_->setProperty("stored", true);
    card_->setStyleSheet(QStringLiteral("#currentPrinterCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                             .arg(rgba(withAlpha(theme::brand(), 20)), rgba(withAlpha(theme::brand(), 90))));
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(iconLabel(settings_icons::printer(), 36, theme::brand(), card_), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *heading = plain(title(QStringLiteral("Current Printer"), {.color = theme::brand(), .size = 17}, card_));
    heading->setObjectName(QStringLiteral("currentPrinterHeading"));
    texts->addWidget(heading);
    auto addLine = [this, texts](const QString &caption, const QString &value, const QString &name) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(plain(tillora::text(caption, {.color = theme::textGrey(), .size = 14}, card_)));
        QLabel *shown = plain(tillora::text(value.isEmpty() ? QStringLiteral("Unknown") : value,
                                            {.color = theme::textDark(), .fontWeight = 700, .size = 14}, card_));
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

void PrintSettings::rebuildDrawerSwitch() {
    bool open = false;
    try {
        open = PrintDB::getOpenDrawerAfterPrint();
    } catch (...) {
        qDebug().noquote() << "Unreadable drawer setting:" << errorText(std::current_exception());
    }
    drawerSwitch_->setOn(open);
}

void PrintSettings::rebuildTypeButtons() {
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

void PrintSettings::rebuildSizeButtons() {
    const QStringList &sizes = printerType_ == kInkjet ? inkjetSizes() : thermalSizes();
    QStringList shown;
    for (PrintChoiceButton *b : sizeButtons_) shown << b->text();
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
    for (PrintChoiceButton *b : sizeButtons_) b->setSelected(b->text() == pageSize_);
}

void PrintSettings::rebuildChips() {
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
                if (connectionType_ == type) return;
                connectionType_ = type;
                rebuildChips();
            });
            chipRow_->addWidget(chip);
            chips_ << chip;
        }
        chipRow_->addStretch(1);
    }
    const PrinterConnectionType order[] = {PrinterConnectionType::USB, PrinterConnectionType::BLE,
                                           PrinterConnectionType::NETWORK};
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(order[i] == connectionType_);
}

void PrintSettings::rebuildScanButton() {
    scanButton_->setText(scanning_ ? QStringLiteral("Stop Scanning") : QStringLiteral("Scan for Printers"));
    scanButton_->setIcon(icons::tinted(scanning_ ? print_icons::stop() : icons::search(), Qt::white));
}

void PrintSettings::rebuildPrinters() {
    clearLayout(printersLayout_);
    entries_.clear();
    printersHeading_->setVisible(!found_.empty());
    printersBox_->setVisible(!found_.empty());
    if (found_.empty()) return;
    const std::optional<StoredPrinter> stored = storedPrinter();
    for (const PrinterDevice &device : found_) {
        const bool isDefault = stored && device.name && device.address && *device.name == stored->name &&
                               *device.address == stored->address;
        auto *entry = new FoundPrinterEntry(device, isDefault, printersBox_);
        entry->setObjectName(QStringLiteral("printerEntry"));
        const PrinterDevice chosen = device;
        connect(entry, &QAbstractButton::clicked, this, [this, chosen] { choosePrinter(chosen); });
        printersLayout_->addWidget(entry);
        entries_ << entry;
    }
}

void PrintSettings::setPrinterType(const QString &type) {
    printerType_ = type;
    const QStringList &sizes = type == kInkjet ? inkjetSizes() : thermalSizes();
    // Only shown: the stored size changes when a size is pressed.
    if (!sizes.contains(pageSize_)) pageSize_ = sizes.first();
    rebuildTypeButtons();
    rebuildSizeButtons();
}

void PrintSettings::choosePageSize(const QString &size) {
    pageSize_ = size;
    rebuildSizeButtons();
    try {
        reportFailure(PrintDB::savePaperSize(size));
    } catch (...) {
        showFailure(errorText(std::current_exception()));
    }
}

void PrintSettings::setDrawerFlag(bool open) {
    try {
        reportFailure(PrintDB::saveOpenDrawerAfterPrint(open));
    } catch (...) {
        showFailure(errorText(std::current_exception()));
    }
    // The switch shows the stored flag: moved by the box's change, or back when the write failed.
    rebuildDrawerSwitch();
}

void PrintSettings::onScanPressed() {
    if (busy_) return;
    if (scanning_) {
        stopScan();
        return;
    }
    if (printerType_ == kInkjet) {
        showSuccess(QStringLiteral("Inkjet print option coming soon"));
        return;
    }
    const PrinterConnectionType type = connectionType_;
    if (type != PrinterConnectionType::BLE) {
        startScan(type);
        return;
    }
    busy_ = true;
    auto bluetooth = std::make_shared<BluetoothService>();
    QFuture<BluetoothCheckResult> check = attempt([&] { return bluetooth->checkBluetoothAvailability(); });
    // Dropped when the page was left meanwhile.
    whenDone(scanSession(), check, [this, bluetooth](QFuture<BluetoothCheckResult> done) {
        busy_ = false;
        BluetoothCheckResult result{false, BluetoothIssueType::unknown};
        try {
            result = done.result();
        } catch (...) {
            qDebug().noquote() << "Error checking Bluetooth availability:" << errorText(std::current_exception());
        }
        if (!result.isAvailable) {
            showFailure(QStringLiteral("Bluetooth is not available"));
            if (result.issue) showNotice(bluetoothIssueText(*result.issue));
            return;
        }
        startScan(PrinterConnectionType::BLE);
    });
}

void PrintSettings::startScan(PrinterConnectionType type) {
    scanning_ = true;
    qDebug().noquote() << QStringLiteral("Scanning for printers (%1)").arg(enumText(type));
    // The session is a child of the page: alive means both the page and this scan still are.
    const QPointer<QObject> session(newScanSession());
    scanService_ = std::make_unique<PrinterService>();
    rebuildScanButton();
    PrinterService *service = scanService_.get();
    try {
        service->startScan(
            [this, session](const QString &error) {
                if (session) onScanError(error);
            },
            [this, session](const std::vector<PrinterDevice> &devices) {
                if (!session) return;
                found_ = devices;
                rebuildPrinters();
            },
            {type});
    } catch (...) {
        if (session) onScanError(errorText(std::current_exception()));
    }
}

void PrintSettings::stopScan() {
    if (!scanService_) {
        scanning_ = false;
        endScanSession();
        rebuildScanButton();
        return;
    }
    busy_ = true;
    std::shared_ptr<PrinterService> service(std::move(scanService_));
    QFuture<void> stopped = attempt([&] { return service->stopScan(); });
    onUiThread(stopped, [service](QFuture<void> done) {
        if (const std::optional<QString> error = failureOf(done)) qDebug().noquote() << "Error stopping scan:" << *error;
    });
    whenDone(scanSession(), stopped, [this](QFuture<void>) {
        busy_ = false;
        scanning_ = false;
        endScanSession();
        rebuildScanButton();
    });
}

void PrintSettings::onScanError(const QString &error) {
    scanning_ = false;
    endScanSession();
    rebuildScanButton();
    showFailure(QStringLiteral("Error scanning for printers: ") + error);
    // A failed scan keeps no subscription, so the next scan does not add a second one. The stop
    // waits a turn: the error may come from inside the service's own start.
    if (scanService_) {
        std::shared_ptr<PrinterService> service(std::move(scanService_));
        QTimer::singleShot(0, QCoreApplication::instance(), [service] { retire(service); });
    }
}

void PrintSettings::choosePrinter(const PrinterDevice &device) {
    const QString name = device.name.value_or(QString());
    const QString address = device.address.value_or(QString());
    if (name.isEmpty() || address.isEmpty()) {
        showFailure(QStringLiteral("Unknown printer"));
        return;
    }
    QFuture<void> saved;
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
