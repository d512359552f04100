#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QWidget>

#include "models/customer_model.h"

namespace tillora {

// A large rounded button of the action bar: white icon and label on its colour.
class CafeteriaActionButton : public QPushButton {
    Q_OBJECT
public:
    CafeteriaActionButton(const QString &label, const QIcon &icon, std::function<void()> action, const QColor &background,
                          QWidget *parent = nullptr);
    QColor background() const { return background_; }

private:
    QColor background_;
};

// The row under the products: "Delivery Orders" (delivery add-on), the customer, "Open Drawer" and
// "KOT Notes" (kitchen-order add-on), aligned right.
class CafeteriaActionBar : public QWidget {
    Q_OBJECT
public:
    CafeteriaActionBar(std::function<void()> onKotNotes, std::function<void()> onCustomer, QWidget *parent = nullptr);

    void setCustomer(const std::optional<CustomerModel> &customer);

    // Null when their add-on is off.
    CafeteriaActionButton *deliveryOrdersButton() const { return delivery_; }
    CafeteriaActionButton *kotNotesButton() const { return kot_; }
    CafeteriaActionButton *customerButton() const { return customer_; }
    CafeteriaActionButton *openDrawerButton() const { return drawer_; }

private:
    CafeteriaActionButton *delivery_ = nullptr;
    CafeteriaActionButton *customer_ = nullptr;
    CafeteriaActionButton *drawer_ = nullptr;
    CafeteriaActionButton *kot_ = nullptr;
};

} // namespace tillora
