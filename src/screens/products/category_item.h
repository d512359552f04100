#pragma once

#include <functional>

#include <QFrame>
#include <QIcon>
#include <QTimer>

class QLabel;

namespace tillora::products {

// One sidebar row: a round badge (the category's picture, else the icon), the label and the count.
// A press held for about 500 ms is a long press; a shorter one is a tap.
class CategoryItem : public QFrame {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    CategoryItem(const QIcon &icon, const QString &label, int count, bool selected, std::function<void()> onTap,
                 std::function<void()> onLongPress, const QString &imageUrl, QWidget *parent = nullptr);

    QString label() const { return label_; }
    int count() const { return count_; }
    void setCount(int count);
    bool isSelected() const { return selected_; }
    QString imageUrl() const { return imageUrl_; }

    // Shows the picture in the badge (cropped to a circle), or the icon again for a null one. The
    // caller colours the icon: brand green when selected, grey otherwise.
    void setPicture(const QPixmap &picture);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A right-click is the desktop's long press.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The category's picture from the shared network image control.
    void showImage();

    QString label_;
    int count_;
    bool selected_;
    QString imageUrl_;
    QIcon icon_;
    std::function<void()> onTap_;
    std::function<void()> onLongPress_;
    QTimer hold_;
    bool longPressed_ = false;
    QLabel *badge_;
    QLabel *countLabel_;
};

} // namespace tillora::products
