#pragma once

#include <QPointer>
#include <QWidget>

namespace tillora {

// A form row: the child with a 20-high gap below it, 30 percent as wide as the window it sits in.
class FormItem : public QWidget {
    Q_OBJECT
public:
    explicit FormItem(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();

    QWidget *child_;
    QPointer<QWidget> window_;
};

FormItem *formItem(QWidget *child, QWidget *parent = nullptr);

} // namespace tillora
