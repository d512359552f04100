/*
 * Builds the full-page form that creates a new purchase or edits a stored one, then writes the
 * result through PurchaseDB. The constructor copies the vendor, lines and tax rate of the edited
 * purchase into page state and builds the widgets. It then calls refreshVendor and rebuildItems so
 * the selector, item table and summary show that state. Every change to the lines goes through
 * addItem or removeItem, which replace items_ and rebuild the table and summary; edits to the tax
 * field update taxRate_ and the summary. savePurchase validates, builds the Purchase, stores it
 * asynchronously and ends in closePage, which closes only once and reports whether a save
 * happened.
 */
#include "screens/purchases/add_edit_purchase.h"

#include <cmath>

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/messages.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/app_context.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "db/purchase_db.h"
#include "db/vendor_db.h"
#include "screens/purchases/add_item_dialog.h"
#include "screens/purchases/purchase_widgets.h"
#include "screens/purchases/selection_dialog.h"
#include "utils/clock.h"
#include "utils/future_failure.h"
#include "utils/millis_id.h"
#include "utils/formatting.h"
#include "utils/number_field.h"
#include "utils/number_text.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// Fixed width of the summary card on the right; the scrollable sections take the rest of the row.
constexpr int kSummaryWidth = 350;
// Relative widths of product, quantity, unit price, total and the delete button.
constexpr int kColumnStretch[] = {30, 15, 15, 15, 8};

// Bold grey caption used for row 0 of the items grid.
QLabel *tableHeader(const QString &content, QWidget *parent) {
    return text(content, {.color = theme::textGrey(), .fontWeight = 700, .size = theme::textCaption}, parent);
}

// Each item cell carries the object name tableCell, which rowTexts searches for; long text is
// elided instead of widening its column.
QLabel *tableCell(const QString &content, QWidget *parent) {
    QLabel *label = text(content, {.color = theme::textDark(), .overflow = TextOverflow::ellipsis, .size = theme::textBody}, parent);
    label->setObjectName(QStringLiteral("tableCell"));
    return label;
}

// Builds one label and amount line of the summary card and hands the Currency widget back through
// amount, and the label through labelOut when it is non-null, so refreshSummary can rewrite them
// later; bold picks the larger brand-coloured style used for Total.
QWidget *summaryRow(const QString &label, Currency *&amount, QLabel **labelOut, bool bold, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *name = text(label, {.color = theme::textDark(), .fontWeight = bold ? 700 : 500, .size = double(bold ? theme::textTitle : theme::textLabel)}, row);
    if (labelOut) *labelOut = name;
    layout->addWidget(name, 1);
    amount = new Currency(0.0, bold ? theme::brand() : theme::textDark(), bold ? 18 : 15, bold ? 16 : 13,
                          bold ? 700 : 600, row);
    layout->addWidget(amount);
    return row;
}

} // namespace

// Order matters here: page state is filled first and widgets after, and the refresh calls come
// last because refreshSummary writes into summary widgets that are built near the end.
AddEditPurchase::AddEditPurchase(std::optional<Purchase> purchase, std::function<void(bool)> onClosed, QWidget *parent)
    : QWidget(parent), purchase_(std::move(purchase)), onClosed_(std::move(onClosed)) {
    setObjectName(QStringLiteral("addEditPurchase"));
    setStyleSheet(theme::sheet(QStringLiteral("#addEditPurchase { background: @panelGround; }")));
    setAttribute(Qt::WA_StyledBackground);
    // When editing, only the vendor is looked up; if that read fails or finds no vendor, vendor_
    // stays empty and the selector asks for one, so a save needs a new choice. Items and rate are
    // copied so changes stay local until savePurchase.
    if (purchase_) {
        const ReadResult<std::optional<Vendor>> read =
            readOrError([&] { return VendorDB::getVendor(purchase_->vendorId); });
        if (read.ok()) vendor_ = *read.value;
        items_ = purchase_->items;
        taxRate_ = purchase_->taxRate;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 20);
    column->setSpacing(14);
    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(icons::chevronLeft(theme::textDark()), QString(), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    back->setIconSize(QSize(24, 24));
    back->setCursor(Qt::PointingHandCursor);
    // Back acts like Cancel: the page closes without a save, so onClosed gets false.
    connect(back, &QPushButton::clicked, this, [this] { closePage(false); });
    bar->addWidget(back);
    QLabel *heading = title(purchase_ ? QStringLiteral("Edit Purchase") : QStringLiteral("New Purchase"),
                            {.color = theme::textDark(), .size = theme::textFigure}, this);
    heading->setObjectName(QStringLiteral("pageTitle"));
    bar->addWidget(heading, 1);
    column->addLayout(bar);

    auto *main = new QHBoxLayout;
    main->setSpacing(20);
    auto *scroll = scrollArea(this, {.transparent = true});
    auto *sections = new QWidget;
    sections->setObjectName(QStringLiteral("purchaseSections"));
    theme::setLook(sections, theme::Look::clear);
    auto *sectionColumn = new QVBoxLayout(sections);
    sectionColumn->setContentsMargins(0, 0, 6, 0);
    sectionColumn->setSpacing(16);

    vendorSelector_ = new QPushButton(sections);
    vendorSelector_->setObjectName(QStringLiteral("vendorSelector"));
    vendorSelector_->setCursor(Qt::PointingHandCursor);
    vendorSelector_->setFixedHeight(60);
    vendorSelector_->setAutoDefault(false);
    theme::setLook(vendorSelector_, theme::Look::selector);
    theme::setPixelSize(vendorSelector_, theme::textLabel);
    connect(vendorSelector_, &QPushButton::clicked, this, &AddEditPurchase::openVendorPicker);
    sectionColumn->addWidget(section(QStringLiteral("Vendor Information"), vendorSelector_, nullptr, sections));

    // itemsBox_ holds only what rebuildItems puts in its layout: either the placeholder label or
    // the items grid.
    itemsBox_ = new QWidget(sections);
    new QVBoxLayout(itemsBox_);
    itemsBox_->layout()->setContentsMargins(0, 0, 0, 0);
    addItem_ = purchase_ui::outlineButton(icons::plus(theme::brand()), QStringLiteral("Add Item"), theme::brand(), sections);
    addItem_->setObjectName(QStringLiteral("addItemButton"));
    connect(addItem_, &QPushButton::clicked, this, &AddEditPurchase::openItemDialog);
    sectionColumn->addWidget(section(QStringLiteral("Purchase Items"), itemsBox_, addItem_, sections));

    auto *extra = new QWidget(sections);
    auto *extraColumn = new QVBoxLayout(extra);
    extraColumn->setContentsMargins(0, 0, 0, 0);
    extraColumn->setSpacing(6);
    extraColumn->addWidget(text(QStringLiteral("Tax Rate (%)"), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textCaption}, extra));
    taxField_ = purchase_ui::field(QStringLiteral("Tax Rate (%)"), extra);
    taxField_->setObjectName(QStringLiteral("taxRateField"));
    taxField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    taxMessage_ = text(QString(), {.color = theme::failure(), .size = theme::textSmall}, extra);
    taxMessage_->setObjectName(QStringLiteral("taxRateMessage"));
    // The initial rate is written before the textChanged connection, so this setText does not
    // reach the handler; readTaxRate is called directly to set taxRate_ and any refusal, while
    // refreshSummary must wait until the summary widgets exist.
    taxField_->setText(plainNumberText(taxRate_));
    readTaxRate(taxField_->text());
    // Each edit re-reads the rate and recomputes the summary, so a refused rate shows its message
    // at once.
    connect(taxField_, &QLineEdit::textChanged, this, [this](const QString &typed) {
        readTaxRate(typed);
        refreshSummary();
    });
    extraColumn->addWidget(taxField_);
    extraColumn->addWidget(taxMessage_);
    extraColumn->addWidget(br(6, extra));
    extraColumn->addWidget(text(QStringLiteral("Notes"), {.color = theme::textDark(), .fontWeight = 600, .size = theme::textCaption}, extra));
    notes_ = new QPlainTextEdit(extra);
    notes_->setObjectName(QStringLiteral("notesField"));
    notes_->setFixedHeight(84);
    notes_->setPlainText(purchase_ ? purchase_->notes : QString());
    theme::setLook(notes_, theme::Look::field);
    theme::setPixelSize(notes_, theme::textBody);
    extraColumn->addWidget(notes_);
    sectionColumn->addWidget(section(QStringLiteral("Additional Information"), extra, nullptr, sections));
    sectionColumn->addStretch(1);
    scroll->setWidget(sections);
    main->addWidget(scroll, 1);

    QFrame *summary = purchase_ui::card(QStringLiteral("purchaseSummary"), this);
    summary->setFixedWidth(kSummaryWidth);
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(20, 18, 20, 18);
    summaryColumn->setSpacing(12);
    summaryColumn->addWidget(title(QStringLiteral("Purchase Summary"), {.color = theme::brand(), .size = theme::textTitle}, summary));
    summaryColumn->addWidget(summaryRow(QStringLiteral("Subtotal"), subtotal_, nullptr, false, summary));
    // The tax label text is only a placeholder; refreshSummary, reached through rebuildItems at
    // the end of the constructor, replaces it with the current rate.
    summaryColumn->addWidget(summaryRow(QStringLiteral("Tax (0.0%)"), tax_, &taxLabel_, false, summary));
    taxLabel_->setObjectName(QStringLiteral("taxLabel"));
    auto *rule = new QFrame(summary);
    rule->setFixedHeight(1);
    theme::setLook(rule, theme::Look::divider);
    summaryColumn->addWidget(rule);
    summaryColumn->addWidget(summaryRow(QStringLiteral("Total"), total_, nullptr, true, summary));
    summaryColumn->addWidget(br(8, summary));
    // Each save button calls savePurchase with its own received flag and is kept in saveButtons_
    // so setSaving can disable all of them while a write runs.
    auto addSave = [&](const QString &label, bool received, const QColor &colour) {
        QPushButton *button = primaryButton(icons::check(theme::onFill()), label, [this, received] { savePurchase(received); },
                                            {.backgroundColor = colour}, summary);
        button->setObjectName(QStringLiteral("saveButton"));
        // A lone "&" would be taken for a shortcut mark and drawn as an underscore.
        button->setText(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The accessible name keeps the raw label, without the doubled ampersand.
        button->setAccessibleName(label);
        button->setMinimumHeight(46);
        saveButtons_ << button;
        summaryColumn->addWidget(button);
    };
    // An edit gets one button with received false; savePurchase reads that flag only for a new
    // purchase, and its edit branch does not set the status.
    if (purchase_) {
        addSave(QStringLiteral("Update Purchase"), false, theme::brand());
    } else {
        addSave(QStringLiteral("Save & Mark Received"), true, theme::brand());
        addSave(QStringLiteral("Save as Pending"), false, theme::notice());
    }
    cancel_ = textButton(QStringLiteral("Cancel"), theme::textDark(), summary);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &QPushButton::clicked, this, [this] { closePage(false); });
    summaryColumn->addWidget(cancel_);
    summaryColumn->addStretch(1);
    main->addWidget(summary);
    column->addLayout(main, 1);

    // Both refreshes need the widgets built above; rebuildItems also fills the summary.
    refreshVendor();
    rebuildItems();
}

// Without a navigator the page shows as its own top-level window; either way the caller gets the
// page pointer, and closePage later pops or deletes the page.
AddEditPurchase *AddEditPurchase::open(std::optional<Purchase> purchase, std::function<void(bool)> onClosed) {
    auto *page = new AddEditPurchase(std::move(purchase), std::move(onClosed));
    if (RootNavigator *navigator = AppContext::instance().navigator())
        navigator->push(page);
    else
        page->show();
    return page;
}

// Wraps body in a titled card, with action, when given, to the right of the heading; body is
// reparented so the card owns it.
QWidget *AddEditPurchase::section(const QString &heading, QWidget *body, QWidget *action, QWidget *parent) {
    QFrame *frame = purchase_ui::card(QStringLiteral("purchaseSection"), parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 18);
    column->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->addWidget(title(heading, {.color = theme::textDark(), .size = theme::textTitle}, frame), 1);
    if (action) top->addWidget(action);
    column->addLayout(top);
    body->setParent(frame);
    column->addWidget(body);
    return frame;
}

void AddEditPurchase::setVendor(const Vendor &vendor) {
    vendor_ = vendor;
    refreshVendor();
}

// With a vendor, the selector shows name and phone on two lines and is flagged chosen for styling;
// without one, it goes back to the prompt.
void AddEditPurchase::refreshVendor() {
    vendorSelector_->setText(vendor_ ? vendor_->name + QStringLiteral("\n") + vendor_->phone
                                     : QStringLiteral("Select Vendor"));
    theme::setLookFlag(vendorSelector_, "chosen", vendor_.has_value());
}

void AddEditPurchase::openVendorPicker() {
    // Vendors are read each time the picker opens; on a read failure no dialog opens.
    const ReadResult<std::vector<Vendor>> read = VendorDB::getVendorsSorted();
    if (!read.ok()) return showFailure(readFailureText(QStringLiteral("vendors"), read.error));
    const std::vector<Vendor> vendors = *read.value;
    std::vector<SelectionRow> rows;
    for (const Vendor &v : vendors) rows.push_back({v.name, v.phone});
    // The vendor list is captured by value so the picked index maps to exactly the rows shown, and
    // the QPointer drops the pick if the page was deleted while the dialog was open.
    QPointer<AddEditPurchase> self(this);
    openSelectionDialog(QStringLiteral("Select Vendor"), rows, true, 460, [self, vendors](int i) {
        if (self) self->setVendor(vendors.at(size_t(i)));
    });
}

void AddEditPurchase::openItemDialog() {
    QPointer<AddEditPurchase> self(this);
    // Custom items get a generated id prefixed with custom- in place of a product id; catalogue
    // items use the product's own id and name, with the quantity and price typed in the dialog.
    AddItemDialog::open([self](const AddItemResult &result) {
        if (!self) return;
        if (result.customItem)
            self->addItem(QStringLiteral("custom-") + nextMillisIdText(), result.itemName, result.quantity,
                          result.unitPrice);
        else
            self->addItem(result.product->id, result.product->name, result.quantity, result.unitPrice);
    });
}

// Builds the new list and then swaps it in, so items_ is replaced whole; every change ends in a
// full rebuild of the table and summary.
void AddEditPurchase::addItem(const QString &productId, const QString &productName, double quantity, double unitPrice) {
    std::vector<PurchaseItem> next = items_;
    next.push_back(PurchaseItem::create(productId, productName, quantity, unitPrice));
    items_ = std::move(next);
    rebuildItems();
}

void AddEditPurchase::removeItem(int index) {
    // Out-of-range indexes are ignored, for example index 3 when only 3 items exist.
    if (index < 0 || index >= int(items_.size())) return;
    std::vector<PurchaseItem> next = items_;
    next.erase(next.begin() + index);
    items_ = std::move(next);
    rebuildItems();
}

// Collects the text of every tableCell label whose row property equals index, in the order
// findChildren returns them; for one row, that is product, quantity, unit price, total.
QStringList AddEditPurchase::rowTexts(int index) const {
    QStringList out;
    for (QLabel *cell : itemsBox_->findChildren<QLabel *>(QStringLiteral("tableCell")))
        if (cell->property("row").toInt() == index) out << cell->text();
    return out;
}

void AddEditPurchase::rebuildItems() {
    QLayout *layout = itemsBox_->layout();
    // Empties the layout from the front. Old widgets are hidden at once and deleted later, so
    // nothing stale is drawn and a delete button whose click is still being handled is not
    // destroyed mid-slot.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // With no items, a centred placeholder takes the table's place.
    if (items_.empty()) {
        QLabel *none = text(QStringLiteral("No items added"),
                            {.color = theme::textGrey(), .size = theme::textBody, .textAlign = Qt::AlignCenter}, itemsBox_);
        none->setObjectName(QStringLiteral("noItems"));
        none->setContentsMargins(0, 24, 0, 24);
        layout->addWidget(none);
    } else {
        auto *table = new QWidget(itemsBox_);
        table->setObjectName(QStringLiteral("itemsTable"));
        auto *grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(6);
        // Column stretch comes from kColumnStretch, so the product column gets 30 of the 83 parts.
        for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, kColumnStretch[c]);
        const QStringList headers{QStringLiteral("Product"), QStringLiteral("Quantity"), QStringLiteral("Unit Price"),
                                  QStringLiteral("Total"), QString()};
        for (int c = 0; c < 5; ++c) grid->addWidget(tableHeader(headers[c], table), 0, c);
        // Row 0 holds the headers, so item i goes to grid row i+1; quantity shows as a plain
        // number while both money values get two decimals.
        for (int i = 0; i < int(items_.size()); ++i) {
            const PurchaseItem &item = items_[size_t(i)];
            const QStringList cells{item.productName, plainNumberText(item.quantity), toFixed(item.unitPrice, 2),
                                    toFixed(item.total, 2)};
            for (int c = 0; c < 4; ++c) {
                QLabel *cell = tableCell(cells[c], table);
                // The row property lets rowTexts find this item's cells.
                cell->setProperty("row", i);
                grid->addWidget(cell, i + 1, c);
            }
            auto *remove = new QPushButton(purchase_ui::deleteIcon(theme::failure()), QString(), table);
            remove->setObjectName(QStringLiteral("removeItemButton"));
            remove->setFlat(true);
            remove->setCursor(Qt::PointingHandCursor);
            remove->setIconSize(QSize(18, 18));
            // Each delete button captures its index at build time; because every add or remove
            // rebuilds the grid, the captured index matches the item's current position.
            connect(remove, &QPushButton::clicked, this, [this, i] { removeItem(i); });
            grid->addWidget(remove, i + 1, 4, Qt::AlignLeft);
        }
        layout->addWidget(table);
    }
    refreshSummary();
}

void AddEditPurchase::readTaxRate(const QString &typed) {
    // Text that is no number is a rate of 0; a rate past 0 to 100 is named under the field and holds
    // the save, while the summary counts no tax.
    const NumberReading rate = readNumber(typed, tillora::taxRateField(QStringLiteral("Tax Rate")));
    // rate.message is empty for an accepted rate, so taxRefusal_ doubles as the blocking flag
    // savePurchase checks, and the message label is visible only for a refusal.
    taxRate_ = rate.valueOr(0.0);
    taxRefusal_ = rate.message;
    taxMessage_->setText(taxRefusal_);
    taxMessage_->setVisible(rate.isRefused());
}

// Recomputes from each item's quantity times unit price and the current rate, rounding to cents
// only for display. For example, items 2 × 5.00 and 1 × 3.25 give a subtotal of 13.25; at 8%, tax
// is 0.08 × 13.25 = 1.06 and the total is 14.31, with the label Tax (8.0%).
void AddEditPurchase::refreshSummary() {
    double subtotal = 0.0;
    for (const PurchaseItem &item : items_) subtotal += item.quantity * item.unitPrice;
    const double tax = taxRate_ / 100.0 * subtotal;
    const double total = subtotal + tax;
    taxLabel_->setText(QStringLiteral("Tax (") + toFixed(taxRate_, 1) + QStringLiteral("%)"));
    subtotal_->amountLabel()->setText(formatCurrencyAmount(roundToFixed(subtotal, 2)));
    tax_->amountLabel()->setText(formatCurrencyAmount(roundToFixed(tax, 2)));
    total_->amountLabel()->setText(formatCurrencyAmount(roundToFixed(total, 2)));
}

// Only the save buttons are disabled; Cancel and Back stay usable while the write runs.
void AddEditPurchase::setSaving(bool saving) {
    for (QPushButton *b : saveButtons_) b->setEnabled(!saving);
}

void AddEditPurchase::savePurchase(bool markAsReceived) {
    // Checks stop at the first failure, in this order: vendor, at least one item, then an accepted
    // tax rate.
    if (!vendor_) return showFailure(QStringLiteral("Please select a vendor"));
    if (items_.empty()) return showFailure(QStringLiteral("Please add at least one item"));
    if (!taxRefusal_.isEmpty()) return showFailure(taxRefusal_);

    Purchase purchase;
    try {
        // An edit copies the stored purchase, overwrites vendor, items, rate and notes, and
        // recalculate derives the amounts again; status is not set in this branch.
        if (purchase_) {
            purchase = purchase_->copyWith([&](Purchase &p) {
                                    p.vendorId = vendor_->id;
                                    p.vendorName = vendor_->name;
                                    p.items = items_;
                                    p.taxRate = taxRate_;
                                    p.notes = notes_->toPlainText();
                                })
                           .recalculate();
        } else {
            // A new purchase gets a fresh number from PurchaseDB; Save & Mark Received then sets
            // the status to received and stamps receivedAt with the current time.
            const QString number = PurchaseDB::generatePurchaseNo();
            purchase = Purchase::create(items_, notes_->toPlainText(), number, taxRate_, vendor_->id, vendor_->name);
            if (markAsReceived)
                purchase = purchase.copyWith([](Purchase &p) {
                    p.status = PurchaseStatus::received;
                    p.receivedAt = Clock::now();
                });
        }
    } catch (const std::exception &e) {
        // Any exception while building, including one from number generation, is shown as a
        // failure and nothing is saved.
        return showFailure(readFailureText(QStringLiteral("purchases"), QString::fromUtf8(e.what())));
    }
    // The range check runs on the amounts the model computed, so both the subtotal and the taxed
    // total are covered.
    if (!isMoneyInRange(purchase.subtotal) || !isMoneyInRange(purchase.totalAmount))
        return showFailure(tooLargeMessage(QStringLiteral("The purchase total")));

    // The buttons stay disabled until the write finishes; the callback then re-enables them and
    // either shows the reason and leaves the page open, or closes it with true.
    setSaving(true);
    whenDone(this, attempt([&] { return PurchaseDB::addPurchase(purchase); }),
             [this](QFuture<void> done) {
                 setSaving(false);
                 if (const std::optional<QString> reason = failureOf(done))
                     return showFailure(QStringLiteral("Could not save the purchase"), *reason);
                 closePage(true);
             });
}

void AddEditPurchase::closePage(bool saved) {
    // closed_ lets closing happen once, even if Back, Cancel and a finished save each try.
    if (closed_) return;
    closed_ = true;
    // The callback is copied first because popping or deleting the page may destroy onClosed_
    // before it is called.
    const auto onClosed = onClosed_;
    RootNavigator *navigator = AppContext::instance().navigator();
    // The page is popped only when it is the navigator's current page; otherwise, as when it was
    // shown standalone, it deletes itself later.
    if (navigator && navigator->current() == this)
        navigator->pop();
    else
        deleteLater();
    if (onClosed) onClosed(saved);
}

} // namespace tillora
