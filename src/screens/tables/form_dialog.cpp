/*
 * Builds the dialogs of the tables screens. showFormDialog wraps a title, the caller's content and
 * a centred row of action buttons in a fixed-width body, gives that body to a new OverlayDialog
 * and opens it. formField appends a labelled line edit to a form, creating the form's column
 * layout on its first call.
 */
#include "screens/tables/form_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/common/overlay_dialog.h"
#include "components/common/primary_button.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

OverlayDialog *showFormDialog(const QString &titleText, const QColor &titleColor, QWidget *content,
                              const std::vector<DialogAction> &actions, int width) {
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("formDialog"));
    body->setFixedWidth(width);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    QLabel *heading = title(titleText, {.color = titleColor, .size = theme::textPage, .textAlign = Qt::AlignCenter}, body);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(br(15, body));
    // A null content is allowed; the title then sits above the buttons with only the two gaps
    // between them.
    if (content) column->addWidget(content);
    column->addWidget(br(16, body));

    auto *dialog = new OverlayDialog(body);
    // The press lambdas hold a QPointer rather than the raw dialog, so a press that arrives after
    // the dialog is deleted finds null instead of a dangling pointer.
    QPointer<OverlayDialog> guard(dialog);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    for (const DialogAction &action : actions) {
        auto press = [guard, fn = action.onPressed] {
            if (guard && !guard->isFinished() && fn) fn(*guard);
        };
        // primaryButton takes the handler itself. The text button is wired to clicked on the next
        // line instead.
        QPushButton *button = action.filled
                                  ? primaryButton(QIcon(), action.label, press, {.backgroundColor = action.color}, body)
                                  : textButton(action.label, action.color, body);
        if (!action.filled) QObject::connect(button, &QPushButton::clicked, button, press);
        button->setAutoDefault(false);
        // The object name is "action" plus the label with its spaces removed; for example, "Close
        // Order" gives actionCloseOrder.
        button->setObjectName(QStringLiteral("action") + QString(action.label).remove(QLatin1Char(' ')));
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    dialog->open();
    return dialog;
}

QLineEdit *formField(const QString &label, const QString &value, QWidget *form) {
    auto *column = qobject_cast<QVBoxLayout *>(form->layout());
    // The first field on a form creates its column with a spacing of 6; later fields reuse that
    // column.
    if (!column) {
        column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
    }
    column->addWidget(text(label, {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textCaption}, form));
    auto *field = new QLineEdit(value, form);
    field->setAccessibleName(label);
    field->setFixedHeight(44);
    field->setFont(theme::displayFont(theme::textLabel, 500));
    theme::setLook(field, theme::Look::field);
    column->addWidget(field);
    // These 8 add to the spacing of 6, so the gap after a field is wider than the gap between a
    // label and its field.
    column->addSpacing(8);
    return field;
}

} // namespace tillora
