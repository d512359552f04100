#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tillora {

class NumericKeypad;

// The bill discount dialog's content: a fixed amount or a percentage of the base (subtotal + tax),
// typed on the keypad. It stores nothing; apply gets the result, uncapped.
class DiscountDialog : public QWidget {
    Q_OBJECT
public:
    DiscountDialog(std::function<void(double)> apply, double baseAmount, double currentDiscount,
                   QWidget *parent = nullptr);

    // The discount "Apply" would hand on now.
    double calculateDiscount() const;

    bool isPercentage() const { return percentage_; }
    void setPercentage(bool percentage);
    QString enteredText() const;
    QLabel *valueLabel() const { return value_; }
    QLabel *unitLabel() const { return unit_; }
    NumericKeypad *keypad() const { return keypad_; }

private:
    void refresh();
    void finish(double discount);

    std::function<void(double)> apply_;
    double base_;
    bool percentage_ = false;
    QLineEdit *entered_;
    QLabel *value_;
    QLabel *unit_;
    NumericKeypad *keypad_;
    QPushButton *fixedChip_;
    QPushButton *percentChip_;
};

} // namespace tillora
