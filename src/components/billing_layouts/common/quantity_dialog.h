#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace tillora {

class NumericKeypad;
class SubmitButton;

// The quantity dialog's content for one cart line: minus, plus and the keypad edit the quantity
// text; "Update" hands a positive quantity on and closes.
class UpdateQuantityDialogWidget : public QWidget {
    Q_OBJECT
public:
    UpdateQuantityDialogWidget(double currentQuantity, std::function<void(double)> update, const QString &unit,
                               QWidget *parent = nullptr);

    QLineEdit *quantityField() const { return field_; }
    NumericKeypad *keypad() const { return keypad_; }
    QPushButton *plusButton() const { return plus_; }
    QPushButton *minusButton() const { return minus_; }
    SubmitButton *updateButton() const { return submit_; }

    void increment();
    void decrement();
    void submit();

private:
    std::function<void(double)> update_;
    QLineEdit *field_;
    NumericKeypad *keypad_;
    QPushButton *plus_;
    QPushButton *minus_;
    SubmitButton *submit_;
};

// The quantity dialog's square button: a white icon on the colour.
QPushButton *countButton(const QColor &color, const QIcon &icon, std::function<void()> action, QWidget *parent = nullptr);

} // namespace tillora
