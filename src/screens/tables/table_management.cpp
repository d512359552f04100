/*
 * Builds the tables page and keeps it in step with the tables store. The constructor lays out a
 * bar of buttons and three bodies, and showBody keeps exactly one of them visible: the no-sections
 * prompt, the load-failure view, or the content with its section strip and card grid. Each store
 * change goes through scheduleRefresh, which folds a burst of events into one queued refresh.
 * refresh reads the sections and then the selected section's tables, settles on a valid selection,
 * and rebuilds the strip or the grid only when the data they were built from differs. Tapping a
 * card opens an edit dialog in edit mode, and otherwise a table dialog that can start or open an
 * order.
 */
#include "screens/tables/table_management.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "db/store_failure.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "controllers/async.h"
#include "controllers/counter_sale.h"
#include "db/dbs.h"
#include "db/table_db.h"
#include "kevra/box/box_listenable.h"
#include "screens/tables/section_chip.h"
#include "screens/tables/table_card.h"
#include "screens/tables/table_dialog.h"
#include "screens/tables/table_forms.h"
#include "screens/tables/table_grid.h"
#include "screens/tables/table_icons.h"
#include "utils/future_failure.h"
#include "utils/read_result.h"

namespace tillora {

TableManagement::TableManagement(OrderSelected onOrderSelected, QWidget *parent)
    : QWidget(parent), onOrderSelected_(std::move(onOrderSelected)) {
    setObjectName(QStringLiteral("tableManagement"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(48);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(10);
    QLabel *heading = title(QStringLiteral("Table Management"), {.color = theme::textDark(), .size = theme::textPage}, bar);
    heading->setObjectName(QStringLiteral("pageTitle"));
    barRow->addWidget(heading, 1);
    edit_ = barButton(table_icons::edit(theme::brand()), QStringLiteral("Edit Layout"), bar);
    edit_->setObjectName(QStringLiteral("editLayoutButton"));
    // Toggling goes through setEditMode, so the chips, the cards and the bar label are all redrawn
    // by refresh in the new mode.
    connect(edit_, &QPushButton::clicked, this, [this] { setEditMode(!editMode_); });
    barRow->addWidget(edit_);
    addSection_ = barButton(table_icons::addSection(theme::brand()), QStringLiteral("Add Section"), bar);
    addSection_->setObjectName(QStringLiteral("addSectionButton"));
    connect(addSection_, &QPushButton::clicked, this, [] { showAddSectionDialog(); });
    barRow->addWidget(addSection_);
    addTable_ = barButton(icons::plus(theme::brand()), QStringLiteral("Add Table"), bar);
    addTable_->setObjectName(QStringLiteral("addTableButton"));
    // With no selected section the click does nothing, because a new table needs a section to
    // belong to.
    connect(addTable_, &QPushButton::clicked, this, [this] {
        if (selected_) showAddTableDialog(*selected_);
    });
    // Its room is kept while it is hidden: appearing must not push "Add Section" under the pointer.
    QSizePolicy keepRoom = addTable_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    addTable_->setSizePolicy(keepRoom);
    barRow->addWidget(addTable_);
    column->addWidget(bar);

    noSections_ = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(noSections_);
    emptyColumn->addStretch(1);
    noSectionsText_ = text(QStringLiteral("No sections defined."),
                           {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textTitle, .textAlign = Qt::AlignCenter},
                           noSections_);
    noSectionsText_->setObjectName(QStringLiteral("noSectionsText"));
    emptyColumn->addWidget(noSectionsText_);
    emptyColumn->addSpacing(14);
    createSection_ = barButton(table_icons::addSection(theme::brand()), QStringLiteral("Create Section"), noSections_);
    createSection_->setObjectName(QStringLiteral("createSectionButton"));
    connect(createSection_, &QPushButton::clicked, this, [] { showAddSectionDialog(); });
    emptyColumn->addWidget(createSection_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    column->addWidget(noSections_, 1);

    // The load-failure view is the second of the three alternative bodies, and each gets stretch 1
    // so that whichever is visible fills the page.
    failure_ = new LoadStateView(this);
    column->addWidget(failure_, 1);

    content_ = new QWidget(this);
    auto *contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The section strip scrolls only sideways, at a fixed height, so a long row of chips never
    // pushes the grid down.
    auto *stripScroll = scrollArea(content_, {.verticalBar = false, .transparent = true});
    stripScroll->setFixedHeight(60);
    auto *stripHolder = new QWidget;
    stripHolder->setObjectName(QStringLiteral("sectionStrip"));
    theme::setLook(stripHolder, theme::Look::clear);
    strip_ = new QHBoxLayout(stripHolder);
    strip_->setContentsMargins(0, 10, 0, 10);
    strip_->setSpacing(10);
    // This trailing stretch stays last, and rebuildStrip inserts chips in front of it, which keeps
    // the chips packed to the left.
    strip_->addStretch(1);
    stripScroll->setWidget(stripHolder);
    contentColumn->addWidget(stripScroll);
    auto *divider = new QFrame(content_);
    divider->setFixedHeight(1);
    theme::setLook(divider, theme::Look::divider);
    contentColumn->addWidget(divider);
    contentColumn->addSpacing(18);
    noTables_ = text(QStringLiteral("No tables in this section."),
                     {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textTitle, .textAlign = Qt::AlignCenter}, content_);
    noTables_->setObjectName(QStringLiteral("noTablesText"));
    contentColumn->addWidget(noTables_, 1);
    gridScroll_ = scrollArea(content_, {.horizontalBar = false, .transparent = true});
    grid_ = new TableGrid;
    theme::setLook(grid_, theme::Look::clear);
    gridScroll_->setWidget(grid_);
    contentColumn->addWidget(gridScroll_, 1);
    column->addWidget(content_, 1);

    // The listenable is kept as a member so that the connection lives as long as the page; any
    // write to the tables box, from this page or elsewhere, reaches scheduleRefresh.
    changes_ = DB::tables().listenable();
    connect(changes_.get(), &kevra::BoxListenable::changed, this, &TableManagement::scheduleRefresh);
    // The first read happens at once, so the page never shows its unfilled layout.
    refresh();
}

TableManagement::~TableManagement() = default;

QPushButton *TableManagement::barButton(const QIcon &icon, const QString &label, QWidget *parent) {
    auto *button = new QPushButton(icon, label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(42);
    button->setIconSize(QSize(20, 20));
    button->setFont(theme::displayFont(theme::textLabel, 600));
    button->setAutoDefault(false);
    theme::setLook(button, theme::Look::outlinedButton);
    return button;
}

// The mode is only stored here; refresh sees that it differs from stripEdit_, rebuilds the chips
// and pushes the mode into every card.
void TableManagement::setEditMode(bool editMode) {
    editMode_ = editMode;
    refresh();
}

void TableManagement::selectSection(const QString &sectionId) {
    selected_ = sectionId;
    refresh();
}

void TableManagement::scheduleRefresh() {
    // A write of several keys (a section deleted with its tables) arrives as several events in one
    // turn: one rebuild after them is enough.
    if (refreshQueued_) return;
    // The flag is cleared at the top of refresh, so a change that arrives after the queued refresh
    // has run schedules another one.
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

// The steps run in a fixed order: sections, then the selection, then tables, then the strip and
// grid, then the body and the bar. Any failed read stops the sequence on the failure view, and
// updateBar runs on every path.
void TableManagement::refresh() {
    refreshQueued_ = false;
    const ReadResult<std::vector<Section>> sections = TableDB::getAllSections();
    if (!sections.ok()) {
        failure_->showReadFailure(QStringLiteral("the tables"), sections.error);
        showBody(failure_);
        updateBar();
        return;
    }
    if (sections.value->empty()) {
        // With no sections, a stored id would point at nothing, so it is dropped, and that also
        // hides "Add Table".
        selected_.reset();
        showBody(noSections_);
        updateBar();
        return;
    }
    const std::vector<Section> &list = *sections.value;
    // The selection is kept while its section still exists; otherwise it falls back to the first
    // section. For example, if the selected section was deleted, list.front() becomes selected.
    if (!selected_ || std::none_of(list.begin(), list.end(), [&](const Section &s) { return s.id == *selected_; }))
        selected_ = list.front().id;
    const QString sectionId = *selected_;
    const ReadResult<std::vector<RestaurantTable>> tables = TableDB::getTablesBySection(sectionId);
    if (!tables.ok()) {
        failure_->showReadFailure(QStringLiteral("the tables"), tables.error);
        showBody(failure_);
        updateBar();
        return;
    }
    // The chips are rebuilt whenever the section list (compared by value) or the edit mode differs
    // from what they were built with. A change of selection alone only flips their selected state.
    if (list != stripSections_ || editMode_ != stripEdit_) {
        rebuildStrip(list);
    } else if (selected_ != stripSelected_) {
        // Only the selection moved: the chips stay.
        for (const QPointer<SectionChip> &chip : chips_)
            if (chip) chip->setSelected(chip->section().id == *selected_);
        stripSelected_ = selected_;
    }
    showTables(*tables.value);
    showBody(content_);
    updateBar();
}

void TableManagement::showBody(QWidget *shown) {
    // Exactly one of the three bodies is visible after this call.
    for (QWidget *w : {noSections_, static_cast<QWidget *>(failure_), content_}) w->setVisible(w == shown);
    if (shown != content_) {
        // Leaving the plan: the next one starts from scratch.
        stripSections_.clear();
        stripSelected_.reset();
        grid_->setCards({});
    }
}

void TableManagement::updateBar() {
    edit_->setText(editMode_ ? QStringLiteral("Finish Editing") : QStringLiteral("Edit Layout"));
    edit_->setIcon(editMode_ ? table_icons::done(theme::brand()) : table_icons::edit(theme::brand()));
    // Because addTable_ keeps its size while hidden, this toggle never shifts the other buttons.
    addTable_->setVisible(selected_.has_value());
}

void TableManagement::rebuildStrip(const std::vector<Section> &sections) {
    // QPointer entries that are already null are skipped. A live chip is taken out of the layout
    // and hidden at once, but deleted only through the event loop, so it stays valid if this
    // rebuild runs inside one of its own signal handlers.
    for (const QPointer<SectionChip> &chip : chips_)
        if (chip) {
            strip_->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
    chips_.clear();
    QWidget *holder = strip_->parentWidget();
    for (const Section &section : sections) {
        auto *chip = new SectionChip(section, section.id == selected_, editMode_, holder);
        const QString id = section.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] { selectSection(id); });
        // The section is captured by value, so the dialog edits the section as it was when the
        // chip was built. Long presses do nothing outside edit mode.
        connect(chip, &SectionChip::longPressed, this, [this, section] {
            if (!editMode_) return;
            QPointer<TableManagement> self(this);
            // The callback may run after the page is gone, hence the QPointer check. Clearing the
            // selection lets refresh fall back to the first section, which covers an edited
            // section that has since been deleted.
            showEditSectionDialog(section, [self] {
                if (!self) return;
                self->selected_.reset();
                self->refresh();
            });
        });
        // Inserting at count() - 1 puts each chip just before the trailing stretch, keeping the
        // sections in list order.
        strip_->insertWidget(strip_->count() - 1, chip);
        chip->show();
        chips_.emplace_back(chip);
    }
    // These three values record what the chips now show, and refresh compares against them to
    // decide whether to rebuild.
    stripSections_ = sections;
    stripSelected_ = selected_;
    stripEdit_ = editMode_;
}

void TableManagement::showTables(const std::vector<RestaurantTable> &tables) {
    noTables_->setVisible(tables.empty());
    gridScroll_->setVisible(!tables.empty());
    const std::vector<TableCard *> &shown = grid_->cards();
    // Cards are reused only when the ids match one to one and in the same order. For example,
    // shown [a, b] and read [a, b] with b's status changed updates both cards in place; read [a,
    // c] or [b, a] builds all cards anew.
    bool same = shown.size() == tables.size();
    for (size_t i = 0; same && i < tables.size(); ++i) same = shown[i]->table().id == tables[i].id;
    if (same) {
        for (size_t i = 0; i < tables.size(); ++i) {
            shown[i]->setTable(tables[i]);
            shown[i]->setEditMode(editMode_);
        }
        return;
    }
    std::vector<TableCard *> cards;
    cards.reserve(tables.size());
    for (const RestaurantTable &table : tables) {
        auto *card = new TableCard(table, editMode_, grid_);
        // The tap reads card->table() when it happens, so it sees the data last passed in through
        // setTable.
        connect(card, &QAbstractButton::clicked, this, [this, card] { handleTableTap(card->table()); });
        cards.push_back(card);
    }
    grid_->setCards(std::move(cards));
    // Another section's tables start at the top.
    gridScroll_->verticalScrollBar()->setValue(0);
}

void TableManagement::handleTableTap(const RestaurantTable &table) {
    // In edit mode a tap edits the table's layout and never touches its orders.
    if (editMode_) {
        showEditTableDialog(table);
        return;
    }
    QPointer<TableManagement> self(this);
    TableDialogActions actions;
    // Both actions go through QPointer self, so a dialog that outlives the page calls into
    // nothing.
    actions.newOrder = [self](const RestaurantTable &tapped) {
        if (self) self->startNewOrder(tapped);
    };
    // Without a handler, openOrder stays unset and the dialog gets no way to open an existing
    // order.
    if (onOrderSelected_)
        actions.openOrder = [self](const TableOrder &order) {
            if (self && self->onOrderSelected_) self->onOrderSelected_(order);
        };
    showTableDialog(table, std::move(actions));
}

void TableManagement::startNewOrder(const RestaurantTable &table) {
    const TableOrder order = newTableOrder(table);
    // The order is handed on only once the store confirms the write. On failure the error is shown
    // and onOrderSelected_ is not called, so an unsaved order is never opened.
    whenDone(this, storeOrder(order, table.id), [this, order](QFuture<void> done) {
        if (const std::optional<QString> error =
                notStoredFailure(done, QStringLiteral("the order was not stored"), QStringLiteral("open the table again"))) {
            showFailure(*error);
            return;
        }
        if (onOrderSelected_) onOrderSelected_(order);
    });
}

// Only chips that still exist are returned, in strip order.
QList<SectionChip *> TableManagement::chips() const {
    QList<SectionChip *> out;
    for (const QPointer<SectionChip> &chip : chips_)
        if (chip) out << chip;
    return out;
}

QList<TableCard *> TableManagement::cards() const {
    QList<TableCard *> out;
    for (TableCard *card : grid_->cards()) out << card;
    return out;
}

// A linear search over the grid's cards that returns nullptr when the table is not in the shown
// section.
TableCard *TableManagement::card(const QString &tableId) const {
    for (TableCard *card : grid_->cards())
        if (card->table().id == tableId) return card;
    return nullptr;
}

QString TableManagement::emptyText() const {
    // isVisibleTo(this) judges visibility relative to the page, so the answer holds even while the
    // page itself is hidden. The no-tables text counts only while the content body is the one
    // shown.
    if (noSections_->isVisibleTo(this)) return noSectionsText_->text();
    if (content_->isVisibleTo(this) && noTables_->isVisibleTo(this)) return noTables_->text();
    return {};
}

} // namespace tillora
