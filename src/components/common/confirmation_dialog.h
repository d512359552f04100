#pragma once

#include <functional>

#include <QColor>
#include <QString>

#include "components/common/theme.h"

namespace tillora {

class OverlayDialog;

struct ConfirmationOptions {
    QString confirmLabel = QStringLiteral("Confirm");
    QColor accent = theme::brand(); // the title and the confirm button
    int width = 440;
    // Object names, for the screens' tests.
    QString dialogName = QStringLiteral("confirmationDialog");
    QString messageName = QStringLiteral("dialogMessage");
    QString confirmName = QStringLiteral("confirmButton");
};

// A centred title and message over "Cancel" and the confirm button. Confirming closes the dialog
// and then runs onConfirm; "Cancel" or a tap outside only closes it.
OverlayDialog *showConfirmation(const QString &titleText, const QString &message, std::function<void()> onConfirm,
                                const ConfirmationOptions &options = {});

} // namespace tillora
