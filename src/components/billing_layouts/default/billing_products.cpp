/*
 * Shows the counter's product list: a search field and a browse button sit above a list that holds
 * either the most ordered products or the catalogue search results. Two CounterProductModel
 * instances back the list: one holds a fixed list, the other searches a CatalogueSnapshot, first
 * synchronously for one page and then with a RestOfSearch for the remaining rows. The model
 * exposes rows a page at a time through canFetchMore and fetchMore, and waits on the background
 * search when rows past the first page, or the full count, are asked for. A tap, Enter on a single
 * match or the picker hands the chosen product to the selection callback.
 */
#include "components/billing_layouts/default/billing_products.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QPointer>

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/currency_glyphs.h"
#include "components/common/currency.h"
#include "components/common/icons.h"
#include "components/common/network_image.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/pickers.h"
#include "components/dataselect/select_product.h"
#include "configs/main_db.h"
#include "controllers/async.h"
#include "controllers/product_catalogue.h"
#include "controllers/rest_of_search.h"
#include "utils/future_flow.h"
#include "utils/number_field.h"
#include "utils/number_text.h"

namespace tillora {

namespace {

constexpr int kRowHeight = 88;
constexpr int kMostUsed = 10;

// Each icon is drawn by lineIcon from inline SVG shapes in the given colour.
QIcon searchIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<circle cx='11' cy='11' r='7'/><path d='M20 20l-4-4'/>"), c);
}
QIcon listIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M8 6h13M8 12h13M8 18h13M3 6h1M3 12h1M3 18h1'/>"), c);
}
QIcon boxIcon(const QColor &c) {
    return icons::lineIcon(QStringLiteral("<path d='M3 7l9-4 9 4v10l-9 4-9-4z'/><path d='M3 7l9 4 9-4M12 11v10'/>"), c,
                           1.6);
}

// A product without a picture shows the box icon; one whose picture cannot load, the grey picture.
const NetworkImageLook &rowLook() {
    // Built once on first use, with the brand colour as it was at that time.
    static const NetworkImageLook look{.missing = boxIcon(theme::brand()), .iconSize = 32};
    return look;
}

// One product row: picture tile, name, price in green with the currency sign, stock in red.
class ProductRowDelegate : public QStyledItemDelegate {
public:
    // The currency code is read once, so the rows keep the code that was set when the delegate was
    // made.
    explicit ProductRowDelegate(QObject *parent) : QStyledItemDelegate(parent), code_(MainDB::currency()) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {300, kRowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        // Assumes the list's model is a CounterProductModel, which holds for both models set on
        // it.
        const auto *model = static_cast<const CounterProductModel *>(index.model());
        const Product &product = model->productAt(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(4, 4, -4, -4);
        const bool hovered = option.state & QStyle::State_MouseOver;
        QPainterPath card;
        card.addRoundedRect(r, 10, 10);
        p->fillPath(card, hovered ? theme::productHover() : theme::surface());
        p->setPen(theme::border());
        p->drawPath(card);

        // A 60-pixel square, centred vertically: with the 88-pixel row inset to 80, its top sits
        // 10 pixels below the card's top.
        const QRect tile(r.left() + 8, r.top() + (r.height() - 60) / 2, 60, 60);
        QPainterPath tilePath;
        tilePath.addRoundedRect(tile, 8, 8);
        p->fillPath(tilePath, theme::productTile());
        p->save();
        // Clipping to the rounded tile gives the picture the tile's rounded corners; the inner
        // save and restore drop the clip before the text is drawn.
        p->setClipPath(tilePath);
        paintNetworkImage(*p, tile, product.imageUrl, rowLook());
        p->restore();

        const int x = tile.right() + 12;
        const int w = r.right() - 8 - x;
        QFont nameFont = theme::displayFont(theme::textLabel, 600);
        p->setFont(nameFont);
        p->setPen(theme::textDark());
        const QRect nameRect(x, r.top() + 8, w, 22);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(product.name, Qt::ElideRight, w));

        const QColor green = theme::success().darker(115);
        int px = x;
        const int py = r.top() + 32;
        // A known currency gets its glyph and an 18-pixel step; otherwise the code is written as
        // text and the price starts 4 pixels past it.
        if (const auto sign = CurrencyGlyphs::forCurrencyCode(code_)) {
            const QPixmap pm = CurrencyGlyphs::pixmap(*sign, theme::textBody, green, p->device()->devicePixelRatioF());
            p->drawPixmap(px, py + 4, pm);
            px += 18;
        } else {
            p->setFont(theme::displayFont(theme::textSmall, 600));
            p->setPen(green);
            const int cw = QFontMetrics(p->font()).horizontalAdvance(code_) + 4;
            p->drawText(QRect(px, py, cw, 22), Qt::AlignLeft | Qt::AlignVCenter, code_);
            px += cw;
        }
        p->setFont(theme::displayFont(theme::textLead, 700));
        p->setPen(green);
        p->drawText(QRect(px, py, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                    formatCurrencyAmount(toFixed(product.price, 2)));
        p->setFont(theme::displayFont(theme::textSmall, 500));
        p->setPen(theme::failure());
        p->drawText(QRect(x, r.bottom() - 20, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Stock: ") + wholeNumberText(product.stock));
        p->restore();
    }

private:
    QString code_;
};

} // namespace

CounterProductModel::CounterProductModel(QObject *parent) : QAbstractListModel(parent) {}

CounterProductModel::~CounterProductModel() = default;

// Switches to the fixed-list mode: the catalogue, search rows, pending search and query are all
// dropped inside one model reset, and up to one page is exposed.
void CounterProductModel::setProducts(std::vector<Product> products) {
    beginResetModel();
    catalogue_.reset();
    rows_.clear();
    rest_.reset();
    query_.clear();
    fixed_ = std::make_shared<const std::vector<Product>>(std::move(products));
    exposed_ = std::min(knownMatches(), kPage);
    endResetModel();
}

// Switches to catalogue mode and reruns the current query as a full reset, so a new snapshot never
// reuses rows taken from the old one.
void CounterProductModel::setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue) {
    fixed_.reset();
    catalogue_ = std::move(catalogue);
    search(false, true);
}

void CounterProductModel::setQuery(const QString &text) {
    const QString query = text.trimmed().toLower();
    // Trimmed and lowercased, so "Milk " and "milk" are the same query; a repeated query, or a
    // model with no catalogue, does nothing.
    if (query == query_ || !catalogue_) return;
    // A query containing the last one can only match rows the last one matched.
    const bool narrowing = !query_.isEmpty() && query.contains(query_);
    query_ = query;
    search(narrowing, false);
}

void CounterProductModel::search(bool narrowing, bool reset) {
    const CatalogueSnapshot::Query query{
        .text = query_, .barcodes = CatalogueSnapshot::Barcodes::caseInsensitive, .storeOrder = true};
    // Only a whole result is narrowed; while the last one is still being counted, the new query
    // is looked for afresh, which finds its first page as quickly.
    const bool within = narrowing && !rest_;
    // Searches for one page of rows; when narrowing, it looks only among the previous rows.
    CatalogueSnapshot::FirstRows found = catalogue_->firstRows(query, size_t(kPage), within ? &rows_ : nullptr);
    std::shared_ptr<RestOfSearch> rest;
    if (!found.complete) {
        // The rest of the search continues with the same query and, when narrowing, with its own
        // copy of the previous rows.
        rest = std::make_shared<RestOfSearch>(catalogue_, query,
                                              within ? std::make_shared<const std::vector<int>>(rows_) : nullptr);
        // A weak pointer, so the finished callback keeps nothing alive and can still tell whether
        // its search is the current one.
        std::weak_ptr<RestOfSearch> started = rest;
        whenDone(this, rest->rows(), [this, started](QFuture<std::vector<int>>) {
            // Only the current search completes; a superseded search that finishes later is
            // ignored.
            if (rest_ && started.lock() == rest_) complete();
        });
    }
    // Typing on often keeps every row shown (a barcode prefix most products share): the list
    // stays as it is instead of being laid out again.
    const size_t shown = size_t(exposed_);
    // The view is left alone when the shown rows are unchanged: the new rows must start with the
    // exposed ones and, if less than a page is exposed, number exactly as many, since more rows
    // would then need exposing.
    const bool same = !reset && found.rows.size() >= shown && (shown >= size_t(kPage) || found.rows.size() == shown) &&
                      std::equal(rows_.begin(), rows_.begin() + exposed_, found.rows.begin());
    if (same) {
        rows_ = std::move(found.rows);
        rest_ = std::move(rest);
        return;
    }
    // Otherwise the view is reset and shows up to one page of the new rows.
    beginResetModel();
    rows_ = std::move(found.rows);
    rest_ = std::move(rest);
    exposed_ = std::min(knownMatches(), kPage);
    endResetModel();
}

// Waits for the background search and takes its full result; although callable from const methods,
// it changes rest_ and rows_. rest_ is cleared first, so a second call returns at once.
void CounterProductModel::complete() const {
    if (!rest_) return;
    const std::shared_ptr<RestOfSearch> rest = std::exchange(rest_, nullptr);
    rest->rows().waitForFinished();
    // Its first rows are the page already shown: only the rows past it are new.
    rows_ = rest->rows().result();
}

int CounterProductModel::matchCount() const {
    // The full count is known only once the background search has been taken in.
    complete();
    return knownMatches();
}

const Product &CounterProductModel::productAt(int row) const {
    if (fixed_) return fixed_->at(size_t(row));
    // A row past the first page waits for the rest of the search before it is read.
    if (size_t(row) >= rows_.size()) complete();
    return catalogue_->at(rows_.at(size_t(row)));
}

// Only the exposed rows are visible to the view; the rest come in through fetchMore.
int CounterProductModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : exposed_; }

bool CounterProductModel::canFetchMore(const QModelIndex &parent) const {
    // A search still running has more than its first page.
    return !parent.isValid() && (rest_ || exposed_ < knownMatches());
}

void CounterProductModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    // The whole result is taken in first, then at most one more page is exposed, never past the
    // match count.
    complete();
    const int last = std::min(knownMatches(), exposed_ + kPage) - 1;
    if (last < exposed_) return;
    beginInsertRows({}, exposed_, last);
    exposed_ = last + 1;
    endInsertRows();
}

QVariant CounterProductModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= exposed_) return {};
    const Product &p = productAt(index.row());
    // DisplayRole gives the name and ProductRole the product id; other roles are empty.
    if (role == Qt::DisplayRole) return p.name;
    if (role == ProductRole) return p.id;
    return {};
}

BillingProducts::BillingProducts(std::function<void(const Product &)> onProductSelected, QWidget *parent)
    : QWidget(parent), onProductSelected_(std::move(onProductSelected)) {
    setObjectName(QStringLiteral("billingProducts"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(10);

    heading_ = title(QStringLiteral("Most Ordered"), {.color = theme::brand(), .size = theme::textHeading}, this);
    root->addWidget(heading_);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("productSearch"));
    search_->setPlaceholderText(QStringLiteral("Search Products..."));
    search_->setClearButtonEnabled(true);
    search_->addAction(searchIcon(theme::textGrey()), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(46);
    theme::setLook(search_, theme::Look::field);
    theme::setPixelSize(search_, theme::textLabel);
    browse_ = new QPushButton(this);
    browse_->setObjectName(QStringLiteral("browseProducts"));
    browse_->setToolTip(QStringLiteral("All products"));
    browse_->setIcon(listIcon(theme::onFill()));
    browse_->setIconSize({22, 22});
    browse_->setFixedSize(46, 46);
    browse_->setAutoDefault(false);
    browse_->setFocusPolicy(Qt::NoFocus);
    browse_->setCursor(Qt::PointingHandCursor);
    browse_->setStyleSheet(theme::sheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: @radiusControl; }"))
                               .arg(theme::css(theme::brand())));
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(browse_);
    root->addLayout(searchRow);

    pages_ = new QStackedWidget(this);
    empty_ = text(QStringLiteral("No frequent products yet"),
                  {.color = theme::textGrey(), .size = theme::textLabel, .textAlign = Qt::AlignCenter}, pages_);
    pages_->addWidget(empty_);
    list_ = new QListView(pages_);
    list_->setObjectName(QStringLiteral("productList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    theme::setLook(list_, theme::Look::list);
    list_->setItemDelegate(new ProductRowDelegate(list_));
    pages_->addWidget(list_);
    root->addWidget(pages_, 1);

    // mostUsed_ holds the fixed most ordered list and catalogue_ the search; shownModel picks
    // between them by the search text.
    mostUsed_ = new CounterProductModel(this);
    catalogue_ = new CounterProductModel(this);
    loadCatalogue();
    // The search follows the catalogue; the most ordered stay as taken for this showing.
    connect(&ProductCatalogue::shared(), &ProductCatalogue::changed, this, [this] {
        catalogue_->setCatalogue(ProductCatalogue::shared().snapshot());
        updateShown();
    });

    connect(search_, &QLineEdit::textChanged, this, &BillingProducts::onQueryChanged);
    // A search narrowed to one product is as good as a tap on it (a scan's Enter never gets here).
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (!search_->text().trimmed().isEmpty() && shownModel()->knownMatches() == 1) select(0);
    });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) { select(index.row()); });
    connect(browse_, &QPushButton::clicked, this, &BillingProducts::openPicker);
    updateShown();
}

void BillingProducts::loadCatalogue() {
    if (catalogueLoaded_) return;
    catalogueLoaded_ = true;
    std::shared_ptr<const CatalogueSnapshot> catalogue = ProductCatalogue::shared().snapshot();
    // Both models take the same snapshot; the most ordered list asks it for kMostUsed products.
    mostUsed_->setProducts(catalogue->mostOrdered(kMostUsed));
    catalogue_->setCatalogue(std::move(catalogue));
}

CounterProductModel *BillingProducts::shownModel() const {
    // Whitespace-only text counts as empty and shows the most ordered list.
    return search_->text().trimmed().isEmpty() ? mostUsed_ : catalogue_;
}

void BillingProducts::onQueryChanged(const QString &text) {
    // Only non-blank text is passed to the catalogue; clearing the field leaves the catalogue's
    // last query in place.
    if (!text.trimmed().isEmpty()) {
        loadCatalogue();
        catalogue_->setQuery(text);
    }
    updateShown();
}

void BillingProducts::updateShown() {
    const bool searching = !search_->text().trimmed().isEmpty();
    CounterProductModel *model = shownModel();
    // The model is set only when it changes, so an update with the same model leaves the view as
    // it is.
    if (list_->model() != model) list_->setModel(model);
    heading_->setText(searching ? QStringLiteral("Search Results") : QStringLiteral("Most Ordered"));
    empty_->setText(searching ? QStringLiteral("No products found") : QStringLiteral("No frequent products yet"));
    pages_->setCurrentIndex(model->knownMatches() == 0 ? 0 : 1);
}

void BillingProducts::select(int row) {
    CounterProductModel *model = shownModel();
    // The known count is checked first; only a row past it waits for the full count.
    if (row < 0 || (row >= model->knownMatches() && row >= model->matchCount())) return;
    // Copied, so the callback gets its own Product rather than a reference into the model.
    const Product product = model->productAt(row);
    if (onProductSelected_) onProductSelected_(product);
}

void BillingProducts::openPicker() {
    // The picker pointer is shared with the callback, which exists before searchProduct returns
    // the picker, and is filled in afterwards.
    auto picker = std::make_shared<QPointer<QWidget>>();
    QPointer<BillingProducts> self(this);
    SelectProduct *opened = searchProduct([self, picker](const Product &product) {
        // The QPointer makes the callback skip the selection once this widget is gone.
        if (self && self->onProductSelected_) self->onProductSelected_(product);
        if (*picker) closePicker(*picker);
    });
    *picker = opened;
}

} // namespace tillora
