/*
 * Builds form pieces: a line edit with a fixed height and label-size font, and a column of grey
 * caption, field and optional message. labelled puts that column with no bottom gap inside a
 * FormItem, whose own gap below then separates the rows.
 */
#include "components/common/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/common/form_item.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

QLineEdit *lineField(const QString &objectName, int height) {
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedHeight(height);
    QFont font = field->font();
    // The pixel size overrides whatever point size the default font had.
    font.setPixelSize(theme::textLabel);
    field->setFont(font);
    return field;
}

QWidget *captioned(const QString &caption, QWidget *field, QLabel *message, int bottomGap) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // The gap is a bottom margin, so it also applies when no message is given.
    column->setContentsMargins(0, 0, 0, bottomGap);
    column->setSpacing(4);
    column->addWidget(text(caption, {.color = theme::textGrey(), .fontWeight = 600, .size = theme::textCaption}, box));
    column->addWidget(field);
    if (message) column->addWidget(message);
    return box;
}

QWidget *labelled(const QString &caption, QWidget *field, QLabel *message) {
    // A bottom gap of 0 avoids doubling the 20-high spacer FormItem adds.
    return formItem(captioned(caption, field, message, 0));
}

} // namespace tillora
