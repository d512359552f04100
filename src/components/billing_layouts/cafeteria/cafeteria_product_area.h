#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/product.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tillora {

class CatalogueSnapshot;

using ProductTap = std::function<void(const Product &)>;

// One entry of the category strip: the two fixed lists, then the stored categories.
struct CategoryEntry {
    static constexpr const char *kMostOrdered = "most_ordered";
    static constexpr const char *kAllProducts = "all_products";
    QString id;
    QString name;
    QString imageUrl;
    int count = 0;
};

// A product tile. Tiles are painted by the grid rather than built as widgets, so a catalogue of
// tens of thousands of products costs only the tiles on screen.
class ProductCard {
public:
    static constexpr int kPictureHeight = 80;
    static QString nameText(const Product &product);
    static void paint(QPainter &painter, const QRect &rect, const Product &product, bool hovered);
    // The red price badge in the tile's top right corner.
    static QRect badgeRect(const QRect &tile, const Product &product);
};

// The grid of a section: floor(width / 130) columns, 3 to 8, 16 apart, tiles 0.85 as wide as high.
// Its height follows its width; the section around it scrolls.
class ProductGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;
    static int columnsFor(int width);

    ProductGrid(ProductTap onTap, QWidget *parent = nullptr);
    void setProducts(std::vector<const Product *> products);

    int count() const { return int(products_.size()); }
    const Product &productAt(int index) const { return *products_.at(size_t(index)); }
    int columns() const { return columnsFor(width()); }
    QRect tileRect(int index) const;
    int indexAt(const QPoint &pos) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QSize tileSize(int width) const;

    ProductTap onTap_;
    std::vector<const Product *> products_;
    int hovered_ = -1;
};

// The section of the selected strip entry: its name, a search field and the product grid. Its
// products are handed over once; the search filters them in memory.
class CategorySection : public QWidget {
    Q_OBJECT
public:
    // rows: the section's products in the catalogue, in the order shown.
    CategorySection(const CategoryEntry &entry, std::shared_ptr<const CatalogueSnapshot> catalogue,
                    std::vector<int> rows, ProductTap onTap, QWidget *parent = nullptr);

    const CategoryEntry &entry() const { return entry_; }
    QLabel *heading() const { return heading_; }
    QLineEdit *searchField() const { return search_; }
    ProductGrid *grid() const { return grid_; }
    // "No items match your search", shown instead of the grid when nothing is shown.
    QWidget *emptyView() const { return empty_; }
    QScrollArea *scrollArea() const { return scroll_; }

private:
    void applySearch(const QString &text);

    CategoryEntry entry_;
    std::shared_ptr<const CatalogueSnapshot> catalogue_;
    std::vector<int> rows_;
    std::vector<int> shown_;
    QString lastQuery_;
    QLabel *heading_;
    QLineEdit *search_;
    ProductGrid *grid_;
    QWidget *empty_;
    QScrollArea *scroll_;
};

// A chip of the category strip: picture, name and the count text.
class CategoryChip : public QAbstractButton {
    Q_OBJECT
public:
    CategoryChip(const CategoryEntry &entry, bool selected, QWidget *parent = nullptr);
    const CategoryEntry &entry() const { return entry_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QString countText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CategoryEntry entry_;
    bool selected_;
};

// The left part of the cafeteria counter: the strip of "Most Ordered", "All Products" and the
// active categories above the section of the selected one.
class CafeteriaProductArea : public QWidget {
    Q_OBJECT
public:
    explicit CafeteriaProductArea(ProductTap onProductSelected, QWidget *parent = nullptr);
    ~CafeteriaProductArea() override;

    std::vector<CategoryChip *> chips() const;
    CategorySection *section() const { return section_; }
    // As a tap on the chip of that entry.
    void select(const QString &entryId);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int kMostOrdered = 20;
    void buildStrip();
    static std::vector<int> rowsOf(const CatalogueSnapshot &catalogue, const QString &entryId);

    ProductTap onProductSelected_;
    std::vector<CategoryEntry> entries_;
    QString selectedId_;
    bool built_ = false;
    QScrollArea *strip_;
    QHBoxLayout *chipRow_;
    QVBoxLayout *sectionHolder_;
    QPointer<CategorySection> section_;
};

} // namespace tillora
