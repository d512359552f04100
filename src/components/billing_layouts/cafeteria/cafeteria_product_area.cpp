/*
 * Draws the cafeteria's product side: a horizontal strip of category chips above a scrolling
 * section with a search field and a grid of product cards. CafeteriaProductArea builds the strip
 * once on first show or first select and, on each selection, replaces the CategorySection with a
 * fresh one built from the current catalogue snapshot and the rows of that entry. The section
 * filters its rows by the search text and hands pointers into the snapshot to ProductGrid, which
 * lays out and paints every card itself through ProductCard::paint instead of using one widget per
 * product. The snapshot is held by the section as a shared pointer, so those product pointers stay
 * valid while it is shown. Taps on a card, or Enter on a search narrowed to one product, go to the
 * same product callback.
 */
#include "components/common/icons.h"
#include "components/billing_layouts/cafeteria/cafeteria_product_area.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/currency_glyphs.h"
#include "components/billing_layouts/cafeteria/cafeteria_icons.h"
#include "components/common/currency.h"
#include "components/common/network_image.h"
#include "components/common/scroll_area.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "configs/main_db.h"
#include "controllers/product_catalogue.h"
#include "db/category_db.h"
#include "utils/formatting.h"
#include "utils/read_result.h"

namespace tillora {

namespace {

// A food icon without a picture, a spinner while it loads, the broken picture when it cannot.
const NetworkImageLook &productLook() {
    // Built once on first use and reused for every card, so the icons are made only once.
    static const NetworkImageLook look{.missing = cafeteria_icons::food(theme::textGrey()),
                                       .failed = cafeteria_icons::brokenImage(theme::textGrey()),
                                       .iconSize = 34};
    return look;
}

// The category icon stands in for a category picture in every state.
const NetworkImageLook &categoryLook() {
    static const QIcon icon = cafeteria_icons::category(theme::brand());
    static const NetworkImageLook look{.missing = icon, .loading = icon, .failed = icon, .iconSize = 24};
    return look;
}

} // namespace

// ---- ProductCard ----

QString ProductCard::nameText(const Product &product) { return subString(product.name); }

// The badge width is the price text plus 8 pixels of left padding, a 12-pixel currency glyph, a
// 3-pixel gap and 8 pixels on the right, which is what paint lays out; it sits 5 pixels from the
// tile's right edge and 6 from its top.
QRect ProductCard::badgeRect(const QRect &tile, const Product &product) {
    QFont font = theme::displayFont(theme::textLabel, 700);
    const int textWidth = QFontMetrics(font).horizontalAdvance(formatCurrencyAmount(product.price));
    const int width = textWidth + 12 + 3 + 16;
    return QRect(tile.right() - width - 5, tile.top() + 6, width, 24);
}

void ProductCard::paint(QPainter &painter, const QRect &rect, const Product &product, bool hovered) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Inset by half a pixel so the one-pixel outline falls on whole pixels instead of being
    // blurred across two.
    outline.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(outline, theme::surface());

    // Picture across the top, clipped to the rounded corners.
    const QRect picture(rect.left(), rect.top(), rect.width(), kPictureHeight);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(picture, theme::pictureGround());
    paintNetworkImage(painter, picture, product.imageUrl, productLook());
    painter.restore();

    painter.setPen(QPen(hovered ? theme::brand() : theme::border(), hovered ? 1.5 : 1.0));
    painter.drawPath(outline);

    // Name under the picture, up to three lines.
    painter.setPen(theme::textDark());
    painter.setFont(theme::displayFont(theme::textLabel, 700));
    const QRect nameRect = rect.adjusted(10, kPictureHeight + 8, -10, -8);
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, nameText(product));

    // Price badge.
    const QRect badge = badgeRect(rect, product);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(badge), 12, 12);
    painter.fillPath(pill, theme::danger());
    int x = badge.left() + 8;
    const QString code = MainDB::currency();
    // A currency with a glyph draws the glyph; any other shows its code as text, and the price
    // then starts after the measured width of that code.
    if (const auto sign = CurrencyGlyphs::forCurrencyCode(code)) {
        const QPixmap glyph = CurrencyGlyphs::pixmap(*sign, theme::textSmall, theme::onFill(), painter.device()->devicePixelRatioF());
        painter.drawPixmap(QPoint(x, badge.center().y() - 5), glyph);
        x += 12 + 3;
    } else {
        painter.setFont(theme::displayFont(theme::textSmall, 600));
        painter.setPen(theme::onFill());
        const int w = painter.fontMetrics().horizontalAdvance(code);
        painter.drawText(QRect(x, badge.top(), w, badge.height()), Qt::AlignVCenter, code);
        x += w + 3;
    }
    painter.setFont(theme::displayFont(theme::textLabel, 700));
    painter.setPen(theme::onFill());
    painter.drawText(QRect(x, badge.top(), badge.right() - x, badge.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     formatCurrencyAmount(product.price));
    painter.restore();
}

// ---- ProductGrid ----

int ProductGrid::columnsFor(int width) { return std::clamp(width / 130, 3, 8); }

ProductGrid::ProductGrid(ProductTap onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    connect(&NetworkImage::shared(), &NetworkImage::finished, this, [this] { update(); });
    connect(&NetworkImage::shared(), &NetworkImage::tick, this, [this] { update(); });
}

// The hover index is reset because the old index may point past the end of the new list;
// updateGeometry makes the layout ask heightForWidth again.
void ProductGrid::setProducts(std::vector<const Product *> products) {
    products_ = std::move(products);
    hovered_ = -1;
    updateGeometry();
    update();
}

QSize ProductGrid::tileSize(int width) const {
    const int cols = columnsFor(width);
    // The width left after the gaps is shared evenly, at least 1 pixel; the height is width /
    // 0.85, so a 170-pixel-wide tile is 200 high.
    const int tileWidth = std::max(1, (width - (cols - 1) * kSpacing) / cols);
    return QSize(tileWidth, int(tileWidth / 0.85));
}

int ProductGrid::heightForWidth(int width) const {
    // An empty grid takes no height; the section shows its empty message instead.
    if (products_.empty()) return 0;
    const int cols = columnsFor(width);
    // Rows are rounded up: 7 products in 3 columns give 3 rows, with gaps only between rows.
    const int rows = (count() + cols - 1) / cols;
    return rows * tileSize(width).height() + (rows - 1) * kSpacing;
}

QSize ProductGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }

QRect ProductGrid::tileRect(int index) const {
    const int cols = columns();
    const QSize tile = tileSize(width());
    return QRect((index % cols) * (tile.width() + kSpacing), (index / cols) * (tile.height() + kSpacing), tile.width(),
                 tile.height());
}

// Works out the cell from the pitch of tile plus spacing, then checks the tile rectangle, so a
// point in a gap between tiles returns -1 rather than the next tile.
int ProductGrid::indexAt(const QPoint &pos) const {
    const int cols = columns();
    const QSize tile = tileSize(width());
    if (pos.x() < 0 || pos.y() < 0) return -1;
    const int col = pos.x() / (tile.width() + kSpacing);
    const int row = pos.y() / (tile.height() + kSpacing);
    if (col >= cols) return -1;
    const int index = row * cols + col;
    if (index >= count() || !tileRect(index).contains(pos)) return -1;
    return index;
}

void ProductGrid::paintEvent(QPaintEvent *event) {
    if (products_.empty()) return;
    QPainter painter(this);
    const int cols = columns();
    const int rowHeight = tileSize(width()).height() + kSpacing;
    // Only the rows the exposed area touches.
    const int firstRow = std::max(0, event->rect().top() / rowHeight);
    // Rows past the last product are cut short by the return below, which ends painting at the
    // first index beyond the list.
    const int lastRow = event->rect().bottom() / rowHeight;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = 0; col < cols; ++col) {
            const int index = row * cols + col;
            if (index >= count()) return;
            ProductCard::paint(painter, tileRect(index), productAt(index), index == hovered_);
        }
}

// Only the old and new hovered tiles are repainted, not the whole grid.
void ProductGrid::mouseMoveEvent(QMouseEvent *event) {
    const int index = indexAt(event->position().toPoint());
    if (index == hovered_) return;
    if (hovered_ >= 0) update(tileRect(hovered_));
    hovered_ = index;
    if (hovered_ >= 0) update(tileRect(hovered_));
}

// Leaving the grid clears the hover so no tile keeps the highlighted border.
void ProductGrid::leaveEvent(QEvent *) {
    if (hovered_ >= 0) update(tileRect(hovered_));
    hovered_ = -1;
}

void ProductGrid::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    if (index >= 0 && onTap_) {
        const Product product = productAt(index); // the tap may replace the list
        onTap_(product);
    }
}

// ---- CategorySection ----

CategorySection::CategorySection(const CategoryEntry &entry, std::shared_ptr<const CatalogueSnapshot> catalogue,
                                 std::vector<int> rows, ProductTap onTap, QWidget *parent)
    : QWidget(parent), entry_(entry), catalogue_(std::move(catalogue)), rows_(std::move(rows)) {

    // The section scrolls its own body, so the header with the search stays inside the scrolled
    // content.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = tillora::scrollArea(this, {.horizontalBar = false});
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("categorySectionBody"));
    theme::setLook(body, theme::Look::clear);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    heading_ = title(entry.name, {.color = theme::brand(), .size = theme::textPage});
    header->addWidget(heading_);
    header->addStretch();
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("sectionSearch"));
    search_->setFixedWidth(250);
    search_->setMinimumHeight(40);
    search_->setPlaceholderText(QStringLiteral("Search items..."));
    search_->setClearButtonEnabled(true);
    search_->addAction(icons::search(theme::textGrey()), QLineEdit::LeadingPosition);
    search_->setStyleSheet(
        theme::fieldSheet({.radius = theme::pill(40), .padding = QString::fromLatin1(theme::padField), .focusBorder = 2, .fontSize = theme::textBody}));
    header->addWidget(search_);
    column->addLayout(header);

    grid_ = new ProductGrid(onTap);
    column->addWidget(grid_);

    empty_ = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 60, 0, 0);
    auto *icon = new QLabel;
    icon->setPixmap(cafeteria_icons::searchOff(theme::textGrey()).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(text(QStringLiteral("No items match your search"),
                                {.color = theme::textGrey(), .size = theme::textLead, .textAlign = Qt::AlignCenter}));
    column->addWidget(empty_);
    column->addStretch();
    scroll_->setWidget(body);

    connect(search_, &QLineEdit::textChanged, this, &CategorySection::applySearch);
    // A search narrowed to one product is as good as a tap on it (a scan's Enter never gets here).
    connect(search_, &QLineEdit::returnPressed, this, [this, onTap] {
        if (!search_->text().isEmpty() && shown_.size() == 1 && onTap) onTap(catalogue_->at(shown_.front()));
    });
    // Starts with all rows shown; with lastQuery_ still empty, the empty query below takes every
    // row of the section.
    shown_ = rows_;
    applySearch(QString());
}

void CategorySection::applySearch(const QString &query) {
    // A query that contains the last one can only narrow the last result, so typing on filters
    // what is shown instead of the whole section.
    const bool narrows = !lastQuery_.isEmpty() && query.contains(lastQuery_);
    // For example after "ca", typing "cat" searches only the rows shown for "ca"; deleting back to
    // "c" starts again from all rows of the section.
    const std::vector<int> candidates = narrows ? shown_ : rows_;
    if (query.isEmpty())
        shown_ = candidates;
    else
        shown_ = catalogue_->rows({.text = query, .barcodes = CatalogueSnapshot::Barcodes::caseSensitive}, &candidates);
    lastQuery_ = query;

    std::vector<const Product *> shown;
    shown.reserve(shown_.size());
    for (int row : shown_) shown.push_back(&catalogue_->at(row));
    const bool none = shown.empty();
    // The grid and the empty message are shown in turn, never both.
    grid_->setProducts(std::move(shown));
    grid_->setVisible(!none);
    empty_->setVisible(none);
}

// ---- CategoryChip ----

CategoryChip::CategoryChip(const CategoryEntry &entry, bool selected, QWidget *parent)
    : QAbstractButton(parent), entry_(entry), selected_(selected) {
    setText(entry.name);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(64);
    // Repaints only when the finished download is this chip's own picture, unlike the grid, which
    // repaints on every download.
    connect(&NetworkImage::shared(), &NetworkImage::finished, this, [this](const QString &url) {
        if (url == entry_.imageUrl) update();
    });
}

void CategoryChip::setSelected(bool selected) {
    selected_ = selected;
    update();
}

QString CategoryChip::countText() const { return QString::number(entry_.count) + QStringLiteral(" Items"); }

QSize CategoryChip::sizeHint() const {
    const int nameWidth = QFontMetrics(theme::displayFont(theme::textCaption, 700)).horizontalAdvance(entry_.name);
    const int countWidth = QFontMetrics(theme::displayFont(theme::textTiny)).horizontalAdvance(countText());
    // 12 pixels of margin, the 40-pixel picture and a 10-pixel gap, then the wider of name and
    // count, then 16 pixels on the right.
    return QSize(12 + 40 + 10 + std::max(nameWidth, countWidth) + 16, 64);
}

void CategoryChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = theme::surface();
    if (selected_) {
        fill = theme::brand();
        // An alpha of 26 out of 255 gives the selected chip a faint brand tint behind the text.
        fill.setAlpha(26);
    }
    painter.setPen(selected_ ? QPen(theme::brand(), 1.5) : QPen(theme::border(), 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, theme::radiusCard, theme::radiusCard);

    const QRect picture(12, (height() - 40) / 2, 40, 40);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(picture), 10, 10);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(picture, selected_ ? theme::surface() : theme::pictureGround());
    paintNetworkImage(painter, picture, entry_.imageUrl, categoryLook());
    painter.restore();

    // picture.right() is 12 + 40 - 1 = 51, so the text starts at 62, matching the 12 + 40 + 10 of
    // sizeHint.
    const int x = picture.right() + 11;
    painter.setFont(theme::displayFont(theme::textCaption, 700));
    painter.setPen(selected_ ? theme::brand() : theme::textDark());
    painter.drawText(QRect(x, 12, width() - x - 8, 20), Qt::AlignLeft | Qt::AlignVCenter, entry_.name);
    painter.setFont(theme::displayFont(theme::textTiny));
    painter.setPen(theme::textGrey());
    painter.drawText(QRect(x, 32, width() - x - 8, 18), Qt::AlignLeft | Qt::AlignVCenter, countText());
}

// ---- CafeteriaProductArea ----

CafeteriaProductArea::CafeteriaProductArea(ProductTap onProductSelected, QWidget *parent)
    : QWidget(parent), onProductSelected_(std::move(onProductSelected)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("categoryStrip"));
    strip->setFixedHeight(80);
    strip->setWidgetResizable(true);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setStyleSheet(theme::sheet(QStringLiteral("#categoryStrip, #categoryStrip > QWidget > QWidget { background: transparent; }"
                                                     "#categoryStrip QScrollBar:horizontal { height: 5px; background: transparent; margin: 0 16px; }"
                                                     "#categoryStrip QScrollBar::handle:horizontal { background: @brand/70;"
                                                     " border-radius: %1px; min-width: 40px; }"
                                                     "#categoryStrip QScrollBar::add-line, #categoryStrip QScrollBar::sub-line { width: 0; }"
                                                     "#categoryStrip QScrollBar::add-page, #categoryStrip QScrollBar::sub-page { background: none; }"))
                             .arg(theme::pill(5)));
    strip_ = strip;
    auto *chips = new QWidget;
    chipRow_ = new QHBoxLayout(chips);
    chipRow_->setContentsMargins(16, 8, 16, 6);
    chipRow_->setSpacing(10);
    chipRow_->addStretch();
    strip->setWidget(chips);
    column->addWidget(strip);

    sectionHolder_ = new QVBoxLayout;
    sectionHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(sectionHolder_, 1);
}

CafeteriaProductArea::~CafeteriaProductArea() = default;

// The strip is built on the first show only; later shows keep the chips and the selected entry.
void CafeteriaProductArea::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (built_) return;
    built_ = true;
    buildStrip();
    select(QString::fromLatin1(CategoryEntry::kMostOrdered));
}

std::vector<int> CafeteriaProductArea::rowsOf(const CatalogueSnapshot &catalogue, const QString &entryId) {
    // The most-ordered list takes at most kMostOrdered rows; any other entry is a store-ordered
    // query, narrowed to one category unless it is the all-products entry.
    if (entryId == QLatin1String(CategoryEntry::kMostOrdered)) return catalogue.mostOrderedRows(kMostOrdered);
    CatalogueSnapshot::Query query{.storeOrder = true};
    if (entryId != QLatin1String(CategoryEntry::kAllProducts)) query.category = entryId;
    return catalogue.rows(query);
}

void CafeteriaProductArea::buildStrip() {
    // The two fixed entries come first, then the active categories, each with its product count
    // taken from the current snapshot.
    entries_.clear();
    // The counts come from the catalogue as it is now, at every build of the strip.
    const std::shared_ptr<const CatalogueSnapshot> catalogue = ProductCatalogue::shared().snapshot();
    entries_.push_back({QString::fromLatin1(CategoryEntry::kMostOrdered), QStringLiteral("Most Ordered"), QString(),
                        std::min(kMostOrdered, catalogue->size())});
    entries_.push_back({QString::fromLatin1(CategoryEntry::kAllProducts), QStringLiteral("All Products"), QString(),
                        catalogue->size()});
    const ReadResult<std::vector<Category>> categories = CategoryDB::getActiveCategories();
    if (categories.ok())
        for (const Category &c : *categories.value) entries_.push_back({c.id, c.name, c.imageUrl, catalogue->countOf(c.id)});
    while (chipRow_->count() > 1) delete chipRow_->takeAt(0)->widget();
    int position = 0;
    for (const CategoryEntry &entry : entries_) {
        // A rebuild keeps the chip of the entry selected before it marked.
        auto *chip = new CategoryChip(entry, entry.id == selectedId_);
        connect(chip, &QAbstractButton::clicked, this, [this, id = entry.id] { select(id); });
        chipRow_->insertWidget(position++, chip);
    }
    // The two fixed lists still work; the strip says why the categories are missing.
    if (!categories.ok()) {
        QLabel *failure = text(readFailureText(QStringLiteral("categories"), categories.error),
                               {.color = theme::failure(), .size = theme::textCaption});
        failure->setObjectName(QStringLiteral("categoriesFailure"));
        // Wrapped beside the two chips rather than running off the strip.
        failure->setWordWrap(true);
        failure->setMaximumWidth(360);
        chipRow_->insertWidget(position, failure);
    }
}

// Only CategoryChip widgets are returned; the stretch and a failure label are skipped by the cast.
std::vector<CategoryChip *> CafeteriaProductArea::chips() const {
    std::vector<CategoryChip *> out;
    for (int i = 0; i < chipRow_->count(); ++i)
        if (auto *chip = qobject_cast<CategoryChip *>(chipRow_->itemAt(i)->widget())) out.push_back(chip);
    return out;
}

void CafeteriaProductArea::select(const QString &entryId) {
    // Lets select run before the first show, building the strip it needs to find the entry.
    if (!built_) {
        built_ = true;
        buildStrip();
    }
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const CategoryEntry &e) { return e.id == entryId; });
    // An id that is not in the strip changes nothing, and the current section stays.
    if (it == entries_.end()) return;
    selectedId_ = entryId;
    for (CategoryChip *chip : chips()) {
        chip->setSelected(chip->entry().id == entryId);
        // The selected chip is scrolled into view with a 16-pixel margin on each side.
        if (chip->isSelected()) strip_->ensureWidgetVisible(chip, 16, 0);
    }
    if (section_) {
        sectionHolder_->removeWidget(section_);
        section_->deleteLater();
        // Hidden at once because the deletion is deferred, so the old section does not draw beside
        // the new one.
        section_->hide();
    }
    // A fresh section per selection, so its search starts empty.
    std::shared_ptr<const CatalogueSnapshot> catalogue = ProductCatalogue::shared().snapshot();
    std::vector<int> rows = rowsOf(*catalogue, entryId);
    section_ = new CategorySection(*it, std::move(catalogue), std::move(rows), onProductSelected_, this);
    sectionHolder_->addWidget(section_);
}

} // namespace tillora
