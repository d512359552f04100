#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/restaurant_table.h"
#include "models/section.h"

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tillora {

// The colour of a table's state: reserved orange, on dine red, available and unpaid green.
QColor tableStatusColor(TableStatus status);

// A table of the picker's grid: the table icon and border in its status colour, the name in bold
// and the status name in capitals.
class TableTile : public QAbstractButton {
    Q_OBJECT
public:
    TableTile(const RestaurantTable &table, QWidget *parent = nullptr);
    const RestaurantTable &table() const { return table_; }
    QString statusText() const { return valueName(table_.status).toUpper(); }
    QSize sizeHint() const override { return {125, 110}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RestaurantTable table_;
    QIcon icon_;
};

// The table picker: section chips and the selected section's tables, "Clear Selection" below. A tile
// tap or "Clear Selection" settles the choice and closes the dialog that holds the picker.
class TableSelect : public QWidget {
    Q_OBJECT
public:
    explicit TableSelect(QWidget *parent = nullptr);

    // The choice the picker closed with: a table, or none after "Clear Selection". Unset until then.
    const std::optional<std::optional<RestaurantTable>> &choice() const { return choice_; }

    const std::vector<Section> &sections() const { return sections_; }
    const std::optional<QString> &selectedSectionId() const { return selectedSection_; }
    // As a tap on the chip of that section.
    void selectSection(const QString &sectionId);

    QPushButton *closeButton() const { return close_; }
    QPushButton *clearButton() const { return clear_; }
    QList<QPushButton *> sectionChips() const;
    QList<TableTile *> tiles() const;
    // The notice shown instead of the grid or instead of everything; null when none shows.
    QLabel *notice() const;

private:
    void build();
    void rebuildBody();
    void finish(const std::optional<RestaurantTable> &table);

    std::vector<Section> sections_;
    std::optional<QString> sectionsError_;
    std::optional<QString> selectedSection_;
    std::optional<std::optional<RestaurantTable>> choice_;
    QVBoxLayout *column_ = nullptr;
    QHBoxLayout *chipRow_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QWidget *gridHolder_ = nullptr;
    QPushButton *close_ = nullptr;
    QPushButton *clear_ = nullptr;
    QPointer<QLabel> notice_;
    std::vector<QPointer<QPushButton>> chips_;
    std::vector<QPointer<TableTile>> tiles_;
};

} // namespace tillora
