#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "models/category.h"
#include "models/product.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tillora {

class ActivitySpinner;
class CatalogueSnapshot;
class LoadStateView;
class ProductGridModel;

namespace products {
class CategoryItem;
class ProductCardDelegate;
} // namespace products

// The catalogue tab: categories with their counts on the left; the header, the search, the import
// button and the grid of product cards (first cell adds a product) on the right. Products come
// from the shared catalogue, which follows the products box, so the grid shows every stored change
// (an import's rows included) without a read of its own; categories are read from their box.
class Products : public QWidget {
    Q_OBJECT
public:
    explicit Products(QWidget *parent = nullptr);

    void loadProducts();
    void loadCategories();
    // The number of products of a category; none counts every product.
    int getCategoryCount(const std::optional<QString> &categoryId) const;

    // "Dishes" in an eatery shop, "Products" elsewhere; the noun "Dish" / "Product".
    static QString plural();
    static QString noun();
    // floor(width / 160) columns, at least 2 and at most 8.
    static int columnsFor(int width);

    void selectCategory(const std::optional<QString> &categoryId);
    const std::optional<QString> &selectedCategory() const { return selected_; }
    // Every product the grid lists, exposed or not.
    std::vector<const Product *> shownProducts() const;
    int columnCount() const { return columns_; }
    bool stockLinesHidden() const;

    QLineEdit *searchField() const { return search_; }
    QToolButton *importButton() const { return import_; }
    QPushButton *addCategoryButton() const { return addCategory_; }
    QLabel *headerTitle() const { return headerTitle_; }
    QLabel *headerCount() const { return headerCount_; }
    QListView *grid() const { return grid_; }
    ProductGridModel *gridModel() const { return model_; }
    std::vector<products::CategoryItem *> categoryItems() const;
    LoadStateView *loadState() const { return loadState_; }
    LoadStateView *categoriesState() const { return categoriesState_; }

signals:
    void gridRebuilt();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildSidebar();
    // The sidebar's counts after a change of the catalogue, its rows kept.
    void updateCounts();
    // The grid for the selected category and the search text; the same query as before follows the
    // catalogue's latest snapshot instead of searching it again.
    void rebuildGrid();
    void rebuildHeader();
    void layoutGrid();
    void openCell(int row);
    QString selectedName() const;

    std::shared_ptr<const CatalogueSnapshot> snapshot_;
    std::vector<Category> categories_;
    // The category of each sidebar row (none: all products), in the rows' order.
    std::vector<std::optional<QString>> sidebarIds_;
    // The query the grid shows.
    QString lastText_;
    std::optional<QString> lastCategory_;
    std::optional<QString> selected_;
    bool loading_ = false;
    bool loadedOnce_ = false;
    bool readFailed_ = false;
    int columns_ = 2;

    QVBoxLayout *categoryList_;
    QPushButton *addCategory_;
    QLabel *headerTitle_;
    QLabel *headerCount_;
    QLineEdit *search_;
    QToolButton *import_;
    QStackedWidget *gridStack_;
    ActivitySpinner *spinner_;
    LoadStateView *loadState_;
    LoadStateView *categoriesState_;
    QListView *grid_;
    ProductGridModel *model_;
    products::ProductCardDelegate *delegate_;
};

} // namespace tillora
