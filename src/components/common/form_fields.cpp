#include "components/common/form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/common/form_item.h"
#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

QString formFieldsSheet() {
    return theme::sheet(QStringLiteral("QLineEdit, QComboBox { border: 1px solid %1; border-radius: @radiusControl; background: @surface;"
                                       " padding: @padField; color: %3; }"
                                       "QLineEdit:focus, QComboBox:focus { border: 2px solid %2; }"
                                       "QLineEdit:disabled { background: %5; color: %6; }"
                                       "QLineEdit[invalid=\"true\"], QComboBox[invalid=\"true\"] { border: 2px solid %4; }"
                                       "QComboBox::drop-down { border: none; width: 28px; }"))
        .arg(theme::css(theme::border()), theme::css(theme::brand()), theme::css(theme::textDark()),
             theme::css(theme::failure()), theme::css(theme::disabledFill()), theme::css(theme::textGrey()));
}

QLineEdit *lineField(const QString &objectName, int height) {
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedHeight(height);
    QFont font = field->font();
    font.setPixelSize(15);
    field->setFont(font);
    return field;
}

QWidget *captioned(const QString &caption, QWidget *field, QLabel *message, int bottomGap) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, bottomGap);
    column->setSpacing(4);
    column->addWidget(text(caption, {.color = theme::textGrey(), .fontWeight = 600, .size = 13}, box));
    column->addWidget(field);
    if (message) column->addWidget(message);
    return box;
}

QWidget *labelled(const QString &caption, QWidget *field, QLabel *message) {
    return formItem(captioned(caption, field, message, 0));
}

} // namespace tillora
