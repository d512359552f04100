/*
 * Backs the products grid with a list model whose row 0 is the add card and whose rows 1..exposed_
 * are the first entries of rows_, the ascending snapshot rows the query keeps. setRows and
 * setQuery replace the list with a reset. follow takes a newer snapshot and either patches the
 * changed rows in place or restarts through showFirstRows, which shows a first page and hands the
 * rest to a RestOfSearch on pool_. While that runs, rows_ holds only the first page and in-place
 * changes queue in retest_; complete() waits for the worker, swaps its rows in and replays the
 * queue.
 */
#include "screens/products/product_grid_model.h"

#include <algorithm>
#include <utility>

#include "controllers/async.h"
#include "controllers/rest_of_search.h"

namespace tillora {

ProductGridModel::ProductGridModel(QObject *parent) : ProductGridModel(restOfSearchPool(), parent) {}

ProductGridModel::ProductGridModel(QThreadPool &pool, QObject *parent) : QAbstractListModel(parent), pool_(pool) {}

ProductGridModel::~ProductGridModel() = default;

bool ProductGridModel::setRows(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query,
                               std::vector<int> rows) {
    // Same non-null snapshot, no worker pending and identical rows: the query is still recorded,
    // so later patches test against it, but the view is left untouched. A null snapshot always
    // resets.
    if (snapshot == snapshot_ && snapshot && !rest_ && rows == rows_) {
        query_ = std::move(query);
        return false;
    }
    // A reset, not row by row: a keystroke may change every row, and the view relayouts once.
    beginResetModel();
    snapshot_ = std::move(snapshot);
    query_ = std::move(query);
    rows_ = std::move(rows);
    rest_.reset();
    retest_.clear();
    count_ = int(rows_.size());
    exposed_ = std::min(int(rows_.size()), kPage);
    wanted_ = exposed_;
    endResetModel();
    return true;
}

void ProductGridModel::follow(std::shared_ptr<const CatalogueSnapshot> next) {
    if (!next || next == snapshot_) return;
    if (!snapshot_) {
        setRows(next, query_, next->rows(query_));
        return;
    }
    const CatalogueSnapshot::Change &change = next->change();
    // Only a change made directly from the shown snapshot that keeps every row in place can be
    // patched; any other change falls back to a new search.
    if (change.from == snapshot_->serial() && change.inPlace) return patch(std::move(next));
    search(std::move(next));
}

void ProductGridModel::patch(std::shared_ptr<const CatalogueSnapshot> next) {
    const std::shared_ptr<const CatalogueSnapshot> before = std::exchange(snapshot_, std::move(next));
    for (int row : snapshot_->change().changedRows) {
        // The count moves by the change in match: +1 when the row starts matching, -1 when it
        // stops, 0 otherwise.
        if (count_) *count_ += int(snapshot_->matches(row, query_)) - int(before->matches(row, query_));
        // Queued while the worker runs, because complete() replaces rows_ with results found in
        // the older snapshot.
        if (rest_) retest_.push_back(row);
        // Past a first page the rest is still looked for: the row is tested once it is in.
        if (rest_ && (rows_.empty() || row > rows_.back())) continue;
        retest(row, true);
    }
}

void ProductGridModel::retest(int row, bool announce) const {
    // const so complete() can call it from const accessors; the emits and begin/end calls need the
    // non-const object.
    auto *self = const_cast<ProductGridModel *>(this);
    const bool kept = snapshot_->matches(row, query_);
    // rows_ is ascending, so lower_bound gives the row's slot if present or where it would go; its
    // model row is slot + 1 because of the add card.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), row);
    const int i = int(at - rows_.begin());
    const bool shown = at != rows_.end() && *at == row;
    if (shown && kept) {
        if (announce && i < exposed_) emit self->dataChanged(index(i + 1), index(i + 1)); // after the add card
    } else if (shown) {
        const bool exposed = announce && i < exposed_;
        if (exposed) self->beginRemoveRows({}, i + 1, i + 1);
        rows_.erase(at);
        if (i < exposed_) --exposed_;
        if (exposed) self->endRemoveRows();
    } else if (kept) {
        // Among the exposed cards, or right after them when every card is exposed.
        const bool exposed = i < exposed_ || (i == exposed_ && size_t(exposed_) == rows_.size() && !rest_);
        if (exposed && announce) self->beginInsertRows({}, i + 1, i + 1);
        rows_.insert(at, row);
        if (exposed) ++exposed_;
        if (exposed && announce) self->endInsertRows();
    }
}

void ProductGridModel::search(std::shared_ptr<const CatalogueSnapshot> next) {
    // The count follows the products that came and went, tested in the snapshot each is in.
    const CatalogueSnapshot::Change &change = next->change();
    // The count is adjusted only when it is known and the change starts from the shown snapshot;
    // otherwise it is dropped and later rebuilt from the whole list.
    if (count_ && change.from == snapshot_->serial()) {
        for (int row : change.goneRows) *count_ -= int(snapshot_->matches(row, query_));
        for (int row : change.changedRows) *count_ += int(next->matches(row, query_));
    } else {
        count_.reset();
    }
    // The cards scrolled to stay exposed.
    showFirstRows(std::move(next), std::max(exposed_, kPage));
}

void ProductGridModel::setQuery(std::shared_ptr<const CatalogueSnapshot> snapshot, CatalogueSnapshot::Query query) {
    query_ = std::move(query);
    // Without a text the query keeps the category's products, counted in the snapshot.
    count_.reset();
    if (snapshot && query_.text.isEmpty()) count_ = snapshot->countOf(query_.category);
    showFirstRows(std::move(snapshot), kPage);
}

void ProductGridModel::showFirstRows(std::shared_ptr<const CatalogueSnapshot> next, int wanted) {
    CatalogueSnapshot::FirstRows first = next ? next->firstRows(query_, size_t(wanted)) : CatalogueSnapshot::FirstRows{};
    beginResetModel();
    snapshot_ = std::move(next);
    rows_ = std::move(first.rows);
    retest_.clear();
    rest_.reset();
    if (first.complete) {
        count_ = int(rows_.size());
    } else {
        rest_ = std::make_shared<RestOfSearch>(snapshot_, query_, nullptr, pool_);
        // The callback holds only a weak pointer: if a later reset replaced rest_, or complete()
        // already took it in, the result is ignored.
        std::weak_ptr<RestOfSearch> started = rest_;
        whenDone(this, rest_->rows(), [this, started](QFuture<std::vector<int>>) {
            if (!rest_ || started.lock() != rest_) return;
            complete();
            // Exposes what the reset wanted but could not show yet. E.g. wanted 600, 350 first
            // rows exposed, 5000 found: 250 cards are inserted as rows 351..600.
            const int more = std::min(int(rows_.size()), wanted_) - exposed_;
            if (more <= 0) return;
            beginInsertRows({}, exposed_ + 1, exposed_ + more);
            exposed_ += more;
            endInsertRows();
        });
    }
    exposed_ = std::min(int(rows_.size()), wanted);
    wanted_ = wanted;
    endResetModel();
}

void ProductGridModel::complete() const {
    if (!rest_) return;
    // rest_ is cleared before the wait, so the done callback later finds it gone and returns.
    const std::shared_ptr<RestOfSearch> rest = std::exchange(rest_, nullptr);
    QFuture<std::vector<int>> found = rest->rows();
    found.waitForFinished();
    // Its first rows are the page shown; rows changed in place since were looked for in the
    // snapshot before, and are shown as they are now. Those exposed are so already.
    rows_ = found.result();
    std::sort(retest_.begin(), retest_.end());
    retest_.erase(std::unique(retest_.begin(), retest_.end()), retest_.end());
    for (int row : std::exchange(retest_, {})) retest(row, false);
    count_ = int(rows_.size());
}

const Product *ProductGridModel::productAt(int row) const {
    if (row < 1 || row > exposed_) return nullptr;
    return &snapshot_->at(rows_[size_t(row - 1)]);
}

int ProductGridModel::productCount() const {
    // A known count returns without waiting; an unknown one forces the worker's result, and with
    // no worker and no count it stays 0.
    if (!count_) complete();
    return count_.value_or(0);
}

const std::vector<int> &ProductGridModel::rows() const {
    complete();
    return rows_;
}

std::vector<const Product *> ProductGridModel::products() const {
    std::vector<const Product *> out;
    out.reserve(rows().size());
    for (int row : rows_) out.push_back(&snapshot_->at(row));
    return out;
}

int ProductGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : exposed_ + 1; }

bool ProductGridModel::canFetchMore(const QModelIndex &parent) const {
    // A search still running has more than its first page.
    return !parent.isValid() && (rest_ || exposed_ < int(rows_.size()));
}

void ProductGridModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    complete();
    // complete() blocks until the worker ends; then up to a page more is exposed, e.g. 450 rows
    // with 200 exposed adds 200, then 50.
    const int more = std::min(int(rows_.size()) - exposed_, kPage);
    if (more <= 0) return;
    beginInsertRows({}, exposed_ + 1, exposed_ + more); // after the add card
    exposed_ += more;
    endInsertRows();
}

QVariant ProductGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid()) return {};
    if (role == IsAddCardRole) return index.row() == 0;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (const Product *p = productAt(index.row())) return p->name;
    }
    return {};
}

} // namespace tillora
