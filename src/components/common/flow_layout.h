#pragma once

#include <QLayout>
#include <QList>

namespace tillora {

// Lays items out left to right at their size hints, wrapping into rows, one gap between items and
// rows; each row starts at the left edge or is centred in the available width.
class FlowLayout : public QLayout {
public:
    enum class Rows { left, centred };

    FlowLayout(int gap, Rows rows, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int gap_;
    Rows rows_;
};

} // namespace tillora
