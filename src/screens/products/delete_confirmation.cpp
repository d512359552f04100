#include "screens/products/delete_confirmation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

OverlayDialog *showDeleteConfirmation(const QString &titleText, const QString &question, std::function<void()> onDelete) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("deleteConfirmation"));
    body->setFixedWidth(400);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    column->addWidget(title(titleText, {.color = theme::brand(), .size = 25, .textAlign = Qt::AlignCenter}, body));
    column->addWidget(br(15, body));
    QLabel *message = text(question, {.color = theme::textDark(), .height = 1.3, .size = 15, .textAlign = Qt::AlignCenter}, body);
    message->setObjectName(QStringLiteral("confirmationText"));
    message->setWordWrap(true);
    column->addWidget(message);
    column->addWidget(br(18, body));

    auto *dialog = new OverlayDialog(body, true);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch();
    QPushButton *cancel = textButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(cancel);
    QPointer<OverlayDialog> guard(dialog);
    QPushButton *confirm = primaryButton(QIcon(), QStringLiteral("Delete"), [guard, onDelete] {
        if (!guard || guard->isFinished()) return;
        guard->accept();
        if (onDelete) onDelete();
    }, {.backgroundColor = theme::failure()});
    confirm->setObjectName(QStringLiteral("deleteButton"));
    row->addWidget(confirm);
    row->addStretch();
    column->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &OverlayDialog::reject);
    dialog->open();
    return dialog;
}

} // namespace tillora
