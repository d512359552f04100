/*
 * Opens each picker inside an OverlayDialog and returns the picker to the caller. The customer and
 * product pickers report taps through their own callbacks, and the caller closes them with
 * closePicker, which finds the enclosing dialog. The table picker instead reports once, when its
 * dialog finishes.
 */
#include "components/dataselect/pickers.h"

#include <QLineEdit>
#include <QPointer>

#include "components/common/overlay_dialog.h"
#include "components/dataselect/select_customer.h"
#include "components/dataselect/select_product.h"
#include "components/dataselect/table_select.h"

namespace tillora {

namespace {
OverlayDialog *openPicker(QWidget *picker, QLineEdit *focus = nullptr) {
    auto *dialog = new OverlayDialog(picker);
    dialog->open();
    // Focus is set after open, so the shown search field takes the first keystrokes or the scanned
    // code.
    if (focus) focus->setFocus(Qt::PopupFocusReason);
    return dialog;
}
} // namespace

SelectCustomer *selectCustomer(std::function<void(const CustomerModel &)> onSelect,
                               const std::optional<QString> &selectedId) {
    auto *picker = new SelectCustomer(std::move(onSelect), selectedId);
    openPicker(picker, picker->searchField());
    return picker;
}

SelectProduct *searchProduct(std::function<void(const Product &)> onSelect) {
    auto *picker = new SelectProduct(std::move(onSelect));
    openPicker(picker, picker->searchField());
    return picker;
}

TableSelect *selectTable(std::function<void(const std::optional<RestaurantTable> &)> onSelect) {
    auto *picker = new TableSelect;
    OverlayDialog *dialog = openPicker(picker);
    // The picker lives until the dialog's deferred deletion, so its choice is still there.
    QObject::connect(dialog, &OverlayDialog::finished, dialog, [picker, onSelect = std::move(onSelect)](int) {
        if (picker->choice() && onSelect) onSelect(*picker->choice());
    });
    return picker;
}

void closePicker(QWidget *picker) {
    // Walks from the widget up through its parents to the first OverlayDialog; with none on the
    // way, nothing happens.
    for (QWidget *w = picker; w; w = w->parentWidget())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w)) {
            dialog->accept();
            return;
        }
}

} // namespace tillora
