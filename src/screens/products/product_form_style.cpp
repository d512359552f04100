#include "screens/products/product_form_style.h"

#include "components/common/form_fields.h"
#include "components/common/popup_lists.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QVBoxLayout>

#include "components/common/text.h"
#include "components/common/theme.h"

namespace tillora {

QComboBox *formCombo(const QString &objectName, const QString &hint) {
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->setFixedHeight(42);
    combo->setPlaceholderText(hint);
    QFont font = combo->font();
    font.setPixelSize(theme::textLabel);
    combo->setFont(font);
    // A styled combo box draws its popup with the style sheet's item colours.
    combo->setView(new QListView(combo));
    brandDropDown(combo);
    return combo;
}

QLabel *fieldMessage(QWidget *parent) {
    QLabel *message = text(QString(), {.color = theme::failure(), .size = theme::textSmall}, parent);
    message->setObjectName(QStringLiteral("fieldMessage"));
    // Wrapped, or a long message widens its column and pushes the other one out of the form.
    message->setWordWrap(true);
    message->hide();
    return message;
}

void showFieldMessage(QWidget *field, QLabel *message, const QString &text) {
    message->setText(text);
    message->setVisible(!text.isEmpty());
    field->setProperty("invalid", !text.isEmpty());
    field->style()->unpolish(field);
    field->style()->polish(field);
}

QWidget *labelledField(const QString &caption, QWidget *field, QLabel *message) {
    return captioned(caption, field, message, 0);
}

} // namespace tillora
