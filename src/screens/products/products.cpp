/*
 * Builds the catalogue page: a fixed-width category sidebar, a header with title, count, search
 * field and import button, and a stack that shows a spinner, a load failure or the product grid.
 * Products come as snapshots from the shared ProductCatalogue, first on the page's first show and
 * then on every catalogue change; categories come from CategoryDB. Each change of snapshot,
 * selected category or search text goes through rebuildGrid, which chooses how ProductGridModel
 * takes it in, then refreshes the header and the cell size. Sidebar rows are rebuilt from
 * categories_ with sidebarIds_ in the same order, so counts can be updated in place.
 */
#include "screens/products/products.h"

#include <algorithm>

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/common/activity_spinner.h"
#include "components/common/icons.h"
#include "components/common/load_state.h"
#include "components/common/messages.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "configs/shop_kind.h"
#include "controllers/product_catalogue.h"
#include "components/common/network_image.h"
#include "db/category_db.h"
#include "db/product_db.h"
#include "screens/products/category_form.h"
#include "screens/products/category_item.h"
#include "screens/products/import_products_dialog.h"
#include "screens/products/product_card.h"
#include "screens/products/product_form.h"
#include "screens/products/product_grid_model.h"
#include "screens/products/product_icons.h"
#include "utils/error_text.h"

namespace tillora {

namespace {
constexpr int kGap = 10;
// Used in layoutGrid: a cell's height is its width divided by this, so 160 wide gives 200 tall
// before the gap.
constexpr double kCellRatio = 0.8; // width to height
} // namespace

QString Products::plural() { return isEatery() ? QStringLiteral("Dishes") : QStringLiteral("Products"); }
QString Products::noun() { return isEatery() ? QStringLiteral("Dish") : QStringLiteral("Product"); }
// E.g. 1000 px gives 6 columns, 250 px gives 1, raised to 2, and 2000 px gives 12, capped at 8.
int Products::columnsFor(int width) { return std::clamp(width / 160, 2, 8); }

Products::Products(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productsPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // ---- sidebar ----
    auto *sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("categorySidebar"));
    sidebar->setFixedWidth(280);
    sidebar->setStyleSheet(theme::sheet(QStringLiteral("#categorySidebar { background: @surface; border-right: 1px solid %1; }"))
                               .arg(theme::css(theme::quietFill())));
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(14, 16, 14, 14);
    side->setSpacing(12);
    side->addWidget(title(QStringLiteral("Categories"), {.size = theme::textHeading}, sidebar));
    categoriesState_ = new LoadStateView(sidebar);
    categoriesState_->setObjectName(QStringLiteral("categoriesLoadState"));
    categoriesState_->hide();
    side->addWidget(categoriesState_);
    auto *scroll = new QScrollArea(sidebar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listHost = new QWidget;
    listHost->setObjectName(QStringLiteral("categoryList"));
    categoryList_ = new QVBoxLayout(listHost);
    categoryList_->setContentsMargins(0, 0, 0, 0);
    categoryList_->setSpacing(6);
    categoryList_->addStretch(1);
    scroll->setWidget(listHost);
    scroll->setStyleSheet(theme::scrollGroundSheet(theme::surface()));
    side->addWidget(scroll, 1);
    addCategory_ = new QPushButton(QStringLiteral("Add New Category"), sidebar);
    addCategory_->setObjectName(QStringLiteral("addCategoryButton"));
    addCategory_->setIcon(icons::plus(theme::onFill()));
    addCategory_->setFixedHeight(44);
    addCategory_->setCursor(Qt::PointingHandCursor);
    addCategory_->setFont(theme::displayFont(theme::textLabel, 600));
    addCategory_->setStyleSheet(theme::filledButtonSheet(theme::brand()));
    connect(addCategory_, &QPushButton::clicked, this, [this] {
        // Guarded so a callback that runs after the page is gone does nothing.
        QPointer<Products> self(this);
        showAddCategory([self](const Category &) {
            if (self) self->loadCategories();
        });
    });
    side->addWidget(addCategory_);
    row->addWidget(sidebar);

    // ---- main area ----
    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("productsMain"));
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(20, 16, 20, 10);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    headerTitle_ = title(QString(), {.size = theme::textFigure}, main);
    headerTitle_->setObjectName(QStringLiteral("productsTitle"));
    header->addWidget(headerTitle_);
    headerCount_ = text(QString(), {.color = theme::textMuted(), .fontWeight = 600, .size = theme::textCaption}, main);
    headerCount_->setObjectName(QStringLiteral("productsCount"));
    headerCount_->setStyleSheet(headerCount_->styleSheet() +
                                theme::sheet(QStringLiteral("QLabel { background: @quietFill; border-radius: @radiusControl; padding: 2px 9px; }")));
    header->addWidget(headerCount_);
    header->addStretch(1);
    search_ = new QLineEdit(main);
    search_->setObjectName(QStringLiteral("productSearch"));
    search_->setFixedSize(300, 42);
    search_->addAction(icons::search(theme::textMuted()), QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    theme::setLook(search_, theme::Look::field);
    theme::setPixelSize(search_, theme::textBody);
    // Every keystroke rebuilds the grid; rebuildGrid decides whether that means a reset.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildGrid(); });
    header->addWidget(search_);
    import_ = new QToolButton(main);
    import_->setObjectName(QStringLiteral("importProductsButton"));
    import_->setIcon(products::importIcon(theme::brand()));
    import_->setIconSize(QSize(22, 22));
    import_->setFixedSize(42, 42);
    import_->setCursor(Qt::PointingHandCursor);
    import_->setStyleSheet(theme::sheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: @radiusControl; background: @surface; }"
                                                       "QToolButton:hover { background: @brandWash; }"))
                               .arg(theme::css(theme::border())));
    connect(import_, &QToolButton::clicked, this, [this] {
        QPointer<Products> self(this);
        showImportProductsDialog([self] {
            if (self) self->loadProducts();
        });
    });
    header->addWidget(import_);
    column->addLayout(header);

    // Page order matters: index 0 is the spinner, which rebuildGrid selects by number while
    // loading.
    gridStack_ = new QStackedWidget(main);
    auto *spinnerHost = new QWidget(gridStack_);
    auto *spinnerBox = new QVBoxLayout(spinnerHost);
    spinner_ = new ActivitySpinner(theme::brand(), 36, spinnerHost);
    spinnerBox->addWidget(spinner_, 0, Qt::AlignCenter);
    gridStack_->addWidget(spinnerHost);
    loadState_ = new LoadStateView(gridStack_);
    gridStack_->addWidget(loadState_);

    grid_ = new QListView(gridStack_);
    grid_->setObjectName(QStringLiteral("productGrid"));
    // List mode with wrapping and uniform cells lays out 50,000 rows without measuring each.
    grid_->setViewMode(QListView::ListMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    grid_->setMovement(QListView::Static);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    grid_->viewport()->setAttribute(Qt::WA_Hover);
    grid_->setCursor(Qt::PointingHandCursor);
    theme::setLook(grid_, theme::Look::list);
    // Owned by the grid view, as is the delegate.
    model_ = new ProductGridModel(grid_);
    delegate_ = new products::ProductCardDelegate(grid_);
    // Pictures arrive later and spinners turn: repaint the visible cells only.
    connect(&NetworkImage::shared(), &NetworkImage::finished, grid_->viewport(), qOverload<>(&QWidget::update));
    connect(&NetworkImage::shared(), &NetworkImage::tick, grid_->viewport(), qOverload<>(&QWidget::update));
    grid_->setModel(model_);
    grid_->setItemDelegate(delegate_);
    // Resizes of the view relayout the cells in eventFilter.
    grid_->installEventFilter(this);
    // Model row 0 is the add card; openCell maps other rows to products.
    connect(grid_, &QListView::clicked, this, [this](const QModelIndex &index) { openCell(index.row()); });
    gridStack_->addWidget(grid_);
    column->addWidget(gridStack_, 1);
    row->addWidget(main, 1);
    setStyleSheet(QStringLiteral("#productsPage, #productsMain { background: %1; }").arg(theme::css(theme::pageGround())));

    connect(&ProductCatalogue::shared(), &ProductCatalogue::changed, this, [this] {
        // Catalogue changes before the first show are ignored; showEvent does the first load.
        if (loadedOnce_) loadProducts();
    });
    // With no snapshot yet these show an empty grid holding only the add card, and a count of 0.
    rebuildHeader();
    rebuildSidebar();
    rebuildGrid();
}

void Products::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first show loads; later shows keep what the catalogue's change signal already
    // refreshed.
    if (loadedOnce_) return;
    loadedOnce_ = true;
    loadProducts();
    loadCategories();
}

bool Products::eventFilter(QObject *watched, QEvent *event) {
    if (watched == grid_ && event->type() == QEvent::Resize) layoutGrid();
    return QWidget::eventFilter(watched, event);
}

void Products::loadProducts() {
    loading_ = true;
    ProductCatalogue &catalogue = ProductCatalogue::shared();
    // Started on each load; the snapshot is taken afterwards, and readFailure decides whether it
    // is used.
    catalogue.start();
    std::shared_ptr<const CatalogueSnapshot> next = catalogue.snapshot();
    if (const auto failure = catalogue.readFailure()) {
        qDebug().noquote() << "Error loading products: " + failure->text();
        // The old list stays; with none shown yet, say so instead of showing an empty catalogue.
        if (!snapshot_ || snapshot_->size() == 0) {
            readFailed_ = true;
            loadState_->showReadFailure(plural().toLower(), *failure);
        }
    } else {
        // A successful read replaces the snapshot and clears any earlier failure.
        snapshot_ = std::move(next);
        readFailed_ = false;
    }
    loading_ = false;
    // The sidebar rows stay; only their counts are read again from the new snapshot before the
    // grid follows it.
    updateCounts();
    rebuildGrid();
}

void Products::loadCategories() {
    ReadResult<std::vector<Category>> read = CategoryDB::getAllCategories();
    if (read.ok()) {
        categories_ = std::move(*read.value);
        categoriesState_->hide();
    } else {
        qDebug().noquote() << "Error loading categories: " + read.error.text();
        // The categories shown before stay; the sidebar says why they may be out of date or missing.
        categoriesState_->showReadFailure(QStringLiteral("categories"), read.error);
        categoriesState_->show();
    }
    rebuildSidebar();
    // The header too, since the selected category's name may have changed.
    rebuildHeader();
}

int Products::getCategoryCount(const std::optional<QString> &categoryId) const {
    // 0 while no snapshot has been read.
    return snapshot_ ? snapshot_->countOf(categoryId) : 0;
}

void Products::selectCategory(const std::optional<QString> &categoryId) {
    selected_ = categoryId;
    rebuildSidebar();
    rebuildGrid();
}

QString Products::selectedName() const {
    if (!selected_) return QStringLiteral("All ") + plural();
    for (const Category &c : categories_)
        if (c.id == *selected_) return c.name;
    // A selected id missing from categories_, e.g. after a failed or stale category read, shows as
    // Unknown.
    return QStringLiteral("Unknown");
}

std::vector<products::CategoryItem *> Products::categoryItems() const {
    std::vector<products::CategoryItem *> items;
    for (int i = 0; i < categoryList_->count(); ++i)
        if (auto *item = qobject_cast<products::CategoryItem *>(categoryList_->itemAt(i)->widget())) items.push_back(item);
    return items;
}

void Products::updateCounts() {
    const std::vector<products::CategoryItem *> items = categoryItems();
    // Items and ids pair up by index; the shorter of the two bounds the loop, so a mismatch leaves
    // extra rows as they were.
    for (size_t i = 0; i < items.size() && i < sidebarIds_.size(); ++i) items[i]->setCount(getCategoryCount(sidebarIds_[i]));
}

void Products::rebuildSidebar() {
    for (products::CategoryItem *item : categoryItems()) {
        categoryList_->removeWidget(item);
        // deleteLater, not delete: selectCategory runs from an item's own click callback and
        // rebuilds the sidebar while that item is still in its handler.
        item->deleteLater();
    }
    sidebarIds_.clear();
    // The first id is the All row's, matching the insertion order below.
    sidebarIds_.push_back(std::nullopt);
    for (const Category &c : categories_) sidebarIds_.push_back(c.id);
    QPointer<Products> self(this);
    // Selected rows draw their icon in the brand colour, others in the muted text colour.
    auto iconFor = [](bool selected, QIcon (*draw)(const QColor &)) { return draw(selected ? theme::brand() : theme::textMuted()); };
    int at = 0;
    // Each row is inserted at `at`, so the stretch added in the constructor stays last.
    categoryList_->insertWidget(at++, new products::CategoryItem(
                                          iconFor(!selected_, &products::diningIcon), QStringLiteral("All ") + plural(),
                                          getCategoryCount(std::nullopt), !selected_,
                                          [self] {
                                              if (self) self->selectCategory(std::nullopt);
                                          },
                                          {}, QString()));
    for (const Category &c : categories_) {
        const bool selected = selected_ == c.id;
        // The id and, below, the category are captured by value, since categories_ is replaced on
        // the next read while the callbacks live on.
        const QString id = c.id;
        auto *item = new products::CategoryItem(
            iconFor(selected, &products::fastFoodIcon), c.name, getCategoryCount(c.id), selected,
            [self, id] {
                if (self) self->selectCategory(id);
            },
            [self, c] {
                if (!self) return;
                showEditCategory(
                    c,
                    [self](const Category &) {
                        if (self) self->loadCategories();
                    },
                    [self, id = c.id] {
                        if (!self) return;
                        // Deleting the selected category falls back to All, and products are
                        // reloaded too so the counts and grid follow the deletion.
                        if (self->selected_ == id) self->selected_.reset();
                        self->loadCategories();
                        self->loadProducts();
                        showSuccess(QStringLiteral("Category deleted"));
                    });
            },
            c.imageUrl);
        categoryList_->insertWidget(at++, item);
    }
}

void Products::rebuildHeader() {
    headerTitle_->setText(selectedName());
    // productCount can wait for a running search's rest when the count is not known yet.
    headerCount_->setText(u'(' + QString::number(model_->productCount()) + u')');
    search_->setPlaceholderText(QStringLiteral("Search ") + plural() + QStringLiteral("..."));
    import_->setToolTip(QStringLiteral("Import ") + plural());
}

void Products::rebuildGrid() {
    const QString text = search_->text();
    // The delegate's settings are refreshed on every rebuild, so a change of shop kind or currency
    // shows on the next one.
    delegate_->setHideStock(isEatery());
    delegate_->setCurrency(MainDB::currency());
    // The add card names the selected category, or none under All.
    delegate_->setAddCard(noun(), selected_ ? selectedName() : QString());
    if (snapshot_) {
        // Names only, never barcodes; newest first, ties by id (the catalogue's order).
        const CatalogueSnapshot::Query query{.category = selected_, .text = text};
        const bool shown = model_->snapshot() != nullptr;
        if (shown && lastCategory_ == selected_ && lastText_ == text) {
            // The same query over a change of the catalogue: followed, not searched again.
            model_->follow(snapshot_);
        } else if (!shown) {
            // The page's first list, often of every product: a page now, the rest on a worker.
            model_->setQuery(snapshot_, query);
            lastText_ = text;
            // Recorded so the next rebuild with the same inputs follows instead of searching.
            lastCategory_ = selected_;
        } else {
            // A text extending the last one narrows the last rows, when they are of this snapshot.
            const bool narrows = shown && model_->snapshot() == snapshot_ && !model_->searching() &&
                                 !lastText_.isEmpty() && lastCategory_ == selected_ &&
                                 text.startsWith(lastText_, Qt::CaseInsensitive);
            // model_->rows() does not wait here, since narrows requires the search to be done.
            std::vector<int> rows = snapshot_->rows(query, narrows ? &model_->rows() : nullptr);
            // A keystroke that keeps the same products (every name holds "p", "pr", ...) needs no
            // reset, which would lay out tens of thousands of cells again.
            if (!model_->setRows(snapshot_, query, std::move(rows))) grid_->viewport()->update();
            lastText_ = text;
            lastCategory_ = selected_;
        }
    }
    rebuildHeader();
    // Spinner while loading, the failure when no list could be read, the grid otherwise.
    if (loading_) gridStack_->setCurrentIndex(0);
    else if (readFailed_) gridStack_->setCurrentWidget(loadState_);
    else gridStack_->setCurrentWidget(grid_);
    // Laid out again after the stack switch, then gridRebuilt is emitted for anything waiting on
    // the new grid.
    layoutGrid();
    emit gridRebuilt();
}

void Products::layoutGrid() {
    // Measured as if the scroll bar were there, so its coming and going does not flip the columns.
    const int available = std::max(grid_->width() - grid_->verticalScrollBar()->sizeHint().width(), 1);
    columns_ = columnsFor(available);
    // At least 40 px per step, so a very narrow view still gets a positive cell width.
    const int step = std::max(available / columns_, 40);
    const int cellWidth = step - kGap;
    const QSize cell(step, int(cellWidth / kCellRatio) + kGap);
    delegate_->setCellSize(cell);
    // Set only on a change, since setting the grid size relays out the view.
    if (grid_->gridSize() != cell) grid_->setGridSize(cell);
}

// Waits for a running search, since the model's products() reads its whole list.
std::vector<const Product *> Products::shownProducts() const { return model_->products(); }

bool Products::stockLinesHidden() const { return delegate_->hidesStock(); }

void Products::openCell(int row) {
    QPointer<Products> self(this);
    auto reload = [self] {
        if (self) self->loadProducts();
    };
    // Row 0, the add card, opens the add form with the selected category passed on.
    if (row == 0) {
        addProduct(categories_, [reload](const Product &) { reload(); }, selected_);
        return;
    }
    const Product *product = model_->productAt(row);
    // Rows past the exposed cards have no product and do nothing.
    if (!product) return;
    // Both callbacks reload the products, whatever the form did.
    editProduct(categories_, [reload](const Product &) { reload(); }, [reload](const QString &) { reload(); }, *product);
}

} // namespace tillora
