/*
 * Shows the stored KOT options as a tab strip and a grid of cards. The strip holds a "Parent
 * Items" tab plus one tab per group option, and the grid shows the options of the selected tab.
 * reload reads every option from KotOptionDB and calls rebuild, which discards the scroll area's
 * content and builds tabs and cards from options_ and selected_. Cards open the add/edit form or
 * the delete confirmation. store and the delete action write to the database asynchronously and
 * reload afterwards. Each change to options_ or selected_ is followed by rebuild, so the tab and
 * card lists always match them.
 */
#include "screens/kot/kot_addon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "calculations/bill_calculation.h"
#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/billing_layouts/common/checkout_parts.h"
#include "components/common/action_dialog.h"
#include "components/common/currency.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/primary_button.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "db/kot_option_db.h"
#include "screens/kot/add_edit_kot.h"
#include "utils/future_failure.h"
#include "utils/number_text.h"
#include "utils/read_result.h"
#include "utils/ulid.h"

namespace tillora {

namespace {

constexpr int kCardWidth = 250;

// Counts direct children only. A group with three options under it returns 3, and options nested
// deeper are not included.
int childCount(const std::vector<KotOption> &options, const QString &parentId) {
    int n = 0;
    for (const KotOption &o : options)
        if (o.parentId && *o.parentId == parentId) ++n;
    return n;
}

} // namespace

KotAddon::KotAddon(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kotAddon"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->addWidget(title(QStringLiteral("KOT Options Management"), {.color = theme::textDark(), .size = theme::textFigure}, this), 1);
    add_ = primaryButton(icons::plus(theme::onFill()), QStringLiteral("Add Option"), [this] {
        // On "Parent Items" the form opens empty. On a group tab it starts from a prepared option
        // whose parent is that group.
        showOptionDialog(std::nullopt, selected_ == QLatin1String(kRootTab) ? std::nullopt : std::optional<QString>(selected_));
    }, {}, this);
    add_->setObjectName(QStringLiteral("addOptionButton"));
    scannerSafe(add_);
    header->addWidget(add_);
    root->addLayout(header);

    scroll_ = scrollArea(this, {.horizontalBar = false, .transparent = true});
    root->addWidget(scroll_, 1);
    reload();
}

void KotAddon::reload() {
    ReadResult<std::vector<KotOption>> read = KotOptionDB::getAll();
    // options_ is cleared and rebuilt first so that rebuild creates the empty-state view; state_
    // is then set and can show the read failure.
    if (!read.ok()) {
        options_.clear();
        rebuild();
        state_->showReadFailure(QStringLiteral("the KOT options"), read.error);
        return;
    }
    options_ = std::move(*read.value);
    // A tab whose option is gone falls back to the parent items.
    if (selected_ != QLatin1String(kRootTab)) {
        bool found = false;
        // Only a group can be a tab, so an id that now belongs to a non-group option also falls
        // back.
        for (const KotOption &o : options_) found = found || (o.isGroup() && o.id == selected_);
        if (!found) selected_ = QString::fromLatin1(kRootTab);
    }
    rebuild();
}

void KotAddon::selectTab(const QString &tab) {
    selected_ = tab;
    rebuild();
}

std::vector<KotOption> KotAddon::shownOptions() const {
    std::vector<KotOption> shown;
    // The root tab lists the group options; a group tab lists the options whose parentId equals
    // that group's id.
    const bool root = selected_ == QLatin1String(kRootTab);
    for (const KotOption &o : options_)
        if (root ? o.isGroup() : (o.parentId && *o.parentId == selected_)) shown.push_back(o);
    return shown;
}

QPushButton *KotAddon::buildCategoryCard(const KotOption *option, QWidget *parent) {
    // A null option stands for the "Parent Items" tab, whose id is kRootTab.
    const QString id = option ? option->id : QString::fromLatin1(kRootTab);
    const bool selected = id == selected_;
    QPushButton *chip = chipButton(option ? option->label : QStringLiteral("Parent Items"), parent);
    chip->setObjectName(QStringLiteral("kotTab"));
    chip->setProperty("tabId", id);
    // Only a selected group tab gets the check icon; "Parent Items" never does.
    if (selected && option) chip->setIcon(icons::check(theme::onFill()));
    setChipSelected(chip, selected, theme::brand());
    connect(chip, &QPushButton::clicked, this, [this, id] { selectTab(id); });
    return chip;
}

QWidget *KotAddon::buildItemCard(const KotOption &option, QWidget *parent) {
    auto *card = new TapFrame(parent);
    card->setObjectName(QStringLiteral("kotCard"));
    card->setProperty("optionId", option.id);
    card->setFixedWidth(kCardWidth);
    theme::setLook(card, theme::Look::card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 8, 12);
    row->setSpacing(12);
    auto *tile = new QLabel(card);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(theme::iconTileSheet(theme::brandChosen()));
    tile->setPixmap(cafeteria_icons::food(theme::brand()).pixmap(24, 24));
    tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(tile);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel *label = text(option.label, {.color = theme::textDark(), .fontWeight = 600, .overflow = TextOverflow::ellipsis, .size = theme::textLabel}, card);
    label->setObjectName(QStringLiteral("kotLabel"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    names->addWidget(label);
    // Group options show no price line.
    if (!option.isGroup()) {
        // A price stored before prices were checked shows as out of range; its form mends it.
        const Currency::Amount amount = kotOptionRefusal(option) ? Currency::Amount(outOfRangeMark()) : Currency::Amount(option.price);
        auto *price = new Currency(amount, theme::textGrey(), theme::textBody, theme::textSmall, 500, card);
        price->setObjectName(QStringLiteral("kotPrice"));
        price->setAttribute(Qt::WA_TransparentForMouseEvents);
        names->addWidget(price);
    }
    row->addLayout(names, 1);
    auto *remove = new QPushButton(card);
    remove->setObjectName(QStringLiteral("kotDelete"));
    remove->setAccessibleName(QStringLiteral("Delete"));
    remove->setIcon(cafeteria_icons::trash(theme::failure()));
    remove->setIconSize(QSize(20, 20));
    remove->setFixedSize(34, 34);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(theme::bareButtonSheet(theme::pill(34), theme::failureWash()));
    scannerSafe(remove);
    // The option is captured by value, so the delete and edit handlers work on this snapshot even
    // after reload replaces options_.
    connect(remove, &QPushButton::clicked, this, [this, option] { confirmDelete(option); });
    row->addWidget(remove, 0, Qt::AlignTop);
    connect(card, &TapFrame::tapped, this, [this, option] { showOptionDialog(option); });
    return card;
}

void KotAddon::rebuild() {
    // Pointers to the old widgets are dropped before the old body goes, so the getters never hand
    // out widgets about to be deleted.
    tabs_.clear();
    cards_.clear();
    state_ = nullptr;
    // deleteLater rather than delete: rebuild runs from a click on a chip inside this very body
    // (selectTab).
    if (QWidget *old = scroll_->takeWidget()) old->deleteLater();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kotBody"));
    theme::setLook(body, theme::Look::clear);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    scroll_->setWidget(body);

    // With no options at all, no tab strip is built, only the empty-state view.
    if (options_.empty()) {
        state_ = new LoadStateView(body);
        state_->showEmpty(QStringLiteral("No KOT Options found."));
        column->addWidget(state_);
        column->addStretch();
        return;
    }
    auto *strip = new QWidget(body);
    auto *tabs = new FlowLayout(8, FlowLayout::Rows::left, strip);
    tabs_ << buildCategoryCard(nullptr, strip);
    for (const KotOption &o : options_)
        if (o.isGroup()) tabs_ << buildCategoryCard(&o, strip);
    for (QPushButton *tab : tabs_) tabs->addWidget(tab);
    column->addWidget(strip);

    const std::vector<KotOption> shown = shownOptions();
    // A selected group with no options under it shows "No items found" beneath the tabs.
    if (shown.empty()) {
        state_ = new LoadStateView(body);
        state_->showEmpty(QStringLiteral("No items found"), cafeteria_icons::food(theme::textGrey()));
        column->addWidget(state_);
    } else {
        auto *grid = new QWidget(body);
        auto *flow = new FlowLayout(14, FlowLayout::Rows::left, grid);
        for (const KotOption &o : shown) {
            QWidget *card = buildItemCard(o, grid);
            flow->addWidget(card);
            cards_ << card;
        }
        column->addWidget(grid);
    }
    column->addStretch();
}

OverlayDialog *KotAddon::showOptionDialog(const std::optional<KotOption> &optionToEdit,
                                          const std::optional<QString> &defaultParentId) {
    std::optional<KotOption> start = optionToEdit;
    // editing depends only on optionToEdit, so a prepared option is stored as a new one.
    const bool editing = optionToEdit.has_value();
    // defaultParentId is ignored when an option is being edited.
    if (!start && defaultParentId) {
        KotOption prepared;
        // The prepared option gets its id here, and the form keeps it.
        prepared.id = newUlid();
        prepared.price = 0.0;
        prepared.parentId = defaultParentId;
        start = prepared;
    }
    // The callback is guarded so that a result arriving after this screen is gone does nothing.
    QPointer<KotAddon> self(this);
    return showAddEditKot(start, editing, options_, [self, editing](const KotOption &result) {
        if (self) self->store(result, editing);
    });
}

void KotAddon::store(const KotOption &option, bool editing) {
    // A prepared option is still an addition: it is appended, not matched by id.
    QFuture<void> write = attempt([&] { return editing ? KotOptionDB::update(option) : KotOptionDB::save(option); });
    // reload runs after a failed write as well, so the screen again shows what the database holds.
    whenDone(this, write, [this](QFuture<void> done) {
        if (const auto error = failureOf(done)) showFailure(QStringLiteral("Failed to save the KOT option"), *error);
        reload();
    });
}

OverlayDialog *KotAddon::confirmDelete(const KotOption &option) {
    // Only a group can have options under it; any other option counts 0.
    const int children = option.isGroup() ? childCount(options_, option.id) : 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QString question = QStringLiteral("Are you sure do you want to delete '") + option.label + QStringLiteral("' KOT option?");
    // Options left without their parent would show on no tab and could never be removed.
    if (children > 0)
        question += children == 1 ? QStringLiteral(" The 1 option under it will be deleted with it.")
                                  : QStringLiteral(" The %1 options under it will be deleted with it.").arg(children);
    QLabel *label = text(question, {.color = theme::textDark(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, content);
    label->setObjectName(QStringLiteral("deleteQuestion"));
    label->setWordWrap(true);
    column->addWidget(label);
    QPointer<KotAddon> self(this);
    // Only the id is copied into the action, which is all removeWithChildren needs.
    const QString id = option.id;
    OverlayDialog *dialog = showActionDialog(
        content, QStringLiteral("Delete Item"),
        [self, id](OverlayDialog &d) {
            // If the screen is gone by the time Delete is pressed, nothing is written.
            if (!self) return;
            QFuture<void> write = attempt([&] { return KotOptionDB::removeWithChildren(id); });
            // The confirmation may close before the write finishes, so it is held through a
            // QPointer.
            QPointer<OverlayDialog> confirmation(&d);
            onUiThread(write, [self, confirmation](QFuture<void> done) {
                // On failure the confirmation stays open, so the delete can be tried again or
                // cancelled.
                if (const auto error = failureOf(done)) {
                    showFailure(QStringLiteral("Failed to delete the KOT option"), *error);
                    return;
                }
                // The list is reloaded before the confirmation closes.
                if (self) self->reload();
                if (confirmation) confirmation->accept();
            });
        },
        {.confirmLabel = QStringLiteral("Yes, Delete")});
    // Every push button in the dialog, including its confirm and cancel buttons, gets the same
    // scannerSafe treatment as the screen's own buttons.
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) scannerSafe(b);
    return dialog;
}

} // namespace tillora
