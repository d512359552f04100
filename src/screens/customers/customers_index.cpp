/*
 * Builds the customers page and the cards on it. The constructor reads every customer once into
 * customers_ and then calls rebuild(). rebuild() throws away the scroll area's content and makes
 * one of three states: the read failure, the empty-list box, or a wall of cards. A card's click
 * opens the edit form, and the stored record comes back through replaceCustomer. The add form's
 * record is put at the front of customers_. Both paths rebuild the whole body. Callbacks hold a
 * QPointer to the page, because a form can outlive it.
 */
#include "screens/customers/customers_index.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "components/common/flow_layout.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/picker_icons.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "screens/customers/customer_forms.h"
#include "utils/read_result.h"

namespace tillora {

CustomerCard::CustomerCard(const CustomerModel &customer, std::function<void(const CustomerModel &)> onEdited,
                           QWidget *parent)
    : QAbstractButton(parent), customer_(customer) {
    setObjectName(QStringLiteral("customerCard"));
    setCursor(Qt::PointingHandCursor);
    // The size is fixed at the 200×72 sizeHint, so every card on the wall is the same size
    // whatever the name's length.
    setFixedSize(sizeHint());
    setAccessibleName(customer.fullName);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    avatar_ = new QLabel(avatarText(), this);
    avatar_->setObjectName(QStringLiteral("avatar"));
    avatar_->setFixedSize(42, 42);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setFont(theme::displayFont(theme::textTitle, 700));
    // The avatar is filled with the brand colour, and its corner radius comes from theme::pill for
    // the 42-pixel side.
    avatar_->setStyleSheet(theme::sheet(QStringLiteral("QLabel { background: %1; color: @onFill; border-radius: %2px; }"))
                               .arg(theme::css(theme::brand()))
                               .arg(theme::pill(42)));
    row->addWidget(avatar_);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    name_ = tillora::text(nameText(), {.color = theme::textDark(), .fontWeight = 600, .overflow = TextOverflow::ellipsis, .size = theme::textLabel},
                 this);
    name_->setObjectName(QStringLiteral("customerName"));
    phone_ = tillora::text(phoneText(), {.color = theme::textGrey(), .overflow = TextOverflow::ellipsis, .size = theme::textCaption}, this);
    phone_->setObjectName(QStringLiteral("customerPhone"));
    texts->addStretch(1);
    texts->addWidget(name_);
    texts->addWidget(phone_);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // Without this a press over a label would land on the label. With it, a press anywhere on the
    // card reaches the button and counts as a click.
    for (QLabel *label : {avatar_, name_, phone_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The edit form starts from this card's copy of the record. The card itself is never updated.
    // The page rebuilds its cards when onEdited reports the change. onEdited may be empty
    // (singleCustomer defaults it), hence the check before the call.
    connect(this, &QAbstractButton::clicked, this, [this, onEdited = std::move(onEdited)] {
        showEditCustomerDialog(customer_, [onEdited](const CustomerModel &changed) {
            if (onEdited) onEdited(changed);
        });
    });
}

QString CustomerCard::avatarText() const {
    // An empty name gives an empty avatar. Otherwise the first character is upper-cased, e.g.
    // "maria" → "M".
    return customer_.fullName.isEmpty() ? QString() : customer_.fullName.left(1).toUpper();
}

QString CustomerCard::nameText() const { return customer_.fullName; }

QString CustomerCard::phoneText() const { return customer_.shownPhone(); }

// QAbstractButton paints nothing itself. The theme draws the tinted card, and the child labels
// paint over it.
void CustomerCard::paintEvent(QPaintEvent *) {
    theme::paintTintedCard(this);
}

CustomerCard *singleCustomer(const CustomerModel &customer, std::function<void(const CustomerModel &)> onEdited,
                             QWidget *parent) {
    return new CustomerCard(customer, std::move(onEdited), parent);
}

CustomersIndex::CustomersIndex(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("customersIndex"));
    // A failed read leaves customers_ empty and keeps the message in readError_. rebuild() then
    // shows the failure rather than the empty-list box.
    ReadResult<std::vector<CustomerModel>> read = CustomerDB::getAllCustomers();
    if (read.ok()) {
        customers_ = std::move(*read.value);
    } else {
        qDebug() << "Customers unreadable:" << read.error;
        readError_ = read.error;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    auto *headerRow = new QWidget(this);
    headerRow->setFixedHeight(48);
    auto *header = new QHBoxLayout(headerRow);
    header->setContentsMargins(0, 0, 0, 0);
    QLabel *heading = title(QStringLiteral("Customers"), {.color = theme::textDark(), .size = theme::textTotal}, headerRow);
    heading->setObjectName(QStringLiteral("pageTitle"));
    header->addWidget(heading, 1);
    // The header's "Add Customer" sits in its own slot so rebuild() can hide it while the
    // empty-list box shows its own button.
    headerSlot_ = new QWidget(headerRow);
    auto *slotLayout = new QHBoxLayout(headerSlot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    headerAdd_ = makeAddButton(headerSlot_);
    slotLayout->addWidget(headerAdd_);
    header->addWidget(headerSlot_);
    column->addWidget(headerRow);

    scroll_ = scrollArea(this, {.transparent = true});
    column->addWidget(scroll_, 1);
    // rebuild() needs scroll_ and headerSlot_, so it runs only after both exist.
    rebuild();
}

QPushButton *CustomersIndex::makeAddButton(QWidget *parent) {
    QPushButton *button = headerButton(picker_icons::personAdd(theme::brand()), QStringLiteral("Add Customer"),
                                       HeaderButtonStyle::outlined, 20, parent);
    button->setObjectName(QStringLiteral("addCustomerButton"));
    connect(button, &QPushButton::clicked, this, &CustomersIndex::openAdd);
    return button;
}

void CustomersIndex::rebuild() {
    // The old cards, box and state go with the old body. The pointers are reset first so nothing
    // points into a body that is about to go.
    cards_.clear();
    emptyBox_ = nullptr;
    loadState_ = nullptr;
    // deleteLater keeps the old body and its cards alive until control returns to the event loop.
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("customersBody"));
    theme::setLook(body, theme::Look::clear);
    // The header button is hidden only in the empty state, where the box carries its own. On a
    // read failure it stays, because adding still works.
    headerSlot_->setVisible(!customers_.empty() || readError_);

    if (readError_) {
        // Not "No customers found": the customers may all be there, only unreadable.
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        loadState_ = new LoadStateView(body);
        loadState_->showReadFailure(QStringLiteral("customers"), *readError_);
        column->addWidget(loadState_);
        column->addStretch(1);
        // addButton() reports the header button here, so tests and callers find the one on show.
        addButton_ = headerAdd_;
    } else if (customers_.empty()) {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        emptyBox_ = new QFrame(body);
        emptyBox_->setObjectName(QStringLiteral("emptyCustomers"));
        theme::setLook(emptyBox_, theme::Look::emptyPanel);
        auto *inner = new QVBoxLayout(emptyBox_);
        inner->setContentsMargins(24, 48, 24, 48);
        inner->setSpacing(14);
        auto *icon = new QLabel(emptyBox_);
        icon->setPixmap(picker_icons::people(theme::brand()).pixmap(64, 64));
        icon->setAlignment(Qt::AlignCenter);
        inner->addWidget(icon);
        QLabel *message = text(QStringLiteral("No customers found"),
                               {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textTitle, .textAlign = Qt::AlignCenter},
                               emptyBox_);
        message->setObjectName(QStringLiteral("emptyMessage"));
        inner->addWidget(message);
        // A new button is made on each empty rebuild. It is parented to the box and goes with the
        // old body.
        addButton_ = makeAddButton(emptyBox_);
        inner->addWidget(addButton_, 0, Qt::AlignHCenter);
        column->addWidget(emptyBox_);
        column->addStretch(1);
    } else {
        auto *wall = new FlowLayout(10, FlowLayout::Rows::left, body);
        // The edit form may outlive this page (the tab was left while it was open).
        QPointer<CustomersIndex> self(this);
        // Cards follow customers_ order, so a record added by openAdd shows first.
        for (const CustomerModel &customer : customers_) {
            CustomerCard *card = singleCustomer(
                customer,
                [self](const CustomerModel &changed) {
                    if (self) self->replaceCustomer(changed);
                },
                body);
            wall->addWidget(card);
            cards_.emplace_back(card);
        }
        addButton_ = headerAdd_;
    }
    scroll_->setWidget(body);
}

// The form returns at once. The callback runs only after the new customer is stored, and the
// QPointer stops it from touching a page that is gone.
void CustomersIndex::openAdd() {
    QPointer<CustomersIndex> self(this);
    showAddCustomerDialog([self](const CustomerModel &added) {
        if (!self) return;
        if (self->readError_) return; // the list cannot be shown; the added record is stored all the same
        self->customers_.insert(self->customers_.begin(), added);
        self->rebuild();
    });
}

// Only the first record with the same id is replaced, and then every card is rebuilt. An id that
// matches nothing changes nothing and skips the rebuild.
void CustomersIndex::replaceCustomer(const CustomerModel &changed) {
    for (CustomerModel &c : customers_)
        if (c.id == changed.id) {
            c = changed;
            rebuild();
            return;
        }
}

// cards_ holds QPointers. A card already deleted with an old body is null here and is left out.
QList<CustomerCard *> CustomersIndex::cards() const {
    QList<CustomerCard *> out;
    for (const QPointer<CustomerCard> &card : cards_)
        if (card) out << card;
    return out;
}

} // namespace tillora
