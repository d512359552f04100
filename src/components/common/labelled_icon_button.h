#pragma once

#include <functional>

#include <QAbstractButton>
#include <QIcon>

namespace tillora {

// A tab of the main navigation: a 90-wide rounded tile with the icon above the label, filled with
// the brand colour (white icon and label) when selected, transparent (black) otherwise.
class LabelledIconButton : public QAbstractButton {
    Q_OBJECT
public:
    LabelledIconButton(const QString &label, const QIcon &icon, std::function<void()> onTap, bool isSelected,
                       QWidget *parent = nullptr);

    QString label() const { return text(); }
    bool isSelected() const { return selected_; }
    // The navigation moves the selection without rebuilding its tabs.
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> onTap_;
    bool selected_;
    bool hovered_ = false;
};

} // namespace tillora
