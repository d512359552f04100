#pragma once

#include <QLabel>

namespace tillora {

// The change of the sale just paid, large and green in the empty cart: the cashier counts it out
// after the checkout has closed. It stays until the next sale puts a line into the cart.
class LastChangeLabel : public QLabel {
    Q_OBJECT
public:
    explicit LastChangeLabel(QWidget *parent = nullptr);
    // "Change: 4.25" for a change above 0; none hides the label.
    void showChange(double change);
};

// "Change: 4.25", as the counter and the checkout's confirmation write it.
QString changeText(double change);

} // namespace tillora
