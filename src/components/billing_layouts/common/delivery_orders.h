#pragma once

#include <QWidget>

namespace tillora {

class ActiveOrdersTab;

// The body of the "Active Orders" dialog: a green header with "Close" over the active orders.
class DeliveryOrdersDialog : public QWidget {
    Q_OBJECT
public:
    explicit DeliveryOrdersDialog(QWidget *parent = nullptr);
    ActiveOrdersTab *tab() const { return tab_; }

private:
    ActiveOrdersTab *tab_ = nullptr; // none when no factory is registered
};

} // namespace tillora
