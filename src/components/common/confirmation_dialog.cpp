/*
 * Builds a confirm-or-cancel dialog: a word-wrapped title and message over "Cancel" and a bold,
 * accent-coloured confirm button. Unlike showActionDialog, the confirm button accepts the dialog
 * itself before it runs the callback.
 */
#include "components/common/confirmation_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"

namespace tillora {

OverlayDialog *showConfirmation(const QString &titleText, const QString &message, std::function<void()> onConfirm,
                                const ConfirmationOptions &options) {
    auto *body = new QWidget;
    // Object names come from the options, so callers can rename them and tests can tell one
    // dialog's parts from another's.
    body->setObjectName(options.dialogName);
    body->setFixedWidth(options.width);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(28, 26, 28, 22);
    column->setSpacing(0);
    QLabel *heading = title(titleText, {.color = options.accent, .size = theme::textDisplay, .textAlign = Qt::AlignCenter}, body);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(br(14, body));
    QLabel *messageLabel =
        text(message, {.color = theme::textDark(), .height = 1.35, .size = theme::textLabel, .textAlign = Qt::AlignCenter}, body);
    messageLabel->setObjectName(options.messageName);
    messageLabel->setWordWrap(true);
    column->addWidget(messageLabel);
    column->addWidget(br(22, body));

    // The second argument is the flag that showActionDialog fills from isDismissable; here it is
    // fixed on, so a tap outside always closes this dialog.
    auto *dialog = new OverlayDialog(body, true);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    QPushButton *cancel = textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(cancel);
    // A click that arrives after the dialog is destroyed or finished runs nothing.
    QPointer<OverlayDialog> guard(dialog);
    QPushButton *confirm = primaryButton(QIcon(), options.confirmLabel, [guard, onConfirm] {
        if (!guard || guard->isFinished()) return;
        // The dialog is accepted before onConfirm runs, so the callback always finds it already
        // closed.
        guard->accept();
        if (onConfirm) onConfirm();
    }, {.backgroundColor = options.accent});
    confirm->setObjectName(options.confirmName);
    QFont bold = confirm->font();
    bold.setWeight(QFont::Bold);
    confirm->setFont(bold);
    row->addWidget(confirm);
    row->addStretch();
    column->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    dialog->open();
    return dialog;
}

} // namespace tillora
