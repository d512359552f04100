#pragma once

#include <functional>

#include <QString>

#include "components/common/overlay_dialog.h"

namespace tillora {

struct ActionDialogOptions {
    QString confirmLabel = QStringLiteral("Confirm");
    bool isDismissable = true;
};

// Opens a 400-wide dialog on the main window: the title, the content, then "Cancel" and the confirm
// button. Returns at once. Confirming does not close the dialog; onConfirm decides (the first form
// gets the dialog so it can call accept()).
OverlayDialog *showActionDialog(QWidget *content, const QString &title, std::function<void(OverlayDialog &)> onConfirm,
                                const ActionDialogOptions &options = {});
OverlayDialog *showActionDialog(QWidget *content, const QString &title, std::function<void()> onConfirm,
                                const ActionDialogOptions &options = {});

} // namespace tillora
