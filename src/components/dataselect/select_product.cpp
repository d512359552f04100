/*
 * Product picker: a searchable list of the run's product catalogue, with each price on a chip.
 * ProductListModel keeps the products, one lower-case name-and-barcode key per product and the
 * indexes of the matching products. When the new query contains the old one, setQuery tests only
 * the rows already shown. ProductRowDelegate paints the name, the barcode and the price chip.
 * SelectProduct copies the shared catalogue snapshot into the model once, then wires search edits
 * to setQuery and taps to onSelect.
 */
#include "components/dataselect/select_product.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStringMatcher>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/currency_glyphs.h"
#include "components/common/currency.h"
#include "components/common/load_state.h"
#include "components/common/text.h"
#include "components/common/theme.h"
#include "components/dataselect/picker_style.h"
#include "configs/main_db.h"
#include "controllers/app_context.h"
#include "controllers/product_catalogue.h"
#include "utils/read_result.h"

namespace tillora {

void ProductListModel::setProducts(std::vector<Product> products) {
    beginResetModel();
    all_ = std::move(products);
    keys_.clear();
    keys_.reserve(all_.size());
    // A line break joins the two: a search text holds none, so no query matches across them.
    for (const Product &p : all_) keys_.push_back(p.name.toLower() + QChar('\n') + p.barcode.toLower());
    // A new product list is always scanned in full, since no earlier rows hold for it.
    refilter(false);
    endResetModel();
}

void ProductListModel::setQuery(const QString &query) {
    if (query == query_) return;
    // Typing on narrows: whatever holds the longer text holds the shorter one, so only the rows
    // shown now need testing.
    const bool narrowing = !query_.isEmpty() && query.contains(query_);
    beginResetModel();
    query_ = query;
    refilter(narrowing);
    endResetModel();
}

void ProductListModel::refilter(bool narrowing) {
    const int n = int(all_.size());
    // An empty query shows every product in order, without testing any key.
    if (query_.isEmpty()) {
        shown_.resize(n);
        for (int i = 0; i < n; ++i) shown_[i] = i;
        return;
    }
    std::vector<int> next;
    const QStringMatcher matcher(query_);
    auto test = [&](int i) {
        if (matcher.indexIn(keys_[i]) >= 0) next.push_back(i);
    };
    if (narrowing) {
        // A narrowed result can be no longer than the current one, so that size is enough to
        // reserve.
        next.reserve(shown_.size());
        for (int i : shown_) test(i);
    } else {
        for (int i = 0; i < n; ++i) test(i);
    }
    // shown_ is replaced only after the test loop, because the narrowing pass reads it.
    shown_ = std::move(next);
}

std::vector<Product> ProductListModel::shownProducts() const {
    std::vector<Product> out;
    out.reserve(shown_.size());
    for (int i : shown_) out.push_back(all_[i]);
    return out;
}

int ProductListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const Product &p = productAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return p.name;
    case BarcodeRole: return p.barcode;
    // The price goes out as stored; the delegate formats it.
    case PriceRole: return p.price;
    default: return {};
    }
}

namespace {

constexpr int kRowHeight = 64;

// Name and barcode at the left, the price on a brand chip at the right: the currency control's sign
// and amount, in white.
class ProductRowDelegate : public QStyledItemDelegate {
public:
    // The currency code is read once per delegate. A glyph image exists only for codes that
    // CurrencyGlyphs knows; otherwise sign_ stays null and paint writes the code as text.
    explicit ProductRowDelegate(QObject *parent) : QStyledItemDelegate(parent), code_(MainDB::currency()) {
        if (const auto sign = CurrencyGlyphs::forCurrencyCode(code_)) sign_ = CurrencyGlyphs::image(*sign, theme::textBody, theme::onFill(), 2.0);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {360, kRowHeight}; }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(0, 2, 0, -2);
        // Only a hovered row gets a fill; this picker has no chosen state.
        if (option.state & QStyle::State_MouseOver) {
            QColor fill = theme::brand();
            fill.setAlpha(14);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(row, theme::radiusControl, theme::radiusControl);
        }

        QFont chipFont = option.font;
        chipFont.setPixelSize(theme::textBody);
        chipFont.setWeight(QFont::DemiBold);
        const QFontMetrics chipMetrics(chipFont);
        const QString amount = formatCurrencyAmount(index.data(ProductListModel::PriceRole).toDouble());
        const bool glyph = !sign_.isNull();
        const int signWidth = glyph ? 14 : chipMetrics.horizontalAdvance(code_);
        // The chip width is padding, sign, gap, amount and padding. A 14-pixel glyph and a
        // 40-pixel amount give 12 + 14 + 3 + 40 + 12 = 81.
        const int chipWidth = 12 + signWidth + 3 + chipMetrics.horizontalAdvance(amount) + 12;
        // The chip sits 10 pixels in from the row's right edge, is 28 pixels high and is centred
        // on the row.
        const QRect chip(row.right() - 10 - chipWidth, row.center().y() - 14, chipWidth, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::brand());
        p->drawRoundedRect(chip, theme::pill(28), theme::pill(28));
        p->setPen(theme::onFill());
        p->setFont(chipFont);
        int x = chip.left() + 12;
        if (glyph) {
            p->drawImage(QRect(x, chip.center().y() - 7, 14, 14), sign_);
        } else {
            p->drawText(QRect(x, chip.top(), signWidth, chip.height()), Qt::AlignVCenter | Qt::AlignLeft, code_);
        }
        // The amount starts after the sign and its 3-pixel gap and runs to the chip's right edge.
        x += signWidth + 3;
        p->drawText(QRect(x, chip.top(), chip.right() - x, chip.height()), Qt::AlignVCenter | Qt::AlignLeft, amount);

        const int textLeft = row.left() + 14;
        // The text column ends 10 pixels before the chip, so the chip is laid out first to fix
        // that edge.
        const int textRight = chip.left() - 10;
        QFont nameFont = option.font;
        nameFont.setPixelSize(theme::textLabel);
        nameFont.setWeight(QFont::DemiBold);
        QFont codeFont = option.font;
        codeFont.setPixelSize(theme::textCaption);
        const QRect nameRect(textLeft, row.top() + 10, textRight - textLeft, 22);
        const QRect codeRect(textLeft, nameRect.bottom() + 1, textRight - textLeft, 18);
        p->setFont(nameFont);
        p->setPen(theme::textDark());
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideRight, nameRect.width()));
        p->setFont(codeFont);
        p->setPen(theme::textGrey());
        p->drawText(codeRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(codeFont).elidedText(index.data(ProductListModel::BarcodeRole).toString(),
                                                      Qt::ElideRight, codeRect.width()));
        p->restore();
    }

private:
    QString code_;
    QImage sign_;
};

int halfWindowHeight() {
    const QWidget *window = AppContext::instance().mainWindow();
    // The same rule as in the customer picker: half the main window's height, at least 200, or 400
    // with no main window.
    return window ? std::max(200, window->height() / 2) : 400;
}

} // namespace

SelectProduct::SelectProduct(std::function<void(const Product &)> onSelect, QWidget *parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("selectProduct"));
    setFixedWidth(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    QLabel *heading = title(QStringLiteral("Select Product"), {.color = theme::brand(), .size = theme::textHeading}, this);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    column->addWidget(heading);

    search_ = picker_style::searchField(QStringLiteral("Search Product"), this);
    search_->setObjectName(QStringLiteral("productSearch"));
    column->addWidget(search_);

    model_ = new ProductListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("productList"));
    picker_style::styleList(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ProductRowDelegate(list_));
    list_->setFixedHeight(halfWindowHeight());
    column->addWidget(list_);
    loadState_ = new LoadStateView(this);
    loadState_->setFixedHeight(halfWindowHeight());
    column->addWidget(loadState_);

    // The run's catalogue in store order, not a read of its own (which would decode the box again).
    ProductCatalogue &catalogue = ProductCatalogue::shared();
    // The snapshot is held by a shared pointer, so it stays valid while its products are copied.
    const std::shared_ptr<const CatalogueSnapshot> snapshot = catalogue.snapshot();
    ReadResult<std::vector<Product>> read;
    // A failed catalogue read becomes the error of read, and the snapshot is not touched.
    if (const auto failure = catalogue.readFailure()) {
        read.error = *failure;
    } else {
        std::vector<Product> products;
        // rows gives the snapshot's row numbers in store order, and each product is copied out by
        // its row.
        const std::vector<int> rows = snapshot->rows({.storeOrder = true});
        products.reserve(rows.size());
        for (int row : rows) products.push_back(snapshot->at(row));
        read.value = std::move(products);
    }
    // With no text typed yet, setProducts shows every product.
    model_->setProducts(loadState_->takeOrShowFailure(std::move(read), QStringLiteral("products"), list_));

    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString &text) { model_->setQuery(picker_style::searchQuery(text)); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid() || !onSelect_) return;
        // The product is copied before the call, so a change to the model by the action cannot
        // leave it dangling.
        const Product product = model_->productAt(index.row());
        onSelect_(product);
    });
}

} // namespace tillora
