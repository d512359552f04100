#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "components/billing_layouts/common/delivery_dialogs.h"
#include "models/app_user.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tillora {

class TapFrame;

// "Select Delivery Person": the delivery staff, read once when the dialog is made, one of whom
// can be chosen. "Print & Save" and "Save Order" hand the choice on and wait for the caller to
// close the dialog; "Cancel" closes it and calls neither.
class DeliveryCheckoutDialog : public QWidget {
    Q_OBJECT
public:
    DeliveryCheckoutDialog(DriverAction onSave, DriverAction onPrintAndSave, QWidget *parent = nullptr);

    const std::vector<AppUser> &drivers() const { return drivers_; }
    const std::optional<AppUser> &chosen() const { return chosen_; }
    // The entry of the driver at index (in stored order).
    TapFrame *entry(size_t index) const { return entries_.at(index); }
    void choose(size_t index);

    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *printAndSaveButton() const { return printAndSave_; }
    QPushButton *saveButton() const { return save_; }

private:
    void restyleEntries();

    DriverAction onSave_;
    DriverAction onPrintAndSave_;
    std::vector<AppUser> drivers_;
    std::optional<AppUser> chosen_;
    QVBoxLayout *list_ = nullptr;
    std::vector<TapFrame *> entries_;
    std::vector<QLabel *> avatars_;
    std::vector<QLabel *> checks_;
    QPushButton *cancel_;
    QPushButton *printAndSave_;
    QPushButton *save_;
};

} // namespace tillora
