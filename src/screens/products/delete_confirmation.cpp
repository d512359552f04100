/*
 * Wraps the shared confirmation dialog in delete settings: the label "Delete", the failure colour
 * as its accent, a width of 400, and fixed object names for the dialog, its message and its
 * confirm button.
 */
#include "screens/products/delete_confirmation.h"

#include "components/common/confirmation_dialog.h"

namespace tillora {

OverlayDialog *showDeleteConfirmation(const QString &titleText, const QString &question, std::function<void()> onDelete) {
    return showConfirmation(titleText, question, std::move(onDelete),
                            {.confirmLabel = QStringLiteral("Delete"),
                             .accent = theme::failure(),
                             .width = 400,
                             .dialogName = QStringLiteral("deleteConfirmation"),
                             .messageName = QStringLiteral("confirmationText"),
                             .confirmName = QStringLiteral("deleteButton")});
}

} // namespace tillora
