/*
 * Customer picker: a searchable list of every customer that takes a tap, with a way to add a
 * customer. CustomerListModel keeps the full read, one lower-case search key per customer and the
 * indexes of the matching customers; each setCustomers or setQuery resets the model and rebuilds
 * those indexes by substring search. CustomerRowDelegate paints each row and marks the one whose
 * id equals the preselected id. SelectCustomer builds the layout, reads the customers in reload,
 * feeds the search text to the model and hands a tapped customer to onSelect.
 */
#include "components/dataselect/select_customer.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStringMatcher>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/picker_icons.h"
#include "components/dataselect/picker_style.h"
#include "controllers/app_context.h"
#include "controllers/screen_factories.h"
#include "db/customer_db.h"
#include "db/dbs.h"
#include "utils/read_result.h"

namespace tillora {

void CustomerListModel::setCustomers(std::vector<CustomerModel> customers) {
    beginResetModel();
    all_ = std::move(customers);
    keys_.clear();
    keys_.reserve(all_.size());
    // One text per customer, joined by a character no query holds after trimming, so a query
    // cannot match across two fields.
    for (const CustomerModel &c : all_)
        keys_.push_back(c.fullName.toLower() + QChar('\n') + c.phone.toLower() + QChar('\n') + c.email.toLower());
    // The refilter runs inside the reset, so views see the new rows and the current query
    // together; a query typed earlier is applied to the new list.
    refilter();
    endResetModel();
}

void CustomerListModel::setQuery(const QString &query) {
    // An unchanged query returns before the reset, which would otherwise rebuild the rows and
    // redraw the view for nothing.
    if (query == query_) return;
    beginResetModel();
    query_ = query;
    refilter();
    endResetModel();
}

void CustomerListModel::refilter() {
    shown_.clear();
    // The matcher is built once per query and reused over every key. For the query "ann", a
    // customer named "Joanna" matches through the lower-case key.
    const QStringMatcher matcher(query_);
    for (int i = 0; i < int(all_.size()); ++i)
        if (query_.isEmpty() || matcher.indexIn(keys_[i]) >= 0) shown_.push_back(i);
}

std::vector<CustomerModel> CustomerListModel::shownCustomers() const {
    std::vector<CustomerModel> out;
    out.reserve(shown_.size());
    for (int i : shown_) out.push_back(all_[i]);
    return out;
}

int CustomerListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const {
    // A stale or out-of-range index yields an empty value instead of reaching customerAt, whose
    // at() calls would throw.
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const CustomerModel &c = customerAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return c.fullName;
    case PhoneRole: return c.phone;
    case IdRole: return c.id;
    default: return {};
    }
}

namespace {

constexpr int kRowHeight = 64;

class CustomerRowDelegate : public QStyledItemDelegate {
public:
    CustomerRowDelegate(std::optional<QString> selectedId, QObject *parent)
        : QStyledItemDelegate(parent), selectedId_(std::move(selectedId)), person_(icons::person(theme::brand())),
          check_(icons::check(theme::brand())) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {360, kRowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(0, 2, 0, -2);
        // A row counts as chosen only when a preselected id was given and this row's IdRole equals
        // it.
        const bool chosen = selectedId_ && index.data(CustomerListModel::IdRole).toString() == *selectedId_;
        const bool hovered = option.state & QStyle::State_MouseOver;
        QColor fill = theme::brand();
        // The alpha picks the tint: 36 for the chosen row, 14 when hovered and 0 otherwise, which
        // leaves the row unfilled.
        fill.setAlpha(chosen ? 36 : hovered ? 14 : 0);
        p->setPen(Qt::NoPen);
        p->setBrush(fill);
        p->drawRoundedRect(row, theme::radiusControl, theme::radiusControl);

        QColor avatar = theme::brand();
        avatar.setAlpha(chosen ? 60 : 28);
        // A 36-pixel circle sits 12 pixels in and is centred on the row; the person icon fills it
        // less 8 pixels on each side, which leaves 20 pixels.
        const QRect circle(row.left() + 12, row.center().y() - 18, 36, 36);
        p->setBrush(avatar);
        p->drawEllipse(circle);
        person_.paint(p, circle.adjusted(8, 8, -8, -8));

        const int textLeft = circle.right() + 14;
        // A chosen row stops the text 44 pixels from the right edge, which clears the 22-pixel
        // check that starts 34 pixels before that edge.
        const int textRight = row.right() - (chosen ? 44 : 12);
        QFont nameFont = option.font;
        nameFont.setPixelSize(theme::textLabel);
        nameFont.setWeight(QFont::DemiBold);
        QFont phoneFont = option.font;
        phoneFont.setPixelSize(theme::textCaption);
        const QRect nameRect(textLeft, row.top() + 10, textRight - textLeft, 22);
        const QRect phoneRect(textLeft, nameRect.bottom() + 1, textRight - textLeft, 18);
        p->setFont(nameFont);
        p->setPen(chosen ? theme::brand() : theme::textDark());
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, nameRect.width()));
        p->setFont(phoneFont);
        p->setPen(theme::textGrey());
        p->drawText(phoneRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(phoneFont).elidedText(index.data(CustomerListModel::PhoneRole).toString(),
                                                       Qt::ElideRight, phoneRect.width()));
        if (chosen) check_.paint(p, QRect(row.right() - 34, row.center().y() - 11, 22, 22));
        p->restore();
    }

private:
    std::optional<QString> selectedId_;
    QIcon person_;
    QIcon check_;
};

int halfWindowHeight() {
    const QWidget *window = AppContext::instance().mainWindow();
    // Half the main window's height, at least 200. A 900-pixel window gives 450 and a 300-pixel
    // one gives 200; with no main window the height is 400.
    return window ? std::max(200, window->height() / 2) : 400;
}

} // namespace

SelectCustomer::SelectCustomer(std::function<void(const CustomerModel &)> onSelect,
                               const std::optional<QString> &selectedId, QWidget *parent)
    : QWidget(parent), onSelect_(std::move(onSelect)), selectedId_(selectedId) {
    setObjectName(QStringLiteral("selectCustomer"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel *heading = title(QStringLiteral("Select Customer"), {.color = theme::brand(), .size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    header->addWidget(heading, 1);
    add_ = new QPushButton(picker_icons::personAdd(theme::onFill()), QStringLiteral("Add"), this);
    add_->setObjectName(QStringLiteral("addCustomerButton"));
    add_->setProperty("primary", true);
    add_->setCursor(Qt::PointingHandCursor);
    add_->setFixedHeight(36);
    add_->setIconSize(QSize(18, 18));
    add_->setFont(theme::displayFont(theme::textBody, 600));
    add_->setStyleSheet(theme::filledButtonSheet(theme::brand(), theme::radiusControl, QString::fromLatin1(theme::padButton)));
    picker_style::neverDefault(add_);
    connect(add_, &QPushButton::clicked, this, &SelectCustomer::openAddDialog);
    header->addWidget(add_);
    column->addLayout(header);

    search_ = picker_style::searchField(QStringLiteral("Search Customer"), this);
    search_->setObjectName(QStringLiteral("customerSearch"));
    column->addWidget(search_);

    model_ = new CustomerListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("customerList"));
    picker_style::styleList(list_);
    list_->setModel(model_);
    // The delegate gets its own copy of the preselected id, and the list owns the delegate as its
    // parent.
    list_->setItemDelegate(new CustomerRowDelegate(selectedId_, list_));
    list_->setFixedHeight(halfWindowHeight());
    column->addWidget(list_);
    loadState_ = new LoadStateView(this);
    loadState_->setFixedHeight(halfWindowHeight());
    // The load-state view starts hidden; reload shows it instead of the list when there are no
    // customers.
    loadState_->hide();
    column->addWidget(loadState_);

    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString &text) { model_->setQuery(picker_style::searchQuery(text)); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || !onSelect_) return;
        // The customer is copied, not referenced, because the action may reload or close the
        // picker, which resets the model under a reference.
        const CustomerModel customer = model_->customerAt(index.row());
        onSelect_(customer);
    });
    reload();
}

void SelectCustomer::reload() {
    ReadResult<std::vector<CustomerModel>> read = CustomerDB::getAllCustomers();
    // This is checked before read is moved below. A failed read does not count as "nobody".
    const bool nobody = read.ok() && read.value->empty();
    model_->setCustomers(loadState_->takeOrShowFailure(std::move(read), QStringLiteral("customers"), list_));
    if (nobody) {
        loadState_->showEmpty(QStringLiteral("No customers yet"), icons::person(theme::textGrey()),
                              QStringLiteral("Add the first one with \"Add\" above."));
        loadState_->show();
        list_->hide();
    }
    model_->setQuery(picker_style::searchQuery(search_->text()));
}

void SelectCustomer::openAddDialog() {
    // A guarded pointer is used because the form can outlive the picker: the action may close the
    // picker before the new customer comes back.
    QPointer<SelectCustomer> self(this);
    // The form belongs to the customers screen, which registers its opener.
    const ScreenFactories *factories = AppContext::instance().find<ScreenFactories>();
    // With no registered opener, the Add button does nothing.
    if (!factories || !factories->showAddCustomer) return;
    factories->showAddCustomer([self, onSelect = onSelect_](const CustomerModel &added) {
        // onSelect is captured by value, so the new customer still reaches the action after the
        // picker is gone.
        if (onSelect) onSelect(added);
        // The action may have kept the picker open: list the new customer there too.
        if (self) self->reload();
    });
}

} // namespace tillora
