#pragma once

#include <QLayout>
#include <QList>

namespace tillora {

// Lays items out left to right, wrapping into rows that are each centred in the available width.
class CenteredFlowLayout : public QLayout {
public:
    explicit CenteredFlowLayout(int spacing, QWidget *parent = nullptr);
    ~CenteredFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int gap_;
};

} // namespace tillora
