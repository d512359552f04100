/*
 * Builds the generic titled dialog, with an optional content widget over a "Cancel" and confirm
 * row, wraps it in an OverlayDialog and opens it without waiting. The second form adapts a
 * callback that takes no dialog to the first form. Confirm only runs the callback, so closing is
 * left to onConfirm, while Cancel rejects.
 */
#include "components/common/action_dialog.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/icons.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

OverlayDialog *showActionDialog(QWidget *content, const QString &titleText,
                                std::function<void(OverlayDialog &)> onConfirm, const ActionDialogOptions &options) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("actionDialog"));
    body->setFixedWidth(400);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    column->addWidget(title(titleText, {.color = theme::brand(), .size = theme::textPage, .textAlign = Qt::AlignCenter}));
    column->addWidget(br(15));
    // A null content is allowed; the dialog then holds only the title and the buttons.
    if (content) column->addWidget(content);
    column->addWidget(br(12));

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    QPushButton *cancel = textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(cancel);
    row->addWidget(brw(10));
    auto *dialog = new OverlayDialog(body, options.isDismissable);
    // The confirm lambda can fire after the dialog is destroyed or finished. The QPointer becomes
    // null on destruction, so the check skips the callback instead of touching a dead object.
    QPointer<OverlayDialog> guard(dialog);
    QPushButton *confirm = primaryButton(icons::check(), options.confirmLabel, [guard, onConfirm] {
        if (guard && !guard->isFinished() && onConfirm) onConfirm(*guard);
    });
    confirm->setObjectName(QStringLiteral("confirmButton"));
    row->addWidget(confirm);
    row->addStretch();
    column->addLayout(row);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    dialog->open();
    return dialog;
}

OverlayDialog *showActionDialog(QWidget *content, const QString &titleText, std::function<void()> onConfirm,
                                const ActionDialogOptions &options) {
    // Both forms share one layout; a null onConfirm stays a no-op here too.
    return showActionDialog(
        content, titleText, [onConfirm](OverlayDialog &) {
            if (onConfirm) onConfirm();
        },
        options);
}

} // namespace tillora
