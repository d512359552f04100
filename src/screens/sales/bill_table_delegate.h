#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace tillora {

// Draws the two cells of the bills table that are more than text: the total with the store's
// currency sign, as the Currency control shows it, and the outlined "Details" button, which
// reports a click on its row. Drawn rather than built as widgets, so a page turns within a frame.
class BillTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BillTableDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the "Details" button of a cell is drawn.
    static QRect detailsRect(const QRect &cell);
    // How far right of its cell's edge the view draws a cell's text; the drawn cells and the headings
    // start there too, so every column lines up under its heading.
    static constexpr int kTextInset = 4;

signals:
    void detailsClicked(int pageRow);

private:
    QString code_;
    QPixmap sign_; // none for a currency shown as its code
    int gap_ = 3;
};

} // namespace tillora
