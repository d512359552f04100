/*
 * Shows the vendors as a wrapping wall of cards with a search box and an add button, and handles
 * deleting them. Each VendorCard shows one vendor and calls back to the tab for edit and delete.
 * loadVendors() rebuilds the whole scroll body from the database on start, on every change of the
 * search text and after each add, edit or delete. When there is nothing to list, or the read
 * fails, it shows a LoadStateView instead. The tab is reached through QPointer guards, so a dialog
 * that outlives the tab does nothing when it finishes.
 */
#include "screens/purchases/vendors_tab.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/dbs.h"
#include "db/vendor_db.h"
#include "screens/purchases/purchase_widgets.h"
#include "screens/purchases/vendor_dialog.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

constexpr int kCardWidth = 300;

// The label gets the object name "infoText", which infoTexts() searches for. Long values are cut
// with an ellipsis so the 300 px card keeps its width.
QWidget *infoRow(const QIcon &icon, const QString &content, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("infoRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *glyph = new QLabel(row);
    glyph->setPixmap(icon.pixmap(16, 16));
    layout->addWidget(glyph);
    QLabel *label = text(content, {.color = theme::textDark(), .overflow = TextOverflow::ellipsis, .size = theme::textCaption}, row);
    label->setObjectName(QStringLiteral("infoText"));
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// Only the phone row is always shown. The contact, email and tax rows are added only when their
// value is non-empty, so infoTexts() has between one and four entries.
VendorCard::VendorCard(const Vendor &vendor, std::function<void()> onEdit, std::function<void()> onDelete,
                       QWidget *parent)
    : QFrame(parent), vendor_(vendor) {
    setObjectName(QStringLiteral("vendorCard"));
    setFixedWidth(kCardWidth);
    theme::setLook(this, theme::Look::card);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 8);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(purchase_ui::avatar(vendor.name, 40, this));
    QLabel *name = text(vendor.name, {.color = theme::textDark(), .fontWeight = 700, .overflow = TextOverflow::ellipsis,
                                      .size = theme::textLead},
                        this);
    name->setObjectName(QStringLiteral("vendorName"));
    header->addWidget(name, 1);
    column->addLayout(header);
    const QColor grey = theme::textGrey();
    if (!vendor.contactPerson.isEmpty()) column->addWidget(infoRow(icons::person(grey), vendor.contactPerson, this));
    column->addWidget(infoRow(purchase_ui::phoneIcon(grey), vendor.phone, this));
    if (!vendor.email.isEmpty()) column->addWidget(infoRow(purchase_ui::mailIcon(grey), vendor.email, this));
    if (!vendor.taxNumber.isEmpty())
        column->addWidget(infoRow(purchase_ui::receiptIcon(grey), QStringLiteral("Tax: ") + vendor.taxNumber, this));
    column->addStretch(1);
    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    theme::setLook(rule, theme::Look::divider);
    column->addWidget(rule);
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    edit_ = purchase_ui::flatButton(purchase_ui::editIcon(theme::brand()), QStringLiteral("Edit"), theme::brand(), this);
    edit_->setObjectName(QStringLiteral("editButton"));
    delete_ = purchase_ui::flatButton(purchase_ui::deleteIcon(theme::failure()), QStringLiteral("Delete"),
                                      theme::failure(), this);
    delete_->setObjectName(QStringLiteral("deleteButton"));
    footer->addWidget(edit_);
    footer->addWidget(delete_);
    column->addLayout(footer);
    // The callbacks are moved into the lambdas, which then own them for as long as the connections
    // exist.
    connect(edit_, &QPushButton::clicked, this, [onEdit = std::move(onEdit)] { onEdit(); });
    connect(delete_, &QPushButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
}

QStringList VendorCard::infoTexts() const {
    QStringList out;
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("infoText"))) out << label->text();
    return out;
}

VendorsTab::VendorsTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vendorsTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(14);
    auto *bar = new QHBoxLayout;
    search_ = purchase_ui::field(QStringLiteral("Search vendors..."), this);
    search_->setObjectName(QStringLiteral("vendorSearch"));
    search_->addAction(icons::search(theme::textGrey()), QLineEdit::LeadingPosition);
    bar->addWidget(search_, 1);
    add_ = purchase_ui::outlineButton(icons::plus(theme::brand()), QStringLiteral("Add Vendor"), theme::brand(), this);
    add_->setObjectName(QStringLiteral("addVendorButton"));
    bar->addWidget(add_);
    column->addLayout(bar);
    scroll_ = scrollArea(this, {.transparent = true});
    column->addWidget(scroll_, 1);

    // Every keystroke runs a fresh database query and rebuilds the card wall.
    connect(search_, &QLineEdit::textChanged, this, &VendorsTab::loadVendors);
    // The dialog's onSaved may run after the tab is gone, so the callback checks the guarded
    // pointer before reloading.
    QPointer<VendorsTab> self(this);
    connect(add_, &QPushButton::clicked, this, [self] {
        VendorDialog::open(std::nullopt, [self] {
            if (!self) return;
            self->loadVendors();
            showSuccess(QStringLiteral("Vendor added successfully"));
        });
    });
    loadVendors();
}

QList<VendorCard *> VendorsTab::cards() const {
    // Before any body has been set the scroll area has no widget, and an empty list is returned.
    return scroll_->widget() ? scroll_->widget()->findChildren<VendorCard *>() : QList<VendorCard *>{};
}

void VendorsTab::loadVendors() {
    // An empty box lists every vendor, sorted. Any other text, even a single space, goes to
    // searchVendors.
    const QString query = search_->text(); // as typed, spaces included
    const ReadResult<std::vector<Vendor>> read =
        query.isEmpty() ? VendorDB::getVendorsSorted() : VendorDB::searchVendors(query);
    // The old state view lives inside the old body, so the pointer is cleared before that body is
    // thrown away. Otherwise stateView() would return a deleted widget.
    state_ = nullptr;
    // The old body is removed from the scroll area at once but deleted later, so its widgets stay
    // valid until the current call finishes.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("vendorsBody"));
    theme::setLook(body, theme::Look::clear);
    // A failed read and an empty result share this layout. Only the message differs: "No vendors
    // yet" with no search text, "No vendors found" when a search matched nothing.
    if (!read.ok() || read.value->empty()) {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        state_ = new LoadStateView(body);
        if (!read.ok())
            state_->showReadFailure(QStringLiteral("vendors"), read.error);
        else
            state_->showEmpty(query.isEmpty() ? QStringLiteral("No vendors yet") : QStringLiteral("No vendors found"),
                              purchase_ui::businessIcon(theme::textGrey()));
        column->addWidget(state_);
        column->addStretch(1);
    } else {
        auto *wall = new FlowLayout(14, FlowLayout::Rows::left, body);
        QPointer<VendorsTab> self(this);
        // Each card's callbacks capture their own copy of the vendor, so they stay valid after the
        // list is rebuilt.
        for (const Vendor &vendor : *read.value) {
            wall->addWidget(new VendorCard(
                vendor,
                [self, vendor] {
                    VendorDialog::open(vendor, [self] {
                        if (!self) return;
                        self->loadVendors();
                        showSuccess(QStringLiteral("Vendor updated successfully"));
                    });
                },
                [self, vendor] {
                    if (self) self->confirmDelete(vendor);
                },
                body));
        }
    }
    scroll_->setWidget(body);
}

// The confirmation is a separate overlay, not part of the card, so reloading the list while it is
// open does not destroy it.
void VendorsTab::confirmDelete(const Vendor &vendor) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("deleteVendorDialog"));
    content->setFixedWidth(400);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(title(QStringLiteral("Delete Vendor"), {.color = theme::textDark(), .size = theme::textHeading}, content));
    QLabel *question = text(QStringLiteral("Are you sure you want to delete ") + vendor.name + QStringLiteral("?"),
                            {.color = theme::textDark(), .size = theme::textLabel}, content);
    question->setObjectName(QStringLiteral("deleteQuestion"));
    question->setWordWrap(true);
    column->addWidget(question);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = textButton(QStringLiteral("Cancel"), theme::textDark(), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *remove = textButton(QStringLiteral("Delete"), theme::failure(), content);
    remove->setObjectName(QStringLiteral("confirmDeleteButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    column->addLayout(buttons);
    auto *dialog = new OverlayDialog(content, true);
    connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    QPointer<VendorsTab> self(this);
    // Only the id is copied into the click handler, so the handler does not depend on the Vendor
    // reference passed in.
    const QString id = vendor.id;
    connect(remove, &QPushButton::clicked, dialog, [dialog, self, id, remove] {
        // The button is disabled at the first click, so a second tap cannot start another delete
        // while one is running.
        remove->setEnabled(false);
        whenDone(dialog, attempt([&] { return VendorDB::deleteVendor(id); }),
                 [dialog, self](QFuture<void> done) {
                     // On failure the dialog is closed and the list is left as it was. On success
                     // the list reloads, if the tab still exists, before the dialog closes.
                     if (const std::optional<QString> reason = failureOf(done)) {
                         showFailure(QStringLiteral("Could not delete the vendor"), *reason);
                         dialog->reject();
                         return;
                     }
                     if (self) self->loadVendors();
                     dialog->accept();
                     showFailure(QStringLiteral("Vendor deleted"));
                 });
    });
    dialog->open();
}

} // namespace tillora
