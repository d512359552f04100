#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "models/restaurant_table.h"
#include "models/section.h"
#include "models/table_order.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace kevra {
class BoxListenable;
}

namespace tillora {

class LoadStateView;
class SectionChip;
class TableCard;
class TableGrid;

// The dining room: the sections as chips, the chosen section's tables as cards coloured by status,
// a dialog per table to start or open its orders, and an edit mode to lay out sections and tables.
// The body follows the tables box, whoever changes it: a sale paid at the counter frees its table
// here without a reload. onOrderSelected receives an order started or opened here; without it (the
// More page) orders are still stored, but nothing is opened.
class TableManagement : public QWidget {
    Q_OBJECT
public:
    using OrderSelected = std::function<void(const TableOrder &)>;

    explicit TableManagement(OrderSelected onOrderSelected = {}, QWidget *parent = nullptr);
    ~TableManagement() override;

    bool isEditMode() const { return editMode_; }
    const std::optional<QString> &selectedSectionId() const { return selected_; }

    QPushButton *editButton() const { return edit_; }
    QPushButton *addSectionButton() const { return addSection_; }
    QPushButton *addTableButton() const { return addTable_; }
    QPushButton *createSectionButton() const { return createSection_; }
    QList<SectionChip *> chips() const;
    QList<TableCard *> cards() const;
    TableCard *card(const QString &tableId) const;
    // "No sections defined." or "No tables in this section." while one of them shows, else empty.
    QString emptyText() const;
    LoadStateView *loadState() const { return failure_; }

    // Reads the sections and the selected section's tables again and shows them; cards of tables
    // that are still there are kept and repainted only when they changed.
    void refresh();
    void setEditMode(bool editMode);
    void selectSection(const QString &sectionId);

private:
    void scheduleRefresh();
    void updateBar();
    void showBody(QWidget *shown);
    void rebuildStrip(const std::vector<Section> &sections);
    void showTables(const std::vector<RestaurantTable> &tables);
    void handleTableTap(const RestaurantTable &table);
    void startNewOrder(const RestaurantTable &table);
    QPushButton *barButton(const QIcon &icon, const QString &label, QWidget *parent);

    OrderSelected onOrderSelected_;
    bool editMode_ = false;
    std::optional<QString> selected_;
    bool refreshQueued_ = false;
    std::unique_ptr<kevra::BoxListenable> changes_;

    QPushButton *edit_;
    QPushButton *addSection_;
    QPushButton *addTable_;
    QWidget *noSections_;
    QLabel *noSectionsText_;
    QPushButton *createSection_;
    LoadStateView *failure_;
    QWidget *content_;
    QHBoxLayout *strip_;
    QLabel *noTables_;
    QScrollArea *gridScroll_;
    TableGrid *grid_;

    std::vector<Section> stripSections_;
    std::optional<QString> stripSelected_;
    bool stripEdit_ = false;
    std::vector<QPointer<SectionChip>> chips_;
};

} // namespace tillora
